#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class CWQResUIThread;

// The process-wide helper of the views for what touches the desktop and the file
// system rather than the server: pages, local files, free and cached file names,
// rich content of link messages, pictures with their cache and loader thread, and
// the device identifier.
class CWQUtil : public QObject {
    Q_OBJECT

public:
    // Created on first use on the GUI thread; the application controller deletes it at exit.
    static CWQUtil* instance();
    static void destroyInstance();

    // Desktop. Flag 0 opens the address as it is; 1 first adds the user's identity
    // ("_ckey"); any non-zero flag adds the session signature.
    static void openWebPage(quint64 uPlatId, int flag, const QString& address);
    static QString buildWebPageUrl(quint64 uPlatId, int flag, const QString& address);
    // The signed activity or survey page of a platform; nothing for an unknown platform.
    static void openActivityPage(quint64 uPlatId, const QString& recordDomain, int kind, qint64 surveyId);
    static QString buildActivityPageUrl(
        quint64 uPlatId, const QString& recordDomain, int kind, qint64 surveyId);
    // False only when there is no such file; when no program takes it, or it is a program
    // itself (CWQCommon::runsWhenOpened), the user is told (CWQUnopenedFileNotice) and offered
    // its folder.
    static bool openLocalFile(const QString& path);
    static void showInFolder(const QString& path);

    // Files. "%1(%2)%3" with the name's base, a counter from 1 and its extension.
    static QString getUniqueFileName(const QString& path);
    // The path with that counter, as getUniqueFileName names it; a name the counter makes longer
    // than the folder takes loses characters at the end of its base.
    static QString numberedFileName(const QString& path, int counter);
    // The cache file of a web picture, always inside the resource folder.
    static QString getUrlImageCachePath(const QString& url);
    static QString getFileName(const QString& path);
    static QString getMimeType(const QString& fileName);
    static bool localFileExists(const QString& pathOrFileUrl);
    static QStringList getLocalFilesFromUrls(const QStringList& entries);
    static bool copyFileOverwrite(const QString& source, const QString& target);
    // Whether the path lies inside the folder once "." and ".." are resolved.
    static bool isInsideFolder(const QString& folder, const QString& path);

    // The address of the rich content behind a link message; empty when it has none.
    static QString richContentAddress(int contentType, const QString& content);
    // Link messages: fetches the rich content behind the link (blocking, pool threads
    // only), caches it in the store within CWQRichMediaBounds and notifies
    // NOTIFY_REFRESH_RESP_GETCACHE. An answer that is no list of articles is refused (CWQFetchGate).
    static QString parseMessageContent(
        int contentType, const QString& content, quint64 uPlatId, quint64 msgId, const QVariantMap& extra);
    // parseMessageContent on the fetch gate's threads, unless the gate refuses the address; the
    // result comes by notification only.
    static QString runAsync(
        int contentType, const QString& content, quint64 uPlatId, quint64 msgId, const QVariantMap& extra);

    // An address as the log may show it: without its query, fragment and user part, which can
    // carry session ids, keys and passwords.
    static QString addressForLog(const QUrl& address);
    // An error text that quotes the address (a network reply's), with the address so shortened.
    static QString errorForLog(QString error, const QUrl& address);

    // Texts.
    static QString getMessageTypeText(const QString& text, const QString& title, const QString& mimeType);
    static QString newlineToBr(const QString& text);
    // The two below go through the CWQTextConverters seam, which the records layer installs.
    // User text as the HTML fragment of the web views.
    static QString textToHtml(const QString& text, bool linksOnly);
    // A rendered fragment back to text: location-link openings removed, emoticons as their codes.
    static QString replaceLocationTags(const QString& html);
    static QString getPinyin(const QString& text);
    static QString createUuid();

    // Environment.
    static bool isKnownDialog(quint64 uPlatId, const QString& dialogId);
    static bool isCloudOrg();
    static bool isOnAnyScreen(const QRect& rect);
    // The Windows service-pack test; no such requirement applies here.
    static bool hasServicePack2();

    // The device identifier: disk serial, else adapter address, else a fixed text.
    // Computed once; the first call must not race another.
    QString getMachineId();

    // Pictures. A resource picture, decoded at once or, with bAnsync, on the loader
    // thread and delivered by notifyResource ("lpixmap", "localPath").
    static QPixmap getResPixmap(quint64 uPlatId, const QString& resId, QString* pathOut, bool onlyPath,
        bool notifyProgress, const QString& localPath, bool bCache, bool bAnsync, bool insertFisrt);
    static QPixmap loadResPixmap(quint64 uPlatId, const QString& resId, QString* pathOut,
        const QString& localPath, const QVariantMap& options);
    static QPixmap getPixmap(const QString& path, bool bCache, int width, int height, bool bAnsync);
    static QPixmap getCachedUrlPixmap(
        const QString& path, bool cacheFlag, int width, int height, bool notify);
    // Local pictures decode null, without a pixel decoded, when their header names more than
    // CWQPictureBounds allows.
    // tooLarge, when given, is set when the picture's header names more than it may cost.
    static QImage GetImageFromFile(const QString& path, bool* tooLarge = nullptr);
    static void clearPixmapCache();
    static CWQResUIThread* startResUIThread();

    // The size a picture of fileSize is decoded at for a box (0 × 0: no box).
    static QSize decodeSize(const QSize& fileSize, int width, int height);

private:
    CWQUtil() = default;

    QString m_machineId;
};
