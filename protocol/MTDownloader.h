#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

class CWQDownloadThread;
class QFile;
class QSettings;

// Fetches one file over HTTP in one to ten byte-range blocks, one worker thread a
// block, keeps a state folder so an interrupted download can be continued, and
// joins the blocks into the target once every byte has arrived.
class MTDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxThreads = 10;
    // Files below this size are fetched as one block.
    static constexpr qint64 kSplitThreshold = 1048576;

    explicit MTDownloader(QObject* parent = nullptr);
    ~MTDownloader() override;

    // The reduced local name of a URL's file: its last path segment, free of
    // separators and reserved characters; "download" when nothing usable is left.
    static QString localFileName(const QUrl& url);

signals:
    void progressChanged(int nValue);
    void speedUpdated(QString sSpeed);
    // bFinished is true only with the complete, correctly sized file in place at filePath.
    void done(bool bFinished, QString filePath);

public slots:
    bool isDownloading() { return _bDownloading; }
    bool isPaused() { return _bPaused; }
    bool setDownloadDirectory(QString sDownloadDirectory);
    void setThreadCount(int nThreadCount);
    bool begin(QUrl url);
    bool continueDownload() { return begin(_url); }
    bool pause();
    bool cancel();

    void onContentLengthGot(qlonglong nLength);
    void onUpdateDownloaded(qlonglong nCount);
    void onDownloadDone(QFile* pFile, int nBlockId, qlonglong nDataLength);

private:
    QString downloadDirectory() const;
    QString targetPath() const;
    // Opens the state file of an earlier download of url in D, if there is one.
    bool findState(const QUrl& url);
    // A fresh state folder D/F, F unique in D; empty on failure.
    QString createStateFolder();
    bool planNewDownload(qint64 length);
    void startBlocks(bool continuing);
    void startBlockThread(int blockId, QFile* part, qint64 offset, qint64 count);
    void checkCompletion();
    // The target path when the parts became the complete file, else empty.
    QString joinParts();
    void removeStateFolder();
    void stopThreads();
    void clearState();
    void discardThread(CWQDownloadThread* thread);

    QUrl _url;
    QString _sDownloadDirectory;
    std::vector<CWQDownloadThread*> _threads;
    QMutex _mutex;
    QDateTime _lastTime;
    qint64 _nLastFinished = 0;
    qint64 _nTotalFinished = 0;
    qint64 _nTotalSize = 0;
    std::unique_ptr<QSettings> _settings;
    int _nThreadCount = 1;
    int _nBlockCount = 0;
    bool _bDownloading = false;
    bool _bPaused = false;
    bool _bContinue = false;
    bool _bCancel = false;
    // The folder that holds the state file and the parts of the current download.
    QString _stateFolder;
};
