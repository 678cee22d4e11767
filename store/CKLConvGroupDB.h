#pragma once

#include "store/CWQBaseDB.h"

#include <QList>
#include <QString>
#include <QVariantList>

class CKLModelConvGroup;
class CKLModelConvGroupMember;
class CWQModelCard;

// The user's group conversations (table conv_group) and their members (table conv_group_member).
// A member who left stays stored with status 1 and counts as a member for nothing. Records
// returned are new and owned by the caller.
class CKLConvGroupDB : public CWQBaseDB {
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // 0 when the group is not stored.
    static qint64 GetConvGroupCreateTime(quint64 uPlatId, const QString& dialogId);
    // Replaces the group's row and lists it in the conversation list. A group without a create
    // time gets the current time; one without an update time gets its create time. Both stay in
    // the record.
    static void addConvGroup(quint64 uPlatId, CKLModelConvGroup* group);
    // Changes a stored group (never adds one) and refreshes its conversation-list row.
    static void updateConvGroup(quint64 uPlatId, const CKLModelConvGroup* group);
    // The group with its members, messages, group files and conversation-list row, all or none;
    // inside a caller's transaction it becomes part of it.
    static void removeConvGroup(quint64 uPlatId, const QString& dialogId);

    // Replaces the row of the same group and user; a member with id 0 is not stored.
    static void addMember(quint64 uPlatId, const CKLModelConvGroupMember* member);
    static void updateMemberStatus(quint64 uPlatId, const QString& dialogId, QString userUniId, int status);
    // Marks the member as left; the row stays.
    static void removeMemberByUserUniId(quint64 uPlatId, const QString& dialogId, const QString& userUniId);
    static void updateForbidSmsDown(
        quint64 uPlatId, const QString& dialogId, const QString& userUniId, int forbidSmsDown);
    // The signed-in user's picture and signature in every group at once.
    static void updatePhotoAndSign(quint64 uPlatId, const CWQModelCard& card);

    static CKLModelConvGroup* readConvGroup(const QSqlRecord& row);
    static CKLModelConvGroupMember* readMember(const QSqlRecord& row);
    // With its visible members (normal and invited), by sequence.
    static CKLModelConvGroup* getGroupInfo(quint64 uPlatId, const QString& dialogId);
    static CKLModelConvGroup* getGroupInfoOnly(quint64 uPlatId, const QString& dialogId);
    static QList<CKLModelConvGroupMember*> getGroupMembers(quint64 uPlatId, const QString& dialogId);
    // Creator or manager who has not left the group.
    static bool isGroupManager(quint64 uPlatId, const QString& dialogId, const QString& userUniId);
    // The user's row whatever its status; the user comes before the group.
    static CKLModelConvGroupMember* getMemberByUserUniId(
        quint64 uPlatId, const QString& userUniId, const QString& dialogId);
    // The caller holds the context's mutex.
    static CKLModelConvGroupMember* getMemberByUserUniId_unsafe(
        dbContext* context, const QString& userUniId, const QString& dialogId);
    static QString getCreatorName_unsafe(dbContext* context, const QString& dialogId);
    static int getGroupMemberCount(quint64 uPlatId, const QString& dialogId);
    // Normal members whose name's pinyin contains the key's (taken literally), one column map each.
    static QVariantList searchMemberByGroupID(quint64 uPlatId, const QString& dialogId, const QString& key);
    // Whether the group's messages count for the user's unread total: the user is a member who has
    // not left and has not muted the group.
    static bool countsForUnread(quint64 uPlatId, const QString& userUniId, const QString& dialogId);
};
