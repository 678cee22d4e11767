/*
 * Tests notice records and the records nested in them: questions with their options, members,
 * replies, answers, and the detail and sync command that wrap a notice. Helper functions build
 * nested maps, which the tests read with fromMap and compare with the output of toMap. The rest
 * looks at behaviour a plain round trip would miss: lists that survive a missing or empty key,
 * values derived from other fields, and partial updates. Parents hold their children through
 * pointers, so the copy tests change or delete one object and then inspect the other.
 */
#include "records/NoticeRecords.h"
#include "support/VkTest.h"

namespace {
QVariantMap optionMap(qint64 id, const QString& content)
{
    return { { "id", id }, { "content", content }, { "joinCount", 0 } };
}

// A topic without options gets no optionList key. toMap omits an empty list in the same way, which
// lets the round trip compare equal for topic 8.
QVariantMap topicMap(qint64 id, const QVariantList& options = {})
{
    QVariantMap map { { "id", id }, { "content", QString("q%1").arg(id) }, { "type", 1 }, { "voteLimit", 2 },
        { "joinCount", 3 } };
    if (!options.isEmpty())
        map.insert("optionList", options);
    return map;
}

// One topic with two options and one with none, so a single comparison covers both forms of the
// nested list.
QVariantMap entityMap()
{
    return {
        { "recordDomain", "d" }, { "uuid", "u-1" }, { "title", "<T>" }, { "content", "c" }, { "resId", "r" },
        { "resourceName", "f.pdf" }, { "resourceMimeType", "application/pdf" }, { "creatorUniId", "1@d" },
        { "id", qint64(42) }, { "createTime", qint64(1) }, { "modifyTime", qint64(2) },
        { "lastReplyTime", qint64(3) }, { "lastConfirmTime", qint64(4) }, { "sortedTime", qint64(5) },
        { "status", 1 }, { "realName", 1 }, { "topicCount", 2 }, { "receiverMemberCount", 10 },
        { "confirmCount", 4 }, { "replyCount", 6 }, { "readReplyCount", 5 }, { "attachmentType", 3 },
        { "topicList", QVariantList { topicMap(7, { optionMap(70, "a"), optionMap(71, "b") }), topicMap(8) } }
    };
}

// creator is given as a bool although the record keeps it as a number; memberRoundTrip checks that
// true is read as 1.
QVariantMap memberMap(const QString& role, int status)
{
    return { { "userUniId", "m@d" }, { "roleCode", role }, { "name", "n" }, { "photoResId", "p" },
        { "position", "po" }, { "orgName", "o" }, { "branchPath", "b" }, { "company", "c" },
        { "id", qint64(9) }, { "status", status }, { "noticeId", qint64(42) }, { "createTime", qint64(1) },
        { "modifyTime", qint64(2) }, { "isLocalServer", 1 }, { "creator", true } };
}
}

class TestNoticeRecords : public QObject {
    Q_OBJECT
private slots:
    void entityRoundTrip()
    {
        CWQModelNoticeEntity entity;
        entity.fromMap(entityMap());
        // The map has no such key: the value is built from id and domain, 42 and d giving 42@d.
        QCOMPARE(entity.noticeUniId, QString("42@d"));
        QCOMPARE(entity.topicList.size(), 2);
        QCOMPARE(entity.topicList.first()->optionList.size(), 2);
        QCOMPARE(entity.toMap(), entityMap());
    }

    void uniIdWithoutId()
    {
        CWQModelNoticeEntity entity;
        // The map brings neither id nor domain, so the domain set here is kept and the missing id
        // counts as 0, which gives 0@cur.
        entity.recordDomain = "cur";
        entity.fromMap({ { "title", "t" } });
        QCOMPARE(entity.noticeUniId, QString("0@cur"));
    }

    void newNoticeMapCarriesNoServerKeys()
    {
        CWQModelNoticeEntity entity;
        entity.title = "t";
        // A notice that was never read from a map leaves these keys out entirely, instead of
        // sending zeros or empty values. The empty content is left out as well.
        const QVariantMap map = entity.toMap();
        QVERIFY(!map.contains("id"));
        QVERIFY(!map.contains("attachmentType"));
        QVERIFY(!map.contains("topicList"));
        QVERIFY(!map.contains("content"));
    }

    void readCountKeptWhenServerOmitsIt()
    {
        CWQModelNoticeEntity entity;
        entity.readReplyCount = 4;
        QVariantMap fromServer = entityMap();
        // A count that is missing from the map keeps its earlier value of 4 and is not reset to 0.
        fromServer.remove("readReplyCount");
        entity.fromMap(fromServer);
        QCOMPARE(entity.readReplyCount, 4);
    }

    void topicListReplacement_data()
    {
        QTest::addColumn<QVariant>("topics");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("firstId");
        // An invalid variant stands for a missing key; the test slot then adds no topicList at
        // all.
        QTest::newRow("missing keeps") << QVariant() << 3 << qint64(1);
        // An empty list does not clear the topics. To empty them, code has to call clearTopicList.
        QTest::newRow("empty list keeps") << QVariant(QVariantList()) << 3 << qint64(1);
        // A list with entries replaces the old one completely: three topics become two, and the
        // first id changes from 1 to 20.
        QTest::newRow("two replace") << QVariant(QVariantList { topicMap(20), topicMap(21) }) << 2
                                     << qint64(20);
    }
    void topicListReplacement()
    {
        QFETCH(QVariant, topics);
        QFETCH(int, count);
        QFETCH(qint64, firstId);
        CWQModelNoticeEntity entity;
        entity.setTopicList({ topicMap(1), topicMap(2), topicMap(3) });
        QVariantMap map { { "id", qint64(1) } };
        if (topics.isValid())
            map.insert("topicList", topics);
        entity.fromMap(map);
        QCOMPARE(entity.topicList.size(), count);
        QCOMPARE(entity.topicList.first()->id, firstId);
    }

    void optionListReplacement()
    {
        CWQModelNoticeTopic topic;
        topic.fromMap(topicMap(1, { optionMap(1, "a") }));
        // Without options topicMap adds no optionList key, so this second read keeps the option
        // from the first.
        topic.fromMap(topicMap(1, {}));
        QCOMPARE(topic.optionList.size(), 1);
        topic.fromMap(topicMap(1, { optionMap(2, "x"), optionMap(3, "y") }));
        QCOMPARE(topic.optionList.size(), 2);
        QCOMPARE(topic.optionList.at(1)->content, QString("y"));
    }

    // Copies own their own questions and options: changing or destroying one never touches the other.
    void entityCopiesAreDeep()
    {
        auto* original = new CWQModelNoticeEntity;
        original->fromMap(entityMap());
        CWQModelNoticeEntity copy(*original);
        // Different addresses at both levels show that the questions are copied and, within them,
        // the options too.
        QVERIFY(copy.topicList.first() != original->topicList.first());
        QVERIFY(
            copy.topicList.first()->optionList.first() != original->topicList.first()->optionList.first());
        original->topicList.first()->content = "changed";
        QCOMPARE(copy.topicList.first()->content, QString("q7"));

        CWQModelNoticeEntity assigned;
        // Gives the target a topic of its own, so the assignment has something to replace.
        assigned.setTopicList({ topicMap(99) });
        assigned = copy;
        // Self-assignment has to leave the topics intact; the comparison after the delete would
        // show a loss.
        assigned = assigned;
        // The original goes first, so the comparison reads topics and options that the two
        // remaining entities own themselves.
        delete original;
        QCOMPARE(assigned.toMap(), copy.toMap());

        // Through a variant, as a queued signal carries it.
        const QVariant carried = QVariant::fromValue(copy);
        // Clearing the copy must not reach into the variant, which still has both topics.
        copy.clearTopicList();
        QCOMPARE(carried.value<CWQModelNoticeEntity>().topicList.size(), 2);
    }

    void updateFrom()
    {
        CWQModelNoticeEntity shown;
        shown.fromMap(entityMap());
        shown.selfMemberStatus = 2;
        CWQModelNoticeEntity fresh;
        fresh.modifyTime = 100;
        fresh.replyCount = 50;
        fresh.title = "other";
        // The update takes over the modify time and the reply count, while the title and the
        // topics stay as they were. The membership status also stays at 2, because fresh still has
        // its default there.
        shown.updateFrom(fresh);
        QCOMPARE(shown.modifyTime, qint64(100));
        QCOMPARE(shown.replyCount, 50);
        QCOMPARE(shown.title, QString("<T>"));
        QCOMPARE(shown.selfMemberStatus, 2);
        QCOMPARE(shown.topicList.size(), 2);
        // 0 is a real status and does overwrite the 2, so it must not be mistaken for \"not set\".
        fresh.selfMemberStatus = 0;
        shown.updateFrom(fresh);
        QCOMPARE(shown.selfMemberStatus, 0);
    }

    void memberRoundTrip()
    {
        CWQModelNoticeMember member;
        member.fromMap(memberMap("NOTICE-RECEIVER", 1));
        QCOMPARE(member.creator, 1);
        QCOMPARE(member.toMap(), memberMap("NOTICE-RECEIVER", 1));
        CWQModelNoticeMember fresh;
        // Reading a map without the key gives 0, while a newly constructed member has 1. The
        // default therefore holds only until the first read.
        fresh.fromMap({});
        QCOMPARE(fresh.isLocalServer, 0);
        QCOMPARE(CWQModelNoticeMember().isLocalServer, 1);
    }

    void detailSelfStatus_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withSelf");
        QTest::addColumn<int>("status");
        QTest::newRow("receiver") << "NOTICE-RECEIVER" << true << 1;
        // The receiver role is found inside a longer role text, so this row yields the member's
        // status of 1 just as the exact role does.
        QTest::newRow("receiver in longer role") << "X,NOTICE-RECEIVER" << true << 1;
        // The match is case-sensitive. No receiver is recognised here, and the status becomes -1
        // although the member map says 1.
        QTest::newRow("lower case") << "notice-receiver" << true << -1;
        QTest::newRow("no own membership") << QString() << false << -1;
    }
    void detailSelfStatus()
    {
        QFETCH(QString, role);
        QFETCH(bool, withSelf);
        QFETCH(int, status);
        QVariantMap map { { "noticeEntity", entityMap() },
            { "creatorMember", memberMap("NOTICE-CREATOR", 0) } };
        if (withSelf)
            map.insert("selfMember", memberMap(role, 1));
        // Built with true, the detail starts without a selfMember. fromMap creates one even in the
        // row whose map has no such key.
        CWQModelNoticDetail detail(true);
        QVERIFY(!detail.selfMember);
        detail.fromMap(map);
        QVERIFY(detail.selfMember);
        QCOMPARE(detail.noticeEntity->selfMemberStatus, status);
        // The member maps carry no domain, so 42@d has to come from the notice entity. Both
        // members get it, including a selfMember that was absent from the map.
        QCOMPARE(detail.creatorMember->noticeUniId, QString("42@d"));
        QCOMPARE(detail.selfMember->noticeUniId, QString("42@d"));

        // Passed on as a map, the detail keeps the user's own membership.
        CWQModelNoticDetail back;
        back.fromMap(detail.toMap());
        QCOMPARE(back.noticeEntity->selfMemberStatus, status);
        QCOMPARE(back.toMap(), detail.toMap());
    }

    void syncCommandAndReply()
    {
        CWQModelSynchNoticeCmd cmd;
        // Neither member is given here; the command must still be readable and give the same map
        // after a second trip.
        cmd.fromMap({ { "action", 2 }, { "noticeDetail", QVariantMap { { "noticeEntity", entityMap() } } } });
        QCOMPARE(cmd.action, 2);
        // noticeId is filled from the key \"id\" of the entity map.
        QCOMPARE(cmd.noticeDetail->noticeEntity->noticeId, qint64(42));
        CWQModelSynchNoticeCmd back;
        back.fromMap(cmd.toMap());
        QCOMPARE(back.toMap(), cmd.toMap());

        CWQModelNoticeReply reply;
        reply.fromMap({ { "id", qint64(3) }, { "content", "re" }, { "noticeMember", memberMap("R", 0) } });
        QCOMPARE(reply.noticeMember->userUniId, QString("m@d"));
        CWQModelNoticeReply replyBack;
        replyBack.fromMap(reply.toMap());
        QCOMPARE(replyBack.toMap(), reply.toMap());
    }

    void topicRecordRoundTripAndOptions()
    {
        const QVariantMap map { { "id", qint64(1) }, { "topicId", qint64(7) }, { "createTime", qint64(5) },
            { "content", "txt" }, { "noticeMember", memberMap("R", 0) },
            { "checkOptionIdList", QVariantList { qint64(70), qint64(71) } } };
        CWQModelNoticeTopicRecord record;
        record.fromMap(map);
        // Extra parentheses keep the comma inside the braces from being taken as another macro
        // argument.
        QCOMPARE(record.checkOptionIdList, (QList<qint64> { 70, 71 }));
        QCOMPARE(record.toMap(), map);
        // An empty list keeps the two checked ids, the same rule as for topics and options.
        record.fromMap({ { "checkOptionIdList", QVariantList() } });
        QCOMPARE(record.checkOptionIdList.size(), 2);
    }

    // A copied answer has its own member; the source keeps its own, and each is deleted once.
    void topicRecordCopies()
    {
        auto* source = new CWQModelNoticeTopicRecord;
        source->noticeMember->name = "answerer";
        CWQModelNoticeTopicRecord copy(*source);
        // Copying must leave the source's member in place; a copy that took over the pointer would
        // leave null here.
        QVERIFY(source->noticeMember);
        QVERIFY(copy.noticeMember != source->noticeMember);
        QCOMPARE(copy.noticeMember->name, QString("answerer"));
        CWQModelNoticeTopicRecord assigned;
        assigned = *source;
        // From here on both copies are read without the source, directly and through toMap, which
        // works only if each has its own member.
        delete source;
        QCOMPARE(assigned.noticeMember->name, QString("answerer"));
        QCOMPARE(copy.toMap().value("noticeMember").toMap().value("name").toString(), QString("answerer"));
    }
};

VK_TEST_MAIN(TestNoticeRecords)
#include "tst_noticerecords.moc"
