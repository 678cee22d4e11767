/*
 * Converts contacts, contact invitations and message cards to and from variant maps, the form they
 * share with JSON. Each toMap has to agree with its fromMap on the key names, which in places
 * differ from the field names. Contacts leave out many empty values, while invitations write every
 * field. Reading a map sets the fields it covers even when their keys are missing, except for two
 * conversation texts of an invitation, which keep their old value. A card can also be filled
 * directly from a group member.
 */
#include "records/ContactRecords.h"

#include "records/CKLModelConvGroup.h"

#include "core/CWQJsonWriter.h"

#include <QJsonDocument>

namespace {
// The server sends an invitation's exchange as a JSON object or array; stored records and
// our own maps carry it as the JSON text. Both give the compact text; anything else gives "".
QString compactJson(const QVariant& value)
{
    // Text is parsed first, so that stored JSON and a received object end in the same form; for
    // example, spaces between the elements disappear.
    if (value.type() == QVariant::String) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        // The document is null for empty text and for text that is not valid JSON, and the result
        // is then an empty string.
        return document.isNull() ? QString() : CWQJsonWriter::compactText(document.toVariant());
    }
    return CWQJsonWriter::compactText(value);
}

// Leaving zero out loses nothing on the way back, because fromMap reads a missing number as 0.
void insertIfNonZero(QVariantMap& map, const QString& key, quint64 value)
{
    if (value != 0)
        map.insert(key, value);
}

// The text counterpart: a missing key is read back as an empty string.
void insertIfNotEmpty(QVariantMap& map, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        map.insert(key, value);
}
}

QVariantMap CWQModelContact::toMap() const
{
    // The base entries go in first; a key of the same name inserted below would replace them.
    QVariantMap map = CWQModelBase::toMap();
    insertIfNonZero(map, QStringLiteral("id"), id);
    // Zero and negative values are left out and read back as 0.
    if (sourceType > 0)
        map.insert(QStringLiteral("sourceType"), sourceType);
    // Written even when it is 0, unlike the ids, so the map states an unmarked contact openly.
    map.insert(QStringLiteral("marked"), marked);
    insertIfNonZero(map, QStringLiteral("orgId"), orgId);
    // The key differs from the field name here, as it does for userId ("contactUserId") and
    // userUniId ("contactUniId"). fromMap must use the same keys, or the value is lost without an
    // error.
    insertIfNonZero(map, QStringLiteral("orgMemberId"), memberId);
    insertIfNonZero(map, QStringLiteral("ownerUserId"), ownerUserId);
    insertIfNotEmpty(map, QStringLiteral("mobile"), mobile);
    insertIfNonZero(map, QStringLiteral("contactUserId"), userId);
    insertIfNotEmpty(map, QStringLiteral("contactDomain"), contactDomain);
    // Written even when empty, unlike the texts around it.
    map.insert(QStringLiteral("contactUniId"), userUniId);
    insertIfNotEmpty(map, QStringLiteral("name"), name);
    insertIfNotEmpty(map, QStringLiteral("photoResId"), photoResId);
    insertIfNotEmpty(map, QStringLiteral("position"), position);
    insertIfNotEmpty(map, QStringLiteral("company"), company);
    insertIfNotEmpty(map, QStringLiteral("branchPath"), branchPath);
    insertIfNotEmpty(map, QStringLiteral("remarks"), remarks);
    insertIfNonZero(map, QStringLiteral("createTime"), createTime);
    insertIfNonZero(map, QStringLiteral("modifyTime"), modifyTime);
    map.insert(QStringLiteral("registered"), registered);
    map.insert(QStringLiteral("status"), status);
    return map;
}

void CWQModelContact::fromMap(const QVariantMap& map)
{
    // Reads the whole record anew: each field below whose key is missing or cannot be converted
    // becomes 0 or empty, so a partial map does not work as an update.
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toULongLong();
    sourceType = map.value(QStringLiteral("sourceType")).toInt();
    marked = map.value(QStringLiteral("marked")).toInt();
    orgId = map.value(QStringLiteral("orgId")).toULongLong();
    memberId = map.value(QStringLiteral("orgMemberId")).toULongLong();
    ownerUserId = map.value(QStringLiteral("ownerUserId")).toULongLong();
    mobile = map.value(QStringLiteral("mobile")).toString();
    userId = map.value(QStringLiteral("contactUserId")).toULongLong();
    contactDomain = map.value(QStringLiteral("contactDomain")).toString();
    userUniId = map.value(QStringLiteral("contactUniId")).toString();
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    position = map.value(QStringLiteral("position")).toString();
    company = map.value(QStringLiteral("company")).toString();
    branchPath = map.value(QStringLiteral("branchPath")).toString();
    remarks = map.value(QStringLiteral("remarks")).toString();
    createTime = map.value(QStringLiteral("createTime")).toULongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toULongLong();
    registered = map.value(QStringLiteral("registered")).toInt();
    status = map.value(QStringLiteral("status")).toInt();
}

QVariantMap CWQModelContactInvitation::toMap() const
{
    // Every field is written, zero and empty ones included, so the set of keys inserted here does
    // not depend on the invitation's state.
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("direction"), direction);
    map.insert(QStringLiteral("inviterMobile"), inviterMobile);
    map.insert(QStringLiteral("inviterName"), inviterName);
    map.insert(QStringLiteral("inviterUserUniId"), inviterUserUniId);
    map.insert(QStringLiteral("inviterPhotoResId"), inviterPhotoResId);
    map.insert(QStringLiteral("inviterInfo"), inviterInfo);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("inviteeRegistered"), inviteeRegistered);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("modifyTime"), modifyTime);
    map.insert(QStringLiteral("acceptTime"), acceptTime);
    map.insert(QStringLiteral("modTimeByOpp"), modTimeByOpp);
    map.insert(QStringLiteral("inviteeMobile"), inviteeMobile);
    map.insert(QStringLiteral("inviteeName"), inviteeName);
    map.insert(QStringLiteral("inviteeUserUniId"), inviteeUserUniId);
    map.insert(QStringLiteral("inviteePhotoResId"), inviteePhotoResId);
    // The three conversation texts go in as they are; for the inviter's and the invitee's, fromMap
    // brings the JSON into compact form when it reads them.
    map.insert(QStringLiteral("conversation"), conversation);
    map.insert(QStringLiteral("conversationForInviter"), conversationForInviter);
    map.insert(QStringLiteral("conversationForInvitee"), conversationForInvitee);
    return map;
}

void CWQModelContactInvitation::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toULongLong();
    userId = map.value(QStringLiteral("userId")).toULongLong();
    // Read as a signed number and then converted, so -1 in the map becomes 4294967295.
    direction = quint32(map.value(QStringLiteral("direction")).toInt());
    inviterMobile = map.value(QStringLiteral("inviterMobile")).toString();
    inviterName = map.value(QStringLiteral("inviterName")).toString();
    inviterUserUniId = map.value(QStringLiteral("inviterUserUniId")).toString();
    inviterPhotoResId = map.value(QStringLiteral("inviterPhotoResId")).toString();
    inviterInfo = map.value(QStringLiteral("inviterInfo")).toString();
    inviteeName = map.value(QStringLiteral("inviteeName")).toString();
    inviteeMobile = map.value(QStringLiteral("inviteeMobile")).toString();
    inviteeUserUniId = map.value(QStringLiteral("inviteeUserUniId")).toString();
    inviteePhotoResId = map.value(QStringLiteral("inviteePhotoResId")).toString();
    inviteeRegistered = map.value(QStringLiteral("inviteeRegistered")).toInt();
    status = map.value(QStringLiteral("status")).toInt();
    createTime = map.value(QStringLiteral("createTime")).toULongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toULongLong();
    acceptTime = map.value(QStringLiteral("acceptTime")).toULongLong();
    modTimeByOpp = map.value(QStringLiteral("modTimeByOpp")).toULongLong();
    // Taken as plain text without the JSON treatment of the next two, and emptied when the key is
    // missing.
    conversation = map.value(QStringLiteral("conversation")).toString();
    // The value may be a JSON object, an array or its text; compactJson brings them to one text
    // form.
    const QString forInviter = compactJson(map.value(QStringLiteral("conversationForInviter")));
    // A missing or unreadable value keeps what the record already holds, unlike the fields above.
    // Filling a used object from a map without this key therefore leaves the earlier exchange in
    // place.
    if (!forInviter.isEmpty())
        conversationForInviter = forInviter;
    const QString forInvitee = compactJson(map.value(QStringLiteral("conversationForInvitee")));
    if (!forInvitee.isEmpty())
        conversationForInvitee = forInvitee;
}

void CWQModelMicroCard::fromMap(const QVariantMap& map)
{
    // The card data of a message carries no domain of its own, so the base is not read.
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    position = map.value(QStringLiteral("position")).toString();
    branchPath = map.value(QStringLiteral("branchPath")).toString();
    // The card data names the company "orgName", while a contact's map uses "company" for its
    // field of that name.
    company = map.value(QStringLiteral("orgName")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    name = map.value(QStringLiteral("name")).toString();
    // Goes through a boolean, so true and any non-zero number both become 1, and a missing key
    // becomes 0.
    registered = map.value(QStringLiteral("registered")).toBool() ? 1 : 0;
}

// Fills the same seven fields as fromMap, but from a member record instead of a map. Other fields
// of the card keep their values.
void CWQModelMicroCard::fillFromGroupMember(const CKLModelConvGroupMember& member)
{
    userUniId = member.userUniId;
    position = member.position;
    branchPath = member.branchPath;
    company = member.company;
    photoResId = member.photoResId;
    name = member.name;
    // Copied as it is, without the reduction to 0 or 1 that fromMap makes.
    registered = member.registered;
}
