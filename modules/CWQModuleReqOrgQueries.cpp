// The organisation module's member queries, search, department rows, authority, managers,
// configuration and pay accounts.
#include "modules/CWQModuleReqOrg.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/OrgPackets.h"
#include "records/CKLModelOrg.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQDBUIThread.h"

#include <QElapsedTimer>
#include <memory>

namespace {

// Stores the member a mobile lookup returned, then announces the outcome through notifyReply. The
// member's userUniId travels as dialogId, and an empty dialogId tells the listener that nobody was
// found.
void respMemberByMobile(CKLPtclQueryOrgMemberByMobile* packet)
{
    // A failure is told too: the search that asked shows it instead of its former results.
    QVariantMap map;
    // A reply with stateCode 0 but without a member takes the else branch too, so the orgMember
    // key is present just when a member was stored.
    if (packet->stateCode == 0 && packet->orgMember) {
        CKLOrganizaionDB::AddOrgMember(packet->uPlatId, packet->orgMember);
        map.insert(QStringLiteral("dialogId"), packet->orgMember->userUniId);
        map.insert(QStringLiteral("orgMember"), packet->orgMember->toMap());
    } else {
        map.insert(QStringLiteral("dialogId"), QString());
    }
    // The number goes back on success and failure alike, so that the asker can match the answer to
    // its search.
    map.insert(QStringLiteral("mobile"), packet->mobile);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER, map);
}

// Shares its notification with the mobile lookup, but the map holds the dialogId alone: a listener
// reads the rest from the store, which is why both records are written before the notice.
void respMemberByUserId(CKLPtclQueryOrgMemberByUserId* packet)
{
    // Unlike the mobile lookup, a failure is silent. Member and department are needed together: if
    // either is absent, neither is stored and nothing is announced.
    if (packet->stateCode != 0 || !packet->orgMember || !packet->orgStruct)
        return;
    CKLOrganizaionDB::AddOrgMember(packet->uPlatId, packet->orgMember);
    CKLOrganizaionDB::AddOrgStruct(packet->uPlatId, packet->orgStruct);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER,
        { { QStringLiteral("dialogId"), packet->orgMember->userUniId } });
}

void respSearch(CWQPtclSearchOrgMember* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    if (packet->stateCode != 0) {
        // A search that failed (timed out, refused) ends too: with its status, and no list.
        CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER,
            packet->stateCode, packet->stateDesc,
            { { QStringLiteral("keyword"), packet->keyword }, { QStringLiteral("type"), packet->type } });
        return;
    }
    // Declared outside the batch's block, because the rows are collected during the transaction
    // and sent after it has ended.
    QVariantList taken;
    {
        // The answer is stored before it is announced (the picker reads the members' places), and
        // it mostly repeats synchronised members: only what differs is written, so the commit
        // that holds the answer back stays short.
        CWQModuleTransaction batch(uPlatId);
        for (const CKLModelOrgMember* member : packet->orgMembers) {
            // A member with visibleFlag 2 is neither stored nor listed unless the packet asked for
            // such members. With searchUnvisibleMember 0 it is skipped, with 1 it is kept; other
            // flags pass either way.
            if (packet->searchUnvisibleMember != 1 && member->visibleFlag == 2)
                continue;
            // The row is appended whether or not the store needed a write, so the list holds
            // unchanged members as well.
            CKLOrganizaionDB::AddOrgMemberIfChanged(uPlatId, member);
            taken.append(member->toMap());
        }
        // Departments are stored without a visibility check and are not part of the announced
        // list; a listener has to look them up in the store.
        for (const CKLModelOrgStruct* node : packet->orgStructs)
            CKLOrganizaionDB::AddOrgStructIfChanged(uPlatId, node);
        qCDebug(vkModules) << "org member:" << packet->orgMembers.size();
        batch.commit();
    }
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER, 0,
        QString(),
        { { QStringLiteral("memberIdList"), taken }, { QStringLiteral("keyword"), packet->keyword },
            { QStringLiteral("type"), packet->type } });
}

// Replaces the platform's stored managers with those in the reply. An empty list in a successful
// reply therefore clears them, and the notification still goes out.
void respMyOrgManager(CWQPtclQueryMyOrgManager* packet)
{
    // A failed reply leaves before removeManagers, so the managers known so far stay stored.
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    {
        // Removal and refill share one transaction, so the emptied state between them is not
        // committed on its own.
        CWQModuleTransaction batch(uPlatId);
        CKLOrganizaionDB::removeManagers(uPlatId);
        // Each entry pairs one department with the list of its managers. A department with an
        // empty list is still stored, just without manager links.
        for (const QVariant& item : packet->orgStructAndMemberList) {
            const QVariantMap entry = item.toMap();
            CKLModelOrgStruct node;
            node.fromMap(entry.value(QStringLiteral("orgStruct")).toMap());
            CKLOrganizaionDB::AddOrgStruct(uPlatId, &node);
            for (const QVariant& m : entry.value(QStringLiteral("orgMemberList")).toList()) {
                CKLModelOrgMember member;
                member.fromMap(m.toMap());
                CKLOrganizaionDB::AddOrgMember(uPlatId, &member);
                // The link joins department id and member id, so a member who manages two
                // departments is linked twice, once for each entry.
                CKLOrganizaionDB::addOrgManager(uPlatId, node.id, qint64(member.memberId));
            }
        }
        batch.commit();
    }
    notifyReply(packet, WQNR::NOTIFY_REFRESH_QUERY_MY_ORG_MANAGER, QVariantMap());
}

void respPemtowareManager(CWQPtclQueryPemtowareManager* packet)
{
    // A failed query is announced as 0 but does not touch the platform's flag: if that held 1, the
    // listener is told 0 while the platform keeps 1.
    const int flag = packet->stateCode == 0 ? packet->isPemtowareManager : 0;
    if (packet->stateCode == 0)
        CWQBuilder::instance()->withPlatform(
            packet->uPlatId, [flag](CWQUniPlatManager* p) { p->_isPemtowareManager.store(flag); });
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_PEMTOWARE_MANAGER,
        { { QStringLiteral("isPemtowareManager"), flag }, { QStringLiteral("sync"), packet->sync } });
}

// Applies the reply to the builder's settings instead of sending a notification. A failed reply
// changes none of them.
void respOrgConfig(CWQPtclQueryOrgConfig* packet)
{
    if (packet->stateCode != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const quint64 uPlatId = packet->uPlatId;
    bool library = false;
    // One configuration with EnableKnowledgeBase 1 is enough, wherever it stands in the list:
    // values 1 and 0 give true, and the folder count is asked for once.
    for (const CWQModelOrgConfig* config : packet->orgConfigs)
        library = library || config->EnableKnowledgeBase == 1;
    CWQBuilder* builder = CWQBuilder::instance();
    if (library)
        builder->module<CWQModuleReqLibBase>()->queryLibbaseFolderCount(uPlatId);
    qCDebug(vkModules) << "Time respQueryOrgConfig:" << timer.elapsed();
    // The reminder settings come from the last configuration alone, not from a combination as
    // above. An empty list switches both to 0.
    const CWQModelOrgConfig* last = packet->orgConfigs.isEmpty() ? nullptr : packet->orgConfigs.last();
    builder->setEnableRemindCall(uPlatId, last ? last->EnableRemindCall : 0);
    builder->setEnableINTRemindCall(uPlatId, last ? last->EnableINTRemindCall : 0);
}

} // namespace

QVariantMap CWQModuleReqOrg::memberRow(const CKLModelOrgMember& member, bool haveBottom)
{
    return { { QStringLiteral("orgId"), quint64(member.orgId) },
        { QStringLiteral("orgMemberID"), quint64(member.memberId) },
        { QStringLiteral("photoResId"), member.photoResId },
        { QStringLiteral("registered"), member.registered }, { QStringLiteral("name"), member.name },
        { QStringLiteral("position"), member.position }, { QStringLiteral("haveBottom"), haveBottom } };
}

// True means the packet's type belongs to this group, even when the reply itself carries a
// failure. False leaves the packet untouched. The casts rely on ptclType naming the packet's real
// class.
bool CWQModuleReqOrg::handleQueryResponse(CWQPtclBase* packet)
{
    switch (packet->header.ptclType) {
    case PTCL_QUERY_ORG_MEMBER_BY_MOBILE:
        respMemberByMobile(static_cast<CKLPtclQueryOrgMemberByMobile*>(packet));
        return true;
    case PTCL_QUERY_ORG_MEMBER_BY_USER_ID:
        respMemberByUserId(static_cast<CKLPtclQueryOrgMemberByUserId*>(packet));
        return true;
    case PTCL_SEARCH_ORG_MEMBER:
        respSearch(static_cast<CWQPtclSearchOrgMember*>(packet));
        return true;
    case PTCL_COUNT_VISIBLE_ORG_MEMBER_MOBILES: {
        auto* count = static_cast<CWQPtclCountVisibleOrgMemberMobiles*>(packet);
        QVariantMap map { { QStringLiteral("structIdList"), count->structIdList } };
        // On failure the count key is left out, so a listener can tell a failed count from a count
        // of 0.
        if (count->stateCode == 0)
            map.insert(QStringLiteral("count"), count->count);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES, map);
        return true;
    }
    case PTCL_QUERY_MEMBER_ORG_AUTHORITY: {
        auto* authority = static_cast<CWQPtclQueryMemberOrgAuthority*>(packet);
        QVariantMap map { { QStringLiteral("dialogId"), authority->dialogId } };
        // Here too the missing key marks the failure; dialogId is sent in both cases to say whose
        // authority was asked for.
        if (authority->stateCode == 0)
            map.insert(QStringLiteral("authorityItems"), authority->authorityItems);
        notifyReply(packet, WQNR::NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY, map);
        return true;
    }
    case PTCL_QUERY_MY_ORG_MANAGER:
        respMyOrgManager(static_cast<CWQPtclQueryMyOrgManager*>(packet));
        return true;
    case PTCL_QUERY_PEMTOWARE_MANAGER:
        respPemtowareManager(static_cast<CWQPtclQueryPemtowareManager*>(packet));
        return true;
    case PTCL_QUERY_ORG_CONFIG:
        respOrgConfig(static_cast<CWQPtclQueryOrgConfig*>(packet));
        return true;
    case PTCL_QUERY_MY_PAY_ACCOUNT_LIST: {
        QVariantList accounts;
        for (const CWQModelPayAccount* account :
            static_cast<CWQPtclQueryMyPayAccountList*>(packet)->payAccounts)
            accounts.append(account->payAccount);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_QUERY_PAYACCOUNT_LIST,
            { { QStringLiteral("payAccount"), accounts } });
        return true;
    }
    default:
        return false;
    }
}

void CWQModuleReqOrg::queryOrgMemberByMobile(qulonglong uPlatId, const QString& mobile)
{
    auto* packet = new CKLPtclQueryOrgMemberByMobile;
    packet->mobile = mobile;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::queryOrgMemberByUserId(qulonglong uPlatId, qulonglong userId)
{
    auto* packet = new CKLPtclQueryOrgMemberByUserId;
    packet->userId = userId;
    sendToPlatform(uPlatId, packet);
}

// Answers at once from the store. With query set it also starts a card request, whose result
// cannot be in the record returned here, since that was read first.
CKLModelOrgMember* CWQModuleReqOrg::fetchOrgMemberByUserUniId(
    qulonglong uPlatId, const QString& userUniId, bool query)
{
    CKLModelOrgMember* member = CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, userUniId);
    if (query)
        getTarnCardDetail(uPlatId, userUniId);
    return member;
}

// Keyword and type come back in the notification of both a successful and a failed search, so an
// answer can be matched to the text it was asked for.
void CWQModuleReqOrg::searchOrgMember(qulonglong uPlatId, const QString& keyword, int type)
{
    auto* packet = new CWQPtclSearchOrgMember;
    packet->keyword = keyword;
    packet->type = type;
    sendToPlatform(uPlatId, packet);
}

// Only queues the work on the platform's database thread; the rows arrive later by notification.
// Without such a thread nothing is queued and no notification follows.
void CWQModuleReqOrg::getOrgStructList(qulonglong uPlatId, const QString&, bool, const QVariant& ret)
{
    // The search text and the forward use do not change the rows of a department.
    CWQDBUIThread* queries = CWQBuilder::instance()->getDBUIThread(uPlatId);
    if (!queries)
        return;
    queries->addTask(&CWQModuleReqOrg::buildOrgStructRows, quint64(uPlatId), ret.toMap());
}

// Reads the members and child departments of one department from the store and turns them into
// plain rows. It sends no request to the server.
void CWQModuleReqOrg::buildOrgStructRows(quint64 uPlatId, QVariantMap ret)
{
    // A map without structId yields 0, and the lookups then run with 0.
    const qint64 structId = ret.value(QStringLiteral("structId")).toLongLong();
    const QList<CKLModelOrgMember*> members = CKLOrganizaionDB::GetOrgMembersByStructId(uPlatId, structId);
    const QList<CKLModelOrgStruct*> departments = CKLOrganizaionDB::GetAllOrgStruct(uPlatId, structId);
    QVariantList memberRows;
    memberRows.reserve(members.size());
    for (int i = 0; i < members.size(); ++i) {
        const bool last = i == members.size() - 1;
        // Only the last member can get haveBottom, and only if departments follow. With three
        // members and two departments the row at index 2 has it; with no departments, none has.
        memberRows.append(memberRow(*members.at(i), last && !departments.isEmpty()));
    }
    QVariantList departmentRows;
    departmentRows.reserve(departments.size());
    for (const CKLModelOrgStruct* node : departments) {
        departmentRows.append(QVariantMap { { QStringLiteral("orgId"), quint64(node->orgId) },
            { QStringLiteral("structID"), quint64(node->id) }, { QStringLiteral("name"), node->name } });
    }
    // The two lists own their records. The rows hold copied values, so the records can go before
    // the notification is sent.
    qDeleteAll(members);
    qDeleteAll(departments);
    // structId is sent along because the answer is asynchronous: the receiver needs it to tell
    // which department the rows belong to.
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT, 0,
        QString(),
        { { QStringLiteral("Memberitem"), memberRows }, { QStringLiteral("Orgitem"), departmentRows },
            { QStringLiteral("structId"), quint64(structId) } });
}

void CWQModuleReqOrg::countVisibleOrgMemberMobiles(qulonglong uPlatId, const QVariantList& structIdList)
{
    auto* packet = new CWQPtclCountVisibleOrgMemberMobiles;
    packet->structIdList = structIdList;
    packet->orgType = 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::queryMemberOrgAuthority(qulonglong uPlatId, const QString& dialogId)
{
    auto* packet = new CWQPtclQueryMemberOrgAuthority;
    packet->dialogId = dialogId;
    sendToPlatform(uPlatId, packet);
}

// The reply does not add to the stored managers but replaces them, see respMyOrgManager.
void CWQModuleReqOrg::queryMyOrgManager(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryMyOrgManager);
}

// sync does not change how the request is sent here; it is kept in the packet and handed on in the
// notification.
void CWQModuleReqOrg::queryPemtowareManager(qulonglong uPlatId, bool sync)
{
    auto* packet = new CWQPtclQueryPemtowareManager;
    packet->sync = sync;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::queryOrgConfig(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryOrgConfig);
}

void CWQModuleReqOrg::queryPayAccountList(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryMyPayAccountList);
}
