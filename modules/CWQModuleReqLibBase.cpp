/*
 * Talks to the document library and the work bench service over HTTP and turns each answer into a
 * notification. A library call passes through haveKey where a key is needed, then startLibrary
 * gathers the parameters on the caller's thread and runLibrary does the blocking request on the
 * pool. The work bench list takes a similar path through runWorkbench, but its result is cached in
 * a map guarded by a mutex, as pool threads write it and callers read it. Only saveAsResource uses
 * the platform connection, and its reply comes back through handleResponse.
 */
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModulesLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "modules/CWQWebService.h"
#include "protocol/packets/ResourcePackets.h"
#include "records/CWQModelResourceInfo.h"

#include <QUrl>

namespace {

const QString kLibrary = QStringLiteral("/dms/api/vkclient/");

void notify(
    quint64 uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& text, const QVariantMap& map = {})
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, type, code, text, map);
}

// The parse result is not checked here, so callers judge a reply by the keys they find in the map.
QVariantMap parseJson(const QString& text)
{
    QVariantMap map;
    CWQJsonReader::parseObject(text.toUtf8(), &map);
    return map;
}

} // namespace

// This module has no table of its own; the work bench list is held in memory.
void CWQModuleReqLibBase::createDB() { }

CWQPtclBase* CWQModuleReqLibBase::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqLibBase::sync(quint64 uPlatId, int type)
{
    // Partial synchronisations are ignored, so the work bench list is reloaded only by a full one.
    if (type != SyncAll)
        return;
    int version = 0;
    // The version is copied out inside the callback, and a false return means the platform does
    // not exist. A version of 0 means no request is made.
    if (!CWQBuilder::instance()->withPlatform(uPlatId,
            [&](CWQUniPlatManager* p) { version = p->serverInfo().serverAttr.clientWorkbenchVersion; }))
        return;
    if (version > 0)
        getWorkBenckAppList(uPlatId);
}

// An empty result means that neither setting gives a host. A bare host gets "//" in front because
// QUrl would otherwise take it for a path and report no host. For example, the bare host kb with
// encryptType 2 becomes an https address on kb at port 9000, and with encryptType 1 an http one. A
// port or path in knowledgeBaseUrl is dropped, whereas knowledgeBaseServer is used exactly as it
// stands.
QString CWQModuleReqLibBase::libraryBaseUrl(quint64 uPlatId)
{
    CWQServerAttr attr;
    if (!CWQBuilder::instance()->withPlatform(
            uPlatId, [&](CWQUniPlatManager* p) { attr = p->serverInfo().serverAttr; }))
        return QString();
    if (!attr.knowledgeBaseServer.isEmpty())
        return attr.knowledgeBaseServer;
    // knowledgeBaseUrl may be a bare host or a whole address: only its host is taken.
    QUrl named(attr.knowledgeBaseUrl.contains(QLatin1String("://"))
            ? attr.knowledgeBaseUrl
            : QStringLiteral("//") + attr.knowledgeBaseUrl);
    if (named.host().isEmpty())
        return QString();
    return QStringLiteral("%1://%2:9000").arg(attr.encryptType > 1 ? "https" : "http", named.host());
}

// A false return means the caller must drop its request: nothing is queued, and each call made
// without a key sends another key request.
bool CWQModuleReqLibBase::haveKey(quint64 uPlatId)
{
    if (!CWQBuilder::instance()->getLibbaseSKey(uPlatId).isEmpty())
        return true;
    queryLibbaseSKey(uPlatId);
    return false;
}

void CWQModuleReqLibBase::startLibrary(
    quint64 uPlatId, const QString& path, WQNR::NOTIFY_TYPE type, QVariantMap params, bool signedParams)
{
    CWQBuilder* builder = CWQBuilder::instance();
    // For an unknown platform the call ends without a notification, so callers can't count on an
    // answer here.
    if (!builder->getUniPlatManager(uPlatId))
        return;
    // The session id must be in the map before signing so that the signature can cover it. The
    // library key is added afterwards and is therefore not part of the signed values.
    if (signedParams) {
        params.insert(QStringLiteral("sessionId"), builder->getSessionId(uPlatId));
        CWQWebService::sign(uPlatId, params, true);
    }
    const QString skey = builder->getLibbaseSKey(uPlatId);
    // The key request itself normally gets here without a key, so a missing key is no error at
    // this point.
    if (!skey.isEmpty())
        params.insert(QStringLiteral("skey"), skey);
    // runLibrary is static and its arguments are captured by value, so the job does not depend on
    // this object or on the caller's strings staying alive.
    CWQWebService::runOnPool([uPlatId, path, type, params] { runLibrary(uPlatId, path, type, params); });
}

void CWQModuleReqLibBase::runLibrary(
    quint64 uPlatId, const QString& path, WQNR::NOTIFY_TYPE type, const QVariantMap& params)
{
    // The check is repeated because the platform may have been removed while the job waited in the
    // pool.
    if (!CWQBuilder::instance()->getUniPlatManager(uPlatId))
        return;
    // Built from the platform's own server information only, so the key and the signed
    // values never reach another host.
    const QString base = libraryBaseUrl(uPlatId);
    const QString text
        = CWQWebService::getText(base + path + QLatin1Char('?') + CWQWebService::query(params, true));
    // An empty body is treated as a transport failure and reported with code -1 and no text.
    if (text.isEmpty()) {
        qCWarning(vkModules) << "error get response from libbase server";
        notify(uPlatId, type, -1, QString());
        return;
    }
    QVariantMap reply = parseJson(text);
    const QVariantMap response = reply.value(QStringLiteral("response")).toMap();
    // A reply without a "response" object skips this check and is reported as a success. If the
    // object is there but lacks "state", the state is an empty string and counts as an error.
    if (!response.isEmpty()) {
        const QString state = response.value(QStringLiteral("state")).toString();
        const QString description = response.value(QStringLiteral("description")).toString();
        if (state != QLatin1String("OK") && state != QLatin1String("0")) {
            // State, description and path are added at the top level beside the original reply, so
            // a listener can tell which request failed.
            reply.insert(QStringLiteral("state"), state);
            reply.insert(QStringLiteral("desc"), description);
            reply.insert(QStringLiteral("url"), path);
            qCWarning(vkModules).noquote() << "libbase error:" << text;
            notify(uPlatId, type, -1, description, reply);
            return;
        }
    }
    // The flag changes only when the request itself succeeded; the error paths above return
    // earlier and leave it as it was. State "OK" with a folderCount of 3 enables the library, and
    // a folderCount of 0 disables it.
    if (type == WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_COUNT) {
        CWQBuilder::instance()->setLibbaseEnabled(uPlatId,
            response.value(QStringLiteral("state")).toString() == QLatin1String("OK")
                && response.value(QStringLiteral("folderCount")).toInt() > 0);
    }
    // On success the text argument holds the request path instead of a message, and the full reply
    // goes along in the map.
    notify(uPlatId, type, 0, path, reply);
}

// The request is signed with the session because no key exists yet. The reply is only announced,
// not stored here, so haveKey keeps returning false until the builder reports a key.
void CWQModuleReqLibBase::queryLibbaseSKey(quint64 uPlatId)
{
    startLibrary(
        uPlatId, kLibrary + QStringLiteral("authtoskey.do"), WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY, {}, true);
}

// Being signed, this request needs no library key and can be used to find out whether the library
// is enabled at all.
void CWQModuleReqLibBase::queryLibbaseFolderCount(quint64 uPlatId)
{
    startLibrary(uPlatId, kLibrary + QStringLiteral("queryFolderCount.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_COUNT, {}, true);
}

void CWQModuleReqLibBase::queryLibbaseFolder(quint64 uPlatId, int page)
{
    if (!haveKey(uPlatId))
        return;
    QVariantMap params;
    // Page 0 or below leaves the parameter out, so the server's default applies; the file list and
    // the search do the same.
    if (page > 0)
        params.insert(QStringLiteral("page"), page);
    startLibrary(uPlatId, kLibrary + QStringLiteral("queryFolderList.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET, params, false);
}

void CWQModuleReqLibBase::queryLibbaseTags(quint64 uPlatId, const QString& folderId)
{
    if (!haveKey(uPlatId))
        return;
    startLibrary(uPlatId, kLibrary + QStringLiteral("queryTags.do"), WQNR::NOTIFY_REFRESH_LIBBASE_TAG_GET,
        { { QStringLiteral("folderId"), folderId } }, false);
}

void CWQModuleReqLibBase::queryLibbaseFiles(quint64 uPlatId, const QString& folderId, int page)
{
    if (!haveKey(uPlatId))
        return;
    QVariantMap params { { QStringLiteral("folderId"), folderId } };
    if (page > 0)
        params.insert(QStringLiteral("page"), page);
    startLibrary(uPlatId, kLibrary + QStringLiteral("queryFileList.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET, params, false);
}

void CWQModuleReqLibBase::uploadFile(quint64 uPlatId, const QString& folderId, const QString& fileName,
    const QString& resourceId, const QString& tagList, const QString& mimeType, const QString& md5,
    qulonglong fileSize)
{
    if (!haveKey(uPlatId))
        return;
    // Only the description of the file is sent, with the resource id pointing to its content; no
    // file data passes through this request.
    startLibrary(uPlatId, kLibrary + QStringLiteral("uploadFile.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FILE_UPLOAD,
        { { QStringLiteral("fileName"), fileName }, { QStringLiteral("folderId"), folderId },
            { QStringLiteral("resourceId"), resourceId }, { QStringLiteral("fileTags"), tagList },
            { QStringLiteral("mimeType"), mimeType }, { QStringLiteral("md5"), md5 },
            { QStringLiteral("fileSize"), fileSize } },
        false);
}

void CWQModuleReqLibBase::removeFile(quint64 uPlatId, const QString& fileID)
{
    if (!haveKey(uPlatId))
        return;
    startLibrary(uPlatId, kLibrary + QStringLiteral("deleteFile.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE, { { QStringLiteral("fileId"), fileID } }, false);
}

void CWQModuleReqLibBase::search(quint64 uPlatId, const QString& folder, const QString& keyword, int page)
{
    if (!haveKey(uPlatId))
        return;
    QVariantMap params { { QStringLiteral("folderId"), folder }, { QStringLiteral("searchKey"), keyword } };
    if (page > 0)
        params.insert(QStringLiteral("page"), page);
    startLibrary(uPlatId, kLibrary + QStringLiteral("searchFileList.do"),
        WQNR::NOTIFY_REFRESH_LIBBASE_FILE_SEARCH, params, false);
}

void CWQModuleReqLibBase::saveAsResource(
    quint64 uPlatId, const QString& fromResID, const QString& toResID, const QString& toFileName)
{
    auto* packet = new CKLPtclSaveAsResource;
    packet->fromResourceId = fromResID;
    packet->toResourceId = toResID;
    packet->toFileName = toFileName;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqLibBase::getWorkBenckAppList(quint64 uPlatId)
{
    QString url;
    if (!CWQBuilder::instance()->withPlatform(uPlatId, [&](CWQUniPlatManager* p) {
            // The address ends in "?" because runWorkbench appends the query string straight to
            // it.
            url = p->serverInfo().serverAttr.openApiServer + QStringLiteral("/qen-client/workbenchAppList?");
        }))
        return;
    // Unlike the library job, this one captures this, since it writes m_workbench; the module must
    // outlive the job.
    CWQWebService::runOnPool([this, uPlatId, url] { runWorkbench(uPlatId, url); });
}

void CWQModuleReqLibBase::runWorkbench(quint64 uPlatId, const QString& url)
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (!builder->getUniPlatManager(uPlatId))
        return;
    QVariantMap params { { QStringLiteral("sessionId"), builder->getSessionId(uPlatId) } };
    CWQWebService::sign(uPlatId, params, true);
    const QString text = CWQWebService::getText(url + CWQWebService::query(params, true));
    if (text.isEmpty()) {
        qCWarning(vkModules) << "error workBench_runInner 0";
        notify(uPlatId, WQNR::NOTIFY_WORKBENCK_APPLIST_GET, -1, QString());
        return;
    }
    const QVariantMap reply = parseJson(text);
    const QString errcode = reply.value(QStringLiteral("errcode")).toString();
    const QVariantList result = reply.value(QStringLiteral("result")).toList();
    // Converting errcode to a string accepts both the number 0 and the text "0". An empty list
    // counts as a failure even with errcode 0, and the list cached earlier is then kept.
    if (errcode == QLatin1String("0") && !result.isEmpty()) {
        {
            // The inner scope releases the mutex before the notification. A listener that calls
            // getWorkBenchAppList directly would otherwise deadlock, as QMutex is not recursive by
            // default.
            QMutexLocker lock(&m_workbenchMutex);
            m_workbench.insert(uPlatId, result);
        }
        notify(uPlatId, WQNR::NOTIFY_WORKBENCK_APPLIST_GET, 0, QString());
        return;
    }
    const QString errmsg = reply.value(QStringLiteral("errmsg")).toString();
    qCWarning(vkModules).noquote() << "error workbenck 1:" << errmsg << " c:" << result.size();
    notify(uPlatId, WQNR::NOTIFY_WORKBENCK_APPLIST_GET, -1, errmsg,
        { { QStringLiteral("state"), errcode }, { QStringLiteral("desc"), errmsg } });
}

QVariantList CWQModuleReqLibBase::getWorkBenchAppList(quint64 uPlatId) const
{
    QMutexLocker lock(&m_workbenchMutex);
    // The list is returned by value, so it can be used after the lock is gone; an unknown platform
    // gives an empty list.
    return m_workbench.value(uPlatId);
}

bool CWQModuleReqLibBase::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet || packet->header.ptclType != PTCL_SAVE_AS_RESOURCE)
        return false;
    auto* reply = static_cast<CKLPtclSaveAsResource*>(packet);
    const CWQModelResourceInfo& info = reply->resourceInfo;
    QString resId = info.resourceId;
    // A reply without resource information, such as a refusal, still has to name the resource, so
    // the id from toResourceId is used instead.
    if (resId.isEmpty())
        resId = reply->toResourceId;
    const QVariantMap map { { QStringLiteral("resId"), resId }, { QStringLiteral("fileName"), info.fileName },
        { QStringLiteral("mimeType"), info.mimeType } };
    qCDebug(vkModules) << "respSaveAsResource NOTIFY_REFRESH_LIBBASE_RES_SAVEAS:" << resId;
    notify(reply->uPlatId, WQNR::NOTIFY_REFRESH_LIBBASE_RES_SAVEAS, reply->stateCode, reply->stateDesc, map);
    return true;
}
