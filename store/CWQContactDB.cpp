#include "store/CWQContactDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"

#include <QDebug>
#include <QSqlError>

namespace {

const char kContactFailure[] = "getContact the contact error:";
const char kInvitationFailure[] = "getContact the invitecontact error:";

const CWQBaseDB::Schema kSchema {
    { QStringLiteral("contact"), QStringLiteral("invitation") },
    {
        QStringLiteral(
            R"(create table contact (id integer not null PRIMARY KEY, sourceType integer, marked integer, orgId integer, orgMemberId integer, ownerUserId integer, mobile text, contactUserId integer, contactUniId text, contactDomain text, name text, namepy text, photoResId text, position text, company text, branchPath text, remarks text, createTime integer, modifyTime integer, registered integer, status integer, recordDomain text))"),
        QStringLiteral(
            R"(CREATE UNIQUE INDEX if not exists contact_contactUniId_index ON contact('contactUniId' ASC))"),
        QStringLiteral(
            R"(create table invitation(id integer not null PRIMARY KEY, userId integer, direction integer, inviterMobile text, inviterName text, inviterUserUniId text, inviterPhotoResId text, inviterInfo text, inviteeMobile text, inviteeName text, inviteeUserUniId text, inviteePhotoResId text, inviteeRegistered integer, status integer, createTime integer, acceptTime integer, modifyTime integer, modTimeByOpp integer, conversation text, conversationForInviter text, conversationForInvitee text))"),
    },
    { QStringLiteral("drop table contact"), QStringLiteral("drop table invitation") },
};

} // namespace

void CWQContactDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CWQContactDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQContactDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

void CWQContactDB::addContact(quint64 uPlatId, const CWQModelContact* contact)
{
    if (!contact || contact->id == 0)
        return;
    const CWQBinds binds {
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
    run(uPlatId,
        QStringLiteral(
            R"(replace into contact(id, sourceType, marked, orgId, orgMemberId, ownerUserId, mobile, contactUserId, contactUniId, contactDomain, name, namepy, photoResId, position, company, branchPath, remarks, createTime, modifyTime, registered, status, recordDomain) values(:id, :sourceType, :marked, :orgId, :orgMemberId, :ownerUserId, :mobile, :contactUserId, :contactUniId, :contactDomain, :name, :namepy, :photoResId, :position, :company, :branchPath, :remarks, :createTime, :modifyTime, :registered, :status, :recordDomain))"),
        binds, "insert the contact error:");
}

void CWQContactDB::removeContact(quint64 uPlatId, quint64 id)
{
    if (id == 0)
        run(uPlatId, QStringLiteral("delete from contact"), {}, "remove the contact error:");
    else
        run(uPlatId, QStringLiteral("delete from contact where id=:id"), { { QStringLiteral(":id"), id } },
            "remove the contact error:");
}

void CWQContactDB::updateContactPhoto(quint64 uPlatId, const QString& contactUniId, const QString& photoResId)
{
    run(uPlatId, QStringLiteral("update contact set photoResId=:photoResId where contactUniId=:contactUniId"),
        { { QStringLiteral(":photoResId"), photoResId }, { QStringLiteral(":contactUniId"), contactUniId } },
        "updateContact the contact error:");
}

void CWQContactDB::updateContact(quint64 uPlatId, quint64 id, int marked, const QString& remarks)
{
    QStringList sets;
    CWQBinds binds { { QStringLiteral(":id"), id } };
    if (marked >= 0) {
        sets << QStringLiteral("marked=:marked");
        binds.emplace_back(QStringLiteral(":marked"), marked);
    }
    if (!remarks.isEmpty()) {
        sets << QStringLiteral("remarks=:remarks");
        binds.emplace_back(QStringLiteral(":remarks"), remarks);
    }
    if (sets.isEmpty())
        return;
    run(uPlatId, QStringLiteral("update contact set %1 where id=:id").arg(sets.join(QStringLiteral(", "))),
        binds, "updateContact the contact error:");
}

CWQModelContact* CWQContactDB::getContactById(quint64 uPlatId, quint64 id)
{
    return readOne(uPlatId, QStringLiteral("select * from contact where id=:id"),
        { { QStringLiteral(":id"), id } }, kContactFailure, &readContact);
}

CWQModelContact* CWQContactDB::getContactByUniId(quint64 uPlatId, const QString& contactUniId)
{
    return readOne(uPlatId, QStringLiteral("select * from contact where contactUniId=:contactUniId"),
        { { QStringLiteral(":contactUniId"), contactUniId } }, kContactFailure, &readContact);
}

bool CWQContactDB::isNotContact(quint64 uPlatId, const QString& contactUniId)
{
    CWQDbSession session(uPlatId);
    return session.exec(QStringLiteral("select * from contact where contactUniId=:UnID and 1=1"),
               { { QStringLiteral(":UnID"), contactUniId } }, kContactFailure)
        && !session.next();
}

QList<CWQModelContact*> CWQContactDB::readContacts(quint64 uPlatId, const QString& key)
{
    QList<CWQModelContact*> contacts;
    if (key.isEmpty()) {
        contacts = readAll(
            uPlatId, QStringLiteral("select * from contact where id>0"), {}, kContactFailure, &readContact);
    } else {
        const QString pattern = containsPattern(key);
        contacts = readAll(uPlatId,
            QStringLiteral("select * from contact where namepy like :namepy") + likeEscapeClause()
                + QStringLiteral(" or mobile like :mobile") + likeEscapeClause(),
            { { QStringLiteral(":namepy"), pattern }, { QStringLiteral(":mobile"), pattern } },
            kContactFailure, &readContact);
    }
    return contacts;
}

QVariantList CWQContactDB::getContacts(quint64 uPlatId, const QString& key)
{
    QVariantList list;
    for (CWQModelContact* contact : readContacts(uPlatId, key))
        list.append(QVariant::fromValue(qulonglong(quintptr(contact))));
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
    // Broadcast to whoever listens: counted handles, so no receiver frees what another reads
    // and nothing leaks when nobody listens.
    QVariantList items;
    for (CWQModelContact* contact : readContacts(uPlatId, key))
        items.append(QVariant::fromValue(CWQVariantRef(contact)));
    QVariantMap data;
    data.insert(QStringLiteral("items"), items);
    data.insert(QStringLiteral("isSearch"), isSearch);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS, 0, QString(), data);
}

void CWQContactDB::addInvitation(quint64 uPlatId, const CWQModelContactInvitation* invitation)
{
    if (!invitation)
        return;
    const CWQModelContactInvitation& i = *invitation;
    const CWQBinds binds {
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
    run(uPlatId,
        QStringLiteral(
            R"(replace into invitation(id, userId, direction, inviterMobile, inviterName, inviterUserUniId, inviterPhotoResId, inviterInfo, inviteeMobile, inviteeName, inviteeUserUniId, inviteePhotoResId, inviteeRegistered, status, createTime, acceptTime, modifyTime, modTimeByOpp, conversation, conversationForInviter, conversationForInvitee) values(:id, :userId, :direction, :inviterMobile, :inviterName, :inviterUserUniId, :inviterPhotoResId, :inviterInfo, :inviteeMobile, :inviteeName, :inviteeUserUniId, :inviteePhotoResId, :inviteeRegistered, :status, :createTime, :acceptTime, :modifyTime, :modTimeByOpp, :conversation, :conversationForInviter, :conversationForInvitee))"),
        binds, "insert the invitation error:");
}

void CWQContactDB::removeInvitation(quint64 uPlatId, quint64 id)
{
    if (id == 0)
        run(uPlatId, QStringLiteral("delete from invitation"), {}, "remove the removeInvitation error:");
    else
        run(uPlatId, QStringLiteral("delete from invitation where id=:invitationId"),
            { { QStringLiteral(":invitationId"), id } }, "remove the removeInvitation error:");
}

CWQModelContactInvitation* CWQContactDB::getInvitationById(quint64 uPlatId, quint64 id)
{
    QList<CWQModelContactInvitation*> list = readAll(uPlatId,
        QStringLiteral("SELECT * FROM Invitation where status = 0 and id =:invitID order by modifyTime desc"),
        { { QStringLiteral(":invitID"), id } }, kInvitationFailure, &readInvitation);
    CWQModelContactInvitation* first = list.isEmpty() ? nullptr : list.takeFirst();
    qDeleteAll(list);
    return first;
}

QList<CWQModelContactInvitation*> CWQContactDB::getPendingInvitations(quint64 uPlatId)
{
    return readAll(uPlatId,
        QStringLiteral("SELECT * FROM Invitation where status = 0 order by modifyTime desc"), {},
        kInvitationFailure, &readInvitation);
}

quint64 CWQContactDB::getInvitationMaxModifyTime(quint64 uPlatId)
{
    CWQDbSession session(uPlatId);
    if (!session.execText(
            QStringLiteral("SELECT max(modifyTime) as maxTime FROM invitation"), kContactFailure))
        return 0;
    return session.next() ? session.value(QStringLiteral("maxTime")).toULongLong() : 0;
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
