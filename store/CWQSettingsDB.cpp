/*
 * Keeps one text per key in the settings table of an account's database. Creating, checking and
 * dropping the table all go through the base class with the one schema below, while reads and
 * writes each open their own session for the account and bind their arguments. The number reader
 * is a conversion on top of the text reader.
 */
#include "store/CWQSettingsDB.h"

#include "store/StoreLog.h"

namespace {

// The primary key on s_key is what makes the REPLACE in setValue overwrite a key's row; without it
// each write would add another row.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("settings") },
    { QStringLiteral("CREATE TABLE settings(s_key text PRIMARY KEY,s_value text)") },
    { QStringLiteral("drop table settings") },
};

} // namespace

void CWQSettingsDB::checkTable(quint64 uPlatId)
{
    if (!CWQDbContext::find(uPlatId)) {
        qCDebug(lcStore) << "CWQSettingsDB dbContext checkTable is NULL";
        return;
    }
    checkTables(uPlatId, kSchema);
}

void CWQSettingsDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQSettingsDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

void CWQSettingsDB::setValue(quint64 uPlatId, const QString& key, const QString& value)
{
    CWQDbSession session(uPlatId);
    if (!session) {
        qCDebug(lcStore) << "CWQSettingsDB dbContext checkTable is NULL";
        return;
    }
    qCDebug(lcStore) << "kelvor_settings:" << key << " value:"
                     << "(not logged)";
    session.exec(QStringLiteral("REPLACE INTO settings (s_key,s_value) VALUES(:key,:value)"),
        { { QStringLiteral(":key"), key }, { QStringLiteral(":value"), value } }, "SetVaue settings error:");
}

QString CWQSettingsDB::getValue(quint64 uPlatId, const QString& key)
{
    // An empty result has several causes: no session, a failed query, no row, or a stored empty
    // text. Callers cannot tell them apart.
    CWQDbSession session(uPlatId);
    if (!session) {
        qCDebug(lcStore) << "CWQSettingsDB dbContext getValue is NULL";
        return QString();
    }
    if (!session.exec(QStringLiteral("select * from settings where s_key=:key"),
            { { QStringLiteral(":key"), key } }, "Get settings error:"))
        return QString();
    return session.next() ? session.value(QStringLiteral("s_value")).toString() : QString();
}

qint64 CWQSettingsDB::getInt64Value(quint64 uPlatId, const QString& key)
{
    // "42" gives 42, while "12ab" or a number too large for 64 bits gives 0, so a stored 0 looks
    // the same as a key that was never written.
    return getValue(uPlatId, key).toLongLong(); // 0 for an empty text or one that is no number
}
