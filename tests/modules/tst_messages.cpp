// Two users signed in to the local server exchange messages, pictures and files: pushes,
// stores, the conversation list's unread count, synchronisation of what a stopped client
// missed, a server restart in the middle, sync pages beyond 500, revoke, and failed sends
// that are marked with their reason and resent.
#include "TwoUserRig.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/MessagePackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQBaseDB.h"
#include "support/ClientEnd.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/handlers/ResourceHandlers.h"

#include <QDir>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <memory>

namespace {

const quint64 kPlatA = 7201;
const quint64 kPlatB = 7202;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMessages : public QObject, public TwoUserRig {
    Q_OBJECT
public:
    TestMessages()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQUniPlatManager::setConnectionTimings(fastTimings(3000));
    }
    void init() { QVERIFY2(startRig(), qPrintable(m_server->error())); }
    void cleanup()
    {
        stopRig();
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            data.remove(name);
    }

    void textPictureAndFileReachTheOtherUser()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        // A view that reads the message only after the frame-processing thread has freed the
        // packet that brought it: it must still find the whole message.
        QStringList readLater;
        QObject receiver; // the view, gone with this case
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &receiver,
            [&](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& map) {
                if (uPlatId == kPlatB && type == WQNR::NOTIFY_USERMESSAGE_RECV)
                    readLater << CWQModuleReqUserMessage::messageFromValue(map.value("msg")).message;
            });

        const qulonglong text = sendText(kPlatA, kUserB, QStringLiteral("你好 Anna, t1"));
        QVERIFY(text != 0);

        // A picture and a file: uploaded first, then sent with their resource ids.
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picturePath = m_state->filePath(QStringLiteral("photo.png"));
        QVERIFY(image.save(picturePath, "PNG"));
        const QString filePath = m_state->filePath(QStringLiteral("report.pdf"));
        QByteArray fileData;
        for (int i = 0; i < 3000; ++i)
            fileData += QByteArray::number(i) + ' ';
        QVERIFY(writeFile(filePath, fileData));
        const CWQModelResourceInfo picture = upload(kPlatA, picturePath);
        QVERIFY(!picture.resourceId.isEmpty());
        const CWQModelResourceInfo file = upload(kPlatA, filePath);
        QVERIFY(!file.resourceId.isEmpty());
        // The picture's thumbnails were made and stored.
        QVERIFY(VkTest::waitUntil([&] { return resourceDone(picture.resourceId + "_96") == 0; }));
        QVERIFY(resourceDone(picture.resourceId + "_200") == 0);

        sendAttachment(kPlatA, kUserB, picture, QStringLiteral("[picture] t1"));
        sendAttachment(kPlatA, kUserB, file, QStringLiteral("[file] t1"));
        QVERIFY(
            VkTest::waitUntil([&] { return m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).size() == 3; }));
        QVERIFY(VkTest::waitUntil([&] { return readLater.size() == 3; }));
        QCOMPARE(readLater, (QStringList { QStringLiteral("你好 Anna, t1"), "[picture] t1", "[file] t1" }));

        // Both stores hold the three, A's as sent with the server's ids, B's as received.
        QVERIFY(
            VkTest::waitUntil([&] { return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 3; }));
        for (const NotifyLog::Entry& sent : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT)) {
            QCOMPARE(sent.code, 0);
            QCOMPARE(sent.map.value("sendingState").toInt(), int(WQ::MESSAGE_SEND_STATE_OK));
            QVERIFY(sent.map.value("serverId").toLongLong() > 0);
        }
        const QList<QVariantMap> mine
            = rowsIn(kPlatA, kUserB, { "你好 Anna, t1", "[picture] t1", "[file] t1" });
        QCOMPARE(mine.size(), 3);
        for (const QVariantMap& row : mine)
            QCOMPARE(row.value("sendingState").toInt(), 0);
        const QList<QVariantMap> theirs
            = rowsIn(kPlatB, kUserA, { "你好 Anna, t1", "[picture] t1", "[file] t1" });
        QCOMPARE(theirs.size(), 3);
        QCOMPARE(serverIds(mine), serverIds(theirs));

        // B's conversation with A shows the three as unread.
        const CWQModelChatItem* row = nullptr;
        const QVariantList items = sortedItems(kPlatB);
        for (const QVariant& handle : items) {
            if (const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle))
                row = item->dialogId == kUserA ? item : row;
        }
        QVERIFY(row);
        QCOMPARE(row->unReadCount, 3u);
        QCOMPARE(row->lastChat, QStringLiteral("[file] t1"));
        m_items.clear();

        // B downloads both attachments into its own folders and gets the same bytes.
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        const QString downloads = CWQSettingsGlobal::instance()->getDocPath();
        resources->getResource(kPlatB, file.resourceId, downloads, false);
        resources->getResource(kPlatB, picture.resourceId, QString(), false);
        QVERIFY(VkTest::waitUntil([&] { return resourceDone(file.resourceId, kPlatB) == 0; }));
        QVERIFY(VkTest::waitUntil([&] { return resourceDone(picture.resourceId, kPlatB) == 0; }));
        const QString got = resources->getRealResPath(kPlatB, file.resourceId);
        QVERIFY(got.startsWith(downloads));
        QCOMPARE(readAll(got), fileData);
        QCOMPARE(readAll(resources->getRealResPath(kPlatB, picture.resourceId)), readAll(picturePath));
        QVERIFY(resources->resFileExists(kPlatB, picture.resourceId));
    }

    // Every file the demo library lists is held by the server: fetched as the documents tab
    // fetches it, it is a real document of its kind.
    void everyLibraryFileCanBeFetched()
    {
        // An enciphered file comes from the resource download server the server names.
        QVERIFY(m_server->startWeb());
        CWQModelRealServerInfo named;
        named.fromMap(m_server->server()->ownServerInfo());
        CWQModelRealServerInfo info = account(kPlatA);
        info.serverAttr.resDownloadServer = named.serverAttr.resDownloadServer;
        CWQBuilder::instance()->createPlat(info);
        QVERIFY(signIn(kPlatA));
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        const QString downloads = CWQSettingsGlobal::instance()->getDocPath();
        const QVariantMap library = m_server->data().extras.value(QStringLiteral("library")).toMap();
        QStringList types;
        int enciphered = 0;
        for (const QVariant& folder : library.value(QStringLiteral("folders")).toList()) {
            for (const QVariant& item : folder.toMap().value(QStringLiteral("files")).toList()) {
                const QVariantMap file = item.toMap();
                const QString resId = file.value(QStringLiteral("resourceId")).toString();
                const QString type = file.value(QStringLiteral("fileType")).toString();
                types << type;
                resources->getResource(
                    kPlatA, resId, downloads, false, { { QStringLiteral("decryptAtOnce"), true } });
                QVERIFY2(
                    VkTest::waitUntil([&] { return resourceDone(resId, kPlatA) == 0; }), qPrintable(resId));
                // An enciphered file is read in its deciphered copy, as the viewers read it.
                const QVariantMap cipher = resources->getEncryptionStatus(kPlatA, resId).toMap();
                enciphered += cipher.value(QStringLiteral("status")).toInt() == -1 ? 1 : 0;
                const QByteArray content = readAll(cipher.value(QStringLiteral("status")).toInt() == -1
                        ? cipher.value(QStringLiteral("decFilePath")).toString()
                        : resources->getRealResPath(kPlatA, resId));
                if (type == QLatin1String("pdf")) {
                    QVERIFY2(content.startsWith("%PDF-") && content.trimmed().endsWith("%%EOF"),
                        qPrintable(resId));
                } else {
                    QImage picture;
                    QVERIFY2(picture.loadFromData(content, type == QLatin1String("png") ? "PNG" : "JPEG"),
                        qPrintable(resId));
                    QVERIFY(!picture.isNull());
                }
            }
        }
        QVERIFY(types.contains(QStringLiteral("pdf")) && types.contains(QStringLiteral("png"))
            && types.contains(QStringLiteral("jpg")));
        QCOMPARE(enciphered, 1);
    }

    // Messages ready together: one commit stores them all before any goes out; each is then
    // sent, answered and received in its order. A null record is skipped.
    void messagesReadyTogetherAreStoredThenSent()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        const QStringList texts { QStringLiteral("together 1"), QStringLiteral("together 2 你好"),
            QStringLiteral("together 3") };
        QList<CWQModelUserMessage*> ready;
        for (const QString& text : texts) {
            ready.append(CWQModelUserMessage::newOutgoingMessage(kUserB, WQ::WQDILAOG_TYPE_PERSONAL));
            ready.last()->message = text;
        }
        ready.insert(1, nullptr);
        const QList<qulonglong> ids
            = CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessages(kPlatA, ready,
                CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                    | CWQModuleReqUserMessage::KeepDraft);
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids.at(0) != 0 && ids.at(0) < ids.at(1) && ids.at(1) < ids.at(2));
        for (qulonglong id : ids)
            QVERIFY(stateOf(kPlatA, id) != -100);
        QVERIFY(VkTest::waitUntil([&] {
            return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 3
                && m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).size() == 3;
        }));
        for (qulonglong id : ids)
            QCOMPARE(stateOf(kPlatA, id), int(WQ::MESSAGE_SEND_STATE_OK));
        QStringList received;
        for (const NotifyLog::Entry& entry : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV))
            received << CWQModuleReqUserMessage::messageFromValue(entry.map.value("msg")).message;
        QCOMPARE(received, texts);
        QCOMPARE(serverIds(rowsIn(kPlatA, kUserB, texts)), serverIds(rowsIn(kPlatB, kUserA, texts)));
    }

    void whatAStoppedClientMissedIsSynchronised()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        sendText(kPlatA, kUserB, QStringLiteral("before"));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "before").size() == 1; }));
        // Both processes end; only A comes back at first.
        restartClients();
        QVERIFY(signIn(kPlatA));
        m_log->clear();
        for (int i = 0; i < 3; ++i)
            sendText(kPlatA, kUserB, QStringLiteral("missed %1").arg(i));
        QVERIFY(
            VkTest::waitUntil([&] { return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 3; }));
        QVERIFY(m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).isEmpty());

        QVERIFY(signIn(kPlatB));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "missed 2").size() == 1; }));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows(kPlatB, kUserA, QStringLiteral("missed %1").arg(i)).size(), 1);
        QCOMPARE(rows(kPlatB, kUserA, "before").size(), 1); // not stored twice
        bool announced = false;
        for (const NotifyLog::Entry& e : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE))
            announced |= e.map.value("dialogId").toString() == kUserA && e.map.value("count").toInt() >= 3;
        QVERIFY(announced);
        // Not read yet: the conversation counts them.
        QVERIFY(unreadOf(kPlatB, kUserA) >= 3);
    }

    // The server goes away with messages on their way and comes back from its state folder.
    void serverRestartLosesAndDoublesNothing()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        auto* module = CWQBuilder::instance()->module<CWQModuleReqUserMessage>();
        QList<qulonglong> ids;
        for (int i = 0; i < 10; ++i) {
            ids << sendText(kPlatA, kUserB, QStringLiteral("restart %1").arg(i));
            if (i == 4)
                QVERIFY(m_server->recreate());
        }
        // Everything ends sent or failed; the failed ones are sent again once A is back.
        QVERIFY(
            VkTest::waitUntil([&] { return m_link.signIns(kPlatA) >= 2 && m_link.signIns(kPlatB) >= 2; }));
        QVERIFY(VkTest::waitUntil([&] { return rowsInState(kPlatA, WQ::MESSAGE_SEND_STATE_SENDING) == 0; }));
        for (qulonglong id : qAsConst(ids)) {
            const std::unique_ptr<CWQModelUserMessage> row(
                CKLUserMessageDB::getMessageByMsgId(kPlatA, qint64(id)));
            QVERIFY(row);
            if (row->sendingState == WQ::MESSAGE_SEND_STATE_FAILED)
                module->resendMessageById(kPlatA, id);
        }
        QVERIFY(VkTest::waitUntil(
            [&] { return rowsInState(kPlatA, WQ::MESSAGE_SEND_STATE_OK, "restart") == 10; }));
        // B has each exactly once, by push or by its synchronisation after signing in again.
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "restart 9").size() == 1; }));
        CWQBuilder::instance()->syncModules(kPlatB, CWQModuleReqBase::SyncMessages);
        QVERIFY(VkTest::waitUntil([&] {
            for (int i = 0; i < 10; ++i)
                if (rows(kPlatB, kUserA, QStringLiteral("restart %1").arg(i)).size() != 1)
                    return false;
            return true;
        }));
        QCOMPARE(serverIds(rowsLike(kPlatB, kUserA, "restart ")).size(), 10);
    }

    void syncPagesBeyondFiveHundred()
    {
        // A long history waits on the server before B's first sign-in.
        CWQLocalMessageStore& store = m_server->server()->messages();
        const int count = 1234;
        for (int i = 0; i < count; ++i) {
            CWQModelUserMessage m;
            m.dialogId = kUserB;
            m.message = QStringLiteral("old %1").arg(i);
            m.clientRecordId = QStringLiteral("bulk-%1").arg(i);
            m.messageType = WQ::MESSAGE_TYPE_KELVOR;
            QVariantMap body = m.toMap();
            body.insert("sender", kUserA);
            store.add(kUserA, kUserB, false, { kUserA, kUserB }, body);
        }
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        QVERIFY(signIn(kPlatB));
        QVERIFY(VkTest::waitUntil([&] { return rowsLike(kPlatB, kUserA, "old ").size() == count; }));
        int pages = 0;
        for (const QList<QVariant>& args : qAsConst(requests))
            pages += args.at(0).toUInt() == 4102 ? 1 : 0;
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The first synchronisation counts everything as read and saves its watermark.
        QCOMPARE(unreadOf(kPlatB, kUserA), 0);
        QVERIFY(CWQBuilder::instance()->getSyncUserMsgTime(kPlatB) > 0);
    }

    void revokeRemovesTheMessageOnTheOtherSide()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        const qulonglong id = sendText(kPlatA, kUserB, QStringLiteral("oops"));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "oops").size() == 1; }));
        // The push can reach B before A has stored the server's answer to its send.
        std::unique_ptr<CWQModelUserMessage> sent;
        QVERIFY(VkTest::waitUntil([&] {
            sent.reset(CKLUserMessageDB::getMessageByMsgId(kPlatA, qint64(id)));
            return sent && sent->serverId != 0;
        }));
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->revokeMessage(
            kPlatA, kUserB, id, qulonglong(sent->serverId), sent->recordDomain);
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "oops").isEmpty(); }));
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE).isEmpty(); }));
        const NotifyLog::Entry answer
            = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE).first();
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.map.value("msgId").toULongLong(), id);
        // B's notice and A's answer come on their own connections, in either order.
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE).isEmpty(); }));
        const NotifyLog::Entry pushed
            = m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE).first();
        QCOMPARE(CWQModuleReqUserMessage::messageFromValue(pushed.map.value("msg")).message,
            QStringLiteral("oops"));
        // Revoking someone else's message is refused and only notified.
        const std::unique_ptr<CWQModelUserMessage> got(
            CKLUserMessageDB::getMessageById(kPlatB, sent->serverId, sent->recordDomain));
        QVERIFY(!got);
    }

    // The sender's own copy goes with the server's answer: the server tells only the others, and
    // the conversation row, read again, no longer ends with the revoked message.
    void revokeRemovesTheMessageOnTheSendersSide()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        sendText(kPlatA, kUserB, QStringLiteral("before oops"));
        const qulonglong id = sendText(kPlatA, kUserB, QStringLiteral("oops"));
        std::unique_ptr<CWQModelUserMessage> sent;
        QVERIFY(VkTest::waitUntil([&] {
            sent.reset(CKLUserMessageDB::getMessageByMsgId(kPlatA, qint64(id)));
            return sent && sent->serverId != 0;
        }));
        QCOMPARE(lastMessageOf(kPlatA, kUserB), QStringLiteral("oops"));
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->revokeMessage(
            kPlatA, kUserB, id, qulonglong(sent->serverId), sent->recordDomain);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE).isEmpty(); }));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE).first().code, 0);
        QVERIFY(rows(kPlatA, kUserB, "oops").isEmpty());
        QCOMPARE(lastMessageOf(kPlatA, kUserB), QStringLiteral("before oops"));
    }

    // A message the user deleted here stays deleted: the server still holds it, but neither the
    // synchronisation after the server came back, nor one from the start, nor a history page
    // stores it again; the other messages stay as they were.
    void aDeletedMessageStaysDeleted()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        const qulonglong mine = sendText(kPlatA, kUserB, QStringLiteral("delete me"));
        sendText(kPlatB, kUserA, QStringLiteral("delete this too"));
        sendText(kPlatA, kUserB, QStringLiteral("keep me"));
        QVERIFY(VkTest::waitUntil(
            [&] { return rowsInState(kPlatA, WQ::MESSAGE_SEND_STATE_OK, "keep me") == 1; }));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatA, kUserB, "delete this too").size() == 1; }));
        std::unique_ptr<CWQModelUserMessage> sent;
        QVERIFY(VkTest::waitUntil([&] {
            sent.reset(CKLUserMessageDB::getMessageByMsgId(kPlatA, qint64(mine)));
            return sent && sent->serverId != 0;
        }));
        const std::unique_ptr<CWQModelUserMessage> received(CKLUserMessageDB::getMessageByMsgId(
            kPlatA, rows(kPlatA, kUserB, "delete this too").first().value("id").toLongLong()));
        QVERIFY(received);
        QVERIFY(CKLUserMessageDB::deleteByUser(kPlatA, *sent));
        QVERIFY(CKLUserMessageDB::deleteByUser(kPlatA, *received));
        QVERIFY(rowsIn(kPlatA, kUserB, { "delete me", "delete this too" }).isEmpty());

        // The server restarts; A signs in again and synchronises, then from the very start.
        const int signIns = m_link.signIns(kPlatA);
        QVERIFY(m_server->recreate());
        QVERIFY(VkTest::waitUntil([&] { return m_link.signIns(kPlatA) > signIns; }));
        for (const qint64 watermark :
            { qint64(CWQBuilder::instance()->getSyncUserMsgTime(kPlatA)), qint64(0) }) {
            m_log->clear();
            CWQBuilder::instance()->getPlatSettings(kPlatA)->saveSyncMsgTime(watermark);
            CWQBuilder::instance()->syncModules(kPlatA, CWQModuleReqBase::SyncMessages);
            QVERIFY(VkTest::waitUntil(
                [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty(); }));
            QVERIFY(rowsIn(kPlatA, kUserB, { "delete me", "delete this too" }).isEmpty());
        }

        // A page of the conversation's history from the server.
        m_log->clear();
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->queryMessagesHistory(
            kPlatA, kUserB, 0, 15);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY).isEmpty(); }));
        const NotifyLog::Entry page = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY).first();
        QCOMPARE(page.code, 0);
        QStringList shown;
        for (const QVariant& msg : page.map.value("msgs").toList())
            shown << CWQModuleReqUserMessage::messageFromValue(msg).message;
        QVERIFY2(shown.contains(QStringLiteral("keep me")), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(!shown.contains(QStringLiteral("delete me"))
            && !shown.contains(QStringLiteral("delete this too")));
        QVERIFY(rowsIn(kPlatA, kUserB, { "delete me", "delete this too" }).isEmpty());
        QCOMPARE(rows(kPlatA, kUserB, "keep me").size(), 1);
    }

    void failedSendsShowTheirReasonAndCanBeResent()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        // Refused by the server (a message to oneself has no recipient): failed, with the text.
        const qulonglong refused = sendText(kPlatA, kUserA, QStringLiteral("to myself"));
        QVERIFY(VkTest::waitUntil([&] { return !sentOf(refused).desc.isEmpty(); }));
        QVERIFY(sentOf(refused).code != 0);
        QCOMPARE(sentOf(refused).desc, QStringLiteral("The message has no recipient"));
        QCOMPARE(stateOf(kPlatA, refused), int(WQ::MESSAGE_SEND_STATE_FAILED));

        // Without a connection: failed at once with the offline code, never "sending" for ever.
        restartClients();
        CWQBuilder::instance()->createPlat(account(kPlatA)); // its database open, never started
        CWQBuilder::instance()->initDB(kPlatA);
        const qulonglong offline = sendText(kPlatA, kUserB, QStringLiteral("offline"));
        QCOMPARE(sentOf(offline).code, int(WQ::PTCLSTATECODE_OFFLINE));
        QCOMPARE(stateOf(kPlatA, offline), int(WQ::MESSAGE_SEND_STATE_FAILED));
        QVERIFY(rows(kPlatB, kUserA, "offline").isEmpty());

        // Back online, sent again: shown as sending until the reply, then sent; B gets it once.
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        m_log->clear();
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->resendMessageById(kPlatA, offline);
        QVERIFY(VkTest::waitUntil([&] {
            return sentOf(offline).map.value("sendingState").toInt() == 0
                && m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 1;
        }));
        QCOMPARE(stateOf(kPlatA, offline), int(WQ::MESSAGE_SEND_STATE_OK));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "offline").size() == 1; }));
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->resendMessageById(kPlatA, offline);
        QVERIFY(
            VkTest::waitUntil([&] { return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 2; }));
        QCOMPARE(rows(kPlatB, kUserA, "offline").size(), 1); // the same transaction id: not doubled
    }

    // A send the server leaves unanswered is sent again until answered; meanwhile the views hear
    // that it still waits, and the answer ends it as usual.
    void unansweredSendIsReportedAsWaiting()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        m_server->server()->setSilent(PTCL_SEND_INSTANT_MESSAGE, true);
        const qulonglong id = sendText(kPlatA, kUserB, QStringLiteral("held"));
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Entry& e : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_WAITING))
                if (e.map.value("msgId").toULongLong() == id)
                    return true;
            return false;
        }));
        const NotifyLog::Entry waiting = m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_WAITING).first();
        QCOMPARE(waiting.code, int(PTCL_NO_ANSWER));
        QCOMPARE(waiting.map.value("dialogId").toString(), kUserB);
        QCOMPARE(stateOf(kPlatA, id), int(WQ::MESSAGE_SEND_STATE_SENDING));
        QCOMPARE(sentOf(id).map.value("msgId").toULongLong(), qulonglong(0)); // no outcome yet

        m_server->server()->setSilent(PTCL_SEND_INSTANT_MESSAGE, false);
        QVERIFY(VkTest::waitUntil([&] { return stateOf(kPlatA, id) == WQ::MESSAGE_SEND_STATE_OK; }));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "held").size() == 1; }));
    }

    // A send whose answer has not come when its platform goes (a new sign-in replaces it) is sent
    // again by the account's next sign-in, with its own transaction id: it ends sent, once, never
    // shown failed and without a manual resend. Either the server never took it (it left it
    // unanswered) or it took it from the leaving platform's last write, whose answer nobody reads.
    void sendLeftByAnEndedPlatformEndsOnTheNextSignIn_data()
    {
        QTest::addColumn<bool>("unanswered");
        QTest::newRow("left unanswered") << true;
        QTest::newRow("written as the platform left") << false;
    }
    void sendLeftByAnEndedPlatformEndsOnTheNextSignIn()
    {
        QFETCH(bool, unanswered);
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        m_server->server()->setSilent(PTCL_SEND_INSTANT_MESSAGE, unanswered);
        const qulonglong id = sendText(kPlatA, kUserB, QStringLiteral("left behind"));
        if (unanswered) {
            QVERIFY(VkTest::waitUntil([&] {
                for (const NotifyLog::Entry& e : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_WAITING))
                    if (e.map.value("msgId").toULongLong() == id)
                        return true;
                return false;
            }));
        }
        // Gone for good, its last flush written, before the server answers anything again.
        const QPointer<CWQUniPlatManager> leaving = CWQBuilder::instance()->getUniPlatManager(kPlatA);
        CWQBuilder::instance()->removeAllRealPlat();
        QVERIFY(VkTest::waitUntil([&] { return leaving.isNull(); }));
        m_server->server()->setSilent(PTCL_SEND_INSTANT_MESSAGE, false);
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        QVERIFY(VkTest::waitUntil([&] { return stateOf(kPlatA, id) == WQ::MESSAGE_SEND_STATE_OK; }));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "left behind").size() == 1; }));
        const QList<NotifyLog::Entry> outcomes = m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT);
        // Taken by the server before: the sign-in's synchronisation may settle it first.
        QVERIFY(unanswered ? outcomes.size() == 1 : outcomes.size() <= 1);
        for (const NotifyLog::Entry& outcome : outcomes)
            QCOMPARE(outcome.code, 0);
        QCOMPARE(rows(kPlatB, kUserA, "left behind").size(), 1);
    }

    // A refusal gives the stored row the server's id; sent again, the message goes as it went the
    // first time, without that id.
    void resendAfterARefusalSendsTheSameMessage()
    {
        QVERIFY(signIn(kPlatA));
        QList<QVariantMap> sent;
        m_server->server()->handlers().add(PTCL_SEND_INSTANT_MESSAGE,
            [&sent](CWQLocalSession&, const QVariantMap& request) -> std::optional<QVariantMap> {
                sent.append(request.value(QStringLiteral("userMessage")).toMap());
                QVariantMap reply
                    = sent.size() == 1 ? localReply(7, QStringLiteral("refused")) : localReply();
                reply.insert(QStringLiteral("userMessageId"), 7700 + sent.size());
                return reply;
            });
        const qulonglong id = sendText(kPlatA, kUserB, QStringLiteral("refused once"));
        QVERIFY(VkTest::waitUntil([&] { return stateOf(kPlatA, id) == WQ::MESSAGE_SEND_STATE_FAILED; }));
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->resendMessageById(kPlatA, id);
        QVERIFY(VkTest::waitUntil([&] { return stateOf(kPlatA, id) == WQ::MESSAGE_SEND_STATE_OK; }));
        QCOMPARE(sent.size(), 2);
        QVariantMap first = sent.at(0);
        QVariantMap again = sent.at(1);
        QVERIFY(again.value("sendTime").toULongLong() >= first.value("sendTime").toULongLong());
        first.remove("sendTime");
        again.remove("sendTime");
        QCOMPARE(again, first);
    }

    // A full disk: a push the store refuses is reported as not stored and is not acknowledged,
    // and once the store takes messages again the next synchronisation brings it.
    void aPushTheStoreRefusesIsNotAcknowledged()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        // What B's connection writes to the server, in order: acknowledgements of message pushes
        // and synchronisation requests.
        QMutex mutex;
        QStringList wire;
        CWQLocalServer* server = m_server->server();
        // The server outlives this function: what it calls here ends with it.
        QObject scope;
        connect(
            server, &CWQLocalServer::ackReceived, &scope,
            [&](quint32 command, quint16, const QVariantMap&) {
                QMutexLocker lock(&mutex);
                if (command == PTCL_NOTIFY_INSTANT_MESSAGE)
                    wire << QStringLiteral("ack");
            },
            Qt::DirectConnection);
        connect(
            server, &CWQLocalServer::requestReceived, &scope,
            [&](quint32 command, quint16, const QVariantMap&) {
                QMutexLocker lock(&mutex);
                if (command == PTCL_SYNC_MESSAGES)
                    wire << QStringLiteral("sync");
            },
            Qt::DirectConnection);
        const auto store = [](const QString& sql) {
            return CWQBaseDB::executeSql(kPlatB, sql).toMap().value("success").toBool();
        };
        QVERIFY(store(QStringLiteral("create temp trigger full before insert on main.userMessage "
                                     "begin select raise(abort, 'database or disk is full'); end")));
        m_log->clear();
        sendText(kPlatA, kUserB, QStringLiteral("while full"));
        QVERIFY(
            VkTest::waitUntil([&] { return !m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).isEmpty(); }));
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).first().code,
            CWQModuleReqUserMessage::kNotStored);
        QVERIFY(rows(kPlatB, kUserA, "while full").isEmpty());

        QVERIFY(store(QStringLiteral("drop trigger full")));
        sendText(kPlatA, kUserB, QStringLiteral("space again"));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "space again").size() == 1; }));
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "while full").size() == 1; }));
        QMutexLocker lock(&mutex);
        // The synchronisation that follows the first stored push goes out before that push's
        // acknowledgement, so nothing was acknowledged before it.
        QVERIFY2(wire.indexOf(QStringLiteral("sync")) == 0, qPrintable(wire.join(QLatin1Char(' '))));
    }

    // A push whose message carries no id is the server's fault: it is dropped and acknowledged,
    // never reported as a message the store refused (which tells the user the disk is full).
    void aPushWithoutAnIdIsNoStoreFailure()
    {
        QVERIFY(signIn(kPlatB));
        m_log->clear();
        const auto push = [this](const QString& text, qint64 serverId) {
            CWQModelUserMessage message;
            message.serverId = serverId;
            message.dialogId = kUserA;
            message.sender = kUserA;
            message.message = text;
            message.direction = WQ::MESSAGEDIRECTION_RECEIVE;
            message.sendTime = QDateTime::currentMSecsSinceEpoch();
            message.messageType = WQ::MESSAGE_TYPE_KELVOR;
            QVariantMap map = message.toMap();
            if (serverId == 0)
                map.remove(QStringLiteral("id"));
            return m_server->server()->pushTo(kUserB, PTCL_NOTIFY_INSTANT_MESSAGE,
                { { QStringLiteral("stateCode"), 0 }, { QStringLiteral("userMessage"), map } });
        };
        QVERIFY(push(QStringLiteral("without an id"), 0) > 0);
        QVERIFY(push(QStringLiteral("with its id"), 990001) > 0);
        QVERIFY(VkTest::waitUntil([&] { return rows(kPlatB, kUserA, "with its id").size() == 1; }));
        QVERIFY(
            VkTest::waitUntil([&] { return !m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV).isEmpty(); }));
        for (const auto& entry : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV))
            QCOMPARE(entry.code, 0);
        QVERIFY(rows(kPlatB, kUserA, "without an id").isEmpty());
        // Both were acknowledged: the server holds nothing to send again.
        QVERIFY(VkTest::waitUntil([&] { return m_server->server()->unacknowledgedPushes() == 0; }));
    }

    // A server that names a file "../../…" or "/…" still has it written inside our folder.
    void hostileFileNamesStayInOurFolder()
    {
        QVERIFY(signIn(kPlatB));
        const QString outside = m_state->filePath(QStringLiteral("escaped.txt"));
        const QString docs = CWQSettingsGlobal::instance()->getDocPath();
        const QString up = QString(QStringLiteral("../")).repeated(12);
        const QStringList names { up + outside.mid(1), outside, QStringLiteral("..") };
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        for (int i = 0; i < names.size(); ++i) {
            const QString resId = QStringLiteral("hostile-%1").arg(i);
            m_server->server()->resources().files().putResource(resId, "payload", names.at(i), "text/plain");
            resources->getResource(kPlatB, resId, docs, false);
            QVERIFY(VkTest::waitUntil([&] { return resourceDone(resId, kPlatB) != -99; }));
            const QString stored = resources->getRealResPath(kPlatB, resId);
            QCOMPARE(resourceDone(resId, kPlatB), 0);
            QVERIFY2(QDir::cleanPath(stored).startsWith(QDir::cleanPath(docs) + '/'), qPrintable(stored));
            QCOMPARE(readAll(stored), QByteArray("payload"));
            QVERIFY(!QFile::exists(outside));
        }
    }

    // Names and ids from the server never lead out of our folders.
    void resourcePathsStayInsideTheirFolders_data()
    {
        QTest::addColumn<QString>("resourceId");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("expectedName"); // empty: refused
        QTest::newRow("plain") << "r1"
                               << "report.pdf"
                               << "application/pdf"
                               << "report.pdf";
        QTest::newRow("no extension") << "r2"
                                      << "notes"
                                      << "text/plain"
                                      << "notes.*";
        QTest::newRow("voice") << "r3"
                               << "x.amr"
                               << "voice"
                               << "r3.amr";
        QTest::newRow("parent dirs") << "r4"
                                     << "../../evil.txt"
                                     << "text/plain"
                                     << "";
        QTest::newRow("absolute") << "r5"
                                  << "/etc/passwd"
                                  << "text/plain"
                                  << "";
        QTest::newRow("executable") << "r6"
                                    << "run.exe"
                                    << "application/octet-stream"
                                    << "run.exe.bak";
        QTest::newRow("id with dirs") << "../../r7"
                                      << ""
                                      << "image/png"
                                      << "";
        QTest::newRow("dots only") << "r8"
                                   << ".."
                                   << "text/plain"
                                   << "";
    }
    void resourcePathsStayInsideTheirFolders()
    {
        QFETCH(QString, resourceId);
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        QFETCH(QString, expectedName);
        CWQModelResourceInfo record;
        record.resourceId = resourceId;
        record.fileName = fileName;
        record.mimeType = mimeType;
        const QString folder = CWQSettingsGlobal::instance()->getDocPath();
        const QString path = CWQModuleReqResource::getResLocalPath(record, folder);
        const QString decrypted = CWQModuleReqResource::decryptedPath(record);
        for (const QString& p : { path, decrypted }) {
            if (p.isEmpty())
                continue;
            QVERIFY2(!QFileInfo(p).fileName().contains('/'), qPrintable(p));
            const QString clean = QDir::cleanPath(p);
            QVERIFY2(clean.startsWith(QDir::cleanPath(folder) + '/')
                    || clean.startsWith(QDir::cleanPath(CWQSettingsGlobal::instance()->getDecPath()) + '/'),
                qPrintable(p));
        }
        if (expectedName.endsWith('*'))
            QVERIFY2(QFileInfo(path).fileName().startsWith(expectedName.chopped(1)), qPrintable(path));
        else if (!expectedName.isEmpty())
            QCOMPARE(QFileInfo(path).fileName(), expectedName);
    }

private:
    // Every client platform ends, as when the program exits, and the registry starts anew.
    void restartClients()
    {
        VkTest::destroyBuilder();
        startClients();
    }
    CWQModelRealServerInfo account(quint64 uPlatId) const
    {
        return MessageSignInLink::account(uPlatId, m_server->port());
    }
    qulonglong sendText(quint64 uPlatId, const QString& to, const QString& text)
    {
        CWQModelUserMessage* message
            = CWQModelUserMessage::newOutgoingMessage(to, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = text;
        return CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessage(uPlatId, message,
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                | CWQModuleReqUserMessage::KeepDraft);
    }
    void sendAttachment(
        quint64 uPlatId, const QString& to, const CWQModelResourceInfo& resource, const QString& text)
    {
        CWQModelUserMessage* message
            = CWQModelUserMessage::newOutgoingMessage(to, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = text;
        message->attachmentResId = resource.resourceId;
        message->attachmentName = resource.fileName;
        message->mimeType = resource.mimeType;
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessage(uPlatId, message,
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                | CWQModuleReqUserMessage::KeepDraft);
    }
    // Uploads a file through the module and waits for the end of its transfer.
    CWQModelResourceInfo upload(quint64 uPlatId, const QString& path)
    {
        CWQModelResourceInfo info;
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            uPlatId, path, QString(), false, info);
        if (!VkTest::waitUntil([&] { return resourceDone(info.resourceId, uPlatId) == 0; }))
            return CWQModelResourceInfo();
        return info;
    }
    int resourceDone(const QString& resId, quint64 uPlatId = kPlatA)
    {
        return m_log->finalStatus(uPlatId, resId);
    }
    // Test-only SQL of our own making (no outside text reaches it).
    QList<QVariantMap> select(quint64 uPlatId, const QString& dialogId, const QString& condition)
    {
        return CWQBuilder::instance()->querySql(uPlatId,
            QStringLiteral("select * from userMessage where dialogId='%1' and (%2)")
                .arg(dialogId, condition));
    }
    // The conversation's newest stored message, which its row shows.
    QString lastMessageOf(quint64 uPlatId, const QString& dialogId)
    {
        const std::unique_ptr<CWQModelUserMessage> last(
            CKLUserMessageDB::GetLastMsgOrderByServerId(uPlatId, dialogId));
        return last ? last->message : QString();
    }
    QList<QVariantMap> rows(quint64 uPlatId, const QString& dialogId, const QString& text)
    {
        return select(uPlatId, dialogId, QStringLiteral("message='%1'").arg(text));
    }
    QList<QVariantMap> rowsIn(quint64 uPlatId, const QString& dialogId, const QStringList& texts)
    {
        QStringList any;
        for (const QString& text : texts)
            any << QStringLiteral("message='%1'").arg(text);
        return select(uPlatId, dialogId, any.join(QStringLiteral(" or ")));
    }
    QList<QVariantMap> rowsLike(quint64 uPlatId, const QString& dialogId, const QString& prefix)
    {
        return select(uPlatId, dialogId, QStringLiteral("message like '%1%'").arg(prefix));
    }
    static QSet<qlonglong> serverIds(const QList<QVariantMap>& list)
    {
        QSet<qlonglong> ids;
        for (const QVariantMap& row : list)
            ids.insert(row.value("serverId").toLongLong());
        return ids;
    }
    int rowsInState(quint64 uPlatId, int state, const QString& prefix = QString())
    {
        QString sql
            = QStringLiteral("select count(*) as n from userMessage where sendingState=%1").arg(state);
        if (!prefix.isEmpty())
            sql += QStringLiteral(" and message like '%1%'").arg(prefix);
        return CWQBuilder::instance()->querySql(uPlatId, sql).value(0).value("n").toInt();
    }
    int stateOf(quint64 uPlatId, qulonglong id)
    {
        const std::unique_ptr<CWQModelUserMessage> row(
            CKLUserMessageDB::getMessageByMsgId(uPlatId, qint64(id)));
        return row ? row->sendingState : -100;
    }
    NotifyLog::Entry sentOf(qulonglong msgId)
    {
        NotifyLog::Entry last;
        for (const NotifyLog::Entry& e : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT)) {
            if (e.map.value("msgId").toULongLong() == msgId)
                last = e;
        }
        return last;
    }
    QVariantList sortedItems(quint64 uPlatId)
    {
        const int before = m_log->of(uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS).size();
        CWQBuilder::instance()->module<CWQModuleReqChatList>()->getSortedChatItems(uPlatId, QString());
        if (!VkTest::waitUntil([&] {
                return m_log->of(uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS).size() > before;
            }))
            return QVariantList();
        m_items = m_log->of(uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS)
                      .last()
                      .map.value("items")
                      .toList();
        return m_items;
    }
    int unreadOf(quint64 uPlatId, const QString& dialogId)
    {
        int unread = -1;
        for (const QVariant& handle : sortedItems(uPlatId)) {
            const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle);
            if (item && item->dialogId == dialogId)
                unread = int(item->unReadCount);
        }
        m_items.clear();
        return unread;
    }

    QVariantList m_items;
};

VK_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
