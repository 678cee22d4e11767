#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

#include <QVariant>

class CKLModelOrgMember;
class CKLPtclQueryModifiedStruct;
class CKLPtclQueryOrgDataByStructIdList;
class CKLPtclQueryOrgDefaultData;

// Module 3: each platform's copy of the organisation directory (entity, department tree,
// member places, managers), member queries and search, authority, configuration and the
// personal cards. Keeps no state between calls: a reply handler finds the request's values in
// the reply packet. Takes no pushes: directory changes come only through these queries.
//
// The directory is fetched in bulk (the default data, one transaction), then kept current by
// marking the departments that changed since the watermark syncOrgTime dirty; a view refreshes
// a dirty department when it opens it. A failed, lost or broken answer (offline -12, -209, a
// body that does not decode) writes nothing, keeps the marks and the watermark where they
// were, and deletes nothing.
class CWQModuleReqOrg : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_ORG;

    void createDB() override;
    // Types 0 and 4: the own card; type 0 on a platform with a directory also the default
    // data, the changed departments and the configuration, in that order.
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Directory synchronisation.
    Q_INVOKABLE void queryOrgDefaultData(qulonglong uPlatId);
    Q_INVOKABLE void queryModifiedStruct(qulonglong uPlatId);
    Q_INVOKABLE void queryOrgDataByStructIdList(qulonglong uPlatId, const QVariantList& structIdList);
    Q_INVOKABLE int SyncOrganizaion(qulonglong uPlatId);

    // Member queries, search, authority and configuration.
    Q_INVOKABLE void queryOrgMemberByMobile(qulonglong uPlatId, const QString& mobile);
    Q_INVOKABLE void queryOrgMemberByUserId(qulonglong uPlatId, qulonglong userId);
    // The stored member of that user (the caller owns it), or null; query also asks for the card.
    Q_INVOKABLE CKLModelOrgMember* fetchOrgMemberByUserUniId(
        qulonglong uPlatId, const QString& userUniId, bool query);
    Q_INVOKABLE void searchOrgMember(qulonglong uPlatId, const QString& keyword, int type);
    // The rows of the department "structId" of ret, built on the local-query thread (3017).
    Q_INVOKABLE void getOrgStructList(
        qulonglong uPlatId, const QString& searchText, bool forwardUsage, const QVariant& ret);
    Q_INVOKABLE void countVisibleOrgMemberMobiles(qulonglong uPlatId, const QVariantList& structIdList);
    Q_INVOKABLE void queryMemberOrgAuthority(qulonglong uPlatId, const QString& dialogId);
    Q_INVOKABLE void queryMyOrgManager(qulonglong uPlatId);
    Q_INVOKABLE void queryPemtowareManager(qulonglong uPlatId, bool sync = true);
    Q_INVOKABLE void queryOrgConfig(qulonglong uPlatId);
    Q_INVOKABLE void queryPayAccountList(qulonglong uPlatId);

    // Personal cards.
    Q_INVOKABLE void getTarnCardDetail(qulonglong uPlatId, const QString& userUniId);
    // The own card's changes. Each answer carries the caller's reqTag (never sent to the
    // server) as "reqTag", so the window that asked knows the answer for its own.
    // modifyCard starts from the stored own card; without one, a card holding only the own
    // user id.
    Q_INVOKABLE void modifyCard(qulonglong uPlatId, const QString& photoResId, const QString& sign,
        const QString& reqTag = QString());
    Q_INVOKABLE void modifyCardSummary(qulonglong uPlatId, const QVariant& strSummary,
        const QVariant& listPhotos, const QString& reqTag = QString());
    Q_INVOKABLE void modifyCardResume(qulonglong uPlatId, const QVariant& cardCareerObj,
        const QVariant& cardEduObj, const QString& reqTag = QString());

    // The rows of one department as getOrgStructList notifies them (runs on the local-query thread).
    static void buildOrgStructRows(quint64 uPlatId, QVariantMap ret);
    // A member as a row of the organisation browser.
    static QVariantMap memberRow(const CKLModelOrgMember& member, bool haveBottom);

private:
    void respQueryOrgDefaultData(CKLPtclQueryOrgDefaultData* packet);
    void respQueryModifiedStruct(CKLPtclQueryModifiedStruct* packet);
    void respQueryOrgDataByStructIdList(CKLPtclQueryOrgDataByStructIdList* packet);
    // Member queries and configuration (CWQModuleReqOrgQueries.cpp).
    bool handleQueryResponse(CWQPtclBase* packet);
    // Cards (CWQModuleReqOrgCards.cpp).
    bool handleCardResponse(CWQPtclBase* packet);
};
