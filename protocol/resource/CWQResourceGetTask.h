#pragma once

#include "protocol/resource/CWQResourceTaskBase.h"
#include "records/CWQModelResourceInfo.h"

#include <atomic>

class CWQHttp;

// Downloads one resource: reuses a verified local copy, otherwise resumes the partial
// file in parts (plain) or HTTP ranges (enciphered), and checks the MD5 before it counts.
class CWQResourceGetTask : public CWQResourceTaskBase {
    Q_OBJECT
public:
    static constexpr qint64 kChunk = 1048576;
    // HTTP ranges in a row that bring no byte and no error before the run fails.
    static constexpr int kMaxEmptyRanges = 3;

    CWQResourceGetTask();
    ~CWQResourceGetTask() override;

    CWQPtclBase* nextRequest() override;
    void onResponse(const QByteArray& frame) override;

    static QString tempFilePath(const QString& resId);

    CWQHttp* httpClient = nullptr;
    CWQModelResourceInfo resourceInfo;
    QString localPath;
    QString specFilePath;
    // The name the file is saved under when set (the one its message shows), in place of the
    // name the server's record gives.
    QString saveName;
    QString targetPath;
    QString tempPath;
    std::atomic<qint64> rangeStart { 0 };
    qint64 totalSize = 0;
    std::atomic<qint64> currPos { 0 };
    qint64 remain = 0;

public slots:
    void onHttpUpdateDownloaded(qlonglong updateCount);

public:
    void announceKeptProgress() override;

protected:
    void endRun() override;
    // Removes the partial download when the task was cancelled or the server has no such
    // resource: no later run resumes it. A download given up on a held or failing link keeps
    // it, and a retry resumes from there.
    void abandon() override;

private:
    bool encrypted() const { return resourceInfo.isEncrypted != 0; }
    // Step 1 after the record arrived: the local copy check and the partial file.
    // Returns false when the run already ended.
    bool prepare(CWQPtclBase** request);
    CWQPtclBase* transferLoop();
    CWQPtclBase* complete();
    // The whole file's report: its path (for an enciphered one the plain copy handed over) and sizes.
    void announceWhole();
    // A progress report short of the whole file.
    void notifyPartial(qint64 total, qint64 current);
    // The server's record becomes the task's, with the local fields of the stored row kept.
    void keepLocalFields(const CWQModelResourceInfo& server);
    CWQPtclBase* newQueryKey(const QString& resId);
    CWQPtclBase* newGetPart(const QString& resId, qint64 position, qint64 length);
    void prepareHttp();
    void fail(const char* log, const QString& reason, const QString& stateDesc = QString());

    std::atomic<qint64> m_rangeReceived { 0 };
    bool m_noSuchResource = false;
};
