#include "protocol/resource/CWQResourceGetTask.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/CWQHttp.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "protocol/resource/CWQResourceStore.h"

#include <QDir>
#include <QFileInfo>

CWQResourceGetTask::CWQResourceGetTask() = default;

CWQResourceGetTask::~CWQResourceGetTask()
{
    if (file.isOpen())
        file.close();
    delete httpClient;
}

void CWQResourceGetTask::endRun()
{
    // The client's socket belongs to the connection's thread: it must go there, not
    // wherever the task is deleted later.
    delete httpClient;
    httpClient = nullptr;
}

QString CWQResourceGetTask::tempFilePath(const QString& resId)
{
    return CWQResourceFiles::tempFilePath(resId);
}

void CWQResourceGetTask::abandon()
{
    if (!isCancelled() && !m_noSuchResource)
        return;
    const QString partial = tempFilePath(resourceId());
    if (!partial.isEmpty())
        QFile::remove(partial);
}

void CWQResourceGetTask::announceKeptProgress()
{
    if (currPos > 0)
        notifyPartial(totalSize, currPos);
}

void CWQResourceGetTask::fail(const char* log, const QString& reason, const QString& stateDesc)
{
    if (!stateDesc.isNull())
        retMap.insert(QStringLiteral("stateDesc"), stateDesc);
    qCDebug(lcProtocol) << log << stateDesc << " resId:" << resourceId();
    if (file.isOpen())
        file.close();
    finish(-1, reason);
}

CWQPtclBase* CWQResourceGetTask::nextRequest()
{
    CWQPtclBase* pending = nullptr;
    if (resumeOrEnd(&pending))
        return pending;
    switch (step) {
    case 0:
        m_noSuchResource = false;
        // From the stored row: its local copy, state and key stay what this machine knows.
        if (!CWQResourceStore::instance()->getResource(uPlatId, resourceId(), &resourceInfo))
            resourceInfo = CWQModelResourceInfo();
        return newQueryResourceInfo(resourceId(), QString(), 1);
    case 1: {
        CWQPtclBase* request = nullptr;
        if (!prepare(&request) || request)
            return request;
        return transferLoop();
    }
    case 2:
    case 3:
        return transferLoop();
    default:
        return nullptr;
    }
}

bool CWQResourceGetTask::prepare(CWQPtclBase** request)
{
    // An enciphered resource's stored form is the program's own: never the user's file nor a
    // name in the documents folder, whatever an earlier run recorded. A plain one goes where the
    // caller asked, whatever file the row names (the sender's own, for one sent from here).
    targetPath = encrypted() ? CWQResourceFiles::storedFormPath(resourceInfo) : specFilePath;
    totalSize = encrypted() ? resourceInfo.fileSize : resourceInfo.size;
    if (targetPath.isEmpty() || encrypted()) {
        if (targetPath.isEmpty())
            targetPath = CWQResourceFiles::resLocalPath(resourceInfo, localPath);
        if (targetPath.isEmpty()) {
            fail("getres path error:", QStringLiteral("path"));
            return false;
        }
        const QString expected = encrypted() ? resourceInfo.fileMd5 : resourceInfo.md5;
        // A stored form is of use only with its key, which a first download has yet to fetch.
        const bool usable = !encrypted() || !resourceInfo.cipherKey.isEmpty();
        if (usable && !expected.isEmpty() && CWQResourceFiles::hasContent(targetPath, totalSize, expected)) {
            resourceInfo.localPath = targetPath;
            resourceInfo.status = 0;
            CWQResourceStore::instance()->updateResource(uPlatId, resourceInfo);
            announceWhole();
            finish(0);
            return false;
        }
    }
    tempPath = tempFilePath(resourceId());
    if (tempPath.isEmpty()) {
        fail("getres path error:", QStringLiteral("path"));
        return false;
    }
    currPos = QFileInfo(tempPath).size();
    remain = totalSize - currPos;
    if (remain < 0) {
        qCDebug(lcProtocol) << "getres remain error:"
                            << " resId:" << resourceId();
        currPos = 0;
        remain = totalSize;
    }
    file.setFileName(tempPath);
    const QIODevice::OpenMode mode
        = currPos != 0 ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!file.open(mode)) {
        qCDebug(lcProtocol) << "getres openfile error:" << tempPath << " resId:" << resourceId();
        finish(-1, QStringLiteral("openfile"));
        return false;
    }
    // The partial file lies in the program's private folder, private like the rest of it; the
    // finished file gets the mode of where it lands (keepOwnPrivate).
    CWQPrivateFolder::makePrivate(tempPath);
    // A resumed download shows at once what it has, not 0 until its next part.
    announceKeptProgress();
    if (encrypted()) {
        if (resourceInfo.cipherKey.isEmpty()) {
            *request = newQueryKey(resourceInfo.resourceId);
            return true;
        }
        prepareHttp();
    }
    return true;
}

CWQPtclBase* CWQResourceGetTask::transferLoop()
{
    int emptyRanges = 0;
    while (remain > 0) {
        const qint64 chunk = qMin(remain, kChunk);
        if (!encrypted())
            return newGetPart(resourceInfo.resourceId, currPos, chunk);
        if (!httpClient || httpClient->request(currPos, currPos + chunk - 1) < 0) {
            qCDebug(lcProtocol) << "http get data error"
                                << " resId:" << resourceId();
            if (httpClient)
                httpClient->close();
            fail("getres http request failed", QStringLiteral("http request"));
            return nullptr;
        }
        rangeStart = currPos.load();
        m_rangeReceived = 0;
        const qint64 got = httpClient->get(&file, chunk);
        file.flush();
        if (got < 0) {
            httpClient->close();
            fail("getres http get error:", QStringLiteral("http get"));
            return nullptr;
        }
        // A range that keeps answering with nothing would be asked for again forever.
        if (got == 0 && ++emptyRanges >= kMaxEmptyRanges) {
            httpClient->close();
            fail("getres http empty range:", QStringLiteral("http empty"));
            return nullptr;
        }
        if (got > 0) {
            emptyRanges = 0;
            markProgress();
        }
        remain -= got;
        currPos += got;
    }
    return complete();
}

CWQPtclBase* CWQResourceGetTask::complete()
{
    file.close();
    // The content must be what the record describes before it replaces anything.
    const QString expected = encrypted() ? resourceInfo.fileMd5 : resourceInfo.md5;
    if (!expected.isEmpty()) {
        QFile check(tempPath);
        const QString actual = check.open(QIODevice::ReadOnly) ? CWQCommon::md5Hex(&check) : QString();
        check.close();
        if (actual.compare(expected, Qt::CaseInsensitive) != 0) {
            qCDebug(lcProtocol) << "getres md5 error:" << actual << " expected:" << expected
                                << " resId:" << resourceId();
            QFile::remove(tempPath);
            forgetProgress();
            retMap.insert(QStringLiteral("stateDesc"), QStringLiteral("The downloaded file is damaged"));
            finish(-1, QStringLiteral("md5"));
            return nullptr;
        }
    }
    bool replaced = false;
    // The stored form of an enciphered resource has one name of its own: a stale one goes.
    if (encrypted() || (!specFilePath.isEmpty() && QFile::exists(specFilePath)))
        replaced = QFile::remove(targetPath) || !QFile::exists(targetPath);
    if (!replaced)
        targetPath = CWQUtil::getUniqueFileName(targetPath);
    if (!QFile::rename(tempPath, targetPath)) {
        qCDebug(lcProtocol) << "getres rename error:" << targetPath << " resId:" << resourceId();
        finish(-1, QStringLiteral("rename"));
        return nullptr;
    }
    CWQResourceFiles::keepOwnPrivate(targetPath);
    resourceInfo.status = 1;
    resourceInfo.localPath = targetPath;
    CWQResourceStore::instance()->updateResource(uPlatId, resourceInfo);
    announceWhole();
    step = 4;
    qCDebug(lcProtocol) << "getres:end"
                        << " resId:" << resourceId();
    finish(0);
    return nullptr;
}

void CWQResourceGetTask::announceWhole()
{
    QString shown = targetPath;
    if (encrypted()) {
        // The program's plain working copy: opened at once, or the source of the file chosen
        // for save as, which thus never holds the stored form.
        const QString copy = CWQResourceFiles::decFilePath(resourceInfo.resourceId, resourceInfo.fileName);
        const bool copied = (decryptAtOnce || !specFilePath.isEmpty())
            && (CWQResourceFiles::hasContent(copy, resourceInfo.size, resourceInfo.md5)
                || CWQResourceFiles::decipherInto(resourceInfo, targetPath, copy));
        if (!specFilePath.isEmpty()) {
            if (copied && CWQUtil::copyFileOverwrite(copy, specFilePath))
                shown = specFilePath;
        } else if (QDir::cleanPath(localPath)
            != QDir::cleanPath(CWQSettingsGlobal::instance()->getResPath())) {
            // The user is handed the plain form under the file's name in the download folder
            // (not among the program's pictures).
            const QString plain = CWQResourceFiles::placePlainCopy(resourceInfo, targetPath, localPath);
            if (!plain.isEmpty())
                shown = plain;
        }
        if (decryptAtOnce && copied)
            shown = copy;
    }
    retMap.insert(QStringLiteral("localPath"), shown);
    retMap.insert(QStringLiteral("totalSize"), totalSize);
    retMap.insert(QStringLiteral("currSize"), totalSize);
    if (!specFilePath.isEmpty())
        retMap.insert(QStringLiteral("specFilePath"), encrypted() ? specFilePath : targetPath);
}

void CWQResourceGetTask::onResponse(const QByteArray& frame)
{
    if (!acceptReply(frame))
        return;
    const int code = curRequest->stateCode;
    const QString desc = curRequest->stateDesc;
    switch (step) {
    case 1:
        if (code != 0) {
            m_noSuchResource = true;
            fail("queryResourceInfo status error:", QStringLiteral("query"), desc);
            return;
        }
        keepLocalFields(static_cast<CKLPtclQueryResourceInfo*>(curRequest)->resourceInfo);
        // The file is saved under the name its card shows, not the server record's.
        if (!saveName.isEmpty())
            resourceInfo.fileName = saveName;
        CWQResourceStore::instance()->addResource(uPlatId, resourceInfo);
        break;
    case 2: {
        if (code != 0) {
            fail("getres cipher status error:", QStringLiteral("key"), desc);
            return;
        }
        const QByteArray sealed
            = QByteArray::fromBase64(static_cast<CWQPtclResourceQueryKey*>(curRequest)->cipherKey.toLatin1());
        const QByteArray key
            = CWQCommon::symmetricDecrypt(CWQPlatformDirectory::instance()->getSessionKey(uPlatId), sealed);
        if (key.isEmpty()) {
            fail("getres cipher key error:", QStringLiteral("key"));
            return;
        }
        resourceInfo.cipherKey = QString::fromUtf8(key);
        CWQResourceStore::instance()->updateCipherKey(
            uPlatId, resourceInfo.resourceId, resourceInfo.cipherKey);
        prepareHttp();
        break;
    }
    case 3: {
        if (code != 0) {
            fail("getres part error:", QStringLiteral("part"), desc);
            return;
        }
        const QByteArray& data = static_cast<CWQPtclResourceGetPart*>(curRequest)->partData;
        if (data.isEmpty()) {
            fail("getres 0 byte error:", QStringLiteral("empty part"));
            return;
        }
        // A server that sends more than was asked for must not grow the file past the resource.
        const QByteArray bytes = data.left(int(qMin<qint64>(data.size(), remain)));
        if (file.write(bytes) != bytes.size()) {
            fail("getres write error:", QStringLiteral("write"));
            return;
        }
        file.flush();
        markProgress();
        remain -= bytes.size();
        currPos += bytes.size();
        notifyPartial(totalSize, currPos);
        break;
    }
    default:
        return;
    }
    dropCurRequest();
    requestNext();
}

void CWQResourceGetTask::keepLocalFields(const CWQModelResourceInfo& server)
{
    const CWQModelResourceInfo local = resourceInfo;
    resourceInfo = server;
    // The server knows neither where the file is kept here nor the key fetched in an earlier run;
    // a record stored without them would call a sound local copy "not stored".
    if (resourceInfo.cipherKey.isEmpty())
        resourceInfo.cipherKey = local.cipherKey;
    if (resourceInfo.localPath.isEmpty()) {
        resourceInfo.localPath = local.localPath;
        resourceInfo.status = local.status;
    }
    if (resourceInfo.imgWidth == 0 && resourceInfo.imgHeight == 0) {
        resourceInfo.imgWidth = local.imgWidth;
        resourceInfo.imgHeight = local.imgHeight;
    }
}

CWQPtclBase* CWQResourceGetTask::newQueryKey(const QString& resId)
{
    return issue(new CWQPtclResourceQueryKey, resId, 2);
}

CWQPtclBase* CWQResourceGetTask::newGetPart(const QString& resId, qint64 position, qint64 length)
{
    auto* part = new CWQPtclResourceGetPart;
    part->position = position;
    part->length = length;
    return issue(part, resId, 3);
}

void CWQResourceGetTask::prepareHttp()
{
    if (!httpClient) {
        httpClient = new CWQHttp;
        connect(httpClient, &CWQHttp::updateDownloaded, this, &CWQResourceGetTask::onHttpUpdateDownloaded,
            Qt::DirectConnection);
    }
    const QString base = CWQPlatformDirectory::instance()->getResDownloadServer(uPlatId);
    httpClient->close();
    httpClient->setStopped(false);
    httpClient->contentLength = 0;
    httpClient->url = QUrl(base + QStringLiteral("/") + resourceInfo.resUrl);
}

void CWQResourceGetTask::onHttpUpdateDownloaded(qlonglong updateCount)
{
    // Counted on the connection's thread, where the client runs.
    const qint64 received = m_rangeReceived.fetch_add(updateCount) + updateCount;
    notifyPartial(resourceInfo.fileSize, rangeStart.load() + received);
}

void CWQResourceGetTask::notifyPartial(qint64 total, qint64 current)
{
    // The last bytes are no completion: the views show a file as there once its check passed,
    // with the whole file's report.
    if (current < total)
        notifyProgressOf(total, current);
}
