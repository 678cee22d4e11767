#pragma once

#include <QFile>
#include <QObject>
#include <QVariantMap>

#include <atomic>

class CKLPtclResource;
class CWQPtclBase;
class CWQResourceThread;

// One upload or download of a resource, run on a resource connection one request at a
// time; every run ends in exactly one finish, whose notification says whether to run it again.
class CWQResourceTaskBase : public QObject {
    Q_OBJECT
public:
    // Failed runs in a row that fail the same way (or move no byte) before the task gives up.
    static constexpr int kMaxRepeatedFailures = 3;

    CWQResourceTaskBase();
    ~CWQResourceTaskBase() override;

    // Names the task in its notifications ("reqTask"): the queue that owns it finds it by this
    // id, so a late notification never reaches a task that is gone.
    quint64 taskId() const { return m_taskId; }

    // The request to write next (kept as curRequest), or null. Connection thread.
    virtual CWQPtclBase* nextRequest() = 0;
    // A reply frame while the session is ready. Connection thread.
    virtual void onResponse(const QByteArray& frame) = 0;

    // Hands the task to a connection; every run starts the protocol afresh.
    void startOnThread(CWQResourceThread* connection);
    // Ends the current run. reason names a failure so that repeated ones are bounded.
    void finish(int statCode, const QString& reason = QString());
    QString resourceId() const;
    // Creates a CKLPtclQueryResourceInfo, makes it curRequest and sets step.
    CWQPtclBase* newQueryResourceInfo(const QString& resId, const QString& md5, quint16 newStep);
    void cancel() { cancelled.store(true); }
    bool isCancelled() const { return cancelled.load(); }
    // The connection serving the task (null before the first hand-over).
    CWQResourceThread* connection() const { return thread; }
    CWQPtclBase* currentRequest() const { return curRequest; }
    // The last run ended in a failure and no byte has moved since: the task is kept for another
    // run, and an ask for it again (the user's retry) should not wait for that run's time-outs.
    bool lastRunFailed() const { return m_lastRunFailed.load(); }
    // The next chance to run goes on a fresh connection (the user's retry); taken once. Any thread.
    void wantFreshConnection() { m_freshConnection.store(true); }
    bool takeFreshConnection() { return m_freshConnection.exchange(false); }
    // Tells the progress already made (the bytes kept from earlier runs). Connection thread.
    virtual void announceKeptProgress() { }

    CWQResourceThread* thread = nullptr;
    CKLPtclResource* resPacket = nullptr;
    CWQPtclBase* curRequest = nullptr;
    QFile file;
    QVariantMap retMap;
    quint64 uPlatId = 0;
    std::atomic<bool> cancelled { false };
    quint16 step = 0;
    quint8 tries = 0;
    bool notifyProgress = false;
    bool decryptAtOnce = false;
    bool inParts = true;

protected:
    // Frees what a run made on the connection's thread (sockets); finish calls it there.
    virtual void endRun() { }
    // The task failed for good (given up or cancelled): what it kept for a later run goes.
    virtual void abandon() { }
    // Emits a progress notification (status 0, retMap with the two sizes) when asked for.
    void notifyProgressOf(qint64 total, qint64 current);
    // Called when bytes reached their destination in this run: failures before it are not repeats.
    void markProgress()
    {
        m_progressInRun = true;
        m_lastRunFailed.store(false);
    }
    // The bytes of this run were thrown away (a damaged download): they were no progress.
    void forgetProgress() { m_progressInRun = false; }
    // Replaces curRequest (deleting the old one) and returns the new one.
    CWQPtclBase* setCurRequest(CWQPtclBase* request);
    void dropCurRequest();
    // Asks the connection to call nextRequest again.
    void requestNext();
    // Stamps the platform's session id and the platform on a new request.
    void stamp(CWQPtclBase* request) const;
    // Makes request, about resId and stamped, the current one, due at newStep.
    CWQPtclBase* issue(CKLPtclResource* request, const QString& resId, quint16 newStep);
    // The start of every nextRequest: a cancelled run ends, and a request still unanswered
    // (the connection came back) goes out again with a fresh stamp. True when the caller
    // returns *request (null after the end) without looking further.
    bool resumeOrEnd(CWQPtclBase** request);
    // The start of every onResponse: true when frame answers curRequest and has been
    // decoded into it; a cancelled run ends instead.
    bool acceptReply(const QByteArray& frame);

private:
    const quint64 m_taskId;
    QString m_lastFailure;
    int m_repeatedFailures = 0;
    bool m_progressInRun = false;
    std::atomic<bool> m_lastRunFailed { false };
    std::atomic<bool> m_freshConnection { false };
};
