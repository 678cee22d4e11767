// The card and authority packets: request bodies, option bits, reply fields, JSON texts.
#include "PacketCases.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/CardPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// The same expected flags apply to each request row of this file.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// A plain downcast without a run-time check; the check of a row must name the class that the row
// creates.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

} // namespace

// The request rows give a packet and its expected JSON, the reply rows a packet, a JSON text and a
// check on the parsed fields. Two things need more than a row: the full card body, compared with
// the card's own map, and the JSON texts that the packets derive from what they parsed. The reply
// rows also depend on the login mobile set in initTestCase().
class TestCardPackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installDirectory();
        // The settings object is shared by the whole process. The first reply row expects exactly
        // this number, so the two must be changed together.
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000000"));
    }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void modifyCardSendsTheWholeCard();
    void replies_data();
    void replies() { verifyReply(); }
    void jsonTexts_data();
    void jsonTexts();
};

void TestCardPackets::requests_data()
{
    requestColumns();

    // The body is not given here; modifyCardSendsTheWholeCard() looks at it.
    addRequest("modify card", new CWQPtclModifyCard, 2110, kPlain, 1, nullptr);

    auto* career = new CWQPtclModifyCareerEducation;
    // One field gets a variant list and the other a string list, and both must come out as JSON
    // arrays.
    career->careerList = QVariantList { QVariantMap { { QStringLiteral("company"), QStringLiteral("A") } } };
    career->educationList = QStringList { QStringLiteral("school") };
    addRequest("career and education", career, 2111, kPlain, 1,
        R"({"careerList":[{"company":"A"}],"educationList":["school"]})");
    // Fields that were never set are sent as empty arrays, neither as null nor left out.
    addRequest("career and education, unset", new CWQPtclModifyCareerEducation, 2111, kPlain, 1,
        R"({"careerList":[],"educationList":[]})");

    auto* summary = new CWQPtclModifyCardSummary;
    summary->cardSummary = QVariantMap { { QStringLiteral("summary"), QStringLiteral("about me") },
        { QStringLiteral("cardPhotosList"), QVariantList { QStringLiteral("r1") } } };
    addRequest("summary", summary, 2112, kPlain, 1,
        R"({"cardSummary":{"summary":"about me","cardPhotosList":["r1"]}})");

    auto* detail = new CWQPtclGetTarnCardDetail;
    detail->userUniId = QStringLiteral("u2@d");
    addRequest("card detail", detail, 2128, kPlain, 1, R"({"userUniId":"u2@d"})");
    addRequest("pemtoware manager", new CWQPtclQueryPemtowareManager, 14155, kPlain, 1, "{}");
}

void TestCardPackets::modifyCardSendsTheWholeCard()
{
    CWQPtclModifyCard packet;
    packet.card.fromMap({ { QStringLiteral("userUniId"), QStringLiteral("u1@d") },
        { QStringLiteral("name"), QStringLiteral("Li") },
        { QStringLiteral("photoResId"), QStringLiteral("p9") },
        { QStringLiteral("sign"), QStringLiteral("hi") } });
    const QJsonObject own = ownKeys(packet);
    // card must be the only key, with the card's fields nested below it.
    QCOMPARE(own.keys(), QStringList { QStringLiteral("card") });
    QCOMPARE(own.value(QStringLiteral("card")).toObject(), QJsonObject::fromVariantMap(packet.card.toMap()));
    // The comparison above takes both sides from the same card and would also pass if fromMap()
    // had filled nothing. Looking for the literal "hi" rules that out.
    QCOMPARE(own.value(QStringLiteral("card")).toObject().value(QStringLiteral("sign")).toString(),
        QStringLiteral("hi"));
}

void TestCardPackets::replies_data()
{
    replyColumns();

    // The reply's mobile is empty, so the number from the settings is used: "" becomes
    // 13800000000.
    addReply("card, mobile from the settings", new CWQPtclModifyCard,
        R"({"stateCode":0,"card":{"userUniId":"u1@d","sign":"new","mobile":""}})", [](CWQPtclBase* p) {
            auto* c = as<CWQPtclModifyCard>(p);
            QCOMPARE(c->card.userUniId, QStringLiteral("u1@d"));
            QCOMPARE(c->card.sign, QStringLiteral("new"));
            QCOMPARE(c->card.mobile, QStringLiteral("13800000000"));
        });
    // A number in the reply wins over the one in the settings, which initTestCase() made different
    // for this reason to be visible.
    addReply("card with its own mobile", new CWQPtclModifyCard,
        R"({"stateCode":0,"card":{"mobile":"13900000000"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclModifyCard>(p)->card.mobile, QStringLiteral("13900000000"));
        });
    // The sign "request" marks the card that was sent, so the check can tell it from the server's.
    const auto signedCard = [] {
        auto* p = new CWQPtclModifyCard;
        p->card.sign = QStringLiteral("request");
        return p;
    };
    // On failure the card is left wholly alone. The empty mobile shows that the settings number is
    // filled in only after a success.
    addReply("card failed keeps the request's card", signedCard(),
        R"({"stateCode":4,"card":{"sign":"server"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclModifyCard>(p)->card.sign, QStringLiteral("request"));
            QCOMPARE(as<CWQPtclModifyCard>(p)->card.mobile, QString());
        });

    // Neither the code 3 nor the wrong kind of educationList stops the packet: the fields are
    // variants and take the values as they come, even the text "odd".
    addReply("career and education stored unchanged, whatever the code", new CWQPtclModifyCareerEducation,
        R"({"stateCode":3,"careerList":[{"company":"A"}],"educationList":"odd"})", [](CWQPtclBase* p) {
            auto* c = as<CWQPtclModifyCareerEducation>(p);
            QCOMPARE(c->careerList.toList().size(), 1);
            QCOMPARE(c->educationList, QVariant(QStringLiteral("odd")));
        });
    // A missing key leaves an invalid variant and not an empty list, although the request body
    // would show both as [].
    addReply("career and education missing", new CWQPtclModifyCareerEducation, R"({"stateCode":0})",
        [](CWQPtclBase* p) {
            QVERIFY(!as<CWQPtclModifyCareerEducation>(p)->careerList.isValid());
            QVERIFY(!as<CWQPtclModifyCareerEducation>(p)->educationList.isValid());
        });
    addReply("summary missing", new CWQPtclModifyCardSummary, R"({"stateCode":0})",
        [](CWQPtclBase* p) { QVERIFY(!as<CWQPtclModifyCardSummary>(p)->cardSummary.isValid()); });

    addReply("card detail", new CWQPtclGetTarnCardDetail,
        R"({"stateCode":0,"tarnCardDetail":{"id":5,"userUniId":"u2@d"}})", [](CWQPtclBase* p) {
            auto* d = as<CWQPtclGetTarnCardDetail>(p);
            QVERIFY(d->cardDetail);
            QCOMPARE(d->cardDetail->id, 5ULL);
            QCOMPARE(d->cardDetail->userUniId, QStringLiteral("u2@d"));
        });
    // An empty object counts as no detail, so code that uses cardDetail must test it for null even
    // after a successful reply.
    addReply("card detail empty stays null", new CWQPtclGetTarnCardDetail,
        R"({"stateCode":0,"tarnCardDetail":{}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CWQPtclGetTarnCardDetail>(p)->cardDetail); });
    addReply("card detail not an object stays null", new CWQPtclGetTarnCardDetail,
        R"({"stateCode":0,"tarnCardDetail":[{"id":5}]})",
        [](CWQPtclBase* p) { QVERIFY(!as<CWQPtclGetTarnCardDetail>(p)->cardDetail); });
    // The detail in the reply is usable, so it is the code 2 alone that keeps the pointer null.
    addReply("card detail failed stays null", new CWQPtclGetTarnCardDetail,
        R"({"stateCode":2,"tarnCardDetail":{"id":5}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CWQPtclGetTarnCardDetail>(p)->cardDetail); });

    // Builds the check for one expected flag value. sync is in none of the replies, yet it must be
    // true after each of them, including those that fail or lack the flag.
    const auto manager = [](int expected) {
        return PacketCheck([expected](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryPemtowareManager>(p)->isPemtowareManager, expected);
            QCOMPARE(as<CWQPtclQueryPemtowareManager>(p)->sync, true);
        });
    };
    addReply(
        "manager", new CWQPtclQueryPemtowareManager, R"({"stateCode":0,"isPemtowareManager":1})", manager(1));
    addReply("manager, read on failure", new CWQPtclQueryPemtowareManager,
        R"({"stateCode":5,"isPemtowareManager":1})", manager(1));
    addReply("manager missing", new CWQPtclQueryPemtowareManager, R"({"stateCode":0})", manager(0));
    // Text is not converted to a number, so "1" reads as 0, the same as a missing key.
    addReply(
        "manager as text", new CWQPtclQueryPemtowareManager, R"({"isPemtowareManager":"1"})", manager(0));
}

void TestCardPackets::jsonTexts_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("career");
    QTest::addColumn<QString>("education");
    QTest::addColumn<QString>("summary");

    // One reply feeds two packets: the lists go to one and the summary to the other, and each
    // ignores the keys of its neighbour. The expected texts are compact JSON without spaces.
    QTest::newRow("lists and map")
        << R"({"careerList":[{"a":1}],"educationList":[],"cardSummary":{"summary":"s"}})"
        << R"([{"a":1}])"
        << "[]"
        << R"({"summary":"s"})";
    QTest::newRow("missing") << "{}" << QString() << QString() << QString();
    // The packets do store such values, as the "odd" row above shows, but the text functions give
    // an empty string for anything that is not a list or, for the summary, a map.
    QTest::newRow("neither list nor map") << R"({"careerList":"x","educationList":3,"cardSummary":true})"
                                          << QString() << QString() << QString();
}

// The texts the module stores after a successful reply.
void TestCardPackets::jsonTexts()
{
    QFETCH(QString, reply);
    QFETCH(QString, career);
    QFETCH(QString, education);
    QFETCH(QString, summary);

    CWQPtclModifyCareerEducation lists;
    lists.parseResponse(json(reply.toUtf8().constData()));
    // This compares strings, not parsed JSON, so spacing counts too. QString treats null and empty
    // as equal, so either passes for the rows without a value.
    QCOMPARE(lists.careerListJson(), career);
    QCOMPARE(lists.educationListJson(), education);
    CWQPtclModifyCardSummary card;
    card.parseResponse(json(reply.toUtf8().constData()));
    QCOMPARE(card.cardSummaryJson(), summary);
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestCardPackets::hostileBodies_data()
{
    // The fetch in hostileBodies() relies on this column's name and type. A new packet of this
    // family needs its own row.
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("CWQPtclModifyCard") << PacketPtr(new CWQPtclModifyCard);
    QTest::newRow("CWQPtclModifyCareerEducation") << PacketPtr(new CWQPtclModifyCareerEducation);
    QTest::newRow("CWQPtclModifyCardSummary") << PacketPtr(new CWQPtclModifyCardSummary);
    QTest::newRow("CWQPtclGetTarnCardDetail") << PacketPtr(new CWQPtclGetTarnCardDetail);
    QTest::newRow("CWQPtclQueryPemtowareManager") << PacketPtr(new CWQPtclQueryPemtowareManager);
}

void TestCardPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // The list joins the reply keys of all five packets with general ones such as orgId, so it has
    // to grow with each key that a packet starts to read.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "card", "careerList", "educationList",
            "cardSummary", "tarnCardDetail", "isPemtowareManager" });
}

// The test class is declared in this .cpp file, so the moc output included below is needed for its
// slots to be found, and its name must follow the file's.
VK_TEST_MAIN(TestCardPackets)
#include "tst_cardpackets.moc"
