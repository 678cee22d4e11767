// Notices end to end on the local server: one account sends a notice with a choice and an
// essay question, the other synchronises, answers, confirms and replies, and the sender sees
// the answers, the confirmed count and its unread reply.
#include "ServiceBench.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/NoticePackets.h"
#include "store/CWQBaseDB.h"
#include "store/CWQNoticeDB.h"
#include "support/VkTest.h"

#include <memory>

namespace {

constexpr quint64 kA = ServiceBench::kFirst;
constexpr quint64 kB = ServiceBench::kSecond;

// Builds a new notice on every call, since each test hands the raw pointer to sendNotice and
// neither uses nor deletes it afterwards.
CWQModelNoticeEntity* newNotice()
{
    auto* notice = new CWQModelNoticeEntity;
    notice->title = QStringLiteral("Team lunch");
    notice->content = QStringLiteral("Friday 12:00");
    auto* choice = new CWQModelNoticeTopic;
    choice->content = QStringLiteral("Will you come?");
    // Type 1 is the question answered by picking options and type 3, below, the one answered in
    // words. The receiver's answers follow this: option ids for the first, content for the second.
    choice->type = 1;
    choice->voteLimit = 1;
    for (const char* text : { "Yes", "No" }) {
        auto* option = new CWQModelNoticeOption;
        option->content = QString::fromLatin1(text);
        choice->optionList.append(option);
    }
    auto* essay = new CWQModelNoticeTopic;
    essay->content = QStringLiteral("What would you like to eat?");
    essay->type = 3;
    // The order matters: answeredByOneSeenByTheSender reads topic 0 as the choice and its option 0
    // as "Yes".
    notice->topicList.append(choice);
    notice->topicList.append(essay);
    return notice;
}

// The notices of a synchronisation's "updateNoticeList" by id.
QVariantMap syncedNotice(const Notified& n, const QString& noticeUniId)
{
    // A notification without this key gives an empty list, so it ends in the empty map, which
    // waitSynced takes as "not in this one".
    for (const QVariant& item : n.map.value(QStringLiteral("updateNoticeList")).toList()) {
        if (item.toMap().value(QStringLiteral("noticeUniId")).toString() == noticeUniId)
            return item.toMap();
    }
    return QVariantMap();
}

} // namespace

// Each test follows one pattern: call the module for an account, wait on the bench for that
// account's notification of the matching type, then compare its map with what CWQNoticeDB holds.
// Both accounts live in this one process, so every call and every store query names the account it
// is for.
class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CWQSettingsGlobal::instance()->load(); }
    void init()
    {
        m_bench = std::make_unique<ServiceBench>();
        QVERIFY2(m_bench->start(), qPrintable(m_bench->error()));
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, QStringLiteral("demo1234")));
        QVERIFY(m_bench->signIn(kB, ServiceBench::kSecondMobile, QStringLiteral("demo5678")));
        m_module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
        // The sign-in synchronisation of both has run.
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kA).type);
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kB).type);
        // Drops what the sign-ins reported, so a test's waits and its checks that nothing was
        // notified see only what came after this point.
        m_bench->clearNotified();
    }
    // Ends the old bench before init() builds the next. Assigning over a live one would construct
    // the new bench first and destroy the old one only afterwards.
    void cleanup() { m_bench.reset(); }

    void answeredByOneSeenByTheSender()
    {
        // Counts from before the send, because the accounts may already have unread items. The
        // checks are relative: with 3 unread notices here, 4 are expected after the
        // synchronisation and 3 again after the answer.
        const int unreadBefore = CWQNoticeDB::getNoticeChatUnread(kB);
        const int unreadReplies = CWQNoticeDB::getNoticeUnreadReplyCount(kA);
        m_module->sendNotice(kA, newNotice(), { ServiceBench::kSecondUser }, {});
        const Notified sent = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA);
        QCOMPARE(sent.statCode, 0);
        const QString uniId = sent.map.value("noticeUniId").toString();
        QVERIFY(uniId.contains('@'));
        QCOMPARE(sent.map.value("topicList").toList().size(), 2);
        // The notice value never carries the questions.
        QVERIFY(sent.map.value("noticeEntity").value<CWQModelNoticeEntity>().topicList.isEmpty());
        QCOMPARE(sent.map.value("creatorMember").value<CWQModelNoticeMember>().userUniId,
            ServiceBench::kFirstUser);

        // The receiver synchronises (the server also tells it to) and sees one more unconfirmed notice.
        m_module->synchNotice(kB);
        // The predicate accepts the notice in any state. A timeout shows as an empty noticeUniId,
        // because waitSynced then returns a default entity.
        QVERIFY(
            !waitSynced(kB, uniId, [](const CWQModelNoticeEntity&) { return true; }).noticeUniId.isEmpty());
        QCOMPARE(CWQNoticeDB::getNoticeChatUnread(kB), unreadBefore + 1);
        QVERIFY(CWQBuilder::instance()->getPlatSettings(kB)->syncNoticeTime() > 0);

        // It reads the questions and answers both.
        m_module->queryNoticeDetail(kB, uniId);
        const Notified detail = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL, kB);
        QCOMPARE(detail.statCode, 0);
        const QVariantList topics = detail.map.value("topicList").toList();
        QCOMPARE(topics.size(), 2);
        const QVariantMap choice = topics.at(0).toMap();
        const QVariantMap essay = topics.at(1).toMap();
        // Option 0 is "Yes". Its id was not set in newNotice, so it has to be read from the
        // detail; a missing option or id converts to 0 and fails the next check.
        const qint64 yes = choice.value("optionList").toList().at(0).toMap().value("id").toLongLong();
        QVERIFY(yes != 0);
        LIST_NOTICETOPIC_RECORD answers;
        auto* picked = new CWQModelNoticeTopicRecord;
        picked->topicId = choice.value("id").toLongLong();
        // A choice is answered with the ids of the picked options and leaves content unset; the
        // essay record below does the opposite.
        picked->checkOptionIdList = { yes };
        auto* written = new CWQModelNoticeTopicRecord;
        written->topicId = essay.value("id").toLongLong();
        written->content = QStringLiteral("Noodles, please");
        answers << picked << written;
        m_module->joinNotice(kB, uniId, answers);
        const Notified joined = m_bench->waitFor(WQNR::NOTIFY_REFRESH_JOIN_NOTICE, kB);
        QCOMPARE(joined.statCode, 0);
        // Answering is also what confirms: no separate confirm call is made, yet the count is 1
        // and the notice no longer counts as unread for the receiver.
        QCOMPARE(joined.map.value("noticeEntity").value<CWQModelNoticeEntity>().confirmCount, 1);
        QCOMPARE(CWQNoticeDB::getNoticeChatUnread(kB), unreadBefore);

        m_module->replyNotice(kB, uniId, QStringLiteral("See you there"));
        const Notified replied = m_bench->waitFor(WQNR::NOTIFY_REFRESH_REPLY_NOTICE, kB);
        QCOMPARE(replied.statCode, 0);
        QCOMPARE(
            replied.map.value("reply").toMap().value("content").toString(), QStringLiteral("See you there"));

        // The sender's synchronisation brings the confirmation and one unread reply.
        m_module->synchNotice(kA);
        // The predicate waits for the reply because an earlier synchronisation may already carry
        // the notice with replyCount 0. Taking the first one that lists the notice could return
        // that older state.
        const CWQModelNoticeEntity seen
            = waitSynced(kA, uniId, [](const CWQModelNoticeEntity& n) { return n.replyCount == 1; });
        QCOMPARE(seen.confirmCount, 1);
        QCOMPARE(seen.replyCount, 1);
        // Polled rather than compared once, so the check does not depend on the count being stored
        // by the time the notification is seen.
        QVERIFY(VkTest::waitUntil(
            [&] { return CWQNoticeDB::getNoticeUnreadReplyCount(kA) == unreadReplies + 1; }));
        // The store returns a raw pointer that the caller must delete, or null when the account
        // has no such notice.
        std::unique_ptr<CWQModelNoticDetail> stored(CWQNoticeDB::getNoticeByUniId(kA, uniId));
        QVERIFY(stored && stored->noticeEntity);
        QCOMPARE(stored->noticeEntity->confirmCount, 1);
        // One reply with none read agrees with the single extra unread reply counted above.
        QCOMPARE(stored->noticeEntity->readReplyCount, 0);

        // The answers of each question, and the confirmed members.
        m_module->queryNoticeTopicRecord(kA, uniId, essay.value("id").toLongLong(), 20, 0);
        const Notified essays = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_TOPIC_RECORD, kA);
        QCOMPARE(essays.statCode, 0);
        const QVariantList records = essays.map.value("noticeTopicRecordList").toList();
        // One record only: the query names the essay question, so the receiver's answer to the
        // choice must not appear here.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).toMap().value("content").toString(), QStringLiteral("Noodles, please"));
        QVERIFY(essays.map.contains("newTopicRecordId"));
        // Passing the option id asks for the members who picked "Yes"; the answer repeats that id
        // as "optionId".
        m_module->queryNoticeMember(kA, uniId, yes, 0, 20, 0);
        const Notified chose = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_MEMBER, kA);
        QCOMPARE(chose.statCode, 0);
        const QVariantList members = chose.map.value("memberList").toList();
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.at(0).toMap().value("userUniId").toString(), ServiceBench::kSecondUser);
        QCOMPARE(chose.map.value("optionId").toLongLong(), yes);

        // Replies seen by the sender; its own reply adds no unread one and leaves B's unread.
        m_module->queryNoticeReply(kA, uniId, 20, 0, QStringLiteral("new"));
        const Notified replies = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_REPLY, kA);
        QCOMPARE(replies.map.value("replyList").toList().size(), 1);
        m_module->replyNotice(kA, uniId, QStringLiteral("Great"));
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_REPLY_NOTICE, kA).statCode, 0);
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kA), unreadReplies + 1);
    }

    void failuresStoreNothing()
    {
        // A notice without receivers is refused: nothing stored, an empty map.
        m_module->sendNotice(kA, newNotice(), {}, {});
        const Notified refused = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA);
        QVERIFY(refused.statCode != 0);
        QVERIFY(refused.map.isEmpty());
        // A failed detail reports the request's id only.
        m_module->queryNoticeDetail(kA, QStringLiteral("99999@local.vokara"));
        const Notified missing = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL, kA);
        QVERIFY(missing.statCode != 0);
        QCOMPARE(missing.map.keys(), QStringList { "noticeUniId" });
        // Deleting by its creator removes the notice and reports "action" 1.
        m_module->sendNotice(kA, newNotice(), { ServiceBench::kSecondUser }, {});
        // The 2 asks for the second send notification of this account, as the refused send above
        // already left the first.
        const QString uniId
            = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA, 2).map.value("noticeUniId").toString();
        QVERIFY(!uniId.isEmpty());
        // Proves the notice was stored, so that its absence after the delete is the delete's
        // doing.
        std::unique_ptr<CWQModelNoticDetail> before(CWQNoticeDB::getNoticeByUniId(kA, uniId));
        QVERIFY(before);
        // The value passed here and the one reported differ: 2 in the call comes back as "action"
        // 1 in the notification.
        m_module->manageNotice(kA, uniId, 2);
        const Notified deleted = m_bench->waitFor(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE, kA);
        QCOMPARE(deleted.statCode, 0);
        QCOMPARE(deleted.map.value("action").toInt(), 1);
        std::unique_ptr<CWQModelNoticDetail> after(CWQNoticeDB::getNoticeByUniId(kA, uniId));
        QVERIFY(!after);
        // Without the platform nothing is sent and nothing reported.
        m_module->queryNoticeDetail(4242, uniId);
        m_module->remindCallRequset(kA, uniId, 1, QStringLiteral("call"), {}, true);
        // An absence cannot be waited for, so a later request on a signed-in account is waited for
        // instead; only then is the list for 4242 checked.
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET, kA).type);
        QVERIFY(m_bench->notified(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL, 4242).isEmpty());
    }

    // One synchronisation is one batch: a write that fails half-way leaves nothing of it and
    // keeps the watermark, so the next synchronisation brings it all.
    void synchronisationIsStoredWhole()
    {
        // Builds the same three-notice reply afresh on each call, without the server, so the
        // failing and the succeeding run get identical input. The caller owns the packet, which
        // lives until the end of the handleResponse statement.
        const auto reply = [] {
            auto packet = std::make_unique<CWQPtclSynchNotice>();
            packet->uPlatId = kB;
            QVariantList commands;
            for (int id : { 900001, 900002, 900003 }) {
                const QVariantMap entity { { "id", id }, { "recordDomain", "local.vokara" },
                    { "title", QStringLiteral("Batch %1").arg(id) },
                    { "creatorUniId", ServiceBench::kFirstUser }, { "sortedTime", id } };
                const QVariantMap creator { { "id", id }, { "userUniId", ServiceBench::kFirstUser } };
                commands.append(QVariantMap { { "action", 0 },
                    { "noticeDetail",
                        QVariantMap { { "noticeEntity", entity }, { "creatorMember", creator } } } });
            }
            // The serverTime given here is what the watermark must become once the batch is
            // stored, and must not become while it fails.
            packet->parseResponse(
                { { "stateCode", 0 }, { "serverTime", 4102444800000LL }, { "synchNoticeCmds", commands } });
            return packet;
        };
        // The temporary unique_ptr frees the loaded detail at once; only whether there was one is
        // kept.
        const auto stored = [](int id) {
            return std::unique_ptr<CWQModelNoticDetail>(
                       CWQNoticeDB::getNoticeByUniId(kB, QStringLiteral("%1@local.vokara").arg(id)))
                != nullptr;
        };
        const qint64 watermark = CWQBuilder::instance()->getPlatSettings(kB)->syncNoticeTime();
        // The second notice cannot be written, as on a disk that fills up mid-batch.
        QVERIFY(CWQBaseDB::executeSql(kB,
            QStringLiteral("create temp trigger refuse before insert on main.notice when new.noticeId=900002 "
                           "begin select raise(abort, 'disk full'); end"))
                    .toMap()
                    .value("success")
                    .toBool());
        // The trigger refuses only 900002, the second in the list. In SQLite, raise(abort) undoes
        // just the failing statement and leaves the transaction open, so 900001 is absent below
        // only if the whole batch is rolled back. A temp trigger acts only on the connection that
        // created it, so this write must use the same one as executeSql.
        m_module->handleResponse(reply().get(), QByteArray());
        QVERIFY(!stored(900001));
        QVERIFY(!stored(900002));
        QCOMPARE(CWQBuilder::instance()->getPlatSettings(kB)->syncNoticeTime(), watermark);
        QVERIFY(m_bench->notified(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kB).isEmpty());

        // The drop must succeed before the reply is handled again, or the second run would fail
        // just like the first.
        QVERIFY(CWQBaseDB::executeSql(kB, QStringLiteral("drop trigger refuse"))
                    .toMap()
                    .value("success")
                    .toBool());
        m_module->handleResponse(reply().get(), QByteArray());
        for (int id : { 900001, 900002, 900003 })
            QVERIFY(stored(id));
        QCOMPARE(CWQBuilder::instance()->getPlatSettings(kB)->syncNoticeTime(), 4102444800000LL);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kB)
                     .map.value("updateNoticeList")
                     .toList()
                     .size(),
            3);
    }

private:
    // The notice as the first synchronisation of the platform that carries it as asked shows it.
    template <typename Predicate>
    CWQModelNoticeEntity waitSynced(quint64 uPlatId, const QString& uniId, Predicate wanted) const
    {
        CWQModelNoticeEntity found;
        // Every poll goes through all notifications recorded so far, so one that arrived before
        // this call also counts.
        VkTest::waitUntil([&] {
            for (const Notified& n : m_bench->notified(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, uPlatId)) {
                const QVariantMap entry = syncedNotice(n, uniId);
                // The emptiness test has to come first: a missing notice would convert to a
                // default entity, which a predicate that accepts everything would take as found.
                if (!entry.isEmpty() && wanted(entry.value("noticeEntity").value<CWQModelNoticeEntity>())) {
                    found = entry.value("noticeEntity").value<CWQModelNoticeEntity>();
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::unique_ptr<ServiceBench> m_bench;
    // Not owned here: init() fetches it again for each test once the bench is running.
    CWQModuleReqNotice* m_module = nullptr;
};

VK_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
