/*
 * Covers group records, their members and the sync command that carries a group, from reading maps
 * to copying and destroying the objects. The helpers build two forms of one group: the request
 * form that toMap writes, and the server form with members and counters added. Tests read the
 * server form, then check derived values such as a member's sequence and dialogId, or compare what
 * is written back with the request form. A group holds its members through raw pointers, so
 * several tests delete one side of a copy and then read the other.
 */
#include "records/CKLModelConvGroup.h"
#include "records/CWQRecordMetaTypes.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
// The role decides what a read makes of the sequence: with the group number 5 given here, an empty
// role keeps 7, while QUN-MANAGER turns it into -997.
QVariantMap memberMap(const QString& uniId, const QString& role = QString(), int sequence = 7)
{
    return { { "recordDomain", "d1" }, { "registered", 1 }, { "loginName", "ln" }, { "userId", 33 },
        { "userUniId", uniId }, { "userDomain", "d1" }, { "name", "Li" }, { "sign", "s" },
        { "photoResId", "p" }, { "status", 2 }, { "inviterUserUniId", "1@d1" }, { "forbidSmsDown", 1 },
        { "gagged", 1 }, { "title", "t" }, { "sequence", sequence }, { "roleCode", role }, { "qunId", 5 },
        { "id", 900 }, { "position", "Eng" }, { "branchPath", "A/B" }, { "company", "Co" } };
}

// The group's map as its toMap writes it: the form the update request sends.
QVariantMap groupRequestMap()
{
    return { { "recordDomain", "d1" }, { "id", 5 }, { "dialogId", "Qun-5@d1" }, { "name", "G" },
        { "type", 1 }, { "nameByUser", "mine" }, { "photoResId", "p" }, { "createTime", 1000 },
        { "creatorUniId", "1@d1" }, { "creatorLoginName", "cl" }, { "creatorName", "C" }, { "vipFlag", 1 },
        { "vipCapacity", 500 }, { "accountType", 2 }, { "mode", 3 }, { "maintainType", 1 },
        { "privacyFlag", 1 }, { "orgId", 8 }, { "locationShareFlag", 1 }, { "sign", "sg" },
        { "introduction", "intro" }, { "creatorStatus", 1 }, { "creatorUserId", 1 }, { "openFlag", 1 },
        { "confirmFlag", 1 }, { "inviteEnterFlag", 1 } };
}

// Adds the four keys that a group reads but does not write back. A round trip of this map must
// therefore equal groupRequestMap.
QVariantMap groupServerMap(const QVariantList& members)
{
    QVariantMap map = groupRequestMap();
    map.insert("payAccount", "pa");
    map.insert("memberCount", 3);
    map.insert("spNumber", "sp");
    map.insert("members", members);
    return map;
}

QStringList uniIds(const CKLModelConvGroup& group)
{
    QStringList ids;
    // A null entry becomes a visible marker instead of being dereferenced, so tests can see both
    // its presence and its position.
    for (const CKLModelConvGroupMember* member : group.members)
        ids << (member ? member->userUniId : QStringLiteral("<null>"));
    return ids;
}
}

class TestGroupRecords : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots. The lookup of the type by its name in groupTravelsByValue
    // depends on this registration.
    void initTestCase() { CWQRecordMetaTypes::registerAll(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");

        QVariantMap manager = memberMap("2@d1", "QUN-MANAGER");
        QVariantMap managerOut = manager;
        managerOut.insert("sequence", -997);
        QTest::newRow("member") << "member" << memberMap("2@d1") << memberMap("2@d1");
        QTest::newRow("manager") << "member" << manager << managerOut;
        // The request form: members and the server's counters stay out.
        QTest::newRow("group") << "group" << groupServerMap({ memberMap("2@d1") }) << groupRequestMap();
        // These three texts are left out of the written map when they are empty. If one were
        // written as an empty string, the output would have a key that the expected map lacks.
        QVariantMap bare = groupRequestMap();
        bare.remove("photoResId");
        bare.remove("sign");
        bare.remove("introduction");
        QTest::newRow("group, empty texts") << "group" << bare << bare;
        const QVariantMap item { { "itemName", "mute" }, { "itemValue", "1" } };
        QTest::newRow("data item") << "item" << item << item;
        const QVariantMap command { { "action", 2 }, { "serverRecId", 4 }, { "clientRecID", 3 },
            { "qun", groupRequestMap() } };
        QTest::newRow("sync command") << "command" << command << command;
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        QVariantMap written;
        if (kind == QLatin1String("member"))
            written = RecordMaps::roundTrip<CKLModelConvGroupMember>(in);
        else if (kind == QLatin1String("group"))
            written = RecordMaps::roundTrip<CKLModelConvGroup>(in);
        else if (kind == QLatin1String("item"))
            written = RecordMaps::roundTrip<CKLModelDataItem>(in);
        else
            written = RecordMaps::roundTrip<CKLModelSyncConvGroupCmd>(in);
        QCOMPARE(RecordMaps::difference(written, out), QString());
    }

    void memberSequence_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QString>("dialogId");
        // Without a group number the role has no effect: the creator keeps 12 instead of getting
        // -998, and dialogId stays empty.
        const QVariantMap noGroup { { "roleCode", "QUN-CREATOR" }, { "sequence", 12 } };
        QTest::newRow("no qunId, creator") << noGroup << 12 << QString();
        // 99999999 is what a member gets when no usable sequence arrives. It is larger than the
        // other sequences here, so such members come last in an ascending sort.
        QTest::newRow("no qunId, no sequence") << QVariantMap() << 99999999 << QString();
        QTest::newRow("manager") << QVariantMap { { "qunId", 5 }, { "roleCode", "QUN-MANAGER" },
            { "sequence", 12 } } << -997
                                 << "Qun-5";
        // The dialogId is \"Qun-\" plus the group number, followed by \"@\" and the domain when
        // there is one: 5 and d1 give Qun-5@d1.
        QTest::newRow("creator with domain")
            << QVariantMap { { "qunId", 5 }, { "recordDomain", "d1" }, { "roleCode", "QUN-CREATOR" } } << -998
            << "Qun-5@d1";
        // Role codes are matched case-sensitively, so this member counts as ordinary and keeps its
        // 3.
        QTest::newRow("lower-case creator code")
            << QVariantMap { { "qunId", 5 }, { "roleCode", "qun-creator" }, { "sequence", 3 } } << 3
            << "Qun-5";
        QTest::newRow("ordinary, no sequence") << QVariantMap { { "qunId", 5 } } << 99999999 << "Qun-5";
        // A sequence of 0 is treated like a missing one and also becomes 99999999.
        QTest::newRow("ordinary, sequence 0")
            << QVariantMap { { "qunId", 5 }, { "sequence", 0 } } << 99999999 << "Qun-5";
    }
    void memberSequence()
    {
        QFETCH(QVariantMap, map);
        CKLModelConvGroupMember member;
        member.fromMap(map);
        // QTEST compares with the column of that name in the current row, so these two columns
        // need no QFETCH.
        QTEST(member.sequence, "sequence");
        QTEST(member.dialogId, "dialogId");
    }

    // The packets set the group number first; member elements that leave it out keep it.
    void memberKeepsPresetGroupNumber()
    {
        CKLModelConvGroupMember member;
        member.qunId = 5;
        // The preset number takes part in the derived values: 5 gives Qun-5, and the creator role
        // gives -998 even though the map has no qunId.
        member.fromMap({ { "userUniId", "2@d1" }, { "roleCode", "QUN-CREATOR" } });
        QCOMPARE(member.qunId, quint64(5));
        QCOMPARE(member.dialogId, QString("Qun-5"));
        QCOMPARE(member.sequence, -998);
        // A number in the map does replace the preset one.
        member.fromMap({ { "qunId", 6 } });
        QCOMPARE(member.qunId, quint64(6));
    }

    void groupReading()
    {
        CKLModelConvGroup group;
        // The text entry is not a map, yet it still yields a member, one with an empty userUniId.
        // The list therefore has three entries, in the order of the input.
        group.fromMap(
            groupServerMap({ memberMap("2@d1"), memberMap("3@d1", "QUN-CREATOR"), QString("junk") }));
        // The map has no updateTime; on this first read the group takes it from createTime, 1000.
        QCOMPARE(group.updateTime, qint64(1000));
        QCOMPARE(group.payAccount, QString("pa"));
        QCOMPARE(group.memberCount, 3);
        QCOMPARE(uniIds(group), QStringList({ "2@d1", "3@d1", QString() }));
        QCOMPARE(group.members.at(1)->sequence, -998);
        QCOMPARE(group.members.at(1)->dialogId, QString("Qun-5@d1"));

        // A second read replaces the members and keeps the local update time.
        group.updateTime = 5;
        group.fromMap(groupServerMap({ memberMap("4@d1") }));
        QCOMPARE(group.updateTime, qint64(5));
        QCOMPARE(uniIds(group), QStringList({ "4@d1" }));
        // An empty map clears the members and the name, so a reused group shows nothing of the
        // earlier read.
        group.fromMap(QVariantMap());
        QVERIFY(group.members.isEmpty());
        QCOMPARE(group.name, QString());
    }

    // Copies never share a member: each side deletes only its own.
    void copiesAreDeep()
    {
        auto* original = new CKLModelConvGroup;
        original->fromMap(groupServerMap({ memberMap("2@d1"), memberMap("3@d1") }));
        original->englishName = "G";
        original->members.append(nullptr); // a null entry is not copied

        // Both objects live on the heap so that the test can choose when each destructor runs.
        // Deleting the copy first shows that the original's members remain.
        auto* copy = new CKLModelConvGroup(*original);
        QCOMPARE(copy->englishName, QString("G"));
        QCOMPARE(copy->recordDomain, QString("d1"));
        QCOMPARE(uniIds(*copy), QStringList({ "2@d1", "3@d1" }));
        QVERIFY(copy->members.at(0) != original->members.at(0));
        QCOMPARE(copy->members.at(0)->id, quint64(900));
        delete copy;
        QCOMPARE(uniIds(*original), QStringList({ "2@d1", "3@d1", "<null>" }));

        CKLModelConvGroup assigned;
        assigned.fromMap(groupServerMap({ memberMap("9@d1") }));
        // The target already holds member 9@d1, which must give way to copies of the source's
        // members. The null entry is dropped here as well.
        assigned = *original;
        // Self-assignment must not delete the members before they are copied; both have to be
        // there afterwards.
        assigned = assigned;
        QCOMPARE(uniIds(assigned), QStringList({ "2@d1", "3@d1" }));
        QVERIFY(assigned.members.at(1) != original->members.at(1));
        // With the source gone, the read below works only if the assigned group owns its members.
        delete original;
        QCOMPARE(assigned.members.at(1)->userUniId, QString("3@d1"));
    }

    // The meta-type copy made for a variant or a queued signal is deep as well.
    void groupTravelsByValue()
    {
        // Declared outside the inner block so that it outlives the group it was made from. The
        // group's destructor has run before the value is taken out again.
        QVariant value;
        {
            CKLModelConvGroup group;
            group.fromMap(groupServerMap({ memberMap("2@d1") }));
            value = QVariant::fromValue(group);
        }
        QVERIFY(QMetaType::type("CKLModelConvGroup") != QMetaType::UnknownType);
        const CKLModelConvGroup received = value.value<CKLModelConvGroup>();
        QCOMPARE(uniIds(received), QStringList({ "2@d1" }));
        QCOMPARE(received.dialogId, QString("Qun-5@d1"));
    }

    void syncCommandOwnsItsGroup()
    {
        CKLModelSyncConvGroupCmd command;
        QVERIFY(command.qun != nullptr);
        command.fromMap({ { "action", 1 }, { "serverRecId", 4 }, { "clientRecID", 3 },
            { "qun", groupServerMap({ memberMap("2@d1") }) } });
        QCOMPARE(command.action, quint32(1));
        QCOMPARE(command.clientRecID, qint64(3));
        QCOMPARE(uniIds(*command.qun), QStringList({ "2@d1" }));
        // Reading an empty map leaves the command with a group object, so callers can use qun
        // without a null check after a read. The group's old members are gone.
        command.fromMap(QVariantMap());
        QVERIFY(command.qun != nullptr);
        QVERIFY(command.qun->members.isEmpty());
    }
};

VK_TEST_MAIN(TestGroupRecords)
#include "tst_grouprecords.moc"
