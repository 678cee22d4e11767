// The organisation packets: request bodies, option bits and reply fields.
#include "PacketCases.h"
#include "protocol/packets/OrgPackets.h"
#include "support/VkTest.h"

#include <limits>

using namespace PacketCases;

namespace {

// Expected option bits of a request that is allowed encryption and nothing more. All rows of
// requests_data but one compare against it.
const quint16 kPlain = CWQPtclBase::MayEncrypt;
// The four bits together are expected of the default data request alone. A packet that gained or
// lost one of them would fail its row.
const quint16 kSync = CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout | CWQPtclBase::NoQueueExpiry
    | CWQPtclBase::DropOnReconnect;

// The cast is unchecked. A row's check must name the very type the row constructed, because a
// wrong name still compiles and then reads fields through the wrong class.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// Reduces a list of record pointers to its ids in list order, so that one QCOMPARE covers size,
// order and content. It fits records with a field called id. Ids are converted to qint64 to match
// the expected lists.
template <class List> QList<qint64> idsOf(const List& list)
{
    QList<qint64> ids;
    for (const auto* record : list)
        ids.append(qint64(record->id));
    return ids;
}

// Members keep their number in memberId, so the template above cannot read them. For a member
// list, overload resolution prefers this plain function over the template.
QList<qint64> idsOf(const CKLOrgMemberList& list)
{
    QList<qint64> ids;
    for (const CKLModelOrgMember* member : list)
        ids.append(qint64(member->memberId));
    return ids;
}

// A successful reply shared by several rows. The second node has only an id, which shows the
// defaults of missing keys. The text "bad" among the members is no object; the rows expect it to
// keep its place as a record with id 0, giving 100, 0, 101.
const char* const kTreeReply = R"({"stateCode":0,
    "orgEntityList":[{"id":1,"name":"Org"}],
    "orgStructList":[{"id":10,"name":"Sales"},{"id":11}],
    "orgMemberList":[{"id":100,"name":"Li"},"bad",{"id":101}]})";
// The lists and the flag are filled on purpose. Empty results then prove that the non-zero state
// code stopped the reading, not that there was nothing to read.
const char* const kFailedTreeReply = R"({"stateCode":6,"orgEntityList":[{"id":1}],"orgStructList":[{"id":10}],
    "orgMemberList":[{"id":100}],"searchUnvisibleMember":1})";

// A received reply frame of the body, compressed as large bodies come.
QByteArray replyFrame(const QByteArray& body, bool compress)
{
    PackageHeader header;
    header.ptclType = PTCL_QUERY_ORG_DEFAULT_DATA;
    header.msgAction = 2;
    // This must agree with the flag handed to sealBlock below, since the header tells the decoder
    // whether the body has to be decompressed.
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    QByteArray sealed;
    // QVERIFY cannot be used here, as it expands to a bare return and this function returns a
    // value. qFatal ends the whole run instead, so no test goes on with a frame that was never
    // built.
    if (CWQFrameCodec::sealBlock(body, compress, QByteArray(), &sealed) != PTCL_CODEC_OK)
        qFatal("cannot seal a fixture");
    return CWQFrameCodec::buildFrame(header, sealed, QByteArray());
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once per row. The request and
// reply slots only hand over to the shared checks of PacketCases; the other two fetch their
// columns themselves.
class TestOrgPackets : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, before any table is built or any row is run, so the directory is in
    // place for all of them.
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
    void directoryListsReadWhileParsed_data();
    void directoryListsReadWhileParsed();
};

void TestOrgPackets::requests_data()
{
    // The columns have to exist before the first row is added, as QtTest rows are filled against
    // them.
    requestColumns();

    // An untouched packet leaves lastQueryTime out altogether. The modified nodes request further
    // down differs: it writes the key with 0.
    addRequest("modified status from scratch", new CKLPtclQueryOrgModifiedStatus, 14102, kPlain, 1, "{}");
    auto* status = new CKLPtclQueryOrgModifiedStatus;
    // The value is beyond 32 bits, so a narrowing on the way into the body would change the digits
    // and fail the row.
    status->lastQueryTime = 1700000000123ULL;
    addRequest("modified status", status, 14102, kPlain, 1, R"({"lastQueryTime":1700000000123})");
    // isLoadToRoot was never set here, yet it is expected in the body with its default of 0.
    addRequest("default data", new CKLPtclQueryOrgDefaultData, 14127, kSync, 1, R"({"isLoadToRoot":0})");
    addRequest("modified nodes from scratch", new CKLPtclQueryModifiedStruct, 14128, kPlain, 1,
        R"({"lastQueryTime":0})");

    // An empty id list drops its key while isCascade stays with 0. The visible mobiles request
    // treats the same key the other way and sends an empty array.
    addRequest(
        "by node ids, none", new CKLPtclQueryOrgDataByStructIdList, 14129, kPlain, 1, R"({"isCascade":0})");
    auto* byNodes = new CKLPtclQueryOrgDataByStructIdList;
    // 4503599627370497 is 2^52 + 1. It does not fit 32 bits but is still exact in a double, so it
    // must come out digit for digit even if JSON numbers pass through doubles.
    byNodes->structIdList = QVariantList { 10, 4503599627370497LL };
    addRequest(
        "by node ids", byNodes, 14129, kPlain, 1, R"({"structIdList":[10,4503599627370497],"isCascade":0})");

    auto* search = new CWQPtclSearchOrgMember;
    search->keyword = QStringLiteral("li");
    // The type is set but must not show up in the body, which holds the keyword alone. It stays
    // with the packet, and the search reply row checks that it is still 2 after parsing.
    search->type = 2;
    addRequest("search", search, 14130, kPlain, 1, R"({"keyword":"li"})");
    // A keyword that was never set is left out, not sent as empty text.
    addRequest("search, no keyword", new CWQPtclSearchOrgMember, 14130, kPlain, 1, "{}");
    addRequest("pay accounts", new CWQPtclQueryMyPayAccountList, 14131, kPlain, 1, "{}");
    auto* byMobile = new CKLPtclQueryOrgMemberByMobile;
    byMobile->mobile = QStringLiteral("13800000000");
    addRequest("member by mobile", byMobile, 14136, kPlain, 1, R"({"mobile":"13800000000"})");
    addRequest("config", new CWQPtclQueryOrgConfig, 14142, kPlain, 1, "{}");

    // Here the empty list is written as [], unlike in the request by node ids.
    addRequest("visible mobiles, no nodes", new CWQPtclCountVisibleOrgMemberMobiles, 14148, kPlain, 1,
        R"({"orgType":0,"structIdList":[]})");
    auto* visible = new CWQPtclCountVisibleOrgMemberMobiles;
    visible->structIdList = QVariantList { 10, 11 };
    addRequest("visible mobiles", visible, 14148, kPlain, 1, R"({"orgType":0,"structIdList":[10,11]})");

    auto* byUserId = new CKLPtclQueryOrgMemberByUserId;
    byUserId->userId = 4503599627370497ULL;
    addRequest("member by user id, under the uni-id key", byUserId, 14150, kPlain, 1,
        R"({"userUniId":4503599627370497})");
    auto* authority = new CWQPtclQueryMemberOrgAuthority;
    // The request carries a number, not the dialog id: the text before and after the digits is
    // stripped, so "Qun-4503599627370497@d" becomes 4503599627370497.
    authority->dialogId = QStringLiteral("Qun-4503599627370497@d");
    addRequest("authority, the group's number", authority, 14151, kPlain, 1, R"({"qunId":4503599627370497})");
    auto* noGroup = new CWQPtclQueryMemberOrgAuthority;
    // Without the "Qun-" prefix the digits do not count as a group, so qunId is 0 and not 15.
    noGroup->dialogId = QStringLiteral("15@d");
    addRequest("authority, not a group", noGroup, 14151, kPlain, 1, R"({"qunId":0})");
    addRequest("my org manager", new CWQPtclQueryMyOrgManager, 14152, kPlain, 1, "{}");
}

void TestOrgPackets::replies_data()
{
    // As with the requests, the columns come first. Each row then gives a packet, the reply body
    // and a check that receives the packet through its base class. A failing QCOMPARE or QVERIFY
    // returns from that check only, so the later lines of the same lambda are skipped.
    replyColumns();

    addReply("modified status", new CKLPtclQueryOrgModifiedStatus,
        R"({"stateCode":0,"serverTime":1700000000999,"orgModifyStatusList":[{"orgId":3,"isStructModified":1}]})",
        [](CWQPtclBase* p) {
            auto* s = as<CKLPtclQueryOrgModifiedStatus>(p);
            QCOMPARE(s->serverTime, 1700000000999LL);
            QCOMPARE(s->modifyStatusList.size(), 1);
            QCOMPARE(s->modifyStatusList.at(0).orgId, 3LL);
            QCOMPARE(s->modifyStatusList.at(0).isStructModified, 1);
        });
    // The body does carry a time and an entry. Both fields must keep their initial values, because
    // state 1 keeps the rest of the reply from being read.
    addReply("modified status failed", new CKLPtclQueryOrgModifiedStatus,
        R"({"stateCode":1,"serverTime":5,"orgModifyStatusList":[{"orgId":3}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclQueryOrgModifiedStatus>(p)->serverTime, 0LL);
            QVERIFY(as<CKLPtclQueryOrgModifiedStatus>(p)->modifyStatusList.isEmpty());
        });

    addReply("default data", new CKLPtclQueryOrgDefaultData, kTreeReply, [](CWQPtclBase* p) {
        auto* d = as<CKLPtclQueryOrgDefaultData>(p);
        QCOMPARE(idsOf(d->orgEntities), QList<qint64> { 1 });
        QCOMPARE(idsOf(d->orgStructs), (QList<qint64> { 10, 11 }));
        // The 0 in the middle is the text "bad" of the fixture: an element that is no object still
        // yields a record, so positions match those in the reply.
        QCOMPARE(idsOf(d->orgMembers), (QList<qint64> { 100, 0, 101 }));
        QCOMPARE(d->orgMembers.at(0)->name, QStringLiteral("Li"));
        // A node without a sequence keeps the record's default.
        QCOMPARE(d->orgStructs.at(1)->seq, CKLModelOrgStruct::kNoSequence);
    });
    addReply("default data failed", new CKLPtclQueryOrgDefaultData, kFailedTreeReply, [](CWQPtclBase* p) {
        auto* d = as<CKLPtclQueryOrgDefaultData>(p);
        QVERIFY(d->orgEntities.isEmpty() && d->orgStructs.isEmpty() && d->orgMembers.isEmpty());
    });
    // An object, a text and a number stand where arrays belong. Each leaves its list empty; in
    // particular {"id":1} is not taken as a list of one entity.
    addReply("default data, lists of another type", new CKLPtclQueryOrgDefaultData,
        R"({"orgEntityList":{"id":1},"orgStructList":"10","orgMemberList":7})", [](CWQPtclBase* p) {
            auto* d = as<CKLPtclQueryOrgDefaultData>(p);
            QVERIFY(d->orgEntities.isEmpty() && d->orgStructs.isEmpty() && d->orgMembers.isEmpty());
        });

    // The second id is larger than 32 bits, so the row also shows that node ids are read at full
    // width.
    addReply("modified nodes", new CKLPtclQueryModifiedStruct,
        R"({"stateCode":0,"serverTime":77,"orgStructIdList":[10,4503599627370497]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclQueryModifiedStruct>(p)->serverTime, 77LL);
            QCOMPARE(as<CKLPtclQueryModifiedStruct>(p)->orgStructIdList,
                (QList<qint64> { 10, 4503599627370497LL }));
        });
    addReply("modified nodes failed", new CKLPtclQueryModifiedStruct,
        R"({"stateCode":2,"serverTime":77,"orgStructIdList":[10]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclQueryModifiedStruct>(p)->serverTime, 0LL);
            QVERIFY(as<CKLPtclQueryModifiedStruct>(p)->orgStructIdList.isEmpty());
        });

    // The same body as for the default data, so both packets must turn its nodes and members into
    // the same records, the odd element included.
    addReply("by node ids", new CKLPtclQueryOrgDataByStructIdList, kTreeReply, [](CWQPtclBase* p) {
        QCOMPARE(idsOf(as<CKLPtclQueryOrgDataByStructIdList>(p)->orgStructs), (QList<qint64> { 10, 11 }));
        QCOMPARE(
            idsOf(as<CKLPtclQueryOrgDataByStructIdList>(p)->orgMembers), (QList<qint64> { 100, 0, 101 }));
    });
    addReply(
        "by node ids failed", new CKLPtclQueryOrgDataByStructIdList, kFailedTreeReply, [](CWQPtclBase* p) {
            QVERIFY(as<CKLPtclQueryOrgDataByStructIdList>(p)->orgStructs.isEmpty());
            QVERIFY(as<CKLPtclQueryOrgDataByStructIdList>(p)->orgMembers.isEmpty());
        });

    // Builds a new packet on each call, so no row sees values left by another row's reply. The
    // type is set beforehand because the reply has no such key, and parsing must leave it alone.
    const auto searchOfType2 = [] {
        auto* p = new CWQPtclSearchOrgMember;
        p->type = 2;
        return p;
    };
    addReply("search", searchOfType2(),
        R"({"stateCode":0,"orgStructList":[{"id":10}],"orgMemberList":[{"id":100}],"searchUnvisibleMember":1})",
        [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSearchOrgMember>(p);
            QCOMPARE(idsOf(s->orgStructs), QList<qint64> { 10 });
            QCOMPARE(idsOf(s->orgMembers), QList<qint64> { 100 });
            QCOMPARE(s->searchUnvisibleMember, 1u);
            QCOMPARE(s->type, 2);
        });
    // A missing flag reads as 0, and an empty member array gives an empty list.
    addReply("search without the unvisible flag", searchOfType2(), R"({"stateCode":0,"orgMemberList":[]})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclSearchOrgMember>(p)->searchUnvisibleMember, 0u);
            QVERIFY(as<CWQPtclSearchOrgMember>(p)->orgMembers.isEmpty());
        });
    // The failed fixture sets searchUnvisibleMember to 1, so the 0 expected here shows that the
    // flag, too, is ignored on failure.
    addReply("search failed", searchOfType2(), kFailedTreeReply, [](CWQPtclBase* p) {
        QVERIFY(as<CWQPtclSearchOrgMember>(p)->orgStructs.isEmpty());
        QCOMPARE(as<CWQPtclSearchOrgMember>(p)->searchUnvisibleMember, 0u);
    });

    addReply("pay accounts", new CWQPtclQueryMyPayAccountList,
        R"({"stateCode":0,"payAccountList":[{"payAccount":"A1","balance":20},{"payAccount":"A2"}]})",
        [](CWQPtclBase* p) {
            auto* a = as<CWQPtclQueryMyPayAccountList>(p);
            // The second account has no balance but still counts; an incomplete record is not
            // dropped.
            QCOMPARE(a->payAccounts.size(), 2);
            QCOMPARE(a->payAccounts.at(0)->payAccount, QStringLiteral("A1"));
            QCOMPARE(a->payAccounts.at(0)->balance, 20);
        });
    addReply("pay accounts failed", new CWQPtclQueryMyPayAccountList,
        R"({"stateCode":1,"payAccountList":[{"payAccount":"A1"}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclQueryMyPayAccountList>(p)->payAccounts.isEmpty()); });

    addReply("member by mobile", new CKLPtclQueryOrgMemberByMobile,
        R"({"stateCode":0,"orgMember":{"id":100,"name":"Li"}})", [](CWQPtclBase* p) {
            auto* m = as<CKLPtclQueryOrgMemberByMobile>(p);
            QVERIFY(m->orgMember);
            QCOMPARE(m->orgMember->name, QStringLiteral("Li"));
        });
    // An empty object gives a null orgMember and not a record full of defaults, so callers can
    // take null to mean that no member was found.
    addReply("member by mobile, empty object", new CKLPtclQueryOrgMemberByMobile,
        R"({"stateCode":0,"orgMember":{}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclQueryOrgMemberByMobile>(p)->orgMember); });
    // The member inside the array is well formed, but the array is not unwrapped: any value other
    // than an object leaves the pointer null.
    addReply("member by mobile, not an object", new CKLPtclQueryOrgMemberByMobile,
        R"({"stateCode":0,"orgMember":[{"id":100}]})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclQueryOrgMemberByMobile>(p)->orgMember); });
    addReply("member by mobile failed", new CKLPtclQueryOrgMemberByMobile,
        R"({"stateCode":3,"orgMember":{"id":100}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclQueryOrgMemberByMobile>(p)->orgMember); });

    addReply("config", new CWQPtclQueryOrgConfig,
        R"({"stateCode":0,"orgConfigList":[{"orgId":3,"orgName":"Org"}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryOrgConfig>(p)->orgConfigs.size(), 1);
            QCOMPARE(as<CWQPtclQueryOrgConfig>(p)->orgConfigs.at(0)->orgName, QStringLiteral("Org"));
        });
    addReply("config failed", new CWQPtclQueryOrgConfig, R"({"stateCode":1,"orgConfigList":[{"orgId":3}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclQueryOrgConfig>(p)->orgConfigs.isEmpty()); });

    addReply("visible mobiles", new CWQPtclCountVisibleOrgMemberMobiles, R"({"stateCode":0,"count":12})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclCountVisibleOrgMemberMobiles>(p)->count, 12); });
    // Text is not converted: "12" gives 0, while the number 12 in the row above gives 12.
    addReply("visible mobiles, count as text", new CWQPtclCountVisibleOrgMemberMobiles, R"({"count":"12"})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclCountVisibleOrgMemberMobiles>(p)->count, 0); });
    addReply("visible mobiles failed", new CWQPtclCountVisibleOrgMemberMobiles,
        R"({"stateCode":1,"count":12})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclCountVisibleOrgMemberMobiles>(p)->count, 0); });

    addReply("member by user id", new CKLPtclQueryOrgMemberByUserId,
        R"({"stateCode":0,"orgMember":{"id":100},"orgStruct":{"id":10,"name":"Sales"}})", [](CWQPtclBase* p) {
            auto* m = as<CKLPtclQueryOrgMemberByUserId>(p);
            QVERIFY(m->orgMember && m->orgStruct);
            QCOMPARE(m->orgMember->memberId, 100ULL);
            QCOMPARE(m->orgStruct->name, QStringLiteral("Sales"));
        });
    // The two records are independent. An empty node leaves orgStruct null without discarding the
    // member, so each pointer needs its own null check.
    addReply("member by user id, node empty", new CKLPtclQueryOrgMemberByUserId,
        R"({"stateCode":0,"orgMember":{"id":100},"orgStruct":{}})", [](CWQPtclBase* p) {
            QVERIFY(as<CKLPtclQueryOrgMemberByUserId>(p)->orgMember);
            QVERIFY(!as<CKLPtclQueryOrgMemberByUserId>(p)->orgStruct);
        });
    addReply("member by user id failed", new CKLPtclQueryOrgMemberByUserId,
        R"({"stateCode":1,"orgMember":{"id":100},"orgStruct":{"id":10}})", [](CWQPtclBase* p) {
            QVERIFY(!as<CKLPtclQueryOrgMemberByUserId>(p)->orgMember);
            QVERIFY(!as<CKLPtclQueryOrgMemberByUserId>(p)->orgStruct);
        });

    // The exception among these replies: the items are read although the state code is 4. They are
    // kept as loose values, so a text and an object may stand side by side and both count.
    addReply("authority, read on failure", new CWQPtclQueryMemberOrgAuthority,
        R"({"stateCode":4,"authorityItems":["send",{"k":1}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryMemberOrgAuthority>(p)->authorityItems.size(), 2);
            QCOMPARE(as<CWQPtclQueryMemberOrgAuthority>(p)->authorityItems.at(0).toString(),
                QStringLiteral("send"));
        });
    // A lone text is not wrapped into a list of one item.
    addReply("authority not a list", new CWQPtclQueryMemberOrgAuthority, R"({"authorityItems":"send"})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclQueryMemberOrgAuthority>(p)->authorityItems.isEmpty()); });

    addReply("my org manager", new CWQPtclQueryMyOrgManager,
        R"({"stateCode":0,"orgStructAndMemberList":[{"orgStruct":{"id":10}}]})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclQueryMyOrgManager>(p)->orgStructAndMemberList.size(), 1); });
    // The list holds one element, so the empty result comes from state 1 and not from an empty
    // reply.
    addReply("my org manager failed", new CWQPtclQueryMyOrgManager,
        R"({"stateCode":1,"orgStructAndMemberList":[{}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclQueryMyOrgManager>(p)->orgStructAndMemberList.isEmpty()); });
}

// The long lists of the directory replies are read element by element as the body is parsed:
// the same records as from the parsed map, none for a failed reply or a body that is no JSON.
void TestOrgPackets::directoryListsReadWhileParsed_data()
{
    // The names must match those in the QFETCH lines of the test, and the values of each row must
    // follow this order and these types. QtTest checks both at run time only.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<QList<qint64>>("structs");
    QTest::addColumn<QList<qint64>>("members");
    QTest::addColumn<int>("stateCode");
    QTest::newRow("plain") << QByteArray(kTreeReply) << false << QList<qint64> { 10, 11 }
                           << QList<qint64> { 100, 0, 101 } << 0;
    // Same expectations as the plain row, so compression must make no difference to the records.
    QTest::newRow("compressed") << QByteArray(kTreeReply) << true << QList<qint64> { 10, 11 }
                                << QList<qint64> { 100, 0, 101 } << 0;
    // Both lists have gone by before the state code 6 is seen. Records gathered up to then must be
    // thrown away again, which a parser that checks the state only at the start would miss.
    QTest::newRow("state after the lists")
        << QByteArray(R"({"orgStructList":[{"id":10}],"orgMemberList":[{"id":100}],"stateCode":6})") << false
        << QList<qint64>() << QList<qint64>() << 6;
    // The lists are complete and the state code says 0, but the body ends after a comma. The error
    // must replace the 0 already read, and the records must go as well.
    QTest::newRow("broken after the lists")
        << QByteArray(R"({"stateCode":0,"orgStructList":[{"id":10}],"orgMemberList":[{"id":100}],)") << false
        << QList<qint64>() << QList<qint64>() << int(PTCL_BODY_NOT_JSON);
    // Bounded as a whole body is: a member id past the 64-bit range reads as the largest one.
    QTest::newRow("huge number") << QByteArray(R"({"stateCode":0,"orgMemberList":[{"id":1e300}]})") << false
                                 << QList<qint64>() << QList<qint64> { std::numeric_limits<qint64>::max() }
                                 << 0;
    // The key orgMemberList counts only at the top level of the body. Member 5 belongs to the
    // entity's own object, so the packet's member list stays empty.
    QTest::newRow("a list nested deeper stays in its object")
        << QByteArray(R"({"stateCode":0,"orgEntityList":[{"id":1,"orgMemberList":[{"id":5}]}]})") << false
        << QList<qint64>() << QList<qint64>() << 0;
}

void TestOrgPackets::directoryListsReadWhileParsed()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, compress);
    QFETCH(QList<qint64>, structs);
    QFETCH(QList<qint64>, members);
    QFETCH(int, stateCode);
    // A fresh packet for each row, so an expected empty list cannot be spoiled by records of the
    // row before.
    CKLPtclQueryOrgDefaultData packet;
    packet.decode(replyFrame(body, compress), nullptr);
    QCOMPARE(packet.stateCode, stateCode);
    QCOMPARE(idsOf(packet.orgStructs), structs);
    QCOMPARE(idsOf(packet.orgMembers), members);

    // The second packet with directory lists gets the same frame, whose header still carries the
    // type of the default data request. Its nodes and members must match those of the first
    // packet.
    CKLPtclQueryOrgDataByStructIdList content;
    content.decode(replyFrame(body, compress), nullptr);
    QCOMPARE(idsOf(content.orgStructs), structs);
    QCOMPARE(idsOf(content.orgMembers), members);
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestOrgPackets::hostileBodies_data()
{
    // The table is kept by hand. A new packet class of this family is covered only once it has a
    // row here, named after the class so that a failure points to it.
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("CKLPtclQueryOrgModifiedStatus") << PacketPtr(new CKLPtclQueryOrgModifiedStatus);
    QTest::newRow("CKLPtclQueryOrgDefaultData") << PacketPtr(new CKLPtclQueryOrgDefaultData);
    QTest::newRow("CKLPtclQueryModifiedStruct") << PacketPtr(new CKLPtclQueryModifiedStruct);
    QTest::newRow("CKLPtclQueryOrgDataByStructIdList") << PacketPtr(new CKLPtclQueryOrgDataByStructIdList);
    QTest::newRow("CWQPtclSearchOrgMember") << PacketPtr(new CWQPtclSearchOrgMember);
    QTest::newRow("CWQPtclQueryMyPayAccountList") << PacketPtr(new CWQPtclQueryMyPayAccountList);
    QTest::newRow("CKLPtclQueryOrgMemberByMobile") << PacketPtr(new CKLPtclQueryOrgMemberByMobile);
    QTest::newRow("CWQPtclQueryOrgConfig") << PacketPtr(new CWQPtclQueryOrgConfig);
    QTest::newRow("CWQPtclCountVisibleOrgMemberMobiles")
        << PacketPtr(new CWQPtclCountVisibleOrgMemberMobiles);
    QTest::newRow("CKLPtclQueryOrgMemberByUserId") << PacketPtr(new CKLPtclQueryOrgMemberByUserId);
    QTest::newRow("CWQPtclQueryMemberOrgAuthority") << PacketPtr(new CWQPtclQueryMemberOrgAuthority);
    QTest::newRow("CWQPtclQueryMyOrgManager") << PacketPtr(new CWQPtclQueryMyOrgManager);
}

void TestOrgPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // One key list serves all rows, so a packet also meets keys that only its siblings read. When
    // a packet starts to read a new reply key, the key has to be added here, or its handling of
    // wrong values goes untested.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "serverTime", "orgModifyStatusList",
            "orgEntityList", "orgStructList", "orgMemberList", "orgStructIdList", "searchUnvisibleMember",
            "payAccountList", "orgMember", "orgStruct", "orgConfigList", "count", "authorityItems",
            "orgStructAndMemberList" });
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it; without that the link fails for lack of the meta-object.
VK_TEST_MAIN(TestOrgPackets)
#include "tst_orgpackets.moc"
