#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelActivityInfo.h"

#include <QList>
#include <QVariant>

// Command ids of group activities such as votes.
enum ActivityCommand : quint32 {
    PTCL_JOIN_ACTIVITY = 10102,
    PTCL_END_ACTIVITY = 10103,
    PTCL_QUERY_ACTIVITY = 10104,
    PTCL_ACTIVITY_QUERY_NEW = 10105,
};

// Takes part in an activity with the chosen options.
class CKLPtclJoinActivity : public CWQPtclBase {
public:
    CKLPtclJoinActivity();
    CKLPtclJoinActivity(const CKLPtclJoinActivity&) = delete;
    CKLPtclJoinActivity& operator=(const CKLPtclJoinActivity&) = delete;
    ~CKLPtclJoinActivity() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    // Registers QList<quint64> ("QList<qulonglong>") for the queued calls that carry the
    // chosen options; safe to call more than once.
    static void registerOptionIdsType();

    quint64 activityId = 0;
    QList<quint64> optionIds;
    CKLModelActivityInfo* activity = nullptr; // owned; null unless the reply carried one
};

// Ends an activity the user started.
class CKLPtclEndActivity : public CWQPtclBase {
public:
    CKLPtclEndActivity();
    CKLPtclEndActivity(const CKLPtclEndActivity&) = delete;
    CKLPtclEndActivity& operator=(const CKLPtclEndActivity&) = delete;
    ~CKLPtclEndActivity() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 activityId = 0;
    CKLModelActivityInfo* activity = nullptr; // owned; null unless the reply carried one
};

// Reads one activity.
class CKLPtclQueryActivity : public CWQPtclBase {
public:
    CKLPtclQueryActivity();
    CKLPtclQueryActivity(const CKLPtclQueryActivity&) = delete;
    CKLPtclQueryActivity& operator=(const CKLPtclQueryActivity&) = delete;
    ~CKLPtclQueryActivity() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 activityId = 0;
    CKLModelActivityInfo* activity = nullptr; // owned; null unless the reply carried one
};

// Lists the activities of a group that are new since a time.
class CKLPtclActivityQueryNew : public CWQPtclBase {
public:
    CKLPtclActivityQueryNew();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 lastSynchTime = 0;
    quint32 count = 0;
    quint64 qunId = 0;
    quint32 category = 0;
    QVariant activitys; // the reply's list of activity maps; invalid until a successful reply
    QString groupDialogId; // never sent: the module reports the result under it
};
