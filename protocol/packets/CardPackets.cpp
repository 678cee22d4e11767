/*
 * Builds the requests and reads the replies for the personal card and one role query. Each
 * constructor puts its command id in the header, buildRequest adds the packet's own keys to the
 * map begun by CWQPtclBase, and parseResponse runs the base parse before it takes its own fields.
 * In the modify packets one field serves both directions: it holds what is sent and is then
 * overwritten from the reply, so a caller that still needs the sent value must copy it first.
 */
#include "protocol/packets/CardPackets.h"

#include "core/CWQJsonWriter.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

const QString kCard = QStringLiteral("card");
const QString kCareerList = QStringLiteral("careerList");
const QString kEducationList = QStringLiteral("educationList");
const QString kCardSummary = QStringLiteral("cardSummary");

} // namespace

CWQPtclModifyCard::CWQPtclModifyCard()
{
    header.ptclType = PTCL_MODIFY_CARD;
}

QVariantMap CWQPtclModifyCard::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kCard, card.toMap());
    return map;
}

void CWQPtclModifyCard::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // On failure the card keeps the values that were sent, and the login mobile is not filled in
    // either. The test has to follow the base parse, which reads the reply's state.
    if (stateCode != 0)
        return;
    card.fromMap(toMap(reply.value(kCard)));
    // The server may leave the mobile out of the user's own card.
    if (card.mobile.isEmpty())
        card.mobile = CWQSettingsGlobal::instance()->getLoginMobile();
}

CWQPtclModifyCareerEducation::CWQPtclModifyCareerEducation()
{
    header.ptclType = PTCL_MODIFY_CAREER_EDUCATION;
}

QVariantMap CWQPtclModifyCareerEducation::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // Both lists go out in each request. An unset QVariant converts to an empty list, so a caller
    // that fills only careerList sends an empty educationList with it.
    map.insert(kCareerList, careerList.toList());
    map.insert(kEducationList, educationList.toList());
    return map;
}

void CWQPtclModifyCareerEducation::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // There is no state check here, and value() gives an invalid QVariant for a missing key. A
    // reply without careerList therefore wipes the list that was sent, and careerListJson() then
    // returns empty text.
    careerList = reply.value(kCareerList);
    educationList = reply.value(kEducationList);
}

QString CWQPtclModifyCareerEducation::careerListJson() const
{
    return CWQJsonWriter::compactText(careerList);
}

QString CWQPtclModifyCareerEducation::educationListJson() const
{
    return CWQJsonWriter::compactText(educationList);
}

CWQPtclModifyCardSummary::CWQPtclModifyCardSummary()
{
    header.ptclType = PTCL_MODIFY_CARD_SUMMARY;
}

QVariantMap CWQPtclModifyCardSummary::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kCardSummary, cardSummary.toMap());
    return map;
}

void CWQPtclModifyCardSummary::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    cardSummary = reply.value(kCardSummary);
}

QString CWQPtclModifyCardSummary::cardSummaryJson() const
{
    return CWQJsonWriter::compactText(cardSummary);
}

CWQPtclGetTarnCardDetail::CWQPtclGetTarnCardDetail()
{
    header.ptclType = PTCL_GET_TARN_CARD_DETAIL;
}

CWQPtclGetTarnCardDetail::~CWQPtclGetTarnCardDetail()
{
    delete cardDetail;
}

QVariantMap CWQPtclGetTarnCardDetail::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("userUniId"), userUniId);
    return map;
}

void CWQPtclGetTarnCardDetail::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // After a failed reply this is not reached, so on a fresh packet cardDetail is still null and
    // the handler must test it before use.
    takeRecordIfAny(cardDetail, reply.value(QStringLiteral("tarnCardDetail")));
}

CWQPtclQueryPemtowareManager::CWQPtclQueryPemtowareManager()
{
    header.ptclType = PTCL_QUERY_PEMTOWARE_MANAGER;
}

void CWQPtclQueryPemtowareManager::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    isPemtowareManager = toInt(reply.value(QStringLiteral("isPemtowareManager")));
}
