#include "store/CWQSettingsDB.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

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
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context) {
        qDebug() << "CWQSettingsDB dbContext checkTable is NULL";
        return;
    }
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("REPLACE INTO settings (s_key,s_value) VALUES(:key,:value)"));
    qDebug() << "kelvor_settings:" << key << " value:"
             << "(not logged)";
    query.bindValue(QStringLiteral(":key"), key);
    query.bindValue(QStringLiteral(":value"), value);
    if (!query.exec())
        logFailure("SetVaue settings error:", query);
}

QString CWQSettingsDB::getValue(quint64 uPlatId, const QString& key)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context) {
        qDebug() << "CWQSettingsDB dbContext getValue is NULL";
        return QString();
    }
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("select * from settings where s_key=:key"));
    query.bindValue(QStringLiteral(":key"), key);
    if (!query.exec()) {
        logFailure("Get settings error:", query);
        return QString();
    }
    return query.next() ? query.value(QStringLiteral("s_value")).toString() : QString();
}

qint64 CWQSettingsDB::getInt64Value(quint64 uPlatId, const QString& key)
{
    return getValue(uPlatId, key).toLongLong(); // 0 for an empty text or one that is no number
}
