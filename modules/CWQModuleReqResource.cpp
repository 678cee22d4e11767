#include "modules/CWQModuleReqResource.h"

#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQCommonVoice.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "protocol/resource/CWQResourceGetTask.h"
#include "protocol/resource/CWQResourceJobs.h"
#include "protocol/resource/CWQResourcePostTask.h"
#include "store/CWQResourceDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// A file of exactly that length.
bool fileWithSize(const QString& path, qint64 size)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() == size;
}

QString localPathOf(const QString& pathOrUrl)
{
    const QString local = QUrl(pathOrUrl).toLocalFile();
    return local.isEmpty() ? pathOrUrl : local;
}

// Queued while the directory holds the platform, so a removal on another thread waits for it;
// without the platform the task is dropped.
void queueTask(quint64 uPlatId, CWQResourceTaskBase* task, bool toFront)
{
    if (!CWQBuilder::instance()->withPlatform(uPlatId,
            [task, toFront](CWQUniPlatManager* platform) { platform->addResDownload(task, toFront); })) {
        qCDebug(vkModules) << "mgr error:" << uPlatId;
        delete task;
    }
}

} // namespace

CWQModuleReqResource::CWQModuleReqResource()
{
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQModuleReqResource::onNotifyResource);
}

void CWQModuleReqResource::createDB()
{
    createTable<CWQResourceDB>();
}

void CWQModuleReqResource::sync(quint64, int) { }

bool CWQModuleReqResource::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqResource::createNotifyPacket(int)
{
    return nullptr;
}

QString CWQModuleReqResource::getResLocalPath(const CWQModelResourceInfo& record, const QString& folder)
{
    return CWQResourceFiles::resLocalPath(record, folder);
}

QString CWQModuleReqResource::decryptedPath(const CWQModelResourceInfo& record)
{
    return CWQResourceFiles::decFilePath(record.resourceId, record.fileName);
}

QString CWQModuleReqResource::readyDecryptedCopy(const CWQModelResourceInfo& record)
{
    const QString path = decryptedPath(record);
    if (CWQResourceFiles::hasContent(path, record.size, record.md5))
        return path;
    // A copy of other bytes (a damaged stored form deciphered) would be opened as the file.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    return QString();
}

bool CWQModuleReqResource::soundStoredForm(const CWQModelResourceInfo& record)
{
    if (CWQResourceFiles::hasContent(record.localPath, record.fileSize, record.fileMd5))
        return true;
    // A damaged stored form of our own goes, so the resource counts as not stored and is
    // fetched again.
    removeOwnStoredForm(record);
    return false;
}

void CWQModuleReqResource::removeOwnStoredForm(const CWQModelResourceInfo& record)
{
    // One elsewhere (an earlier version's) is not ours to delete.
    const QString own = CWQResourceFiles::storedFormPath(record);
    if (!own.isEmpty() && QFileInfo(record.localPath) == QFileInfo(own))
        QFile::remove(own);
}

bool CWQModuleReqResource::generateResInfo(const QString& sFileName, CWQModelResourceInfo& info)
{
    const QString path = localPathOf(sFileName);
    if (path.isEmpty())
        return false;
    bool exists = false;
    QString name;
    const qint64 size = CWQCommon::getFileSize(path, &exists, &name);
    // The size is written in every case: the caller tells an empty file from a too large one.
    info.size = exists ? size : 0;
    info.fileSize = info.size;
    if (!exists || !isUploadableSize(size))
        return false;
    info.resourceId = CWQCommon::createUuid();
    info.mimeType = CWQUtil::getMimeType(name);
    info.fileName = CWQCommon::safeFileName(name);
    info.localPath = path;
    return true;
}

void CWQModuleReqResource::prepareUpload(
    quint64 uPlatId, bool notifyProgress, CWQModelResourceInfo record, bool retry)
{
    if (!retry) {
        if (record.mimeType.startsWith(QLatin1String("image"))) {
            QImageReader reader(record.localPath);
            const QSize size = reader.size();
            record.imgWidth = size.width();
            record.imgHeight = size.height();
            // On the picture gate's pool, with its other decodes: a picked file is a picture
            // from outside like any other.
            const QString resourceId = record.resourceId;
            const QString localPath = record.localPath;
            CWQPictureGate::instance()->startDecoding(
                [uPlatId, resourceId, localPath] { makeThumbnails(uPlatId, resourceId, localPath); });
        }
        CWQResourceDB::addResource(uPlatId, &record);
    }
    auto* packet = new CKLPtclResourcePost;
    packet->resourceId = record.resourceId;
    packet->fileName = record.fileName;
    packet->mimeType = record.mimeType;
    packet->appId = record.appId;
    packet->sessionId = CWQBuilder::instance()->getSessionId(uPlatId);
    packet->uPlatId = uPlatId;
    packet->resourceInfo = record;
    auto* task = new CWQResourcePostTask;
    task->resPacket = packet;
    task->resourceInfo = record;
    task->uPlatId = uPlatId;
    task->notifyProgress = notifyProgress;
    queueTask(uPlatId, task, false);
}

void CWQModuleReqResource::postAnsyncResource(
    quint64 uPlatId, bool notifyProgress, const CWQModelResourceInfo& resInfo)
{
    QtConcurrent::run(&CWQModuleReqResource::prepareUpload, uPlatId, notifyProgress, resInfo, false);
}

void CWQModuleReqResource::postResource(
    quint64 uPlatId, const QString& file, const QString&, bool notifyProgress, CWQModelResourceInfo& resInfo)
{
    if (generateResInfo(file, resInfo))
        prepareUpload(uPlatId, notifyProgress, resInfo, false);
}

CWQModelResourceInfo* CWQModuleReqResource::retryPostResource(
    quint64 uPlatId, const QString& resID, bool notifyProgress)
{
    CWQModelResourceInfo* record = CWQResourceDB::getResource(uPlatId, resID);
    // Nothing to send again: no record, the server holds the file already, or the local file
    // has gone.
    if (!record || !record->filePath.isEmpty() || record->localPath.isEmpty()
        || !QFileInfo(record->localPath).isFile()) {
        delete record;
        return nullptr;
    }
    if (isUploadableSize(record->size))
        prepareUpload(uPlatId, notifyProgress, *record, true);
    return record;
}

void CWQModuleReqResource::getResource(quint64 uPlatId, const QString& resId, const QString& localPath,
    bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst)
{
    if (resId.isEmpty())
        return;
    qCDebug(vkModules) << "Get resource:" << resId << " uPlatId:" << uPlatId;
    auto* packet = new CWQPtclResourceGetPart;
    packet->resourceId = resId;
    packet->sessionId = CWQBuilder::instance()->getSessionId(uPlatId);
    packet->uPlatId = uPlatId;
    auto* task = new CWQResourceGetTask;
    task->resPacket = packet;
    task->notifyProgress = notifyProgress;
    task->localPath = localPath.isEmpty() ? CWQSettingsGlobal::instance()->getResPath() : localPath;
    task->uPlatId = uPlatId;
    task->specFilePath = options.value(QStringLiteral("specFilePath")).toString();
    task->saveName = options.value(QStringLiteral("fileName")).toString();
    task->decryptAtOnce = options.value(QStringLiteral("decryptAtOnce")).toBool();
    task->retMap = retMap;
    queueTask(uPlatId, task, insertFirst);
}

void CWQModuleReqResource::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData)
{
    finishDecipherWaits(uPlatId, resID, statCode, mapData);
    const quint64 taskId = mapData.value(QStringLiteral("reqTask")).toULongLong();
    if (taskId == 0)
        return;
    if (statCode == 0 && mapData.value(QStringLiteral("openWhenDone")).toBool())
        openArrived(uPlatId, resID, mapData.value(QStringLiteral("localPath")).toString());
    const bool found = CWQBuilder::instance()->withPlatform(uPlatId, [&](CWQUniPlatManager* platform) {
        // A platform removed meanwhile took its tasks with it: then nothing is found here.
        CWQResourceTaskBase* task = platform->resDownloadTask(taskId);
        if (!task)
            return;
        if (mapData.value(QStringLiteral("reqKeep")).toBool())
            platform->addResDownload(task, false);
        else
            platform->onResDownloadFinished(task);
    });
    if (!found)
        qCDebug(vkModules) << "mgr error:" << uPlatId;
}

void CWQModuleReqResource::cryptResource(quint64 uPlatId, const QString& resId)
{
    QThreadPool::globalInstance()->start(new CWQCryptResourceThread(uPlatId, resId));
}

bool CWQModuleReqResource::resFileExists(
    quint64 uPlatId, const QString& resID, bool bCheckFileSize, quint64* pFileSize)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record)
        return false;
    if (!record->localPath.isEmpty()) {
        const QFileInfo info(record->localPath);
        if (pFileSize)
            *pFileSize = quint64(info.exists() ? info.size() : 0);
        if (info.isFile() && (!bCheckFileSize || info.size() == record->size))
            return true;
    }
    if (record->isEncrypted != 1)
        return false;
    const QString copy = decryptedPath(*record);
    return bCheckFileSize ? fileWithSize(copy, record->size) : QFileInfo(copy).isFile();
}

QString CWQModuleReqResource::getRealResPath(quint64 uPlatId, const QString& resID)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    return record ? storedFile(*record) : QString();
}

QString CWQModuleReqResource::storedFile(const CWQModelResourceInfo& record)
{
    return fileWithSize(record.localPath, record.size) ? record.localPath : QString();
}

QString CWQModuleReqResource::userCopyPath(quint64 uPlatId, const QString& resID)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record)
        return QString();
    if (record->isEncrypted != 1)
        return storedFile(*record);
    // The sender's own file, as an upload records it, is the plain content already.
    if (!record->md5.isEmpty() && CWQResourceFiles::hasContent(record->localPath, record->size, record->md5))
        return record->localPath;
    // The stored form of an earlier version sits under the file's own name: it moves to the
    // program's folder first, so that name can hold the plain copy.
    const QString documents = CWQSettingsGlobal::instance()->getDocPath();
    const bool stored = soundStoredForm(*record);
    if (stored && CWQUtil::isInsideFolder(documents, record->localPath) && !moveStoredForm(uPlatId, *record))
        return QString();
    if (stored)
        return CWQResourceFiles::placePlainCopy(*record, record->localPath, documents);
    // Without the stored form a plain copy made before still serves: one in the documents
    // folder, else the working copy, copied there. The working folder itself is never shown.
    bool present = false;
    const QString target = CWQResourceFiles::plainCopyTarget(*record, record->localPath, documents, &present);
    if (target.isEmpty() || present)
        return target;
    const QString working = readyDecryptedCopy(*record);
    return !working.isEmpty() && CWQUtil::copyFileOverwrite(working, target) ? target : QString();
}

void CWQModuleReqResource::findUserCopy(quint64 uPlatId, const QString& resID, const QObject* context,
    std::function<void(const QString& path)> found)
{
    // The pool thread only carries the answer: the asker is looked at on the window thread.
    struct Asker {
        QPointer<const QObject> context;
        std::function<void(const QString&)> found;
    };
    auto asker = std::make_shared<Asker>(Asker { context, std::move(found) });
    QtConcurrent::run([this, uPlatId, resID, asker] {
        const QString path = userCopyPath(uPlatId, resID);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asker, path] {
                if (asker->context && asker->found)
                    asker->found(path);
            },
            Qt::QueuedConnection);
    });
}

void CWQModuleReqResource::discardLocalCopy(quint64 uPlatId, const QString& resID)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record || record->isEncrypted != 1)
        return;
    QFile::remove(decryptedPath(*record));
    removeOwnStoredForm(*record);
}

int CWQModuleReqResource::openResFile(quint64 uPlatId, const QString& resID)
{
    return openResFile(uPlatId, resID, nullptr, nullptr);
}

int CWQModuleReqResource::openResFile(
    quint64 uPlatId, const QString& resID, const QObject* context, std::function<void(bool opened)> done)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record)
        return 0;
    if (record->isEncrypted == 1 && context) {
        // Only sizes are looked at here: hashing the copy or the stored form takes as long as the
        // file is large, and runs on the pool. A stored form found damaged there is removed and
        // the file fetched again, then opened, as when it was not there.
        if (!fileWithSize(decryptedPath(*record), record->size)
            && !fileWithSize(record->localPath, record->fileSize))
            return 0; // nothing to decipher: the caller fetches the file again, as for a plain one
        const QPointer<const QObject> asker(context);
        auto shared = std::make_shared<const CWQModelResourceInfo>(*record);
        QtConcurrent::run([this, uPlatId, resID, asker, done, shared] {
            const QString copy = readyDecryptedCopy(*shared);
            const bool stored = copy.isEmpty() && soundStoredForm(*shared);
            QMetaObject::invokeMethod(
                this,
                [this, uPlatId, resID, asker, done, copy, stored, shared] {
                    if (!asker)
                        return;
                    if (copy.isEmpty() && !stored) {
                        getResource(uPlatId, resID, CWQSettingsGlobal::instance()->getDocPath(), true,
                            { { QStringLiteral("fileName"), shared->fileName } },
                            { { QStringLiteral("openWhenDone"), true } });
                        return;
                    }
                    if (!copy.isEmpty()) {
                        const bool opened = CWQUtil::openLocalFile(copy);
                        if (done)
                            done(opened);
                        return;
                    }
                    whenDeciphered(uPlatId, resID, openedFor(asker, done));
                },
                Qt::QueuedConnection);
        });
        return 2;
    }
    if (record->isEncrypted == 1) {
        const QString copy = readyDecryptedCopy(*record);
        // Nothing to decipher: the caller fetches the file again, as for a plain one.
        if (copy.isEmpty() && !soundStoredForm(*record))
            return 0;
        if (copy.isEmpty()) {
            // Nobody asked: another's decipherment of the same file opens nothing.
            whenDeciphered(uPlatId, resID, PlainCopyWait());
            return 2;
        }
        return CWQUtil::openLocalFile(copy) ? 1 : 0;
    }
    const QString path = storedFile(*record);
    return !path.isEmpty() && CWQUtil::openLocalFile(path) ? 1 : 0;
}

CWQModuleReqResource::PlainCopyWait CWQModuleReqResource::openedFor(
    const QPointer<const QObject>& asker, std::function<void(bool opened)> done)
{
    // Opened for the asker alone: another's decipherment of the same file opens nothing.
    return [asker, done](const QString& plainCopy) {
        if (!asker)
            return;
        const bool opened = !plainCopy.isEmpty() && CWQUtil::openLocalFile(plainCopy);
        if (done)
            done(opened);
    };
}

void CWQModuleReqResource::openArrived(quint64 uPlatId, const QString& resID, const QString& localPath)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record || localPath.isEmpty())
        return;
    // The stored form of an enciphered file is never handed over: its plain copy is made first.
    if (record->isEncrypted == 1
        && QFileInfo(localPath).absoluteFilePath() == QFileInfo(record->localPath).absoluteFilePath())
        openResFile(uPlatId, resID, this, nullptr);
    else
        CWQUtil::openLocalFile(localPath);
}

bool CWQModuleReqResource::saveResource(quint64 uPlatId, const QString& resID, const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    return record && savePlain(*record, localPathOf(filePath));
}

bool CWQModuleReqResource::savePlain(
    const CWQModelResourceInfo& record, const QString& target, QString source)
{
    // The user gets the plain content: an enciphered resource is saved from its deciphered
    // copy, never as stored.
    if (source.isEmpty())
        source = record.isEncrypted == 1 ? readyDecryptedCopy(record) : storedFile(record);
    if (target.isEmpty() || source.isEmpty() || !QFile::exists(source))
        return false;
    qCDebug(vkModules) << "Save" << record.resourceId << "to file:" << target;
    // The save dialog asked before replacing a file; the download itself is never replaced
    // (the same file is left alone) and a failed copy keeps the old target.
    return CWQUtil::copyFileOverwrite(source, target);
}

void CWQModuleReqResource::savePlainAs(quint64 uPlatId, const QString& resID, const QString& filePath,
    const QObject* context, std::function<void(bool saved)> done)
{
    const PlainSave save { localPathOf(filePath), context, std::move(done) };
    // Read once: every step below sees the same record.
    std::shared_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    if (!record || save.target.isEmpty()) {
        report(save, false);
        return;
    }
    if (record->isEncrypted == 1) {
        // Deciphered over the stored file, the record would name plain content as enciphered.
        const QFileInfo stored(record->localPath);
        const QFileInfo target(save.target);
        if (stored.isFile() && target.exists() && stored.canonicalFilePath() == target.canonicalFilePath()
            && !moveStoredForm(uPlatId, *record)) {
            report(save, false);
            return;
        }
        // Hashing the plain copy and copying it take as long as the file is large: both run on
        // the pool, and so does the copy of one deciphered for this save.
        auto asker = std::make_shared<const PlainSave>(save);
        QtConcurrent::run([this, uPlatId, resID, asker, record] {
            const QString copy = readyDecryptedCopy(*record);
            const bool saved = !copy.isEmpty() && savePlain(*record, asker->target, copy);
            QMetaObject::invokeMethod(
                this,
                [this, uPlatId, resID, asker, record, copy, saved] {
                    if (!copy.isEmpty()) {
                        report(*asker, saved);
                        return;
                    }
                    whenDeciphered(uPlatId, resID, [asker, record](const QString& plainCopy) {
                        if (plainCopy.isEmpty()) {
                            report(*asker, false);
                            return;
                        }
                        QtConcurrent::run([asker, record, plainCopy] {
                            const bool saved = savePlain(*record, asker->target, plainCopy);
                            QMetaObject::invokeMethod(
                                QCoreApplication::instance(), [asker, saved] { report(*asker, saved); },
                                Qt::QueuedConnection);
                        });
                    });
                },
                Qt::QueuedConnection);
        });
        return;
    }
    report(save, savePlain(*record, save.target));
}

void CWQModuleReqResource::whenDeciphered(quint64 uPlatId, const QString& resID, PlainCopyWait then)
{
    QList<PlainCopyWait>& waiting = m_decipherWaits[ResourceKey(uPlatId, resID)];
    waiting.append(std::move(then));
    // Later requests for the same resource wait for the decipherment already under way.
    if (waiting.size() == 1)
        cryptResource(uPlatId, resID);
}

void CWQModuleReqResource::finishDecipherWaits(
    quint64 uPlatId, const QString& resID, int statCode, const QVariantMap& mapData)
{
    const ResourceKey key(uPlatId, resID);
    if (!m_decipherWaits.contains(key))
        return;
    // A decipherment ends with its plain copy or, failed, with an empty map; a transfer of the
    // same resource always names its task.
    const QString plainCopy
        = statCode == 0 ? mapData.value(QStringLiteral("decFilePath")).toString() : QString();
    if (plainCopy.isEmpty() && (statCode == 0 || !mapData.isEmpty()))
        return;
    const QList<PlainCopyWait> waits = m_decipherWaits.take(key);
    for (const PlainCopyWait& then : waits)
        if (then)
            then(plainCopy);
}

bool CWQModuleReqResource::moveStoredForm(quint64 uPlatId, CWQModelResourceInfo& record)
{
    // Into the program's folder, never a name where the user looks for documents.
    const QString kept = CWQResourceFiles::storedFormPath(record);
    if (kept.isEmpty() || !QDir().mkpath(QFileInfo(kept).absolutePath()))
        return false;
    QFile::remove(kept);
    if (!QFile::rename(record.localPath, kept))
        return false;
    CWQResourceFiles::keepOwnPrivate(kept);
    record.localPath = kept;
    CWQResourceDB::updateResource(uPlatId, &record);
    return true;
}

void CWQModuleReqResource::report(const PlainSave& save, bool saved)
{
    if (save.context && save.done)
        save.done(saved);
}

QString CWQModuleReqResource::durationText(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return minutes > 0 ? QStringLiteral("%1'%2''").arg(minutes).arg(rest) : QStringLiteral("%1''").arg(rest);
}

QVariantMap CWQModuleReqResource::voiceClip(quint64 uPlatId, const QString& resID, bool decode)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resID));
    QString source = record ? storedFile(*record) : QString();
    if (source.isEmpty())
        return QVariantMap();
    if (record->isEncrypted == 1) {
        QString copy = readyDecryptedCopy(*record);
        if (copy.isEmpty()) {
            copy = decryptedPath(*record);
            if (!CWQResourceFiles::decipherInto(*record, source, copy)) {
                qCDebug(vkModules) << "Opening file failed:" << source;
                return QVariantMap();
            }
        }
        source = copy;
    }
    // The length first: it reads the clip without decoding it, and a clip longer than any
    // recording is never decoded.
    const int seconds = CWQCommon::getAmrDuration(source);
    if (seconds == 0)
        return QVariantMap();
    QVariantMap map;
    map.insert(QStringLiteral("duration"), durationText(seconds));
    if (seconds > CWQCommon::kMaxClipSeconds) {
        qCDebug(vkModules) << "voice clip longer than a recording, not decoded:" << resID;
        map.insert(QStringLiteral("tooLong"), true);
        return map;
    }
    if (!decode)
        return map;
    const QString wav = CWQCommon::amrToWav(source);
    if (wav.isEmpty())
        return QVariantMap();
    map.insert(QStringLiteral("wavFile"), QUrl::fromLocalFile(wav).toString());
    return map;
}

QVariantMap CWQModuleReqResource::convertToWav(quint64 uPlatId, const QString& resID)
{
    return voiceClip(uPlatId, resID, true);
}

QVariantMap CWQModuleReqResource::measureVoiceClip(quint64 uPlatId, const QString& resID)
{
    return voiceClip(uPlatId, resID, false);
}

QVariant CWQModuleReqResource::getEncryptionStatus(quint64 uPlatId, const QString& resId)
{
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resId));
    QVariantMap map;
    int status = record ? record->isEncrypted : 0;
    QString path;
    if (record && record->isEncrypted == 1) {
        path = decryptedPath(*record);
        if (!readyDecryptedCopy(*record).isEmpty())
            status = -1;
    }
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("decFilePath"), path);
    return map;
}

void CWQModuleReqResource::getHttpResource(quint64 uPlatId, const QString& url)
{
    // An address a server or a sender wrote: fetched on the gate's threads, not the global pool.
    // One the gate refuses for now, or has no room for, is reported failed at once, as its fetch
    // would be, and so is one dropped while it waited for a host that then failed.
    if (url.isEmpty())
        return;
    CWQFetchGate* gate = CWQFetchGate::instance();
    if (!gate->start(
            url, [uPlatId, url] { CWQHttpResourceThread(uPlatId, url).run(); },
            [uPlatId, url] { CWQHttpResourceThread::reportFailed(uPlatId, url); })
        && !gate->isPending(url))
        CWQHttpResourceThread::reportFailed(uPlatId, url);
}

bool CWQModuleReqResource::isTransfering(quint64 uPlatId, const QString& resId)
{
    bool transferring = false;
    CWQBuilder::instance()->withPlatform(
        uPlatId, [&](CWQUniPlatManager* platform) { transferring = platform->isResDownloading(resId); });
    return transferring;
}

void CWQModuleReqResource::cancelTransfer(quint64 uPlatId, const QString& resId)
{
    if (!CWQBuilder::instance()->withPlatform(
            uPlatId, [&](CWQUniPlatManager* platform) { platform->cancelResDownload(resId); }))
        qCDebug(vkModules) << "mgr error:" << uPlatId;
}

void CWQModuleReqResource::clearDecDir()
{
    const QString folder = CWQSettingsGlobal::instance()->getDecPath();
    if (folder.isEmpty()) {
        qCDebug(vkModules) << "error clearDecDir more times";
        return;
    }
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}
