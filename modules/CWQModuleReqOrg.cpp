/*
 * Requests the organisation directory from the server and keeps the local tables in step with the
 * answers. A sync asks for the own card first, then for the default data, the changed structures
 * and the configuration, and handleResponse leads each answer to its handler by protocol type. An
 * answer about changes only marks structures dirty; a later answer with the data of given
 * structures clears the marks and replaces the rows. The stored syncOrgTime links one round to the
 * next: it goes out with the query for changes and moves on once their marks are stored.
 */
#include "modules/CWQModuleReqOrg.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/OrgPackets.h"
#include "records/CKLModelOrg.h"
#include "store/CKLOrganizaionDB.h"

#include <QElapsedTimer>

namespace {

// Reports state 0 with an empty text in every case, so it may be called only after a successful
// reply; the handlers below return earlier on an error.
void notify(const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map = QVariantMap())
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId, type, 0, QString(), map);
}

// Writes each record of a reply list; the number of rows that failed.
template <typename List, typename Write> int writeAll(quint64 uPlatId, const List& list, Write write)
{
    // A write that returns 0 counts as failed, and the loop carries on after it. Three records
    // whose writes return 1, 0 and 1 give a result of 1; an empty list gives 0.
    int failed = 0;
    for (const auto* record : list)
        failed += write(uPlatId, record) == 0 ? 1 : 0;
    return failed;
}

} // namespace

void CWQModuleReqOrg::createDB()
{
    createTable<CKLOrganizaionDB>();
}

void CWQModuleReqOrg::sync(quint64 uPlatId, int type)
{
    if (type != SyncAll && type != SyncOwnCard)
        return;
    CWQBuilder* builder = CWQBuilder::instance();
    getTarnCardDetail(uPlatId, builder->getUserUniId(uPlatId));
    // The own card has been requested by now, which is all that SyncOwnCard wants. A platform with
    // this organisation id stops here as well, since it has no directory to fetch.
    if (type != SyncAll || builder->getOrgId(uPlatId) == WQ::WQORGID_VOKARA_CLOUD)
        return;
    queryOrgDefaultData(uPlatId);
    queryModifiedStruct(uPlatId);
    queryOrgConfig(uPlatId);
}

CWQPtclBase* CWQModuleReqOrg::createNotifyPacket(int)
{
    return nullptr;
}

bool CWQModuleReqOrg::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    switch (packet->header.ptclType) {
    case PTCL_QUERY_ORG_MODIFIED_STATUS:
        return true; // claimed; its answer has no effect
    case PTCL_QUERY_ORG_DEFAULT_DATA:
        respQueryOrgDefaultData(static_cast<CKLPtclQueryOrgDefaultData*>(packet));
        return true;
    case PTCL_QUERY_MODIFIED_STRUCT:
        respQueryModifiedStruct(static_cast<CKLPtclQueryModifiedStruct*>(packet));
        return true;
    case PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST:
        respQueryOrgDataByStructIdList(static_cast<CKLPtclQueryOrgDataByStructIdList*>(packet));
        return true;
    default:
        // The card handler is asked only when the query handler did not claim the packet; false
        // means that neither did.
        return handleQueryResponse(packet) || handleCardResponse(packet);
    }
}

void CWQModuleReqOrg::queryOrgDefaultData(qulonglong uPlatId)
{
    auto* packet = new CKLPtclQueryOrgDefaultData;
    packet->isLoadToRoot = 0; // the packet carries the resend flags of this request itself
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::queryModifiedStruct(qulonglong uPlatId)
{
    auto* packet = new CKLPtclQueryModifiedStruct;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Without settings for the platform the query starts from time 0.
    packet->lastQueryTime = settings ? settings->syncOrgTime() : 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::queryOrgDataByStructIdList(qulonglong uPlatId, const QVariantList& structIdList)
{
    auto* packet = new CKLPtclQueryOrgDataByStructIdList;
    packet->structIdList = structIdList;
    packet->isCascade = 0;
    sendToPlatform(uPlatId, packet);
}

// Sends the stored watermark like queryModifiedStruct does, but with another packet whose answer
// handleResponse claims without acting on it. The returned 0 says nothing about the outcome.
int CWQModuleReqOrg::SyncOrganizaion(qulonglong uPlatId)
{
    auto* packet = new CKLPtclQueryOrgModifiedStatus;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    packet->lastQueryTime = settings ? quint64(settings->syncOrgTime()) : 0;
    sendToPlatform(uPlatId, packet);
    return 0;
}

void CWQModuleReqOrg::respQueryOrgDefaultData(CKLPtclQueryOrgDefaultData* packet)
{
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    QElapsedTimer timer;
    timer.start();
    // Nothing is deleted here, so the rows that went in are kept even when others failed
    // (the table logs those): they are current data.
    CWQModuleTransaction batch(uPlatId);
    // The failures of all three lists are summed for the log line only; they do not hold back the
    // commit or the notification.
    int failed = writeAll(uPlatId, packet->orgEntities, CKLOrganizaionDB::AddOrgEntity);
    failed += writeAll(uPlatId, packet->orgStructs, CKLOrganizaionDB::AddOrgStruct);
    failed += writeAll(uPlatId, packet->orgMembers, CKLOrganizaionDB::AddOrgMember);
    batch.commit();
    qCDebug(vkModules).nospace() << "Time respQueryOrgDefaultData:" << timer.elapsed()
                                 << " entity:" << packet->orgEntities.size()
                                 << " struct:" << packet->orgStructs.size()
                                 << " member:" << packet->orgMembers.size();
    if (failed > 0)
        qCDebug(vkModules) << "respQueryOrgDefaultData rows not stored:" << failed;
    notify(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT);
}

// Reads the id list in three ways. An empty list means no change: the watermark moves to the
// server's time and nobody is notified. A single 0 marks id 0 itself. Any other list marks its
// non-zero ids in one transaction, so 0, 7, 9 marks 7 and 9.
void CWQModuleReqOrg::respQueryModifiedStruct(CKLPtclQueryModifiedStruct* packet)
{
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    const QList<qint64>& ids = packet->orgStructIdList;
    if (ids.isEmpty()) {
        if (settings)
            settings->saveSyncOrgTime(packet->serverTime);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Starts as true because the case of the single 0 has no batch whose commit could decide it.
    bool marked = true;
    if (ids.size() == 1 && ids.first() == 0) {
        CKLOrganizaionDB::markDirty(uPlatId, 0, 1);
    } else {
        CWQModuleTransaction batch(uPlatId);
        for (qint64 id : ids) {
            if (id != 0)
                CKLOrganizaionDB::markDirty(uPlatId, id, 1);
        }
        marked = batch.commit();
    }
    qCDebug(vkModules).nospace() << "Time respQueryModifiedStruct:" << timer.elapsed()
                                 << " nCount:" << ids.size();
    // The watermark moves past these changes only once their marks are stored: otherwise the
    // next query must report them again.
    if (marked && settings)
        settings->saveSyncOrgTime(packet->serverTime);
    notify(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY,
        { { QStringLiteral("modifiedCount"), ids.size() } });
}

// Replaces the stored children of the requested structures with those in the answer. Everything
// runs in one transaction that ends with the inner block, before anyone is notified.
void CWQModuleReqOrg::respQueryOrgDataByStructIdList(CKLPtclQueryOrgDataByStructIdList* packet)
{
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    bool refreshed = false;
    {
        CWQModuleTransaction batch(uPlatId);
        for (const QVariant& id : packet->structIdList) {
            const qint64 structId = qint64(id.toULongLong());
            // The children are marked for deletion before the new rows are written, and a row that
            // gets replaced loses its mark. If 6 and 7 are stored under structure 5 and the answer
            // holds only 6, then 6 is rewritten and 7 is still marked when the deletion runs.
            // Marking after the writes would delete the fresh rows too.
            CKLOrganizaionDB::markDirty(uPlatId, structId, 0);
            CKLOrganizaionDB::markChildStructsToBeDeleted(uPlatId, structId);
        }
        // A row that could not be replaced keeps its deletion mark: deleting the marked rows
        // would then drop data the server still reports. Such a batch is rolled back whole,
        // and the departments stay dirty for the next opening.
        batch.check(writeAll(uPlatId, packet->orgStructs, CKLOrganizaionDB::AddOrgStruct) == 0);
        qCDebug(vkModules) << "org struct:" << packet->orgStructs.size();
        batch.check(writeAll(uPlatId, packet->orgMembers, CKLOrganizaionDB::AddOrgMember) == 0);
        qCDebug(vkModules) << "org member:" << packet->orgMembers.size();
        CKLOrganizaionDB::removeThoseToBeDeleted(uPlatId);
        refreshed = batch.commit();
    }
    // After a rollback there is no notification, so no receiver takes the old rows for refreshed
    // ones.
    if (!refreshed) {
        qCDebug(vkModules) << "respQueryOrgDataByStructIdList not stored:" << packet->structIdList;
        return;
    }
    // Listeners get the ids of the structures received as well as those requested; the first list
    // is empty when the answer had none.
    QVariantList children;
    children.reserve(packet->orgStructs.size());
    for (const CKLModelOrgStruct* node : packet->orgStructs)
        children.append(quint64(node->id));
    notify(packet, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL,
        { { QStringLiteral("listChildStructId"), children },
            { QStringLiteral("listStructId"), packet->structIdList } });
}
