// The audio-conference and SIP packets: request bodies, record replacement, pushes.
#include "PacketCases.h"
#include "protocol/packets/AudioPackets.h"
#include "protocol/packets/PacketFields.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Requests and pushes alike are expected to carry this value; the rows differ only in the other
// columns.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// Nothing checks the type at run time, so when a row's packet class changes, the casts in its
// check must change with it.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// Returns a heap object through a bare pointer. The callers append it straight to a packet's
// conMemberList.
CWQModelAudioConMember* member(qint64 id, const char* name)
{
    auto* record = new CWQModelAudioConMember;
    record->id = id;
    record->name = QString::fromUtf8(name);
    return record;
}

// The name "own" is a marker: after a reply has been parsed it tells whether the packet kept its
// list or replaced it. The size alone cannot tell, since a reply may also bring exactly one
// member.
CWQPtclInviteAudioConMember* inviteWithOwnMember()
{
    auto* packet = new CWQPtclInviteAudioConMember;
    packet->conMemberList.append(member(1, "own"));
    return packet;
}

// The conference record is required, because a create packet without one refuses to encode (see
// incompleteRequests()). The title "weekly" marks the request's own record in the reply checks.
CWQPtclCreateAudioCon* createWithTitle()
{
    auto* packet = new CWQPtclCreateAudioCon;
    packet->audioCon = new CWQModelAudioCon;
    packet->audioCon->title = QStringLiteral("weekly");
    return packet;
}

} // namespace

// Table slots create the packets and the slots of the same name without _data consume them, once
// per row. requests() and replies() hand their rows to the shared verify functions, while the
// other tests build bodies or parse replies themselves. The reply rows fix three rules that differ
// between packets: whether a failing stateCode blocks reading, whether an empty list clears what
// is held, and what becomes of values of the wrong kind.
class TestAudioPackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void recordBodies();
    void incompleteRequests_data();
    void incompleteRequests();
    void replies_data();
    void replies() { verifyReply(); }
    void pushAcknowledgements_data();
    void pushAcknowledgements();
};

void TestAudioPackets::requests_data()
{
    requestColumns();

    // No body is given for this row; recordBodies() compares it with the record's own map instead.
    addRequest("create", createWithTitle(), 15101, kPlain, 1, nullptr);
    auto* list = new CWQPtclQueryAudioConList;
    // This is 2^52 + 1. It needs more than 32 bits, yet a double still holds it exactly, as
    // doubles hold all whole numbers up to 2^53.
    list->qunId = 4503599627370497LL;
    addRequest("conference list", list, 15102, kPlain, 1, R"({"qunId":4503599627370497})");
    auto* byId = new CWQPtclQueryAudioConById;
    byId->conId = 12;
    // nFirstLog is set but missing from the expected body: it stays on the client and only conId
    // is sent.
    byId->nFirstLog = 1;
    addRequest("conference by id", byId, 15103, kPlain, 1, R"({"conId":12})");
    auto* invite = new CWQPtclInviteAudioConMember;
    invite->conId = 12;
    invite->opCode = 3;
    // Empty lists are sent as [] and not dropped. The key is spelled opCode here and holds a
    // number, while the control packets use opcode with a text.
    addRequest("invite nobody", invite, 15104, kPlain, 1,
        R"({"conId":12,"opCode":3,"conMemberList":[],"invitedGroups":[]})");
    auto* end = new CWQPtclAudioConControl;
    end->conId = 12;
    end->opcode = QStringLiteral("end");
    addRequest("end conference", end, 15105, kPlain, 1, R"({"conId":12,"opcode":"end"})");
    // Ending and locking share one packet class and number, and only the opcode text tells them
    // apart. That is why an unset opcode matters for this packet (see incompleteRequests_data()).
    auto* lock = new CWQPtclAudioConControl;
    lock->conId = 12;
    lock->opcode = QStringLiteral("lock");
    addRequest("lock conference", lock, 15105, kPlain, 1, R"({"conId":12,"opcode":"lock"})");
    auto* mute = new CWQPtclAudioConMemberControl;
    mute->conId = 12;
    mute->memberId = 7;
    mute->opcode = QStringLiteral("mute");
    addRequest("member control", mute, 15106, kPlain, 1, R"({"conId":12,"memberId":7,"opcode":"mute"})");
    // Unlike the conference control, the member control is sent even when nothing is set, with
    // zero ids and an empty opcode.
    addRequest("member control, no operation", new CWQPtclAudioConMemberControl, 15106, kPlain, 1,
        R"({"conId":0,"memberId":0,"opcode":""})");
    auto* sip = new CWQPtclRegSipServerRequest;
    sip->fromUserUniId = QStringLiteral("a@d");
    sip->toUserUniId = QStringLiteral("b@d");
    // pushFlag is not set above, so the 1 in the body is the packet's default.
    addRequest(
        "sip request", sip, 15109, kPlain, 1, R"({"pushFlag":1,"fromUserUniId":"a@d","toUserUniId":"b@d"})");
    auto* state = new CWQPtclRegSipServerState;
    state->fromUserUniId = QStringLiteral("a@d");
    state->toUserUniId = QStringLiteral("b@d");
    // For this packet stateCode and stateDesc are part of the outgoing body, reporting the call's
    // state to the other side.
    state->stateCode = 486;
    state->stateDesc = QStringLiteral("busy");
    addRequest("sip state", state, 15110, kPlain, 1,
        R"({"fromUserUniId":"a@d","toUserUniId":"b@d","stateCode":486,"stateDesc":"busy"})");
    addRequest("batch control, no operation", new CWQPtclBatchAudioConMemberControl, 15111, kPlain, 1,
        R"({"conId":0,"opcode":""})");
    addRequest("sip configuration", new CWQPtclQuerySipConfInfo, 15112, kPlain, 1, "{}");
    // The four pushes have 2 where the requests have 1, and give no body. What they send back is
    // checked in pushAcknowledgements().
    addRequest("conference event push", new CWQPtclNotifyAudioConEvent, 15201, kPlain, 2, nullptr);
    addRequest("member event push", new CWQPtclNotifyAudioConMemberEvent, 15202, kPlain, 2, nullptr);
    addRequest("sip request push", new CWQPtclNotifyRegSipRequest, 15203, kPlain, 2, nullptr);
    addRequest("sip state push", new CWQPtclNotifyRegSipState, 15204, kPlain, 2, nullptr);
}

void TestAudioPackets::recordBodies()
{
    // The helper returns a bare pointer. The scoped pointer frees the packet even when a failing
    // QCOMPARE leaves the function early.
    QScopedPointer<CWQPtclCreateAudioCon> create(createWithTitle());
    const QVariantMap body = create->buildRequest();
    // Comparing with toMap() rather than with fixed JSON ties the body to the record's own
    // mapping, so a field added to the record needs no change here.
    QCOMPARE(body.value("audioCon").toMap(), create->audioCon->toMap());
    QCOMPARE(body.value("notifyAll").toInt(), 0);
    QCOMPARE(body.value("canBeCallin").toInt(), 0);
    // value() gives 0 for a missing key too, so the two comparisons above would pass without the
    // keys. This line proves that they are really sent.
    QVERIFY(body.contains("notifyAll") && body.contains("canBeCallin"));

    CWQPtclInviteAudioConMember invite;
    invite.conMemberList.append(member(1, "a"));
    invite.conMemberList.append(member(2, "b"));
    invite.invitedGroups = QVariantList { QVariantMap { { "qunId", 5 } } };
    const QVariantMap inviteBody = invite.buildRequest();
    const QVariantList members = inviteBody.value("conMemberList").toList();
    // The size is checked before at(0) and at(1), which require the index to be in range.
    QCOMPARE(members.size(), 2);
    QCOMPARE(members.at(0).toMap(), invite.conMemberList.at(0)->toMap());
    QCOMPARE(members.at(1).toMap().value("name").toString(), QStringLiteral("b"));
    // The groups are plain variant data, not records, and must reach the body unchanged.
    QCOMPARE(inviteBody.value("invitedGroups").toList(), invite.invitedGroups);
}

void TestAudioPackets::incompleteRequests_data()
{
    QTest::addColumn<PacketPtr>("packet");
    // A control packet whose operation was never set must not end the conference.
    QTest::newRow("control without operation") << PacketPtr(new CWQPtclAudioConControl);
    // Here the audioCon pointer is still null, so there is no record to build the body from.
    QTest::newRow("create without conference") << PacketPtr(new CWQPtclCreateAudioCon);
}

void TestAudioPackets::incompleteRequests()
{
    QFETCH(PacketPtr, packet);
    // encode() has to run first: it reports the refusal both by its empty result and by setting
    // the stateCode tested below.
    QVERIFY(packet->encode().isEmpty());
    QCOMPARE(packet->stateCode, int(PTCL_REQUEST_INCOMPLETE));
}

void TestAudioPackets::replies_data()
{
    replyColumns();

    // The packet starts with the title "weekly", so reading "server" afterwards shows that the
    // reply's record won. The group comes from the reply's qun key and did not exist before.
    addReply("created", createWithTitle(),
        R"({"stateCode":0,"audioCon":{"id":31,"title":"server"},"qun":{"id":8,"name":"team"}})",
        [](CWQPtclBase* p) {
            auto* c = as<CWQPtclCreateAudioCon>(p);
            QCOMPARE(c->audioCon->id, 31LL);
            QCOMPARE(c->audioCon->title, QStringLiteral("server"));
            QVERIFY(c->group);
            QCOMPARE(c->group->id, 8LL);
        });
    // A successful reply without the objects still leaves both pointers set. The old title
    // "weekly" is gone as well, so the request's record does not survive a success.
    addReply("created, no objects", createWithTitle(), R"({"stateCode":0})", [](CWQPtclBase* p) {
        auto* c = as<CWQPtclCreateAudioCon>(p);
        QVERIFY(c->audioCon && c->group);
        QVERIFY(c->audioCon->title.isEmpty());
    });
    // The reply holds both objects, but with stateCode 9 neither is read: the request's record
    // keeps "weekly" and no group is created.
    addReply("create failed", createWithTitle(), R"({"stateCode":9,"audioCon":{"id":31},"qun":{"id":8}})",
        [](CWQPtclBase* p) {
            auto* c = as<CWQPtclCreateAudioCon>(p);
            QCOMPARE(c->audioCon->title, QStringLiteral("weekly"));
            QVERIFY(!c->group);
        });

    auto* list = new CWQPtclQueryAudioConList;
    // The packet already holds one conference, so the row can show that an empty list in the reply
    // does not clear it. serverSynchTime is read all the same.
    list->audioCons.append(new CWQModelAudioCon);
    addReply("conference list, empty", list, R"({"stateCode":0,"serverSynchTime":70,"audioConList":[]})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryAudioConList>(p)->serverSynchTime, 70LL);
            QCOMPARE(as<CWQPtclQueryAudioConList>(p)->audioCons.size(), 1);
        });
    addReply("conference list", new CWQPtclQueryAudioConList,
        R"({"stateCode":0,"audioConList":[{"id":1},{"id":2,"conMemberList":[{"id":5}]}]})",
        [](CWQPtclBase* p) {
            auto* l = as<CWQPtclQueryAudioConList>(p);
            QCOMPARE(l->audioCons.size(), 2);
            QCOMPARE(l->audioCons.at(1)->id, 2LL);
        });
    // An element that is no object is not skipped but becomes a record with default values. From
    // [1,{"id":2}] come two records, the first with id 0.
    addReply("conference list, an element that is no object", new CWQPtclQueryAudioConList,
        R"({"stateCode":0,"audioConList":[1,{"id":2}]})", [](CWQPtclBase* p) {
            auto* l = as<CWQPtclQueryAudioConList>(p);
            QCOMPARE(l->audioCons.size(), 2);
            QCOMPARE(l->audioCons.at(0)->id, 0LL);
        });
    // The failing code blocks the time as well as the list: serverSynchTime stays 0 although the
    // reply says 70.
    addReply("conference list failed", new CWQPtclQueryAudioConList,
        R"({"stateCode":1,"serverSynchTime":70,"audioConList":[{"id":1}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryAudioConList>(p)->serverSynchTime, 0LL);
            QVERIFY(as<CWQPtclQueryAudioConList>(p)->audioCons.isEmpty());
        });

    addReply("conference by id", new CWQPtclQueryAudioConById, R"({"stateCode":0,"audioCon":{"id":44}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclQueryAudioConById>(p)->audioCon->id, 44LL); });
    addReply("conference by id failed", new CWQPtclQueryAudioConById,
        R"({"stateCode":1,"audioCon":{"id":44}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CWQPtclQueryAudioConById>(p)->audioCon); });
    // On success a value of the wrong kind still yields a record, with id 0. Only a failing code,
    // as in the row above, leaves the pointer null.
    addReply("conference by id, object is a list", new CWQPtclQueryAudioConById,
        R"({"stateCode":0,"audioCon":[1]})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclQueryAudioConById>(p)->audioCon->id, 0LL); });

    // An empty list means no change here: the member the request was built with stays.
    addReply("invited, empty list keeps own", inviteWithOwnMember(), R"({"stateCode":0,"conMemberList":[]})",
        [](CWQPtclBase* p) {
            auto* i = as<CWQPtclInviteAudioConMember>(p);
            QCOMPARE(i->conMemberList.size(), 1);
            QCOMPARE(i->conMemberList.at(0)->name, QStringLiteral("own"));
        });
    // The reply's members replace the packet's own instead of joining it, so the size is 2 and not
    // 3.
    addReply("invited, two members", inviteWithOwnMember(),
        R"({"stateCode":0,"conMemberList":[{"id":5,"name":"x"},{"id":6,"name":"y"}]})", [](CWQPtclBase* p) {
            auto* i = as<CWQPtclInviteAudioConMember>(p);
            QCOMPARE(i->conMemberList.size(), 2);
            QCOMPARE(i->conMemberList.at(0)->id, 5LL);
            QCOMPARE(i->conMemberList.at(1)->name, QStringLiteral("y"));
        });
    // The list counts as non-empty although its element is unusable, so it replaces the old one
    // with a single default member. The size is 1 before and after; only the empty name shows that
    // "own" is gone.
    addReply("invited, an element that is no object still replaces", inviteWithOwnMember(),
        R"({"stateCode":0,"conMemberList":["x"]})", [](CWQPtclBase* p) {
            auto* i = as<CWQPtclInviteAudioConMember>(p);
            QCOMPARE(i->conMemberList.size(), 1);
            QCOMPARE(i->conMemberList.at(0)->name, QString());
        });
    addReply("invite failed", inviteWithOwnMember(), R"({"stateCode":2,"conMemberList":[{"id":5}]})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclInviteAudioConMember>(p)->conMemberList.at(0)->name, QStringLiteral("own"));
        });

    // This packet reads its fields whatever the code says. pushFlag is absent from the reply and
    // keeps its default 1.
    addReply("sip request, failed code still read", new CWQPtclRegSipServerRequest,
        R"({"stateCode":3,"onlineFlag":1,"notifyType":2})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclRegSipServerRequest>(p)->onlineFlag, 1);
            QCOMPARE(as<CWQPtclRegSipServerRequest>(p)->notifyType, 2);
            QCOMPARE(as<CWQPtclRegSipServerRequest>(p)->pushFlag, 1);
        });
    // The code is 1, yet the settings are still read. The two keys for PSTN calls start with a
    // capital E, unlike the others, and the spelling has to match exactly. The line breaks inside
    // the text are only white space between JSON keys.
    addReply("sip configuration", new CWQPtclQuerySipConfInfo,
        R"({"stateCode":1,"sipVideoFlag":1,"sipSupportFlag":1,"EnablePSTNCall":1,"EnableINTPSTNCall":1,
                 "serverTime":1700000000000,"sipPassword":"pw","sipServer":"sip.example","stunServer":"stun",
                 "udpRelayServer":"u","tcpRelayServer":"t","callerPrefix":"8","calleePrefix":"9",
                 "intercomServer":"i"})",
        [](CWQPtclBase* p) {
            auto* s = as<CWQPtclQuerySipConfInfo>(p);
            QCOMPARE(s->EnablePSTNCall, 1);
            QCOMPARE(s->EnableINTPSTNCall, 1);
            QCOMPARE(s->serverTime, 1700000000000LL);
            QCOMPARE(s->sipPassword, QStringLiteral("pw"));
            QCOMPARE(s->calleePrefix, QStringLiteral("9"));
            QCOMPARE(s->intercomServer, QStringLiteral("i"));
        });
    // Four ways to miss a value: enablePSTNCall has the wrong case, sipVideoFlag is text and is
    // not converted, sipServer is an object, and intercomServer is absent. Each field ends up as 0
    // or an empty string.
    addReply("sip configuration, keys missing or mistyped", new CWQPtclQuerySipConfInfo,
        R"({"enablePSTNCall":1,"sipVideoFlag":"1","sipServer":{"a":1}})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclQuerySipConfInfo>(p);
            QCOMPARE(s->EnablePSTNCall, 0);
            QCOMPARE(s->sipVideoFlag, 0);
            QCOMPARE(s->sipServer, QString());
            QCOMPARE(s->intercomServer, QString());
        });

    // This is 2^53 + 1, the first whole number a double cannot hold; through a double it would
    // come out as 9007199254740992. The id must therefore stay an integer all the way from the
    // text to the field.
    addReply("conference event", new CWQPtclNotifyAudioConEvent,
        R"({"conId":9007199254740993,"event":"end"})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclNotifyAudioConEvent>(p)->conId, 9007199254740993ULL);
            QCOMPARE(as<CWQPtclNotifyAudioConEvent>(p)->event, QStringLiteral("end"));
        });
    addReply("member event", new CWQPtclNotifyAudioConMemberEvent,
        R"({"conId":1,"memberId":2,"name":"n","phoneNumber":"138","event":"join"})", [](CWQPtclBase* p) {
            auto* e = as<CWQPtclNotifyAudioConMemberEvent>(p);
            QCOMPARE(e->memberId, 2ULL);
            QCOMPARE(e->phoneNumber, QStringLiteral("138"));
            QCOMPARE(e->event, QStringLiteral("join"));
        });
    addReply(
        "sip request push", new CWQPtclNotifyRegSipRequest, R"({"fromUserUniId":"a@d"})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclNotifyRegSipRequest>(p)->fromUserUniId, QStringLiteral("a@d"));
        });
    // The push carries its own stateCode and stateDesc, which go into regStateCode and
    // regStateDesc. The packet's general stateCode and stateDesc must stay 0 and empty, because
    // they are what the acknowledgement sends back.
    addReply("sip state push", new CWQPtclNotifyRegSipState,
        R"({"stateCode":5,"stateDesc":"declined","toUserUniId":"b@d"})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclNotifyRegSipState>(p);
            QCOMPARE(s->regStateCode, 5);
            QCOMPARE(s->regStateDesc, QStringLiteral("declined"));
            QCOMPARE(s->toUserUniId, QStringLiteral("b@d"));
            QCOMPARE(s->stateCode, 0);
            QCOMPARE(s->stateDesc, QString());
        });
}

void TestAudioPackets::pushAcknowledgements_data()
{
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("conference event") << PacketPtr(new CWQPtclNotifyAudioConEvent);
    QTest::newRow("member event") << PacketPtr(new CWQPtclNotifyAudioConMemberEvent);
    QTest::newRow("sip request") << PacketPtr(new CWQPtclNotifyRegSipRequest);
    QTest::newRow("sip state") << PacketPtr(new CWQPtclNotifyRegSipState);
}

void TestAudioPackets::pushAcknowledgements()
{
    QFETCH(PacketPtr, packet);
    // The push is parsed before the answer is built, with a code, a text and an id that could leak
    // into it.
    packet->parseResponse(json(R"({"stateCode":5,"stateDesc":"declined","conId":1})"));
    // Whole objects are compared, so an echoed code 5 fails, and so does an extra key such as
    // conId.
    QCOMPARE(ownKeys(*packet), object(R"({"stateCode":0,"stateDesc":""})"));
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestAudioPackets::hostileBodies_data()
{
    // Each row is named after its class, so a failure points at the packet directly. The rows are
    // written by hand: a new packet of the family is covered only once it is added here.
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("CWQPtclCreateAudioCon") << PacketPtr(new CWQPtclCreateAudioCon);
    QTest::newRow("CWQPtclQueryAudioConList") << PacketPtr(new CWQPtclQueryAudioConList);
    QTest::newRow("CWQPtclQueryAudioConById") << PacketPtr(new CWQPtclQueryAudioConById);
    QTest::newRow("CWQPtclInviteAudioConMember") << PacketPtr(new CWQPtclInviteAudioConMember);
    QTest::newRow("CWQPtclAudioConControl") << PacketPtr(new CWQPtclAudioConControl);
    QTest::newRow("CWQPtclAudioConMemberControl") << PacketPtr(new CWQPtclAudioConMemberControl);
    QTest::newRow("CWQPtclRegSipServerRequest") << PacketPtr(new CWQPtclRegSipServerRequest);
    QTest::newRow("CWQPtclRegSipServerState") << PacketPtr(new CWQPtclRegSipServerState);
    QTest::newRow("CWQPtclBatchAudioConMemberControl") << PacketPtr(new CWQPtclBatchAudioConMemberControl);
    QTest::newRow("CWQPtclQuerySipConfInfo") << PacketPtr(new CWQPtclQuerySipConfInfo);
    QTest::newRow("CWQPtclNotifyAudioConEvent") << PacketPtr(new CWQPtclNotifyAudioConEvent);
    QTest::newRow("CWQPtclNotifyAudioConMemberEvent") << PacketPtr(new CWQPtclNotifyAudioConMemberEvent);
    QTest::newRow("CWQPtclNotifyRegSipRequest") << PacketPtr(new CWQPtclNotifyRegSipRequest);
    QTest::newRow("CWQPtclNotifyRegSipState") << PacketPtr(new CWQPtclNotifyRegSipState);
}

void TestAudioPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // One key list serves all packets, and each of them also meets keys it does not read. A key
    // that a packet newly reads has to be added here too, or it is not tried with wrong values.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "audioCon", "qun", "serverSynchTime",
            "audioConList", "conMemberList", "onlineFlag", "notifyType", "sipVideoFlag", "sipSupportFlag",
            "EnablePSTNCall", "EnableINTPSTNCall", "serverTime", "sipPassword", "sipServer", "stunServer",
            "udpRelayServer", "tcpRelayServer", "callerPrefix", "calleePrefix", "intercomServer", "conId",
            "event", "memberId", "name", "phoneNumber", "fromUserUniId", "toUserUniId" });
}

VK_TEST_MAIN(TestAudioPackets)
#include "tst_audiopackets.moc"
