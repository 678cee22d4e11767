#include "store/CKLSysMessageDB.h"

#include "records/CKLModelSysMessage.h"
#include "store/StoreLog.h"

namespace {

const CWQBaseDB::Schema kSchema {
    { QStringLiteral("systemMessage") },
    { QStringLiteral(
        R"(create table systemMessage (id integer PRIMARY KEY , createTime integer, beenRead integer default 0, type integer, message text, recordDomain text default ''))") },
    { QStringLiteral("drop table systemMessage") },
};

} // namespace

void CKLSysMessageDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CKLSysMessageDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CKLSysMessageDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

void CKLSysMessageDB::AddSysMessage(quint64 uPlatId, const CKLModelSysMessage* message)
{
    if (!message)
        return;
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(replace into systemMessage(id, createTime, type, message, recordDomain) values(:id,:createTime,:type, :message, :recordDomain))")))
        return;
    qCDebug(lcStore) << "save the systemMessage";
    query.bind(QStringLiteral(":id"), qint64(message->id));
    query.bind(QStringLiteral(":createTime"), qint64(message->createTime));
    query.bind(QStringLiteral(":type"), message->type);
    query.bind(QStringLiteral(":message"), message->message);
    query.bind(QStringLiteral(":recordDomain"), message->recordDomain);
    query.run("Get AddSysMessage error:");
}
