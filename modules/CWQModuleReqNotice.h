#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"
#include "records/NoticeRecords.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class CWQPtclBase;

// Module 14: notices (announcements with choice and essay questions, answers, replies and
// confirmation). Keeps each platform's notice tables from the synchronisation and the replies
// to its requests; the server pushes nothing for notices except "synchronise type 9".
// Notification maps carry value copies of notices (always without questions) and members.
class CWQModuleReqNotice : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_NOTICE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Everything changed since the platform's notice watermark.
    Q_INVOKABLE void synchNotice(qulonglong uPlatId);
    // The packet takes the notice (deleted with it). Its result, success or not, carries the
    // notice's "uuid" back, so the sender knows its own reply.
    Q_INVOKABLE void sendNotice(qulonglong uPlatId, CWQModelNoticeEntity* notice,
        const QStringList& userUniIdList, const QVariantList& groupList);

    Q_INVOKABLE void queryNoticeDetail(qulonglong uPlatId, const QString& noticeUniId);
    Q_INVOKABLE void queryNoticeReply(qulonglong uPlatId, const QString& noticeUniId, int batchSize,
        qlonglong lastMsgId, const QString& queryDirection);
    Q_INVOKABLE void queryNoticeMember(qulonglong uPlatId, const QString& noticeUniId, qlonglong optionId,
        int operationType, int batchSize, qlonglong lastServerRecId);
    Q_INVOKABLE void queryNoticeTopicRecord(qulonglong uPlatId, const QString& noticeUniId, qlonglong topicId,
        int batchSize, qlonglong lastTopicRecordId);
    // operationType 0 confirms, 1 terminates, 2 deletes.
    Q_INVOKABLE void manageNotice(qulonglong uPlatId, const QString& noticeUniId, int operationType);
    // The packet takes the answer records (deleted with it).
    Q_INVOKABLE void joinNotice(
        qulonglong uPlatId, const QString& noticeUniId, const LIST_NOTICETOPIC_RECORD& listNoticeRec);
    Q_INVOKABLE void replyNotice(qulonglong uPlatId, const QString& noticeUniId, const QString& content);
    Q_INVOKABLE void queryNoticeUnconfirmMemberMobile(
        qulonglong uPlatId, const QString& noticeUniId, int batchSize, qlonglong lastServerRecId);
    // isPhone: calleeList holds telephone numbers, else user ids.
    Q_INVOKABLE void remindCallRequset(qulonglong uPlatId, const QString& noticeUniId, int type,
        const QString& content, const QStringList& calleeList, bool isPhone = false);

private:
    enum class StoreForm { InsertOrReplace, KeepReadCount };
    // Notice, creator and (when another person) self member, in one transaction; false (and
    // nothing of it kept) when a write failed.
    static bool storeDetail(quint64 uPlatId, const CWQModelNoticDetail* detail, StoreForm form);
    // "noticeEntity" and "creatorMember" as value copies; the notice's questions must be gone.
    static void addCopies(QVariantMap& map, const CWQModelNoticDetail* detail);
    // The questions as "topicList" maps, then gone from the notice.
    static void moveTopics(QVariantMap& map, CWQModelNoticDetail* detail);
    // A self member without a role is no receiver: the notice list leaves it out.
    static void markNoRole(CWQModelNoticDetail* detail);

    void onSynch(CWQPtclBase* packet);
    void onSend(CWQPtclBase* packet);
    // The replies about one notice (details, answers, replies, members, management).
    void onNoticeReply(CWQPtclBase* packet);
};
