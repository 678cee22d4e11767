#include "store/CWQSettingsDB.h"

#include "store/CWQLockedQuery.h"

#include <QDebug>

void CWQSettingsDB::checkTable(quint64 uPlatId)
{
    if (!CWQDbContext::find(uPlatId)) {
        qDebug() << "CWQSettingsDB dbContext checkTable is NULL";
        return;
    }
    checkTables(uPlatId, { QStringLiteral("settings") });
}

void CWQSettingsDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("CREATE TABLE settings(s_key text PRIMARY KEY,s_value text)"));
}

void CWQSettingsDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table settings"));
}

void CWQSettingsDB::setValue(quint64 uPlatId, const QString& key, const QString& value)
{
    CWQLockedQuery query(
        uPlatId, QStringLiteral("REPLACE INTO settings (s_key,s_value) VALUES(:key,:value)"));
    if (!query) {
        qDebug() << "CWQSettingsDB dbContext checkTable is NULL";
        return;
    }
    qDebug() << "kelvor_settings:" << key << " value:"
             << "(not logged)";
    query.bind(QStringLiteral(":key"), key);
    query.bind(QStringLiteral(":value"), value);
    query.exec("SetVaue settings error:");
}

QString CWQSettingsDB::getValue(quint64 uPlatId, const QString& key)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("select * from settings where s_key=:key"));
    if (!query) {
        qDebug() << "CWQSettingsDB dbContext getValue is NULL";
        return QString();
    }
    query.bind(QStringLiteral(":key"), key);
    if (!query.exec("Get settings error:"))
        return QString();
    return query->next() ? query->value(QStringLiteral("s_value")).toString() : QString();
}

qint64 CWQSettingsDB::getInt64Value(quint64 uPlatId, const QString& key)
{
    return getValue(uPlatId, key).toLongLong(); // 0 for an empty text or one that is no number
}
