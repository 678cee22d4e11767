/*
 * Keeps a platform's synchronisation times in atomics and mirrors them to settings rows. load()
 * fills the atomics from the table, and the public save methods each pass their field, row key and
 * rule to one private save(), which decides, stores and writes the row. The rules differ in
 * whether a repeated or a smaller time is let in.
 */
#include "modules/CWQSettings.h"

#include "modules/CWQModulesLog.h"
#include "store/CWQSettingsDB.h"

#include <QDateTime>

// Until setLeaveTime is called, the leave time reads as the moment of construction.
CWQSettings::CWQSettings(quint64 uPlatId)
    : _uPlatId(uPlatId)
    , _leaveTime(quint64(QDateTime::currentMSecsSinceEpoch()))
    , _createdAt(QDateTime::currentMSecsSinceEpoch())
{
}

CWQSettings::~CWQSettings()
{
    delete _table;
}

void CWQSettings::load()
{
    // A repeated load reuses the table object and checks the table only the first time.
    if (!_table) {
        _table = new CWQSettingsDB;
        _table->checkTable(_uPlatId);
    }
    auto read
        = [this](const char* key) { return CWQSettingsDB::getInt64Value(_uPlatId, QLatin1String(key)); };
    // Plain stores, not save(): the rows replace what is in memory even where a field's rule would
    // refuse a smaller value.
    _syncConverGroupTime.store(read("syncConverGroupTime"));
    _syncUserMsgTime.store(read("syncMsgTime"));
    _syncOrgTime.store(read("syncOrgTime"));
    _invitationLastReadedTime.store(read("InvitationLastReadedTime"));
    _syncTopDlgTime.store(read("syncTopDlgTime"));
    _syncContactTime.store(read("syncContactTime"));
    _syncDialogBeenReadTime.store(read("syncDialogBeenReadTime"));
    _syncContactInvitationTime.store(read("syncContactInvitationTime"));
    _syncNoticeTime.store(read("syncNoticeTime"));
    qCDebug(vkModules) << "load _syncConverGroupTime:" << syncConverGroupTime();
    qCDebug(vkModules) << "load _syncTopDlgTime:" << syncTopDlgTime();
    qCDebug(vkModules) << "load _syncUserMsgTime:" << syncUserMsgTime();
    qCDebug(vkModules) << "load _syncOrgTime:" << syncOrgTime();
    qCDebug(vkModules) << "load _invitationLastReadedTime:" << invitationLastReadedTime();
    qCDebug(vkModules) << "load _syncContactTime:" << syncContactTime();
    qCDebug(vkModules) << "load _syncDialogBeenReadTime:" << syncDialogBeenReadTime();
    qCDebug(vkModules) << "load _syncContactInvitationTime:" << syncContactInvitationTime();
    qCDebug(vkModules) << "load _syncNoticeTime:" << syncNoticeTime();
}

bool CWQSettings::save(std::atomic<qint64>& field, const char* key, qint64 value, Rule rule, const char* log)
{
    // Zero is what a missing row reads as, so it is never written as a time.
    if (value <= 0)
        return false;
    // One atomic step, so two threads saving at once never move a "greater" value back.
    qint64 stored = field.load();
    for (;;) {
        const bool admitted
            = rule == Positive || (rule == Differs && value != stored) || (rule == Greater && value > stored);
        if (!admitted)
            return false;
        // A failed exchange puts the field's present value into stored, and the rule is judged
        // again. With Greater and a field at 100, if 150 lands while 120 is being saved, 120 is
        // compared with 150 and refused.
        if (field.compare_exchange_weak(stored, value))
            break;
    }
    if (log)
        qCDebug(vkModules) << log << value;
    CWQSettingsDB::setValue(_uPlatId, QLatin1String(key), QString::number(value));
    return true;
}

// The flag follows only a stored value: repeating the present time leaves MessagesSynced as it
// was.
void CWQSettings::saveSyncMsgTime(qint64 value)
{
    if (save(_syncUserMsgTime, "syncMsgTime", value, Differs, nullptr))
        setFlag(MessagesSynced);
}

void CWQSettings::saveSyncTopDlgTime(qint64 value)
{
    // Positive lets in a repeated or smaller time as well, and writes the row each time.
    save(_syncTopDlgTime, "syncTopDlgTime", value, Positive, nullptr);
}

void CWQSettings::saveSyncConverGroupTime(qint64 value)
{
    // Differs skips a repeated time but lets a smaller one move the value back.
    save(_syncConverGroupTime, "syncConverGroupTime", value, Differs, "save _syncConverGroupTime:");
}

void CWQSettings::saveSyncOrgTime(qint64 value)
{
    save(_syncOrgTime, "syncOrgTime", value, Positive, "save _syncOrgTime:");
}

void CWQSettings::saveInvitationLastReadedTime(qint64 value)
{
    // Greater makes late or out-of-order times harmless: after 200, a 150 is ignored.
    save(_invitationLastReadedTime, "InvitationLastReadedTime", value, Greater,
        "save _invitationLastReadedId:");
}

void CWQSettings::saveSyncContactTime(qint64 value)
{
    save(_syncContactTime, "syncContactTime", value, Greater, "save _syncContactTime:");
}

void CWQSettings::saveSyncContactInvitationTime(qint64 value)
{
    save(_syncContactInvitationTime, "syncContactInvitationTime", value, Greater,
        "save _syncContactInvitationTime:");
}

void CWQSettings::saveSyncNoticeTime(qint64 value)
{
    save(_syncNoticeTime, "syncNoticeTime", value, Greater, "save _syncNoticeTime:");
}
