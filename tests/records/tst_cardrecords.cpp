/*
 * Checks the card, card detail and manager mapping records against variant maps. The round trip
 * table gives separate input and output maps, because a card reads many more keys than it writes
 * back. Direct field checks then cover the values that toMap leaves out, the JSON text kept for
 * structured values, and how repeated reads add up. Record types are registered once before the
 * tests, which the by-value test needs for its lookup by name.
 */
#include "records/CWQModelCard.h"
#include "records/CWQRecordMetaTypes.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
// careerList and summary are given as structured values, a list and a map, which the card turns
// into JSON text when it reads them.
QVariantMap cardMap()
{
    return { { "recordDomain", "d1" }, { "id", 3 }, { "orgId", 2 }, { "userId", 33 },
        { "userUniId", "33@d1" }, { "status", 1 }, { "registered", 1 }, { "name", "Li" },
        { "photoResId", "p" }, { "mobile", "138" }, { "remark", "r" }, { "sign", "s" },
        { "careerList",
            QVariantList { QVariantMap { { "orgName", "Co" }, { "entriedDate", 0 } },
                QVariantMap { { "orgName", "Co2" } } } },
        { "summary", QVariantMap { { "summary", "hi" } } } };
}
}

class TestCardRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CWQRecordMetaTypes::registerAll(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");
        // The card's map is the modify request: only what the user edits.
        QTest::newRow("card") << "card" << cardMap()
                              << QVariantMap { { "recordDomain", "d1" }, { "id", 3 }, { "name", "Li" },
                                     { "sign", "s" }, { "photoResId", "p" } };
        // id and name are written in any case, while the empty recordDomain, sign and photoResId
        // are dropped. mobile is read but is not among the keys written.
        QTest::newRow("card, empty texts")
            << "card" << QVariantMap { { "id", 3 }, { "name", "Li" }, { "mobile", "138" } }
            << QVariantMap { { "id", 3 }, { "name", "Li" } };
        // seq holds the largest 32-bit signed value, which has to survive the trip unchanged.
        const QVariantMap member { { "id", 11 }, { "name", "Li" }, { "seq", 2147483647 },
            { "sendPrivateMessage", 1 } };
        // The same member appears twice on purpose: the list must come back with both entries,
        // without merging equal ones.
        const QVariantMap detail { { "id", 9 }, { "userUniId", "33@d1" },
            { "orgMemberList", QVariantList { member, member } },
            { "userCard", QVariantMap { { "id", 3 }, { "name", "Li" } } } };
        QTest::newRow("card detail") << "detail" << detail << detail;
        // An empty detail still writes its card, with id 0 and an empty name, but leaves out its
        // own id, userUniId and the member list.
        QTest::newRow("card detail, empty")
            << "detail" << QVariantMap()
            << QVariantMap { { "userCard", QVariantMap { { "id", 0 }, { "name", "" } } } };
        const QVariantMap mapping { { "orgId", 2 }, { "loginName", "ln" }, { "name", "Li" },
            { "role", "admin" } };
        QTest::newRow("manager mapping") << "mapping" << mapping << mapping;
        // Unlike the card, the mapping writes its four keys even when they were not given, as 0 or
        // empty text.
        QTest::newRow("manager mapping, no orgId")
            << "mapping" << QVariantMap { { "name", "Li" } }
            << QVariantMap { { "orgId", 0 }, { "loginName", "" }, { "name", "Li" }, { "role", "" } };
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        QVariantMap written;
        // Any kind other than card or detail ends up in the mapping branch, so a new record type
        // needs a branch of its own.
        if (kind == QLatin1String("card"))
            written = RecordMaps::roundTrip<CWQModelCard>(in);
        else if (kind == QLatin1String("detail"))
            written = RecordMaps::roundTrip<CWQModelTarnCardDetail>(in);
        else
            written = RecordMaps::roundTrip<CWQModelOrgManagerMapping>(in);
        QCOMPARE(RecordMaps::difference(written, out), QString());
    }

    void cardReadsEveryKey()
    {
        CWQModelCard card;
        // cardMap() has no englishName, so this text shows that a missing key leaves that field
        // alone.
        card.englishName = "LI";
        card.fromMap(cardMap());
        QCOMPARE(card.orgId, qint64(2));
        QCOMPARE(card.userUniId, QString("33@d1"));
        QCOMPARE(card.mobile, QString("138"));
        QCOMPARE(card.remark, QString("r"));
        QCOMPARE(card.englishName, QString("LI"));
    }

    void jsonFields_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("list of two maps")
            << QVariant(QVariantList { QVariantMap { { "orgName", "Co" } }, QVariantMap { { "order", 2 } } })
            << R"([{"orgName":"Co"},{"order":2}])";
        QTest::newRow("map") << QVariant(QVariantMap { { "summary", QString::fromUtf8("你好") } })
                             << QString::fromUtf8(R"({"summary":"你好"})");
        // A string is not taken over even when it looks like JSON. It clears the field, as a
        // number or a missing key does.
        QTest::newRow("string") << QVariant("[1,2]") << QString();
        QTest::newRow("number") << QVariant(5) << QString();
        QTest::newRow("missing") << QVariant() << QString();
    }
    void jsonFields()
    {
        QFETCH(QVariant, value);
        QVariantMap map;
        if (value.isValid())
            map.insert("careerList", value);
        CWQModelCard card;
        // The old text proves that fromMap really overwrites the field: the rows that expect an
        // empty text would fail if it were merely skipped.
        card.careerList = "old";
        card.fromMap(map);
        QTEST(card.careerList, "text");
    }

    void detailAddsUpMemberships()
    {
        CWQModelTarnCardDetail detail;
        detail.fromMap({ { "orgMemberList", QVariantList { QVariantMap { { "id", 1 } } } } });
        // The second read appends to orgMemberList instead of replacing it: ids 1 and 2 end up in
        // order. Use a new detail object when the earlier memberships must not remain.
        detail.fromMap({ { "orgMemberList", QVariantList { QVariantMap { { "id", 2 } } } },
            { "userCard", QVariantMap { { "name", "Li" } } } });
        QCOMPARE(detail.orgMemberList.size(), 2);
        QCOMPARE(detail.orgMemberList.at(0).memberId, quint64(1));
        QCOMPARE(detail.orgMemberList.at(1).memberId, quint64(2));
        QCOMPARE(detail.userCard.name, QString("Li"));
    }

    void cardTravelsByValue()
    {
        CWQModelCard card;
        card.fromMap(cardMap());
        // The lookup by name finds the type only if it was registered at run time, which
        // initTestCase does.
        QVERIFY(QMetaType::type("CWQModelCard") != QMetaType::UnknownType);
        // The card goes into a QVariant and out again as a copy, which must carry the JSON text
        // and recordDomain with it.
        const CWQModelCard copy = QVariant::fromValue(card).value<CWQModelCard>();
        QCOMPARE(copy.careerList, card.careerList);
        QCOMPARE(copy.recordDomain, QString("d1"));
    }
};

VK_TEST_MAIN(TestCardRecords)
#include "tst_cardrecords.moc"
