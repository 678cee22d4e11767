// The contact and invitation packets: request bodies, option bits, reply fields and the push.
#include "PacketCases.h"
#include "protocol/packets/ContactPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Expected by every request row except the two list queries, and by the contact change push as
// well.
const quint16 kPlain = CWQPtclBase::MayEncrypt;
// Adds three bits to those of kPlain. Only the contact list and the invitation list rows expect
// this set.
const quint16 kSync = CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout | CWQPtclBase::NoQueueExpiry
    | CWQPtclBase::DropOnReconnect;

// The cast is unchecked: the template argument must be the class the row's packet was created
// with. A mismatch would not fail the test cleanly but read memory as the wrong type. Ownership
// does not change.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// For requests and replies the shared verify functions do the checking, so a case there is one
// table row; acknowledgements and hostile bodies have their own slot bodies.
class TestContactPackets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test slot, so all rows run under the one
    // installation; no slot here undoes it.
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
    void contactChangeAcknowledgement_data();
    void contactChangeAcknowledgement();
};

void TestContactPackets::requests_data()
{
    // The columns have to exist before the first row, because Qt Test matches row values to
    // columns by position.
    requestColumns();

    auto* add = new CWQPtclAddTopContact;
    add->userUniId = QStringLiteral("u1@d");
    addRequest("add contact", add, 2113, kPlain, 1, R"({"userUniId":"u1@d"})");
    addRequest("contact list", new CWQPtclQueryContactList, 2115, kSync, 1, "{}");

    auto* modifyNone = new CWQPtclModifyContact;
    // The value is 2^52 + 1. It does not fit in 32 bits, so an id narrowed anywhere on the way to
    // the body would no longer match.
    modifyNone->contactId = 4503599627370497LL;
    // Fields left unset must be absent from the body: neither marked nor remarks appears, not even
    // as a zero or an empty text.
    addRequest("modify, nothing set", modifyNone, 2117, kPlain, 1, R"({"contactId":4503599627370497})");
    auto* modifyMark = new CWQPtclModifyContact;
    modifyMark->contactId = 5;
    // An explicit 0 is a real value and must be sent. The default of marked therefore cannot be 0,
    // or this row could not differ from the one above.
    modifyMark->marked = 0;
    addRequest("modify, mark 0", modifyMark, 2117, kPlain, 1, R"({"contactId":5,"marked":0})");
    auto* modifyBoth = new CWQPtclModifyContact;
    modifyBoth->contactId = 5;
    modifyBoth->marked = 1;
    modifyBoth->remarks = QStringLiteral("boss");
    addRequest("modify, both", modifyBoth, 2117, kPlain, 1, R"({"contactId":5,"marked":1,"remarks":"boss"})");

    auto* search = new CWQPtclSearchContacts;
    search->keyword = QStringLiteral("li");
    // The key in the body is _keyword, with a leading underscore, although the field has none.
    addRequest("search", search, 2118, kPlain, 1, R"({"_keyword":"li"})");
    auto* remove = new CWQPtclDeleteContact;
    remove->contactId = 7;
    addRequest("delete contact", remove, 2119, kPlain, 1, R"({"contactId":7})");
    addRequest("outer permission", new CWQPtclQuerySelfOuterPermission, 2120, kPlain, 1, "{}");

    auto* byMobile = new CWQPtclInviteContactByMobile;
    byMobile->name = QStringLiteral("Li");
    // The number travels as text, so the expected body has it in quotes.
    byMobile->mobile = QStringLiteral("13800000000");
    byMobile->message = QStringLiteral("hi");
    addRequest("invite by mobile", byMobile, 2121, kPlain, 1,
        R"({"name":"Li","mobile":"13800000000","message":"hi"})");
    auto* byUniId = new CWQPtclInviteContactByUserUniId;
    byUniId->name = QStringLiteral("Li");
    byUniId->photoResId = QStringLiteral("p1");
    byUniId->userUniId = QStringLiteral("u2@d");
    byUniId->message = QStringLiteral("hi");
    addRequest("invite by uni id", byUniId, 2122, kPlain, 1,
        R"({"name":"Li","photoResId":"p1","userUniId":"u2@d","message":"hi"})");
    auto* accept = new CWQPtclAcceptContactInvitation;
    accept->invitationId = 4503599627370497ULL;
    addRequest("accept", accept, 2123, kPlain, 1, R"({"invitationId":4503599627370497})");
    auto* send = new CWQPtclSendInviteMessage;
    send->invitationId = 3;
    send->message = QStringLiteral("m");
    addRequest("send invite message", send, 2124, kPlain, 1, R"({"invitationId":3,"message":"m"})");
    auto* replyMessage = new CWQPtclReplyInviteMessage;
    replyMessage->invitationId = 3;
    replyMessage->message = QStringLiteral("r");
    addRequest("reply invite message", replyMessage, 2125, kPlain, 1, R"({"message":"r","invitationId":3})");
    addRequest("invitation list", new CWQPtclQueryContactInvitationList, 2126, kSync, 1, "{}");
    auto* removeInvitation = new CWQPtclDeleteContactInvitation;
    removeInvitation->invitationId = 4;
    addRequest("delete invitation", removeInvitation, 2127, kPlain, 1, R"({"invitationId":4})");
    auto* markRead = new CWQPtclMarkInvitationsBeenRead;
    markRead->maxModifyTime = 1700000000000ULL;
    // Set only to show that it stays out of the request: the expected body holds maxModifyTime
    // alone. A successful reply fills this field, as the reply rows check.
    markRead->serverTime = 99;
    // For the push the expected body is a state, not request fields. An untouched packet reports
    // code 0 with "success"; contrast the acknowledgement row without a state, where parsing an
    // empty push leaves the description empty.
    addRequest("mark read", markRead, 2130, kPlain, 1, R"({"maxModifyTime":1700000000000})");
    addRequest("contact change push", new CWQPtclNotifyContactChange, 2208, kPlain, 2,
        R"({"stateCode":0,"stateDesc":"success"})");
}

void TestContactPackets::replies_data()
{
    replyColumns();

    // The contact is read even though stateCode is 3. The reply calls the id contactUniId, while
    // the field, like the request key, is userUniId.
    addReply("added contact, failed code still read", new CWQPtclAddTopContact,
        R"({"stateCode":3,"contact":{"id":12,"contactUniId":"u1@d"}})", [](CWQPtclBase* p) {
            QCOMPARE(p->stateCode, 3);
            // QCOMPARE wants both sides to have the same type, hence the explicit quint64.
            QCOMPARE(as<CWQPtclAddTopContact>(p)->contact.id, quint64(12));
            QCOMPARE(as<CWQPtclAddTopContact>(p)->contact.userUniId, QStringLiteral("u1@d"));
        });
    // An array where an object belongs leaves the contact at its default, with id 0, instead of
    // taking values from the array.
    addReply("added contact, object is a list", new CWQPtclAddTopContact,
        R"({"stateCode":0,"contact":[1,2]})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclAddTopContact>(p)->contact.id, quint64(0)); });

    // The time is 2^53 + 1, the first whole number a double cannot hold. Passed through a double
    // it would come back as 9007199254740992 and the comparison would fail.
    addReply("contact list kept unconverted", new CWQPtclQueryContactList,
        R"({"stateCode":0,"serverSynchTime":9007199254740993,"contactList":[{"id":1},{"id":2}]})",
        [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryContactList>(p);
            QCOMPARE(q->serverSynchTime, 9007199254740993LL);
            QCOMPARE(q->contactList.size(), 2);
            // The elements are still variants here and have to be opened as maps, unlike the
            // search results, which are contact objects with fields.
            QCOMPARE(q->contactList.at(1).toMap().value("id").toInt(), 2);
        });
    addReply("contact list missing", new CWQPtclQueryContactList, R"({"stateCode":0})", [](CWQPtclBase* p) {
        QVERIFY(as<CWQPtclQueryContactList>(p)->contactList.isEmpty());
        QCOMPARE(as<CWQPtclQueryContactList>(p)->serverSynchTime, 0LL);
    });
    // Wrong types are not converted: the text "12" gives 0 rather than 12, and a single object is
    // not taken as a list of one.
    addReply("contact list wrongly typed", new CWQPtclQueryContactList,
        R"({"stateCode":0,"serverSynchTime":"12","contactList":{"id":1}})", [](CWQPtclBase* p) {
            QVERIFY(as<CWQPtclQueryContactList>(p)->contactList.isEmpty());
            QCOMPARE(as<CWQPtclQueryContactList>(p)->serverSynchTime, 0LL);
        });

    addReply("search found two", new CWQPtclSearchContacts,
        R"({"stateCode":0,"contactList":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSearchContacts>(p);
            QCOMPARE(s->contactList.size(), 2);
            QCOMPARE(s->contactList.at(0).name, QStringLiteral("A"));
            QCOMPARE(s->contactList.at(1).id, quint64(2));
        });
    // The bad element keeps its place as an empty contact with id 0, so the size stays 2 and the
    // real contact is still at index 1.
    addReply("search, an element that is no object is still a contact", new CWQPtclSearchContacts,
        R"({"stateCode":0,"contactList":["x",{"id":2}]})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSearchContacts>(p);
            QCOMPARE(s->contactList.size(), 2);
            QCOMPARE(s->contactList.at(0).id, quint64(0));
            QCOMPARE(s->contactList.at(1).id, quint64(2));
        });
    // Here a nonzero code suppresses the payload: the reply carries one contact, yet the list
    // stays empty. Adding a contact behaves the other way.
    addReply("search failed", new CWQPtclSearchContacts, R"({"stateCode":1,"contactList":[{"id":1}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclSearchContacts>(p)->contactList.isEmpty()); });

    // The fields are read in spite of code 2, but each must have the right type: the numbers 1 and
    // 50 arrive, while the text "7" leaves currentCount at 0.
    addReply("outer permission, read on failure", new CWQPtclQuerySelfOuterPermission,
        R"({"stateCode":2,"permitted":1,"limit":50,"currentCount":"7"})", [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQuerySelfOuterPermission>(p);
            QCOMPARE(q->permitted, 1);
            QCOMPARE(q->limit, 50);
            QCOMPARE(q->currentCount, 0);
        });

    // One check serves the five invitation packets by casting to their common base. A packet added
    // to this group must derive from CWQPtclInvitationRequest, because the cast itself would not
    // notice.
    const PacketCheck invitation12 = [](CWQPtclBase* p) {
        QCOMPARE(static_cast<CWQPtclInvitationRequest*>(p)->invitation.id, quint64(12));
    };
    // The code is 4, so these rows also show that the invitation is read from a failed reply.
    const char* invitationReply = R"({"stateCode":4,"invitation":{"id":12}})";
    addReply("invite by mobile", new CWQPtclInviteContactByMobile, invitationReply, invitation12);
    addReply("invite by uni id", new CWQPtclInviteContactByUserUniId, invitationReply, invitation12);
    addReply("accept", new CWQPtclAcceptContactInvitation, invitationReply, invitation12);
    addReply("send invite message", new CWQPtclSendInviteMessage, invitationReply, invitation12);
    addReply("reply invite message", new CWQPtclReplyInviteMessage, invitationReply, invitation12);

    addReply("invitation list", new CWQPtclQueryContactInvitationList,
        R"({"stateCode":0,"lastReadTime":11,"serverSynchTime":22,"invitationList":[{"id":5},{"id":6}]})",
        [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryContactInvitationList>(p);
            QCOMPARE(q->lastReadTime, 11LL);
            QCOMPARE(q->serverSynchTime, 22LL);
            QCOMPARE(q->invitationList.size(), 2);
            QCOMPARE(q->invitationList.at(1).id, quint64(6));
        });
    // A bare 5 is not taken as an id: it becomes an invitation with id 0, and the list keeps both
    // elements.
    addReply("invitation list, an element that is no object", new CWQPtclQueryContactInvitationList,
        R"({"stateCode":0,"invitationList":[5,{"id":6}]})", [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryContactInvitationList>(p);
            QCOMPARE(q->invitationList.size(), 2);
            QCOMPARE(q->invitationList.at(0).id, quint64(0));
        });
    // On failure all three fields stay at their defaults, though the reply supplies each of them.
    // A failed query thus brings in no new times.
    addReply("invitation list failed", new CWQPtclQueryContactInvitationList,
        R"({"stateCode":1,"lastReadTime":11,"serverSynchTime":22,"invitationList":[{"id":5}]})",
        [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryContactInvitationList>(p);
            QCOMPARE(q->lastReadTime, 0LL);
            QCOMPARE(q->serverSynchTime, 0LL);
            QVERIFY(q->invitationList.isEmpty());
        });

    addReply("mark read", new CWQPtclMarkInvitationsBeenRead, R"({"stateCode":0,"serverTime":1700000000001})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclMarkInvitationsBeenRead>(p)->serverTime, 1700000000001ULL);
        });
    // The 5 in the failed reply must not reach serverTime, which remains 0.
    addReply("mark read failed", new CWQPtclMarkInvitationsBeenRead, R"({"stateCode":1,"serverTime":5})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclMarkInvitationsBeenRead>(p)->serverTime, 0ULL); });
}

void TestContactPackets::contactChangeAcknowledgement_data()
{
    QTest::addColumn<QString>("push");
    QTest::addColumn<QString>("ack");
    // The acknowledgement echoes the state the push brought, here code 7 and text "x".
    QTest::newRow("carried state") << R"({"stateCode":7,"stateDesc":"x"})"
                                   << R"({"stateCode":7,"stateDesc":"x"})";
    // Without a state in the push, parsing leaves code 0 and an empty description.
    QTest::newRow("no state") << "{}"
                              << R"({"stateCode":0,"stateDesc":""})";
}

void TestContactPackets::contactChangeAcknowledgement()
{
    QFETCH(QString, push);
    QFETCH(QString, ack);
    CWQPtclNotifyContactChange packet;
    // Parsing comes first because the same packet object then supplies the acknowledgement, so
    // what ownKeys yields depends on the state just read.
    packet.parseResponse(json(push.toUtf8().constData()));
    // Expected to be 1 in both rows, so even an empty push counts as a change.
    QCOMPARE(packet.changed, 1);
    QCOMPARE(ownKeys(packet), object(ack.toUtf8().constData()));
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestContactPackets::hostileBodies_data()
{
    // Each packet class needs its own row to be covered here. The rows carry the class names, so a
    // failure tells which parser gave way.
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("CWQPtclAddTopContact") << PacketPtr(new CWQPtclAddTopContact);
    QTest::newRow("CWQPtclQueryContactList") << PacketPtr(new CWQPtclQueryContactList);
    QTest::newRow("CWQPtclModifyContact") << PacketPtr(new CWQPtclModifyContact);
    QTest::newRow("CWQPtclSearchContacts") << PacketPtr(new CWQPtclSearchContacts);
    QTest::newRow("CWQPtclDeleteContact") << PacketPtr(new CWQPtclDeleteContact);
    QTest::newRow("CWQPtclQuerySelfOuterPermission") << PacketPtr(new CWQPtclQuerySelfOuterPermission);
    QTest::newRow("CWQPtclInviteContactByMobile") << PacketPtr(new CWQPtclInviteContactByMobile);
    QTest::newRow("CWQPtclInviteContactByUserUniId") << PacketPtr(new CWQPtclInviteContactByUserUniId);
    QTest::newRow("CWQPtclAcceptContactInvitation") << PacketPtr(new CWQPtclAcceptContactInvitation);
    QTest::newRow("CWQPtclSendInviteMessage") << PacketPtr(new CWQPtclSendInviteMessage);
    QTest::newRow("CWQPtclReplyInviteMessage") << PacketPtr(new CWQPtclReplyInviteMessage);
    QTest::newRow("CWQPtclQueryContactInvitationList") << PacketPtr(new CWQPtclQueryContactInvitationList);
    QTest::newRow("CWQPtclDeleteContactInvitation") << PacketPtr(new CWQPtclDeleteContactInvitation);
    QTest::newRow("CWQPtclMarkInvitationsBeenRead") << PacketPtr(new CWQPtclMarkInvitationsBeenRead);
    QTest::newRow("CWQPtclNotifyContactChange") << PacketPtr(new CWQPtclNotifyContactChange);
}

void TestContactPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // One list of keys serves all rows, so a packet also meets keys that belong to its siblings.
    // When a packet starts reading a new key, add the key here, or its wrongly typed case goes
    // untested.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "contact", "contactList", "serverSynchTime",
            "permitted", "limit", "currentCount", "invitation", "invitationList", "lastReadTime",
            "serverTime" });
}

VK_TEST_MAIN(TestContactPackets)
#include "tst_contactpackets.moc"
