#include "core/CWQUtil.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonPinyin.h"
#include "core/CWQCommonText.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQTextConverters.h"
#include "core/CWQUnopenedFileNotice.h"
#include "core/CWQWebFetch.h"
#include "core/CoreLog.h"
#include "core/WQ.h"
#include "platform/DesktopShell.h"
#include "platform/DiskId.h"
#include "platform/NetAdapters.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace {

CWQUtil* g_util = nullptr;

// Kept for machines without a readable disk or adapter; never change it, the keys of
// stored databases and passwords depend on it.
const char kFallbackMachineId[] = "Vk#Dev-2014!id";

// Appends the map's entries in key order as key=value, the first after "?" or "&".
void appendQuery(QString& address, const QVariantMap& entries)
{
    bool first = true;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (first)
            address += address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        else
            address += QLatin1Char('&');
        first = false;
        address += it.key() + QLatin1Char('=') + it.value().toString();
    }
}

QString base64SessionKey(quint64 uPlatId)
{
    return QString::fromLatin1(CWQPlatformDirectory::instance()->getSessionKey(uPlatId).toBase64());
}

} // namespace

CWQUtil* CWQUtil::instance()
{
    if (!g_util)
        g_util = new CWQUtil;
    return g_util;
}

void CWQUtil::destroyInstance()
{
    delete g_util;
    g_util = nullptr;
}

QString CWQUtil::buildWebPageUrl(quint64 uPlatId, int flag, const QString& address)
{
    if (address.isEmpty() || flag == 0)
        return address;
    CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    QString url = address;
    if (flag == 1) {
        const QVariantMap card
            = CWQStoreLookup::instance()->getOrgCard(uPlatId, directory->getUserUniId(uPlatId));
        const QString identity = QStringLiteral("name=") + card.value(QStringLiteral("name")).toString()
            + QStringLiteral("&telephone=") + CWQSettingsGlobal::instance()->getLoginMobile();
        url += url.contains(QLatin1Char('?')) ? QStringLiteral("&_ckey=") : QStringLiteral("?_ckey=");
        url += QString::fromLatin1(identity.toUtf8().toBase64());
    }
    const QString sessionId = directory->getSessionId(uPlatId);
    QStringList values { base64SessionKey(uPlatId), sessionId };
    QVariantMap signature;
    CWQCommon::signRequest(values, signature);
    signature.insert(QStringLiteral("sessionId"), sessionId);
    appendQuery(url, signature);
    return url;
}

void CWQUtil::openWebPage(quint64 uPlatId, int flag, const QString& address)
{
    if (address.isEmpty())
        return;
    DesktopShell::openUrl(QUrl(buildWebPageUrl(uPlatId, flag, address), QUrl::TolerantMode));
}

QString CWQUtil::buildActivityPageUrl(quint64 uPlatId, const QString& recordDomain, int kind, qint64 surveyId)
{
    CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    const QString webBase = directory->getWebBaseUrl(uPlatId);
    if (!directory->hasPlatform(uPlatId) || webBase.isEmpty())
        return QString();
    QStringList values { base64SessionKey(uPlatId) };
    QVariantMap entries;
    CWQCommon::signRequest(values, entries);
    entries.insert(QStringLiteral("sessionId"), directory->getSessionId(uPlatId));
    entries.insert(QStringLiteral("type"), 1);
    entries.insert(QStringLiteral("surveyId"), surveyId);
    entries.insert(QStringLiteral("recordDomain"), recordDomain);
    if (kind != 4)
        entries.insert(QStringLiteral("action"), QStringLiteral("activity"));
    QString url = webBase + QStringLiteral("/m/activity/mobileJoin/?");
    QStringList pairs;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    return url + pairs.join(QLatin1Char('&'));
}

void CWQUtil::openActivityPage(quint64 uPlatId, const QString& recordDomain, int kind, qint64 surveyId)
{
    const QString url = buildActivityPageUrl(uPlatId, recordDomain, kind, surveyId);
    if (url.isEmpty())
        return;
    qCDebug(lcCore) << "url:" << addressForLog(url);
    openWebPage(uPlatId, 0, url);
}

QString CWQUtil::addressForLog(const QUrl& address)
{
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString CWQUtil::errorForLog(QString error, const QUrl& address)
{
    const QString logged = addressForLog(address);
    for (const QUrl::FormattingOptions form :
        { QUrl::FormattingOptions(QUrl::PrettyDecoded), QUrl::FormattingOptions(QUrl::FullyEncoded) })
        error.replace(address.toString(form), logged);
    return error;
}

bool CWQUtil::openLocalFile(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    // A program, by its name or by its content whatever its name says, is never handed to the
    // desktop's launcher, which would run it or offer to: the user is told and offered its folder.
    if (CWQCommon::runsWhenOpened(target)) {
        qCInfo(lcCore) << "openLocalFile: not opened, a program:" << target;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target] { CWQUnopenedFileNotice::instance()->programNotOpened(target); }, Qt::QueuedConnection);
        return true;
    }
    // The desktop's choice of a program in place of the Windows one. When none takes the
    // file the user hears of it here, the one place files are opened, and gets its folder.
    // The notice comes after the caller has returned.
    DesktopShell::openFile(target, [target](bool opened) {
        qCDebug(lcCore) << "openLocalFile:" << opened;
        if (!opened)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target] { CWQUnopenedFileNotice::instance()->noProgramFor(target); }, Qt::QueuedConnection);
    });
    return true;
}

void CWQUtil::showInFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    DesktopShell::showInFolder(path, [folder](bool shown) {
        qCDebug(lcCore) << "showInFolder:" << shown;
        if (!shown)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [folder] { CWQUnopenedFileNotice::instance()->noFileManagerFor(folder); },
                Qt::QueuedConnection);
    });
}

QString CWQUtil::numberedFileName(const QString& path, int counter)
{
    // Split inside the file name only: a dot in a folder name is no extension.
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart)
        dot = path.size();
    const QString folder = path.left(nameStart);
    // Only a name that the number makes too long is cut, by characters, keeping the number and
    // the ending; a name that fits keeps every letter. An "ending" too long to keep is name.
    const int allowed = CWQCommon::fileNameBytesAllowed(folder.isEmpty() ? QStringLiteral(".") : folder);
    QString numbered = QStringLiteral("(%1)%2").arg(counter).arg(path.mid(dot));
    if (QFile::encodeName(numbered).size() >= allowed) {
        dot = path.size();
        numbered = QStringLiteral("(%1)").arg(counter);
    }
    return folder + CWQCommon::fitFileNameBase(path.mid(nameStart, dot - nameStart), numbered, allowed);
}

QString CWQUtil::getUniqueFileName(const QString& path)
{
    QString candidate = path;
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = numberedFileName(path, counter);
    return candidate;
}

QString CWQUtil::getUrlImageCachePath(const QString& url)
{
    if (url.isEmpty() || url.indexOf(QLatin1Char('/'), 1) < 0)
        return url;
    const QString resPath = CWQSettingsGlobal::instance()->getResPath();
    // Named by the whole address: two pictures whose addresses end alike ("640?wx_fmt=jpeg",
    // "cover.jpg") are two files. A digest in hex never reaches into another folder.
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QStringLiteral("%1/%2.png").arg(resPath, name);
}

QString CWQUtil::getFileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString CWQUtil::getMimeType(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    static const struct {
        const char* extensions;
        const char* mimeType;
    } table[] = {
        { ".jpeg .jpg", "image/jpeg" },
        { ".gif", "image/gif" },
        { ".tif .tiff", "image/tiff" },
        { ".png", "image/png" },
        { ".bmp", "image/bmp" },
        { ".doc .docx", "application/msword" },
        { ".xls .xlst .xlsx", "application/vnd.ms-excel" },
        { ".ppt .pptx", "application/vnd.ms-powerpoint" },
        { ".pdf", "application/pdf" },
        { ".html .htm", "text/html" },
        { ".txt", "text/plain" },
        { ".xml", "text/xml" },
        { ".mp3", "audio/mpeg" },
        { ".wav", "audio/x-wav" },
        { ".mp4 .mpg4", "video/mp4" },
        { ".mpe .mpeg .mpg", "video/mpeg" },
        { ".rmvb", "video/vnd.rn-realvideo" },
        { ".js", "application/x-javascript" },
        { ".zip", "application/zip" },
        { ".rar", "application/x-rar-compressed" },
        { ".php .phtml", "application/x-httpd-php" },
    };
    for (const auto& row : table) {
        for (const QString& extension : QString::fromLatin1(row.extensions).split(QLatin1Char(' '))) {
            if (fileName.endsWith(extension, Qt::CaseInsensitive))
                return QString::fromLatin1(row.mimeType);
        }
    }
    return QStringLiteral("application/octet-stream");
}

bool CWQUtil::localFileExists(const QString& pathOrFileUrl)
{
    QString path = QDir::toNativeSeparators(pathOrFileUrl);
    // "file://" and the absolute path after it, whose leading "/" stays.
    if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        path = path.mid(7);
    return !path.isEmpty() && QFile::exists(path);
}

QStringList CWQUtil::getLocalFilesFromUrls(const QStringList& entries)
{
    QStringList files;
    for (const QString& entry : entries) {
        // Seven characters, not the eight of "file:///C:/": a Linux path keeps its leading "/".
        const QString path = entry.left(7) == QLatin1String("file://") ? entry.mid(7) : entry;
        if (QFileInfo(path).isFile())
            files << entry;
    }
    return files;
}

bool CWQUtil::copyFileOverwrite(const QString& source, const QString& target)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (source == target)
        return true;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile())
        return false;
    // Two spellings of one file: removing the target would delete the source.
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        return true;
    // Copy beside the target first, so a failed copy leaves the old target in place; under a
    // name of its own, so two copies to one target at once never remove each other's, and
    // short, so the longest target name still has room.
    QTemporaryFile partial(targetInfo.absolutePath() + QStringLiteral("/.vkcopy.XXXXXX"));
    QFile in(source);
    if (!partial.open() || !in.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (partial.write(chunk) != chunk.size())
            return false;
    }
    // What the user saves gets the mode of a new file of theirs, not the source's: a private
    // working copy would make it readable by the owner alone.
    if (in.error() != QFileDevice::NoError || !partial.flush()
        || !partial.setPermissions(CWQPrivateFolder::userFileMode()))
        return false;
    partial.close();
    // One step replaces the target: whoever opens it meanwhile finds the old file or the new.
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(target).constData())
        != 0)
        return false;
    partial.setAutoRemove(false);
    return true;
}

bool CWQUtil::isInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString resolved = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return resolved.startsWith(root + QLatin1Char('/')) && resolved.size() > root.size() + 1;
}

QString CWQUtil::richContentAddress(int contentType, const QString& content)
{
    if (content.isEmpty())
        return QString();
    QString text;
    if (contentType == WQ::MESSAGE_CONTENTTYPE_MAIL) {
        int at = content.lastIndexOf(QLatin1String(" http"));
        if (at >= 0)
            ++at;
        else
            at = content.lastIndexOf(QLatin1String("http"));
        if (at < 0)
            return QString();
        text = content.mid(at);
    } else if (contentType == WQ::MESSAGE_CONTENTTYPE_RICHMEDIA) {
        text = content;
    } else {
        return QString();
    }

    int start = text.indexOf(QLatin1String("http://"));
    if (start < 0)
        start = text.indexOf(QLatin1String("https://"));
    if (start < 0)
        return QString();
    QString address = text.mid(start);
    address.insert(address.lastIndexOf(QLatin1Char('/')), QLatin1String("/json"));
    return address;
}

QString CWQUtil::parseMessageContent(
    int contentType, const QString& content, quint64 uPlatId, quint64 msgId, const QVariantMap& extra)
{
    const QString address = richContentAddress(contentType, content);
    if (address.isEmpty())
        return QString();
    // What is kept is cut to what a bubble can show at a bounded cost; an answer that is no list
    // of articles is refused, never stored, and not asked for again at the next showing.
    const QString reply = CWQRichMediaBounds::bounded(CWQWebFetch::instance()->getText(address).toUtf8());
    if (reply.isEmpty()) {
        CWQFetchGate::instance()->refuse(address);
        return QString();
    }

    if (extra.value(QStringLiteral("type")).toInt() != 0)
        CWQStoreLookup::instance()->updateFavoriteCache(uPlatId, msgId, reply);
    else
        CWQStoreLookup::instance()->updateMessageCache(uPlatId, msgId, reply);
    QVariantMap payload = extra;
    payload.insert(QStringLiteral("cache"), reply);
    payload.insert(QStringLiteral("msgId"), msgId);
    payload.insert(QStringLiteral("contentType"), contentType);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETCACHE, 0, QString(), payload);
    return reply;
}

QString CWQUtil::runAsync(
    int contentType, const QString& content, quint64 uPlatId, quint64 msgId, const QVariantMap& extra)
{
    const QString address = richContentAddress(contentType, content);
    if (!address.isEmpty())
        CWQFetchGate::instance()->start(
            address, [=] { parseMessageContent(contentType, content, uPlatId, msgId, extra); });
    return QString();
}

QString CWQUtil::getMessageTypeText(const QString& text, const QString& title, const QString& mimeType)
{
    if (!text.isEmpty())
        return text;
    if (!title.isEmpty())
        return title;
    const QVariantMap& dictionary = *CWQCommon::supplementMap();
    QString kind = QStringLiteral("File");
    if (mimeType == QLatin1String("voice"))
        kind = QStringLiteral("Voice");
    else if (CWQCommon::isImageMime(mimeType))
        kind = QStringLiteral("Image");
    return QStringLiteral("[%1]").arg(CWQCommon::getMapString(dictionary, kind));
}

QString CWQUtil::newlineToBr(const QString& text)
{
    QString html = text;
    html.replace(QLatin1Char('\r'), QLatin1String("<br />"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    return html;
}

QString CWQUtil::textToHtml(const QString& text, bool linksOnly)
{
    return CWQTextConverters::instance()->textToHtml(text, linksOnly);
}

QString CWQUtil::replaceLocationTags(const QString& html)
{
    return CWQTextConverters::instance()->htmlToText(html);
}

QString CWQUtil::getPinyin(const QString& text)
{
    return CWQCommon::toPinyin(text);
}

QString CWQUtil::createUuid()
{
    return CWQCommon::createUuid();
}

bool CWQUtil::isKnownDialog(quint64 uPlatId, const QString& dialogId)
{
    CWQStoreLookup* store = CWQStoreLookup::instance();
    if (dialogId.startsWith(QLatin1String("Qun-")))
        return store->getConvGroupCreateTime(uPlatId, dialogId) != 0;
    const QStringList parts = dialogId.split(QLatin1Char('@'));
    if (parts.size() != 2)
        return false;
    if (parts.at(1) == CWQPlatformDirectory::instance()->getCurrentRecordDomain())
        return true;
    return !store->getContactByUniId(uPlatId, dialogId).isEmpty();
}

bool CWQUtil::isCloudOrg()
{
    CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    const quint64 current = directory->getCurrentPlatId();
    return directory->hasPlatform(current) && directory->getOrgId(current) == WQ::WQORGID_VOKARA_CLOUD;
}

bool CWQUtil::isOnAnyScreen(const QRect& rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(rect.bottomRight()))
            return true;
    }
    return false;
}

bool CWQUtil::hasServicePack2()
{
    return true;
}

QString CWQUtil::getMachineId()
{
    if (!m_machineId.isEmpty())
        return m_machineId;
    m_machineId = DiskId::getSerialNumber();
    if (!m_machineId.isEmpty())
        return m_machineId;
    qCDebug(lcCore) << "get info step 1 error";
    const QList<NetAdapter> adapters = NetAdapters::list();
    if (adapters.isEmpty()) {
        qCDebug(lcCore) << "get info step 2 error";
        m_machineId = QString::fromLatin1(kFallbackMachineId);
        return m_machineId;
    }
    m_machineId = NetAdapters::addressHex(adapters);
    return m_machineId;
}
