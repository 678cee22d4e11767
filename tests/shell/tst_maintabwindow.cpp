// The main window's pages made through the hooks of the subsystems above the shell, the
// widgets of the conversation list page moved into the window's frame, and the own card.
#include "support/VkTest.h"
#include "widgets/WidgetShots.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "shell/CWQMainTabForms.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQOfflineNotice.h"
#include "shell/CWQPemtoLauncher.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellSettings.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {
// The main window shown at its usual size, for the strip along its foot.
struct StripWindow {
    StripWindow()
    {
        window.resize(850, 590);
        window.show();
    }
    CWQMainTabWindow window;
    const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
};

// A conversations tab as the conversations subsystem makes it, with the widgets the main
// window takes into its frame.
class FakeChatlist : public QWidget {
public:
    FakeChatlist()
    {
        auto make = [](QWidget* w, int width, int height) {
            w->resize(width, height);
            return w;
        };
        parts.unreadBadge = make(new QLabel(QStringLiteral("3")), 18, 14);
        parts.invitationBadge = make(new QLabel(QStringLiteral("1")), 18, 14);
        parts.switchOrg = make(new QPushButton, 16, 12);
        parts.switchOrgBadge = make(new QLabel(QStringLiteral("2")), 14, 14);
        parts.orgName = new QLabel(QStringLiteral("Org of the page"));
        parts.orgName->resize(120, 20);
        parts.scrollToNextUnread = [this] { ++scrolled; };
        parts.unreadInvitationCount = [] { return 4; };
    }
    CWQShellHooks::ChatTabParts parts;
    int scrolled = 0;
};
} // namespace

class TestMainTabWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CWQStartup::initResources();
        CWQSettingsGlobal::instance()->load();
        g_uiScale = 1.0;
        CWQServiceStartup::install();
        CWQShellWidgetServices::install();
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
    }
    void cleanup()
    {
        CWQShellHooks::instance().createChatTab = nullptr;
        CWQShellHooks::instance().chatTabParts = nullptr;
        CWQShellHooks::instance().createContactsTab = nullptr;
        CWQShellHooks::instance().setUnreadInvitationCount = nullptr;
        CWQShellHooks::instance().showContactInvitations = nullptr;
    }

    void withoutHooksPagesAreEmpty()
    {
        CWQMainTabWindow window;
        QVERIFY(window.chatlistTab());
        QCOMPARE(window.ui->stackedWidget->currentWidget(), window.chatlistTab());
        window.on_tabbtnDoc_clicked();
        QVERIFY(window.documentsTab());
        QVERIFY(window.ui->tabbtnDoc->isChecked());
        QVERIFY(!window.ui->tabbtnChat->isChecked());
        QCOMPARE(window.ui->stackedWidget->currentWidget(), window.documentsTab());
        // The window names the organisation itself, at x = 10 of the title bar.
        QLabel* name = window.findChild<QLabel*>(QStringLiteral("lblOrgName"));
        QVERIFY(name);
        QCOMPARE(name->x(), 10);
        QCOMPARE(name->height(), 42);
    }

    // The feature module did not load: the pages it would fill and the entries whose hooks stay
    // empty say why instead of doing nothing.
    void withoutTheFeatureModuleTheEntriesSayWhy_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("own card") << "card";
        QTest::newRow("new group") << "create";
    }

    void withoutTheFeatureModuleTheEntriesSayWhy()
    {
        QFETCH(QString, entry);
        const QString why = QStringLiteral(
            "Vokara is not installed completely: /opt/vokara/vokara-features.so could not be loaded. Install "
            "the program again.");
        CWQStartup::setFeaturesMissing(why);
        auto restore = qScopeGuard([] { CWQStartup::setFeaturesMissing(QString()); });
        CWQMainTabWindow window;
        window.resize(900, 600);
        auto* told = window.chatlistTab()->findChild<QLabel*>(QStringLiteral("lblFeaturesMissing"));
        QVERIFY(told);
        QCOMPARE(told->text(), why);
        window.on_tabbtnDoc_clicked();
        QVERIFY(window.documentsTab()->findChild<QLabel*>(QStringLiteral("lblFeaturesMissing")));
        if (entry == QLatin1String("card")) {
            window.on_btnMyHeader_clicked();
        } else {
            QAction action;
            action.setData(0);
            window.onbtnNewAdd_MenuTriggered(&action);
        }
        auto* box = window.findChild<CWQMessageBoxDialog*>();
        QVERIFY(box);
        QCOMPARE(box->messageLabel()->text(), why);
        if (entry == QLatin1String("card")) {
            box->close();
            window.show();
            window.on_tabbtnChat_clicked();
            QVERIFY(WidgetShots::save(&window, QStringLiteral("maintab_features_missing")));
        }
    }

    void hookPagesAndTheirWidgets()
    {
        FakeChatlist* chatlist = nullptr;
        int contactsMade = 0;
        QWidget* contacts = nullptr;
        QWidget* lender = nullptr;
        CWQShellHooks::instance().createChatTab = [&chatlist] { return chatlist = new FakeChatlist; };
        CWQShellHooks::instance().chatTabParts
            = [](QWidget* tab) { return static_cast<FakeChatlist*>(tab)->parts; };
        CWQShellHooks::instance().createContactsTab = [&](QWidget* chatTab) {
            // Handed the window's own conversation tab, which lends it pages.
            lender = chatTab;
            ++contactsMade;
            return contacts = new QWidget;
        };
        QWidget* countedTab = nullptr;
        int counted = -1;
        CWQShellHooks::instance().setUnreadInvitationCount = [&](QWidget* tab, int count) {
            countedTab = tab;
            counted = count;
        };
        CWQMainTabWindow window;
        QCOMPARE(window.chatlistTab(), chatlist);
        QWidget* badge = chatlist->parts.unreadBadge;
        QCOMPARE(badge->parentWidget(), window.ui->tabbtnChat);
        QCOMPARE(badge->pos(), QPoint(40, 12));
        QCOMPARE(badge->size(), QSize(18, 14));
        QCOMPARE(chatlist->parts.invitationBadge->parentWidget(), window.ui->tabbtnOrg);
        QWidget* switchOrg = chatlist->parts.switchOrg;
        QCOMPARE(switchOrg->geometry(), QRect(10, 15, 16, 12));
        QWidget* switchBadge = chatlist->parts.switchOrgBadge;
        // Its centre on the switch button's top-right corner (25, 15), 4 pixels to the right.
        QCOMPARE(switchBadge->pos() + QPoint(7, 7), QPoint(25 + 4, 15));
        QCOMPARE(window.organisationName(), QStringLiteral("Org of the page"));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblOrgName"))->x(), 25 + 1 + 22);

        window.on_tabbtnChat_leftDoubleClicked();
        QCOMPARE(chatlist->scrolled, 1);
        window.on_tabbtnOrg_clicked();
        window.on_tabbtnChat_clicked();
        window.on_tabbtnOrg_clicked();
        QCOMPARE(contactsMade, 1);
        QCOMPARE(window.contactsTab(), contacts);
        QCOMPARE(lender, static_cast<QWidget*>(chatlist));
        QCOMPARE(countedTab, contacts);
        QCOMPARE(counted, 4);

        // The invitation-sent notice's link: the contacts page, asked for its invitations.
        QWidget* invitationsOf = nullptr;
        CWQShellHooks::instance().showContactInvitations = [&](QWidget* tab) { invitationsOf = tab; };
        window.on_tabbtnDoc_clicked();
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        CWQNotifyCenter::instance()->notifyRefresh(current, WQNR::NOTIFY_SHOW_INVITE_DETAIL, 0, QString(),
            QVariantMap { { QStringLiteral("obj"), QStringLiteral("other") } });
        QVERIFY(!invitationsOf);
        CWQNotifyCenter::instance()->notifyRefresh(current, WQNR::NOTIFY_SHOW_INVITE_DETAIL, 0, QString(),
            QVariantMap { { QStringLiteral("obj"), QStringLiteral("invite") } });
        QCOMPARE(invitationsOf, contacts);
        QCOMPARE(window.ui->stackedWidget->currentWidget(), contacts);
        QVERIFY(window.ui->tabbtnOrg->isChecked());
        QVERIFY(!window.ui->tabbtnDoc->isChecked());
        QVERIFY(!window.ui->tabbtnChat->isChecked());
    }

    // Closing to the tray and Escape: with no tray icon docked the window minimises, so the
    // task bar still brings it back. Escape in a field (a search) first only leaves the field.
    void withoutATrayTheWindowMinimises()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->setAlertWhenClose(false);
        settings->setExitWhenClose(false);
        CWQMainTabWindow window;
        window.m_escapeCloses = false;
        auto* search = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(!search->hasFocus());
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        window.showNormal();
        window.onBtnCloseClicked();
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
    }

    void ownCardFromNotifications()
    {
        CWQMainTabWindow window;
        CWQModelCard card;
        card.name = QStringLiteral("王伟");
        card.photoResId = QStringLiteral("photo-1");
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        // Another platform's card changes nothing; a failed reply neither.
        CWQNotifyCenter::instance()->wqNotifyRefresh(current + 1, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 0,
            QString(), { { QStringLiteral("orgCard"), QVariant::fromValue(card) } });
        CWQNotifyCenter::instance()->wqNotifyRefresh(current, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 5,
            QString(), { { QStringLiteral("orgCard"), QVariant::fromValue(card) } });
        QCoreApplication::processEvents();
        QVERIFY(window.ownCard().name.isEmpty());
        CWQNotifyCenter::instance()->wqNotifyRefresh(current, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 0,
            QString(), { { QStringLiteral("orgCard"), QVariant::fromValue(card) } });
        QVERIFY(VkTest::waitUntil([&] { return window.ownCard().name == card.name; }));
        QCOMPARE(window.ui->btnMyHeader->resId(), card.photoResId + QStringLiteral("_96"));
    }

    // While the platform is offline the window says why and what to do, whatever the reason;
    // another platform's connection says nothing here, and the sentence goes once online.
    void offlineNoticeSaysWhy_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("says"); // a part of the sentence
        // The account settings' Logout ends the program: the sentence names what it does.
        QTest::newRow("proxy refused")
            << CWQPtclBase::proxyRefusedText() << "Logout in the account settings closes Vokara";
        QTest::newRow("no answer") << CWQPtclBase::noAnswerText() << "does not answer";
        QTest::newRow("unreachable") << QString() << "cannot be reached";
        QTest::newRow("keyring locked") << CWQPtclBase::proxyPasswordAwaitedText() << "unlock it";
    }
    void offlineNoticeSaysWhy()
    {
        QFETCH(QString, reason);
        QFETCH(QString, says);
        StripWindow shown;
        CWQMainTabWindow& window = shown.window;
        const quint64 current = shown.current;
        CWQNotifyCenter* center = CWQNotifyCenter::instance();
        QLabel* notice = window.offlineNotice();
        QVERIFY(!notice->isVisible());
        center->notifyNetStatus(current + 1, WQ::WQNetUnconnect, reason);
        QCoreApplication::processEvents();
        QVERIFY(!notice->isVisible());
        center->notifyNetStatus(current, WQ::WQNetUnconnect, reason);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(says), qPrintable(notice->text()));
        // One sentence, whole on the window's width.
        QCOMPARE(notice->text().count(QLatin1Char('.')), 1);
        QVERIFY(notice->width() <= window.width());
        QVERIFY(notice->height() >= notice->heightForWidth(notice->width()));
        if (reason == CWQPtclBase::proxyRefusedText())
            QVERIFY(WidgetShots::save(&window, QStringLiteral("maintab_offline_notice")));
        // Trying again, it stays; the platform signed in again, it goes.
        center->notifyNetStatus(current, WQ::WQNetConnecting, QString());
        center->notifyUserStatus(current + 1, WQ::WQUserOnline, QString());
        QCoreApplication::processEvents();
        QVERIFY(notice->isVisible());
        center->notifyUserStatus(current, WQ::WQUserOnline, QString());
        QTRY_VERIFY(!notice->isVisible());
    }

    // A connection kept on a link too slow for the server's answers says so while connected,
    // and withdraws it once the link keeps pace; another reason while connected says nothing.
    void offlineNoticeSaysTheLinkIsTooSlow()
    {
        StripWindow shown;
        const quint64 current = shown.current;
        CWQNotifyCenter* center = CWQNotifyCenter::instance();
        QLabel* notice = shown.window.offlineNotice();
        const QString tooSlow = CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW);
        center->notifyNetStatus(current, WQ::WQNetConnected, tooSlow);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), tooSlow);
        center->notifyNetStatus(current, WQ::WQNetConnected, QString());
        QTRY_VERIFY(!notice->isVisible());
        center->notifyNetStatus(current, WQ::WQNetUnconnect, CWQPtclBase::noAnswerText());
        QTRY_VERIFY(notice->isVisible());
        center->notifyNetStatus(current, WQ::WQNetConnected, QString());
        QCoreApplication::processEvents();
        QVERIFY(notice->isVisible());
    }

    // The start-up and periodic update queries are answered in the window's corner; the about
    // page's answers, failures, no update and the skipped version are not.
    void updateNotice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("needUpdate");
        QTest::addColumn<QString>("versionMin");
        QTest::addColumn<bool>("shown");
        QTest::newRow("start-up") << 0 << "reqTagMainTab" << 1 << "503950" << true;
        QTest::newRow("start-up, skipped version") << 0 << "reqTagMainTab" << 1 << "503940" << true;
        QTest::newRow("periodic") << 0 << "reqTagTimer" << 1 << "503950" << true;
        QTest::newRow("periodic, skipped version") << 0 << "reqTagTimer" << 1 << "503940" << false;
        QTest::newRow("no update") << 0 << "reqTagMainTab" << 0 << "503950" << false;
        QTest::newRow("failed") << 3 << "reqTagMainTab" << 1 << "503950" << false;
        QTest::newRow("about page's") << 0 << "reqTagSysSettings" << 1 << "503950" << false;
    }
    void updateNotice()
    {
        QFETCH(int, status);
        QFETCH(QString, tag);
        QFETCH(int, needUpdate);
        QFETCH(QString, versionMin);
        QFETCH(bool, shown);
        CWQSettingsGlobal::instance()->setIgnoreMinVersion(QStringLiteral("503940"));
        CWQMainTabWindow window;
        window.resize(900, 640);
        window.show();
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        const QVariantMap reply { { "reqTag", tag }, { "needupdate", needUpdate },
            { "url", "http://127.0.0.1/v.run" }, { "desc", QStringLiteral("修复了若干问题") },
            { "versionMajor", "3.9.8" }, { "versionMin", versionMin } };
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            current, WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, status, QString(), reply);
        // A later notification that is handled for certain marks the end of the first one's handling.
        CWQModelCard card;
        card.name = QStringLiteral("end");
        CWQNotifyCenter::instance()->wqNotifyRefresh(current, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 0,
            QString(), { { QStringLiteral("orgCard"), QVariant::fromValue(card) } });
        QVERIFY(VkTest::waitUntil([&] { return window.ownCard().name == card.name; }));
        CWQUpdateInfoWidget* notice = window.updateInfoPanel();
        QCOMPARE(notice != nullptr && notice->isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(notice->versionMin, versionMin);
        QVERIFY(notice->txtUpdateInfo->toPlainText().contains(QStringLiteral("修复了若干问题")));
        // In the lower right corner, 30 pixels from both edges.
        QTRY_COMPARE_WITH_TIMEOUT(notice->geometry().bottomRight() + QPoint(1, 1),
            QPoint(window.width() - 30, window.height() - 30), 60000);
        window.resize(1000, 700);
        QTRY_COMPARE_WITH_TIMEOUT(
            notice->geometry().bottomRight() + QPoint(1, 1), QPoint(1000 - 30, 700 - 30), 60000);
        if (tag == QLatin1String("reqTagTimer"))
            QVERIFY(WidgetShots::save(&window, QStringLiteral("maintab_update_notice")));
    }

    // An offer the user closed is not made again for that version while the client runs, by
    // either query; a newer version is offered.
    void closedOfferIsNotRepeated()
    {
        CWQSettingsGlobal::instance()->setIgnoreMinVersion(QString());
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        auto offer = [current](CWQMainTabWindow& window, const char* tag, const QString& versionMin) {
            CWQNotifyCenter::instance()->wqNotifyRefresh(current, WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0,
                QString(),
                { { "reqTag", tag }, { "needupdate", 1 }, { "versionMajor", "3.9.9" },
                    { "versionMin", versionMin } });
            CWQUpdateInfoWidget* notice = window.updateInfoPanel();
            return notice && notice->isVisible() ? notice : nullptr;
        };
        CWQMainTabWindow window;
        window.show();
        CWQUpdateInfoWidget* notice = offer(window, "reqTagTimer", QStringLiteral("503990"));
        QVERIFY(notice);
        QTest::mouseClick(notice->btnUpdateInfoCancel, Qt::LeftButton);
        QVERIFY(!offer(window, "reqTagTimer", QStringLiteral("503990")));
        // A window made at a later sign-in of the same run does not offer it either.
        CWQMainTabWindow later;
        later.show();
        QVERIFY(!offer(later, "reqTagMainTab", QStringLiteral("503990")));
        QVERIFY(offer(later, "reqTagTimer", QStringLiteral("503991")));
    }

    // The answer to a launch request starts the sibling product; the sign-in's own query does not.
    void pemtoManagerAnswerLaunches()
    {
        QTemporaryDir dir;
        const QString launcher = dir.filePath(QStringLiteral("launcher"));
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 30\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        CWQShellSettings::setValue(QStringLiteral("Pemto/launcherPath"), launcher);

        CWQMainTabWindow window;
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        CWQNotifyCenter::instance()->wqNotifyRefresh(current,
            WQNR::NOTIFY_REFRESH_ORG_QUERY_PEMTOWARE_MANAGER, 0, QString(),
            { { QStringLiteral("sync"), true } });
        QVERIFY(!CWQPemtoLauncher::of(&window)->isHeld());
        CWQNotifyCenter::instance()->wqNotifyRefresh(current,
            WQNR::NOTIFY_REFRESH_ORG_QUERY_PEMTOWARE_MANAGER, 0, QString(),
            { { QStringLiteral("sync"), false } });
        QVERIFY(CWQPemtoLauncher::of(&window)->isHeld());
    }
};

VK_TEST_MAIN(TestMainTabWindow)
#include "tst_maintabwindow.moc"
