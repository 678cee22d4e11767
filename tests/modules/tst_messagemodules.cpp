// The message and conversation-list modules on one platform with its database open and no
// connection: drafts, group ids, send replies and failures, synchronisation batches, and the
// conversation list's order, drafts, stale sending states, mentions and membership.
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQResourceDB.h"
#include "support/VkTest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <sys/stat.h>

#include <memory>

namespace {

// Builds protocol packets by hand and feeds them to the message module's handleResponse, or calls
// the message, conversation-list and resource modules directly, then compares what the database
// and the recorded notifications hold. Before each test, init builds a platform with its own
// database and hooks the notification centre; cleanup unhooks it, destroys the platform and
// removes the data files. The hook may run on another thread, so the recorded notices are shared
// under a mutex. Tests reach the modules and the notices through the helpers at the end of the
// class, and clear the notices first when they count them.
const quint64 kPlat = 7401;
const QString kSelf = QStringLiteral("10001@local.vokara");
const QString kPeer = QStringLiteral("10002@local.vokara");

// One recorded notification. The platform id that comes with the signal is not kept, because the
// tests run a single platform at a time.
struct Notice {
    int type = 0;
    int code = 0;
    QString desc;
    QVariantMap map;
};

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup, initTestCase and the _data
// slots. A test with a _data slot runs once per row, with init and cleanup around every row, so
// rows share no database content. The helpers stand under plain private so that they are not run
// as tests.
class TestMessageModules : public QObject {
    Q_OBJECT
private slots:
    // Runs once, ahead of the first init. The tests and cleanup take their folder paths from this
    // same settings object.
    void initTestCase() { CWQSettingsGlobal::instance()->load(); }
    void init()
    {
        CWQServiceStartup::install();
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("modules");
        info.orgId = 5;
        info.uPlatId = kPlat;
        info.serverIp = QStringLiteral("127.0.0.1");
        m_platform = CWQBuilder::instance()->createPlat(info);
        CWQBuilder::instance()->initDB(kPlat);
        // The signed-in user. The sender check on pushed messages and the group membership test
        // both depend on this being kSelf.
        m_platform->setUserUniId(kSelf);
        clearNotices();
        // The direct connection runs the lambda inside the emitting call, on the emitting thread.
        // A notice raised during a module call is therefore recorded when that call returns, with
        // no event loop needed; the lock covers notices that come from other threads.
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
            [this](qulonglong, WQNR::NOTIFY_TYPE type, int code, const QString& desc, const QVariantMap& map) {
                QMutexLocker lock(&m_mutex);
                m_notices.append({ int(type), code, desc, map });
            },
            Qt::DirectConnection);
    }
    void cleanup()
    {
        // Unhooked before the modules go, so notices raised while they are torn down are not
        // recorded. The test object lives through all the tests, so a connection left here would
        // be joined by the one of the next init and each notice would be recorded twice.
        disconnect(CWQNotifyCenter::instance(), nullptr, this, nullptr);
        CWQBuilder::destroy();
        // The files are removed only after destroy has let go of the platform. The row counts in
        // the tests are exact, so rows left over from an earlier test would break them.
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            data.remove(name);
    }

    void draftsAndGroupIds()
    {
        // Follows the id that sendMessage returns, which is the local row id. Storing a second
        // draft for the same dialog gives the same id back and the count stays at 1; adding
        // KeepDraft gives a different id and the count goes to 2.
        auto* module = messages();
        CWQModelUserMessage* draft = outgoing(kPeer, QStringLiteral("half typed"));
        draft->sendingState = WQ::MESSAGE_SEND_STATE_DRAFT;
        const qulonglong draftId = module->sendMessage(kPlat, draft, CWQModuleReqUserMessage::StoreMessage);
        QVERIFY(draftId != 0);
        // Store only, reusing the draft: the same row, rewritten.
        CWQModelUserMessage* over = outgoing(kPeer, QStringLiteral("rewritten draft"));
        over->sendingState = WQ::MESSAGE_SEND_STATE_DRAFT;
        QCOMPARE(module->sendMessage(kPlat, over, CWQModuleReqUserMessage::StoreMessage), draftId);
        QCOMPARE(countRows(kPeer), 1);
        // Kept draft: a new row beside it.
        const qulonglong sent = module->sendMessage(kPlat, outgoing(kPeer, QStringLiteral("new")),
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow | CWQModuleReqUserMessage::KeepDraft);
        QVERIFY(sent != draftId);
        QCOMPARE(countRows(kPeer), 2);

        // A group dialog with a domain fills the group number and the record domain.
        const qulonglong grouped = module->sendMessage(
            kPlat, outgoing(QStringLiteral("Qun-12@other.domain"), QStringLiteral("g")), CWQModuleReqUserMessage::StoreMessage);
        // The lookup hands a new object to the caller, so it is held in a unique_ptr here and
        // wherever a test reads a row back.
        const std::unique_ptr<CWQModelUserMessage> row(CKLUserMessageDB::getMessageByMsgId(kPlat, qint64(grouped)));
        QCOMPARE(row->groupId, qint64(12));
        QCOMPARE(row->recordDomain, QStringLiteral("other.domain"));
    }

    // A message is sending until its reply; every refusal, the offline code included, fails it.
    void sendRepliesDecideTheState_data()
    {
        QTest::addColumn<int>("stateCode");
        QTest::addColumn<qint64>("serverTime");
        QTest::addColumn<int>("expected");
        // The reply's server time replaces the local send time only when it is not zero. This row
        // ends with 1700000000000 and the next one keeps the time the message was built with.
        QTest::newRow("accepted") << 0 << qint64(1700000000000) << int(WQ::MESSAGE_SEND_STATE_OK);
        QTest::newRow("accepted, no time") << 0 << qint64(0) << int(WQ::MESSAGE_SEND_STATE_OK);
        QTest::newRow("refused") << 21 << qint64(0) << int(WQ::MESSAGE_SEND_STATE_FAILED);
        // This row takes a path of its own in the test: the code is set on the packet and no reply
        // is parsed. The -3 row is parsed like any other refusal.
        QTest::newRow("offline") << -12 << qint64(0) << int(WQ::MESSAGE_SEND_STATE_FAILED);
        QTest::newRow("negative") << -3 << qint64(0) << int(WQ::MESSAGE_SEND_STATE_FAILED);
    }
    void sendRepliesDecideTheState()
    {
        QFETCH(int, stateCode);
        QFETCH(qint64, serverTime);
        QFETCH(int, expected);
        // A record built as "sent" is still stored as sending before the reply.
        CWQModelUserMessage* message = outgoing(kPeer, QStringLiteral("state"));
        message->sendingState = WQ::MESSAGE_SEND_STATE_OK;
        // Without SendNow nothing is sent and no reply arises, so the test can make up the reply
        // itself.
        const qint64 id = qint64(messages()->sendMessage(kPlat, message, CWQModuleReqUserMessage::StoreMessage));
        {
            const std::unique_ptr<CWQModelUserMessage> row(CKLUserMessageDB::getMessageByMsgId(kPlat, id));
            QCOMPARE(int(row->sendingState), int(WQ::MESSAGE_SEND_STATE_OK)); // store only keeps it
        }
        CKLPtclSendInstantMessage reply;
        reply.uPlatId = kPlat;
        // A second copy of the row is loaded for the packet. The sending state set on it next
        // exists only in memory and the stored row stays at OK, so the refused rows can end as
        // failed only if handleResponse writes the new state to the database.
        reply.userMessage = CKLUserMessageDB::getMessageByMsgId(kPlat, id);
        reply.userMessage->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
        // Taken before handleResponse, which may put the server's time in its place. It is the
        // expected send time for the rows whose server time is 0.
        const qint64 localTime = reply.userMessage->sendTime;
        if (stateCode == -12) {
            reply.stateCode = -12; // failed by the connection: no reply was parsed
            reply.stateDesc = QStringLiteral("Network error, please try again later.");
        } else {
            // An accepted message gets 555 as its server id and a refused one gets 0, together
            // with a description of the refusal.
            reply.parseResponse(QVariantMap { { "stateCode", stateCode }, { "stateDesc", stateCode ? "no" : "" },
                { "userMessageId", stateCode ? 0 : 555 }, { "serverTime", serverTime } });
        }
        QVERIFY(!messages()->handleResponse(&reply, QByteArray()));
        const std::unique_ptr<CWQModelUserMessage> row(CKLUserMessageDB::getMessageByMsgId(kPlat, id));
        QCOMPARE(int(row->sendingState), expected);
        QCOMPARE(row->sendTime, serverTime ? serverTime : localTime);
        const QList<Notice> sent = of(WQNR::NOTIFY_USERMESSAGE_SENT);
        // One reply must give exactly one notice. It carries the reply's code unchanged, while the
        // map holds the resulting state and the local row id, by which a listener can find the
        // message.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().code, stateCode);
        QCOMPARE(sent.first().map.value("sendingState").toInt(), expected);
        QCOMPARE(sent.first().map.value("msgId").toLongLong(), id);
    }

    void sendWithoutConnectionFailsAtOnce()
    {
        // The failure is complete when sendMessage returns: the row already reads as failed and
        // the notice is already recorded, so the test does not wait for anything.
        const qulonglong id = messages()->sendMessage(kPlat, outgoing(kPeer, QStringLiteral("nowhere")),
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow | CWQModuleReqUserMessage::KeepDraft);
        const std::unique_ptr<CWQModelUserMessage> row(CKLUserMessageDB::getMessageByMsgId(kPlat, qint64(id)));
        QCOMPARE(int(row->sendingState), int(WQ::MESSAGE_SEND_STATE_FAILED));
        // value(0) gives a default Notice with code 0 when none was recorded, so a missing notice
        // fails the comparison instead of reading past the end of the list.
        QCOMPARE(of(WQNR::NOTIFY_USERMESSAGE_SENT).value(0).code, int(WQ::PTCLSTATECODE_OFFLINE));
        // Unknown platform or message: nothing at all.
        clearNotices();
        // No message has this id, and the next call names a platform that was never created. Both
        // must return without a notice, since there is no row whose state could have changed.
        messages()->resendMessageById(kPlat, 987654);
        messages()->sendMessage(424242, outgoing(kPeer, QStringLiteral("x")), CWQModuleReqUserMessage::SendNow);
        QVERIFY(of(WQNR::NOTIFY_USERMESSAGE_SENT).isEmpty());
    }

    void firstSyncStoresAsReadAndPagesOn()
    {
        // A full page: the next one would be asked for, the watermark stays.
        CKLPtclSyncMessages full;
        full.uPlatId = kPlat;
        // 500 commands make a full page, with server ids 1 to 500. The watermark has not been set
        // in this test, so the platform counts as never synchronised.
        QVariantList commands;
        for (int i = 1; i <= 500; ++i)
            commands << command(0, i, kPeer, QStringLiteral("m%1").arg(i));
        full.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 9000 }, { "synchUserMessageCmds", commands } });
        QVERIFY(full.synchMode != 1);
        messages()->handleResponse(&full, QByteArray());
        // The page says 9000, but more pages may follow it. Saving 9000 now would let a later
        // synchronisation start beyond messages that have not arrived yet.
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(0));
        QCOMPARE(countRows(kPeer), 500);
        QCOMPARE(countRows(kPeer, "beenRead=1"), 500); // the first sync treats everything as read
        // No conversation row was added by the test: the synchronisation made it, and set its read
        // mark to the highest server id of the page, 500.
        std::unique_ptr<CWQModelChatItem> row(CWQChatListDB::getChatItemByDialogId(kPlat, kPeer));
        QCOMPARE(row->lastReadChatSeverId, qint64(500));

        // The last page: stored again without doubles, the watermark saved.
        CKLPtclSyncMessages last;
        last.uPlatId = kPlat;
        last.synchMode = 0;
        // Two commands are fewer than a full page, so this page ends the synchronisation. Server
        // id 500 overlaps with the page before it on purpose.
        last.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 9000 },
            { "synchUserMessageCmds", QVariantList { command(0, 500, kPeer, "m500"), command(0, 501, kPeer, "m501") } } });
        messages()->handleResponse(&last, QByteArray());
        // 500 rows plus one: server id 500 is recognised as stored already and only 501 is new.
        QCOMPARE(countRows(kPeer), 501);
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(9000));
    }

    void laterSyncReadMarksDeletesAndMarks()
    {
        // A watermark other than zero makes this a later synchronisation, in which messages are no
        // longer all taken as read.
        m_platform->settings()->saveSyncMsgTime(100);
        CKLPtclSyncMessages batch;
        batch.uPlatId = kPlat;
        // The read mark 10 counts for every message up to and including that server id, so of the
        // two messages 10 is stored as read and 11 stays unread.
        batch.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 200 },
            { "synchUserMessageCmds", QVariantList { command(0, 10, kPeer, "read"), command(0, 11, kPeer, "unread") } },
            { "dialogBeenReadList", QVariantList { QVariantMap { { "dialogId", kPeer }, { "lastReadMessageId", 10 } } } } });
        messages()->handleResponse(&batch, QByteArray());
        QCOMPARE(countRows(kPeer, "beenRead=1"), 1);
        QCOMPARE(countRows(kPeer, "beenRead=0 and serverId=11"), 1);
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(200));

        // A deletion without its message removes the stored one; a mark changes nothing but
        // is announced for its dialog; nothing touched keeps the watermark.
        clearNotices();
        CKLPtclSyncMessages changes;
        changes.uPlatId = kPlat;
        // The deletion carries no message and no dialog, only the server id and record domain. The
        // dialog must come from the stored row, which is why the notice is expected under kPeer
        // below.
        changes.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 300 },
            { "synchUserMessageCmds", QVariantList { QVariantMap { { "action", 1 }, { "serverRecId", 10 }, { "recordDomain", "" } },
                command(3, 11, QStringLiteral("other@x"), "mark") } } });
        messages()->handleResponse(&changes, QByteArray());
        QCOMPARE(countRows(kPeer), 1);
        // The notices come one per dialog. Keyed by dialog id, they can be checked without relying
        // on the order in which the dialogs are announced.
        QHash<QString, QVariantList> single;
        for (const Notice& n : of(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE))
            single.insert(n.map.value("dialogId").toString(), n.map.value("msgs").toList());
        QCOMPARE(single.value(kPeer).size(), 1);
        // The removed message is still handed to listeners, marked as a deletion, so that a view
        // can take it out of what it shows.
        QCOMPARE(int(CWQModuleReqUserMessage::messageFromValue(single.value(kPeer).first()).syncAction),
            int(WQ::SYNC_CMD_ACTION_DEL));
        QVERIFY(single.contains(QStringLiteral("other@x")) && single.value(QStringLiteral("other@x")).isEmpty());

        clearNotices();
        CKLPtclSyncMessages empty;
        empty.uPlatId = kPlat;
        empty.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 400 }, { "synchUserMessageCmds", QVariantList() } });
        messages()->handleResponse(&empty, QByteArray());
        // 300 shows two things: the batch of changes moved the watermark from 200 although it
        // brought no new message, and the empty batch did not move it on to 400.
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(300));
        QCOMPARE(of(WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).value(0).map.value("dialogIdList").toList().size(), 0);
    }

    // A reconnection replays everything since the last completed synchronisation: what the
    // session's pushes stored already is not announced again, what was missed is, and the
    // watermark moves past both.
    void aReplayedMessageIsNotAnnouncedAgain()
    {
        m_platform->settings()->saveSyncMsgTime(100);
        // Goes through the push path, so the row is the same as one a live push leaves behind. The
        // notice this raises is cleared next, so that only those of the replay are counted.
        storeReceived(kPeer, 20, QStringLiteral("pushed"));
        clearNotices();
        CKLPtclSyncMessages replay;
        replay.uPlatId = kPlat;
        replay.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 500 },
            { "synchUserMessageCmds",
                QVariantList { command(0, 20, kPeer, "pushed"), command(0, 21, kPeer, "missed") } } });
        messages()->handleResponse(&replay, QByteArray());
        QCOMPARE(countRows(kPeer), 2);
        // Both commands belong to one dialog, so there is one notice. Its list holds only server
        // id 21, because 20 was stored before the batch arrived.
        const QList<Notice> single = of(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE);
        QCOMPARE(single.size(), 1);
        const QVariantList announced = single.first().map.value("msgs").toList();
        QCOMPARE(announced.size(), 1);
        QCOMPARE(
            CWQModuleReqUserMessage::messageFromValue(announced.first()).message, QStringLiteral("missed"));
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(500));

        // Replayed alone, it still moves the watermark, so the next reconnection starts after it.
        clearNotices();
        CKLPtclSyncMessages again;
        again.uPlatId = kPlat;
        again.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 600 },
            { "synchUserMessageCmds", QVariantList { command(0, 21, kPeer, "missed") } } });
        messages()->handleResponse(&again, QByteArray());
        QCOMPARE(of(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE).value(0).map.value("msgs").toList().size(), 0);
        // The batch stored nothing new, yet 600 is saved because it did hold a command. This
        // differs from a batch without commands, which leaves the watermark alone.
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(600));
    }

    void pushesStoreAnnounceAndRecogniseOwnMessages()
    {
        // Three in one push: stored together, then announced in order, each not muted.
        CKLPtclNotifyInstantMessages many;
        many.uPlatId = kPlat;
        QVariantList list;
        // command builds a synchronisation command; its userMessage part has the form a push
        // carries, so the tests for pushes take only that part.
        for (int i = 1; i <= 3; ++i)
            list << command(0, 30 + i, kPeer, QStringLiteral("many %1").arg(i)).value("userMessage");
        many.parseResponse(QVariantMap { { "stateCode", 0 }, { "userMessages", list } });
        QVERIFY(!messages()->handleResponse(&many, QByteArray()));
        QCOMPARE(countRows(kPeer), 3);
        QStringList announced;
        // The notices are kept in the order they were raised, so comparing the whole list checks
        // the order of the announcements as well as their content.
        for (const Notice& n : of(WQNR::NOTIFY_USERMESSAGE_RECV)) {
            QCOMPARE(n.map.value("mute").toInt(), 0);
            announced << CWQModuleReqUserMessage::messageFromValue(n.map.value("msg")).message;
        }
        QCOMPARE(announced, (QStringList { "many 1", "many 2", "many 3" }));
        // The push made the conversation row by itself; the test never added one.
        QVERIFY(std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(kPlat, kPeer)));

        // The user's own message whose reply never came, pushed back by the server: the row
        // takes the server's values, no second row.
        CWQModelUserMessage* own = outgoing(kPeer, QStringLiteral("mine"));
        // Read before the call, because the message is handed over to sendMessage and the test
        // does not use the pointer afterwards.
        const QString transaction = own->clientRecordId;
        const qint64 id = qint64(messages()->sendMessage(kPlat, own, CWQModuleReqUserMessage::StoreMessage));
        CKLPtclNotifyInstantMessage echo;
        echo.uPlatId = kPlat;
        // The pushed copy brings server id 99, which the local row does not have yet. The
        // clientRecordId put in next links the two: the row under the old local id must then hold
        // 99, and the count is the 3 pushed messages plus this one.
        QVariantMap pushed = command(0, 99, kPeer, QStringLiteral("mine")).value("userMessage").toMap();
        pushed.insert("clientRecordId", transaction);
        echo.parseResponse(QVariantMap { { "stateCode", 0 }, { "userMessage", pushed } });
        messages()->handleResponse(&echo, QByteArray());
        QCOMPARE(countRows(kPeer), 4);
        const std::unique_ptr<CWQModelUserMessage> row(CKLUserMessageDB::getMessageByMsgId(kPlat, id));
        QCOMPARE(row->serverId, qint64(99));

        // A revocation of a message never stored, and a push without a message: nothing.
        clearNotices();
        CWQPtclNotifyRevokeMessage revoke;
        revoke.uPlatId = kPlat;
        // No stored message has server id 12345, so there is nothing to take back and no notice
        // may tell a view to do so.
        revoke.parseResponse(QVariantMap { { "stateCode", 0 }, { "messageId", 12345 } });
        messages()->handleResponse(&revoke, QByteArray());
        CKLPtclNotifyInstantMessage empty;
        empty.uPlatId = kPlat;
        empty.parseResponse(QVariantMap { { "stateCode", 0 } });
        messages()->handleResponse(&empty, QByteArray());
        QVERIFY(of(WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE).isEmpty());
        QVERIFY(of(WQNR::NOTIFY_USERMESSAGE_RECV).isEmpty());
        QCOMPARE(countRows(kPeer), 4);
    }

    // A full store: a push that is not stored says so, a synchronisation page that is not stored
    // keeps nothing and leaves the watermark behind it, and once the store takes messages again
    // the next synchronisation brings what was missed.
    void messagesTheStoreRefusesAreNotReportedStored()
    {
        m_platform->settings()->saveSyncMsgTime(100);
        // Runs a statement on the platform's database and gives back its success flag. Inside this
        // test the name hides the store helper of the class.
        const auto store = [](const QString& sql) {
            return CWQBaseDB::executeSql(kPlat, sql).toMap().value("success").toBool();
        };
        // The trigger makes every insert into userMessage fail with this text. Being a temp
        // trigger, it belongs to the database connection and is not written to the file, so it
        // works only because the module's inserts go through that same connection.
        QVERIFY(store(QStringLiteral("create temp trigger full before insert on main.userMessage "
                                     "begin select raise(abort, 'database or disk is full'); end")));
        storeReceived(kPeer, 8101, QStringLiteral("lost push"));
        const QList<Notice> received = of(WQNR::NOTIFY_USERMESSAGE_RECV);
        // The push is still announced once, but with a code other than zero and a description, so
        // a listener can tell that the message was not kept.
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().code != 0);
        QVERIFY(!received.first().desc.isEmpty());
        QCOMPARE(countRows(kPeer), 0);
        // The same page is handled twice, before and after the trigger is dropped, so the
        // different outcomes come from the store alone.
        const auto synchronise = [this] {
            CKLPtclSyncMessages page;
            page.uPlatId = kPlat;
            page.parseResponse(QVariantMap { { "stateCode", 0 }, { "serverSynchTime", 300 },
                { "synchUserMessageCmds",
                    QVariantList { command(0, 8101, kPeer, "lost push"), command(0, 8102, kPeer, "later") } } });
            messages()->handleResponse(&page, QByteArray());
        };
        synchronise();
        QCOMPARE(countRows(kPeer), 0);
        // Had 300 been saved with nothing stored, the next synchronisation would start after both
        // messages and they would never be asked for again.
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(100));

        QVERIFY(store(QStringLiteral("drop trigger full")));
        synchronise();
        // Both messages are there now, including 8101, whose push was lost earlier. Only this time
        // does the watermark move to 300.
        QCOMPARE(countRows(kPeer), 2);
        QCOMPARE(CWQBuilder::instance()->getSyncUserMsgTime(kPlat), quint64(300));
    }

    // Whose a pushed message is comes from its sender: a peer's is never stored as the user's
    // own or as a draft, whatever else the push says.
    void pushedMessagesBelongToTheirSender_data()
    {
        QTest::addColumn<bool>("ownSender");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("sendingState");
        QTest::addColumn<int>("storedDirection");
        QTest::addColumn<int>("storedState");
        // The enum values are turned into int because the columns are declared as int, and Qt Test
        // needs the streamed type to match the column's type.
        const int send = WQ::MESSAGEDIRECTION_SEND;
        const int receive = WQ::MESSAGEDIRECTION_RECEIVE;
        const int draft = WQ::MESSAGE_SEND_STATE_DRAFT;
        const int ok = WQ::MESSAGE_SEND_STATE_OK;
        QTest::newRow("peer, received") << false << receive << ok << receive << ok;
        // The sender outweighs the direction in the push: a message from the peer that claims to
        // be sent is stored as received. In the row after it a claimed draft state becomes OK, so
        // it cannot turn up as the user's own unfinished text.
        QTest::newRow("peer, claims sent") << false << send << ok << receive << ok;
        QTest::newRow("peer, claims a draft") << false << receive << draft << receive << ok;
        QTest::newRow("own, from another client") << true << send << ok << send << ok;
    }
    void pushedMessagesBelongToTheirSender()
    {
        QFETCH(bool, ownSender);
        QFETCH(int, direction);
        QFETCH(int, sendingState);
        QFETCH(int, storedDirection);
        QFETCH(int, storedState);
        QVariantMap pushed = command(0, 5000, kPeer, QStringLiteral("who")).value("userMessage").toMap();
        // The sender is the field that decides. The two that follow are only claims, which hold
        // where they agree with it.
        pushed.insert("sender", ownSender ? kSelf : kPeer);
        pushed.insert("direction", direction);
        pushed.insert("sendingState", sendingState);
        CKLPtclNotifyInstantMessage push;
        push.uPlatId = kPlat;
        push.parseResponse(QVariantMap { { "stateCode", 0 }, { "userMessage", pushed } });
        messages()->handleResponse(&push, QByteArray());
        const std::unique_ptr<CWQModelUserMessage> row(
            CKLUserMessageDB::getMessageById(kPlat, pushed.value("id").toLongLong(), QStringLiteral("")));
        QVERIFY(row);
        QCOMPARE(int(row->direction), storedDirection);
        QCOMPARE(int(row->sendingState), storedState);
    }

    void listOrderDraftsAndStaleSends()
    {
        m_platform->settings()->saveSyncMsgTime(1);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The time against which a pending send is judged. A message still marked as sending from
        // before it, like plain-old's at 60 seconds earlier, cannot get a reply any more;
        // plain-new's lies after it and stays as sending.
        const qint64 startTime = m_platform->settings()->createdAt();
        // Two pinned and three plain conversations.
        addRow("pin-old", 1);
        addRow("pin-new", 1);
        addRow("plain-old", 0);
        addRow("plain-new", 0);
        addRow("plain-empty", 0);
        // The older pinned conversation is added and stored first, so the expected order cannot
        // come from the order of insertion.
        store("pin-old", 1, now - 5000, WQ::MESSAGE_SEND_STATE_OK, "p1");
        store("pin-new", 2, now - 1000, WQ::MESSAGE_SEND_STATE_OK, "p2");
        store("plain-old", 0, startTime - 60000, WQ::MESSAGE_SEND_STATE_SENDING, "stale");
        store("plain-new", 3, now + 1000, WQ::MESSAGE_SEND_STATE_SENDING, "fresh");
        // A draft newer than the last message: shown, placed by the last message.
        store("plain-old", 0, now + 5000, WQ::MESSAGE_SEND_STATE_DRAFT, "the draft");

        const QVariantList items = list();
        QStringList order;
        for (const QVariant& handle : items)
            order << CWQModuleReqChatList::itemFromHandle(handle)->dialogId;
        order.removeAll(QStringLiteral("DIALOGID_NOTICE")); // the notice entry every list starts with
        // Pinned ones come first, newest first: now - 1000 before now - 5000. The plain ones
        // follow by their last message, and the one without messages is last. If plain-old's draft
        // at now + 5000 counted for the order, it would stand ahead of plain-new at now + 1000.
        QCOMPARE(order, (QStringList { "pin-new", "pin-old", "plain-new", "plain-old", "plain-empty" }));
        // The pointers belong to the handles in items, so they are good only as long as those
        // handles are kept.
        QHash<QString, const CWQModelChatItem*> byId;
        for (const QVariant& handle : items)
            byId.insert(CWQModuleReqChatList::itemFromHandle(handle)->dialogId, CWQModuleReqChatList::itemFromHandle(handle));
        const CWQModelChatItem* drafted = byId.value(QStringLiteral("plain-old"));
        QCOMPARE(drafted->lastChat, QStringLiteral("the draft"));
        QVERIFY(drafted->shouldShowDraft);
        // The row shows the text of the draft but the time of the last real message, the same time
        // that places it in the list.
        QCOMPARE(qint64(drafted->lastTime), startTime - 60000);
        QCOMPARE(int(byId.value(QStringLiteral("plain-new"))->sendingState), int(WQ::MESSAGE_SEND_STATE_SENDING));
        // The handles are counted: a copy outlives the list it came in.
        QVariant kept;
        for (const QVariant& handle : items)
            kept = CWQModuleReqChatList::itemFromHandle(handle)->dialogId == QLatin1String("pin-new") ? handle : kept;
        clearNotices();
        QCOMPARE(CWQModuleReqChatList::itemFromHandle(kept)->dialogId, QStringLiteral("pin-new"));

        // The same conversation without its draft shows the stale send as failed.
        CKLUserMessageDB::removeMessageByMsgId(kPlat, m_lastId);
        for (const QVariant& handle : list()) {
            const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle);
            if (item->dialogId == QLatin1String("plain-old"))
                QCOMPARE(int(item->sendingState), int(WQ::MESSAGE_SEND_STATE_FAILED));
        }
    }

    void groupRowsNeedMembershipAndFindMentions()
    {
        m_platform->settings()->saveSyncMsgTime(1);
        const QString group = QStringLiteral("Qun-77");
        addRow(group, 0, WQ::WQDILAOG_TYPE_CONVGROUP);
        addRow(QStringLiteral("Qun-78"), 0, WQ::WQDILAOG_TYPE_CONVGROUP); // not a member
        // This record does two jobs: the user id makes the signed-in user a member, without which
        // the conversation is left out, and the name is what a mention in the messages is compared
        // with.
        CKLModelConvGroupMember member;
        member.id = 1;
        member.dialogId = group;
        member.userUniId = kSelf;
        member.name = QStringLiteral("Wei");
        CKLConvGroupDB::addMember(kPlat, &member);
        // The full-width comma ends the name, so this counts as a mention. A newer message without
        // one follows it, so the mention must be found among the unread messages and not just in
        // the last.
        storeReceived(group, 5, QStringLiteral("lunch? @Wei，come"));
        storeReceived(group, 6, QStringLiteral("plain text"));
        QStringList shown;
        // They start at -1, so a conversation missing from the list cannot pass as one with no
        // unread messages and no mention.
        int unread = -1, notice = -1;
        for (const QVariant& handle : list()) {
            const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle);
            if (item->dialogType != WQ::WQDILAOG_TYPE_NOTICE)
                shown << item->dialogId;
            if (item->dialogId == group) {
                unread = int(item->unReadCount);
                notice = item->noticeType;
            }
        }
        QCOMPARE(shown, QStringList { group });
        QCOMPARE(unread, 2);
        QCOMPARE(notice, int(WQ::NOTICETYPE_ATME));
        // The single-row query leaves the other group out as well (it could not be opened) and
        // answers for the member's.
        CWQModuleReqChatList::chatItemTask(chatList(), kPlat, QStringLiteral("Qun-78"), 1);
        CWQModuleReqChatList::chatItemTask(chatList(), kPlat, group, 1);
        // Two queries gave one notice: the one for Qun-78 was answered with silence. The last
        // argument, 1, comes back as the map's type, by which the asker can tell its own query.
        QCOMPARE(of(WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM).size(), 1);
        const Notice single = of(WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM).first();
        QCOMPARE(single.desc, group);
        QCOMPARE(single.map.value("type").toInt(), 1);
        QCOMPARE(CWQModuleReqChatList::itemFromHandle(single.map.value("item"))->dialogId, group);
    }

    void mentionsAreWholeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        QTest::newRow("at the end") << "hi @Wei" << true;
        QTest::newRow("space after") << "@Wei look" << true;
        QTest::newRow("full-width comma") << "@Wei，来" << true;
        QTest::newRow("longer name") << "@Weixin hi" << false;
        // The search stops at the first "@Wei", which lies inside "@Weixin" and is followed by a
        // letter. The whole word further on is not looked at, so the answer is false.
        QTest::newRow("only the first counts") << "@Weixin and @Wei" << false;
        QTest::newRow("absent") << "hello" << false;
    }
    void mentionsAreWholeWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, holds);
        QCOMPARE(CWQModuleReqChatList::holdsAsWord(text, QStringLiteral("@Wei")), holds);
    }

    void readMarksNeverGoBack()
    {
        addRow(kPeer, 0);
        CWQChatListDB::markDialogLastReadId(kPlat, kPeer, 50);
        // 20 lies below the stored mark of 50 and is ignored. Taking it over would turn messages
        // already read into unread ones.
        chatList()->markDialogBeenRead(kPlat, kPeer, 20, true);
        std::unique_ptr<CWQModelChatItem> row(CWQChatListDB::getChatItemByDialogId(kPlat, kPeer));
        QCOMPARE(row->lastReadChatSeverId, qint64(50));
        // Without an id: the newest stored server id.
        storeReceived(kPeer, 70, QStringLiteral("newest"));
        // An id of 0 stands for everything that is there. The newest stored server id is 70, which
        // is above 50, so the mark moves forward to it.
        chatList()->markDialogBeenRead(kPlat, kPeer, 0, true);
        row.reset(CWQChatListDB::getChatItemByDialogId(kPlat, kPeer));
        QCOMPARE(row->lastReadChatSeverId, qint64(70));
    }

    void thumbnailsFitTheirBoxes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("large");
        QTest::addColumn<QSize>("small");
        // The picture is scaled to fit a square of 200 and one of 96 with its shape kept: 1000x500
        // becomes 200x100 by a factor of 0.2, and 96x48 by 0.096.
        QTest::newRow("wide") << QSize(1000, 500) << QSize(200, 100) << QSize(96, 48);
        // A picture is never enlarged: 150x100 already fits into 200 and keeps its size. For the
        // small box the factor is 96/150, or 0.64, which gives a height of 64.
        QTest::newRow("fits the large box") << QSize(150, 100) << QSize(150, 100) << QSize(96, 64);
        QTest::newRow("tall") << QSize(500, 1000) << QSize(100, 200) << QSize(48, 96);
    }
    void thumbnailsFitTheirBoxes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, large);
        QFETCH(QSize, small);
        // With this mask a plainly created file can be read by group and others, so the permission
        // check below passes only if the program narrows the rights itself. The mask belongs to
        // the whole process; the scope guard puts it back even when a failed check leaves the
        // function early.
        const mode_t mask = ::umask(022);
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = QDir(CWQSettingsGlobal::instance()->getResPath()).filePath(QStringLiteral("source.png"));
        QVERIFY(image.save(path, "PNG"));
        CWQModuleReqResource::makeThumbnails(kPlat, QStringLiteral("pic"), path);
        // The thumbnails are stored as resources of their own, under the picture's id with the box
        // size added.
        for (const auto& expected : { qMakePair(QStringLiteral("pic_200"), large), qMakePair(QStringLiteral("pic_96"), small) }) {
            const std::unique_ptr<CWQModelResourceInfo> stored(CWQResourceDB::getResource(kPlat, expected.first));
            QVERIFY(stored);
            QCOMPARE(QImage(stored->localPath).size(), expected.second);
            QCOMPARE(stored->mimeType, QStringLiteral("image/png"));
            QCOMPARE(stored->size, QFileInfo(stored->localPath).size());
            // The program's own pictures are the user's alone, whatever the user's file mode.
            QCOMPARE(QFileInfo(stored->localPath).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                QFile::Permissions());
        }
    }

    void filesOfZeroOrHundredMegabytesAreRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << qint64(0) << false;
        QTest::newRow("one byte") << qint64(1) << true;
        // The limit itself is refused: sizes from 1 to kMaxFileSize - 1 are accepted.
        QTest::newRow("just under") << CWQModuleReqResource::kMaxFileSize - 1 << true;
        QTest::newRow("100 MB") << CWQModuleReqResource::kMaxFileSize << false;
    }
    void filesOfZeroOrHundredMegabytesAreRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const QString path = QDir(CWQSettingsGlobal::instance()->getDocPath()).filePath(QStringLiteral("sized.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size)); // sparse
        file.close();
        CWQModelResourceInfo info;
        // The path is passed as a file URL. The record is checked only where the file was
        // accepted, since nothing is promised about it after a refusal.
        QCOMPARE(CWQModuleReqResource::generateResInfo(QUrl::fromLocalFile(path).toString(), info), accepted);
        if (accepted) {
            QCOMPARE(info.size, size);
            QCOMPARE(info.fileName, QStringLiteral("sized.bin"));
            QVERIFY(!info.resourceId.isEmpty());
        }
        QFile::remove(path);
    }

    // A retry hands back the stored record only when there is something to send: a record
    // whose local file is there and whose file the server does not hold yet; the size decides
    // only whether it is sent, not what is returned.
    void retriedUploadsNeedTheirRecordAndLocalFile_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("returned");
        QTest::newRow("no record") << false << QString() << true << qint64(10) << false;
        QTest::newRow("server has it") << true << QStringLiteral("/store/a") << true << qint64(10) << false;
        QTest::newRow("local file gone") << true << QString() << false << qint64(10) << false;
        QTest::newRow("in range") << true << QString() << true << qint64(10) << true;
        QTest::newRow("empty") << true << QString() << true << qint64(0) << true;
        QTest::newRow("100 MB") << true << QString() << true << CWQModuleReqResource::kMaxFileSize << true;
    }
    void retriedUploadsNeedTheirRecordAndLocalFile()
    {
        QFETCH(bool, stored);
        QFETCH(QString, serverPath);
        QFETCH(bool, fileThere);
        QFETCH(qint64, size);
        QFETCH(bool, returned);
        const QString path
            = QDir(CWQSettingsGlobal::instance()->getDocPath()).filePath(QStringLiteral("retry.bin"));
        // Clears what a row that stopped early may have left, since the row with the local file
        // gone depends on there being none.
        QFile::remove(path);
        if (fileThere) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        }
        CWQModelResourceInfo record;
        // The row's name makes the resource id different for each row.
        record.resourceId = QStringLiteral("retry-%1").arg(QTest::currentDataTag());
        record.fileName = QStringLiteral("retry.bin");
        record.localPath = path;
        record.filePath = serverPath;
        record.size = size;
        if (stored)
            CWQResourceDB::addResource(kPlat, &record);
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        // The caller owns the returned record; null means that there is nothing to retry.
        const std::unique_ptr<CWQModelResourceInfo> back(
            resources->retryPostResource(kPlat, record.resourceId, false));
        QCOMPARE(bool(back), returned);
        if (back)
            QCOMPARE(back->size, size);
        QFile::remove(path);
    }

    // Save as writes the plain content over the user's target, never touches the download
    // itself, and fails (keeping the target) when there is nothing whole to copy.
    void savedCopiesReplaceTheTargetAndKeepTheDownload()
    {
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        const QDir docs(CWQSettingsGlobal::instance()->getDocPath());
        const QString download = docs.filePath(QStringLiteral("kept.txt"));
        QFile file(download);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("download") == 8);
        file.close();
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("save-1");
        record.fileName = QStringLiteral("kept.txt");
        record.localPath = download;
        record.size = 8;
        CWQResourceDB::addResource(kPlat, &record);
        QTemporaryDir target;
        const QString existing = target.filePath(QStringLiteral("mine.txt"));
        QFile old(existing);
        // The old text is longer than the 8 bytes that replace it, so a copy written over it
        // without cutting the file would leave a tail and fail the comparison.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older content") > 0);
        old.close();
        const auto contentOf = [](const QString& path) {
            QFile in(path);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        QVERIFY(resources->saveResource(kPlat, record.resourceId, QUrl::fromLocalFile(existing).toString()));
        QCOMPARE(contentOf(existing), QByteArray("download"));
        // Here the target is the download itself, given as a plain path where the call before used
        // a URL. It must count as a success and leave the content alone; emptying the target
        // before reading the source would lose the file.
        QVERIFY(resources->saveResource(kPlat, record.resourceId, download));
        QCOMPARE(contentOf(download), QByteArray("download"));
        // An enciphered resource without its deciphered copy has nothing plain to give.
        CWQModelResourceInfo secret = record;
        // The copied record still points to an existing local file of the right size, so the
        // refusal can come only from the encryption flag.
        secret.resourceId = QStringLiteral("save-2");
        secret.isEncrypted = 1;
        CWQResourceDB::addResource(kPlat, &secret);
        QVERIFY(!resources->saveResource(kPlat, secret.resourceId, existing));
        QVERIFY(!resources->saveResource(kPlat, QStringLiteral("none"), existing));
        QCOMPARE(contentOf(existing), QByteArray("download"));
        QFile::remove(download);
    }

    void voiceDurationsAndDecipheredCopies()
    {
        // 75 seconds are 1 minute and 15 seconds. Below a minute the minutes are left out, as with
        // 42, while a full minute still shows its seconds, as 120 does with 2'0''.
        QCOMPARE(CWQModuleReqResource::durationText(75), QStringLiteral("1'15''"));
        QCOMPARE(CWQModuleReqResource::durationText(42), QStringLiteral("42''"));
        QCOMPARE(CWQModuleReqResource::durationText(120), QStringLiteral("2'0''"));
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("enc-1");
        record.fileName = QStringLiteral("secret.txt");
        record.isEncrypted = 1;
        record.size = 5;
        record.fileSize = 5;
        CWQResourceDB::addResource(kPlat, &record);
        // The status is read three times: 1 while the resource is enciphered and has no plain
        // copy, -1 once the copy is there, and 0 when there is no record. The path of the copy is
        // given before the copy exists, so the test can put a file there itself.
        QVariantMap status = resources->getEncryptionStatus(kPlat, record.resourceId).toMap();
        QCOMPARE(status.value("status").toInt(), 1);
        const QString copy = status.value("decFilePath").toString();
        QVERIFY(copy.startsWith(CWQSettingsGlobal::instance()->getDecPath()));
        QDir().mkpath(QFileInfo(copy).path());
        QFile plain(copy);
        // Five bytes, the same as the sizes in the record.
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("hello") == 5);
        plain.close();
        status = resources->getEncryptionStatus(kPlat, record.resourceId).toMap();
        QCOMPARE(status.value("status").toInt(), -1);
        QVERIFY(resources->resFileExists(kPlat, record.resourceId));
        // A copy that no program takes is still there: the desktop was asked (the user hears of
        // it), so nothing downloads it again.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir noPrograms;
        // PATH points to an empty folder, so no program can be found by name to open the file. The
        // old value is put back at once because the environment belongs to the whole process.
        qputenv("PATH", QFile::encodeName(noPrograms.path()));
        QCOMPARE(resources->openResFile(kPlat, record.resourceId), 1);
        qputenv("PATH", path);
        // Without a record: nothing known, nothing opened.
        QCOMPARE(resources->getEncryptionStatus(kPlat, QStringLiteral("none")).toMap().value("status").toInt(), 0);
        QCOMPARE(resources->openResFile(kPlat, QStringLiteral("none")), 0);
        QVERIFY(resources->getRealResPath(kPlat, QStringLiteral("none")).isEmpty());
        // Removes the plain copies, so the content of an enciphered resource does not stay
        // readable on the disk.
        CWQModuleReqResource::clearDecDir();
        QVERIFY(!QFile::exists(copy));
    }

    // The folder link's plain copy is found off the window thread: the asker hears of it later,
    // on the window thread, and not at all once it has gone. A name taken by the user's own file
    // gives the copy a numbered one.
    void plainCopyIsFoundLater()
    {
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        const QByteArray plain(9000, 'p');
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("enc-found");
        record.fileName = QStringLiteral("found later.txt");
        record.isEncrypted = 1;
        record.cipherKey = QStringLiteral("found-key");
        record.size = plain.size();
        record.fileSize = plain.size();
        // The checksum is taken over the enciphered bytes, since those are what the local file
        // holds. One taken over the plain content would not match the stored file.
        const QByteArray stored = CWQResourceFiles::applyStoredCipher(plain, record.cipherKey.toUtf8());
        record.fileMd5
            = QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex());
        // The path is worked out from the record, so it is asked for only after the fields above
        // are filled in.
        record.localPath = CWQResourceFiles::storedFormPath(record);
        QVERIFY(QDir().mkpath(QFileInfo(record.localPath).path()));
        QFile file(record.localPath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size());
        file.close();
        CWQResourceDB::addResource(kPlat, &record);
        // The user has another file of that name: it stays, and the copy takes the numbered name.
        const QDir documents(CWQSettingsGlobal::instance()->getDocPath());
        QVERIFY(documents.mkpath(QStringLiteral(".")));
        QFile users(documents.filePath(record.fileName));
        QVERIFY(users.open(QIODevice::WriteOnly) && users.write("the user's own") == 14);
        users.close();

        QObject asker;
        QStringList found;
        QThread* answeredOn = nullptr;
        resources->findUserCopy(kPlat, record.resourceId, &asker, [&](const QString& path) {
            found << path;
            answeredOn = QThread::currentThread();
        });
        // Nothing may have arrived yet: the answer needs the event loop, which runs only inside
        // the wait on the next line. That wait also keeps the captured locals alive until the
        // callback has used them.
        QVERIFY(found.isEmpty());
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(answeredOn, QThread::currentThread());
        QFile copy(found.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), plain);
        // The number goes in front of the file's extension, and the user's own file keeps both its
        // name and its content.
        QCOMPARE(found.first(), documents.filePath(QStringLiteral("found later(1).txt")));
        QVERIFY(users.open(QIODevice::ReadOnly));
        QCOMPARE(users.readAll(), QByteArray("the user's own"));
        users.close();

        bool heard = false;
        {
            // The asker is destroyed at the end of this block, right after its request. The flag
            // is declared outside, so a late callback would still write to a living variable.
            QObject gone;
            resources->findUserCopy(kPlat, record.resourceId, &gone, [&](const QString&) { heard = true; });
        }
        // First the background work is left to finish, then the events it may have queued are
        // handled. Only after both does an unset flag show that the answer was dropped and not
        // merely late.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!heard);
        // cleanup removes only the *.vk* files in the program's folder, so a test must delete what
        // it puts among the documents.
        QVERIFY(QFile::remove(found.first()) && users.remove());
    }

private:
    // Looked up at every call, because each init builds new modules and a kept pointer would
    // outlive the ones it came from.
    CWQModuleReqUserMessage* messages() { return CWQBuilder::instance()->module<CWQModuleReqUserMessage>(); }
    CWQModuleReqChatList* chatList() { return CWQBuilder::instance()->module<CWQModuleReqChatList>(); }
    // Gives a raw pointer that the tests pass straight to sendMessage and do not free. Each
    // message brings its own clientRecordId, by which the server's copy is matched later.
    static CWQModelUserMessage* outgoing(const QString& dialogId, const QString& text)
    {
        CWQModelUserMessage* message = CWQModelUserMessage::newOutgoingMessage(dialogId, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = text;
        return message;
    }
    // Builds one synchronisation command for a received message. The send time is 1000 plus the
    // server id, so messages with higher ids are also later ones.
    static QVariantMap command(int action, qint64 serverId, const QString& dialogId, const QString& text)
    {
        CWQModelUserMessage message;
        message.serverId = serverId;
        message.dialogId = dialogId;
        message.message = text;
        message.direction = 2;
        message.sendTime = 1000 + serverId;
        message.messageType = WQ::MESSAGE_TYPE_KELVOR;
        return QVariantMap { { "action", action }, { "serverRecId", serverId }, { "recordDomain", "" },
            { "userMessage", message.toMap() } };
    }
    // Both texts go into the SQL as they are, and the condition is an SQL expression, so pass only
    // fixed text without quotes in the dialog id. A query that returns no row counts as 0.
    int countRows(const QString& dialogId, const QString& condition = QStringLiteral("1=1"))
    {
        return CWQBuilder::instance()
            ->querySql(kPlat,
                QStringLiteral("select count(*) as n from userMessage where dialogId='%1' and %2").arg(dialogId, condition))
            .value(0)
            .value("n")
            .toInt();
    }
    // Makes a conversation row without any messages, as the list test needs for its empty
    // conversation.
    void addRow(const QString& dialogId, int topFlag, int dialogType = WQ::WQDILAOG_TYPE_PERSONAL)
    {
        CWQUserDialog dialog;
        dialog.dialogId = dialogId;
        dialog.name = dialogId;
        dialog.dialogType = dialogType;
        dialog.topFlag = topFlag;
        CWQChatListDB::updateUserDialogInfo(kPlat, &dialog);
    }
    // Writes straight to the message table and past the module, which lets a test choose states
    // and times that the module would set itself. No conversation row is added here; the list test
    // does that with addRow.
    void store(const QString& dialogId, qint64 serverId, qint64 sendTime, int state, const QString& text)
    {
        CWQModelUserMessage message;
        message.dialogId = dialogId;
        message.serverId = serverId;
        message.sendTime = sendTime;
        message.sendingState = qint8(state);
        message.message = text;
        message.clientRecordId = CWQCommon::createUuid();
        CKLUserMessageDB::addMessage(kPlat, &message);
        m_lastId = message.id;
    }
    // As a push stores it: received, unread.
    void storeReceived(const QString& dialogId, qint64 serverId, const QString& text)
    {
        CKLPtclNotifyInstantMessage push;
        push.uPlatId = kPlat;
        CWQModelUserMessage message;
        message.dialogId = dialogId;
        message.serverId = serverId;
        message.direction = 2;
        message.message = text;
        message.sendTime = QDateTime::currentMSecsSinceEpoch();
        push.parseResponse(QVariantMap { { "stateCode", 0 }, { "userMessage", message.toMap() } });
        // This is the same way a push from the server takes, so it also records a
        // NOTIFY_USERMESSAGE_RECV notice. A test that counts notices has to expect it or clear it.
        messages()->handleResponse(&push, QByteArray());
    }
    QVariantList list()
    {
        // Older answers must go first, since the first matching notice is the one returned. The
        // task raises its notice before it returns, so the result can be read at once.
        clearNotices();
        // The local-query thread's task, run here: the platform is never started.
        CWQModuleReqChatList::sortedChatItemsTask(chatList(), kPlat, QString(), false, QVariantMap());
        return of(WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS).first().map.value("items").toList();
    }
    void clearNotices()
    {
        QMutexLocker lock(&m_mutex);
        m_notices.clear();
    }
    QList<Notice> of(int type)
    {
        // The matches are copied out under the lock, in the order they were recorded, so a caller
        // can go through them while new notices come in.
        QMutexLocker lock(&m_mutex);
        QList<Notice> found;
        for (const Notice& n : qAsConst(m_notices))
            if (n.type == type)
                found.append(n);
        return found;
    }

    // Belongs to the builder and is good only between init and cleanup, which destroys it.
    CWQUniPlatManager* m_platform = nullptr;
    QMutex m_mutex;
    QList<Notice> m_notices;
    qint64 m_lastId = 0;
};

VK_TEST_MAIN(TestMessageModules)
#include "tst_messagemodules.moc"
