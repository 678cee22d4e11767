#pragma once

#include "protocol/CWQPtclBase.h"
#include "protocol/packets/PacketFields.h"
#include "records/CKLModelOrg.h"
#include "records/CWQOwnedRecordList.h"

#include <QList>
#include <QVariantList>

// Command ids of the organisation directory.
enum OrgCommand : quint32 {
    PTCL_QUERY_ORG_MODIFIED_STATUS = 14102,
    PTCL_QUERY_ORG_DEFAULT_DATA = 14127,
    PTCL_QUERY_MODIFIED_STRUCT = 14128,
    PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST = 14129,
    PTCL_SEARCH_ORG_MEMBER = 14130,
    PTCL_QUERY_MY_PAY_ACCOUNT_LIST = 14131,
    PTCL_QUERY_ORG_MEMBER_BY_MOBILE = 14136,
    PTCL_QUERY_ORG_CONFIG = 14142,
    PTCL_COUNT_VISIBLE_ORG_MEMBER_MOBILES = 14148,
    PTCL_QUERY_ORG_MEMBER_BY_USER_ID = 14150,
    PTCL_QUERY_MEMBER_ORG_AUTHORITY = 14151,
    PTCL_QUERY_MY_ORG_MANAGER = 14152,
};

using CKLOrgEntityList = CWQOwnedRecordList<CKLModelOrgEntity>;
using CKLOrgStructList = CWQOwnedRecordList<CKLModelOrgStruct>;
using CKLOrgMemberList = CWQOwnedRecordList<CKLModelOrgMember>;

// Which parts of the user's organisations changed since a time.
class CKLPtclQueryOrgModifiedStatus : public CWQPtclBase {
public:
    CKLPtclQueryOrgModifiedStatus();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 lastQueryTime = 0;
    QList<CKLModelOrgModifyStatus> modifyStatusList;
    qint64 serverTime = 0;
};

// The organisation entities, tree nodes and members that the synchronisation loads.
class CKLPtclQueryOrgDefaultData : public CWQPtclBase {
public:
    CKLPtclQueryOrgDefaultData();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint32 isLoadToRoot = 0;
    CKLOrgEntityList orgEntities;
    CKLOrgStructList orgStructs;
    CKLOrgMemberList orgMembers;

protected:
    // The whole directory comes in one reply: its lists are read as they are parsed.
    PacketFields::ReplyLists* replyLists() override { return &m_lists; }

private:
    PacketFields::ReplyLists m_lists;
};

// The ids of the tree nodes changed since a time.
class CKLPtclQueryModifiedStruct : public CWQPtclBase {
public:
    CKLPtclQueryModifiedStruct();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 lastQueryTime = 0;
    QList<qint64> orgStructIdList;
    qint64 serverTime = 0;
};

// The nodes and members under the given nodes.
class CKLPtclQueryOrgDataByStructIdList : public CWQPtclBase {
public:
    CKLPtclQueryOrgDataByStructIdList();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QVariantList structIdList;
    qint32 isCascade = 0;
    CKLOrgStructList orgStructs;
    CKLOrgMemberList orgMembers;

protected:
    // A cascade holds whole subtrees.
    PacketFields::ReplyLists* replyLists() override { return &m_lists; }

private:
    PacketFields::ReplyLists m_lists;
};

// Searches the directory for members by a keyword.
class CWQPtclSearchOrgMember : public CWQPtclBase {
public:
    CWQPtclSearchOrgMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CKLOrgStructList orgStructs;
    CKLOrgMemberList orgMembers;
    QString keyword;
    quint32 searchUnvisibleMember = 0;
    qint32 type = 0; // the caller's search type, for the reply handler; never sent
};

// The user's pay accounts.
class CWQPtclQueryMyPayAccountList : public CWQPtclBase {
public:
    CWQPtclQueryMyPayAccountList();
    void parseResponse(const QVariantMap& reply) override;

    CWQOwnedRecordList<CWQModelPayAccount> payAccounts;
};

// Looks a member up by mobile number.
class CKLPtclQueryOrgMemberByMobile : public CWQPtclBase {
public:
    CKLPtclQueryOrgMemberByMobile();
    CKLPtclQueryOrgMemberByMobile(const CKLPtclQueryOrgMemberByMobile&) = delete;
    CKLPtclQueryOrgMemberByMobile& operator=(const CKLPtclQueryOrgMemberByMobile&) = delete;
    ~CKLPtclQueryOrgMemberByMobile() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString mobile;
    CKLModelOrgMember* orgMember = nullptr; // owned; null unless the reply found one
};

// The configuration of the user's organisations.
class CWQPtclQueryOrgConfig : public CWQPtclBase {
public:
    CWQPtclQueryOrgConfig();
    void parseResponse(const QVariantMap& reply) override;

    CWQOwnedRecordList<CWQModelOrgConfig> orgConfigs;
};

// How many member mobiles under the given nodes the user may see.
class CWQPtclCountVisibleOrgMemberMobiles : public CWQPtclBase {
public:
    CWQPtclCountVisibleOrgMemberMobiles();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QVariantList structIdList;
    qint32 orgType = 0;
    qint32 count = 0;
};

// Looks a member up by user id, with the member's node.
class CKLPtclQueryOrgMemberByUserId : public CWQPtclBase {
public:
    CKLPtclQueryOrgMemberByUserId();
    CKLPtclQueryOrgMemberByUserId(const CKLPtclQueryOrgMemberByUserId&) = delete;
    CKLPtclQueryOrgMemberByUserId& operator=(const CKLPtclQueryOrgMemberByUserId&) = delete;
    ~CKLPtclQueryOrgMemberByUserId() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 userId = 0;
    CKLModelOrgMember* orgMember = nullptr; // owned; null unless the reply carried one
    CKLModelOrgStruct* orgStruct = nullptr; // owned; null unless the reply carried one
};

// The user's authority items in the organisation of a group.
class CWQPtclQueryMemberOrgAuthority : public CWQPtclBase {
public:
    CWQPtclQueryMemberOrgAuthority();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString dialogId; // the group's dialog id; its number is sent
    QVariantList authorityItems;
};

// The organisation nodes and members that the user manages.
class CWQPtclQueryMyOrgManager : public CWQPtclBase {
public:
    CWQPtclQueryMyOrgManager();
    void parseResponse(const QVariantMap& reply) override;

    QVariantList orgStructAndMemberList;
};
