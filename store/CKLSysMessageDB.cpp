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
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    qCDebug(lcStore) << "save the systemMessage";
    session.exec(
        QStringLiteral(
            R"(replace into systemMessage(id, createTime, type, message, recordDomain) values(:id,:createTime,:type, :message, :recordDomain))"),
        { { QStringLiteral(":id"), qint64(message->id) },
            { QStringLiteral(":createTime"), qint64(message->createTime) },
            { QStringLiteral(":type"), message->type }, { QStringLiteral(":message"), message->message },
            { QStringLiteral(":recordDomain"), message->recordDomain } },
        "Get AddSysMessage error:");
}
