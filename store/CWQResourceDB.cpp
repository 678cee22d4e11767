#include "store/CWQResourceDB.h"

#include "records/CWQModelResourceInfo.h"
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

namespace {

const char kColumnsSet[]
    = "status=:status, imgWidth=:imgWidth, imgHeight=:imgHeight, localPath=:localPath,mimeType=:mimeType, "
      "uri=:uri, fileName=:fileName, systemFileName=:systemFileName,filePath=:filePath,size=:size, md5=:md5, "
      "createTime=:createTime, modifyTime=:modifyTime, "
      "isEncrypted=:isEncrypted,cipherAlgorithm=:cipherAlgorithm, "
      "cipherKey=:cipherKey, resUrl=:resUrl, fileSize=:fileSize, fileMd5=:fileMd5";

void bindResource(QSqlQuery& query, const CWQModelResourceInfo& r)
{
    query.bindValue(QStringLiteral(":resourceId"), r.resourceId);
    query.bindValue(QStringLiteral(":status"), quint32(r.status));
    query.bindValue(QStringLiteral(":imgWidth"), quint32(r.imgWidth));
    query.bindValue(QStringLiteral(":imgHeight"), quint32(r.imgHeight));
    query.bindValue(QStringLiteral(":localPath"), r.localPath);
    query.bindValue(QStringLiteral(":mimeType"), r.mimeType);
    query.bindValue(QStringLiteral(":uri"), r.uri);
    query.bindValue(QStringLiteral(":fileName"), r.fileName);
    query.bindValue(QStringLiteral(":systemFileName"), r.systemFileName);
    query.bindValue(QStringLiteral(":filePath"), r.filePath);
    query.bindValue(QStringLiteral(":size"), qint64(r.size));
    query.bindValue(QStringLiteral(":md5"), r.md5);
    query.bindValue(QStringLiteral(":createTime"), quint64(r.createTime));
    query.bindValue(QStringLiteral(":modifyTime"), quint64(r.modifyTime));
    query.bindValue(QStringLiteral(":isEncrypted"), qint32(r.isEncrypted));
    query.bindValue(QStringLiteral(":cipherAlgorithm"), qint32(r.cipherAlgorithm));
    query.bindValue(QStringLiteral(":cipherKey"), r.cipherKey);
    query.bindValue(QStringLiteral(":resUrl"), r.resUrl);
    query.bindValue(QStringLiteral(":fileSize"), qint64(r.fileSize));
    query.bindValue(QStringLiteral(":fileMd5"), r.fileMd5);
}

// Changes every row of the record's resource id (its record domain too when asked): the number of
// rows changed, or -1 when the statement failed (logged under the failure text).
int updateRows(QSqlQuery& query, const CWQModelResourceInfo& r, bool withDomain, const char* failure)
{
    query.prepare(QStringLiteral("update resource set ") + QLatin1String(kColumnsSet)
        + (withDomain ? QStringLiteral(", recordDomain=:recordDomain") : QString())
        + QStringLiteral(" where resourceId = :resourceId"));
    bindResource(query, r);
    if (withDomain)
        query.bindValue(QStringLiteral(":recordDomain"), r.recordDomain);
    if (!query.exec()) {
        qDebug() << failure << query.lastError();
        return -1;
    }
    return query.numRowsAffected();
}

// The first row of a prepared read, bound with the id or pattern under ":resourceId".
CWQModelResourceInfo* readFirst(quint64 uPlatId, const QString& sql, const QString& key, const char* failure)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return nullptr;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(sql);
    query.bindValue(QStringLiteral(":resourceId"), key);
    if (!query.exec()) {
        qDebug() << failure << query.lastError();
        return nullptr;
    }
    return query.next() ? CWQResourceDB::readResource(query.record()) : nullptr;
}

// Ids that begin with the prefix, its "%" and "_" taken literally (see the escape clause).
QString prefixPattern(const QString& prefix)
{
    return CWQBaseDB::containsPattern(prefix).mid(1);
}

} // namespace

void CWQResourceDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("resource") });
}

void CWQResourceDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral(
        "create table resource (id integer PRIMARY KEY AUTOINCREMENT, resourceId text, status integer "
        "default "
        "0, imgWidth integer default 0, imgHeight integer default 0, localPath text,mimeType text,uri text, "
        "fileName text, systemFileName text, filePath text, size integer, md5 text, createTime integer, "
        "modifyTime integer, isEncrypted integer, cipherAlgorithm integer,cipherKey text, resUrl text, "
        "fileSize "
        "integer, fileMd5 text, recordDomain text default '')"));
}

void CWQResourceDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table resource"));
}

CWQModelResourceInfo* CWQResourceDB::readResource(const QSqlRecord& row)
{
    auto* r = new CWQModelResourceInfo;
    readRecordDomain(row, r);
    r->status = qint32(row.value(QStringLiteral("status")).toUInt());
    r->imgWidth = qint32(row.value(QStringLiteral("imgWidth")).toUInt());
    r->imgHeight = qint32(row.value(QStringLiteral("imgHeight")).toUInt());
    r->isEncrypted = row.value(QStringLiteral("isEncrypted")).toInt();
    r->cipherAlgorithm = row.value(QStringLiteral("cipherAlgorithm")).toInt();
    r->size = row.value(QStringLiteral("size")).toLongLong();
    r->createTime = row.value(QStringLiteral("createTime")).toLongLong();
    r->modifyTime = row.value(QStringLiteral("modifyTime")).toLongLong();
    r->fileSize = row.value(QStringLiteral("fileSize")).toLongLong();
    r->resourceId = row.value(QStringLiteral("resourceId")).toString();
    r->mimeType = row.value(QStringLiteral("mimeType")).toString();
    r->localPath = row.value(QStringLiteral("localPath")).toString();
    r->uri = row.value(QStringLiteral("uri")).toString();
    r->fileName = row.value(QStringLiteral("fileName")).toString();
    r->systemFileName = row.value(QStringLiteral("systemFileName")).toString();
    r->filePath = row.value(QStringLiteral("filePath")).toString();
    r->md5 = row.value(QStringLiteral("md5")).toString();
    r->cipherKey = row.value(QStringLiteral("cipherKey")).toString();
    r->resUrl = row.value(QStringLiteral("resUrl")).toString();
    r->fileMd5 = row.value(QStringLiteral("fileMd5")).toString();
    return r;
}

void CWQResourceDB::addResource(quint64 uPlatId, const CWQModelResourceInfo* resource)
{
    if (!resource)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    // The table has no unique key on resourceId: storing a known resource again updates its rows,
    // so every reader sees the newest data and the table does not grow with each transfer.
    if (updateRows(query, *resource, true, "insert resource error:") != 0)
        return;
    query.prepare(QStringLiteral(
        "insert into resource (resourceId, status, imgWidth, imgHeight, localPath, mimeType, uri, fileName, "
        "systemFileName, filePath, size, md5, createTime, modifyTime, isEncrypted, cipherAlgorithm, "
        "cipherKey, "
        "resUrl, fileSize, fileMd5, recordDomain)values (:resourceId, :status, :imgWidth, :imgHeight, "
        ":localPath, :mimeType, :uri, :fileName, :systemFileName, :filePath, :size, :md5, :createTime, "
        ":modifyTime, :isEncrypted, :cipherAlgorithm, :cipherKey, :resUrl, :fileSize, :fileMd5, "
        ":recordDomain)"));
    bindResource(query, *resource);
    query.bindValue(QStringLiteral(":recordDomain"), resource->recordDomain);
    if (!query.exec())
        logFailure("insert resource error:", query);
}

void CWQResourceDB::updateResource(quint64 uPlatId, const CWQModelResourceInfo* resource)
{
    if (!resource)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    updateRows(query, *resource, false, "update resource error:");
}

void CWQResourceDB::updateCipherKey(quint64 uPlatId, const QString& resourceId, const QString& cipherKey)
{
    if (resourceId.isEmpty())
        return;
    CWQLockedQuery query(
        uPlatId, QStringLiteral("update resource set cipherKey=:cipherKey where resourceId=:resourceId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":cipherKey"), cipherKey);
    query.bind(QStringLiteral(":resourceId"), resourceId);
    query.exec("update cipherKey error:");
}

CWQModelResourceInfo* CWQResourceDB::getResource(quint64 uPlatId, const QString& resourceId)
{
    if (resourceId.isEmpty())
        return nullptr;
    return readFirst(uPlatId, QStringLiteral("select * from resource where resourceId =:resourceId"),
        resourceId, "get resource error:");
}

CWQModelResourceInfo* CWQResourceDB::getResourcesLike(quint64 uPlatId, const QString& prefix)
{
    if (prefix.isEmpty())
        return nullptr;
    return readFirst(uPlatId,
        QStringLiteral("select * from resource where resourceId like :resourceId") + likeEscapeClause()
            + QStringLiteral(" order by imgWidth desc limit 1"),
        prefixPattern(prefix), "get resource error:");
}

CWQModelResourceInfo* CWQResourceDB::getLikedResource(quint64 uPlatId, const QString& prefix)
{
    if (prefix.isEmpty())
        return nullptr;
    return readFirst(uPlatId,
        QStringLiteral("select * from resource where resourceId like :resourceId") + likeEscapeClause()
            + QStringLiteral(" order by resourceId asc limit 1"),
        prefixPattern(prefix), "getLikedResource error:");
}
