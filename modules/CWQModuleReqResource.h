#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"
#include "records/CWQModelResourceInfo.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// Module 12: the views' entry to files, pictures and voice clips on the resource server. It
// builds the record of a local file, queues uploads and downloads on the platform's transfer
// queue and requeues or retires each ended attempt, tells where a resource lives, deciphers
// stored resources and saves their plain form where the user chose, turns voice clips into
// WAV, and makes thumbnails of uploaded pictures.
//
// Every local path it builds from a record (server ids and file names included) stays inside
// its folder: unsafe names give an empty path, never a file elsewhere.
// The module lives on the GUI thread; resource notifications from worker threads reach
// onNotifyResource queued.
class CWQModuleReqResource : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_RESOURCE;
    // Files of this size or more are refused (100 MB), as are empty ones.
    static constexpr qint64 kMaxFileSize = 104857600;

    CWQModuleReqResource();

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // The one upload rule: 1 .. kMaxFileSize - 1 bytes. A retry's record outside it was not queued.
    static bool isUploadableSize(qint64 size) { return size >= 1 && size < kMaxFileSize; }
    // False for a file outside 1 .. kMaxFileSize - 1 bytes; the size is written in every case.
    Q_INVOKABLE static bool generateResInfo(const QString& sFileName, CWQModelResourceInfo& info);
    // The upload preparation as a job on the global thread pool.
    Q_INVOKABLE void postAnsyncResource(
        quint64 uPlatId, bool notifyProgress, const CWQModelResourceInfo& resInfo);
    Q_INVOKABLE void postResource(quint64 uPlatId, const QString& file, const QString& appID,
        bool notifyProgress, CWQModelResourceInfo& resInfo);
    // The stored record (the caller owns it), queued again only when 1 <= size < kMaxFileSize;
    // null without a record, without its local file, or when the server has the file already.
    Q_INVOKABLE CWQModelResourceInfo* retryPostResource(
        quint64 uPlatId, const QString& resID, bool notifyProgress);
    // Queues a download. options: "specFilePath" (the exact file), "decryptAtOnce" (bool).
    // retMap travels with every notice of it; its "openWhenDone" (bool) opens the file once the
    // download ends well (an open that found no file).
    Q_INVOKABLE void getResource(quint64 uPlatId, const QString& resId, const QString& localPath,
        bool notifyProgress, const QVariantMap& options = QVariantMap(),
        const QVariantMap& retMap = QVariantMap(), bool insertFirst = true);
    Q_INVOKABLE void cryptResource(quint64 uPlatId, const QString& resId);
    Q_INVOKABLE bool resFileExists(
        quint64 uPlatId, const QString& resID, bool bCheckFileSize = true, quint64* pFileSize = nullptr);
    Q_INVOKABLE QString getRealResPath(quint64 uPlatId, const QString& resID);
    // The file to show the user in a folder: the stored file of a plain resource; for an
    // enciphered one its plain copy in the documents folder, made when it is missing (the stored
    // form stays in the program's folder). Empty when there is none.
    // It may hash and decipher the whole file: never on the window thread.
    Q_INVOKABLE QString userCopyPath(quint64 uPlatId, const QString& resID);
    // userCopyPath on the global pool; found(path) runs on the window thread, only while context
    // lives.
    void findUserCopy(quint64 uPlatId, const QString& resID, const QObject* context,
        std::function<void(const QString& path)> found);
    // Drops the local forms of an enciphered resource that would not open, so it is fetched anew.
    Q_INVOKABLE void discardLocalCopy(quint64 uPlatId, const QString& resID);
    // 0 no file to open (for an enciphered one: its stored form gone or damaged too), 1 handed
    // to the desktop (the user hears when no program takes it), 2 deciphering first (the caller
    // opens the copy when that is announced).
    Q_INVOKABLE int openResFile(quint64 uPlatId, const QString& resID);
    // The same, but for 2 the deciphered copy is opened here once it is made, and done(opened)
    // tells the outcome (false: the decipherment failed); both only while context lives.
    int openResFile(
        quint64 uPlatId, const QString& resID, const QObject* context, std::function<void(bool opened)> done);
    // Copies the plain content (an enciphered one's deciphered copy) to filePath, replacing a
    // file there; false when there is nothing to copy or the copy failed.
    Q_INVOKABLE bool saveResource(quint64 uPlatId, const QString& resID, const QString& filePath);
    // Save as for the user: the plain content of the stored resource goes to filePath (replacing
    // a file there), an enciphered one once its plain copy is made. done(saved) runs only while
    // context lives: at once when nothing needs deciphering, else when the decipherment ends.
    // filePath may be the stored file itself (a download written straight to the chosen file).
    void savePlainAs(quint64 uPlatId, const QString& resID, const QString& filePath, const QObject* context,
        std::function<void(bool saved)> done);
    // {"wavFile": file URL, "duration": text}; empty when the clip cannot be read. A clip longer
    // than any recording (CWQCommon::kMaxClipSeconds) is not decoded: {"duration", "tooLong": true}.
    // Reads and writes the clip's files: never on the GUI thread.
    Q_INVOKABLE QVariantMap convertToWav(quint64 uPlatId, const QString& resID);
    // convertToWav without the decoding: {"duration"[, "tooLong"]}.
    QVariantMap measureVoiceClip(quint64 uPlatId, const QString& resID);
    Q_INVOKABLE void setDataToClipboard(
        quint64 uPlatId, const QString& message, const QString& extraContent, const QString& attachmentResId);
    Q_INVOKABLE void getHttpResource(quint64 uPlatId, const QString& url);
    // {"status", "decFilePath"}: status is isEncrypted, -1 when the plain copy is ready.
    Q_INVOKABLE QVariant getEncryptionStatus(quint64 uPlatId, const QString& resId);
    Q_INVOKABLE bool isTransfering(quint64 uPlatId, const QString& resId);
    Q_INVOKABLE void cancelTransfer(quint64 uPlatId, const QString& resId);
    // Empties the decrypted-files folder (the controller's timer and the exit).
    static void clearDecDir();

    // Where a record's file lives in folder (empty folder: the picture or the download folder);
    // empty when the record has no id or its name would leave the folder.
    static QString getResLocalPath(const CWQModelResourceInfo& record, const QString& folder = QString());
    // The plain copy of an enciphered resource in the decrypted-files folder.
    static QString decryptedPath(const CWQModelResourceInfo& record);
    // The "_200" and "_96" thumbnails of a picture, stored and announced (pool thread).
    static void makeThumbnails(quint64 uPlatId, const QString& resourceId, const QString& localPath);
    // The HTML tag of a stored picture for the clipboard.
    static QString pictureTag(quint64 uPlatId, const QString& resourceId);
    // "%1'%2''" or "%1''" for a length in whole seconds.
    static QString durationText(int seconds);

public slots:
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);

private:
    // Opens what a download asked to open delivered (localPath of its final notice).
    void openArrived(quint64 uPlatId, const QString& resID, const QString& localPath);
    // convertToWav, decoding only when decode is set.
    QVariantMap voiceClip(quint64 uPlatId, const QString& resID, bool decode);
    struct PlainSave {
        QString target;
        QPointer<const QObject> context;
        std::function<void(bool)> done;
    };
    using ResourceKey = QPair<quint64, QString>;

    // Called with the plain copy (empty when it failed) once the resource's decipherment ends;
    // one is started unless one is under way. A null then only shares the decipherment.
    using PlainCopyWait = std::function<void(const QString& plainCopy)>;
    void whenDeciphered(quint64 uPlatId, const QString& resID, PlainCopyWait then);
    // Opens the plain copy once made and tells done, only while asker lives.
    static PlainCopyWait openedFor(
        const QPointer<const QObject>& asker, std::function<void(bool opened)> done);
    // Ends the waits for that resource's plain copy, when the notice ends its decipherment.
    void finishDecipherWaits(quint64 uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    // The stored file moves to the program's own place for it, so that the record keeps naming
    // the stored form; false when it cannot.
    static bool moveStoredForm(quint64 uPlatId, CWQModelResourceInfo& record);
    static void report(const PlainSave& save, bool saved);
    // The record's plain content copied to target, from source where the caller has it ready.
    static bool savePlain(
        const CWQModelResourceInfo& record, const QString& target, QString source = QString());
    // The record's local file with its length; else empty.
    static QString storedFile(const CWQModelResourceInfo& record);
    // The enciphered record's stored form is whole; a damaged one of ours is removed.
    static bool soundStoredForm(const CWQModelResourceInfo& record);
    // Removes the record's stored form where it is our own (in the program's folder).
    static void removeOwnStoredForm(const CWQModelResourceInfo& record);

    // Saves and opens waiting for the plain copy of their resource, in the order asked.
    QHash<ResourceKey, QList<PlainCopyWait>> m_decipherWaits;

    static void prepareUpload(quint64 uPlatId, bool notifyProgress, CWQModelResourceInfo record, bool retry);
    static bool saveThumbnail(quint64 uPlatId, const QString& resourceId, const QString& localPath, int box);
    // The plain copy ready with the record's length: its path; else empty.
    static QString readyDecryptedCopy(const CWQModelResourceInfo& record);
};
