// The notice tables on a temporary encrypted database.
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "InlineQueryDirectory.h"
#include "StoreTestDb.h"
#include "core/CWQNotifyCenter.h"
#include "records/NoticeRecords.h"
#include "store/CWQNoticeDB.h"

#include <QSet>

#include <memory>

namespace {
const quint64 kPlat = 22;
// entity() names this user as the creator and store() adds the member row for the same id. The two
// must match, or the notice stays hidden.
const QString kCreator = QStringLiteral("creator@dom");

// Turns 7 into "7@dom". entity() and member() both use it, so a notice and its members agree on
// the id.
QString uniId(qint64 id)
{
    return QStringLiteral("%1@dom").arg(id);
}

// Uses sortedTime as the creation time too. The reply counts are left alone, so a test that needs
// them sets them before storing.
CWQModelNoticeEntity entity(qint64 id, qint64 sortedTime, int selfStatus = 0, int status = 0)
{
    CWQModelNoticeEntity e;
    e.noticeId = id;
    e.noticeUniId = uniId(id);
    e.title = QStringLiteral("title %1").arg(id);
    e.content = QStringLiteral("content");
    e.resId = QStringLiteral("res");
    e.creatorUniId = kCreator;
    e.sortedTime = sortedTime;
    e.createTime = sortedTime;
    e.selfMemberStatus = selfStatus;
    e.status = status;
    e.recordDomain = QStringLiteral("dom");
    return e;
}

// The noticeId ties the row to its notice, while memberId is the id of the row itself and has to
// be above zero to be stored.
CWQModelNoticeMember member(qint64 noticeId, const QString& user, qint64 memberId)
{
    CWQModelNoticeMember m;
    m.id = memberId;
    m.noticeId = noticeId;
    m.noticeUniId = uniId(noticeId);
    m.userUniId = user;
    m.name = QStringLiteral("name of ") + user;
    m.photoResId = QStringLiteral("photo");
    m.company = QStringLiteral("company");
    m.branchPath = QStringLiteral("branch");
    m.position = QStringLiteral("position");
    return m;
}

// A notice with its creator's member row, so that it is visible.
void store(const CWQModelNoticeEntity& e)
{
    CWQNoticeDB::addNotice(kPlat, &e);
    // Ten times the notice id gives 10, 20, 30 and so on, so creator rows never share an id, and
    // the ids 11 and 99 used for other members stay free.
    const CWQModelNoticeMember m = member(e.noticeId, kCreator, e.noticeId * 10);
    CWQNoticeDB::addNoticeMember(kPlat, &m);
}

// Takes over the details of a list.
std::vector<std::unique_ptr<CWQModelNoticDetail>> own(const QVariantList& list)
{
    // The list carries bare pointers as integers and the receiver has to delete them. Call this
    // once per list, since a second call would free the same details twice.
    std::vector<std::unique_ptr<CWQModelNoticDetail>> details;
    for (const QVariant& entry : list)
        details.emplace_back(reinterpret_cast<CWQModelNoticDetail*>(quintptr(entry.toULongLong())));
    return details;
}

// Frees the details before it returns, so the list passed in holds dead pointers afterwards and
// must not be read again.
QList<qint64> ids(const QVariantList& list)
{
    QList<qint64> result;
    for (const auto& detail : own(list))
        result << detail->noticeEntity->noticeId;
    return result;
}

using Detail = std::unique_ptr<CWQModelNoticDetail>;
}

class TestNoticeDB : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;

    // Reads one field of a notice directly from the table, past the class under test. The column
    // name goes into the SQL as text because a name cannot be bound as a value.
    QVariant column(qint64 id, const char* name) const
    {
        return m_store->scalar(
            QStringLiteral("select %1 from notice where noticeId=%2").arg(QLatin1String(name)).arg(id));
    }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQNoticeDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    // Both tables are emptied before each test, as several tests count all rows without a filter.
    void init()
    {
        QVERIFY(m_store->exec(QStringLiteral("delete from notice")));
        QVERIFY(m_store->exec(QStringLiteral("delete from noticeMember")));
    }

    void idsNotAboveZeroAreNotStored()
    {
        const CWQModelNoticeEntity zero = entity(0, 1);
        const CWQModelNoticeEntity negative = entity(-5, 1);
        CWQNoticeDB::addNotice(kPlat, &zero);
        CWQNoticeDB::addNotice(kPlat, &negative);
        CWQNoticeDB::addNotice(kPlat, nullptr);
        // The notice id 1 is valid here. It is the member's own id of 0 that keeps the row out.
        const CWQModelNoticeMember m = member(1, kCreator, 0);
        CWQNoticeDB::addNoticeMember(kPlat, &m);
        CWQNoticeDB::addNoticeMember(kPlat, nullptr);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from notice")).toInt(), 0);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from noticeMember")).toInt(), 0);
    }

    void addReplacesUpdateKeeps()
    {
        CWQModelNoticeEntity e = entity(1, 100);
        e.readReplyCount = 2;
        e.replyCount = 5;
        store(e);
        e.readReplyCount = 0;
        e.title = QStringLiteral("replaced");
        // Adding a known notice overwrites the row in full, so the read count drops from 2 to 0
        // along with the new title.
        CWQNoticeDB::addNotice(kPlat, &e);
        QCOMPARE(column(1, "readReplyCount").toInt(), 0);
        QCOMPARE(column(1, "title").toString(), QStringLiteral("replaced"));

        // Changes the row behind the back of the local objects, so that the stored state differs
        // from what the next update brings.
        QVERIFY(m_store->exec(QStringLiteral("update notice set readReplyCount=3, selfMemberStatus=2")));
        CWQModelNoticeEntity refreshed = entity(1, 200);
        refreshed.title = QStringLiteral("ignored");
        refreshed.replyCount = 7;
        refreshed.selfMemberStatus = -1; // the server did not say
        // The update takes replyCount and sortedTime from the record but keeps the stored title
        // and read count. It also writes the stored read count of 3 back into refreshed, so the
        // record passed in changes.
        CWQNoticeDB::updateNotice(kPlat, &refreshed);
        QCOMPARE(refreshed.readReplyCount, 3);
        QCOMPARE(column(1, "readReplyCount").toInt(), 3);
        QCOMPARE(column(1, "replyCount").toInt(), 7);
        QCOMPARE(column(1, "sortedTime").toLongLong(), 200LL);
        QCOMPARE(column(1, "title").toString(), QStringLiteral("replaced"));
        QCOMPARE(column(1, "selfMemberStatus").toInt(), 2);
        // Unlike -1, the value 0 is a real status and overwrites the stored 2.
        refreshed.selfMemberStatus = 0;
        CWQNoticeDB::updateNotice(kPlat, &refreshed);
        QCOMPARE(column(1, "selfMemberStatus").toInt(), 0);
    }

    void updateOfUnknownNoticeInsertsIt()
    {
        CWQModelNoticeEntity e = entity(9, 100);
        e.readReplyCount = 4;
        // With no row to update the whole record is inserted, and here the caller's own read count
        // of 4 is stored.
        CWQNoticeDB::updateNotice(kPlat, &e);
        QCOMPARE(column(9, "readReplyCount").toInt(), 4);
        QCOMPARE(column(9, "title").toString(), QStringLiteral("title 9"));
    }

    void nullNoticeIsRejected()
    {
        CWQNoticeDB::updateNotice(kPlat, nullptr);
        CWQNoticeDB::updateNotice(4711, nullptr);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from notice")).toInt(), 0);
    }

    void sortedTimeOnlyRises()
    {
        store(entity(1, 100));
        // A lower time and an equal one both leave the stored 100 alone. The later value does not
        // fit in 32 bits, so it also checks that the full width is kept.
        CWQNoticeDB::updateSortedTime(kPlat, uniId(1), 50);
        CWQNoticeDB::updateSortedTime(kPlat, uniId(1), 100);
        QCOMPARE(column(1, "sortedTime").toLongLong(), 100LL);
        CWQNoticeDB::updateSortedTime(kPlat, uniId(1), 1700000000000LL);
        QCOMPARE(column(1, "sortedTime").toLongLong(), 1700000000000LL);
    }

    // The user's own confirmed reply counts as read; replies not yet seen stay unread.
    void replyCountKeepsUnreadReplies()
    {
        CWQModelNoticeEntity e = entity(1, 100);
        e.replyCount = 3;
        e.readReplyCount = 1;
        store(e);
        // Unread replies are replyCount less readReplyCount, here 3 - 1 = 2.
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kPlat), 2);
        // Raises both counts by one, to 4 and 2, so the difference stays 2. Raising only
        // replyCount would show the user's own reply as unread.
        CWQNoticeDB::updateReplyCount(kPlat, uniId(1));
        QCOMPARE(column(1, "replyCount").toInt(), 4);
        QCOMPARE(column(1, "readReplyCount").toInt(), 2);
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kPlat), 2);
        // Brings the read count up to the reply count of 4, which leaves nothing unread.
        CWQNoticeDB::updateNoticeReadReplyCount(kPlat, uniId(1));
        QCOMPARE(column(1, "readReplyCount").toInt(), 4);
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kPlat), 0);
    }

    void memberOfANoticeIsStoredOnce()
    {
        CWQModelNoticeMember m = member(1, QStringLiteral("u@dom"), 5);
        CWQNoticeDB::addNoticeMember(kPlat, &m);
        // Only the row id and the name change. Notice and user stay the same, and these two decide
        // that it is the same member, so the later name replaces the earlier one.
        m.id = 6;
        m.name = QStringLiteral("later");
        CWQNoticeDB::addNoticeMember(kPlat, &m);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from noticeMember")).toInt(), 1);
        QCOMPARE(m_store->scalar(QStringLiteral("select name from noticeMember")).toString(),
            QStringLiteral("later"));
    }

    // Which notices the list, the opening by id and the two counts see.
    void visibility_data()
    {
        // The first three columns describe the notice and the rest what each query must return.
        // Each notice has two replies and none read, so unreadReplies is 2 where it counts and 0
        // where it does not.
        QTest::addColumn<int>("selfStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withCreator");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("unreadReplies");
        QTest::newRow("unconfirmed") << 0 << 0 << true << true << true << 1 << 2;
        // A selfStatus of 2 takes the notice out of the unread count only. Its replies are still
        // counted.
        QTest::newRow("confirmed") << 2 << 0 << true << true << true << 0 << 2;
        QTest::newRow("no creator row") << 0 << 0 << false << false << false << 0 << 0;
        // A selfStatus of -2 drops the notice from the list and both counts, yet it can still be
        // opened by its id.
        QTest::newRow("no longer a receiver") << -2 << 0 << true << false << true << 0 << 0;
        // A status of 2 ends the unread mark even though the user never confirmed, while the
        // notice stays listed and its replies still count.
        QTest::newRow("closed") << 0 << 2 << true << true << true << 0 << 2;
        // A status of 1 hides the notice from every query, including the opening by id.
        QTest::newRow("deleted, unconfirmed") << 0 << 1 << true << false << false << 0 << 0;
    }
    void visibility()
    {
        QFETCH(int, selfStatus);
        QFETCH(int, status);
        QFETCH(bool, withCreator);
        QFETCH(bool, listed);
        QFETCH(bool, opened);
        QFETCH(int, unread);
        QFETCH(int, unreadReplies);
        CWQModelNoticeEntity e = entity(1, 100, selfStatus, status);
        e.replyCount = 2;
        if (withCreator) {
            store(e);
        } else {
            CWQNoticeDB::addNotice(kPlat, &e);
            // A member row exists but belongs to another user, which shows that the creator's row
            // is the one required.
            const CWQModelNoticeMember other = member(1, QStringLiteral("other@dom"), 11);
            CWQNoticeDB::addNoticeMember(kPlat, &other);
        }
        // A time of 0 sets no upper bound and a count of 0 no limit, so the list is complete.
        QCOMPARE(ids(CWQNoticeDB::getAllNotices(kPlat, 0, 0)).size(), listed ? 1 : 0);
        QCOMPARE(bool(Detail(CWQNoticeDB::getNoticeByUniId(kPlat, uniId(1)))), opened);
        QCOMPARE(CWQNoticeDB::getNoticeChatUnread(kPlat), unread);
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kPlat), unreadReplies);
    }

    void detailsCarryTheNoticeAndItsCreator()
    {
        CWQModelNoticeEntity e = entity(1, 100);
        e.topicCount = 2;
        e.attachmentType = 7;
        store(e);
        // The owning vector has to outlive d, which refers into it.
        const auto list = own(CWQNoticeDB::getAllNotices(kPlat, 0, 0));
        QCOMPARE(int(list.size()), 1);
        const CWQModelNoticDetail& d = *list.front();
        // The list leaves selfMember null, so its users have to check before reading it.
        QVERIFY(!d.selfMember);
        QCOMPARE(d.noticeEntity->title, e.title);
        QCOMPARE(d.noticeEntity->topicCount, 2);
        // The list shows the attachment by its kind: it comes back as stored.
        QCOMPARE(d.noticeEntity->attachmentType, 7);
        QCOMPARE(d.noticeEntity->recordDomain, QStringLiteral("dom"));
        QCOMPARE(d.creatorMember->name, QStringLiteral("name of ") + kCreator);
        QCOMPARE(d.creatorMember->userUniId, kCreator);
        const Detail opened(CWQNoticeDB::getNoticeByUniId(kPlat, uniId(1)));
        QCOMPARE(opened->creatorMember->position, QStringLiteral("position"));
        // Opened by id, the creator's member comes without its userUniId, which the list does
        // fill. Take the id from noticeEntity->creatorUniId there.
        QCOMPARE(opened->creatorMember->userUniId, QString());
        QCOMPARE(opened->noticeEntity->creatorUniId, kCreator);
        QCOMPARE(opened->noticeEntity->attachmentType, 7);
    }

    void pagesNewestFirst()
    {
        // With no notices the latest one is null and the sum of unread replies is 0.
        QVERIFY(!Detail(CWQNoticeDB::getLatestNotice(kPlat)));
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kPlat), 0);
        for (qint64 id = 1; id <= 5; ++id)
            store(entity(id, id * 100));
        QCOMPARE(ids(CWQNoticeDB::getAllNotices(kPlat, 0, 0)), (QList<qint64> { 5, 4, 3, 2, 1 }));
        // The time bound is exclusive: 400 leaves out notice 4, and the limit of 2 then gives 3
        // and 2. A bound of 100, the oldest time, leaves nothing.
        QCOMPARE(ids(CWQNoticeDB::getAllNotices(kPlat, 400, 2)), (QList<qint64> { 3, 2 }));
        QCOMPARE(ids(CWQNoticeDB::getAllNotices(kPlat, 100, 10)), QList<qint64>());
        const Detail latest(CWQNoticeDB::getLatestNotice(kPlat));
        QCOMPARE(latest->noticeEntity->noticeId, 5LL);
    }

    // Twelve notices of one time, paged by ten with the last one as the bound: every one
    // comes once, none is skipped at the page's end.
    void pagesThroughEqualTimes()
    {
        for (qint64 id = 1; id <= 12; ++id)
            store(entity(id, 500));
        store(entity(13, 400));
        QList<qint64> seen;
        QVariantList page = CWQNoticeDB::getAllNotices(kPlat, 0, 10);
        while (!page.isEmpty()) {
            // ids() frees the page's details, so the last notice is fetched again by its id to get
            // the bound for the next page.
            const QList<qint64> batch = ids(page);
            seen += batch;
            const Detail last(CWQNoticeDB::getNoticeByUniId(kPlat, uniId(batch.last())));
            // The first page holds ten of the twelve notices at 500. Time and id together let the
            // second page go on with the remaining two and then notice 13, and the third is empty.
            // With the time alone, those two would be skipped, as the bound is exclusive.
            page = CWQNoticeDB::getAllNotices(
                kPlat, quint64(last->noticeEntity->sortedTime), 10, last->noticeEntity->noticeUniId);
        }
        QCOMPARE(seen.size(), 13);
        QCOMPARE(QSet<qint64>(seen.begin(), seen.end()).size(), 13);
        // Notice 13 has the lowest time, 400, so it has to come after all twelve others.
        QCOMPARE(seen.last(), 13);
    }

    void removeTakesTheMembers()
    {
        store(entity(1, 100));
        store(entity(2, 200));
        const CWQModelNoticeMember m = member(1, QStringLiteral("u@dom"), 99);
        CWQNoticeDB::addNoticeMember(kPlat, &m);
        // Notice 1 has two member rows, the creator's and the one with id 99, and both go with it.
        // The single row left belongs to notice 2. Removing the unknown 77 changes nothing.
        CWQNoticeDB::removeNotice(kPlat, uniId(1));
        CWQNoticeDB::removeNotice(kPlat, uniId(77));
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from notice")).toInt(), 1);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from noticeMember")).toInt(), 1);
    }

    void queuedPageIsAnnounced()
    {
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        CWQNoticeDB table;
        CWQNoticeDB::getAllNoticesAsync(&table, kPlat, 0); // no local-query thread: dropped
        QCOMPARE(spy.size(), 0);
        // From here on the queued queries run inside the call, so the spy can be read without
        // waiting.
        const InlineQueryDirectory directory(kPlat, QStringLiteral("dom"));
        for (qint64 id = 1; id <= 12; ++id)
            store(entity(id, id * 100));
        // The first request starts at the newest notice and the second asks for those older than
        // 100, of which there are none.
        CWQNoticeDB::getAllNoticesAsync(&table, kPlat, 0);
        CWQNoticeDB::getAllNoticesAsync(&table, kPlat, 100);
        QCOMPARE(spy.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QList<QVariant> args = spy.at(i);
            QCOMPARE(args.at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_DBANSYNC_ALLNOTICES);
            const QVariantMap data = args.at(4).toMap();
            // This is the page size asked for and not the number found: it is 10 even for the
            // empty page.
            QCOMPARE(data.value(QStringLiteral("reqCount")).toULongLong(), 10ULL);
            QCOMPARE(data.value(QStringLiteral("dialogId")).toString(), QStringLiteral("DIALOGID_NOTICE"));
            // The payload holds owning pointers too. Each one is taken over exactly once here, and
            // the page without rows is still announced.
            QCOMPARE(ids(data.value(QStringLiteral("notices")).toList()).size(), i == 0 ? 10 : 0);
        }
    }
};

VK_TEST_MAIN(TestNoticeDB)
#include "tst_noticedb.moc"
