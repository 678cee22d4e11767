// The local server's notice, audio-conference, favourite, document, public-account and
// system-message commands at the packet level, with two signed-in users.
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/AudioPackets.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/DocumentPackets.h"
#include "protocol/packets/FavoritePackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/NoticePackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// The ids behind demoUser(port, 0) and demoUser(port, 1). A notice sent through m_a must name the
// first as its creator, and an essay answer sent through m_b must carry the second.
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

// Builds one question for a notice about to be sent. The tests use type 1 with options for a
// choice and type 3 with an empty list for an essay. No ids are set here; the server's reply
// supplies them. The helper keeps no hold on what it allocates, and its callers put the result
// straight into a topicList.
CWQModelNoticeTopic* topic(const QString& content, int type, const QStringList& options)
{
    auto* question = new CWQModelNoticeTopic;
    question->content = content;
    question->type = type;
    // Set for each question, also for an essay question without options.
    question->voteLimit = 1;
    for (const QString& text : options) {
        auto* option = new CWQModelNoticeOption;
        option->content = text;
        question->optionList.append(option);
    }
    return question;
}

// Builds the answer to one question. A choice is answered with empty content and option ids, an
// essay with content and an empty list. Topic and option ids must be those the server returned for
// the notice, not positions in the lists.
CWQModelNoticeTopicRecord* answer(qint64 topicId, const QString& content, const QList<qint64>& options)
{
    auto* record = new CWQModelNoticeTopicRecord;
    record->topicId = topicId;
    record->content = content;
    record->checkOptionIdList = options;
    return record;
}

// The id of a notice the client sends B, 0 when it was refused or unanswered.
qint64 noticeSentToB(LocalTestClient& client, const QString& title)
{
    CWQPtclSendNotice send;
    send.noticeEntity = new CWQModelNoticeEntity;
    send.noticeEntity->title = title;
    send.userUniIdList = QStringList { kUserB };
    // The order of the tests matters: stateCode is read after an answered request, and
    // noticeDetail is followed only when the state is 0. A refusal therefore ends in 0 without
    // touching the detail, and callers tell success by a result above 0.
    return client.request(send) && send.stateCode == 0 ? send.noticeDetail->noticeEntity->noticeId : 0;
}

// The client sends B a message and keeps it as a favourite: the favourite's state code, -1
// when a request went unanswered.
int favouriteOfAMessage(LocalTestClient& client, const QString& text)
{
    // The message is sent first because the favourite refers to it by userMessageId. The result is
    // the state of the favourite alone; the message's own state code is not looked at.
    CKLPtclSendInstantMessage message;
    message.userMessage = CWQModelUserMessage::newOutgoingMessage(kUserB, 1);
    message.userMessage->message = text;
    CKLPtclFavoriteCreate create;
    create.sourceCategory = 1;
    if (!client.request(message))
        return -1;
    // Read after the message request has returned, since the id is not known when the create
    // packet is set up above.
    create.sourceId = quint64(message.userMessageId);
    return client.request(create) ? create.stateCode : -1;
}

} // namespace

// Each test function, and each row of a data-driven one, gets its own server and two signed-in
// clients from init(), so no test sees what another has changed. Tests about the state folder
// throw that set away and build another, because the folder has to be in the config before the
// server starts. A slot ending in _data supplies the rows for the slot of the same name without
// the ending.
class TestLocalServerServices : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, ahead of the first init(), so the client settings are in place
    // before any client signs in.
    void initTestCase() { LocalServerFixture::prepareClientSettings(); }
    // Qt Test calls this before each test function and each data row. A failed check here keeps
    // that test from running.
    void init()
    {
        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY(m_fixture->start());
        m_a = LocalTestClient::demoUser(m_fixture->port(), 0);
        m_b = LocalTestClient::demoUser(m_fixture->port(), 1);
        QVERIFY(m_a && m_b);
    }
    // The clients go before the server they are connected to. Tests also call this by hand to drop
    // the set made by init(); the later automatic call then works on whatever they left, and
    // resetting an empty pointer does nothing.
    void cleanup()
    {
        m_a.reset();
        m_b.reset();
        m_fixture.reset();
    }

    // A notice with a choice and an essay question: B hears of it, answers it; A sees the
    // answers and the confirmed count.
    void noticeAnsweredByTheReceiver()
    {
        CWQPtclSendNotice send;
        send.noticeEntity = new CWQModelNoticeEntity;
        send.noticeEntity->title = QStringLiteral("年会 Annual party");
        send.noticeEntity->content = QStringLiteral("Please answer.");
        send.noticeEntity->topicList.append(
            topic(QStringLiteral("Which day?"), 1, { QStringLiteral("Fri"), QStringLiteral("Sat") }));
        send.noticeEntity->topicList.append(topic(QStringLiteral("Any wish?"), 3, {}));
        send.userUniIdList = QStringList { kUserB };
        QVERIFY(m_a->request(send));
        QCOMPARE(send.stateCode, 0);
        QVERIFY(send.noticeDetail);
        // Points into the reply held by send, so send has to stay in scope as long as sent is
        // used. The ids are read from here because the questions were sent without any.
        const CWQModelNoticeEntity* sent = send.noticeDetail->noticeEntity;
        QVERIFY(sent->noticeId > 0);
        QCOMPARE(sent->topicList.size(), 2);
        QCOMPARE(sent->topicList.at(0)->optionList.size(), 2);
        QCOMPARE(sent->receiverMemberCount, 1);
        const QString noticeUniId = QStringLiteral("%1@local.vokara").arg(sent->noticeId);
        const qint64 choice = sent->topicList.at(0)->id;
        const qint64 essay = sent->topicList.at(1)->id;
        // Index 1 is "Sat", as the options come back in the order they were sent. The count
        // checked further down uses the same index.
        const qint64 saturday = sent->topicList.at(0)->optionList.at(1)->id;

        LocalTestClient::Frame push;
        // The push does not stand for the notice itself here: the test checks only its synchType
        // of 9, and B then fetches the notice with a synchronisation request.
        QVERIFY(m_b->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push));
        QCOMPARE(push.body.value(QStringLiteral("synchType")).toInt(), 9);
        CWQPtclSynchNotice sync;
        QVERIFY(m_b->request(sync));
        // The two of the demo data and the new one.
        QCOMPARE(sync.synchNoticeCmds.size(), 3);
        const CWQModelNoticDetail* seen = nullptr;
        // The conditional leaves seen as it was for notices that do not match, so it ends null
        // when the new one is missing and the check after the loop catches that. The pointer leads
        // into sync, which must outlive it.
        for (const CWQModelSynchNoticeCmd* command : sync.synchNoticeCmds)
            seen = command->noticeDetail->noticeEntity->noticeId == sent->noticeId ? command->noticeDetail
                                                                                   : seen;
        QVERIFY(seen);
        // 0 before B has answered; the reply to B's accepted answer below shows 2.
        QCOMPARE(seen->noticeEntity->selfMemberStatus, 0);
        QCOMPARE(seen->creatorMember->userUniId, kUserA);

        // 999 is not an option of this question, so the answer must be refused. It must also leave
        // no trace: the proper answer that follows is accepted, and the confirmed count is 1
        // afterwards.
        CWQPtclJoinNotice wrongOption;
        wrongOption.noticeUniId = noticeUniId;
        wrongOption.noticeTopicRecordList.append(answer(choice, QString(), { 999 }));
        QVERIFY(m_b->request(wrongOption));
        QVERIFY(wrongOption.stateCode != 0);
        CWQPtclJoinNotice join;
        join.noticeUniId = noticeUniId;
        // Both questions are answered in one request, the choice by option id and the essay by
        // text.
        join.noticeTopicRecordList.append(answer(choice, QString(), { saturday }));
        join.noticeTopicRecordList.append(answer(essay, QStringLiteral("火锅!"), {}));
        QVERIFY(m_b->request(join));
        QCOMPARE(join.stateCode, 0);
        QCOMPARE(join.noticeDetail->noticeEntity->selfMemberStatus, 2);
        // A waits for a synchronisation push of its own before it asks for the counts.
        QVERIFY(m_a->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push));

        CWQPtclQueryNoticeDetail detail;
        detail.noticeUniId = noticeUniId;
        QVERIFY(m_a->request(detail));
        QCOMPARE(detail.noticeDetail->noticeEntity->confirmCount, 1);
        // The count belongs to the option at index 1, "Sat", the one B ticked.
        QCOMPARE(detail.noticeDetail->noticeEntity->topicList.at(0)->optionList.at(1)->joinCount, 1);
        // Essay texts are fetched per question, by notice and topic id, and each record names the
        // member who wrote it.
        CWQPtclQueryNoticeTopicRecord essays;
        essays.noticeUniId = noticeUniId;
        essays.topicId = essay;
        essays.batchSize = 20;
        QVERIFY(m_a->request(essays));
        QCOMPARE(essays.noticeTopicRecordList.size(), 1);
        QCOMPARE(essays.noticeTopicRecordList.first()->content, QStringLiteral("火锅!"));
        QCOMPARE(essays.noticeTopicRecordList.first()->noticeMember->userUniId, kUserB);
        CWQPtclQueryNoticeMember chose;
        chose.noticeUniId = noticeUniId;
        // The members behind a choice are asked for by option id; topicId is left at its default.
        chose.optionId = saturday;
        chose.batchSize = 20;
        QVERIFY(m_a->request(chose));
        QCOMPARE(chose.noticeMemberList.size(), 1);

        // A reply is separate from the answers: B can still send one after its answer was
        // accepted, and A reads it with a query of its own.
        CWQPtclReplyNotice reply;
        reply.noticeUniId = noticeUniId;
        reply.content = QStringLiteral("See you there");
        QVERIFY(m_b->request(reply));
        QCOMPARE(reply.stateCode, 0);
        CWQPtclQueryNoticeReply replies;
        replies.noticeUniId = noticeUniId;
        replies.batchSize = 10;
        QVERIFY(m_a->request(replies));
        QCOMPARE(replies.noticeReplyList.size(), 1);

        // Only the creator ends it; then nobody answers any more.
        CWQPtclManageNotice endByReceiver;
        endByReceiver.noticeUniId = noticeUniId;
        // The same operation that A uses below, so the refusal can only come from who asks. A's
        // request then succeeds, which shows the refused one had not ended the notice.
        endByReceiver.operationType = 1;
        QVERIFY(m_b->request(endByReceiver));
        QVERIFY(endByReceiver.stateCode != 0);
        CWQPtclManageNotice end;
        end.noticeUniId = noticeUniId;
        end.operationType = 1;
        QVERIFY(m_a->request(end));
        QCOMPARE(end.stateCode, 0);
        QCOMPARE(end.noticeDetail->noticeEntity->status, 2);
    }

    // A notice, its answers and replies, and the data file's notices with their times, are
    // kept in the state folder and outlast a restart.
    void noticeKeptAcrossARestart()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        // The server from init() runs without this state folder, so it is dropped and a new one
        // gets the folder before start().
        cleanup();
        m_fixture = std::make_unique<LocalServerFixture>();
        m_fixture->config().stateFolder = state.path();
        QVERIFY(m_fixture->start());
        m_a = LocalTestClient::demoUser(m_fixture->port(), 0);
        m_b = LocalTestClient::demoUser(m_fixture->port(), 1);
        QVERIFY(m_a && m_b);
        CWQPtclSendNotice send;
        send.noticeEntity = new CWQModelNoticeEntity;
        send.noticeEntity->title = QStringLiteral("Kept");
        send.noticeEntity->topicList.append(topic(QStringLiteral("Any wish?"), 3, {}));
        send.userUniIdList = QStringList { kUserB };
        QVERIFY(m_a->request(send));
        QCOMPARE(send.stateCode, 0);
        const qint64 noticeId = send.noticeDetail->noticeEntity->noticeId;
        const QString noticeUniId = QStringLiteral("%1@local.vokara").arg(noticeId);
        const qint64 essay = send.noticeDetail->noticeEntity->topicList.at(0)->id;
        CWQPtclJoinNotice join;
        join.noticeUniId = noticeUniId;
        join.noticeTopicRecordList.append(answer(essay, QStringLiteral("火锅!"), {}));
        QVERIFY(m_b->request(join));
        QCOMPARE(join.stateCode, 0);
        CWQPtclReplyNotice reply;
        reply.noticeUniId = noticeUniId;
        reply.content = QStringLiteral("See you there");
        QVERIFY(m_b->request(reply));
        QCOMPARE(reply.stateCode, 0);
        // Maps each notice id to its creation and modification time as one client sees them. An
        // unanswered request gives an empty map, which the size check on the first use catches.
        // Since the map is ordered by id, comparing two of them does not depend on the order of
        // the reply.
        const auto times = [](LocalTestClient& client) {
            CWQPtclSynchNotice sync;
            QMap<qint64, QPair<qint64, qint64>> byId;
            if (client.request(sync)) {
                for (const CWQModelSynchNoticeCmd* command : sync.synchNoticeCmds) {
                    const CWQModelNoticeEntity* entity = command->noticeDetail->noticeEntity;
                    byId.insert(entity->noticeId, { entity->createTime, entity->modifyTime });
                }
            }
            return byId;
        };
        // Taken after the answer and the reply, so that their effect on the times is already in
        // the map that the restarted server has to match.
        const QMap<qint64, QPair<qint64, qint64>> before = times(*m_b);
        // The two demo notices and "Kept". The comparison after the restart therefore covers the
        // data file's notices as well.
        QCOMPARE(before.size(), 3);

        // Both clients belong to the old server and are let go first. New ones sign in afterwards,
        // with the port read again from the fixture.
        m_a.reset();
        m_b.reset();
        QVERIFY(m_fixture->recreate());
        m_a = LocalTestClient::demoUser(m_fixture->port(), 0);
        m_b = LocalTestClient::demoUser(m_fixture->port(), 1);
        QVERIFY(m_a && m_b);
        // Equal only if the ids and both times came back unchanged; a server that stamped its
        // notices anew on loading would fail here.
        QCOMPARE(times(*m_b), before);
        CWQPtclQueryNoticeDetail detail;
        detail.noticeUniId = noticeUniId;
        QVERIFY(m_a->request(detail));
        QCOMPARE(detail.stateCode, 0);
        QCOMPARE(detail.noticeDetail->noticeEntity->confirmCount, 1);
        QCOMPARE(detail.noticeDetail->noticeEntity->replyCount, 1);
        CWQPtclQueryNoticeTopicRecord essays;
        essays.noticeUniId = noticeUniId;
        essays.topicId = essay;
        essays.batchSize = 20;
        QVERIFY(m_a->request(essays));
        QCOMPARE(essays.noticeTopicRecordList.size(), 1);
        QCOMPARE(essays.noticeTopicRecordList.first()->content, QStringLiteral("火锅!"));
        CWQPtclQueryNoticeReply replies;
        replies.noticeUniId = noticeUniId;
        replies.batchSize = 10;
        QVERIFY(m_a->request(replies));
        QCOMPARE(replies.noticeReplyList.size(), 1);
        // A second answer is still refused, and a new notice takes a new id.
        CWQPtclJoinNotice again;
        again.noticeUniId = noticeUniId;
        QVERIFY(m_b->request(again));
        QVERIFY(again.stateCode != 0);
        // The numbering has to go on past the stored notices. If "Kept" had id 3, the next one
        // must be 4 or more; starting over could give a new notice an id already in use.
        QVERIFY(noticeSentToB(*m_a, QStringLiteral("Next")) > noticeId);
    }

    // A state file the server cannot read is moved aside with what it holds, the log names it,
    // and a change made afterwards is kept in a new file across the next restart.
    void unreadableStateFileMovedAside_data()
    {
        // Six rows, one for each state file. As init() and cleanup() surround each row, a broken
        // file never affects the next row.
        QTest::addColumn<QString>("name");
        for (const char* name : { "notices.json", "cards.json", "collections.json", "groups.json",
                 "accounts.json", "sessions.json" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void unreadableStateFileMovedAside()
    {
        QFETCH(QString, name);
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QString path = state.filePath(name);
        // JSON that breaks off inside an array, so it cannot be parsed. The same bytes are
        // compared at the end with the file moved aside.
        const QByteArray garbage = "{\"kept by hand\": [1, 2";
        QFile file(path);
        // A short write would leave other content than the one compared later, so the number of
        // bytes written is checked too.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(garbage) == garbage.size());
        // Closed before the server starts, so that all bytes are on disk when it reads the folder.
        file.close();
        // Announced before the new server starts, as Qt Test has to know the warning in advance;
        // the test fails if it does not come. One arg() call fills both places of %1, and the path
        // is escaped because its dots and separators could otherwise act as pattern characters.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^localserver: cannot read the .+ in %1; it is kept as %1\\.unreadable, and ")
                    .arg(QRegularExpression::escape(path))));
        cleanup();
        m_fixture = std::make_unique<LocalServerFixture>();
        m_fixture->config().stateFolder = state.path();
        QVERIFY(m_fixture->start());
        m_a = LocalTestClient::demoUser(m_fixture->port(), 0);
        QVERIFY(m_a); // its session is the change kept in sessions.json
        // Copied now because the client is gone by the time the sessions.json row looks the
        // session up.
        const QString sessionId = m_a->sessionId;
        quint64 qunId = 0;
        // Each branch makes one change that belongs in the file of its row, so that the server has
        // to write a new one. There is no branch for sessions.json, since signing in above was its
        // change.
        if (name == QLatin1String("notices.json")) {
            QVERIFY(noticeSentToB(*m_a, QStringLiteral("Kept")) > 0);
        } else if (name == QLatin1String("cards.json")) {
            CWQPtclModifyCard modify;
            modify.card.sign = QStringLiteral("Kept");
            QVERIFY(m_a->request(modify));
            QCOMPARE(modify.stateCode, 0);
        } else if (name == QLatin1String("collections.json")) {
            QCOMPARE(favouriteOfAMessage(*m_a, QStringLiteral("Kept")), 0);
        } else if (name == QLatin1String("groups.json")) {
            // Made directly on the server object, not through a packet. The id is kept in qunId to
            // find the group after the restart.
            qunId = m_fixture->server()->groups().create(kUserA, QStringLiteral("Kept"), { kUserB }, 1).qunId;
        } else if (name == QLatin1String("accounts.json")) {
            CWQPtclResetPassword change;
            change.oldPassword = QStringLiteral("demo1234");
            change.newPassword = QStringLiteral("Kept");
            QVERIFY(m_a->request(change));
            QCOMPARE(change.stateCode, 0);
        }
        m_a.reset();

        // From here on the changes have to come from the newly written files. m_b is empty at this
        // point, as cleanup() cleared it and only m_a was signed in again.
        QVERIFY(m_fixture->recreate());
        CWQLocalServer& server = *m_fixture->server();
        if (name == QLatin1String("notices.json")) {
            // The notice is looked for as B, who received it, so the check covers its receiver as
            // well as its text.
            m_b = LocalTestClient::demoUser(m_fixture->port(), 1);
            QVERIFY(m_b);
            CWQPtclSynchNotice sync;
            QVERIFY(m_b->request(sync));
            QStringList titles;
            for (const CWQModelSynchNoticeCmd* command : sync.synchNoticeCmds)
                titles.append(command->noticeDetail->noticeEntity->title);
            QVERIFY2(titles.contains(QStringLiteral("Kept")), qPrintable(titles.join(QLatin1Char(','))));
        } else if (name == QLatin1String("cards.json")) {
            // B reads A's card, so the signature is checked as another user sees it.
            m_b = LocalTestClient::demoUser(m_fixture->port(), 1);
            QVERIFY(m_b);
            CWQPtclGetTarnCardDetail card;
            card.userUniId = kUserA;
            QVERIFY(m_b->request(card));
            QVERIFY(card.cardDetail);
            QCOMPARE(card.cardDetail->userCard.sign, QStringLiteral("Kept"));
        } else if (name == QLatin1String("collections.json")) {
            m_a = LocalTestClient::demoUser(m_fixture->port(), 0);
            QVERIFY(m_a);
            CKLPtclFavoriteQueryPre list;
            QVERIFY(m_a->request(list));
            QVERIFY(list.favorites);
            // One entry: the demo data brings no favourites of its own, and the one made before
            // the restart is there once.
            QCOMPARE(list.favorites->size(), 1);
            QCOMPARE(list.favorites->first()->content, QStringLiteral("Kept"));
        } else if (name == QLatin1String("groups.json")) {
            QVERIFY(server.groups().group(qunId));
            QCOMPARE(server.groups().group(qunId)->name, QStringLiteral("Kept"));
        } else if (name == QLatin1String("accounts.json")) {
            // Signs in by hand because the password is now "Kept". login() gives the state code, 0
            // when accepted.
            LocalTestClient client(m_fixture->port(), true);
            QVERIFY(client.connectToServer());
            QCOMPARE(client.login(QStringLiteral("13800138000"), QStringLiteral("Kept")), 0);
        } else {
            // No client signs in on this branch after the restart, so a session found under the
            // old id was restored and not made anew.
            QVERIFY(server.session(sessionId));
        }
        // Checked last, after a new file was written and the server restarted: neither may have
        // touched the copy that was moved aside.
        QFile aside(path + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), garbage);
    }

    // Started by A with B; joining, leaving and the end reach B by push; B may not end it.
    void conferenceRunByTheServer()
    {
        CWQPtclCreateAudioCon create;
        create.audioCon = new CWQModelAudioCon;
        create.audioCon->title = QStringLiteral("周会 Weekly");
        // B is the one member in the request. The reply must list two, so the server adds to the
        // list it was given.
        auto* invited = new CWQModelAudioConMember;
        invited->userUniId = kUserB;
        create.audioCon->conMemberList.append(invited);
        QVERIFY(m_a->request(create));
        QCOMPARE(create.stateCode, 0);
        QVERIFY(create.audioCon->id > 0);
        QVERIFY(create.group);
        QCOMPARE(create.audioCon->conMemberList.size(), 2);
        const qint64 conId = create.audioCon->id;
        qint64 memberB = 0;
        // Member events name a person by the conference's own member id, not by userUniId, so B's
        // is looked up in the reply. It stays 0 if B is not listed.
        for (const CWQModelAudioConMember* member : create.audioCon->conMemberList)
            memberB = member->userUniId == kUserB ? member->id : memberB;

        LocalTestClient::Frame push;
        QVERIFY(m_b->waitPush(PTCL_NOTIFY_AUDIO_CON_EVENT, &push));
        CWQPtclNotifyAudioConEvent started;
        started.parseResponse(push.body);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(qint64(started.conId), conId);
        QCOMPARE(started.event, QStringLiteral("ConferenceCreate"));

        // The calling event is waited for first, so that the next wait for the same command gets
        // the one about B joining.
        QVERIFY(m_a->waitPush(PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT, &push));
        QCOMPARE(push.body.value(QStringLiteral("event")).toString(), QStringLiteral("InviteCalling"));
        // The test plays the member's part on the server object; B's client sends nothing. "join"
        // given here reaches A as "MemberEnter".
        QVERIFY(m_fixture->server()->conferences().memberEvent(conId, memberB, QStringLiteral("join")));
        QVERIFY(m_a->waitPush(PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT, &push));
        CWQPtclNotifyAudioConMemberEvent joined;
        joined.parseResponse(push.body);
        QCOMPARE(qint64(joined.memberId), memberB);
        QCOMPARE(joined.event, QStringLiteral("MemberEnter"));
        QVERIFY(m_fixture->server()->conferences().memberEvent(conId, memberB, QStringLiteral("leave")));

        // B is a member but did not start the conference, so its request is refused. That end()
        // succeeds right after shows the conference was still running.
        CWQPtclAudioConControl byMember;
        byMember.conId = conId;
        byMember.opcode = QStringLiteral("end");
        QVERIFY(m_b->request(byMember));
        QVERIFY(byMember.stateCode != 0);
        QVERIFY(m_fixture->server()->conferences().end(conId));
        // Two events in all, the creation and the end, so B's refused request must not have pushed
        // one. The push arrives on its own time, hence the wait before the last one is read.
        QVERIFY(VkTest::waitUntil([&] { return m_b->pushCount(PTCL_NOTIFY_AUDIO_CON_EVENT) == 2; }));
        QCOMPARE(m_b->pushes().last().body.value(QStringLiteral("event")).toString(),
            QStringLiteral("ConferenceDestroy"));
        // A conference ends once; a second call reports false.
        QVERIFY(!m_fixture->server()->conferences().end(conId));

        CWQPtclQueryAudioConList list;
        // The list is asked for by the group that came with the conference. The ended conference
        // stays in it, with status 2.
        list.qunId = qint64(create.group->id);
        QVERIFY(m_b->request(list));
        QCOMPARE(list.audioCons.size(), 1);
        QCOMPARE(list.audioCons.first()->status, 2);
    }

    // A favourite made from a message shows in a second session of the user and goes away.
    void favouriteAddedSyncedAndRemoved()
    {
        QCOMPARE(favouriteOfAMessage(*m_a, QStringLiteral("keep this")), 0);
        // No message has this id, so there is nothing to keep and the server must refuse.
        CKLPtclFavoriteCreate foreign;
        foreign.sourceId = 999999;
        QVERIFY(m_a->request(foreign));
        QVERIFY(foreign.stateCode != 0);

        // A second sign-in of the same user while m_a stays connected. The favourite made through
        // m_a must show here, so the list belongs to the account and not to a session.
        auto second = LocalTestClient::demoUser(m_fixture->port(), 0);
        QVERIFY(second);
        CKLPtclFavoriteQueryPre list;
        QVERIFY(second->request(list));
        QVERIFY(list.favorites);
        QCOMPARE(list.favorites->size(), 1);
        const CKLModelFavorite* kept = list.favorites->first();
        // The favourite holds the message's text itself, which the favourites page shows.
        QCOMPARE(kept->content, QStringLiteral("keep this"));
        CKLPtclFavoriteRemove remove;
        // kept points into list, which is still in scope. The removal is made in the second
        // session and checked in the first, the opposite way to the creation.
        remove.favoriteId = quint64(kept->id);
        QVERIFY(second->request(remove));
        QCOMPARE(remove.stateCode, 0);
        CKLPtclFavoriteQueryPre empty;
        QVERIFY(m_a->request(empty));
        QCOMPARE(empty.favorites->size(), 0);
    }

    // A document is an entry over a resource the server already holds. The same request is refused
    // while the resource id is unknown and accepted once the file is there, and the entry then
    // shows for the user who made it and not for the other.
    void documentListedAndDeleted()
    {
        CKLPtclDocumentCreate missing;
        missing.resourceId = QStringLiteral("nothing-here");
        QVERIFY(m_a->request(missing));
        QVERIFY(missing.stateCode != 0);
        // Put straight into the server's file store, which spares the test an upload.
        m_fixture->server()->resources().files().putResource(
            QStringLiteral("doc-1"), QByteArray("%PDF-1.4"), QStringLiteral("a.pdf"));
        CKLPtclDocumentCreate create;
        create.resourceId = QStringLiteral("doc-1");
        create.documentName = QStringLiteral("计划 Plan.pdf");
        create.mimeType = QStringLiteral("application/pdf");
        QVERIFY(m_a->request(create));
        QCOMPARE(create.stateCode, 0);
        QVERIFY(create.document);
        CKLPtclDocumentQueryPre list;
        QVERIFY(m_a->request(list));
        QCOMPARE(list.documents.size(), 1);
        // The name comes from the create request; the resource itself was stored as "a.pdf".
        QCOMPARE(list.documents.first()->documentName, QStringLiteral("计划 Plan.pdf"));
        CKLPtclDocumentQueryPre others;
        QVERIFY(m_b->request(others));
        QCOMPARE(others.documents.size(), 0);
        CKLPtclDocumentDelete remove;
        remove.documentId = quint64(create.document->id);
        QVERIFY(m_a->request(remove));
        QCOMPARE(remove.stateCode, 0);
    }

    // Relies on the demo data: one public account to which A is subscribed, and two system
    // messages.
    void publicAccountsAndSystemMessages()
    {
        CWQPtclQueryMySubscribeSpokespersons mine;
        QVERIFY(m_a->request(mine));
        QCOMPARE(mine.spokespersons.size(), 1);
        QCOMPARE(mine.spokespersons.first()->isSubscribed, 1);
        CWQPtclModifySubscriptionRelation leave;
        leave.spokespersonLoginName = QStringLiteral("pa-news");
        // Operation 1 ends the subscription: A's list goes from one entry to none.
        leave.operation = 1;
        QVERIFY(m_a->request(leave));
        QCOMPARE(leave.stateCode, 0);
        CWQPtclQueryMySubscribeSpokespersons after;
        QVERIFY(m_a->request(after));
        QCOMPARE(after.spokespersons.size(), 0);

        CKLPtclQueryPreSystemMessage system;
        // Well above the two and later three messages expected, so the limit does not cut the
        // answer short.
        system.count = 50;
        QVERIFY(m_a->request(system));
        QCOMPARE(system.sysMessageList.size(), 2);
        LocalTestClient::Frame push;
        // The test has added no message yet, so this push is the server's own doing. It carries
        // one message, although the query finds two.
        QVERIFY(m_a->waitPush(PTCL_NOTIFY_SYSTEM_MESSAGE, &push));
        CKLPtclSystemMessage pushed;
        pushed.parseResponse(push.body);
        QCOMPARE(pushed.sysMessages.size(), 1);

        // One the server adds reaches both users and the next query.
        m_fixture->server()->addSystemMessage(QStringLiteral("维护通知 Maintenance tonight"));
        // B was pushed a message before, as A was, and has not taken it yet. The first wait takes
        // that one and the second the new one, so push holds the added message when it is parsed.
        QVERIFY(m_b->waitPush(PTCL_NOTIFY_SYSTEM_MESSAGE, &push));
        QVERIFY(m_b->waitPush(PTCL_NOTIFY_SYSTEM_MESSAGE, &push));
        CKLPtclSystemMessage added;
        added.parseResponse(push.body);
        QCOMPARE(added.sysMessages.first()->message, QStringLiteral("维护通知 Maintenance tonight"));
        CKLPtclQueryPreSystemMessage again;
        again.count = 50;
        QVERIFY(m_a->request(again));
        QCOMPARE(again.sysMessageList.size(), 3);
    }

    // The smaller commands: each answers with its state and the key its packet reads.
    void everyCommandAnswers_data()
    {
        // A row holds the command number, the request body, the expected state and a key the reply
        // must contain. An empty key means that only the state is checked, as in the rows that
        // expect a refusal.
        QTest::addColumn<quint32>("command");
        QTest::addColumn<QVariantMap>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("key");
        const QVariantMap none;
        QTest::newRow("SSO token") << 3107u << none << 0 << "ssoToken";
        QTest::newRow("manager mapping") << 14141u << none << 0 << "orgManagerMappingList";
        QTest::newRow("outer permission") << 2120u << none << 0 << "permitted";
        QTest::newRow("add top contact")
            << 2113u << QVariantMap { { "userUniId", "10005@local.vokara" } } << 0 << "contact";
        QTest::newRow("add top contact, nobody")
            << 2113u << QVariantMap { { "userUniId", "x@y" } } << 40 << "";
        QTest::newRow("invite by mobile")
            << 2121u << QVariantMap { { "mobile", "13700000004" }, { "name", "张磊" } } << 0 << "invitation";
        QTest::newRow("mark invitations read")
            << 2130u << QVariantMap { { "maxModifyTime", 5 } } << 0 << "serverTime";
        QTest::newRow("org config") << 14142u << none << 0 << "orgConfigList";
        QTest::newRow("org modified status")
            << 14102u << QVariantMap { { "lastQueryTime", 1 } } << 0 << "orgModifyStatusList";
        QTest::newRow("count visible")
            << 14148u << QVariantMap { { "structIdList", QVariantList { 1 } } } << 0 << "count";
        QTest::newRow("authority") << 14151u << QVariantMap { { "qunId", 101 } } << 0 << "authorityItems";
        QTest::newRow("my managers") << 14152u << none << 0 << "orgStructAndMemberList";
        QTest::newRow("pemtoware manager") << 14155u << none << 0 << "isPemtowareManager";
        QTest::newRow("pay accounts") << 14131u << none << 0 << "payAccountList";
        QTest::newRow("group data item")
            << 9107u << QVariantMap { { "qunId", 101 }, { "dataItemNames", QStringList { "mute" } } } << 0
            << "dataItemList";
        // The group rows that expect success use 101; 999 stands for a group A is not in and gives
        // state 30.
        QTest::newRow("group not mine") << 9112u << QVariantMap { { "qunId", 999 } } << 30 << "";
        QTest::newRow("conference list") << 15102u << QVariantMap { { "qunId", 0 } } << 0 << "audioConList";
        QTest::newRow("SIP configuration") << 15112u << none << 0 << "sipServer";
        QTest::newRow("SIP registration")
            << 15109u << QVariantMap { { "toUserUniId", "10002@local.vokara" } } << 0 << "onlineFlag";
        QTest::newRow("user dialogs")
            << 5117u << QVariantMap { { "userDiaglogIdList", QStringList { "Qun-101@local.vokara" } } } << 0
            << "userDialogList";
        QTest::newRow("micro card") << 16010u << QVariantMap { { "sourceUrl", "http://127.0.0.1/x" } } << 0
                                    << "microCard";
        QTest::newRow("pin a conversation")
            << 5114u << QVariantMap { { "dialogId", "10002@local.vokara" } } << 0 << "userDialog";
        QTest::newRow("spokesperson by id")
            << 20103u << QVariantMap { { "spokespersonUserUniIds", QStringList { "pa-news@local.vokara" } } }
            << 0 << "spokespersons";
        // A command the server does not know still gets an answer, with state -1. Silence would
        // not pass, since the check reads a missing state as -99.
        QTest::newRow("unknown command") << 424242u << none << -1 << "";
    }
    void everyCommandAnswers()
    {
        QFETCH(quint32, command);
        QFETCH(QVariantMap, body);
        QFETCH(int, state);
        QFETCH(QString, key);
        const QVariantMap reply = m_a->request(command, body);
        // No row expects -99, so a reply without a state, or no reply at all, cannot be taken for
        // a right one.
        QCOMPARE(reply.value(QStringLiteral("stateCode"), -99).toInt(), state);
        // Only the presence of the key is checked, not its value. On failure the keys that did
        // come are printed.
        if (!key.isEmpty())
            QVERIFY2(reply.contains(key), qPrintable(QStringList(reply.keys()).join(QLatin1Char(','))));
    }

private:
    // Declared before the clients: members are destroyed in reverse order, so the clients would go
    // first even without cleanup().
    std::unique_ptr<LocalServerFixture> m_fixture;
    std::unique_ptr<LocalTestClient> m_a;
    std::unique_ptr<LocalTestClient> m_b;
};

// The class is declared in a .cpp file, so the meta-object code that Q_OBJECT needs is included by
// hand below.
VK_TEST_MAIN(TestLocalServerServices)
#include "tst_localserverservices.moc"
