#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CWQModelCard.h"

#include <QVariant>

// Command ids of the personal card and the Pemtoware manager role.
enum CardCommand : quint32 {
    PTCL_MODIFY_CARD = 2110,
    PTCL_MODIFY_CAREER_EDUCATION = 2111,
    PTCL_MODIFY_CARD_SUMMARY = 2112,
    PTCL_GET_TARN_CARD_DETAIL = 2128,
    PTCL_QUERY_PEMTOWARE_MANAGER = 14155,
};

// Replaces the user's own card; the reply carries the card as stored.
class CWQPtclModifyCard : public CWQPtclBase {
public:
    CWQPtclModifyCard();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQModelCard card;
};

// Replaces the career and education lists of the user's card.
class CWQPtclModifyCareerEducation : public CWQPtclBase {
public:
    CWQPtclModifyCareerEducation();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    // The two lists as compact JSON text; empty unless the value is a list or a map.
    QString careerListJson() const;
    QString educationListJson() const;

    QVariant careerList;
    QVariant educationList;
};

// Replaces the summary and photos of the user's card.
class CWQPtclModifyCardSummary : public CWQPtclBase {
public:
    CWQPtclModifyCardSummary();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    // The summary as compact JSON text; empty unless the value is a map or a list.
    QString cardSummaryJson() const;

    QVariant cardSummary; // {"summary": text, "cardPhotosList": list}
};

// Fetches another person's card with their organisation memberships.
class CWQPtclGetTarnCardDetail : public CWQPtclBase {
public:
    CWQPtclGetTarnCardDetail();
    CWQPtclGetTarnCardDetail(const CWQPtclGetTarnCardDetail&) = delete;
    CWQPtclGetTarnCardDetail& operator=(const CWQPtclGetTarnCardDetail&) = delete;
    ~CWQPtclGetTarnCardDetail() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString userUniId;
    CWQModelTarnCardDetail* cardDetail = nullptr; // owned; null unless the reply carried one
};

// Asks whether the user manages the sibling product Pemtoware.
class CWQPtclQueryPemtowareManager : public CWQPtclBase {
public:
    CWQPtclQueryPemtowareManager();
    void parseResponse(const QVariantMap& reply) override;

    qint32 isPemtowareManager = 0; // non-zero: a manager
    bool sync = true; // passed on by the reply handler
};
