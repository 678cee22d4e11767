#include "store/CWQCommonDB.h"

#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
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

// Appends the non-empty contents of a select over the rows, newest first as the statement orders.
void listContents(quint64 uPlatId, const QString& sql, const QVariantMap& binds, QStringList& listMsg)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        qDebug() << "CWQCommonDB getAllMsg error:" << query.lastError();
        return;
    }
    while (query.next()) {
        const QString content = query.value(QStringLiteral("content")).toString();
        if (!content.isEmpty())
            listMsg.append(content);
    }
}

} // namespace

void CWQCommonDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("commonData") });
}

void CWQCommonDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(
        QStringLiteral("create table commonData(id integer PRIMARY KEY AUTOINCREMENT, type integer, msgId "
                       "integer, recordDomain text default '', content text, keyword text)"));
    query.exec(QStringLiteral("CREATE INDEX commonData_index ON commonData('type' ASC)"));
}

void CWQCommonDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table commonData"));
}

void CWQCommonDB::addMsg(
    qulonglong uPlatId, int type, qulonglong msgId, QString msg, QString keyword, QString recordDomain)
{
    CWQLockedQuery query(uPlatId,
        QStringLiteral("insert into commonData (type, msgId, content, keyword, recordDomain) values "
                       "(:type, :msgId, :content,:keyword, :recordDomain)"));
    if (!query)
        return;
    query.bind(QStringLiteral(":type"), type);
    query.bind(QStringLiteral(":msgId"), qulonglong(msgId));
    query.bind(QStringLiteral(":content"), msg);
    query.bind(QStringLiteral(":keyword"), keyword);
    query.bind(QStringLiteral(":recordDomain"), recordDomain);
    query.exec("CWQCommonDB addMsg error:");
}

void CWQCommonDB::removeMsg(qulonglong uPlatId, int type)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from commonData where type=:type and msgId<>0"));
    if (!query)
        return;
    query.bind(QStringLiteral(":type"), type);
    if (!query->exec())
        qDebug() << "CWQCommonDB removeMsg error:" << statementText(query.query());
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
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("select * from commonData where type=:type and msgId=:msgId order by msgId desc"));
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":msgId"), qulonglong(docID));
    if (!query.exec()) {
        logFailure("CWQCommonDB getAllMsg error:", query);
        return;
    }
    while (query.next())
        msg = query.value(QStringLiteral("content")).toString();
}

void CWQCommonDB::getSearchResult(qulonglong uPlatId, int type, QStringList& listMsg, QString& key)
{
    listContents(uPlatId,
        QStringLiteral("select * from commonData where type=:type and keyword like :key") + likeEscapeClause()
            + QStringLiteral(" order by msgId desc"),
        { { QStringLiteral(":type"), type }, { QStringLiteral(":key"), containsPattern(key) } }, listMsg);
}

void CWQCommonDB::removeMsgByKeyword(qulonglong uPlatId, int type, QString keyword)
{
    CWQLockedQuery query(
        uPlatId, QStringLiteral("delete from commonData where type=:type and keyword=:keyword"));
    if (!query)
        return;
    query.bind(QStringLiteral(":type"), type);
    query.bind(QStringLiteral(":keyword"), keyword);
    if (!query->exec())
        qDebug() << "CWQCommonDB removeMsgByKeyword error:" << statementText(query.query());
}

void CWQCommonDB::removeMsgByDocID(qulonglong uPlatId, int type, qulonglong id)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from commonData where type=:type and msgId=:msgId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":type"), type);
    query.bind(QStringLiteral(":msgId"), qulonglong(id));
    if (!query->exec())
        qDebug() << statementText(query.query());
}
