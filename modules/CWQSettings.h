#pragma once

#include <QObject>

#include <atomic>

class CWQSettingsDB;

// A platform's synchronisation watermarks: the server times up to which each kind of data was
// synchronised, kept in the account database's settings table and copied here when it opens.
// A save writes through when its rule lets the value in; the values never move back where the
// rule says "greater". Also a few sync-state flags that live in memory only.
// Values and flags are atomics: reply handlers (frame-processing thread) and views (GUI
// thread) use them at once.
class CWQSettings : public QObject {
    Q_OBJECT
public:
    enum Flag {
        MessagesSynced = 1,
        GroupsSynced = 2,
        NewDatabase = 4, // the database file was created at this sign-in
        ContactsSynced = 8,
    };

    explicit CWQSettings(quint64 uPlatId);
    ~CWQSettings() override;

    // Reads every watermark from the settings table (0 for a missing row); flags stay.
    void load();

    void saveSyncMsgTime(qint64 value);
    void saveSyncTopDlgTime(qint64 value);
    void saveSyncConverGroupTime(qint64 value);
    void saveSyncOrgTime(qint64 value);
    void saveInvitationLastReadedTime(qint64 value);
    void saveSyncContactTime(qint64 value);
    void saveSyncContactInvitationTime(qint64 value);
    void saveSyncNoticeTime(qint64 value);

    qint64 syncUserMsgTime() const { return _syncUserMsgTime.load(); }
    qint64 syncTopDlgTime() const { return _syncTopDlgTime.load(); }
    qint64 syncConverGroupTime() const { return _syncConverGroupTime.load(); }
    qint64 syncOrgTime() const { return _syncOrgTime.load(); }
    qint64 invitationLastReadedTime() const { return _invitationLastReadedTime.load(); }
    qint64 syncContactTime() const { return _syncContactTime.load(); }
    qint64 syncDialogBeenReadTime() const { return _syncDialogBeenReadTime.load(); }
    qint64 syncContactInvitationTime() const { return _syncContactInvitationTime.load(); }
    qint64 syncNoticeTime() const { return _syncNoticeTime.load(); }

    bool hasFlag(Flag flag) const { return (_flags.load() & flag) != 0; }
    void setFlag(Flag flag) { _flags.fetch_or(flag); }
    void clearFlag(Flag flag) { _flags.fetch_and(~int(flag)); }
    void clearFlags() { _flags.store(0); }
    int flags() const { return _flags.load(); }

    // When the user last left this platform (ms since the epoch).
    quint64 leaveTime() const { return _leaveTime.load(); }
    void setLeaveTime(quint64 ms) { _leaveTime.store(ms); }
    // When this store was made (ms since the epoch): the platform's first coming online. A
    // message still sending from before it belongs to an earlier run.
    qint64 createdAt() const { return _createdAt; }

private:
    enum Rule { Differs, Positive, Greater };
    // Stores value in field and in the row of key when the rule lets it in; true when stored.
    bool save(std::atomic<qint64>& field, const char* key, qint64 value, Rule rule, const char* log);

    CWQSettingsDB* _table = nullptr;
    std::atomic<qint64> _syncUserMsgTime { 0 };
    std::atomic<qint64> _syncTopDlgTime { 0 };
    std::atomic<qint64> _syncConverGroupTime { 0 };
    std::atomic<qint64> _syncOrgTime { 0 };
    std::atomic<qint64> _invitationLastReadedTime { 0 };
    std::atomic<qint64> _syncContactTime { 0 };
    std::atomic<qint64> _syncDialogBeenReadTime { 0 };
    std::atomic<qint64> _syncContactInvitationTime { 0 };
    std::atomic<qint64> _syncNoticeTime { 0 };
    std::atomic<int> _flags { 0 };
    const quint64 _uPlatId;
    std::atomic<quint64> _leaveTime { 0 };
    const qint64 _createdAt;
};
