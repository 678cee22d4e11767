/*
 * Downloads a file in byte-range blocks and can pick up an interrupted run. begin looks for an
 * earlier state folder and starts a thread that asks for the length; the answer decides between
 * reporting at once, continuing and starting anew. startBlocks then plans the blocks in an ini
 * file and gives each unfinished one a thread and a part file. As blocks report, _nBlockCount
 * falls, and at zero checkCompletion joins the parts if the byte total is met, emits done and
 * clears the state. A stopped or failed run leaves its folder for the next begin, while cancelling
 * removes it.
 */
#include "protocol/MTDownloader.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/CWQDownloadThread.h"
#include "protocol/ProtocolLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Bytes copied per read while joining, so memory use does not grow with the file.
constexpr qint64 kJoinBuffer = 65536;

// These keys live in ini files left on disk: after a rename, earlier downloads would no longer be
// recognised. %1 is the block index from 0, as in Block0/BeginAt.
const QString kKeyUrl = QStringLiteral("URL");
const QString kKeyTotal = QStringLiteral("TotalLength");
const QString kKeyBlocks = QStringLiteral("BlockCount");
const QString kKeyBegin = QStringLiteral("Block%1/BeginAt");
const QString kKeySize = QStringLiteral("Block%1/Size");

// The part repeats the folder's own name: folder a.zip.download, block 0 gives
// a.zip.download/a.zip.download.part0.
QString partPath(const QString& stateFolder, int block)
{
    return QStringLiteral("%1.part%2")
        .arg(stateFolder + QLatin1Char('/') + QFileInfo(stateFolder).fileName())
        .arg(block);
}

} // namespace

MTDownloader::MTDownloader(QObject* parent)
    : QObject(parent)
{
}

MTDownloader::~MTDownloader()
{
    // All threads are told to stop before the first is waited for, so they wind down side by side.
    for (CWQDownloadThread* thread : _threads)
        thread->stop();
    // Each destructor waits for its thread; the part files are children and go after.
    for (CWQDownloadThread* thread : _threads)
        delete thread;
    _threads.clear();
}

QString MTDownloader::localFileName(const QUrl& url)
{
    // Decoding comes first so that escaped reserved characters are caught below: a%3Fb.zip becomes
    // a?b.zip and then a_b.zip.
    QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c))
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    // A URL ending in a slash has no last segment, and the dot names would point at directories
    // instead of a file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

QString MTDownloader::downloadDirectory() const
{
    return _sDownloadDirectory.isEmpty() ? CWQSettingsGlobal::instance()->getUpdatePackagePath()
                                         : _sDownloadDirectory;
}

QString MTDownloader::targetPath() const
{
    return QDir(downloadDirectory()).filePath(localFileName(_url));
}

// Refuses a path that is not an existing directory and keeps the previous one. joinParts works out
// the target afresh, so a change during a download moves the finished file but not the running
// state folder.
bool MTDownloader::setDownloadDirectory(QString sDownloadDirectory)
{
    if (!QFileInfo(sDownloadDirectory).isDir())
        return false;
    _sDownloadDirectory = sDownloadDirectory;
    return true;
}

// Takes effect when a new download is split; a continued one keeps the block count stored in its
// ini file.
void MTDownloader::setThreadCount(int nThreadCount)
{
    _nThreadCount = qBound(1, nThreadCount, kMaxThreads);
}

bool MTDownloader::begin(QUrl url)
{
    // A length probe or stopped blocks that have not reported yet count as running.
    if (_bDownloading || !_threads.empty())
        return false;
    clearState();
    const QString directory = downloadDirectory();
    if (!_sDownloadDirectory.isEmpty())
        QDir().mkpath(directory);
    // Searched with the argument, since _url still holds the previous download's address here.
    _bContinue = findState(url);
    qCDebug(lcProtocol) << "Begin downloading. Is continue?" << _bContinue
                        << ", url:" << CWQUtil::addressForLog(url);

    _url = url;
    auto* thread = new CWQDownloadThread;
    thread->url = url;
    thread->mode = CWQDownloadThread::LengthMode;
    // Listing the length probe among the threads makes begin refuse a second start and lets cancel
    // reach it.
    _threads.push_back(thread);
    connect(thread, &CWQDownloadThread::contentLengthGot, this, &MTDownloader::onContentLengthGot);
    thread->start(QThread::InheritPriority);
    return true;
}

// Matches on the stored URL, not on the folder name alone, because different addresses can end in
// the same file name. On success _settings and _stateFolder are set for the caller.
bool MTDownloader::findState(const QUrl& url)
{
    const QString name = localFileName(url);
    QDir directory(downloadDirectory());
    // Prefix test by hand: the name may hold wildcard characters.
    QStringList folders = directory.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : qAsConst(folders)) {
        if (!folder.startsWith(name))
            continue;
        const QString ini = directory.filePath(folder + QLatin1Char('/') + folder + QStringLiteral(".ini"));
        if (!QFileInfo(ini).isFile())
            continue;
        auto settings = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        if (settings->value(kKeyUrl).toString().compare(url.toString(), Qt::CaseInsensitive) == 0) {
            _settings = std::move(settings);
            _stateFolder = directory.filePath(folder);
            return true;
        }
    }
    return false;
}

QString MTDownloader::createStateFolder()
{
    const QString directory = downloadDirectory();
    QString path = QDir(directory).filePath(localFileName(_url) + QStringLiteral(".download"));
    if (QFileInfo::exists(path)) {
        // The last dot is the one of the appended suffix, so the number lands before it:
        // a.zip.download becomes a.zip(1).download, then a.zip(2).download.
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        const QString head = path.left(dot);
        const QString tail = path.mid(dot);
        QString candidate;
        for (int n = 1;; ++n) {
            candidate = QStringLiteral("%1(%2)%3").arg(head).arg(n).arg(tail);
            if (!QFileInfo::exists(candidate))
                break;
        }
        path = candidate;
    }
    if (!QDir().mkpath(path))
        return QString();
    return path;
}

// Settles what the probe's answer means, in this order: cancelled, no usable length, file already
// there, continue, start anew. The early exits emit done and clear the state without starting a
// block.
void MTDownloader::onContentLengthGot(qlonglong nLength)
{
    qCDebug(lcProtocol) << "onContentLengthGot:" << nLength;
    if (_bCancel) {
        // Settings are open at this point only if begin found an earlier state; a new download has
        // no folder yet.
        if (_settings)
            removeStateFolder();
        emit done(false, QString());
        clearState();
        return;
    }
    if (nLength <= 0) {
        emit done(false, QString());
        clearState();
        return;
    }
    _nTotalSize = nLength;
    _nTotalFinished = 0;
    _nLastFinished = 0;

    const QString target = targetPath();
    const QFileInfo existing(target);
    // Only the size is compared, not the content.
    if (existing.isFile() && existing.size() == nLength) {
        emit progressChanged(100);
        emit done(true, target);
        clearState();
        return;
    }

    if (_bContinue) {
        // A state made for another length (the file changed on the server) cannot be continued.
        const int blocks = _settings->value(kKeyBlocks).toInt();
        // The stored block count drives the loops and key lookups later on, so one outside 1 to
        // kMaxThreads is rejected along with a wrong length.
        if (_settings->value(kKeyTotal).toLongLong() != nLength || blocks < 1 || blocks > kMaxThreads) {
            qCDebug(lcProtocol) << "MTDownloader: earlier state does not fit, starting anew:" << _stateFolder;
            removeStateFolder();
            _bContinue = false;
        }
    }
    if (!_bContinue) {
        _stateFolder = createStateFolder();
        if (_stateFolder.isEmpty()) {
            qCDebug(lcProtocol) << "error to create download directory.";
            emit done(false, QString());
            clearState();
            return;
        }
        const QString name = QFileInfo(_stateFolder).fileName();
        _settings = std::make_unique<QSettings>(
            QStringLiteral("%1.ini").arg(_stateFolder + QLatin1Char('/') + name), QSettings::IniFormat);
        _settings->setValue(kKeyUrl, _url);
    }

    {
        QMutexLocker lock(&_mutex);
        // The probe has done its work and must leave the list before the block threads enter it.
        for (CWQDownloadThread* thread : _threads)
            discardThread(thread);
        _threads.clear();
    }
    // Set before startBlocks, which may complete the whole download itself and clear this flag;
    // setting it afterwards would leave a finished download marked as running.
    _bDownloading = true;
    startBlocks(_bContinue);
}

void MTDownloader::startBlocks(bool continuing)
{
    int blocks = 0;
    qint64 blockSize = 0;
    if (continuing) {
        blocks = _settings->value(kKeyBlocks).toInt();
    } else {
        // The last block takes the remainder: 10000000 bytes in 3 blocks give a block size of
        // 3333333, offsets 0, 3333333 and 6666666, and a last count of 3333334.
        blocks = _nTotalSize < kSplitThreshold ? 1 : _nThreadCount;
        blockSize = _nTotalSize / blocks;
        _settings->setValue(kKeyTotal, _nTotalSize);
        _settings->setValue(kKeyBlocks, blocks);
    }
    // Starts at the full count, so blocks settled inside the loop cannot end the download early:
    // with three parts already whole it goes 2, 1, 0 and completion runs on the last pass.
    _nBlockCount = blocks;
    _lastTime = QDateTime::currentDateTime();
    // The completion check may clear the state inside the loop, so the folder is kept aside.
    const QString folder = _stateFolder;

    for (int i = 0; i < blocks; ++i) {
        auto* part = new QFile(partPath(folder, i), this);
        // Append keeps the bytes of an earlier run and puts new ones behind them; WriteOnly alone
        // would truncate the part.
        const bool opened = part->open(QIODevice::WriteOnly | QIODevice::Append);
        qint64 offset = 0;
        qint64 count = 0;
        if (!continuing) {
            offset = i * blockSize;
            count = i == blocks - 1 ? _nTotalSize - offset : blockSize;
            _settings->setValue(kKeyBegin.arg(i), offset);
            _settings->setValue(kKeySize.arg(i), count);
        } else {
            offset = _settings->value(kKeyBegin.arg(i)).toLongLong();
            count = _settings->value(kKeySize.arg(i)).toLongLong();
        }
        if (!opened) {
            // Counted as a failed block: the totals will not meet and done reports false.
            qCDebug(lcProtocol) << "MTDownloader: cannot open the part file" << part->fileName()
                                << part->errorString();
            delete part;
            --_nBlockCount;
            checkCompletion();
            continue;
        }
        if (continuing) {
            qint64 present = part->size();
            qCDebug(lcProtocol) << "nFinishedSize:" << present;
            // Bytes already on disk count as finished, so progress resumes where it stood and the
            // final total can be met.
            _nTotalFinished += present;
            if (present == count) {
                --_nBlockCount;
                part->close();
                delete part;
                checkCompletion();
                continue;
            }
            // A part longer than its block cannot be a valid beginning of it, so it is emptied and
            // the block fetched from its start.
            if (present > count) {
                qCDebug(lcProtocol) << "clear block data success:" << part->resize(0);
                _nTotalFinished -= present;
                present = 0;
            }
            // Only the missing tail is requested: a block at 3333333 of 3333333 bytes with 1000000
            // present continues at 4333333 for 2333333 bytes.
            offset += present;
            count -= present;
        }
        qCDebug(lcProtocol) << "start download thread: beginPos:" << offset << ", nByteCount" << count;
        startBlockThread(i, part, offset, count);
    }
    // Null if completion has already cleared the state. Otherwise the plan is written out now, so
    // that it can be found even if the process ends abruptly.
    if (_settings)
        _settings->sync();
    // Keeps bytes from an earlier run out of the first speed figure.
    _nLastFinished = _nTotalFinished;
}

void MTDownloader::startBlockThread(int blockId, QFile* part, qint64 offset, qint64 count)
{
    auto* thread = new CWQDownloadThread;
    thread->url = _url;
    thread->beginPos = offset;
    thread->byteCount = count;
    thread->blockId = blockId;
    thread->file = part;
    thread->mode = CWQDownloadThread::BlockMode;
    {
        QMutexLocker lock(&_mutex);
        _threads.push_back(thread);
    }
    // Connected before the start so that no early report is missed.
    connect(thread, &CWQDownloadThread::downloadDone, this, &MTDownloader::onDownloadDone);
    connect(thread, &CWQDownloadThread::updateDownloaded, this, &MTDownloader::onUpdateDownloaded);
    thread->start(QThread::InheritPriority);
}

void MTDownloader::onUpdateDownloaded(qlonglong nCount)
{
    _nTotalFinished += nCount;
    // The total is zero once the state is cleared, and dividing by it must be avoided.
    if (_nTotalSize > 0)
        emit progressChanged(int(_nTotalFinished * 100 / _nTotalSize));
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 elapsed = _lastTime.msecsTo(now);
    // The half-second minimum limits how often the speed is sent and keeps the divisor above zero.
    if (elapsed >= 500) {
        const qint64 perMs = (_nTotalFinished - _nLastFinished) / elapsed;
        // Bytes per millisecond times 1000 / 1024 is KB per second: 1024000 bytes in 500 ms are
        // 2048 per ms, about 2000 KB/s.
        const int speed = int(perMs / 1.024);
        _nLastFinished = _nTotalFinished;
        _lastTime = now;
        emit speedUpdated(QString::fromUtf8("下载速度: %1KB/s").arg(speed));
    }
}

void MTDownloader::onDownloadDone(QFile* pFile, int nBlockId, qlonglong nDataLength)
{
    Q_UNUSED(nBlockId)
    Q_UNUSED(nDataLength)
    {
        QMutexLocker lock(&_mutex);
        --_nBlockCount;
    }
    if (pFile) {
        // Closing flushes buffered bytes to disk, which must happen before joinParts compares the
        // part sizes.
        pFile->close();
        delete pFile;
    }
    if (_settings)
        _settings->sync();
    // Not under the lock: a receiver of done may call back into the downloader.
    checkCompletion();
}

void MTDownloader::checkCompletion()
{
    if (_nBlockCount != 0)
        return;
    QString path;
    // Tested before the cancel flag, so a download whose bytes have all arrived is still joined.
    // With bytes missing and no cancel, the folder stays for a later begin.
    if (_nTotalFinished == _nTotalSize) {
        path = joinParts();
        if (!path.isEmpty())
            emit speedUpdated(QStringLiteral("Done."));
    } else if (_bCancel) {
        removeStateFolder();
    }
    const bool finished = !path.isEmpty();
    qCDebug(lcProtocol) << "Download done. _nTotalSize:" << _nTotalSize
                        << ", _nTotalFinished:" << _nTotalFinished << ", bFinished:" << finished;
    // Sent before the state is cleared, so begin called directly from a receiver returns false.
    emit done(finished, path);
    clearState();
}

// Builds the file under a .tmp name beside the target, so a partly copied join never stands under
// the final name.
QString MTDownloader::joinParts()
{
    const int blocks = _settings ? _settings->value(kKeyBlocks).toInt() : 0;
    if (blocks < 1 || blocks > kMaxThreads) {
        qCDebug(lcProtocol) << "Block count error";
        return QString();
    }
    // Every part must hold exactly its block; otherwise the state stays for continuing.
    for (int i = 0; i < blocks; ++i) {
        const qint64 size = _settings->value(kKeySize.arg(i)).toLongLong();
        if (QFileInfo(partPath(_stateFolder, i)).size() != size) {
            qCDebug(lcProtocol) << "MTDownloader: part" << i << "does not hold its block of" << size
                                << "bytes";
            return QString();
        }
    }
    const QString target = targetPath();
    const QString mergePath = target + QStringLiteral(".tmp");
    // The file is opened for appending, so a leftover would end up in front of the new bytes.
    QFile::remove(mergePath);
    QFile merge(mergePath);
    if (!merge.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCDebug(lcProtocol) << "MTDownloader: cannot open" << mergePath << merge.errorString();
        return QString();
    }
    bool copied = true;
    for (int i = 0; i < blocks && copied; ++i) {
        QFile part(partPath(_stateFolder, i));
        if (!part.open(QIODevice::ReadOnly)) {
            copied = false;
            break;
        }
        qint64 left = part.size();
        while (left > 0) {
            const QByteArray chunk = part.read(qMin(left, kJoinBuffer));
            // A read that ends early leaves copied true; the size comparison after the loop
            // catches it.
            if (chunk.isEmpty())
                break;
            if (merge.write(chunk) != chunk.size()) {
                copied = false;
                break;
            }
            left -= chunk.size();
        }
    }
    merge.close();
    if (!copied || merge.size() != _nTotalSize) {
        qCDebug(lcProtocol) << "MTDownloader: the joined file is incomplete:" << merge.size() << "of"
                            << _nTotalSize;
        QFile::remove(mergePath);
        return QString();
    }
    // The parts go only once the joined file is known to be whole.
    for (int i = 0; i < blocks; ++i) {
        QFile part(partPath(_stateFolder, i));
        if (!part.remove())
            qCDebug(lcProtocol) << "error to remove the file" << part.fileName();
    }
    // A stale file of another size under the target name gives way to the new one.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        qCDebug(lcProtocol) << "MTDownloader: cannot replace" << target;
    // Neither QFile::rename nor QFile::copy overwrites an existing file, hence the removal above.
    // The copy is the fallback when renaming fails.
    if (!QFile::rename(mergePath, target)) {
        qCDebug(lcProtocol) << "error to rename file" << target;
        if (!QFile::copy(mergePath, target)) {
            qCDebug(lcProtocol) << "error to rename and copy the file" << target;
            QFile::remove(mergePath);
            return QString();
        }
        QFile::remove(mergePath);
    }
    removeStateFolder();
    return target;
}

void MTDownloader::removeStateFolder()
{
    // Released first because QSettings writes pending changes when destroyed, which could put the
    // ini file back into the folder.
    _settings.reset();
    if (_stateFolder.isEmpty())
        return;
    QDir folder(_stateFolder);
    if (!folder.removeRecursively()) {
        qCDebug(lcProtocol) << "error to remove the Dir" << _stateFolder;
        // A second try after giving the owner full rights on the entries, since read-only ones can
        // block removal.
        QDirIterator it(_stateFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        folder.removeRecursively();
    }
}

// Asks the threads to stop and returns without waiting. The run ends when the last block reports,
// and until then begin refuses to start. Returns false while the length is still being probed.
bool MTDownloader::pause()
{
    if (!_bDownloading)
        return false;
    stopThreads();
    _bDownloading = false;
    _bPaused = true;
    return true;
}

void MTDownloader::stopThreads()
{
    QMutexLocker lock(&_mutex);
    for (CWQDownloadThread* thread : _threads)
        thread->stop();
}

bool MTDownloader::cancel()
{
    if (_bDownloading) {
        pause();
        // Flagged after the stop request; checkCompletion reads it once the last block has
        // reported, when the part files are closed and the folder can go.
        _bCancel = true;
        return true;
    }
    if (!_threads.empty()) {
        // Still probing the length or winding down: the end of that run removes the state.
        stopThreads();
        _bCancel = true;
        return true;
    }
    // Nothing is running, but an earlier paused or failed run may have left its folder; _url
    // survives clearState, so it can still be found.
    if (findState(_url))
        removeStateFolder();
    return true;
}

void MTDownloader::discardThread(CWQDownloadThread* thread)
{
    disconnect(thread, nullptr, this, nullptr);
    // Connected before the check below: a thread that ends between the two steps is caught by one
    // or the other, while the reverse order could miss it. A second deleteLater does no harm.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

// Resets the run but keeps _url, the directory and the thread count, which continueDownload relies
// on. The folder on disk is not removed here.
void MTDownloader::clearState()
{
    _nLastFinished = 0;
    _nTotalFinished = 0;
    _nTotalSize = 0;
    _settings.reset();
    _stateFolder.clear();
    _bDownloading = false;
    _bPaused = false;
    _bContinue = false;
    _bCancel = false;
    _nBlockCount = 0;
    for (CWQDownloadThread* thread : _threads)
        discardThread(thread);
    _threads.clear();
}
