/*
 * Stores what is known about each resource of a platform, such as its paths, sizes, checksums and
 * cipher settings, in one table looked up by resourceId. Writes share one column list and one
 * binding function; addResource tries an update first and inserts only when no row matched, while
 * updateResource never inserts. Reads find a resource by its exact id or by the beginning of an id
 * and return a new record, or null when the given text is empty.
 */
#include "store/CWQResourceDB.h"

#include "records/CWQModelResourceInfo.h"

#include <QDebug>
#include <QSqlError>

namespace {

// Has to match bindResource placeholder for placeholder. recordDomain is missing on purpose:
// updateRows appends it only for addResource.
const char kColumnsSet[]
    = R"(status=:status, imgWidth=:imgWidth, imgHeight=:imgHeight, localPath=:localPath,mimeType=:mimeType, uri=:uri, fileName=:fileName, systemFileName=:systemFileName,filePath=:filePath,size=:size, md5=:md5, createTime=:createTime, modifyTime=:modifyTime, isEncrypted=:isEncrypted,cipherAlgorithm=:cipherAlgorithm, cipherKey=:cipherKey, resUrl=:resUrl, fileSize=:fileSize, fileMd5=:fileMd5)";

// Binds everything the update and the insert have in common. resourceId is the search key in the
// one and a column value in the other; recordDomain is left to the callers.
void bindResource(QSqlQuery& query, const CWQModelResourceInfo& r)
{
    query.bindValue(QStringLiteral(":resourceId"), r.resourceId);
    // Status and image sizes are stored unsigned and turned back by readResource: -1 goes in as
    // 4294967295 and comes out as -1. SQL that compares these columns sees the large number.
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

// Returns the number of rows matched, or -1 when the statement failed. The two must stay distinct,
// because addResource inserts on 0 and must not do so after a failure.
int updateRows(CWQDbSession& session, const CWQModelResourceInfo& r, bool withDomain, const char* failure)
{
    const bool ran = session.execWith(
        QStringLiteral("update resource set ") + QLatin1String(kColumnsSet)
            + (withDomain ? QStringLiteral(", recordDomain=:recordDomain") : QString())
            + QStringLiteral(" where resourceId = :resourceId"),
        [&r, withDomain](QSqlQuery& query) {
            bindResource(query, r);
            if (withDomain)
                query.bindValue(QStringLiteral(":recordDomain"), r.recordDomain);
        },
        failure);
    // SQLite counts matched rows even if their values did not change, so 0 really means that the
    // id is not stored.
    return ran ? session.query().numRowsAffected() : -1;
}

// The text resourceId is what the queries search by; the automatic id is not read back. A new
// column also has to be added to kColumnsSet, bindResource, readResource and the insert text.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("resource") },
    { QStringLiteral(
        R"(create table resource (id integer PRIMARY KEY AUTOINCREMENT, resourceId text, status integer default 0, imgWidth integer default 0, imgHeight integer default 0, localPath text,mimeType text,uri text, fileName text, systemFileName text, filePath text, size integer, md5 text, createTime integer, modifyTime integer, isEncrypted integer, cipherAlgorithm integer,cipherKey text, resUrl text, fileSize integer, fileMd5 text, recordDomain text default ''))") },
    { QStringLiteral("drop table resource") },
};

// Ids that begin with the prefix, its "%" and "_" taken literally (see the escape clause).
QString prefixPattern(const QString& prefix)
{
    // Cutting the first character drops the leading wildcard and keeps the trailing one: "%abc%"
    // becomes "abc%". SQLite's like ignores ASCII case by default, so "ABC1" matches too.
    return CWQBaseDB::containsPattern(prefix).mid(1);
}

} // namespace

void CWQResourceDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CWQResourceDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQResourceDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

// Expects a row with all columns, as select * gives; values are found by name, and NULL becomes 0
// or an empty string.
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
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    // The table has no unique key on resourceId: storing a known resource again updates its rows,
    // so every reader sees the newest data and the table does not grow with each transfer.
    if (updateRows(session, *resource, true, "insert resource error:") != 0)
        return;
    // Reached only when the update ran and matched nothing; a failed update has already returned
    // with -1.
    session.execWith(
        QStringLiteral(
            R"(insert into resource (resourceId, status, imgWidth, imgHeight, localPath, mimeType, uri, fileName, systemFileName, filePath, size, md5, createTime, modifyTime, isEncrypted, cipherAlgorithm, cipherKey, resUrl, fileSize, fileMd5, recordDomain)values (:resourceId, :status, :imgWidth, :imgHeight, :localPath, :mimeType, :uri, :fileName, :systemFileName, :filePath, :size, :md5, :createTime, :modifyTime, :isEncrypted, :cipherAlgorithm, :cipherKey, :resUrl, :fileSize, :fileMd5, :recordDomain))"),
        [resource](QSqlQuery& query) {
            bindResource(query, *resource);
            query.bindValue(QStringLiteral(":recordDomain"), resource->recordDomain);
        },
        "insert resource error:");
}

// Overwrites each shared column, so the record must be complete: an empty localPath wipes the
// stored one. The stored recordDomain stays, and an unknown id changes nothing.
void CWQResourceDB::updateResource(quint64 uPlatId, const CWQModelResourceInfo* resource)
{
    if (!resource)
        return;
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    updateRows(session, *resource, false, "update resource error:");
}

// Changes the key alone, for callers without a full record; updateResource would overwrite the
// other columns as well.
void CWQResourceDB::updateCipherKey(quint64 uPlatId, const QString& resourceId, const QString& cipherKey)
{
    if (resourceId.isEmpty())
        return;
    run(uPlatId, QStringLiteral("update resource set cipherKey=:cipherKey where resourceId=:resourceId"),
        { { QStringLiteral(":cipherKey"), cipherKey }, { QStringLiteral(":resourceId"), resourceId } },
        "update cipherKey error:");
}

CWQModelResourceInfo* CWQResourceDB::getResource(quint64 uPlatId, const QString& resourceId)
{
    if (resourceId.isEmpty())
        return nullptr;
    // Needs no order or limit, since addResource inserts an id only when no row has it.
    return readOne(uPlatId, QStringLiteral("select * from resource where resourceId =:resourceId"),
        { { QStringLiteral(":resourceId"), resourceId } }, "get resource error:", &readResource);
}

CWQModelResourceInfo* CWQResourceDB::getResourcesLike(quint64 uPlatId, const QString& prefix)
{
    // An empty prefix would make the pattern a bare "%", which matches any id and would return an
    // unrelated resource.
    if (prefix.isEmpty())
        return nullptr;
    // Several ids may share the prefix; the widest image wins, so of widths 200 and 1080 the
    // second is returned. The escape clause must follow like directly, or the pattern's escape
    // characters would be matched as text.
    return readOne(uPlatId,
        QStringLiteral("select * from resource where resourceId like :resourceId") + likeEscapeClause()
            + QStringLiteral(" order by imgWidth desc limit 1"),
        { { QStringLiteral(":resourceId"), prefixPattern(prefix) } }, "get resource error:", &readResource);
}

// Differs from getResourcesLike only in its choice among matches: the first id in text order
// instead of the widest image. If the prefix is itself a stored id, it sorts ahead of the longer
// ids that extend it: "abc" comes before "abc1".
CWQModelResourceInfo* CWQResourceDB::getLikedResource(quint64 uPlatId, const QString& prefix)
{
    if (prefix.isEmpty())
        return nullptr;
    return readOne(uPlatId,
        QStringLiteral("select * from resource where resourceId like :resourceId") + likeEscapeClause()
            + QStringLiteral(" order by resourceId asc limit 1"),
        { { QStringLiteral(":resourceId"), prefixPattern(prefix) } },
        "getLikedResource error:", &readResource);
}
