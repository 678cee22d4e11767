// The chat pane of one user against the local server with a second user signed in beside
// it: what is typed and sent in the pane arrives at the other client, texts, emoticons,
// pictures and files; the bubble shows "sent" only after the server's answer; a revoke
// takes the message away; a message sent while the server is down is marked failed and
// goes out when it is resent after the server is back.
#include "ChatTestSupport.h"

#include "../modules/MessageTestRig.h"

#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatModuleServices.h"
#include "core/CKLFaceData.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/ConversationRecords.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace ChatTest;

namespace {
const quint64 kPlatA = 7301;
const quint64 kPlatB = 7302;
const QString kUserB = QStringLiteral("10002@local.vokara");

// The module services, with user A's platform as the pane's current one.
class PlatformAServices : public CWQChatModuleServices {
public:
    quint64 currentPlatId() override { return kPlatA; }
    // Confirmations are answered with OK; a modal box would wait for a user.
    int messageBox(const QString&, bool, const QString&) override { return 1; }
};
} // namespace

class TestChatPaneEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        CWQPtclTimings timings;
        timings.checkIntervalMs = 100;
        timings.requestTimeoutMs = 3000;
        timings.reconnectPauseMs = 100;
        // A connection whose attempts all failed tries again when the receive silence reaches
        // the reconnect limit; the heartbeats keep a working one from reaching it.
        timings.heartbeatBusyMs = 1000;
        timings.heartbeatIdleMs = 1000;
        timings.reconnectBusyMs = 10000;
        timings.reconnectIdleMs = 10000;
        CWQUniPlatManager::setConnectionTimings(timings);
    }

    void init()
    {
        m_state = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
        m_server->config().stateFolder = m_state->filePath(QStringLiteral("server"));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CWQServiceStartup::install();
        m_link.addAccount(kPlatA, { QStringLiteral("13800138000"), QStringLiteral("demo1234") });
        m_link.addAccount(kPlatB, { QStringLiteral("13900139000"), QStringLiteral("demo5678") });
        CWQProtocolLink::install(&m_link);
        CWQBuilder::instance()->setMainWinShowed(true);
        m_log = std::make_unique<NotifyLog>();
        CWQChatPaneServices::install(&m_services);
    }

    void cleanup()
    {
        m_pane.reset();
        CWQChatPaneServices::install(nullptr);
        CWQBuilder::destroy();
        QThreadPool::globalInstance()->waitForDone(10000);
        m_log.reset();
        m_server.reset();
    }

    void typedMessagesReachTheOtherUser()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        openPane();
        const QString face = CKLFaceData::instance()->getFaceItemByIndex(0, 2)->textFace;
        QTest::keyClicks(m_pane->inputBox(), QStringLiteral("hello Bob"));
        m_pane->insertFaceText(face);
        m_pane->on_btnSend_clicked();
        QCOMPARE(m_pane->messages().size(), 1);
        QVERIFY(VkTest::waitUntil([&] { return received().size() == 1; }));
        QCOMPARE(received().first(), QStringLiteral("hello Bob") + face);
        QVERIFY(VkTest::waitUntil([&] { return m_pane->messages().first()->sendingState == 0; }));
        QVERIFY(m_pane->messages().first()->serverId > 0);

        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = m_state->filePath(QStringLiteral("photo.png"));
        QVERIFY(image.save(picture, "PNG"));
        const QString file = m_state->filePath(QStringLiteral("report.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'r'));
        out.close();
        m_pane->addPendingAttachments({ qMakePair(picture, 0) });
        m_pane->on_btnSend_clicked();
        m_pane->sendFiles({ file });
        QVERIFY(VkTest::waitUntil([&] { return received().size() == 3; }));
        QVERIFY2(VkTest::waitUntil(
                     [&] {
                         for (const CWQModelUserMessage* msg : m_pane->messages())
                             if (msg->sendingState != 0)
                                 return false;
                         return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 3;
                     },
                     VkTest::kWaitLimitMs),
            qPrintable(states()));
        const QList<NotifyLog::Entry> pushes = m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV);
        QStringList mimes;
        for (const NotifyLog::Entry& push : pushes)
            mimes
                << CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg"))).mimeType;
        QVERIFY(mimes.contains(QStringLiteral("image/png")));
        QVERIFY(mimes.contains(QStringLiteral("application/pdf")));
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_e2e.png"));

        // Revoke: the other side is told, this pane takes the bubble away.
        CWQModelUserMessage* first = nullptr;
        for (CWQModelUserMessage* msg : m_pane->messages())
            if (msg->message == QStringLiteral("hello Bob") + face)
                first = msg;
        QVERIFY(first);
        const qint64 revokedId = first->id;
        m_services.revokeMessage(
            kPlatA, first->dialogId, quint64(first->id), quint64(first->serverId), first->recordDomain);
        QVERIFY(VkTest::waitUntil([&] { return m_pane->findShownMessage(quint64(revokedId)) == nullptr; }));
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE).isEmpty(); },
            VkTest::kWaitLimitMs));
    }

    void sentWhileTheServerIsDownFailsThenGoesOut()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        openPane();
        const int signIns = m_link.signIns(kPlatA);
        const int signInsB = m_link.signIns(kPlatB);
        const int statusesA = m_log->netStatuses(kPlatA).size();
        const int statusesB = m_log->netStatuses(kPlatB).size();
        m_server->stop();
        QTest::keyClicks(m_pane->inputBox(), QStringLiteral("while down"));
        m_pane->on_btnSend_clicked();
        // Without the server's answer the message never shows as sent: it waits or fails.
        CWQModelUserMessage* down = nullptr;
        for (CWQModelUserMessage* msg : m_pane->messages())
            if (msg->message == QLatin1String("while down"))
                down = msg;
        if (down) {
            // The connection may hold the packet until it notices the loss: sending or failed.
            QVERIFY(down->sendingState != 0);
        } else {
            QCOMPARE(
                m_pane->view()->tipLabel()->text(), QStringLiteral("You can't send message while offline."));
        }
        // The server stays away until both clients have given up their first attempts to
        // reach it, so they come back by their periodic retry, not by winning a race.
        QVERIFY(VkTest::waitUntil([&] {
            return attemptsFailed(m_log->netStatuses(kPlatA).mid(statusesA))
                && attemptsFailed(m_log->netStatuses(kPlatB).mid(statusesB));
        }));
        QVERIFY(m_server->recreate());
        // Both sides back: the receiver's own sign-in is what lets the push reach it.
        QVERIFY(VkTest::waitUntil(
            [&] { return m_link.signIns(kPlatA) > signIns && m_link.signIns(kPlatB) > signInsB; }));
        if (!down)
            m_pane->on_btnSend_clicked();
        else if (down->sendingState != 0)
            m_pane->resendMessage(down);
        QVERIFY(VkTest::waitUntil([&] { return receivedOrSynced().contains(QStringLiteral("while down")); }));
        QVERIFY2(VkTest::waitUntil(
                     [&] {
                         for (const CWQModelUserMessage* msg : m_pane->messages())
                             if (msg->message == QLatin1String("while down") && msg->sendingState == 0)
                                 return true;
                         return false;
                     },
                     VkTest::kWaitLimitMs),
            qPrintable(states()));
    }

private:
    // A series of connection attempts that ended without a connection.
    static bool attemptsFailed(const QList<int>& statuses)
    {
        const int connecting = statuses.indexOf(WQ::WQNetConnecting);
        return connecting >= 0 && statuses.indexOf(WQ::WQNetUnconnect, connecting) > connecting;
    }

    QString states() const
    {
        QStringList list;
        for (const CWQModelUserMessage* msg : m_pane->messages())
            list << QStringLiteral("%1:%2:%3").arg(msg->id).arg(int(msg->sendingState)).arg(msg->mimeType);
        QStringList sent;
        for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT))
            sent << QStringLiteral("%1:%2")
                        .arg(entry.map.value(QStringLiteral("msgId")).toString())
                        .arg(entry.code);
        return list.join(QLatin1Char(' ')) + QStringLiteral(" | sent ") + sent.join(QLatin1Char(' '));
    }

    QStringList received()
    {
        QStringList texts;
        for (const NotifyLog::Entry& push : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV))
            texts << CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg"))).message;
        return texts;
    }

    // What the receiver got pushed or synchronised: a message the server took while the
    // receiver was still signing in comes with its synchronisation instead of a push.
    QStringList receivedOrSynced()
    {
        QStringList texts = received();
        for (const NotifyLog::Entry& sync : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE))
            for (const QVariant& msg : sync.map.value(QStringLiteral("msgs")).toList())
                texts << CWQModuleReqUserMessage::messageFromValue(msg).message;
        return texts;
    }

    void openPane()
    {
        m_chat = CWQModelChatItem();
        m_chat.dialogId = kUserB;
        m_chat.dialogType = 2;
        m_chat.name = QStringLiteral("Bob");
        m_pane = std::make_unique<CWQChatDetailView>();
        m_pane->resize(560, 520);
        m_pane->show();
        QSignalSpy ready(m_pane->view(), &WebkitWidget::signalWebkitInitFinished);
        m_pane->setChatItem(&m_chat);
        if (ready.isEmpty())
            QVERIFY(ready.wait(VkTest::kWaitLimitMs));
    }

    bool signIn(quint64 uPlatId) { return m_link.signIn(uPlatId, m_server->port()); }

    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<NotifyLog> m_log;
    std::unique_ptr<CWQChatDetailView> m_pane;
    CWQModelChatItem m_chat;
    MessageSignInLink m_link;
    PlatformAServices m_services;
};

VK_TEST_MAIN(TestChatPaneEndToEnd)
#include "tst_chatpane_e2e.moc"
