#pragma once

#include <QMutex>
#include <QThread>
#include <QUrl>

#include <atomic>

class QFile;

// One job of the multi-block downloader on a thread of its own: the length of a
// file, or one byte range of it appended to a part file.
class CWQDownloadThread : public QThread {
    Q_OBJECT
public:
    enum Mode { LengthMode = 0, BlockMode = 1 };

    explicit CWQDownloadThread(QObject* parent = nullptr);
    // Stops the job and waits for the thread, so the object may go at any time.
    ~CWQDownloadThread() override;

    // Thread-safe: the running transfer ends after its current chunk and still
    // reports downloadDone with what it received.
    void stop() { m_stop.store(true); }
    bool isStopRequested() const { return m_stop.load(); }

    // Set before start().
    QUrl url;
    qint64 beginPos = 0;
    qint64 byteCount = 0;
    int blockId = 0;
    // Opened for appending by the owner, which also closes and deletes it.
    QFile* file = nullptr;
    int mode = LengthMode;

signals:
    void contentLengthGot(qlonglong nLength);
    void updateDownloaded(qlonglong nCount);
    // nDataLength is -1 when the block could not be requested or stalled.
    void downloadDone(QFile* pFile, int nBlockId, qlonglong nDataLength);

protected:
    void run() override;

private:
    void runLength();
    void runBlock();

    QMutex m_mutex;
    // Held by the thread and handed to its client, so a stop never touches an
    // object that the worker may be deleting.
    std::atomic<bool> m_stop { false };
};
