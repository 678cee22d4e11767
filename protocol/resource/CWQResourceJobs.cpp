/*
 * Pool jobs that turn an address or a stored resource id into a local file and answer through
 * notifyResource, with state 0 and a path on success, or -1 and no path on failure. The URL job
 * holds the whole body in memory, judges its header and only then writes the cache file. The
 * decipher job reads the stored row, which supplies both the source path and the name of the plain
 * copy. The answer is keyed by the address in the first case and by the resource id in the second.
 */
#include "protocol/resource/CWQResourceJobs.h"

#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQUtil.h"
#include "protocol/CWQHttpSync.h"
#include "protocol/ProtocolLog.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "protocol/resource/CWQResourceStore.h"

#include <QBuffer>
#include <QFile>

CWQHttpResourceThread::CWQHttpResourceThread(quint64 platId, const QString& address)
    : url(address)
    , uPlatId(platId)
{
}

CWQHttpResourceThread::~CWQHttpResourceThread() = default;

void CWQHttpResourceThread::run()
{
    // Unlike the failures below, an empty address ends without a notice.
    if (url.isEmpty())
        return;
    auto failed = [this] {
        CWQFetchGate::instance()->refuse(url);
        reportFailed(uPlatId, url);
    };
    bool hostFailed = false;
    QByteArray body = CWQHttpSync::getBytes(url, CWQHttpSync::Limits::messageFetch(kMaxBytes), &hostFailed);
    // The host is refused on top of the address: an empty body still goes through failed() below.
    if (hostFailed)
        CWQFetchGate::instance()->refuseHost(url);
    if (body.isEmpty())
        return failed();
    // Kept as a picture only when its header says it is one that can be shown: a page, a
    // compressed body or a few kilobytes naming gigapixels never reach the cache.
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    if (CWQPictureGate::judge(CWQPictureHeader::read(&buffer)) != CWQPictureGate::Verdict::Fits) {
        qCDebug(lcProtocol) << "url picture refused:" << CWQUtil::addressForLog(url);
        return failed();
    }
    const QString path = CWQUtil::getUrlImageCachePath(url);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed();
    // A short write would leave a cut-off picture under the cache path, so the file is closed and
    // then removed before the failure is reported.
    const bool written = file.write(body) == body.size();
    file.close();
    if (!written) {
        file.remove();
        return failed();
    }
    // Done before the signal, so that a receiver opening the path finds the file with its final
    // permissions.
    CWQPrivateFolder::makePrivate(path);
    QVariantMap map;
    map.insert(QStringLiteral("isURLImg"), true);
    map.insert(QStringLiteral("localPath"), path);
    emit CWQNotifyCenter::instance()->notifyResource(uPlatId, url, 0, map);
}

void CWQHttpResourceThread::reportFailed(quint64 uPlatId, const QString& url)
{
    QVariantMap map;
    map.insert(QStringLiteral("isURLImg"), true);
    emit CWQNotifyCenter::instance()->notifyResource(uPlatId, url, -1, map);
}

CWQCryptResourceThread::CWQCryptResourceThread(quint64 platId, const QString& id)
    : uPlatId(platId)
    , resId(id)
{
}

CWQCryptResourceThread::~CWQCryptResourceThread() = default;

void CWQCryptResourceThread::run()
{
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    CWQModelResourceInfo record;
    if (!CWQResourceStore::instance()->getResource(uPlatId, resId, &record)) {
        emit center->notifyResource(uPlatId, resId, -1, QVariantMap());
        qCDebug(lcProtocol) << "crypt resinfo error:" << resId;
        return;
    }
    const QString plainPath = CWQResourceFiles::decFilePath(record.resourceId, record.fileName);
    // A stored form that cannot be read, or that deciphers to other bytes than the record's, is
    // a failure, not a path to a missing or damaged file.
    if (!CWQResourceFiles::decipherInto(record, record.localPath, plainPath)) {
        emit center->notifyResource(uPlatId, resId, -1, QVariantMap());
        qCDebug(lcProtocol) << "crypt file error:" << resId;
        return;
    }
    QVariantMap map;
    map.insert(QStringLiteral("decFilePath"), plainPath);
    emit center->notifyResource(uPlatId, resId, 0, map);
}
