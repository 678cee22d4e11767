#pragma once

#include "core/WQ.h"
#include "modules/CWQDatabaseStatus.h"
#include "protocol/CWQPtclTimings.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQDbContext.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class CWQDataProcessThread;
class CWQDBUIThread;
class CWQPtclBase;
class CWQResourceQueue;
class CWQResourceTaskBase;
class CWQSendRecvThread;
class CWQSettings;
class QSettings;

// One account platform: the client's presence at one server account (or one of the two
// pre-login platforms). Owns the platform's connection, frame-processing and local-query
// threads, its session, user status, remembered password, encrypted database, watermarks and
// transfer queue. Every module request passes through sendReq, every push acknowledgement
// through sendResp.
//
// The object lives on the GUI thread (the registry moves it there), whose event loop delivers
// the threads' finished() signals. Flags, status and session fields may be read and written
// from any thread; the server information is copied under a lock.
class CWQUniPlatManager : public QObject {
    Q_OBJECT
public:
    CWQUniPlatManager();
    ~CWQUniPlatManager() override;

    // Copies the server information and the login name the account belongs to, and reads the
    // remembered password. Starts nothing.
    void init(const CWQModelRealServerInfo& serverInfo, const QString& loginName);
    // Creates and starts whatever thread is missing; a running connection is asked to connect again.
    void startUp();
    // Tells the threads to stop, clears the session, sets WQUserExit. Waits for nothing; with
    // deleteWhenStopped the platform deletes itself (later, on its own thread) once they ended.
    // Called on the platform's own thread, so that deletion never overlaps it.
    void shutDown(bool deleteWhenStopped);

    // Stamps platform, organisation, session (and the record domain when the module left it
    // empty) and queues the request on the connection. Takes the packet in every case.
    void sendReq(CWQPtclBase* packet);
    // Turns a push into its acknowledgement and queues it. Takes the packet in every case:
    // without a connection thread it is deleted here.
    void sendResp(CWQPtclBase* packet);
    // Stores the status; WQUserOnline opens the database and synchronises (on this thread)
    // before notifyUserStatus is emitted. An unchanged status does nothing.
    void setUserStatus(WQ::WQUserStatus status, const QString& statDesc);

    // The transfer queue: at most four resource connections, one task per resource id.
    bool isResDownloading(const QString& resId) const;
    void addResDownload(CWQResourceTaskBase* task, bool toFront);
    // Deletes the task (null allowed) and starts a waiting one when a connection is free.
    void onResDownloadFinished(CWQResourceTaskBase* task);
    // The queued task named by a notification's "reqTask"; null when the queue no longer has it.
    CWQResourceTaskBase* resDownloadTask(quint64 taskId) const;
    void cancelResDownload(const QString& resId);
    CWQResourceQueue* resourceQueue() const { return _resQueue.get(); }

    // The database: opened when the account comes online, kept open until the platform is deleted.
    void initDB();
    // Opens (or with recreate: moves the current file aside and makes a fresh one). See
    // CWQDatabaseStatus for what the sign-in can show afterwards.
    bool openDB(int mode, bool recreate);
    // The file name of a new database: "<orgId>_<uPlatId>_<login>_2.vk" in the data folder.
    QString getDBFileName() const;
    // The name earlier versions gave, "<orgId><uPlatId><login>_2.vk"; still opened when it is there.
    QString getLegacyDBFileName() const;
    // The file the database was opened from; empty before.
    QString dbFilePath() const;
    QString getDBKey() const;
    // PRAGMA user_version of the open database; 0 when none is open or it cannot be read.
    int getDBUserVersion() const;
    CWQDatabaseStatus databaseStatus() const;
    dbContextPtr getDbContext() const { return _dbContext; }

    // The remembered password (the desktop's secret store, marked in psf.ini).
    static QString encryptPassword(const QString& text);
    static QString decryptPassword(const QString& stored);
    // A new settings object on psf.ini inside this account's group; the caller deletes it.
    QSettings* openPsfSettings() const;
    // Keeps the password for the sign-in, and in the secret store when the mark is set; the
    // store answers later (NOTIFY_REFRESH_REMEMBERED_PASSWORD, status 1 when none keeps it,
    // 2 when the store failed, 3 when the user dismissed the making of a keyring). Without the
    // mark the account is forgotten, in the file and in the store as far as this home's file
    // says it keeps it there.
    void savePassword(const QString& password);
    // Holds the password for the sign-in only, so that a mistyped one never replaces the one
    // remembered; keepTriedPassword saves it once the server has accepted it, or forgets the
    // account then when the mark was cleared.
    void tryPassword(const QString& password);
    void keepTriedPassword();
    // Setting the mark is written at once; clearing it waits for keepTriedPassword.
    void saveRememberPassword(bool remember);
    void writeRememberMark(bool remember);
    static void loadRememberedAccounts();

    // Server information (copies).
    CWQModelRealServerInfo serverInfo() const;
    quint64 uPlatId() const { return _uPlatId.load(); }
    quint64 orgId() const;
    bool isPreLogin() const;

    // Every platform object that exists, removed ones whose threads are still ending included.
    static QList<CWQUniPlatManager*> livingPlatforms();
    // The end at exit: stops the threads, waits for them, deletes them in order, then the platform.
    static void release(CWQUniPlatManager* platform);
    // The connection intervals of threads created from now on (tests shorten them).
    static void setConnectionTimings(const CWQPtclTimings& timings);
    static CWQPtclTimings connectionTimings();

    CWQSendRecvThread* sendRecvThread() const { return _sendRecvThread.load(); }
    CWQDataProcessThread* dataProcessThread() const { return _dataProcessThread.load(); }
    CWQDBUIThread* dbUIThread() const { return _dbUIThread.load(); }
    CWQSettings* settings() const { return _settings.load(); }
    int threadCount() const { return _threadCount.load(); }

    // Session and account values written by the account module and read through the registry.
    QString sessionId() const;
    void setSessionId(const QString& sessionId);
    QByteArray sessionKey() const;
    void setSessionKey(const QByteArray& key);
    QString initSeq() const { return _initSeq; }
    QByteArray cryptKey() const { return _cryptKey; }
    QString userUniId() const;
    void setUserUniId(const QString& userUniId);
    QString password() const;
    // The login name the account was found for: what its sign-in sends.
    QString loginName() const;
    QString libbaseSKey() const;
    void setLibbaseSKey(const QString& key);
    QString libbaseAppId() const;
    void setLibbaseAppId(const QString& appId);

    WQ::WQUserStatus userStatus() const { return WQ::WQUserStatus(_userStatus.load()); }
    std::atomic<int> _syncCount { 0 };
    std::atomic<int> _enableRemindCall { 0 };
    std::atomic<int> _enableINTRemindCall { 0 };
    std::atomic<int> _isPemtowareManager { 0 };
    std::atomic<int> _platUnreadCount { 0 };
    std::atomic<bool> _rememberPassword { false };
    // The remembered password is still being read from the secret store.
    std::atomic<bool> _passwordAwaited { false };
    // A password to remember found no secret store to keep it.
    std::atomic<bool> _passwordNotKept { false };
    // ... because the user dismissed the keyring's prompt to make one.
    std::atomic<bool> _passwordDeclined { false };
    // Counts the passwords given, so that a store read answering after one is dropped.
    std::atomic<quint64> _passwordWish { 0 };
    // A password given by tryPassword waits for the server's acceptance to be saved.
    std::atomic<bool> _passwordTried { false };
    std::atomic<bool> _libbaseEnabled { false };
    std::atomic<bool> _deleteWhenStopped { false };
    std::atomic<bool> _loginWhenConnected { false };
    std::atomic<bool> _syncStarted { false };
    // The database status was not yet shown: its platform was not the one on screen.
    std::atomic<bool> _dbStatusUntold { false };

public slots:
    void onThreadFinished();

private:
    template <typename Thread> void startThread(std::atomic<Thread*>& slot, Thread* thread);
    // Takes the three thread objects out, waits for each to end and deletes them in order:
    // local queries, connection, frame processing. False when one still runs after waitMs.
    bool deleteThreads(unsigned long waitMs);
    void readRememberedPassword();

    std::atomic<CWQDataProcessThread*> _dataProcessThread { nullptr };
    std::atomic<CWQSendRecvThread*> _sendRecvThread { nullptr };
    std::atomic<CWQDBUIThread*> _dbUIThread { nullptr };
    std::atomic<CWQSettings*> _settings { nullptr };
    dbContextPtr _dbContext;
    std::unique_ptr<CWQResourceQueue> _resQueue;

    mutable QMutex _fieldMutex; // the texts and the server information below
    CWQModelRealServerInfo _serverInfo;
    QByteArray _sessionKey;
    QString _password;
    QString _loginName;
    QString _libbaseSKey;
    QString _libbaseAppId;
    QString _userUniId;
    QString _sessionId;
    QString _dbFilePath;
    CWQDatabaseStatus _dbStatus;

    const QString _initSeq;
    const QByteArray _cryptKey;
    std::atomic<quint64> _uPlatId { 0 };
    std::atomic<int> _threadCount { 0 };
    std::atomic<int> _userStatus { WQ::WQUserOffline };
    mutable QMutex _threadMutex; // the thread pointers while a packet is handed to the connection
};
