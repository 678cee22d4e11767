#pragma once

#include "records/CWQModelBase.h"
#include "records/CWQOwnedRecordList.h"
#include <QMetaType>

// One option of a choice question.
class CWQModelNoticeOption : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString content;
    QString resId;
    QString resourceName;
    QString resourceMimeType;
    qint64 id = 0;
    qint32 joinCount = 0;
};

// One question of a notice; owns its options, and a copy owns copies of them.
class CWQModelNoticeTopic : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    // Replaces the options only when the map carries a non-empty "optionList".
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    QString content;
    qint32 type = 0;
    qint32 voteLimit = 0;
    qint32 joinCount = 0;
    CWQOwnedRecordList<CWQModelNoticeOption> optionList;
};

// A notice; owns its questions, and a copy owns copies of them.
class CWQModelNoticeEntity : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // Takes the counters and times a refreshed copy of this notice carries; the questions stay.
    void updateFrom(const CWQModelNoticeEntity& other);
    void clearTopicList();
    // An empty list leaves the questions as they are.
    void setTopicList(const QVariantList& topicMaps);

    QString noticeUniId;
    QString uuid;
    QString title;
    QString content;
    QString resId;
    QString resourceName;
    QString resourceMimeType;
    QString creatorUniId;
    qint64 noticeId = 0;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
    qint64 lastReplyTime = 0;
    qint64 lastConfirmTime = 0;
    qint64 sortedTime = 0;
    // -1 until the user is found to be a receiver.
    qint32 selfMemberStatus = -1;
    qint32 status = 0;
    qint32 realName = 0;
    qint32 topicCount = 0;
    qint32 receiverMemberCount = 0;
    qint32 confirmCount = 0;
    qint32 replyCount = 0;
    qint32 readReplyCount = 0;
    qint32 attachmentType = 0;
    CWQOwnedRecordList<CWQModelNoticeTopic> topicList;
};

// One person's membership of a notice, as creator or receiver.
class CWQModelNoticeMember : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString noticeUniId;
    QString userUniId;
    QString roleCode;
    QString name;
    QString photoResId;
    QString position;
    QString orgName;
    QString branchPath;
    QString company;
    qint64 id = 0;
    qint64 noticeId = 0;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
    qint32 status = 0;
    qint32 isLocalServer = 1;
    qint32 creator = 0;
};

// A notice with its creator and the user's own membership; owns all three.
class CWQModelNoticDetail : public CWQModelBase {
public:
    // withoutSelf leaves the own membership to be made when a map brings one.
    explicit CWQModelNoticDetail(bool withoutSelf = false);
    CWQModelNoticDetail(const CWQModelNoticDetail&) = delete;
    CWQModelNoticDetail& operator=(const CWQModelNoticDetail&) = delete;
    ~CWQModelNoticDetail() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    CWQModelNoticeEntity* noticeEntity = nullptr;
    CWQModelNoticeMember* creatorMember = nullptr;
    CWQModelNoticeMember* selfMember = nullptr;
};

// One entry of the notice synchronisation; owns its detail.
class CWQModelSynchNoticeCmd : public CWQModelBase {
public:
    CWQModelSynchNoticeCmd();
    CWQModelSynchNoticeCmd(const CWQModelSynchNoticeCmd&) = delete;
    CWQModelSynchNoticeCmd& operator=(const CWQModelSynchNoticeCmd&) = delete;
    ~CWQModelSynchNoticeCmd() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    CWQModelNoticDetail* noticeDetail = nullptr;
    qint32 action = 0;
};

// One reply to a notice; owns the replying member's record.
class CWQModelNoticeReply : public CWQModelBase {
public:
    CWQModelNoticeReply();
    CWQModelNoticeReply(const CWQModelNoticeReply&) = delete;
    CWQModelNoticeReply& operator=(const CWQModelNoticeReply&) = delete;
    ~CWQModelNoticeReply() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    qint64 createTime = 0;
    QString content;
    CWQModelNoticeMember* noticeMember = nullptr;
};

// One member's answer to one question; owns the member's record, and a copy owns a copy of it
// (a copy that took the source's member would leave the source's holder a null member behind
// its back; the copy's holder sees the same values either way).
class CWQModelNoticeTopicRecord : public CWQModelBase {
public:
    CWQModelNoticeTopicRecord();
    CWQModelNoticeTopicRecord(const CWQModelNoticeTopicRecord& other);
    CWQModelNoticeTopicRecord& operator=(const CWQModelNoticeTopicRecord& other);
    ~CWQModelNoticeTopicRecord() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString content;
    qint64 id = 0;
    qint64 topicId = 0;
    qint64 createTime = 0;
    CWQModelNoticeMember* noticeMember = nullptr;
    QList<qint64> checkOptionIdList;
};

typedef QList<CWQModelNoticeTopicRecord*> LIST_NOTICETOPIC_RECORD;

Q_DECLARE_METATYPE(CWQModelNoticeEntity)
Q_DECLARE_METATYPE(CWQModelNoticeMember)
Q_DECLARE_METATYPE(CWQModelNoticeEntity*)
Q_DECLARE_METATYPE(CWQModelNoticeMember*)
Q_DECLARE_METATYPE(CWQModelNoticDetail*)
