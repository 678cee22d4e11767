#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQOwnedRecordList.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// Command ids of the group conversations ("qun") and their pushes.
enum GroupCommand : quint32 {
    PTCL_CONVGROUP_CREATE = 9101,
    PTCL_CONVGROUP_ADD_MEMBER = 9102,
    PTCL_CONVGROUP_EXIT = 9103,
    PTCL_CONVGROUP_REMOVE_MEMBER = 9104,
    PTCL_CONVGROUP_UPDATE = 9105,
    PTCL_CONVGROUP_DISMISS = 9106,
    PTCL_QUERY_DATA_ITEM = 9107,
    PTCL_UPDATE_DATA_ITEM = 9109,
    PTCL_CONVGROUP_SET_MANAGER = 9110,
    PTCL_QUERY_QUN_MEMBERS = 9112,
    PTCL_REPLY_INVITATION_REQUEST = 9122,
    PTCL_APPLY_QUN_OWNER = 9129,
    PTCL_SYNC_CONVGROUP = 4106,
    PTCL_CONVGROUP_NOTIFY_CREATE = 9201,
    PTCL_CONVGROUP_NOTIFY_ADD_MEMBER = 9202,
    PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT = 9203,
    PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER = 9204,
    PTCL_CONVGROUP_NOTIFY_UPDATE = 9205,
    PTCL_CONVGROUP_NOTIFY_DISMISS = 9206,
    PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBER = 9207,
    PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBERS = 9208,
};

using CKLConvGroupMemberList = CWQOwnedRecordList<CKLModelConvGroupMember>;

// Creates a group; the reply carries the new group.
class CKLPtclConvGroupCreate : public CWQPtclBase {
public:
    CKLPtclConvGroupCreate();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString name;
    QStringList userUniIdList;
    QVariantList invitedGroups;
    QString payAccount;
    quint32 accountType = 0;
    quint32 vipFlag = 0;
    quint32 vipCapacity = 0;
    quint32 mode = 0;
    quint32 creatorRole = 0;
    QString sign;
    QString smsContent;
    CKLModelConvGroup group;
};

// Adds people and whole groups to a group; the reply lists the new members.
class CKLPtclConvGroupAddMember : public CWQPtclBase {
public:
    CKLPtclConvGroupAddMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId; // for the reply handler, never sent
    QStringList userUniIdList;
    QVariantList invitedGroups;
    CKLConvGroupMemberList members;
};

// Leaves a group.
class CKLPtclConvGroupExit : public CWQPtclBase {
public:
    CKLPtclConvGroupExit();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
};

// Removes members from a group.
class CKLPtclConvGroupRemoveMember : public CWQPtclBase {
public:
    CKLPtclConvGroupRemoveMember();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    QStringList userUniIdList;
};

// Sends a group's new data.
class CKLPtclConvGroupUpdate : public CWQPtclBase {
public:
    CKLPtclConvGroupUpdate();
    QVariantMap buildRequest() override;

    CKLModelConvGroup group;
};

// Dismisses a group.
class CKLPtclConvGroupDismiss : public CWQPtclBase {
public:
    CKLPtclConvGroupDismiss();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
};

// Reads named data items of a group, such as "mute".
class CKLPtclQueryDataItem : public CWQPtclBase {
public:
    CKLPtclQueryDataItem();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    QStringList dataItemNames;
    QList<CKLModelDataItem> dataItems;
};

// Writes data items of a group.
class CKLPtclUpdateDataItem : public CWQPtclBase {
public:
    CKLPtclUpdateDataItem();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    QList<CKLModelDataItem> dataItems;
    qint32 dataType = 0; // 1 when the "mute" item is written; the reply handler acts only then
};

// Makes members managers of a group.
class CKLPtclConvGroupSetManager : public CWQPtclBase {
public:
    CKLPtclConvGroupSetManager();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    QStringList userUniIdList;
};

// Reads a group's member list.
class CKLPtclQueryQunMembers : public CWQPtclBase {
public:
    CKLPtclQueryQunMembers();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    QStringList userUniIdList; // kept for the reply handler, never sent
    CKLConvGroupMemberList members;
};

// Answers an invitation into a group.
class CKLPtclReplyInvitationRequest : public CWQPtclBase {
public:
    CKLPtclReplyInvitationRequest();
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString groupDialogId;
    qint32 reply = 0;
};

// Applies for the ownership of a group; the reply may carry the group.
class CKLPtclApplyQunOwner : public CWQPtclBase {
public:
    CKLPtclApplyQunOwner();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CKLModelConvGroup group;
    quint64 qunId = 0;
    QString groupDialogId;
};

// Synchronises the group list since a time, as a list of group commands.
class CKLPtclSyncConvGroup : public CWQPtclBase {
public:
    CKLPtclSyncConvGroup();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 lastSynchTime = 0;
    qint64 serverSynchTime = 0;
    CWQOwnedRecordList<CKLModelSyncConvGroupCmd> syncCmds;
};

// The group pushes below are created with action 2 and acknowledged with the state they carried.

// Push: a group was created with the user in it.
class CKLPtclConvGroupNotifyCreate : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyCreate();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CKLModelConvGroup group;
};

// Push: members were added to a group.
class CKLPtclConvGroupNotifyAddMember : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyAddMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QString inviterLoginName;
    CKLConvGroupMemberList members;
};

// Push: members left a group.
class CKLPtclConvGroupNotifyMemberExit : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyMemberExit();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QStringList userUniIds;
};

// Push: members were removed from a group.
class CKLPtclConvGroupNotifyRemoveMember : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyRemoveMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    QStringList removedUserUniIds;
    QString sourceUserUniId;
};

// Push: a group's data changed.
class CKLPtclConvGroupNotifyUpdate : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyUpdate();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CKLModelConvGroup group;
};

// Push: a group was dismissed.
class CKLPtclConvGroupNotifyDismiss : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyDismiss();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
};

// Push: one member's data changed.
class CKLPtclConvGroupNotifyModifyMember : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyModifyMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    CKLModelConvGroupMember member;
};

// Push: several members' data changed.
class CKLPtclConvGroupNotifyModifyMembers : public CWQPtclBase {
public:
    CKLPtclConvGroupNotifyModifyMembers();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 qunId = 0;
    CKLConvGroupMemberList members;
};
