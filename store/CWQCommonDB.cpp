#include "store/CWQCommonDB.h"

#include "store/StoreLog.h"

#include <QSqlError>

namespace {

// The statement as it ran, each placeholder replaced by its bound value; for the logs of the deletes.
QString statementText(const QSqlQuery& query)
{
    QString text = query.lastQuery();
    const QMap<QString, QVariant> values = query.boundValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(it.key(), it.value().toString());
    return text;
}

void listContents(quint64 uPlatId, const QString& sql, const CWQBinds& binds, QStringList& listMsg)
{
    CWQDbSession session(uPlatId);
    if (!session.exec(sql, binds, "CWQCommonDB getAllMsg error:"))
        return;
    while (session.next()) {
        const QString content = session.value(QStringLiteral("content")).toString();
        if (!content.isEmpty())
            listMsg.append(content);
    }
}

const CWQBaseDB::Schema kSchema {
    { QStringLiteral("commonData") },
    {
        QStringLiteral(
            R"(create table commonData(id integer PRIMARY KEY AUTOINCREMENT, type integer, msgId integer, recordDomain text default '', content text, keyword text))"),
        QStringLiteral("CREATE INDEX commonData_index ON commonData('type' ASC)"),
    },
    { QStringLiteral("drop table commonData") },
};

} // namespace

void CWQCommonDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CWQCommonDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQCommonDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

void CWQCommonDB::addMsg(
    qulonglong uPlatId, int type, qulonglong msgId, QString msg, QString keyword, QString recordDomain)
{
    run(uPlatId,
        QStringLiteral(
            R"(insert into commonData (type, msgId, content, keyword, recordDomain) values (:type, :msgId, :content,:keyword, :recordDomain))"),
        { { QStringLiteral(":type"), type }, { QStringLiteral(":msgId"), qulonglong(msgId) },
            { QStringLiteral(":content"), msg }, { QStringLiteral(":keyword"), keyword },
            { QStringLiteral(":recordDomain"), recordDomain } },
        "CWQCommonDB addMsg error:");
}

void CWQCommonDB::removeMsg(qulonglong uPlatId, int type)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (!session.exec(QStringLiteral("delete from commonData where type=:type and msgId<>0"),
            { { QStringLiteral(":type"), type } }, CWQDbSession::kSilent))
        qCDebug(lcStore) << "CWQCommonDB removeMsg error:" << statementText(session.query());
}

void CWQCommonDB::getAllMsg(qulonglong uPlatId, int type, QStringList& listMsg)
{
    listContents(uPlatId,
        QStringLiteral("select * from commonData where type=:type and msgId<>0 order by msgId desc"),
        { { QStringLiteral(":type"), type } }, listMsg);
}

void CWQCommonDB::getUnloadedMsg(qulonglong uPlatId, int type, QStringList& listMsg)
{
    listContents(uPlatId,
        QStringLiteral("select * from commonData where type=:type and msgId=0 order by msgId desc"),
        { { QStringLiteral(":type"), type } }, listMsg);
}

void CWQCommonDB::getMsg(qulonglong uPlatId, qulonglong docID, QString& msg, int type)
{
    CWQDbSession session(uPlatId);
    if (!session.exec(
            QStringLiteral("select * from commonData where type=:type and msgId=:msgId order by msgId desc"),
            { { QStringLiteral(":type"), type }, { QStringLiteral(":msgId"), qulonglong(docID) } },
            "CWQCommonDB getAllMsg error:"))
        return;
    while (session.next())
        msg = session.value(QStringLiteral("content")).toString();
}

void CWQCommonDB::getSearchResult(qulonglong uPlatId, int type, QStringList& listMsg, QString& key)
{
    listContents(uPlatId,
        QStringLiteral("select * from commonData where type=:type and keyword like :key") + likeEscapeClause()
            + QStringLiteral(" order by msgId desc"),
        { { QStringLiteral(":type"), type }, { QStringLiteral(":key"), containsPattern(key) } }, listMsg);
}

void CWQCommonDB::setUnloadedMsg(qulonglong uPlatId, int type, const QString& keyword, const QString& msg)
{
    run(uPlatId,
        QStringLiteral(
            "update commonData set content=:content where type=:type and msgId=0 and keyword=:keyword"),
        { { QStringLiteral(":content"), msg }, { QStringLiteral(":type"), type },
            { QStringLiteral(":keyword"), keyword } },
        "CWQCommonDB setUnloadedMsg error:");
}

void CWQCommonDB::removeMsgByKeyword(qulonglong uPlatId, int type, QString keyword)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (!session.exec(QStringLiteral("delete from commonData where type=:type and keyword=:keyword"),
            { { QStringLiteral(":type"), type }, { QStringLiteral(":keyword"), keyword } },
            CWQDbSession::kSilent))
        qCDebug(lcStore) << "CWQCommonDB removeMsgByKeyword error:" << statementText(session.query());
}

void CWQCommonDB::removeMsgByDocID(qulonglong uPlatId, int type, qulonglong id)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (!session.exec(QStringLiteral("delete from commonData where type=:type and msgId=:msgId"),
            { { QStringLiteral(":type"), type }, { QStringLiteral(":msgId"), qulonglong(id) } },
            CWQDbSession::kSilent))
        qCDebug(lcStore) << statementText(session.query());
}
