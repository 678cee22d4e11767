/*
 * Checks how the organisation records are read from a QVariantMap and written back, and the rules
 * applied on the way: defaults, sign, integer width and omitted keys. The data functions pair an
 * input map with the map expected after one read and write; roundTripOf picks the record class
 * from a short name, and an empty difference text means a match. The other tests work on the
 * records directly through fromMap, toMap or canSendMessage. initTestCase registers the meta types
 * before the tests run, so that the lookups by name in memberMetaType find them.
 */
#include "records/CKLModelOrg.h"
#include "records/CWQRecordMetaTypes.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
// Turns the "kind" column into a record class, because a data row can carry a string but not a
// type. A name that matches no branch is handled as a pay account, so a new kind needs its own
// branch before the last line.
QVariantMap roundTripOf(const QString& kind, const QVariantMap& map)
{
    if (kind == QLatin1String("entity"))
        return RecordMaps::roundTrip<CKLModelOrgEntity>(map);
    if (kind == QLatin1String("struct"))
        return RecordMaps::roundTrip<CKLModelOrgStruct>(map);
    if (kind == QLatin1String("member"))
        return RecordMaps::roundTrip<CKLModelOrgMember>(map);
    if (kind == QLatin1String("modify"))
        return RecordMaps::roundTrip<CKLModelOrgModifyStatus>(map);
    if (kind == QLatin1String("config"))
        return RecordMaps::roundTrip<CWQModelOrgConfig>(map);
    return RecordMaps::roundTrip<CWQModelPayAccount>(map);
}

// Each value here is non-zero or non-empty and "seq" is set, so no default or omission rule
// applies and the same map serves as input and as expected output. Other member tests fill their
// records from it too, so a key added here has to survive the round trip.
QVariantMap fullMember()
{
    return { { "recordDomain", "d1" }, { "id", 11 }, { "orgId", 2 }, { "userId", 33 },
        { "userUniId", "33@d1" }, { "mobile", "13800000000" }, { "name", "Li" }, { "photoResId", "p" },
        { "company", "Co" }, { "path", "A/B" }, { "position", "Eng" }, { "registered", 1 }, { "status", 2 },
        { "telephone", "t" }, { "email", "e" }, { "fax", "f" }, { "address", "a" },
        { "roleCode", "ORG-MANAGER" }, { "loginName", "ln" }, { "busiTags", "b" }, { "posiTags", "pt" },
        { "secondPosition", "sp" }, { "serialNumber", "sn" }, { "seq", 5 }, { "sendPrivateMessage", 1 },
        { "visibleFlag", 3 } };
}
}

class TestOrgRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CWQRecordMetaTypes::registerAll(); }

    // A map read into a record and written again comes back unchanged.
    void roundTrip_data()
    {
        // The column names and types must match the QFETCH lines in roundTrip, which look them up
        // by name.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");

        const QVariantMap entity { { "recordDomain", "d1" }, { "id", 7 }, { "loginName", "ln" },
            { "name", "Org" }, { "contact", "c" }, { "contactWay", "cw" }, { "email", "e" },
            { "homepage", "h" }, { "photoResId", "p" }, { "orgInfoResId", "oi" }, { "description", "desc" },
            { "status", 3 }, { "createTime", 100 }, { "modifyTime", 200 } };
        QTest::newRow("entity") << "entity" << entity << entity;
        // A default entity writes no keys: a zero id, empty text and zero times are left out of
        // the map.
        QTest::newRow("entity empty") << "entity" << QVariantMap() << QVariantMap();

        QVariantMap node { { "id", 12 }, { "orgId", 2 }, { "parentId", 7 }, { "name", "Dept" },
            { "path", "A/B" }, { "code", "1-7-12" }, { "status", 1 }, { "type", 1 }, { "seq", 4 } };
        // The key is read in both spellings, "orgMemberId" and "orgMemberID", but written only as
        // "orgMemberID". Both rows therefore expect the same output, with 9 under the second
        // spelling.
        QVariantMap fromServer = node;
        fromServer.insert("orgMemberId", 9);
        QVariantMap written = node;
        written.insert("orgMemberID", 9);
        QTest::newRow("struct, server spelling") << "struct" << fromServer << written;
        QTest::newRow("struct, own spelling") << "struct" << written << written;
        // Without "seq" the record takes 2147483647, the largest signed 32-bit value, and writes
        // it like a real one. The remaining fields are empty or zero and are left out, so one key
        // goes in and two come out.
        QTest::newRow("struct without seq")
            << "struct" << QVariantMap { { "id", 3 } } << QVariantMap { { "id", 3 }, { "seq", 2147483647 } };

        QTest::newRow("member") << "member" << fullMember() << fullMember();
        // Negative flags and states survive the round trip; the private-message flag is always written.
        const QVariantMap negative { { "id", 4 }, { "status", -1 }, { "registered", -2 },
            { "visibleFlag", -3 }, { "sendPrivateMessage", 0 } };
        // Only "seq" is added to the expected map, because the member fills in the same default as
        // the struct when the key is absent.
        QVariantMap negativeOut = negative;
        negativeOut.insert("seq", 2147483647);
        QTest::newRow("member, negative flags, no seq") << "member" << negative << negativeOut;

        const QVariantMap modify { { "orgId", 2 }, { "isEntityModified", 1 }, { "isStructModified", 1 },
            { "isMemberModified", 1 } };
        QTest::newRow("modify status") << "modify" << modify << modify;
        // A zero flag is not written, so a status without changes gives an empty map, and a reader
        // has to take a missing flag as zero.
        QTest::newRow("modify status, nothing changed")
            << "modify" << QVariantMap { { "isStructModified", 0 } } << QVariantMap();

        // The four switches travel in a nested map under "confAttr", while the id and the name
        // stay at the top level.
        const QVariantMap config { { "orgId", 2 }, { "orgName", "Org" },
            { "confAttr",
                QVariantMap { { "EnableKnowledgeBase", 2 }, { "IsHideOrgMemberCount", 1 },
                    { "EnableRemindCall", 1 }, { "EnableINTRemindCall", 1 } } } };
        QTest::newRow("config") << "config" << config << config;

        const QVariantMap pay { { "payAccount", "pa" }, { "type", 2 }, { "payAccountName", "Main" },
            { "balance", -5 } };
        QTest::newRow("pay account") << "pay" << pay << pay;
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        // Comparing the difference text with an empty string, instead of comparing two maps, makes
        // a failure print that text.
        QCOMPARE(RecordMaps::difference(roundTripOf(kind, in), out), QString());
    }

    // Ids go out as unsigned 64-bit values, flags of members as int.
    void writtenTypes()
    {
        CKLModelOrgMember member;
        member.fromMap(fullMember());
        const QVariantMap map = member.toMap();
        QCOMPARE(map.value("id").userType(), int(QMetaType::ULongLong));
        // The record holds seq as a signed 64-bit number, yet it is written unsigned like the ids.
        QCOMPARE(map.value("seq").userType(), int(QMetaType::ULongLong));
        QCOMPARE(map.value("status").userType(), int(QMetaType::Int));
        QCOMPARE(map.value("sendPrivateMessage").userType(), int(QMetaType::Int));

        CWQModelPayAccount pay;
        pay.type = 2;
        QCOMPARE(pay.toMap().value("type").userType(), int(QMetaType::UInt));
        QCOMPARE(pay.toMap().value("balance").userType(), int(QMetaType::Int));
    }

    // A seq of 0 counts as missing and becomes 2147483647. The level is the number of dashes in
    // "code": "1-7-12" has two and gives 2, while "17" or no code at all gives 0.
    void structSequenceAndLevel_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<qint64>("level");
        QTest::newRow("nothing") << QVariantMap() << qint64(2147483647) << qint64(0);
        QTest::newRow("seq 0") << QVariantMap { { "seq", 0 } } << qint64(2147483647) << qint64(0);
        QTest::newRow("seq 5, two dashes")
            << QVariantMap { { "seq", 5 }, { "code", "1-7-12" } } << qint64(5) << qint64(2);
        QTest::newRow("code without dash")
            << QVariantMap { { "code", "17" } } << qint64(2147483647) << qint64(0);
    }
    void structSequenceAndLevel()
    {
        QFETCH(QVariantMap, map);
        CKLModelOrgStruct node;
        // The stale 9 shows that fromMap sets the level anew even when the map has no code to
        // derive it from.
        node.level = 9;
        node.fromMap(map);
        QTEST(node.seq, "seq");
        QTEST(node.level, "level");
    }

    // A negative status survives the map form with its sign.
    void structNegativeStatus()
    {
        CKLModelOrgStruct node;
        node.status = -1;
        node.type = -2;
        CKLModelOrgStruct copy;
        // If the values passed through an unsigned 32-bit type on the way, -1 would come back as
        // 4294967295.
        copy.fromMap(node.toMap());
        QCOMPARE(copy.status, qint64(-1));
        QCOMPARE(copy.type, qint64(-2));
    }

    // Missing keys reset what the map form carries; the table-kept fields stay.
    void memberMissingKeys()
    {
        CKLModelOrgMember member;
        member.fromMap(fullMember());
        member.namePinyin = "LI";
        member.structId = 77;
        // Reading an empty map into a filled record shows field by field what fromMap resets and
        // what it keeps.
        member.fromMap(QVariantMap());
        QCOMPARE(member.memberId, quint64(0));
        QCOMPARE(member.name, QString());
        QCOMPARE(member.seq, qint64(2147483647));
        QCOMPARE(member.visibleFlag, 0);
        // The domain is part of the map form as well, but it is an exception to the reset: a
        // missing key leaves the old text in place.
        QCOMPARE(member.recordDomain, QString("d1"));
        QCOMPARE(member.namePinyin, QString("LI"));
        QCOMPARE(member.structId, qint64(77));
    }

    // 0x100000002 is 2 to the power of 32, plus 2. The upper half is dropped and 2 remains.
    void memberVisibleFlagKeepsLow32Bits()
    {
        CKLModelOrgMember member;
        member.fromMap({ { "visibleFlag", qint64(0x100000002LL) } });
        QCOMPARE(member.visibleFlag, 2);
    }

    // Each row after the first changes one input of the allowed case 1, 1, 0. Visible flags 1 and
    // 2 block sending while 3 allows it, so neither a bit test nor a test for zero could replace
    // the comparison. A send flag of 2 blocks as well, although it is not zero.
    void canSendMessage_data()
    {
        QTest::addColumn<int>("registered");
        QTest::addColumn<int>("sendPrivateMessage");
        QTest::addColumn<int>("visibleFlag");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << 1 << 1 << 0 << true;
        QTest::newRow("visible 1") << 1 << 1 << 1 << false;
        QTest::newRow("visible 2") << 1 << 1 << 2 << false;
        QTest::newRow("visible 3") << 1 << 1 << 3 << true;
        QTest::newRow("send flag 2") << 1 << 2 << 0 << false;
        QTest::newRow("unregistered") << 0 << 1 << 0 << false;
    }
    void canSendMessage()
    {
        CKLModelOrgMember member;
        QFETCH(int, registered);
        QFETCH(int, sendPrivateMessage);
        QFETCH(int, visibleFlag);
        member.registered = registered;
        member.sendPrivateMessage = sendPrivateMessage;
        member.visibleFlag = visibleFlag;
        QTEST(member.canSendMessage(), "allowed");
    }

    // A missing "confAttr" and an empty one are treated alike: the switches keep their values,
    // while the same call resets the missing top-level name.
    void configWithoutAttributesKeepsSwitches_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::newRow("no confAttr") << QVariantMap { { "orgId", 5 } };
        QTest::newRow("empty confAttr") << QVariantMap { { "orgId", 5 }, { "confAttr", QVariantMap() } };
    }
    void configWithoutAttributesKeepsSwitches()
    {
        QFETCH(QVariantMap, map);
        CWQModelOrgConfig config;
        config.orgName = "old";
        config.EnableKnowledgeBase = 1;
        config.IsHideOrgMemberCount = 1;
        config.EnableRemindCall = 1;
        config.EnableINTRemindCall = 1;
        config.fromMap(map);
        QCOMPARE(config.orgId, qint64(5));
        QCOMPARE(config.orgName, QString());
        // Each switch starts at 1, so resetting one of them to 0 would bring the sum below 4.
        QCOMPARE(config.EnableKnowledgeBase + config.IsHideOrgMemberCount + config.EnableRemindCall
                + config.EnableINTRemindCall,
            4);
    }

    // Members travel by value in variants and queued signals.
    void memberMetaType()
    {
        CKLModelOrgMember member;
        member.fromMap(fullMember());
        // The value type and the pointer type are separate meta types, so each needs its own
        // registration to be found by name.
        QVERIFY(QMetaType::type("CKLModelOrgMember") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("CKLModelOrgMember*") != QMetaType::UnknownType);
        // fromValue copies the record into the variant and value() copies it out again, so equal
        // maps show that copying keeps the fields of the map form.
        const QVariant value = QVariant::fromValue(member);
        QCOMPARE(RecordMaps::difference(value.value<CKLModelOrgMember>().toMap(), fullMember()), QString());
    }
};

// The .moc include below has to follow the class, because its code needs the complete definition.
VK_TEST_MAIN(TestOrgRecords)
#include "tst_orgrecords.moc"
