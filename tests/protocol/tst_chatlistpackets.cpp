// The conversation-list and public-account packets: request bodies, replies and the read push.
#include "PacketCases.h"
#include "protocol/packets/ChatListPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Checks these packets in two directions: the body a filled packet writes, and the fields a packet
// holds after it has read a reply. The data functions build one packet for each row and hand it
// over with the expected JSON or with a lambda that inspects the parsed packet; the slots of
// matching name then run once for each row. A third table gives one packet of each class to a
// check with malformed replies. Many rows pin down what happens to absent, empty or mistyped
// values.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// The cast is not checked at run time, so a row's lambda must name the very class that the row
// constructed.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// Starts the list with one command whose id, 99, occurs in none of the replies below. Afterwards
// 99 means the old list was kept, and another id means it was replaced.
CWQPtclSyncTopDialog* syncWithOneCommand()
{
    auto* packet = new CWQPtclSyncTopDialog;
    auto* command = new CWQModelSynchTopChatItemCmd;
    command->serverRecId = 99;
    packet->synchTopDialogCmds.append(command);
    return packet;
}

} // namespace

// QtTest finds a slot's rows through the function of the same name plus _data, so the two names
// must change together.
class TestChatListPackets : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first table is built, so the directory is installed
    // before a packet is constructed.
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
};

void TestChatListPackets::requests_data()
{
    // The columns must exist before the first row is added.
    requestColumns();

    auto* pin = new CWQPtclAddTopDialog;
    pin->dialogId = QStringLiteral("d1");
    addRequest("pin", pin, 5114, kPlain, 1, R"({"dialogId":"d1"})");
    auto* unpin = new CWQPtclDeleteTopDialog;
    unpin->dialogId = QStringLiteral("d1");
    addRequest("unpin", unpin, 5115, kPlain, 1, R"({"dialogId":"d1"})");
    auto* sync = new CWQPtclSyncTopDialog;
    // Larger than a 32-bit integer can hold, so the row also shows that the time is written in
    // full.
    sync->lastSynchTime = 1700000000000LL;
    addRequest("pinned sync", sync, 4107, kPlain, 1, R"({"lastSynchTime":1700000000000})");
    auto* read = new CWQPtclMarkDialogBeenRead;
    read->dialogId = QStringLiteral("d2");
    read->lastReadMessageId = 31;
    addRequest("mark read", read, 5116, kPlain, 1, R"({"dialogId":"d2","lastReadMessageId":31})");

    auto* dialogs = new CWQPtclQueryUserDialog;
    // Deliberately unsorted: the body must keep the caller's order.
    dialogs->listDialogId = QStringList { "c", "a", "b" };
    addRequest("conversations by id", dialogs, 5117,
        CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout | CWQPtclBase::NoQueueExpiry, 1,
        R"({"userDiaglogIdList":["c","a","b"]})");
    // With no ids the key is still written, with an empty array, rather than left out.
    addRequest("conversations, no id", new CWQPtclQueryUserDialog, 5117,
        CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout | CWQPtclBase::NoQueueExpiry, 1,
        R"({"userDiaglogIdList":[]})");

    auto* byIds = new CWQPtclQuerySpokespersonByUserUniIds;
    byIds->spokespersonUserUniIds = QStringList { "s1", "s2" };
    // Set here but absent from the expected body: the flag stays with the packet and is not sent.
    byIds->isDisabled = true;
    addRequest("public accounts by id", byIds, 20103, kPlain, 1, R"({"spokespersonUserUniIds":["s1","s2"]})");
    // Shows the defaults, operation type 0 and limit 100. Without a keyword the _keyWord key is
    // omitted, not sent empty.
    addRequest("subscriptions, no keyword", new CWQPtclQueryMySubscribeSpokespersons, 20101, kPlain, 1,
        R"({"operationType":0,"limit":100})");
    auto* search = new CWQPtclQueryMySubscribeSpokespersons;
    search->keyWord = QStringLiteral("news");
    search->operationType = 2;
    search->limit = 10;
    addRequest("subscriptions, keyword", search, 20101, kPlain, 1,
        R"({"operationType":2,"limit":10,"_keyWord":"news"})");
    auto* subscribe = new CWQPtclModifySubscriptionRelation;
    subscribe->spokespersonLoginName = QStringLiteral("news");
    subscribe->operation = 1;
    addRequest("subscribe", subscribe, 20102, kPlain, 1, R"({"operation":1,"spokespersonLoginName":"news"})");
    auto* card = new CWQPtclQueryHtmlMicroCard;
    card->sourceUrl = QStringLiteral("https://example.org/a");
    // The conversation, message id and type are filled in to show that they stay out of the body;
    // only the source URL is sent.
    card->dialogId = QStringLiteral("d1");
    card->msgId = 5;
    card->type = 2;
    addRequest("html card", card, 16010, kPlain, 1, R"({"sourceUrl":"https://example.org/a"})");
    auto* readPush = new CWQPtclNotifyDialogBeenRead;
    // The push is parsed first, with state code 6, to show that the acknowledgement does not echo
    // what was read: it answers 0 and nothing else.
    readPush->parseResponse(json(R"({"stateCode":6,"stateDesc":"x","dialogId":"d1"})"));
    addRequest("read push acknowledgement", readPush, 5206, kPlain, 2, R"({"stateCode":0})");
}

void TestChatListPackets::replies_data()
{
    replyColumns();

    // The record is read although the state code is 1, so callers must look at the code
    // themselves.
    addReply("pinned, failed code still read", new CWQPtclAddTopDialog,
        R"({"stateCode":1,"userDialog":{"dialogId":"d1","topFlag":1,"topTime":88}})", [](CWQPtclBase* p) {
            auto* a = as<CWQPtclAddTopDialog>(p);
            QVERIFY(a->userDialog);
            QCOMPARE(a->userDialog->dialogId, QStringLiteral("d1"));
            QCOMPARE(a->userDialog->topTime, 88LL);
        });
    // Without a userDialog key the record is still not null; its empty dialogId is what tells that
    // none came.
    addReply("pinned, no record", new CWQPtclAddTopDialog, R"({"stateCode":0})", [](CWQPtclBase* p) {
        QVERIFY(as<CWQPtclAddTopDialog>(p)->userDialog);
        QVERIFY(as<CWQPtclAddTopDialog>(p)->userDialog->dialogId.isEmpty());
    });

    // Two commands arrive and the size is 2, not 3: the received list replaces the old one instead
    // of being appended.
    addReply("pinned sync", syncWithOneCommand(),
        R"({"serverSynchTime":12,"synchTopDialogCmds":[{"action":1,"serverRecId":1,"userDialog":{"dialogId":"a"}},
                                                          {"action":2,"serverRecId":2}]})",
        [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSyncTopDialog>(p);
            QCOMPARE(s->serverSynchTime, 12LL);
            QCOMPARE(s->synchTopDialogCmds.size(), 2);
            QCOMPARE(s->synchTopDialogCmds.at(0)->userDialog.dialogId, QStringLiteral("a"));
            QCOMPARE(s->synchTopDialogCmds.at(1)->action, 2);
        });
    // An empty array does not clear the list: command 99 stays, while the sync time still moves to
    // 13.
    addReply("pinned sync, empty list", syncWithOneCommand(),
        R"({"serverSynchTime":13,"synchTopDialogCmds":[]})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSyncTopDialog>(p);
            QCOMPARE(s->serverSynchTime, 13LL);
            QCOMPARE(s->synchTopDialogCmds.size(), 1);
            QCOMPARE(s->synchTopDialogCmds.at(0)->serverRecId, 99LL);
        });
    // The 5 counts as an element and becomes a blank command with id 0, which is enough to
    // displace command 99.
    addReply("pinned sync, an element that is no object still replaces", syncWithOneCommand(),
        R"({"synchTopDialogCmds":[5]})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSyncTopDialog>(p);
            QCOMPARE(s->synchTopDialogCmds.size(), 1);
            QCOMPARE(s->synchTopDialogCmds.at(0)->serverRecId, 0LL);
        });
    // An object in place of the array neither empties nor lengthens the list.
    addReply("pinned sync, list is an object", syncWithOneCommand(), R"({"synchTopDialogCmds":{"action":1}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclSyncTopDialog>(p)->synchTopDialogCmds.size(), 1); });

    addReply("conversations", new CWQPtclQueryUserDialog,
        R"({"stateCode":3,"userDialogList":[{"dialogId":"a","name":"A"},{"dialogId":"b"}]})",
        [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryUserDialog>(p);
            QCOMPARE(q->userDialogList.size(), 2);
            QCOMPARE(q->userDialogList.at(0).name, QStringLiteral("A"));
        });
    addReply("public accounts by id", new CWQPtclQuerySpokespersonByUserUniIds,
        R"({"spokespersons":[{"id":1,"loginName":"n1"},{"id":2}]})", [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQuerySpokespersonByUserUniIds>(p);
            QCOMPARE(q->spokespersons.size(), 2);
            QCOMPARE(q->spokespersons.at(0)->loginName, QStringLiteral("n1"));
        });
    // The string keeps its place as an element, so the record with id 2 stays at index 1.
    addReply("public accounts, an element that is no object", new CWQPtclQuerySpokespersonByUserUniIds,
        R"({"spokespersons":["s1",{"id":2}]})", [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQuerySpokespersonByUserUniIds>(p);
            QCOMPARE(q->spokespersons.size(), 2);
            QCOMPARE(q->spokespersons.at(1)->id, 2LL);
        });
    addReply("subscriptions", new CWQPtclQueryMySubscribeSpokespersons,
        R"({"stateCode":1,"serverSynchTime":44,"spokespersons":[{"id":3}]})", [](CWQPtclBase* p) {
            auto* q = as<CWQPtclQueryMySubscribeSpokespersons>(p);
            QCOMPARE(q->serverSynchTime, 44LL);
            QCOMPARE(q->spokespersons.size(), 1);
            QCOMPARE(q->spokespersons.at(0)->id, 3LL);
        });
    auto* card = new CWQPtclQueryHtmlMicroCard;
    // Old text is put in first, so the row proves that a reply without the key clears it.
    card->microCard = QStringLiteral("old");
    addReply("html card missing", card, R"({"stateCode":0})", [](CWQPtclBase* p) {
        // Empty, not null: the card is stored as text.
        QVERIFY(as<CWQPtclQueryHtmlMicroCard>(p)->microCard.isEmpty());
        QVERIFY(!as<CWQPtclQueryHtmlMicroCard>(p)->microCard.isNull());
    });
    addReply(
        "html card", new CWQPtclQueryHtmlMicroCard, R"({"microCard":"<div>x</div>"})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryHtmlMicroCard>(p)->microCard, QStringLiteral("<div>x</div>"));
        });
    // An object is not turned into JSON text. QCOMPARE treats null and empty strings as equal, so
    // this row does not tell them apart.
    addReply("html card is an object", new CWQPtclQueryHtmlMicroCard, R"({"microCard":{"a":1}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclQueryHtmlMicroCard>(p)->microCard, QString()); });
    // The id is 2^53 + 1, which a double would round to 9007199254740992, so it has to be read as
    // an integer.
    addReply("read push", new CWQPtclNotifyDialogBeenRead,
        R"({"dialogId":"d1","lastReadMessageId":9007199254740993})", [](CWQPtclBase* p) {
            auto* n = as<CWQPtclNotifyDialogBeenRead>(p);
            QCOMPARE(n->dialogId, QStringLiteral("d1"));
            QCOMPARE(n->lastReadMessageId, 9007199254740993LL);
        });
    addReply("read push without message id", new CWQPtclNotifyDialogBeenRead, R"({"dialogId":"d1"})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclNotifyDialogBeenRead>(p)->lastReadMessageId, 0LL); });
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestChatListPackets::hostileBodies_data()
{
    QTest::addColumn<PacketPtr>("packet");
    // Rows carry the class name so that a failure names the packet. A new packet class needs its
    // own row here.
    QTest::newRow("CWQPtclAddTopDialog") << PacketPtr(new CWQPtclAddTopDialog);
    QTest::newRow("CWQPtclDeleteTopDialog") << PacketPtr(new CWQPtclDeleteTopDialog);
    QTest::newRow("CWQPtclSyncTopDialog") << PacketPtr(new CWQPtclSyncTopDialog);
    QTest::newRow("CWQPtclMarkDialogBeenRead") << PacketPtr(new CWQPtclMarkDialogBeenRead);
    QTest::newRow("CWQPtclQueryUserDialog") << PacketPtr(new CWQPtclQueryUserDialog);
    QTest::newRow("CWQPtclQuerySpokespersonByUserUniIds")
        << PacketPtr(new CWQPtclQuerySpokespersonByUserUniIds);
    QTest::newRow("CWQPtclQueryMySubscribeSpokespersons")
        << PacketPtr(new CWQPtclQueryMySubscribeSpokespersons);
    QTest::newRow("CWQPtclModifySubscriptionRelation") << PacketPtr(new CWQPtclModifySubscriptionRelation);
    QTest::newRow("CWQPtclQueryHtmlMicroCard") << PacketPtr(new CWQPtclQueryHtmlMicroCard);
    QTest::newRow("CWQPtclNotifyDialogBeenRead") << PacketPtr(new CWQPtclNotifyDialogBeenRead);
}

void TestChatListPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // One set of keys serves the whole family, so a packet also meets keys that belong to others.
    // A key newly read from a reply must be added here to be covered.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "userDialog", "serverSynchTime",
            "synchTopDialogCmds", "userDialogList", "spokespersons", "microCard", "dialogId",
            "lastReadMessageId" });
}

// The moc include below is needed because a Q_OBJECT class is defined in this .cpp; without it the
// meta-object code is missing at link time.
VK_TEST_MAIN(TestChatListPackets)
#include "tst_chatlistpackets.moc"
