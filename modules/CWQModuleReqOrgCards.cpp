// The organisation module's personal cards: a user's card with the user's places, and the
// signed-in user's changes to photo and signature, summary and résumé.
#include "modules/CWQModuleReqOrg.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleTransaction.h"
#include "protocol/packets/CardPackets.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <memory>

namespace {

// One key for all three change replies, so a window can look for its tag in the same way whichever
// change it sent.
const QString kReqTag = QStringLiteral("reqTag");

// Stores the card with the user's places, then notifies. The user id is in the map even after a
// failure, so the asker can match the answer; "orgCard" and "orgMembers" appear only when a card
// arrived.
void respCardDetail(CWQPtclGetTarnCardDetail* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    QVariantMap map { { QStringLiteral("userUniId"), packet->userUniId } };
    if (packet->stateCode == 0 && packet->cardDetail) {
        CWQModelTarnCardDetail* detail = packet->cardDetail;
        {
            // The card and the places go in as one transaction, which ends with this block, before
            // the notification is sent.
            CWQModuleTransaction batch(uPlatId);
            CKLOrganizaionDB::addCard(uPlatId, &detail->userCard);
            for (const CKLModelOrgMember& member : qAsConst(detail->orgMemberList))
                CKLOrganizaionDB::AddOrgMember(uPlatId, &member);
            batch.commit();
        }
        // The card and the members are put into the map as values, so receivers hold nothing that
        // points into the packet.
        QVariantList members;
        members.reserve(detail->orgMemberList.size());
        for (const CKLModelOrgMember& member : qAsConst(detail->orgMemberList))
            members.append(QVariant::fromValue(member));
        map.insert(QStringLiteral("orgCard"), QVariant::fromValue(detail->userCard));
        map.insert(QStringLiteral("orgMembers"), members);
    }
    notifyReply(packet, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, map);
}

void respModifyCard(CWQPtclModifyCard* packet)
{
    // Only the server's card is written: a refused change leaves the head and sign it kept,
    // in the organisation, every group and the contacts alike.
    const quint64 uPlatId = packet->uPlatId;
    const CWQModelCard& card = packet->card;
    // The photo is kept in three places, and all of them are updated so that they do not show
    // different pictures. The contacts take only the photo, without the signature.
    if (packet->stateCode == 0) {
        CKLOrganizaionDB::updatePhotoAndSign(uPlatId, card.photoResId, card.sign);
        CKLConvGroupDB::updatePhotoAndSign(uPlatId, card);
        CWQContactDB::updateContactPhoto(
            uPlatId, CWQBuilder::instance()->getUserUniId(uPlatId), card.photoResId);
    }
    // The packet's card is sent along whatever the state code, so a receiver must look at the
    // state before treating it as the accepted card.
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD,
        { { QStringLiteral("orgCard"), QVariant::fromValue(card) }, { kReqTag, packet->reqTag } });
}

// After a failure the map holds the request tag alone, and the stored texts stay untouched.
void respModifyResume(CWQPtclModifyCareerEducation* packet)
{
    QVariantMap map;
    if (packet->stateCode == 0) {
        // Each list is turned into JSON once, so the table and the notification carry the same
        // text.
        const QString careers = packet->careerListJson();
        const QString education = packet->educationListJson();
        CKLOrganizaionDB::updateCareerEducation(packet->uPlatId, careers, education);
        map = { { QStringLiteral("userUniId"), CWQBuilder::instance()->getCurrentUserUniId() },
            { QStringLiteral("CareerList"), careers }, { QStringLiteral("EduList"), education } };
    }
    map.insert(kReqTag, packet->reqTag);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION, map);
}

// Works like the résumé reply: on success one JSON text goes to both the table and the listeners,
// and the tag is added in either case.
void respModifySummary(CWQPtclModifyCardSummary* packet)
{
    QVariantMap map;
    if (packet->stateCode == 0) {
        const QString summary = packet->cardSummaryJson();
        CKLOrganizaionDB::updateCardSummary(packet->uPlatId, summary);
        map = { { QStringLiteral("userUniId"), CWQBuilder::instance()->getCurrentUserUniId() },
            { QStringLiteral("Summary"), summary } };
    }
    // Inserted after the branch because the assignment above replaces the whole map and would drop
    // a tag set earlier.
    map.insert(kReqTag, packet->reqTag);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY, map);
}

} // namespace

// Returns false for a type that is not about cards, which handleResponse passes on as its own
// result.
bool CWQModuleReqOrg::handleCardResponse(CWQPtclBase* packet)
{
    switch (packet->header.ptclType) {
    case PTCL_GET_TARN_CARD_DETAIL:
        respCardDetail(static_cast<CWQPtclGetTarnCardDetail*>(packet));
        return true;
    case PTCL_MODIFY_CARD:
        respModifyCard(static_cast<CWQPtclModifyCard*>(packet));
        return true;
    case PTCL_MODIFY_CAREER_EDUCATION:
        respModifyResume(static_cast<CWQPtclModifyCareerEducation*>(packet));
        return true;
    case PTCL_MODIFY_CARD_SUMMARY:
        respModifySummary(static_cast<CWQPtclModifyCardSummary*>(packet));
        return true;
    default:
        return false;
    }
}

void CWQModuleReqOrg::getTarnCardDetail(qulonglong uPlatId, const QString& userUniId)
{
    auto* packet = new CWQPtclGetTarnCardDetail;
    packet->userUniId = userUniId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::modifyCard(
    qulonglong uPlatId, const QString& photoResId, const QString& sign, const QString& reqTag)
{
    const QString self = CWQBuilder::instance()->getUserUniId(uPlatId);
    auto* packet = new CWQPtclModifyCard;
    // The card returned belongs to this method and is freed at its end; the packet gets a copy.
    // Starting from the stored card keeps its other fields in the request.
    std::unique_ptr<CWQModelCard> stored(CKLOrganizaionDB::getCard(uPlatId, self));
    if (stored)
        packet->card = *stored;
    else
        packet->card.userUniId = self; // no card answered yet: only what changes
    // Both values are overwritten without a check for empty strings. A caller who changes only the
    // photo must therefore pass the current signature too, or the request goes out with an empty
    // one.
    packet->card.photoResId = photoResId;
    packet->card.sign = sign;
    packet->reqTag = reqTag;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::modifyCardSummary(
    qulonglong uPlatId, const QVariant& strSummary, const QVariant& listPhotos, const QString& reqTag)
{
    auto* packet = new CWQPtclModifyCardSummary;
    // An invalid value turns into an empty string or an empty list, so both keys are in the
    // request even if the caller gave only one of them.
    packet->cardSummary = QVariantMap { { QStringLiteral("summary"), strSummary.toString() },
        { QStringLiteral("cardPhotosList"), listPhotos.toList() } };
    packet->reqTag = reqTag;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqOrg::modifyCardResume(
    qulonglong uPlatId, const QVariant& cardCareerObj, const QVariant& cardEduObj, const QString& reqTag)
{
    // With neither part given no request is sent, and so no notification comes back for the tag.
    if (!cardCareerObj.isValid() && !cardEduObj.isValid())
        return;
    auto* packet = new CWQPtclModifyCareerEducation;
    // A part that is not given becomes an empty list. Two careers and no education send a
    // careerList of two entries and an empty educationList, and a successful reply then writes
    // both parts to the store.
    packet->careerList = cardCareerObj.isValid() ? cardCareerObj.toList() : QVariantList();
    packet->educationList = cardEduObj.isValid() ? cardEduObj.toList() : QVariantList();
    packet->reqTag = reqTag;
    sendToPlatform(uPlatId, packet);
}
