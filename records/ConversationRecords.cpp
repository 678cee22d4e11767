/*
 * Turns conversation records into QVariantMaps and fills them from such maps. Each toMap starts
 * from the base class's map and adds its own keys, and each fromMap runs the base part first and
 * then overwrites its own fields. A missing key reads as an empty string or 0, and only
 * CWQUserDialog notes which keys were missing. The pinning command nests a whole CWQUserDialog map
 * under one key, while the list row is only written.
 */
#include "records/ConversationRecords.h"

#include <utility>

// Writes all its fields whatever absentFields says, and leaves absentFields out. A record read
// back from this map therefore reports has() true for the four tracked fields, even where the
// source held only a default.
QVariantMap CWQUserDialog::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("dialogType"), dialogType);
    map.insert(QStringLiteral("topTime"), topTime);
    map.insert(QStringLiteral("topFlag"), topFlag);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("dialogId"), dialogId);
    map.insert(QStringLiteral("photoResId"), photoResId);
    return map;
}

void CWQUserDialog::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    dialogId = map.value(QStringLiteral("dialogId")).toString();
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    dialogType = map.value(QStringLiteral("dialogType")).toInt();
    topFlag = map.value(QStringLiteral("topFlag")).toInt();
    topTime = map.value(QStringLiteral("topTime")).toLongLong();
    // Cleared first because a record can be filled again; bits left from an earlier map would hide
    // fields this one carries.
    absentFields = 0;
    const std::pair<const char*, Field> fields[] = { { "name", NameField }, { "photoResId", PhotoField },
        { "dialogType", TypeField }, { "topFlag", TopField } };
    // Presence is tested by key, not by value, so a topFlag of 0 in the map still counts as known.
    // A map with only dialogId and name sets 2 + 4 + 8 = 14, and has(NameField) stays true. A
    // missing topTime has no bit and just reads as 0.
    for (const auto& [key, field] : fields)
        if (!map.contains(QLatin1String(key)))
            absentFields |= field;
}

QVariantMap CWQModelSynchTopChatItemCmd::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("action"), action);
    map.insert(QStringLiteral("serverRecId"), serverRecId);
    map.insert(QStringLiteral("userDialog"), userDialog.toMap());
    return map;
}

void CWQModelSynchTopChatItemCmd::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    action = map.value(QStringLiteral("action")).toInt();
    serverRecId = map.value(QStringLiteral("serverRecId")).toLongLong();
    // Without a userDialog key this reads an empty map, so the nested fields become empty or 0 and
    // absentFields becomes 15.
    userDialog.fromMap(map.value(QStringLiteral("userDialog")).toMap());
}

QVariantMap CWQModelChatBeenReadInfo::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("dialogId"), dialogId);
    map.insert(QStringLiteral("lastReadMessageId"), lastReadMessageId);
    return map;
}

void CWQModelChatBeenReadInfo::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    dialogId = map.value(QStringLiteral("dialogId")).toString();
    lastReadMessageId = map.value(QStringLiteral("lastReadMessageId")).toLongLong();
}

QVariantMap CWQModelSpokesperson::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("userUniId"), userUniId);
    map.insert(QStringLiteral("orgId"), orgId);
    map.insert(QStringLiteral("loginName"), loginName);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("photoResId"), photoResId);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("canBeSearched"), canBeSearched);
    map.insert(QStringLiteral("isSubscribed"), isSubscribed);
    map.insert(QStringLiteral("status"), status);
    return map;
}

void CWQModelSpokesperson::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    orgId = map.value(QStringLiteral("orgId")).toULongLong();
    loginName = map.value(QStringLiteral("loginName")).toString();
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    type = map.value(QStringLiteral("type")).toInt();
    description = map.value(QStringLiteral("description")).toString();
    canBeSearched = map.value(QStringLiteral("canBeSearched")).toInt();
    isSubscribed = map.value(QStringLiteral("isSubscribed")).toInt();
    status = map.value(QStringLiteral("status")).toInt();
}

// Bit-fields take no default initialiser in the class before C++20, so they start here; one added
// to the word needs an entry too, or its value is indeterminate.
CWQModelChatItem::CWQModelChatItem()
    : sendingState(0)
    , shouldShowDraft(0)
    , forbidSmsDown(0)
    , isGroupInvite(0)
    , isStored(1)
    , hasNoticeReply(0)
{
}

QVariantMap CWQModelChatItem::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("dialogId"), dialogId);
    map.insert(QStringLiteral("dialogType"), int(dialogType));
    map.insert(QStringLiteral("headerResId"), headerResId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("searchName"), searchName);
    map.insert(QStringLiteral("lastReadChatSeverId"), lastReadChatSeverId);
    map.insert(QStringLiteral("topFlag"), int(topFlag));
    map.insert(QStringLiteral("menuJson"), menuJson);
    map.insert(QStringLiteral("msgId"), msgId);
    map.insert(QStringLiteral("lastChat"), lastChat);
    map.insert(QStringLiteral("lastTime"), lastTime);
    map.insert(QStringLiteral("contentType"), int(contentType));
    map.insert(QStringLiteral("mimeType"), mimeType);
    map.insert(QStringLiteral("extraContent"), extraContent);
    map.insert(QStringLiteral("sendingState"), int(sendingState));
    map.insert(QStringLiteral("noticeType"), int(noticeType));
    map.insert(QStringLiteral("attachmentResId"), attachmentResId);
    map.insert(QStringLiteral("unReadCount"), unReadCount);
    // A signed one-bit field holds 0 or -1, so a set flag enters the map as -1; readers must test
    // for non-zero, not for 1.
    map.insert(QStringLiteral("shouldShowDraft"), int(shouldShowDraft));
    map.insert(QStringLiteral("forbidSmsDown"), int(forbidSmsDown));
    map.insert(QStringLiteral("isGroupInvite"), int(isGroupInvite));
    return map;
}
