#include "store/CWQContactDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/ContactRecords.h"
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

namespace {

const char kContactFailure[] = "getContact the contact error:";
const char kInvitationFailure[] = "getContact the invitecontact error:";

// Runs one prepared statement with its binds under the platform's lock; false when it failed or
// the platform has no database.
bool execBound(quint64 uPlatId, const QString& sql, const QVariantMap& binds, const char* failure)
{
    CWQLockedQuery query(uPlatId, sql);
    if (!query)
        return false;
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bind(it.key(), it.value());
    return query.exec(failure);
}

// The first contact row of a read by one bound value.
CWQModelContact* firstContact(quint64 uPlatId, const QString& sql, const QString& name, const QVariant& value)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return nullptr;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(sql);
    query.bindValue(name, value);
    if (!query.exec()) {
        qDebug() << kContactFailure << query.lastError();
        return nullptr;
    }
    return query.next() ? CWQContactDB::readContact(query.record()) : nullptr;
}

QList<CWQModelContactInvitation*> readInvitations(
    quint64 uPlatId, const QString& sql, const QVariantMap& binds)
{
    QList<CWQModelContactInvitation*> list;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return list;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        qDebug() << kInvitationFailure << query.lastError();
        return list;
    }
    while (query.next())
        list.append(CWQContactDB::readInvitation(query.record()));
    return list;
}

} // namespace

void CWQContactDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("contact"), QStringLiteral("invitation") });
}

void CWQContactDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral(
        "create table contact (id integer not null PRIMARY KEY, sourceType integer, marked integer, orgId "
        "integer, orgMemberId integer, ownerUserId integer, mobile text, contactUserId integer, contactUniId "
        "text, contactDomain text, name text, namepy text, photoResId text, position text, company text, "
        "branchPath text, remarks text, createTime integer, modifyTime integer, registered integer, status "
        "integer, recordDomain text)"));
    query.clear();
    query.exec(QStringLiteral(
        "CREATE UNIQUE INDEX if not exists contact_contactUniId_index ON contact('contactUniId' ASC)"));
    query.clear();
    query.exec(QStringLiteral(
        "create table invitation(id integer not null PRIMARY KEY, userId integer, direction integer, "
        "inviterMobile text, inviterName text, inviterUserUniId text, inviterPhotoResId text, inviterInfo "
        "text, "
        "inviteeMobile text, inviteeName text, inviteeUserUniId text, inviteePhotoResId text, "
        "inviteeRegistered "
        "integer, status integer, createTime integer, acceptTime integer, modifyTime integer, modTimeByOpp "
        "integer, conversation text, conversationForInviter text, conversationForInvitee text)"));
}

void CWQContactDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table contact"));
    query.exec(QStringLiteral("drop table invitation"));
}

void CWQContactDB::addContact(quint64 uPlatId, const CWQModelContact* contact)
{
    if (!contact || contact->id == 0)
        return;
    const QVariantMap binds {
        { QStringLiteral(":id"), quint64(contact->id) },
        { QStringLiteral(":sourceType"), int(contact->sourceType) },
        { QStringLiteral(":marked"), int(contact->marked) },
        { QStringLiteral(":orgId"), quint64(contact->orgId) },
        { QStringLiteral(":orgMemberId"), quint64(contact->memberId) },
        { QStringLiteral(":ownerUserId"), quint64(contact->ownerUserId) },
        { QStringLiteral(":mobile"), contact->mobile },
        { QStringLiteral(":contactUserId"), quint64(contact->userId) },
        { QStringLiteral(":contactUniId"), contact->userUniId },
        { QStringLiteral(":contactDomain"), contact->contactDomain },
        { QStringLiteral(":name"), contact->name },
        { QStringLiteral(":namepy"), CWQCommon::toPinyin(contact->name) },
        { QStringLiteral(":photoResId"), contact->photoResId },
        { QStringLiteral(":position"), contact->position },
        { QStringLiteral(":company"), contact->company },
        { QStringLiteral(":branchPath"), contact->branchPath },
        { QStringLiteral(":remarks"), contact->remarks },
        { QStringLiteral(":createTime"), quint64(contact->createTime) },
        { QStringLiteral(":modifyTime"), quint64(contact->modifyTime) },
        { QStringLiteral(":registered"), int(contact->registered) },
        { QStringLiteral(":status"), int(contact->status) },
        { QStringLiteral(":recordDomain"), contact->recordDomain },
    };
    execBound(uPlatId,
        QStringLiteral(
            "replace into contact(id, sourceType, marked, orgId, orgMemberId, ownerUserId, mobile, "
            "contactUserId, "
            "contactUniId, contactDomain, name, namepy, photoResId, position, company, branchPath, remarks, "
            "createTime, modifyTime, registered, status, recordDomain) values(:id, :sourceType, :marked, "
            ":orgId, "
            ":orgMemberId, :ownerUserId, :mobile, :contactUserId, :contactUniId, :contactDomain, :name, "
            ":namepy, :photoResId, :position, :company, :branchPath, :remarks, :createTime, :modifyTime, "
            ":registered, :status, :recordDomain)"),
        binds, "insert the contact error:");
}

void CWQContactDB::removeContact(quint64 uPlatId, quint64 id)
{
    if (id == 0)
        execBound(uPlatId, QStringLiteral("delete from contact"), {}, "remove the contact error:");
    else
        execBound(uPlatId, QStringLiteral("delete from contact where id=:id"),
            { { QStringLiteral(":id"), id } }, "remove the contact error:");
}

void CWQContactDB::updateContactPhoto(quint64 uPlatId, const QString& contactUniId, const QString& photoResId)
{
    execBound(uPlatId,
        QStringLiteral("update contact set photoResId=:photoResId where contactUniId=:contactUniId"),
        { { QStringLiteral(":photoResId"), photoResId }, { QStringLiteral(":contactUniId"), contactUniId } },
        "updateContact the contact error:");
}

void CWQContactDB::updateContact(quint64 uPlatId, quint64 id, int marked, const QString& remarks)
{
    QStringList sets;
    QVariantMap binds { { QStringLiteral(":id"), id } };
    if (marked >= 0) {
        sets << QStringLiteral("marked=:marked");
        binds.insert(QStringLiteral(":marked"), marked);
    }
    if (!remarks.isEmpty()) {
        sets << QStringLiteral("remarks=:remarks");
        binds.insert(QStringLiteral(":remarks"), remarks);
    }
    if (sets.isEmpty())
        return;
    execBound(uPlatId,
        QStringLiteral("update contact set %1 where id=:id").arg(sets.join(QStringLiteral(", "))), binds,
        "updateContact the contact error:");
}

CWQModelContact* CWQContactDB::getContactById(quint64 uPlatId, quint64 id)
{
    return firstContact(
        uPlatId, QStringLiteral("select * from contact where id=:id"), QStringLiteral(":id"), id);
}

CWQModelContact* CWQContactDB::getContactByUniId(quint64 uPlatId, const QString& contactUniId)
{
    return firstContact(uPlatId, QStringLiteral("select * from contact where contactUniId=:contactUniId"),
        QStringLiteral(":contactUniId"), contactUniId);
}

bool CWQContactDB::isNotContact(quint64 uPlatId, const QString& contactUniId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from contact where contactUniId=:UnID and 1=1"));
    query.bindValue(QStringLiteral(":UnID"), contactUniId);
    if (!query.exec()) {
        qDebug() << kContactFailure << query.lastError();
        return false;
    }
    return !query.next();
}

QVariantList CWQContactDB::getContacts(quint64 uPlatId, const QString& key)
{
    QVariantList list;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return list;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (key.isEmpty()) {
        query.prepare(QStringLiteral("select * from contact where id>0"));
    } else {
        query.prepare(QStringLiteral("select * from contact where namepy like :namepy") + likeEscapeClause()
            + QStringLiteral(" or mobile like :mobile") + likeEscapeClause());
        const QString pattern = containsPattern(key);
        query.bindValue(QStringLiteral(":namepy"), pattern);
        query.bindValue(QStringLiteral(":mobile"), pattern);
    }
    if (!query.exec()) {
        qDebug() << kContactFailure << query.lastError();
        return list;
    }
    while (query.next())
        list.append(QVariant::fromValue(qulonglong(quintptr(readContact(query.record())))));
    return list;
}

void CWQContactDB::getContactDatasAsync(
    CWQContactDB* table, quint64 uPlatId, const QString& key, bool isSearch)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(
        uPlatId, CWQRunFunctionTask([=] { notifyContactDatas(table, uPlatId, key, isSearch, 0); }));
}

void CWQContactDB::notifyContactDatas(
    CWQContactDB* table, quint64 uPlatId, const QString& key, bool isSearch, int)
{
    if (!table)
        return;
    QVariantMap data;
    data.insert(QStringLiteral("items"), getContacts(uPlatId, key));
    data.insert(QStringLiteral("isSearch"), isSearch);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS, 0, QString(), data);
}

void CWQContactDB::addInvitation(quint64 uPlatId, const CWQModelContactInvitation* invitation)
{
    if (!invitation)
        return;
    const CWQModelContactInvitation& i = *invitation;
    const QVariantMap binds {
        { QStringLiteral(":id"), quint64(i.id) },
        { QStringLiteral(":userId"), quint64(i.userId) },
        { QStringLiteral(":direction"), quint32(i.direction) },
        { QStringLiteral(":inviterMobile"), i.inviterMobile },
        { QStringLiteral(":inviterName"), i.inviterName },
        { QStringLiteral(":inviterUserUniId"), i.inviterUserUniId },
        { QStringLiteral(":inviterPhotoResId"), i.inviterPhotoResId },
        { QStringLiteral(":inviterInfo"), i.inviterInfo },
        { QStringLiteral(":inviteeMobile"), i.inviteeMobile },
        { QStringLiteral(":inviteeName"), i.inviteeName },
        { QStringLiteral(":inviteeUserUniId"), i.inviteeUserUniId },
        { QStringLiteral(":inviteePhotoResId"), i.inviteePhotoResId },
        { QStringLiteral(":inviteeRegistered"), int(i.inviteeRegistered) },
        { QStringLiteral(":status"), int(i.status) },
        { QStringLiteral(":createTime"), quint64(i.createTime) },
        { QStringLiteral(":acceptTime"), quint64(i.acceptTime) },
        { QStringLiteral(":modifyTime"), quint64(i.modifyTime) },
        { QStringLiteral(":modTimeByOpp"), quint64(i.modTimeByOpp) },
        { QStringLiteral(":conversation"), i.conversation },
        { QStringLiteral(":conversationForInviter"), i.conversationForInviter },
        { QStringLiteral(":conversationForInvitee"), i.conversationForInvitee },
    };
    execBound(uPlatId,
        QStringLiteral(
            "replace into invitation(id, userId, direction, inviterMobile, inviterName, inviterUserUniId, "
            "inviterPhotoResId, inviterInfo, inviteeMobile, inviteeName, inviteeUserUniId, "
            "inviteePhotoResId, "
            "inviteeRegistered, status, createTime, acceptTime, modifyTime, modTimeByOpp, conversation, "
            "conversationForInviter, conversationForInvitee) values(:id, :userId, :direction, "
            ":inviterMobile, "
            ":inviterName, :inviterUserUniId, :inviterPhotoResId, :inviterInfo, :inviteeMobile, "
            ":inviteeName, "
            ":inviteeUserUniId, :inviteePhotoResId, :inviteeRegistered, :status, :createTime, :acceptTime, "
            ":modifyTime, :modTimeByOpp, :conversation, :conversationForInviter, :conversationForInvitee)"),
        binds, "insert the invitation error:");
}

void CWQContactDB::removeInvitation(quint64 uPlatId, quint64 id)
{
    if (id == 0)
        execBound(
            uPlatId, QStringLiteral("delete from invitation"), {}, "remove the removeInvitation error:");
    else
        execBound(uPlatId, QStringLiteral("delete from invitation where id=:invitationId"),
            { { QStringLiteral(":invitationId"), id } }, "remove the removeInvitation error:");
}

CWQModelContactInvitation* CWQContactDB::getInvitationById(quint64 uPlatId, quint64 id)
{
    QList<CWQModelContactInvitation*> list = readInvitations(uPlatId,
        QStringLiteral("SELECT * FROM Invitation where status = 0 and id =:invitID order by modifyTime desc"),
        { { QStringLiteral(":invitID"), id } });
    CWQModelContactInvitation* first = list.isEmpty() ? nullptr : list.takeFirst();
    qDeleteAll(list);
    return first;
}

QList<CWQModelContactInvitation*> CWQContactDB::getPendingInvitations(quint64 uPlatId)
{
    return readInvitations(
        uPlatId, QStringLiteral("SELECT * FROM Invitation where status = 0 order by modifyTime desc"), {});
}

quint64 CWQContactDB::getInvitationMaxModifyTime(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT max(modifyTime) as maxTime FROM invitation"))) {
        qDebug() << kContactFailure << query.lastError();
        return 0;
    }
    return query.next() ? query.value(QStringLiteral("maxTime")).toULongLong() : 0;
}

CWQModelContact* CWQContactDB::readContact(const QSqlRecord& row)
{
    auto* c = new CWQModelContact;
    readRecordDomain(row, c);
    c->id = row.value(QStringLiteral("id")).toULongLong();
    c->orgId = row.value(QStringLiteral("orgId")).toULongLong();
    c->memberId = row.value(QStringLiteral("orgMemberId")).toULongLong();
    c->ownerUserId = row.value(QStringLiteral("ownerUserId")).toULongLong();
    c->userId = row.value(QStringLiteral("contactUserId")).toULongLong();
    c->createTime = row.value(QStringLiteral("createTime")).toULongLong();
    c->modifyTime = row.value(QStringLiteral("modifyTime")).toULongLong();
    c->sourceType = qint32(row.value(QStringLiteral("sourceType")).toUInt());
    c->registered = qint32(row.value(QStringLiteral("registered")).toUInt());
    c->status = qint32(row.value(QStringLiteral("status")).toUInt());
    c->marked = row.value(QStringLiteral("marked")).toInt();
    c->mobile = row.value(QStringLiteral("mobile")).toString();
    c->userUniId = row.value(QStringLiteral("contactUniId")).toString();
    c->contactDomain = row.value(QStringLiteral("contactDomain")).toString();
    c->name = row.value(QStringLiteral("name")).toString();
    c->photoResId = row.value(QStringLiteral("photoResId")).toString();
    c->position = row.value(QStringLiteral("position")).toString();
    c->company = row.value(QStringLiteral("company")).toString();
    c->branchPath = row.value(QStringLiteral("branchPath")).toString();
    c->remarks = row.value(QStringLiteral("remarks")).toString();
    c->namepy = row.value(QStringLiteral("namepy")).toString();
    return c;
}

CWQModelContactInvitation* CWQContactDB::readInvitation(const QSqlRecord& row)
{
    auto* i = new CWQModelContactInvitation;
    i->id = row.value(QStringLiteral("id")).toULongLong();
    i->direction = quint32(row.value(QStringLiteral("direction")).toULongLong());
    i->inviteeRegistered = qint32(row.value(QStringLiteral("inviteeRegistered")).toULongLong());
    i->createTime = row.value(QStringLiteral("createTime")).toULongLong();
    i->acceptTime = row.value(QStringLiteral("acceptTime")).toULongLong();
    i->modifyTime = row.value(QStringLiteral("modifyTime")).toULongLong();
    i->modTimeByOpp = row.value(QStringLiteral("modTimeByOpp")).toULongLong();
    i->inviterMobile = row.value(QStringLiteral("inviterMobile")).toString();
    i->inviterName = row.value(QStringLiteral("inviterName")).toString();
    i->inviterUserUniId = row.value(QStringLiteral("inviterUserUniId")).toString();
    i->inviterPhotoResId = row.value(QStringLiteral("inviterPhotoResId")).toString();
    i->inviterInfo = row.value(QStringLiteral("inviterInfo")).toString();
    i->inviteeMobile = row.value(QStringLiteral("inviteeMobile")).toString();
    i->inviteeName = row.value(QStringLiteral("inviteeName")).toString();
    i->inviteeUserUniId = row.value(QStringLiteral("inviteeUserUniId")).toString();
    i->inviteePhotoResId = row.value(QStringLiteral("inviteePhotoResId")).toString();
    i->conversation = row.value(QStringLiteral("conversation")).toString();
    i->conversationForInviter = row.value(QStringLiteral("conversationForInviter")).toString();
    i->conversationForInvitee = row.value(QStringLiteral("conversationForInvitee")).toString();
    // userId and status are not read: only pending rows (status 0) are ever returned.
    return i;
}
