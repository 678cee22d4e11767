/*
 * Checks how audio conference and member records move to and from variant maps. Two builders
 * supply filled maps, which are read into a record, written out again and compared through
 * RecordMaps. The other tests cover what a plain round trip cannot show: defaults of a fresh
 * record, and what a second fromMap on the same record replaces or keeps. The rules differ by key,
 * since an empty member list is ignored while an empty group list is taken over.
 */
#include "records/CWQModelAudioCon.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
// Only the unique id varies, so members built here are told apart by userUniId alone; their
// numeric ids are equal.
QVariantMap memberMap(const QString& uniId)
{
    return { { "confNo", "c1" }, { "name", "Li" }, { "phoneNumber", "138" }, { "userDomain", "d1" },
        { "userUniId", uniId }, { "id", qint64(1) }, { "conId", qint64(2) }, { "userId", qint64(3) },
        { "createTime", qint64(4) }, { "status", 1 }, { "onlineDuration", 2 }, { "speakerDuration", 3 },
        { "muteStatus", 1 }, { "moderator", 1 }, { "invite", 1 }, { "hangs", 1 }, { "sound", 1 },
        { "waitingMusic", 1 }, { "isTemporaryMember", 1 } };
}

// The values are mostly non-zero so that a key lost on the way shows up. autoInvite is 0 because a
// fresh conference starts with 1, so the 0 must really have been read.
QVariantMap conferenceMap(const QVariantList& members)
{
    QVariantMap map { { "recordDomain", "d1" }, { "conNo", "c1" }, { "title", "Weekly" },
        { "payAccount", "pa" }, { "creatorLoginName", "cl" }, { "creatorUniId", "1@d1" },
        { "memberPassword", "1111" }, { "moderatorPassword", "2222" }, { "accessNumber", "400" },
        { "memberDTMF", "#1" }, { "moderatorDTMF", "#2" }, { "id", qint64(7) }, { "qunId", qint64(5) },
        { "orgId", qint64(8) }, { "createTime", qint64(100) }, { "startTime", qint64(200) }, { "status", 1 },
        { "type", 2 }, { "duration", 60 }, { "elapse", 3 }, { "memberCount", 2 }, { "moderatorCount", 1 },
        { "volume", 5 }, { "locked", 1 }, { "recording", 1 }, { "waitingMusic", 1 }, { "autoInvite", 0 },
        { "createWay", 1 }, { "callingModel", 1 },
        { "invitedGroups", QVariantList { QVariantMap { { "qunId", 5 } } } } };
    // No members means no key at all, matching what toMap writes for a conference without members.
    // The test of a present but empty list inserts the key itself.
    if (!members.isEmpty())
        map.insert("conMemberList", members);
    return map;
}

// Keeps the order of conMemberList, so comparisons on the result check the sequence as well as the
// members.
QStringList uniIds(const CWQModelAudioCon& conference)
{
    QStringList ids;
    for (const CWQModelAudioConMember* member : conference.conMemberList)
        ids << member->userUniId;
    return ids;
}
}

class TestAudioConRecords : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("conference");
        QTest::addColumn<QVariantMap>("map");
        QTest::newRow("member") << false << memberMap("2@d1");
        QTest::newRow("conference with members")
            << true << conferenceMap({ memberMap("2@d1"), memberMap("3@d1") });
        // If toMap wrote an empty conMemberList here, the comparison would report it as an extra
        // key.
        QTest::newRow("conference without members") << true << conferenceMap({});
    }
    void roundTrip()
    {
        QFETCH(bool, conference);
        QFETCH(QVariantMap, map);
        const QVariantMap written = conference ? RecordMaps::roundTrip<CWQModelAudioCon>(map)
                                               : RecordMaps::roundTrip<CWQModelAudioConMember>(map);
        // Comparing the difference text with an empty string makes a failure name the offending
        // keys. Top-level numbers match by decimal text, so an int and a qint64 of equal value
        // agree; nested members go through plain QVariant equality.
        QCOMPARE(RecordMaps::difference(written, map), QString());
    }

    void newConference()
    {
        const QVariantMap map = CWQModelAudioCon().toMap();
        QCOMPARE(map.value("autoInvite"), QVariant(1));
        QVERIFY(!map.contains("conMemberList"));
        // The group list is written even when empty, unlike conMemberList, and has to be a list
        // rather than an invalid value.
        QCOMPARE(map.value("invitedGroups").userType(), int(QMetaType::QVariantList));
        QVERIFY(map.value("invitedGroups").toList().isEmpty());
        QCOMPARE(map.value("id").userType(), int(QMetaType::LongLong));

        // The default of 1 belongs to construction. Reading a map without the key sets autoInvite
        // to 0.
        CWQModelAudioCon read;
        read.fromMap(QVariantMap());
        QCOMPARE(read.autoInvite, 0);
    }

    void memberUpdate_data()
    {
        QTest::addColumn<QVariantMap>("update");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("two new members")
            << conferenceMap({ memberMap("4@d1"), memberMap("5@d1") }) << QStringList({ "4@d1", "5@d1" });
        // conferenceMap({}) leaves the key out, so the empty list is added by hand to tell a
        // present, empty list from a missing one.
        QVariantMap empty = conferenceMap({});
        empty.insert("conMemberList", QVariantList());
        QTest::newRow("empty list keeps") << empty << QStringList({ "1@d1", "2@d1", "3@d1" });
        QTest::newRow("missing list keeps") << conferenceMap({}) << QStringList({ "1@d1", "2@d1", "3@d1" });
    }
    void memberUpdate()
    {
        QFETCH(QVariantMap, update);
        CWQModelAudioCon conference;
        conference.fromMap(conferenceMap({ memberMap("1@d1"), memberMap("2@d1"), memberMap("3@d1") }));
        // The second read works on a conference that already holds 1@d1, 2@d1 and 3@d1. A
        // non-empty list replaces them, giving 4@d1 and 5@d1 and not five members.
        conference.fromMap(update);
        QTEST(uniIds(conference), "members");
    }

    void invitedGroupsOnlyWhenPresent()
    {
        CWQModelAudioCon conference;
        conference.invitedGroups = { 1, 2 };
        // Without the key the two groups stay. With the key present, even an empty list clears
        // them.
        conference.fromMap({ { "title", "t" } });
        QCOMPARE(conference.invitedGroups, QVariantList({ 1, 2 }));
        conference.fromMap({ { "invitedGroups", QVariantList() } });
        QVERIFY(conference.invitedGroups.isEmpty());
    }

    // Job title and company are display values from the directory and have no key.
    void memberDisplayFieldsStayLocal()
    {
        CWQModelAudioConMember member;
        member.position = "Eng";
        member.company = "Co";
        QVERIFY(!member.toMap().contains("position"));
        // The map has neither key, so reading it must leave both texts as they were set.
        member.fromMap(memberMap("2@d1"));
        QCOMPARE(member.position, QString("Eng"));
        QCOMPARE(member.company, QString("Co"));
    }
};

VK_TEST_MAIN(TestAudioConRecords)
#include "tst_audioconrecords.moc"
