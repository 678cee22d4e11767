#pragma once

#include "records/CWQModelBase.h"
#include "records/CWQOwnedRecordList.h"

#include <QList>
#include <QMetaType>

// One member of a group conversation.
class CKLModelConvGroupMember : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString dialogId; // derived from qunId and the domain when read from a map
    qint32 registered = 0;
    QString loginName;
    quint64 userId = 0;
    QString userUniId;
    QString userDomain;
    QString name;
    QString englishName; // local store only
    QString position;
    QString sign;
    QString photoResId;
    qint32 status = 0; // WQ::GroupMemberStatus
    QString inviterUserUniId;
    qint32 forbidSmsDown = 0;
    qint32 gagged = 0;
    QString title;
    qint32 sequence = 0; // member lists sort ascending on it
    QString roleCode;
    quint64 qunId = 0;
    QString branchPath;
    QString company;
    quint64 id = 0; // the membership's id, the key of the stored member row
};

// A group conversation with its members, which it owns; copies are deep.
class CKLModelConvGroup : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // Deletes every member record and empties the list.
    void clearMembers();

    qint64 id = 0;
    qint32 type = 0;
    qint32 mode = 0;
    QString dialogId;
    QString name;
    QString englishName; // local store only
    QString photoResId;
    QString nameByUser;
    qint64 createTime = 0;
    qint64 creatorUserId = 0;
    QString creatorUniId;
    QString creatorLoginName;
    QString creatorName;
    qint32 vipFlag = 0;
    qint32 vipCapacity = 0;
    qint32 accountType = 0;
    qint32 maintainType = 0;
    qint32 privacyFlag = 0;
    QString payAccount;
    qint32 memberCount = 0;
    qint32 locationShareFlag = 0;
    QString sign;
    qint64 updateTime = 0; // local store only; orders the group table
    QString spNumber;
    qint64 orgId = 0;
    QString introduction;
    qint32 creatorStatus = 0;
    qint32 openFlag = 0;
    qint32 confirmFlag = 0;
    qint32 inviteEnterFlag = 0;
    // Whatever is appended here belongs to the group.
    CWQOwnedRecordList<CKLModelConvGroupMember> members;
};

// One entry of the server's group synchronisation; owns its group, which is never null.
class CKLModelSyncConvGroupCmd : public CWQModelBase {
public:
    CKLModelSyncConvGroupCmd();
    CKLModelSyncConvGroupCmd(const CKLModelSyncConvGroupCmd&) = delete;
    CKLModelSyncConvGroupCmd& operator=(const CKLModelSyncConvGroupCmd&) = delete;
    ~CKLModelSyncConvGroupCmd() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    CKLModelConvGroup* qun;
    quint32 action = 0; // WQ::SYNC_CMD_ACTION_TYPE
    qint64 clientRecID = 0;
    qint64 serverRecId = 0;
};

// A named setting of a group kept on the server, such as "mute".
class CKLModelDataItem : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString itemName;
    QString itemValue;
};

Q_DECLARE_METATYPE(CKLModelConvGroup)
Q_DECLARE_METATYPE(CKLModelConvGroupMember)
