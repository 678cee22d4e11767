/*
 * Runs one HTTP job per start(): mode selects between asking for a file's length and appending a
 * byte range to an open file. Either job holds the mutex throughout, gives its client the shared
 * stop flag and reports once at its end through a signal.
 */
#include "protocol/CWQDownloadThread.h"

#include "protocol/CWQHttp.h"

#include <QFile>

CWQDownloadThread::CWQDownloadThread(QObject* parent)
    : QThread(parent)
{
}

CWQDownloadThread::~CWQDownloadThread()
{
    // The flag must be set before waiting, or wait() would last for the whole transfer.
    stop();
    wait();
}

void CWQDownloadThread::run()
{
    if (mode == LengthMode)
        runLength();
    else if (mode == BlockMode)
        runBlock();
}

void CWQDownloadThread::runLength()
{
    QMutexLocker lock(&m_mutex);
    CWQHttp http;
    http.url = url;
    http.setStopFlag(&m_stop);
    // A failed request is reported as length 0.
    const qint64 length = http.request(-1, -1) == 0 ? http.contentLength : 0;
    http.close();
    emit contentLengthGot(length);
}

void CWQDownloadThread::runBlock()
{
    QMutexLocker lock(&m_mutex);
    QFile* target = file;
    qint64 received = 0;
    if (byteCount > 0 && target) {
        CWQHttp http;
        http.url = url;
        http.setStopFlag(&m_stop);
        // Direct, because this object usually lives in the thread that created it and a queued
        // call would wait for that thread's event loop.
        connect(&http, &CWQHttp::updateDownloaded, this, &CWQDownloadThread::updateDownloaded,
            Qt::DirectConnection);
        // The range end is inclusive: beginPos 100 and byteCount 50 ask for bytes 100 to 149.
        received = http.request(beginPos, beginPos + byteCount - 1) == 0 ? http.get(target, byteCount) : -1;
        http.close();
        target->flush();
    } else if (!target) {
        received = -1;
    }
    file = nullptr;
    emit downloadDone(target, blockId, received);
}
