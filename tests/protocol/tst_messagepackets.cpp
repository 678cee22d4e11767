// The message packets: request bodies, the sent-message reply, history and sync paging, pushes.
#include "PacketCases.h"
#include "core/WQ.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/PacketFields.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Expected flag sets, built up in steps: kResend adds resending to kPlain, and kSync adds two more
// flags to kResend. The pushed packets are compared with kPlain too.
const quint16 kPlain = CWQPtclBase::MayEncrypt;
const quint16 kResend = CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout;
const quint16 kSync = kResend | CWQPtclBase::NoQueueExpiry | CWQPtclBase::DropOnReconnect;

// An unchecked cast: the class named in a check must be the class the same row created.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// Starts with a known send time and in the sending state, so that a reply's effect on either one
// can be seen.
CWQModelUserMessage* outgoing(qint64 sendTime = 100)
{
    auto* message = new CWQModelUserMessage;
    message->dialogId = QStringLiteral("d1");
    message->message = QStringLiteral("hello");
    message->clientRecordId = QStringLiteral("tx-1");
    message->sendTime = sendTime;
    message->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
    return message;
}

// The watermark starts at 50, a value syncReply() does not send, so a moved watermark can be told
// from one left alone.
CKLPtclSyncMessages* syncPacket(int batchSize)
{
    auto* packet = new CKLPtclSyncMessages;
    packet->batchSize = batchSize;
    packet->lastSynchTime = 50;
    return packet;
}

// A sync reply with count commands.
QByteArray syncReply(int count, bool withServerTime = true)
{
    // Record ids run from 1 to count, so the last command's id equals the number of commands;
    // syncPaging() relies on this.
    QVariantList commands;
    for (int i = 0; i < count; ++i)
        commands.append(QVariantMap {
            { "action", 1 }, { "serverRecId", i + 1 }, { "userMessage", QVariantMap { { "id", i + 1 } } } });
    QVariantMap body { { "stateCode", 0 }, { "synchUserMessageCmds", commands } };
    // Leaving the key out altogether, rather than sending 0, is what the "no server time" row
    // needs.
    if (withServerTime)
        body.insert("serverSynchTime", 777);
    return QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
}

} // namespace

// Mostly table-driven: QtTest runs each name_data() first and then the method of that name once
// for each row. Requests and replies share the checks in PacketCases, while paging,
// acknowledgements and the frame round trip have checks of their own.
class TestMessagePackets : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any row is built, since the packets are made in the data methods.
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void sendMessageBody();
    void replies_data();
    void replies() { verifyReply(); }
    void syncPaging_data();
    void syncPaging();
    void pushAcknowledgements_data();
    void pushAcknowledgements();
    void pushedFrameRoundTrip();
};

void TestMessagePackets::requests_data()
{
    // QtTest needs the columns before the first row, so this call stays on top.
    requestColumns();

    // No expected body is given for this row; sendMessageBody() looks at the body instead.
    auto* sendNoSms = new CKLPtclSendInstantMessage;
    sendNoSms->userMessage = outgoing();
    sendNoSms->sendSmsMode = 0;
    addRequest("send, no sms mode", sendNoSms, 5101, kResend, 1, nullptr);

    // Shows which keys go out without being set: count and type are sent even as 0, while the
    // dialog id, attachment type and message id are left out.
    addRequest("history, nothing optional", new CKLPtclQueryHistoryMessages, 5104, kPlain, 1,
        R"({"count":0,"type":0})");
    auto* history = new CKLPtclQueryHistoryMessages;
    history->dialogId = QStringLiteral("d1");
    history->userMessageId = 42;
    history->type = 1;
    history->count = 20;
    history->attachmentType = QStringLiteral("image");
    addRequest("history, all set", history, 5104, kPlain, 1,
        R"({"count":20,"type":1,"dialogId":"d1","attachmentType":"image","userMessageId":42})");
    auto* newer = new CKLPtclQueryNewUserMessage;
    newer->dialogId = QStringLiteral("d2");
    newer->count = 5;
    addRequest("newer messages", newer, 5105, kPlain, 1, R"({"count":5,"type":0,"dialogId":"d2"})");

    // The begin time and the highest record id are set on purpose but must not be sent, because
    // synchMode still has its initial value. Only the watermark and the batch size go out.
    auto* first = new CKLPtclSyncMessages;
    first->lastSynchTime = 10;
    first->synchBeginTime = 3;
    first->maxServerRecId = 4;
    addRequest("sync, first page", first, 4102, kSync, 1, R"({"lastSynchTime":10,"batchSize":500})");
    auto* follow = new CKLPtclSyncMessages;
    follow->lastSynchTime = 10;
    // Mode 0 is what makes the request carry the position inside the running sync, here 30 and 40,
    // besides the unchanged watermark.
    follow->synchMode = 0;
    follow->synchBeginTime = 30;
    follow->maxServerRecId = 40;
    addRequest("sync, follow-up page", follow, 4102, kSync, 1,
        R"({"lastSynchTime":10,"batchSize":500,"synchBeginTime":30,"maxServerRecId":40})");
    auto* complete = new CKLPtclSyncMessages;
    // With mode 1 the begin time of 30 is left out again, so the request looks like a first page.
    complete->synchMode = 1;
    complete->synchBeginTime = 30;
    addRequest("sync, mode 1", complete, 4102, kSync, 1, R"({"lastSynchTime":0,"batchSize":500})");

    auto* revoke = new CWQPtclRevokeMessage;
    revoke->dialogId = QStringLiteral("d1");
    // The local id 8 must not appear in the body; the server id goes out as messageId. The value
    // is 2^52 + 1, so it also shows that a large id keeps its last digit.
    revoke->msgId = 8;
    revoke->serverId = 4503599627370497ULL;
    revoke->recordDomain = QStringLiteral("test.domain");
    addRequest("revoke by server id", revoke, 5121, kPlain, 1, R"({"messageId":4503599627370497})");
    auto* deleteQun = new CWQPtclDeleteQunMessage;
    deleteQun->dialogId = QStringLiteral("g1");
    deleteQun->serverIdList = { 11, 12 };
    // Only the server ids are sent. The local ids 1 and 2 stay with the packet.
    deleteQun->msgIdList = { 1, 2 };
    addRequest("delete group messages", deleteQun, 5110, kPlain, 1,
        R"({"dialogId":"g1","userMessageIdList":[11,12]})");
    auto* session = new CWQPtclDeleteMessageSession;
    session->dialogId = QStringLiteral("d9");
    addRequest("delete conversation", session, 5113, kPlain, 1, R"({"dialogId":"d9"})");
}

void TestMessagePackets::sendMessageBody()
{
    CKLPtclSendInstantMessage left;
    left.userMessage = outgoing();
    QVariantMap body = left.buildRequest();
    // The message is embedded exactly as its own toMap() gives it, and its client record id is
    // repeated outside it as the transaction id.
    QCOMPARE(body.value("userMessage").toMap(), left.userMessage->toMap());
    QCOMPARE(body.value("transactionId").toString(), QStringLiteral("tx-1"));
    // An untouched packet sends the mode as -1, whereas 0 removes the key, as the next packet
    // shows.
    QCOMPARE(body.value("sendSmsMode").toLongLong(), -1LL);

    CKLPtclSendInstantMessage noSms;
    noSms.userMessage = outgoing();
    noSms.sendSmsMode = 0;
    QVERIFY(!noSms.buildRequest().contains("sendSmsMode"));

    // Without a message nothing goes out, and the sender learns why.
    CKLPtclSendInstantMessage empty;
    // encode() gives an empty frame instead of a partial one and leaves the reason in stateCode,
    // so a caller has to look at both.
    QVERIFY(empty.encode().isEmpty());
    QCOMPARE(empty.stateCode, int(PTCL_REQUEST_INCOMPLETE));
}

void TestMessagePackets::replies_data()
{
    replyColumns();

    // The id is 2^53 + 1, the first whole number a double cannot hold: read through a double it
    // would become 9007199254740992. The comparisons therefore fail if the id loses precision on
    // the way in.
    auto* sent = new CKLPtclSendInstantMessage;
    sent->userMessage = outgoing();
    addReply("sent", sent, R"({"stateCode":0,"serverTime":900,"userMessageId":9007199254740993})",
        [](CWQPtclBase* p) {
            auto* s = as<CKLPtclSendInstantMessage>(p);
            QCOMPARE(s->userMessageId, 9007199254740993LL);
            QCOMPARE(s->userMessage->serverId, 9007199254740993LL);
            QCOMPARE(s->userMessage->sendTime, 900LL);
            QCOMPARE(int(s->userMessage->sendingState), int(WQ::MESSAGE_SEND_STATE_OK));
        });
    // Without a server time the message keeps its own time of 123 instead of being set to 0, while
    // the id and the state are still updated.
    auto* noTime = new CKLPtclSendInstantMessage;
    noTime->userMessage = outgoing(123);
    addReply("sent, no server time", noTime, R"({"stateCode":0,"userMessageId":5})", [](CWQPtclBase* p) {
        auto* s = as<CKLPtclSendInstantMessage>(p);
        QCOMPARE(s->userMessage->sendTime, 123LL);
        QCOMPARE(s->userMessage->serverId, 5LL);
        QCOMPARE(int(s->userMessage->sendingState), int(WQ::MESSAGE_SEND_STATE_OK));
    });
    // A failed send changes the state only. The time stays at 123 although the reply carries one.
    auto* failed = new CKLPtclSendInstantMessage;
    failed->userMessage = outgoing(123);
    addReply("send failed", failed, R"({"stateCode":5,"serverTime":"900"})", [](CWQPtclBase* p) {
        auto* s = as<CKLPtclSendInstantMessage>(p);
        QCOMPARE(s->userMessage->sendTime, 123LL);
        QCOMPARE(int(s->userMessage->sendingState), int(WQ::MESSAGE_SEND_STATE_FAILED));
    });
    // The packet has no message to update here, so parsing must cope with the null pointer and
    // still read the id.
    addReply("send reply without a message", new CKLPtclSendInstantMessage,
        R"({"stateCode":0,"userMessageId":5})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclSendInstantMessage>(p)->userMessageId, 5LL); });

    addReply("history page", new CKLPtclQueryHistoryMessages,
        R"({"stateCode":0,"userMessages":[{"id":1,"dialogId":"d1"},{"id":2,"dialogId":"d1"}]})",
        [](CWQPtclBase* p) {
            auto* h = as<CKLPtclQueryHistoryMessages>(p);
            QCOMPARE(h->userMessages.size(), 2);
            QCOMPARE(h->userMessages.at(1)->serverId, 2LL);
        });
    // An element that is no object still takes a place in the list, so the count stays at 2.
    addReply("history page, an element that is no object", new CKLPtclQueryHistoryMessages,
        R"({"stateCode":0,"userMessages":["x",{"id":2}]})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclQueryHistoryMessages>(p)->userMessages.size(), 2); });
    // A non-zero state code keeps the list from being read even though the reply contains one.
    addReply("history failed", new CKLPtclQueryHistoryMessages,
        R"({"stateCode":1,"userMessages":[{"id":1}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclQueryHistoryMessages>(p)->userMessages.isEmpty()); });
    addReply("newer page, list is an object", new CKLPtclQueryNewUserMessage,
        R"({"stateCode":0,"userMessages":{"id":1}})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclQueryNewUserMessage>(p)->userMessages.isEmpty()); });

    // The server's time lands in synchBeginTime, while lastSynchTimeServer is a value of its own;
    // the different numbers 5 and 6 would expose a mix-up.
    addReply("sync reads read marks", syncPacket(500),
        R"({"stateCode":0,"serverSynchTime":5,"lastSynchTimeServer":6,
                 "dialogBeenReadList":[{"dialogId":"d1","lastReadMessageId":3}]})",
        [](CWQPtclBase* p) {
            auto* s = as<CKLPtclSyncMessages>(p);
            QCOMPARE(s->synchBeginTime, 5LL);
            QCOMPARE(s->lastSynchTimeServer, 6LL);
            QCOMPARE(s->dialogBeenReadList.size(), 1);
            QCOMPARE(s->dialogBeenReadList.at(0)->lastReadMessageId, 3LL);
        });
    auto* failedSync = syncPacket(500);
    // Given a value beforehand to show that a failed reply leaves it alone. The mode, the
    // watermark of 50 and the empty command list must stay as they were too, so the same sync can
    // be asked for again.
    failedSync->lastSynchTimeServer = 4;
    addReply("sync failed", failedSync,
        R"({"stateCode":2,"serverSynchTime":5,"synchUserMessageCmds":[{"action":1}]})", [](CWQPtclBase* p) {
            auto* s = as<CKLPtclSyncMessages>(p);
            QCOMPARE(s->synchMode, -1);
            QCOMPARE(s->lastSynchTime, 50LL);
            QCOMPARE(s->lastSynchTimeServer, 4LL);
            QVERIFY(s->synchUserMessageCmds.isEmpty());
        });

    // Unlike a failed reply to a request, a push with a non-zero state code is still read in full.
    addReply("pushed message", new CKLPtclNotifyInstantMessage,
        R"({"stateCode":3,"mute":1,"userMessage":{"id":77,"dialogId":"d1"}})", [](CWQPtclBase* p) {
            auto* n = as<CKLPtclNotifyInstantMessage>(p);
            QCOMPARE(n->userMessage->serverId, 77LL);
            QCOMPARE(n->mute, 1);
        });
    addReply("pushed messages", new CKLPtclNotifyInstantMessages,
        R"({"userMessages":[{"id":1},{"id":2},{"id":3}]})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclNotifyInstantMessages>(p)->userMessages.size(), 3); });
    // The element that is no object becomes a message with server id 0 and keeps its place, so the
    // good one stays at index 1.
    addReply("pushed messages, an element that is no object", new CKLPtclNotifyInstantMessages,
        R"({"userMessages":[7,{"id":2}]})", [](CWQPtclBase* p) {
            auto* n = as<CKLPtclNotifyInstantMessages>(p);
            QCOMPARE(n->userMessages.size(), 2);
            QCOMPARE(n->userMessages.at(0)->serverId, 0LL);
            QCOMPARE(n->userMessages.at(1)->serverId, 2LL);
        });
    addReply("revoked", new CWQPtclNotifyRevokeMessage, R"({"messageId":61})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclNotifyRevokeMessage>(p)->messageId, 61LL); });
    // A number sent as text is not converted: "61" reads as 0.
    addReply("revoked, id is text", new CWQPtclNotifyRevokeMessage, R"({"messageId":"61"})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclNotifyRevokeMessage>(p)->messageId, 0LL); });
}

void TestMessagePackets::syncPaging_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<int>("commands");
    QTest::addColumn<bool>("withServerTime");
    QTest::addColumn<int>("synchMode");
    QTest::addColumn<qint64>("lastSynchTime");
    // As many commands as the batch size means that more may follow: the mode stays -1 and the
    // watermark stays at 50 until the last page is in.
    QTest::newRow("full page") << 500 << 500 << true << -1 << qint64(50);
    // One command fewer than the batch size ends the sync: the mode becomes 1 and the watermark
    // moves to the server's 777.
    QTest::newRow("short page") << 500 << 499 << true << 1 << qint64(777);
    QTest::newRow("empty page") << 500 << 0 << true << 1 << qint64(777);
    // Zero commands equal a batch size of 0, but this must count as complete and not as a full
    // page, or paging would never end.
    QTest::newRow("batch size 0") << 0 << 0 << true << 1 << qint64(777);
    // No sync time in the reply: complete, but the watermark stays where it was.
    QTest::newRow("no server time") << 500 << 3 << false << 1 << qint64(50);
}

void TestMessagePackets::syncPaging()
{
    QFETCH(int, batchSize);
    QFETCH(int, commands);
    QFETCH(bool, withServerTime);
    QFETCH(int, synchMode);
    QFETCH(qint64, lastSynchTime);
    // The scoped pointer frees the packet also when a failed comparison leaves the method early.
    QScopedPointer<CKLPtclSyncMessages> packet(syncPacket(batchSize));
    // A leftover command from an earlier page. The size check below holds only if parsing replaces
    // the list instead of adding to it.
    packet->synchUserMessageCmds.append(new CKLModelSyncUserMessageCmd);
    packet->parseResponse(json(syncReply(commands, withServerTime).constData()));
    QCOMPARE(packet->synchUserMessageCmds.size(), commands);
    // last() must not be called on an empty list, which the rows without commands would do.
    if (commands > 0)
        QCOMPARE(packet->synchUserMessageCmds.last()->serverRecId, qint64(commands));
    QCOMPARE(packet->synchMode, synchMode);
    QCOMPARE(packet->lastSynchTime, lastSynchTime);
}

void TestMessagePackets::pushAcknowledgements_data()
{
    // The packet is created when the row is added and used later by the test method, so the column
    // holds a smart pointer rather than a bare one.
    QTest::addColumn<PacketPtr>("packet");
    QTest::addColumn<quint32>("command");
    QTest::addColumn<QString>("push");
    QTest::addColumn<QString>("ack");
    // The acknowledgement repeats the pushed state and description and names the message by its
    // id: 9 in, 9 out.
    QTest::newRow("single message") << PacketPtr(new CKLPtclNotifyInstantMessage) << 5201u
                                    << R"({"stateCode":2,"stateDesc":"s","userMessage":{"id":9}})"
                                    << R"({"stateCode":2,"stateDesc":"s","userMessageId":9})";
    // A push lacking the id and the state is still acknowledged, with 0 and an empty description
    // in their places.
    QTest::newRow("single message without id")
        << PacketPtr(new CKLPtclNotifyInstantMessage) << 5201u << R"({"userMessage":{}})"
        << R"({"stateCode":0,"stateDesc":"","userMessageId":0})";
    QTest::newRow("messages") << PacketPtr(new CKLPtclNotifyInstantMessages) << 5202u
                              << R"({"stateCode":4,"stateDesc":"t"})"
                              << R"({"stateCode":4,"stateDesc":"t"})";
    // Here nothing is repeated: the push carries state 4 and an id, but the acknowledgement is
    // just state 0.
    QTest::newRow("revoke") << PacketPtr(new CWQPtclNotifyRevokeMessage) << 5207u
                            << R"({"stateCode":4,"stateDesc":"t","messageId":3})"
                            << R"({"stateCode":0})";
}

void TestMessagePackets::pushAcknowledgements()
{
    QFETCH(PacketPtr, packet);
    QFETCH(quint32, command);
    QFETCH(QString, push);
    QFETCH(QString, ack);
    QCOMPARE(packet->header.ptclType, command);
    // Action 2 marks an acknowledgement, and the push classes have it from construction, before
    // anything is parsed.
    QCOMPARE(int(packet->header.msgAction), 2);
    QCOMPARE(packet->ptclFlags, kPlain);
    packet->parseResponse(json(push.toUtf8().constData()));
    // The packet is both ends of the exchange: what parseResponse() stored is what the
    // acknowledgement is built from. Objects are compared as a whole, so a surplus key fails as
    // well.
    QCOMPARE(ownKeys(*packet), object(ack.toUtf8().constData()));
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestMessagePackets::hostileBodies_data()
{
    QTest::addColumn<PacketPtr>("packet");
    QTest::newRow("CKLPtclSendInstantMessage") << PacketPtr(new CKLPtclSendInstantMessage);
    QTest::newRow("CKLPtclQueryHistoryMessages") << PacketPtr(new CKLPtclQueryHistoryMessages);
    QTest::newRow("CKLPtclQueryNewUserMessage") << PacketPtr(new CKLPtclQueryNewUserMessage);
    QTest::newRow("CKLPtclSyncMessages") << PacketPtr(new CKLPtclSyncMessages);
    QTest::newRow("CWQPtclRevokeMessage") << PacketPtr(new CWQPtclRevokeMessage);
    QTest::newRow("CWQPtclDeleteQunMessage") << PacketPtr(new CWQPtclDeleteQunMessage);
    QTest::newRow("CWQPtclDeleteMessageSession") << PacketPtr(new CWQPtclDeleteMessageSession);
    QTest::newRow("CKLPtclNotifyInstantMessage") << PacketPtr(new CKLPtclNotifyInstantMessage);
    QTest::newRow("CKLPtclNotifyInstantMessages") << PacketPtr(new CKLPtclNotifyInstantMessages);
    QTest::newRow("CWQPtclNotifyRevokeMessage") << PacketPtr(new CWQPtclNotifyRevokeMessage);
}

void TestMessagePackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // One key list serves all packets of the family, so it has to hold the reply keys of each. A
    // new key read by one of them must be added here to be covered.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "serverTime", "userMessageId", "userMessages",
            "serverSynchTime", "lastSynchTimeServer", "synchUserMessageCmds", "dialogBeenReadList",
            "userMessage", "mute", "messageId" });
}

// A pushed message as the server frames it: decoded into the push class, then written back as
// the acknowledgement under the push's own sequence number, with a large id intact.
void TestMessagePackets::pushedFrameRoundTrip()
{
    PackageHeader header;
    header.ptclType = PTCL_NOTIFY_INSTANT_MESSAGE;
    // The frame arrives with action 1, which sets it apart from the acknowledgement's 2 further
    // down.
    header.msgAction = 1;
    header.seq = 4321;
    QByteArray block;
    QCOMPARE(CWQFrameCodec::sealBlock(
                 R"({"stateCode":0,"mute":1,"userMessage":{"id":9007199254740993,"dialogId":"d1"}})", false,
                 QByteArray(), &block),
        int(PTCL_CODEC_OK));
    const QByteArray frame = CWQFrameCodec::buildFrame(header, block, QByteArray());

    CKLPtclNotifyInstantMessage push;
    // Decoding also takes over the header, which is how the sequence number 4321 reaches the
    // acknowledgement without being set by hand.
    push.decode(frame, nullptr);
    QCOMPARE(push.userMessage->serverId, 9007199254740993LL);
    QCOMPARE(push.mute, 1);

    push.header.msgAction = 2; // what the platform's sendResp does
    const QByteArray ack = push.encode();
    const PackageHeader ackHeader = CWQFrameCodec::parseHeader(ack);
    QCOMPARE(ackHeader.seq, quint16(4321));
    QCOMPARE(int(ackHeader.msgAction), 2);
    QCOMPARE(ackHeader.ptclType, quint32(PTCL_NOTIFY_INSTANT_MESSAGE));
    int status = 0;
    // The block starts right after the fixed-size header, so reading begins at that offset.
    const QByteArray body = CWQFrameCodec::readBlock(ack, CWQFrameCodec::kHeaderSize, &status);
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    QCOMPARE(sent.value("stateCode").toInt(), 0);
    // The pushed body had no record domain, so this value has to come from encoding the
    // acknowledgement.
    QCOMPARE(sent.value("recordDomain").toString(), kDomain);
    QVERIFY(sent.contains("userMessageId"));
}

VK_TEST_MAIN(TestMessagePackets)
#include "tst_messagepackets.moc"
