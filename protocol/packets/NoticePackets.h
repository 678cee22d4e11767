#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CWQOwnedRecordList.h"
#include "records/NoticeRecords.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Command ids of the notice service; the call reminder lives outside the notice block.
enum NoticeCommand : quint32 {
    PTCL_SEND_NOTICE = 3002101,
    PTCL_SYNCH_NOTICE = 3002102,
    PTCL_QUERY_NOTICE_DETAIL = 3002103,
    PTCL_QUERY_NOTICE_REPLY = 3002104,
    PTCL_QUERY_NOTICE_MEMBER = 3002105,
    PTCL_QUERY_NOTICE_TOPIC_RECORD = 3002107,
    PTCL_MANAGE_NOTICE = 3002108,
    PTCL_JOIN_NOTICE = 3002109,
    PTCL_REPLY_NOTICE = 3002110,
    PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE = 3002112,
    PTCL_REMIND_CALL_REQUEST = 15117,
};

// Base of the notice requests: every one names the notice service's application code.
class CWQPtclNoticeBase : public CWQPtclBase {
public:
    QVariantMap buildRequest() override;

protected:
    explicit CWQPtclNoticeBase(quint32 command);
};

// Base of the requests about one notice: sends its id, and its domain as the record domain.
class CWQPtclNoticeUniIdBase : public CWQPtclNoticeBase {
public:
    QVariantMap buildRequest() override;

    QString noticeUniId; // "<notice id>@<record domain>"

protected:
    explicit CWQPtclNoticeUniIdBase(quint32 command);
    // The id part of noticeUniId, 0 when it is not a number.
    quint64 noticeIdPart() const;
};

// Fetches the notice changes since the last synchronisation.
class CWQPtclSynchNotice : public CWQPtclNoticeBase {
public:
    CWQPtclSynchNotice();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 lastQueryTime = 0;
    qint64 serverTime = 0;
    CWQOwnedRecordList<CWQModelSynchNoticeCmd> synchNoticeCmds;
};

// Publishes a new notice to members and groups.
class CWQPtclSendNotice : public CWQPtclNoticeBase {
public:
    CWQPtclSendNotice();
    CWQPtclSendNotice(const CWQPtclSendNotice&) = delete;
    CWQPtclSendNotice& operator=(const CWQPtclSendNotice&) = delete;
    ~CWQPtclSendNotice() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QStringList userUniIdList;
    QVariantList invitedGroups;
    CWQModelNoticeEntity* noticeEntity = nullptr; // owned; the notice to send
    CWQModelNoticDetail* noticeDetail = nullptr; // owned; null unless the send succeeded
};

// Reads one notice with its creator and the user's own membership.
class CWQPtclQueryNoticeDetail : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclQueryNoticeDetail();
    CWQPtclQueryNoticeDetail(const CWQPtclQueryNoticeDetail&) = delete;
    CWQPtclQueryNoticeDetail& operator=(const CWQPtclQueryNoticeDetail&) = delete;
    ~CWQPtclQueryNoticeDetail() override;
    void parseResponse(const QVariantMap& reply) override;

    CWQModelNoticDetail* noticeDetail = nullptr; // owned; null unless the query succeeded
};

// Reads a page of the replies to a notice.
class CWQPtclQueryNoticeReply : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclQueryNoticeReply();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    int batchSize = 0;
    qint64 lastMessageId = 0;
    QString queryDirection;
    QVariantList noticeReplyList; // one map per reply, passed on as it came
};

// Reads a page of a notice's members, optionally those who chose one option.
class CWQPtclQueryNoticeMember : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclQueryNoticeMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 optionId = 0;
    int operationType = 0;
    int batchSize = 0;
    qint64 lastServerRecId = 0;
    qint64 replyLastServerRecId = 0;
    CWQOwnedRecordList<CWQModelNoticeMember> noticeMemberList;
};

// Reads a page of the answers to one question of a notice.
class CWQPtclQueryNoticeTopicRecord : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclQueryNoticeTopicRecord();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 topicId = 0;
    int batchSize = 0;
    qint64 lastTopicRecordId = 0;
    CWQOwnedRecordList<CWQModelNoticeTopicRecord> noticeTopicRecordList;
};

// Applies a creator's operation to a notice.
class CWQPtclManageNotice : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclManageNotice();
    CWQPtclManageNotice(const CWQPtclManageNotice&) = delete;
    CWQPtclManageNotice& operator=(const CWQPtclManageNotice&) = delete;
    ~CWQPtclManageNotice() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    int operationType = 0;
    CWQModelNoticDetail* noticeDetail = nullptr; // owned; null unless the operation succeeded
};

// Confirms a notice and answers its questions.
class CWQPtclJoinNotice : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclJoinNotice();
    CWQPtclJoinNotice(const CWQPtclJoinNotice&) = delete;
    CWQPtclJoinNotice& operator=(const CWQPtclJoinNotice&) = delete;
    ~CWQPtclJoinNotice() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQOwnedRecordList<CWQModelNoticeTopicRecord> noticeTopicRecordList; // the answers to send
    CWQModelNoticDetail* noticeDetail = nullptr; // owned; null unless the answer was taken
};

// Posts a reply to a notice.
class CWQPtclReplyNotice : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclReplyNotice();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString content;
    QVariantMap noticeReply; // the stored reply, passed on as it came
};

// Lists the mobile numbers of the members who have not confirmed a notice.
class CWQPtclQueryNoticeUnconfirmMemberMobile : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclQueryNoticeUnconfirmMemberMobile();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QStringList mobileList;
    qint64 lastServerRecId = 0; // the page cursor: sent, then replaced by the reply's
    int batchSize = 0;
    int failCount = 0;
};

// Asks the server to remind a notice's members by call.
class CWQPtclRemindCallRequest : public CWQPtclNoticeUniIdBase {
public:
    CWQPtclRemindCallRequest();
    QVariantMap buildRequest() override;

    QString content;
    QStringList calleeList; // mobile numbers, for a telephone call
    QStringList calleeUserUniIdList; // users, for any other kind of reminder
    int type = 0;
};
