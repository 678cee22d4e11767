#include "store/CKLSysMessageDB.h"

#include "store/CWQLockedQuery.h"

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
    CWQLockedQuery query(uPlatId,
        QStringLiteral("replace into systemMessage(id, createTime, type, message, recordDomain) "
                       "values(:id,:createTime,:type, :message, :recordDomain)"));
    if (!query)
        return;
    qDebug() << "save the systemMessage";
    query.bind(QStringLiteral(":id"), qint64(message->id));
    query.bind(QStringLiteral(":createTime"), qint64(message->createTime));
    query.bind(QStringLiteral(":type"), message->type);
    query.bind(QStringLiteral(":message"), message->message);
    query.bind(QStringLiteral(":recordDomain"), message->recordDomain);
    query.exec("Get AddSysMessage error:");
}
