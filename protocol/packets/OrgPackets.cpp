/*
 * Builds the queries about an organisation's structures, members, settings and accounts, and reads
 * their replies into the packet's fields. Each constructor puts the command id in the header, and
 * each request starts from the base map. Each reply passes through the base first, which makes
 * stateCode current before it is tested. Two of the queries also register their record lists in
 * m_lists, so records can be read while the reply is still being decoded; parseResponse then adds
 * what is left in the map, or empties the lists when the reply failed.
 */
#include "protocol/packets/OrgPackets.h"

#include "core/CWQCommonText.h"
#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

// Each of these keys is used in more than one place, some both to register a list and to read it,
// so one spelling keeps the places in step.
const QString kLastQueryTime = QStringLiteral("lastQueryTime");
const QString kServerTime = QStringLiteral("serverTime");
const QString kStructIdList = QStringLiteral("structIdList");
const QString kOrgEntityList = QStringLiteral("orgEntityList");
const QString kOrgStructList = QStringLiteral("orgStructList");
const QString kOrgMemberList = QStringLiteral("orgMemberList");
const QString kOrgMember = QStringLiteral("orgMember");

} // namespace

CKLPtclQueryOrgModifiedStatus::CKLPtclQueryOrgModifiedStatus()
{
    header.ptclType = PTCL_QUERY_ORG_MODIFIED_STATUS;
}

QVariantMap CKLPtclQueryOrgModifiedStatus::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // While lastQueryTime is 0 the key is left out altogether, whereas CKLPtclQueryModifiedStruct
    // sends its 0.
    if (lastQueryTime != 0)
        map.insert(kLastQueryTime, lastQueryTime);
    return map;
}

void CKLPtclQueryOrgModifiedStatus::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // Read only after a success, so a failed reply cannot overwrite the time that was there.
    serverTime = toLongLong(reply.value(kServerTime));
    appendValues(modifyStatusList, reply.value(QStringLiteral("orgModifyStatusList")), Elements::Each);
}

CKLPtclQueryOrgDefaultData::CKLPtclQueryOrgDefaultData()
{
    header.ptclType = PTCL_QUERY_ORG_DEFAULT_DATA;
    // Added with an OR so that flags already set on the packet are kept.
    ptclFlags |= ResendOnTimeout | NoQueueExpiry | DropOnReconnect;
    // Ties each reply key to the member list that decoding fills. parseResponse must read the same
    // keys into the same lists, or records would end up in different places depending on how they
    // arrived.
    m_lists.add(kOrgEntityList, orgEntities);
    m_lists.add(kOrgStructList, orgStructs);
    m_lists.add(kOrgMemberList, orgMembers);
}

QVariantMap CKLPtclQueryOrgDefaultData::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("isLoadToRoot"), isLoadToRoot);
    return map;
}

void CKLPtclQueryOrgDefaultData::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0) {
        // Decoding may have filled the lists before the state was known, so returning alone would
        // leave records from a failed reply in the packet.
        m_lists.clear();
        return;
    }
    // The lists that decode read as it parsed are not in the map.
    appendRecords(orgEntities, reply.value(kOrgEntityList), Elements::Each);
    appendRecords(orgStructs, reply.value(kOrgStructList), Elements::Each);
    appendRecords(orgMembers, reply.value(kOrgMemberList), Elements::Each);
}

CKLPtclQueryModifiedStruct::CKLPtclQueryModifiedStruct()
{
    header.ptclType = PTCL_QUERY_MODIFIED_STRUCT;
}

QVariantMap CKLPtclQueryModifiedStruct::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kLastQueryTime, lastQueryTime);
    return map;
}

void CKLPtclQueryModifiedStruct::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    serverTime = toLongLong(reply.value(kServerTime));
    // Each element is converted to a 64-bit number and appended in the reply's order, so 5 and 9
    // are added as 5, 9. Nothing is cleared first: parsing a second reply into the same packet
    // would add to the ids of the first.
    for (const QVariant& id : toList(reply.value(QStringLiteral("orgStructIdList"))))
        orgStructIdList.append(toLongLong(id));
}

CKLPtclQueryOrgDataByStructIdList::CKLPtclQueryOrgDataByStructIdList()
{
    header.ptclType = PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST;
    // Only structures and members are registered, the two lists that parseResponse reads for this
    // command.
    m_lists.add(kOrgStructList, orgStructs);
    m_lists.add(kOrgMemberList, orgMembers);
}

QVariantMap CKLPtclQueryOrgDataByStructIdList::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // With no ids the key is absent from the request, not present with an empty list. isCascade is
    // sent either way.
    if (!structIdList.isEmpty())
        map.insert(kStructIdList, structIdList);
    map.insert(QStringLiteral("isCascade"), isCascade);
    return map;
}

void CKLPtclQueryOrgDataByStructIdList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0) {
        // As in CKLPtclQueryOrgDefaultData, records read during decoding have to be dropped once
        // the reply turns out to have failed.
        m_lists.clear();
        return;
    }
    appendRecords(orgStructs, reply.value(kOrgStructList), Elements::Each);
    appendRecords(orgMembers, reply.value(kOrgMemberList), Elements::Each);
}

CWQPtclSearchOrgMember::CWQPtclSearchOrgMember()
{
    header.ptclType = PTCL_SEARCH_ORG_MEMBER;
}

QVariantMap CWQPtclSearchOrgMember::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // An empty keyword is left out, so the request then holds just the base keys.
    if (!keyword.isEmpty())
        map.insert(QStringLiteral("keyword"), keyword);
    return map;
}

void CWQPtclSearchOrgMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // These lists are not registered in m_lists, so their records come from the map alone and the
    // early return above has nothing to clear.
    appendRecords(orgStructs, reply.value(kOrgStructList), Elements::Each);
    appendRecords(orgMembers, reply.value(kOrgMemberList), Elements::Each);
    // Read as an unsigned 64-bit number and then narrowed, which keeps the low 32 bits.
    searchUnvisibleMember = quint32(toULongLong(reply.value(QStringLiteral("searchUnvisibleMember"))));
}

CWQPtclQueryMyPayAccountList::CWQPtclQueryMyPayAccountList()
{
    header.ptclType = PTCL_QUERY_MY_PAY_ACCOUNT_LIST;
}

// The request needs nothing beyond the base map, so this command overrides only the reply side.
void CWQPtclQueryMyPayAccountList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        appendRecords(payAccounts, reply.value(QStringLiteral("payAccountList")), Elements::Each);
}

CKLPtclQueryOrgMemberByMobile::CKLPtclQueryOrgMemberByMobile()
{
    header.ptclType = PTCL_QUERY_ORG_MEMBER_BY_MOBILE;
}

CKLPtclQueryOrgMemberByMobile::~CKLPtclQueryOrgMemberByMobile()
{
    // The packet owns the record, so code that wants it beyond the packet's lifetime has to copy
    // it or take it over and null the pointer.
    delete orgMember;
}

QVariantMap CKLPtclQueryOrgMemberByMobile::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("mobile"), mobile);
    return map;
}

void CKLPtclQueryOrgMemberByMobile::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        takeRecordIfAny(orgMember, reply.value(kOrgMember));
}

CWQPtclQueryOrgConfig::CWQPtclQueryOrgConfig()
{
    header.ptclType = PTCL_QUERY_ORG_CONFIG;
}

void CWQPtclQueryOrgConfig::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        appendRecords(orgConfigs, reply.value(QStringLiteral("orgConfigList")), Elements::Each);
}

CWQPtclCountVisibleOrgMemberMobiles::CWQPtclCountVisibleOrgMemberMobiles()
{
    header.ptclType = PTCL_COUNT_VISIBLE_ORG_MEMBER_MOBILES;
}

QVariantMap CWQPtclCountVisibleOrgMemberMobiles::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("orgType"), orgType);
    // Sent even when empty, unlike in CKLPtclQueryOrgDataByStructIdList, so the server can rely on
    // the key being there.
    map.insert(kStructIdList, structIdList);
    return map;
}

void CWQPtclCountVisibleOrgMemberMobiles::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        count = toInt(reply.value(QStringLiteral("count")));
}

CKLPtclQueryOrgMemberByUserId::CKLPtclQueryOrgMemberByUserId()
{
    header.ptclType = PTCL_QUERY_ORG_MEMBER_BY_USER_ID;
}

CKLPtclQueryOrgMemberByUserId::~CKLPtclQueryOrgMemberByUserId()
{
    // Both records belong to the packet and are freed separately, as a reply may have filled
    // either one without the other.
    delete orgMember;
    delete orgStruct;
}

QVariantMap CKLPtclQueryOrgMemberByUserId::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // The server names the numeric user id "userUniId" here.
    map.insert(QStringLiteral("userUniId"), userId);
    return map;
}

void CKLPtclQueryOrgMemberByUserId::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    takeRecordIfAny(orgMember, reply.value(kOrgMember));
    takeRecordIfAny(orgStruct, reply.value(QStringLiteral("orgStruct")));
}

CWQPtclQueryMemberOrgAuthority::CWQPtclQueryMemberOrgAuthority()
{
    header.ptclType = PTCL_QUERY_MEMBER_ORG_AUTHORITY;
}

QVariantMap CWQPtclQueryMemberOrgAuthority::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    QString domain;
    // The request carries the group's number, not the dialog id. The parser also hands back the
    // domain, which is not used here.
    map.insert(QStringLiteral("qunId"), quint64(CWQCommon::parseGroupDialogId(dialogId, domain)));
    return map;
}

void CWQPtclQueryMemberOrgAuthority::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    authorityItems = toList(reply.value(QStringLiteral("authorityItems")));
}

CWQPtclQueryMyOrgManager::CWQPtclQueryMyOrgManager()
{
    header.ptclType = PTCL_QUERY_MY_ORG_MANAGER;
}

void CWQPtclQueryMyOrgManager::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The entries stay generic variants and are not turned into records, so their user has to
    // unpack them. A failed reply leaves the list as it was.
    if (stateCode == 0)
        orgStructAndMemberList = toList(reply.value(QStringLiteral("orgStructAndMemberList")));
}
