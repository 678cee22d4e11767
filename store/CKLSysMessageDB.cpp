#include "store/CKLSysMessageDB.h"

#include "records/CKLModelSysMessage.h"

#include <QDebug>
#include <QMutexLocker>

void CKLSysMessageDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("systemMessage") });
}

void CKLSysMessageDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(
        QStringLiteral("create table systemMessage (id integer PRIMARY KEY , createTime integer, beenRead "
                       "integer default 0, type integer, message text, recordDomain text default '')"));
}

void CKLSysMessageDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table systemMessage"));
}

void CKLSysMessageDB::AddSysMessage(quint64 uPlatId, const CKLModelSysMessage* message)
{
    if (!message)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("replace into systemMessage(id, createTime, type, message, recordDomain) "
                                 "values(:id,:createTime,:type, :message, :recordDomain)"));
    qDebug() << "save the systemMessage";
    query.bindValue(QStringLiteral(":id"), qint64(message->id));
    query.bindValue(QStringLiteral(":createTime"), qint64(message->createTime));
    query.bindValue(QStringLiteral(":type"), message->type);
    query.bindValue(QStringLiteral(":message"), message->message);
    query.bindValue(QStringLiteral(":recordDomain"), message->recordDomain);
    if (!query.exec())
        logFailure("Get AddSysMessage error:", query);
}
