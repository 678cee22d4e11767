// Who is in a group, end to end through the local server with both demo users' clients:
// an invitation that waits for an answer and the answer from the confirmation dialog, a
// refused or lost answer, and departments chosen with people bringing their members.
#include "GroupsE2eRig.h"

#include "groups/CWQAddGroupConfirmDialog.h"
#include "modules/CWQModuleReqAudio.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QPointer>
#include <QPushButton>

using namespace GroupsTest;

class TestGroupMembership : public QObject, public GroupsE2eRig {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A group whose invitations wait for an answer: the invited member's client holds the
    // invitation, answers it from the confirmation dialog, and both clients follow.
    void anInvitationIntoAConfirmingGroupIsAnswered_data()
    {
        QTest::addColumn<bool>("accepts");
        QTest::newRow("accepted") << true;
        QTest::newRow("ignored") << false;
    }

    void anInvitationIntoAConfirmingGroupIsAnswered()
    {
        QFETCH(bool, accepts);
        CWQLocalServer* server = m_server->server();
        // The demo data's group that confirms its invitations.
        const QString board = QStringLiteral("Qun-103@local.vokara");
        auto* groups = CWQBuilder::instance()->module<CWQModuleReqConvGroup>();
        groups->sync(kPlatA, CWQModuleReqBase::SyncGroups);
        QTRY_VERIFY_WITH_TIMEOUT(storedGroup(kPlatA, board) != nullptr, kWait);
        groups->addMembersNew(kPlatA, board, { kUserB }, {});
        QTRY_COMPARE_WITH_TIMEOUT(
            memberStatus(kPlatB, board, kUserB), int(WQ::MEMBER_STATUS_INVITATION), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            memberStatus(kPlatA, board, kUserB), int(WQ::MEMBER_STATUS_INVITATION), kWait);
        // Invited is not joined: the group's messages are not the invited user's yet.
        QVERIFY(!server->groups().group(103)->hasMember(kUserB));

        m_services.platId = kPlatB;
        m_services.self = kUserB;
        auto* dialog = new CWQAddGroupConfirmDialog(board, QStringLiteral("董事会 Board"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CWQAddGroupConfirmDialog> alive(dialog);
        dialog->show();
        if (accepts)
            dialog->acceptButton()->click();
        else
            dialog->rejectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, kWait);
        QVERIFY(m_services.boxes.isEmpty());
        if (accepts) {
            QCOMPARE(memberStatus(kPlatB, board, kUserB), int(WQ::MEMBER_STATUS_NORMAL));
            QTRY_COMPARE_WITH_TIMEOUT(
                memberStatus(kPlatA, board, kUserB), int(WQ::MEMBER_STATUS_NORMAL), kWait);
            QVERIFY(server->groups().group(103)->hasMember(kUserB));
        } else {
            QVERIFY(!storedGroup(kPlatB, board));
            QTRY_COMPARE_WITH_TIMEOUT(memberStatus(kPlatA, board, kUserB), -1, kWait);
            QVERIFY(!server->groups().group(103)->hasMember(kUserB));
        }
        // The invitation is answered once: another answer is refused and told.
        auto* again = new CWQAddGroupConfirmDialog(board, QStringLiteral("董事会 Board"));
        again->setAttribute(Qt::WA_DeleteOnClose);
        again->show();
        again->acceptButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_services.boxes.size(), 1, kWait);
        delete again;
    }

    // Departments chosen with people bring their members: into a new group, into a group
    // that has members already, and into a conference.
    void chosenDepartmentsBringTheirMembers()
    {
        const auto department = [](int id) {
            return QVariantMap { { QStringLiteral("groupId"), QString::number(id) },
                { QStringLiteral("name"), QStringLiteral("department") }, { QStringLiteral("type"), 2 },
                { QStringLiteral("orgId"), CWQBuilder::instance()->getOrgId(kPlatA) },
                { QStringLiteral("orgType"), 0 } };
        };
        auto* groups = CWQBuilder::instance()->module<CWQModuleReqConvGroup>();
        // 财务部 Finance (5) holds 10012 to 10014.
        groups->addMembersNew(kPlatA, kGroup, {}, { department(5) });
        QTRY_VERIFY_WITH_TIMEOUT(
            memberIds(kPlatA, kGroup).contains(QStringLiteral("10014@local.vokara")), kWait);
        for (const char* user : { "10012@local.vokara", "10013@local.vokara" })
            QVERIFY(memberIds(kPlatA, kGroup).contains(QLatin1String(user)));
        // 研发部 R&D (2) holds 10001 and 10004 to 10006, and 设计组 Design (7) below it.
        groups->createConvgroupNew(
            kPlatA, QStringLiteral("R&D all"), 3, QString(), { kUserB, kUserA }, { department(2) });
        QTRY_COMPARE_WITH_TIMEOUT(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE).size(), 1, kWait);
        const QString made = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE)
                                 .first()
                                 .map.value(QStringLiteral("dialogId"))
                                 .toString();
        QStringList members = memberIds(kPlatA, made);
        members.sort();
        QCOMPARE(members.join(QLatin1Char(' ')),
            QStringLiteral("10001@local.vokara 10002@local.vokara 10004@local.vokara 10005@local.vokara "
                           "10006@local.vokara 10016@local.vokara 10017@local.vokara 10018@local.vokara"));
        // 人事部 People (6) holds 10015 and 10019.
        CWQBuilder::instance()->module<CWQModuleReqAudio>()->createAudioCon(kPlatA, QStringLiteral("People"),
            QString(), { QVariantMap { { QStringLiteral("userUniId"), kUserA } } }, { department(6) });
        QTRY_COMPARE_WITH_TIMEOUT(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON).size(), 1, kWait);
        const QList<const CWQLocalConferences::Conference*> running
            = m_server->server()->conferences().ofGroup(0);
        QCOMPARE(running.size(), 1);
        QStringList called;
        for (const CWQLocalConferences::Member& member : running.first()->members)
            called << member.userUniId;
        called.sort();
        QCOMPARE(called.join(QLatin1Char(' ')),
            QStringLiteral("10001@local.vokara 10015@local.vokara 10019@local.vokara"));
    }

    // An answer the server refuses keeps the dialog open and says so.
    void aRefusedInvitationAnswerIsShown()
    {
        auto* dialog
            = new CWQAddGroupConfirmDialog(QStringLiteral("Qun-999999@local.vokara"), QStringLiteral("x"));
        QPointer<CWQAddGroupConfirmDialog> alive(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        m_services.boxes.clear();
        dialog->acceptButton()->click();
        QVERIFY(!dialog->acceptButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED).first().code == 0, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_services.boxes.size(), 1, kWait);
        QVERIFY(alive);
        QVERIFY(dialog->acceptButton()->isEnabled());
        delete dialog;
    }

    // An answer to an invitation always ends: one that comes after the user switched
    // platforms, and one that never leaves (its platform gone) within the bound a request
    // takes to fail.
    void anInvitationAnswerAlwaysEnds_data()
    {
        QTest::addColumn<quint64>("sendFrom");
        QTest::addColumn<quint64>("switchTo");
        QTest::addColumn<bool>("serverText");
        QTest::newRow("platform switched") << kPlatA << kPlatB << true;
        QTest::newRow("never sent") << quint64(4242) << quint64(4242) << false;
    }

    void anInvitationAnswerAlwaysEnds()
    {
        QFETCH(quint64, sendFrom);
        QFETCH(quint64, switchTo);
        QFETCH(bool, serverText);
        m_services.platId = sendFrom;
        CWQAddGroupConfirmDialog dialog(QStringLiteral("Qun-999999@local.vokara"), QStringLiteral("x"));
        dialog.show();
        m_services.boxes.clear();
        dialog.acceptButton()->click();
        QVERIFY(!dialog.acceptButton()->isEnabled());
        m_services.platId = switchTo;
        QTRY_COMPARE_WITH_TIMEOUT(m_services.boxes.size(), 1, kWait);
        QVERIFY(dialog.acceptButton()->isEnabled());
        QVERIFY(dialog.rejectButton()->isEnabled());
        QCOMPARE(
            m_services.boxes.first().text != QStringLiteral("The answer could not be sent."), serverText);
        if (serverText)
            QVERIFY(!m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED).isEmpty());
    }
};

VK_TEST_MAIN(TestGroupMembership)
#include "tst_groupmembership_e2e.moc"
