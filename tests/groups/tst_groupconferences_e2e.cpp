// Audio conferences from the group windows against the local server, which runs them as
// the telephone side would: members called answer, join, are muted and leave, one called
// again comes back as the same member, and the window ends with the server's answer.
#include "GroupsE2eRig.h"

#include "groups/CWQGroupChat.h"
#include "modules/CWQModuleReqAudio.h"
#include "protocol/packets/AudioPackets.h"
#include "records/CWQModelAudioCon.h"
#include "shell/widgets/CWQTableModel.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace GroupsTest;

namespace {

// The last row of the conference window that shows the user, or -1.
int rowOfUser(const CWQAudioConManagerWidget* window, const QString& userUniId)
{
    for (int i = window->memberModel()->rowCount() - 1; i >= 0; --i)
        if (window->memberAt(i)->userUniId == userUniId)
            return i;
    return -1;
}

} // namespace

// init starts the server and signs both users in before each case, and cleanup deletes the windows
// and stops the rig, so no case sees another's conference. QObject has to be the first base, as
// moc requires.
class TestGroupConferences : public QObject, public GroupsE2eRig {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A conference started from the group page: members join, are muted and unmuted, and
    // the server's end closes the window.
    void aConferenceFollowsTheTelephoneSide()
    {
        // The page is given a pointer to the row, so the row is declared first and outlives it.
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(900, 500);
        page.show();
        page.updateGroupInfo(nullptr);
        GroupsTest::screenshot(&page, QStringLiteral("group_page"));
        page.button("btnGroupInfoTeleConference")->click();
        // The scripted box queues its answer, which is OK here as the script is empty. Once the
        // count is back at 0 the answer has run; the button then stays disabled until the window
        // opens, so a second click can't start another conference meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(m_services.unanswered, 0, kWait);
        QVERIFY(!page.button("btnGroupInfoTeleConference")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(CWQGroupWindows::audioConManager() != nullptr, kWait);
        QVERIFY(page.button("btnGroupInfoTeleConference")->isEnabled());
        // QPointer turns null when the window is deleted, which is how the cases see that it is
        // gone.
        QPointer<CWQAudioConManagerWidget> window(CWQGroupWindows::audioConManager());
        QVERIFY(window->memberModel()->rowCount() >= 2);
        const int annaRow = rowOfUser(window, kUserB);
        QVERIFY(annaRow >= 0);
        const qint64 conId = window->conId();
        const qint64 anna = window->memberAt(annaRow)->id;
        CWQLocalConferences& conferences = m_server->server()->conferences();
        // Later counts are compared with this starting value, so the case doesn't depend on who is
        // online already.
        const int online = window->onlineCount();
        // memberEvent plays the telephone side straight on the server in this process. Each change
        // is waited for in the window before the next is sent, or a mute and an unmute could pass
        // unseen between two looks.
        QVERIFY(conferences.memberEvent(conId, anna, QStringLiteral("join")));
        QTRY_COMPARE_WITH_TIMEOUT(window->onlineCount(), online + 1, kWait);
        QVERIFY(conferences.memberEvent(conId, anna, QStringLiteral("mute")));
        QTRY_COMPARE_WITH_TIMEOUT(window->memberAt(annaRow)->muteStatus, 1, kWait);
        QVERIFY(conferences.memberEvent(conId, anna, QStringLiteral("unmute")));
        QTRY_COMPARE_WITH_TIMEOUT(window->memberAt(annaRow)->muteStatus, 0, kWait);
        window->show();
        GroupsTest::screenshot(window, QStringLiteral("conference_window"));
        QVERIFY(conferences.memberEvent(conId, anna, QStringLiteral("leave")));
        QTRY_COMPARE_WITH_TIMEOUT(window->onlineCount(), online, kWait);
        QVERIFY(conferences.end(conId));
        QTRY_VERIFY_WITH_TIMEOUT(!window, kWait);
    }

    // Leaving the window ends the conference for everybody after the question says so.
    void leavingEndsTheConference()
    {
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.button("btnGroupInfoTeleConference")->click();
        QTRY_VERIFY_WITH_TIMEOUT(CWQGroupWindows::audioConManager() != nullptr, kWait);
        QPointer<CWQAudioConManagerWidget> window(CWQGroupWindows::audioConManager());
        const qint64 conId = window->conId();
        window->closeButton()->click();
        // The question is recorded during the click and answered later from the event loop, so it
        // can be read here before the window goes.
        QVERIFY(m_services.boxes.last().text.contains(QStringLiteral("everybody")));
        QTRY_VERIFY_WITH_TIMEOUT(!window, kWait);
        // An ended conference stays on record at the server with status 2; a running one has 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->server()->conferences().conference(conId)->status, 2, kWait);
    }

    // Leaving or ending waits for the server: once the conference has ended its creator is
    // asked whether to dismiss the group made with it; anyone else is told the refusal and
    // keeps the window.
    void endingWaitsForTheServersAnswer_data()
    {
        // byClose picks the button: the close button when true, the end button when false. Both
        // must give the same outcome for the same user.
        QTest::addColumn<bool>("creator");
        QTest::addColumn<bool>("byClose");
        QTest::newRow("creator leaves") << true << true;
        QTest::newRow("creator ends") << true << false;
        QTest::newRow("member leaves") << false << true;
        QTest::newRow("member ends") << false << false;
    }

    void endingWaitsForTheServersAnswer()
    {
        QFETCH(bool, creator);
        QFETCH(bool, byClose);
        CWQLocalServer* server = m_server->server();
        // Group and conference are made directly on the server in kUserA's name, so the same
        // conference can be opened by its creator or by the other user.
        const quint64 qunId
            = server->groups()
                  .create(kUserA, QStringLiteral("Meeting"), { kUserB }, server->messages().tick())
                  .qunId;
        const CWQLocalConferences::Conference& made = server->conferences().create(kUserA,
            QStringLiteral("Meeting"), qunId, { QVariantMap { { QStringLiteral("userUniId"), kUserB } } });
        const qint64 conId = made.id;
        CWQModelAudioCon con;
        con.fromMap(server->conferences().conferenceMap(made));
        // The window acts for whoever the services name, so this comes before it is opened. As
        // kUserB it belongs to a member who didn't create the conference.
        m_services.platId = creator ? kPlatA : kPlatB;
        m_services.self = creator ? kUserA : kUserB;
        QPointer<CWQAudioConManagerWidget> window(
            CWQGroupWindows::openAudioConManagerDialog(QStringLiteral("Qun-%1@local.vokara").arg(qunId)));
        QVERIFY(window);
        window->setAudioCon(&con, {}, true);
        window->show();
        m_services.boxes.clear();
        if (byClose)
            window->closeButton()->click();
        else
            window->endButton()->click();
        // No event loop has run since the click, so the only box is the question; the next one has
        // to wait for the server.
        QCOMPARE(m_services.boxes.size(), 1);
        if (creator) {
            QTRY_VERIFY_WITH_TIMEOUT(!window, kWait);
            QCOMPARE(server->conferences().conference(conId)->status, 2);
            // The question and the offer to dismiss the group make two boxes. The empty script
            // answers OK to both, so the group ends up dismissed.
            QCOMPARE(m_services.boxes.size(), 2);
            QCOMPARE(m_services.boxes.last().text, QStringLiteral("Whether to dismiss the meeting group"));
            QTRY_VERIFY_WITH_TIMEOUT(server->groups().group(qunId)->dismissed, kWait);
            return;
        }
        // For a member the second box is the server's refusal, and the conference goes on with
        // status 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_services.boxes.size(), 2, kWait);
        QCOMPARE(m_services.boxes.last().text, QStringLiteral("Only the moderator may end the conference"));
        QVERIFY(window && window->isVisible());
        QCOMPARE(server->conferences().conference(conId)->status, 1);
    }

    // A conference the server no longer knows (gone with a restart, or an end refused as
    // unknown) closes its window and is told once, and a new one can start; a re-query that
    // fails otherwise says so and keeps the window.
    void aConferenceTheServerForgotGoes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("gone");
        QTest::newRow("server restarted") << QStringLiteral("restart") << true;
        QTest::newRow("end refused as unknown") << QStringLiteral("end") << true;
        QTest::newRow("re-query refused otherwise") << QStringLiteral("query") << false;
    }

    void aConferenceTheServerForgotGoes()
    {
        QFETCH(QString, road);
        QFETCH(bool, gone);
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.button("btnGroupInfoTeleConference")->click();
        QTRY_VERIFY_WITH_TIMEOUT(CWQGroupWindows::audioConManager() != nullptr, kWait);
        QPointer<CWQAudioConManagerWidget> window(CWQGroupWindows::audioConManager());
        m_services.boxes.clear();
        if (road == QLatin1String("restart")) {
            QVERIFY(m_server->recreate());
        } else if (road == QLatin1String("end")) {
            // The refusal is set before the click, so the end request already meets it.
            m_server->server()->setRefused(PTCL_AUDIO_CON_CONTROL, 80);
            window->endButton()->click();
        } else {
            m_server->server()->setRefused(PTCL_QUERY_AUDIO_CON_BY_ID, 83);
            // Going offline and online again makes the window ask about its conference anew,
            // without a real loss of the connection.
            window->onNotifyUserStatus(kPlatA, WQ::WQUserOffline, QString());
            window->onNotifyUserStatus(kPlatA, WQ::WQUserOnline, QString());
        }
        if (!gone) {
            QTRY_VERIFY_WITH_TIMEOUT(
                window->onlineLabel()->text().contains(QStringLiteral("could not be checked")), kWait);
            QVERIFY(window && window->isVisible());
            QVERIFY(window->endButton()->isEnabled());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window, kWait);
        // Counts the notice by its exact text, since other boxes may be on the list: on the end
        // road the question comes first and the notice second, which counts as 1.
        const auto ended = [&] {
            int told = 0;
            for (const ScriptedServices::Box& box : qAsConst(m_services.boxes))
                told += box.text == QLatin1String("The audio conference has ended.");
            return told;
        };
        QCOMPARE(ended(), 1);
        // 0 lifts the refusal set on the end road, before the new conference starts.
        m_server->server()->setRefused(PTCL_AUDIO_CON_CONTROL, 0);
        page.button("btnGroupInfoTeleConference")->click();
        QTRY_VERIFY_WITH_TIMEOUT(CWQGroupWindows::audioConManager() != nullptr, kWait);
        // Counted again once the new window is open, to catch a notice that comes late or twice.
        QCOMPARE(ended(), 1);
    }

    // The members called answer by themselves; one who left is called again as the same
    // member and comes back into the same row.
    void calledMembersAnswerAndOneWhoLeftIsCalledAgain()
    {
        // Set before the start, so the members called in this conference answer by themselves
        // after 50 milliseconds.
        m_server->server()->conferences().setPickUpMs(50);
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.button("btnGroupInfoTeleConference")->click();
        QTRY_VERIFY_WITH_TIMEOUT(CWQGroupWindows::audioConManager() != nullptr, kWait);
        QPointer<CWQAudioConManagerWidget> window(CWQGroupWindows::audioConManager());
        const int rows = window->memberModel()->rowCount();
        QVERIFY(rows >= 2);
        QTRY_COMPARE_WITH_TIMEOUT(window->onlineCount(), rows, kWait);
        const int annaRow = rowOfUser(window, kUserB);
        QVERIFY(annaRow >= 0);
        const qint64 conId = window->conId();
        const qint64 anna = window->memberAt(annaRow)->id;
        CWQLocalConferences& conferences = m_server->server()->conferences();
        // The server's own member count, to show at the end that calling again adds nobody there
        // either.
        const int called = conferences.conference(conId)->members.size();
        QVERIFY(conferences.memberEvent(conId, anna, QStringLiteral("leave")));
        QTRY_COMPARE_WITH_TIMEOUT(window->onlineCount(), rows - 1, kWait);
        // With three rows the online count goes 3, 2, 3: the row of the one who left stays, and
        // calling all brings the same member back into it.
        window->callAllButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->onlineCount(), rows, kWait);
        QCOMPARE(window->memberAt(annaRow)->id, anna);
        QCOMPARE(window->memberAt(annaRow)->status, 3);
        QCOMPARE(window->memberModel()->rowCount(), rows);
        QCOMPARE(conferences.conference(conId)->members.size(), called);
    }
};

VK_TEST_MAIN(TestGroupConferences)
#include "tst_groupconferences_e2e.moc"
