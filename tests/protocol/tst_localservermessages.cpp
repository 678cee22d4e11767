// Messages on the local server at the packet level: relay as pushes with their
// acknowledgements, synchronisation by pages of 500, history, revoke, deletion, and what
// a restart keeps.
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// The ids behind LocalTestClient::demoUser: index 0 signs in as kUserA, index 1 as kUserB. The
// tests rely on this pairing when they compare senders and dialogs.
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

// Sends a text as the client's message module does; returns the server id (0: refused).
quint64 sendText(LocalTestClient& client, const QString& dialogId, const QString& text, int dialogType = 1,
    QString* clientRecordId = nullptr)
{
    // clientRecordId works both ways. A null pointer gives every call a fresh id. A pointer to an
    // empty string receives the generated id, and passing that same string again sends the message
    // under the same id, which is how the tests imitate a resend.
    CKLPtclSendInstantMessage packet;
    packet.userMessage = new CWQModelUserMessage;
    packet.userMessage->dialogId = dialogId;
    // Type 2 is the group type; any other value is sent as a personal message, even when the
    // dialog id looks like a group's.
    packet.userMessage->messageType = dialogType == 2 ? WQ::MESSAGE_TYPE_GROUP : WQ::MESSAGE_TYPE_KELVOR;
    packet.userMessage->message = text;
    packet.userMessage->sender = client.userUniId;
    packet.userMessage->clientRecordId
        = clientRecordId && !clientRecordId->isEmpty() ? *clientRecordId : CWQCommon::createUuid();
    packet.userMessage->recordDomain = QStringLiteral("local.vokara");
    // Written back before the request goes out, so the caller holds the id even if sending fails
    // and can repeat the message with it.
    if (clientRecordId)
        *clientRecordId = packet.userMessage->clientRecordId;
    // A request that got no good answer and a refusal by state code both end as 0, so callers
    // can't tell them apart. Server ids are therefore expected to be above 0.
    if (!client.request(packet) || packet.stateCode != 0)
        return 0;
    return quint64(packet.userMessageId);
}

// The whole synchronisation chain as the message module runs it; returns the commands.
QList<QVariantMap> syncAll(LocalTestClient& client, qint64* watermark, int* pages)
{
    // Every call starts a new chain: the page count and the cursors are reset, and only the
    // watermark carries over from the caller's previous sync. A failed page returns the commands
    // gathered so far and leaves the watermark unmoved, so the next call asks for the same range
    // again.
    QList<QVariantMap> commands;
    *pages = 0;
    qint64 begin = 0;
    quint64 maxRecId = 0;
    // The first request goes out with mode -1 and a begin time of 0; the following ones carry mode
    // 0 and the position returned by the page before.
    int mode = -1;
    for (;;) {
        CKLPtclSyncMessages page;
        page.lastSynchTime = *watermark;
        page.synchMode = mode;
        page.synchBeginTime = begin;
        page.maxServerRecId = maxRecId;
        if (!client.request(page) || page.stateCode != 0)
            return commands;
        ++*pages;
        // The page lives for one round of the loop, so its commands are kept as maps rather than
        // as pointers into it. The highest record id is taken over all pages so far, not just the
        // current one, and goes out with the next request.
        for (const CKLModelSyncUserMessageCmd* command : page.synchUserMessageCmds) {
            commands.append(command->toMap());
            maxRecId = qMax(maxRecId, quint64(command->serverRecId));
        }
        // Mode 1 in the answer marks the last page. Only then is the watermark taken over; storing
        // it after an earlier page would make a broken chain skip the pages still to come.
        if (page.synchMode == 1) {
            *watermark = page.lastSynchTime;
            return commands;
        }
        // Between pages lastSynchTime stays at the old watermark, and only the begin time and the
        // highest record id move on.
        mode = 0;
        begin = page.synchBeginTime;
    }
}

} // namespace

// QtTest runs the private slots in the order they are declared. Each test starts a fixture of its
// own, so no messages, sessions or push counts pass from one test to the next, and absolute counts
// can be expected.
class TestLocalServerMessages : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once, before the first test; the settings are shared by the whole process.
    void initTestCase() { LocalServerFixture::prepareClientSettings(); }

    // A's text reaches B as a push in B's terms; the sender is who signed in; pushes get acknowledged.
    void textIsRelayedAsAPush()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        auto a2 = LocalTestClient::demoUser(fixture.port(), 0); // A's second client sees its own message too

        CKLPtclSendInstantMessage packet;
        packet.userMessage = CWQModelUserMessage::newOutgoingMessage(kUserB, 1);
        packet.userMessage->message = QStringLiteral("你好 B");
        // A false sender on purpose: the push to B is expected to name kUserA, so the server must
        // take the sender from the session and not from the packet.
        packet.userMessage->sender = QStringLiteral("someone-else@local.vokara");
        QVERIFY(a->request(packet));
        QCOMPARE(packet.stateCode, 0);
        QVERIFY(packet.userMessageId > 0);
        QVERIFY(packet.serverTime > 0);
        QCOMPARE(packet.userMessage->sendingState, qint8(WQ::MESSAGE_SEND_STATE_OK));

        LocalTestClient::Frame push;
        QVERIFY(b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push));
        CKLPtclNotifyInstantMessage received;
        received.parseResponse(push.body);
        QCOMPARE(received.userMessage->serverId, packet.userMessageId);
        // A personal dialog is named after the other side: A sent to kUserB, while B finds the
        // same message under kUserA.
        QCOMPARE(received.userMessage->dialogId, kUserA);
        QCOMPARE(received.userMessage->sender, kUserA);
        QCOMPARE(received.userMessage->direction, qint32(WQ::MESSAGEDIRECTION_RECEIVE));
        QCOMPARE(received.userMessage->message, QStringLiteral("你好 B"));
        QCOMPARE(received.userMessage->clientRecordId, packet.userMessage->clientRecordId);
        QVERIFY(a2->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push));
        QCOMPARE(
            push.body.value(QStringLiteral("userMessage")).toMap().value(QStringLiteral("direction")).toInt(),
            1);
        // The client that sent the message gets no push for it; its answer already carries the id.
        // By now B and A's second client both have theirs.
        QCOMPARE(a->pushCount(PTCL_NOTIFY_INSTANT_MESSAGE), 0);
        // Acknowledgements arrive some time after the pushes, hence the wait. The count must be
        // back at 0 here, because the expected 1 and 2 further down build on it.
        QVERIFY(VkTest::waitUntil([&] { return fixture.server()->unacknowledgedPushes() == 0; }));

        // An acknowledgement in clear on the keyed connection is refused: the push stays counted.
        QSignalSpy refused(fixture.server(), &CWQLocalServer::frameRefused);
        // Created after the wait above, so the acknowledgements of the first text are not counted.
        // The next text makes two pushes: one acknowledgement ends in acks, B's in refused.
        QSignalSpy acks(fixture.server(), &CWQLocalServer::ackReceived);
        b->setAcknowledgeInClear(true);
        QVERIFY(sendText(*a, kUserB, QStringLiteral("acknowledged in clear")) > 0);
        // A's second client acknowledges its copy sealed; only B's stays open.
        QVERIFY(VkTest::waitUntil([&] { return refused.count() == 1 && acks.count() == 1; }));
        // The refusal reports the command of the push that B tried to acknowledge.
        QCOMPARE(refused.at(0).at(0).toUInt(), quint32(PTCL_NOTIFY_INSTANT_MESSAGE));
        QCOMPARE(fixture.server()->unacknowledgedPushes(), 1);

        // A push that is not acknowledged stays counted.
        b->setAcknowledge(false);
        // Again two pushes. A's second client acknowledges its own, B stays silent, so B's open
        // push from before plus this one make 2.
        QVERIFY(sendText(*a, kUserB, QStringLiteral("second")) > 0);
        QVERIFY(b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push));
        QVERIFY(VkTest::waitUntil([&] { return fixture.server()->unacknowledgedPushes() == 2; }));
    }

    // A request sent again with the same transaction id is answered alike and relayed once.
    void resentMessageIsNotDoubled()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        // Empty at first: the first sendText fills it in, and the second reuses it. With a fresh
        // id the same text would count as a new message.
        QString record;
        const quint64 first = sendText(*a, kUserB, QStringLiteral("once"), 1, &record);
        QVERIFY(first > 0);
        QCOMPARE(sendText(*a, kUserB, QStringLiteral("once"), 1, &record), first);
        LocalTestClient::Frame push;
        QVERIFY(b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push));
        // The wait before took the single relay; this one has to run out after its short limit
        // without finding a second.
        QVERIFY(!b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push, 300));
    }

    void groupMessagesReachTheMembers()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        const QString group = QStringLiteral("Qun-101@local.vokara");
        QVERIFY(sendText(*a, group, QStringLiteral("to the team"), 2) > 0);
        LocalTestClient::Frame push;
        QVERIFY(b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push));
        const QVariantMap message = push.body.value(QStringLiteral("userMessage")).toMap();
        // In a group the dialog stays the group for every receiver, unlike a personal message,
        // where the receiver sees the sender's id as the dialog. The author is therefore found in
        // sender only.
        QCOMPARE(message.value(QStringLiteral("dialogId")).toString(), group);
        QCOMPARE(message.value(QStringLiteral("sender")).toString(), kUserA);
        // A group the sender is not in refuses the message.
        QCOMPARE(sendText(*a, QStringLiteral("Qun-999@local.vokara"), QStringLiteral("x"), 2), quint64(0));
        // So does a dialog id that names nobody: the group's without its domain, an unknown user.
        QCOMPARE(sendText(*a, QStringLiteral("Qun-101"), QStringLiteral("x")), quint64(0));
        // This and the send before use the default type 1, so the group id without its domain is
        // looked up as a personal dialog.
        QCOMPARE(sendText(*a, QStringLiteral("nobody@local.vokara"), QStringLiteral("x")), quint64(0));
        // B already took the push of the accepted group text, so another one could only come from
        // a refused message.
        QVERIFY(!b->waitPush(PTCL_NOTIFY_INSTANT_MESSAGE, &push, 300));
        // Nor do the dialog details name the group under an id without its domain.
        CWQPtclQueryUserDialog details;
        // One known and one unknown id in one request. The answer keeps the order and the length
        // of the list: the unknown id gets an entry with an empty name instead of being dropped,
        // so callers can match by position.
        details.listDialogId = QStringList { group, QStringLiteral("Qun-101") };
        QVERIFY(a->request(details));
        QCOMPARE(details.userDialogList.size(), 2);
        QVERIFY(!details.userDialogList.at(0).name.isEmpty());
        QCOMPARE(details.userDialogList.at(1).name, QString());
        // A public account of the platform takes messages.
        QVERIFY(sendText(*a, QStringLiteral("pa-news@local.vokara"), QStringLiteral("news?")) > 0);
    }

    // 1 203 changes come in pages of 500, 500 and 203; the next sync brings only what is new,
    // including the deletion of a revoked message.
    void synchronisationPagesBy500()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        // B leaves all these pushes unacknowledged; synchronisation has to deliver every message
        // regardless.
        b->setAcknowledge(false);
        quint64 last = 0;
        for (int i = 0; i < 1196; ++i)
            last = sendText(*a, kUserB, QStringLiteral("m%1").arg(i));
        // Only the last send is checked here; a failed earlier one would show in the command count
        // below. The same id is revoked later in the test.
        QVERIFY(last > 0);
        qint64 watermark = 0;
        int pages = 0;
        QList<QVariantMap> commands = syncAll(*b, &watermark, &pages);
        // The 1196 texts plus 8 messages of the demo history, 4 personal and 4 from the group,
        // make 1204 commands: two full pages of 500 and a third with 204.
        QCOMPARE(commands.size(), 1196 + 8);
        QCOMPARE(pages, 3);
        QSet<quint64> ids;
        for (const QVariantMap& command : commands)
            ids.insert(command.value(QStringLiteral("serverRecId")).toULongLong());
        // Equal sizes mean that no message came twice, for example on both sides of a page border.
        QCOMPARE(ids.size(), commands.size());
        QVERIFY(watermark > 0);

        // With nothing new the chain still takes one request, answered by an empty page that is
        // already the last.
        commands = syncAll(*b, &watermark, &pages);
        QCOMPARE(commands.size(), 0);
        QCOMPARE(pages, 1);

        const quint64 next = sendText(*a, kUserB, QStringLiteral("new"));
        CWQPtclRevokeMessage revoke;
        revoke.serverId = last;
        QVERIFY(a->request(revoke));
        QCOMPARE(revoke.stateCode, 0);
        commands = syncAll(*b, &watermark, &pages);
        QCOMPARE(commands.size(), 2);
        // The deletion comes first although the revoke happened after the new text was sent: the
        // commands follow the order of the messages, not the time of the change.
        QCOMPARE(commands.at(0).value(QStringLiteral("serverRecId")).toULongLong(), last);
        QCOMPARE(commands.at(0).value(QStringLiteral("action")).toInt(), int(WQ::SYNC_CMD_ACTION_DEL));
        // A deletion carries the id only, without the content of the revoked message.
        QVERIFY(!commands.at(0).contains(QStringLiteral("userMessage")));
        QCOMPARE(commands.at(1).value(QStringLiteral("serverRecId")).toULongLong(), next);
        QCOMPARE(commands.at(1).value(QStringLiteral("action")).toInt(), int(WQ::SYNC_CMD_ACTION_ADD));
    }

    // A read mark reaches the user's other client at once and the next sync of any client.
    void readMarksTravel()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        auto b2 = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b && b2);
        qint64 watermark = 0;
        int pages = 0;
        // Moves the second client's watermark past the demo history, so that the later request
        // brings just what this test adds.
        syncAll(*b2, &watermark, &pages);
        const quint64 id = sendText(*a, kUserB, QStringLiteral("read me"));
        CWQPtclMarkDialogBeenRead mark;
        // B marks the dialog under its own name for it, which is A's id; the mark covers messages
        // up to the given id.
        mark.dialogId = kUserA;
        mark.lastReadMessageId = qint64(id);
        QVERIFY(b->request(mark));
        QCOMPARE(mark.stateCode, 0);
        LocalTestClient::Frame push;
        QVERIFY(b2->waitPush(PTCL_NOTIFY_DIALOG_BEEN_READ, &push));
        CWQPtclNotifyDialogBeenRead read;
        read.parseResponse(push.body);
        QCOMPARE(read.dialogId, kUserA);
        QCOMPARE(quint64(read.lastReadMessageId), id);
        // The client that set the mark is not told about it, as with sent messages.
        QCOMPARE(b->pushCount(PTCL_NOTIFY_DIALOG_BEEN_READ), 0);

        // Requested by hand because syncAll returns the message commands alone and would drop the
        // list of read marks.
        CKLPtclSyncMessages next;
        next.lastSynchTime = watermark;
        QVERIFY(b2->request(next));
        QCOMPARE(next.synchUserMessageCmds.size(), 1);
        QCOMPARE(next.dialogBeenReadList.size(), 1);
        QCOMPARE(next.dialogBeenReadList.first()->dialogId, kUserA);
        QCOMPARE(quint64(next.dialogBeenReadList.first()->lastReadMessageId), id);
    }

    void historyPages()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        QList<quint64> ids;
        for (int i = 0; i < 30; ++i)
            ids.append(sendText(*a, kUserB, QStringLiteral("h%1").arg(i)));
        // Without a userMessageId the query starts at the newest message. Of h0 to h29 it returns
        // h29 down to h10, newest first.
        CKLPtclQueryHistoryMessages newest;
        newest.dialogId = kUserB;
        newest.count = 20;
        QVERIFY(a->request(newest));
        QCOMPARE(newest.userMessages.size(), 20);
        QCOMPARE(quint64(newest.userMessages.first()->serverId), ids.last());
        CKLPtclQueryHistoryMessages older;
        older.dialogId = kUserB;
        older.count = 20;
        // The last entry is the oldest of the page, h10. It is the anchor and is not returned
        // again, so the next page starts at h9.
        older.userMessageId = quint64(newest.userMessages.last()->serverId);
        QVERIFY(a->request(older));
        // 10 older texts and the 4 of the demo history.
        QCOMPARE(older.userMessages.size(), 14);
        QCOMPARE(older.userMessages.last()->message, QStringLiteral("Hi 王伟, welcome to the local server!"));
        // The page lies directly after the anchor, still newest first: from h10 with a count of 5
        // it is h15 down to h11, so the last entry is ids.at(11). Taking the newest 5 of the
        // dialog would end at h25 instead.
        CKLPtclQueryNewUserMessage newer;
        newer.dialogId = kUserB;
        newer.count = 5;
        newer.userMessageId = ids.at(10);
        QVERIFY(a->request(newer));
        QCOMPARE(newer.userMessages.size(), 5);
        QCOMPARE(quint64(newer.userMessages.last()->serverId), ids.at(11));
    }

    // Only the sender revokes; the others hear of it by push; a deletion counts for its user only.
    void revokeAndDeletion()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        const quint64 id = sendText(*a, kUserB, QStringLiteral("oops"));
        CWQPtclRevokeMessage byOther;
        byOther.serverId = id;
        // A refused command still gets an answer, so request() returns true and only the state
        // code tells the refusal.
        QVERIFY(b->request(byOther));
        QVERIFY(byOther.stateCode != 0);
        CWQPtclRevokeMessage bySender;
        bySender.serverId = id;
        QVERIFY(a->request(bySender));
        QCOMPARE(bySender.stateCode, 0);
        LocalTestClient::Frame push;
        QVERIFY(b->waitPush(PTCL_NOTIFY_REVOKE_MESSAGE, &push));
        CWQPtclNotifyRevokeMessage revoked;
        revoked.parseResponse(push.body);
        QCOMPARE(quint64(revoked.messageId), id);
        QCOMPARE(revoked.recordDomain, QStringLiteral("local.vokara"));

        // From here on the test uses the group, since the personal text above is already revoked.
        const quint64 kept = sendText(*a, QStringLiteral("Qun-101@local.vokara"), QStringLiteral("keep"), 2);
        CWQPtclDeleteQunMessage remove;
        remove.dialogId = QStringLiteral("Qun-101@local.vokara");
        remove.serverIdList = { kept };
        QVERIFY(b->request(remove));
        QCOMPARE(remove.stateCode, 0);
        CKLPtclQueryHistoryMessages seenByB;
        seenByB.dialogId = remove.dialogId;
        seenByB.count = 50;
        QVERIFY(b->request(seenByB));
        CKLPtclQueryHistoryMessages seenByA;
        seenByA.dialogId = remove.dialogId;
        seenByA.count = 50;
        QVERIFY(a->request(seenByA));
        // Both histories are compared with each other instead of with a fixed number, so the
        // group's demo messages cancel out. A must see exactly the one message that B deleted for
        // itself.
        QCOMPARE(seenByA.userMessages.size(), seenByB.userMessages.size() + 1);

        // Removes the whole dialog for A, including its demo history; the query afterwards is
        // expected to succeed with an empty list.
        CWQPtclDeleteMessageSession whole;
        whole.dialogId = kUserB;
        QVERIFY(a->request(whole));
        CKLPtclQueryHistoryMessages empty;
        empty.dialogId = kUserB;
        empty.count = 50;
        QVERIFY(a->request(empty));
        QCOMPARE(empty.userMessages.size(), 0);
    }

    // Messages, groups and resources live in the state folder: a new server over it loses
    // and doubles nothing, also for a message sent again after the restart.
    void stateSurvivesARestart()
    {
        // Declared before the fixture, so it is destroyed after it and the folder outlasts both
        // servers. The path has to be set before start().
        QTemporaryDir state;
        LocalServerFixture fixture;
        fixture.config().stateFolder = state.path();
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        QString record;
        const quint64 id = sendText(*a, kUserB, QStringLiteral("before"), 1, &record);
        QVERIFY(id > 0);
        // Stored through the resource handler directly, without a client or a connection; the test
        // is about what remains on disk.
        const QVariantMap upload = fixture.server()
                                       ->resources()
                                       .files()
                                       .handle(PTCL_RESOURCE_POST,
                                           { { QStringLiteral("resourceId"), QStringLiteral("pic-1") },
                                               { QStringLiteral("fileName"), QStringLiteral("p.png") } },
                                           QByteArray("PNGDATA"))
                                       .body;
        QCOMPARE(upload.value(QStringLiteral("stateCode")).toInt(), 0);
        // Copied before the client is destroyed; the reconnect below needs both values.
        const QString sessionId = a->sessionId;
        const QByteArray sessionKey = a->sessionKey;
        a.reset();

        // Replaces the server over the same folder. The port and the server pointer are asked from
        // the fixture again after this, never kept from before.
        QVERIFY(fixture.recreate());
        // The session resumes on the new server.
        LocalTestClient resumed(fixture.port(), true);
        QVERIFY(resumed.connectToServer());
        const QString uuid = CWQCommon::createUuid();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The token is computed from the uuid, the time and the session key in Base64. The random
        // and timestamp fields must carry the very same values, or the server can't arrive at the
        // same token.
        const QVariantMap reconnect = resumed.request(PTCL_RECONNECT,
            { { QStringLiteral("sessionId"), sessionId }, { QStringLiteral("random"), uuid },
                { QStringLiteral("timestamp"), now },
                { QStringLiteral("authToken"),
                    CWQLocalCredential::authToken(uuid, now, QString::fromLatin1(sessionKey.toBase64())) } });
        QCOMPARE(reconnect.value(QStringLiteral("stateCode")).toInt(), 0);
        QVERIFY(fixture.server()->resources().files().hasResource(QStringLiteral("pic-1")));
        QCOMPARE(
            fixture.server()->resources().files().content(QStringLiteral("pic-1")), QByteArray("PNGDATA"));
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a && b);
        // A new sign-in and a new server, but the same client record id: the answer must be the
        // old server id. Recognising a resend thus depends on the stored record, not on the
        // session.
        QCOMPARE(sendText(*a, kUserB, QStringLiteral("before"), 1, &record), id);
        const quint64 after = sendText(*a, kUserB, QStringLiteral("after"));
        // Ids go on rising after the restart; starting over would collide with stored messages.
        QVERIFY(after > id);
        qint64 watermark = 0;
        int pages = 0;
        const QList<QVariantMap> commands = syncAll(*b, &watermark, &pages);
        // A resend stored a second time would make 11 commands instead of 10.
        QCOMPARE(commands.size(), 4 + 4 + 2); // personal and group history of the demo, two new
        QCOMPARE(commands.last().value(QStringLiteral("serverRecId")).toULongLong(), after);
    }

    void commandsNeedASignedInConnection()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        // Connected but never signed in, which is the state under test.
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        // All of them go out with an empty body and must be answered with state 2. A new command
        // that needs a signed-in user belongs in this list.
        for (quint32 command : { 5101u, 4102u, 5104u, 5121u, 5110u, 5113u, 4106u, 14127u, 9101u })
            QCOMPARE(client.request(command, {}).value(QStringLiteral("stateCode")).toInt(), 2);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included at the
// end of it; without that the slots and the meta object would be missing.
VK_TEST_MAIN(TestLocalServerMessages)
#include "tst_localservermessages.moc"
