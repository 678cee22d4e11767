#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "platform/desktop/NativeWindow.h"
#include "platform/desktop/QxtGlobalShortcut.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQMainWindowHook.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "widgets/WidgetShots.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QRunnable>
#include <QScreen>
#include <QThreadPool>

#include <atomic>

class TestDeamonWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No X display for the hot keys, whatever the machine has.
        qunsetenv("DISPLAY");
        CWQStartup::initResources();
        CWQSettingsGlobal::instance()->load();
        // The sizes below are the unscaled ones.
        g_uiScale = 1.0;
        CWQServiceStartup::install();
        m_deamon = CWQDeamonWidget::instance();
        QVERIFY(m_deamon->testAttribute(Qt::WA_DeleteOnClose));
        // The client's own style sheet, as start-up applies it.
        qApp->setStyleSheet(CWQStartup::styleSheet(g_uiScale));
        CWQShellWidgetServices::install();
        QVERIFY(dynamic_cast<CWQShellWidgetServices*>(CWQWidgetServices::instance()));
        QVERIFY(m_deamon->startUp());
    }

    void signInPhase()
    {
        QVERIFY(m_deamon->loginWindow());
        QCOMPARE(m_deamon->currentWindow(), static_cast<QWidget*>(m_deamon->loginWindow()));
        QVERIFY(m_deamon->loginWindow()->isVisible());
        QVERIFY(WidgetShots::save(m_deamon->loginWindow(), QStringLiteral("login-standin")));
        QVERIFY(!m_deamon->isVisible());
        // The stored sign-in type 0 shows the QR-code page.
        QVERIFY(m_deamon->loginWindow()->qrCodeMode);
        const QList<QAction*> entries = m_deamon->trayIcon()->contextMenu()->actions();
        QStringList texts;
        for (QAction* entry : entries)
            texts << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        QCOMPARE(texts, QStringList({ "Settings", "-", "Main Panel", "-", "Online", "-", "Exit(&x)" }));
        QVERIFY(!entries.at(0)->isVisible());
        QVERIFY(!entries.at(4)->isVisible());
        QCOMPARE(entries.at(4)->toolTip(), QStringLiteral("Reconnect"));
        QCOMPARE(m_deamon->trayIcon()->toolTip(), QStringLiteral("VokChat"));
        QVERIFY(!m_deamon->trayIcon()->icon().isNull());
    }

    void trayAndHotKeyNotify()
    {
        NotifySpy refresh(&CWQNotifyCenter::notifyRefresh);
        m_deamon->onTrayIconActivated(QSystemTrayIcon::Trigger);
        m_deamon->onTrayIconActivated(QSystemTrayIcon::MiddleClick);
        m_deamon->onChatListOpenActivated();
        QCOMPARE(refresh.count(), 2);
        QCOMPARE(refresh.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_TRAYICON_ACTIVED);
        QVERIFY(refresh.at(0).at(4).toMap().isEmpty());
        QCOMPARE(refresh.at(1).at(4).toMap().value(QStringLiteral("shortCut")), QVariant(true));
        // Without an X display the hot keys stay unregistered and the controller goes on.
        QVERIFY(!m_deamon->screenShortcut()->isRegistered());
        QVERIFY(!m_deamon->setScreenShotcut());
    }

    void handOverBeforeAnyPlatformStoresTheId()
    {
        m_deamon->onReceiveWeb(QStringLiteral("dialogId=42"));
        QCOMPARE(m_deamon->getChatDialogId(), QStringLiteral("42"));
        // Without an id the window only comes forward; the stored id stays.
        m_deamon->onReceiveWeb(QStringLiteral("dialogId="));
        QCOMPARE(m_deamon->getChatDialogId(), QStringLiteral("42"));
    }

    void unreadAlert()
    {
        const QString ownTitle = m_deamon->loginWindow()->windowTitle();
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        m_deamon->startUnreadBlink(
            QStringLiteral("Alice"), QString(), QStringLiteral(":/images/chat_persional.png"), false);
        QVERIFY(m_deamon->isBlinking());
        QCOMPARE(m_deamon->loginWindow()->windowTitle(), QStringLiteral("Alice"));
        QVERIFY(ownTitle != QStringLiteral("Alice"));
        // The tray alternates between the picture and nothing.
        m_deamon->onTrayIconTimer();
        const bool firstBlank = m_deamon->trayIcon()->icon().isNull();
        m_deamon->onTrayIconTimer();
        QCOMPARE(m_deamon->trayIcon()->icon().isNull(), !firstBlank);
        m_deamon->setUnreadCount(5);
        QVERIFY(m_deamon->isBlinking());
        m_deamon->setUnreadCount(0);
        QVERIFY(!m_deamon->isBlinking());
        QVERIFY(!m_deamon->trayIcon()->icon().isNull());
        // Looked at, the window has its own title again, also after a second flash.
        m_deamon->startUnreadBlink(
            QStringLiteral("Bob"), QString(), QStringLiteral(":/images/chat_persional.png"), false);
        m_deamon->loginWindow()->activateWindow();
        QTRY_VERIFY(m_deamon->loginWindow()->isActiveWindow());
        QCOMPARE(m_deamon->loginWindow()->windowTitle(), ownTitle);
    }

    void saveNeverLosesTheTarget()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.png"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old picture");
        old.close();
        // The source cannot be copied: no path, and the old file is still whole.
        QCOMPARE(
            CWQDeamonWidget::saveChosenFile(folder.filePath(QStringLiteral("missing.png")), target, true),
            QString());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old picture"));
        old.close();

        const QString source = folder.filePath(QStringLiteral("new.png"));
        QFile fresh(source);
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        fresh.write("new picture");
        fresh.close();
        QCOMPARE(CWQDeamonWidget::saveChosenFile(source, target, true), target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("new picture"));
        // The folder is remembered with its slash and proposed for the next save of any file.
        QCOMPARE(CWQSettingsGlobal::instance()->getSaveAsDocPath(), folder.path() + QLatin1Char('/'));
        QCOMPARE(CWQDeamonWidget::proposedSavePath(QStringLiteral("/tmp/a.png"), true),
            folder.filePath(QStringLiteral("a.png")));
        QVERIFY(CWQDeamonWidget::proposedSavePath(QStringLiteral("/tmp/a.png"), false)
                    .endsWith(QStringLiteral("/a.png")));
        // bSaveNow false: the caller writes; only the folder is remembered.
        QCOMPARE(CWQDeamonWidget::saveChosenFile(source, QStringLiteral("/elsewhere/b.png"), false),
            QStringLiteral("/elsewhere/b.png"));
        QCOMPARE(CWQSettingsGlobal::instance()->getSaveAsDocPath(), QStringLiteral("/elsewhere/"));
    }

    void openDialogForms()
    {
        QCOMPARE(CWQDeamonWidget::openFileFilter(1), QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
        QCOMPARE(CWQDeamonWidget::openFileFilter(0), QStringLiteral("All Files(*)"));
        QCOMPARE(CWQDeamonWidget::openFileFilter(7), QString());
        QCOMPARE(
            CWQDeamonWidget::returnedPath(QStringLiteral("/x/b.png")), QStringLiteral("file:///x/b.png"));
    }

    void captionHitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("hit");
        QTest::newRow("caption") << QPoint(5, 5) << int(CWQMainWindowHook::HitCaption);
        QTest::newRow("logo") << QPoint(20, 10) << int(CWQMainWindowHook::HitClient);
        QTest::newRow("below the strip") << QPoint(400, 44) << int(CWQMainWindowHook::HitClient);
        QTest::newRow("last strip row") << QPoint(400, 43) << int(CWQMainWindowHook::HitCaption);
        QTest::newRow("buttons left") << QPoint(819, 15) << int(CWQMainWindowHook::HitClient);
        QTest::newRow("buttons right") << QPoint(889, 27) << int(CWQMainWindowHook::HitClient);
        QTest::newRow("left of buttons") << QPoint(818, 20) << int(CWQMainWindowHook::HitCaption);
        QTest::newRow("below buttons") << QPoint(850, 28) << int(CWQMainWindowHook::HitCaption);
    }

    void captionHitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(int, hit);
        QCOMPARE(int(CWQMainWindowHook::hitTest(point, 900, 42)), hit);
    }

    void windowSizes()
    {
        QCOMPARE(CWQMainWindowHook::minimumSizeFor(QSize(1920, 1040)), QSize(850, 590));
        QCOMPARE(CWQMainWindowHook::minimumSizeFor(QSize(800, 500)), QSize(800, 500));
        // Moved to a screen it no longer fits: the minimum size, centred.
        QCOMPARE(CWQMainWindowHook::fitToScreen(QRect(100, 100, 1200, 700), QRect(0, 0, 1366, 728)),
            QRect(258, 69, 850, 590));
        QCOMPARE(CWQMainWindowHook::fitToScreen(QRect(10, 10, 900, 600), QRect(0, 0, 1366, 728)),
            QRect(10, 10, 900, 600));
        // On a second screen, from that screen's origin.
        QCOMPARE(CWQMainWindowHook::fitToScreen(QRect(1900, 300, 900, 600), QRect(1366, 40, 1024, 728)),
            QRect(1453, 109, 850, 590));
        // Brought back: the current window at the minimum size where it does not fit, any other
        // window kept as it is where it fits, else limited to the area.
        QCOMPARE(CWQMainWindowHook::broughtBack(QRect(3000, 10, 1200, 700), QRect(0, 40, 1024, 728), true),
            QRect(87, 109, 850, 590));
        QCOMPARE(CWQMainWindowHook::broughtBack(QRect(3000, 10, 300, 157), QRect(0, 40, 1024, 728), false),
            QRect(362, 325, 300, 157));
        QCOMPARE(CWQMainWindowHook::broughtBack(QRect(3000, 10, 1200, 700), QRect(0, 40, 1024, 728), false),
            QRect(0, 54, 1024, 700));
    }

    void invitationOfAnOuterContact()
    {
        int runs = 0;
        CWQShellHooks::instance().runSendInviteDialog = [&runs] { ++runs; };
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, 0, QString());
        // Another platform's notification is not ours.
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            77, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, 0, QString());
        CWQShellHooks::instance().runSendInviteDialog = nullptr;
        QCOMPARE(runs, 1);

        // A refusal shows the server's text in the message box, as plain text.
        CWQNotifyCenter::instance()->wqNotifyRefresh(CWQRegistryLink::currentUPlatId(),
            WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, 3, QStringLiteral("<b>not</b> allowed"));
        QPointer<CWQMessageBoxDialog> box;
        QTRY_VERIFY((box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget())));
        QCOMPARE(box->messageLabel()->text(), QStringLiteral("<b>not</b> allowed"));
        QCOMPARE(box->messageLabel()->textFormat(), Qt::PlainText);
        box->reject();
        QTRY_VERIFY(box.isNull());
    }

    void networkProxy()
    {
        m_deamon->setNetworkProxy(WQ::HttpProxy, QStringLiteral("proxy.example"), 8080, QString(), QString());
        QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy.hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(proxy.port(), quint16(8080));
        QVERIFY(proxy.user().isEmpty());
        m_deamon->setNetworkProxy(
            WQ::Socks5Proxy, QStringLiteral("s"), 1080, QStringLiteral("u"), QStringLiteral("p"));
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
        QCOMPARE(QNetworkProxy::applicationProxy().user(), QStringLiteral("u"));
        for (int type : { int(WQ::DefaultProxy), int(WQ::HttpCachingProxy) }) {
            m_deamon->setNetworkProxy(type, QStringLiteral("h"), 1, QString(), QString());
            QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        }
        // Stored type 0: start-up leaves the application proxy as it is.
        m_deamon->setNetworkProxy(WQ::HttpProxy, QStringLiteral("kept"), 3128, QString(), QString());
        CWQSettingsGlobal::instance()->setProxyType(0);
        CWQStartup::applyStoredProxy();
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("kept"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void roundRegion()
    {
        const QRegion region = NativeWindow::roundedRegion(QRect(3, 3, 355, 495), 20, 20);
        QVERIFY(region.contains(QPoint(180, 250)));
        QVERIFY(region.contains(QPoint(13, 3)));
        QVERIFY(region.contains(QPoint(3, 13)));
        // The corners are cut off.
        QVERIFY(!region.contains(QPoint(3, 3)));
        QVERIFY(!region.contains(QPoint(357, 497)));
        QVERIFY(!region.contains(QPoint(357, 3)));
        QVERIFY(!region.contains(QPoint(2, 100)));
        QVERIFY(region.boundingRect() == QRect(3, 3, 355, 495));
    }

    void mainWindowPlacement_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariantMap>("attributes");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("geometry");
        const auto attr = [](int w, int h, int visibility) {
            return QVariantMap { { "x", 30 }, { "y", 40 }, { "width", w }, { "height", h },
                { "visibility", visibility } };
        };
        QTest::newRow("first window") << 1.0 << false << QVariantMap() << false << QRect(258, 69, 850, 590);
        QTest::newRow("first window at scale 2")
            << 2.0 << false << QVariantMap() << false << QRect(0, 0, 1366, 728);
        QTest::newRow("successor of a maximised one") << 1.0 << true << attr(900, 600, 2) << true << QRect();
        QTest::newRow("maximised and minimised: not exactly maximised")
            << 1.0 << true << attr(900, 600, 3) << false << QRect(30, 40, 900, 600);
        QTest::newRow("900 x 600 keeps its geometry")
            << 1.0 << true << attr(900, 600, 0) << false << QRect(30, 40, 900, 600);
        QTest::newRow("as large as the area") << 1.0 << true << attr(1366, 728, 0) << true << QRect();
    }

    void mainWindowPlacement()
    {
        QFETCH(double, scale);
        QFETCH(bool, stored);
        QFETCH(QVariantMap, attributes);
        QFETCH(bool, maximized);
        QFETCH(QRect, geometry);
        g_uiScale = scale;
        const CWQMainWindowHook::Placement place
            = CWQMainWindowHook::placement(stored, attributes, QSize(1366, 728));
        g_uiScale = 1.0;
        QCOMPARE(place.maximized, maximized);
        QCOMPARE(place.geometry, geometry);
    }

    void loadOkSwitchesToTheMainWindow()
    {
        QPointer<CWQLogin> login = m_deamon->loginWindow();
        NotifySpy refresh(&CWQNotifyCenter::notifyRefresh);
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(m_deamon->mainWindow());
        QVERIFY(CWQRegistryLink::mainWinShowed());
        QVERIFY(!m_deamon->loginWindow());
        // The sign-in window closed quietly: no exit notification.
        QVERIFY(VkTest::waitUntil([&] { return deleted(login); }));
        for (const QList<QVariant>& call : refresh)
            QVERIFY(call.at(1).value<WQNR::NOTIFY_TYPE>() != WQNR::NOTIFY_REFRESH_MENU_EXIT);
        CWQMainTabWindow* main = m_deamon->mainWindow();
        QVERIFY(main->isVisible());
        QVERIFY(WidgetShots::save(main, QStringLiteral("main-standin")));
        QVERIFY(!main->m_escapeCloses);
        // The offscreen screen (800 x 600) is smaller than 850 x 590 allows.
        const QSize available = main->screen()->availableSize();
        QCOMPARE(main->minimumSize(), CWQMainWindowHook::minimumSizeFor(available));
        QVERIFY(main->findChild<CWQMainWindowHook*>());
        const QList<QAction*> entries = m_deamon->trayIcon()->contextMenu()->actions();
        QVERIFY(entries.at(0)->isVisible());
        QVERIFY(!entries.at(4)->isVisible());
        // A second load notification changes nothing.
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QCOMPARE(m_deamon->mainWindow(), main);
    }

    // The caption strip moves the main window and a double click there maximises and
    // restores it, also without a window manager; the press lands on whatever child lies
    // there and reaches the window as a real press does.
    void titleStripMovesAndMaximises()
    {
        CWQMainTabWindow* main = m_deamon->mainWindow();
        QVERIFY(main);
        main->showNormal();
        main->move(20, 30);
        const QPoint strip(main->width() / 2, main->titleHeight() / 2);
        QWidget* target = main->childAt(strip);
        if (!target)
            target = main;
        auto send = [target](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
            const QPoint local = target->mapFrom(target->window(), at);
            QMouseEvent event(type, local, target->mapToGlobal(local),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        const QPoint before = main->pos();
        send(QEvent::MouseButtonPress, strip, Qt::LeftButton);
        send(QEvent::MouseMove, strip + QPoint(30, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, strip + QPoint(30, 20), Qt::NoButton);
        QTRY_COMPARE(main->pos(), before + QPoint(30, 20));
        send(QEvent::MouseButtonPress, strip, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, strip, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, strip, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, strip, Qt::NoButton);
        QTRY_VERIFY(main->isMaximized());
        send(QEvent::MouseButtonDblClick, strip, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, strip, Qt::NoButton);
        QTRY_VERIFY(!main->isMaximized());
    }

    // After a forced sign-out the next main window takes the last main window's place,
    // not the sign-in window's.
    void signOutKeepsTheMainWindowPlace()
    {
        CWQMainTabWindow* main = m_deamon->mainWindow();
        QVERIFY(main);
        main->showNormal();
        main->move(13, 17);
        const QRect place = main->geometry();
        m_deamon->returnToSignIn(QStringLiteral("signed in elsewhere"));
        QVERIFY(m_deamon->loginWindow());
        QVERIFY(m_deamon->loginWindow()->geometry() != place);
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(m_deamon->mainWindow());
        const QVariantMap stored = CWQSettingsGlobal::instance()->getMainWinAttr().toMap();
        QCOMPARE(QRect(stored.value(QStringLiteral("x")).toInt(), stored.value(QStringLiteral("y")).toInt(),
                     stored.value(QStringLiteral("width")).toInt(),
                     stored.value(QStringLiteral("height")).toInt()),
            place);
    }

    // A forced sign-out leaves nothing of the account on screen: the picture viewer and the
    // capture window go with the main window.
    void signOutClosesTheAccountsViewers()
    {
        QVERIFY(m_deamon->mainWindow());
        CWQShellHooks& hooks = CWQShellHooks::instance();
        const CWQShellHooks installed = hooks;
        hooks.createPictureShowDialog = [] { return new QWidget; };
        hooks.createScreenCaptureWidget = [] {
            auto* capture = new QWidget;
            capture->setObjectName(QStringLiteral("capture"));
            return capture;
        };
        hooks.startCapture = [](QWidget* capture, QWidget*, Qt::WindowStates) { capture->show(); };
        QPointer<QWidget> viewer = m_deamon->getPictureShowDialog();
        viewer->show();
        m_deamon->onScreenshotShortcutActivated();
        QPointer<QWidget> capture;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("capture"))
                capture = window;
        QVERIFY(capture && capture->isVisible());
        m_deamon->returnToSignIn(QStringLiteral("signed in elsewhere"));
        QVERIFY(m_deamon->loginWindow());
        QVERIFY(!viewer->isVisible());
        QVERIFY(!capture->isVisible());
        QTRY_VERIFY(viewer.isNull() && capture.isNull());
        hooks = installed;
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(m_deamon->mainWindow());
    }

    // The account's own windows (its cards, editors) go at a forced sign-out, at once, while
    // the server's box is read; at the return to the sign-in window; at the sign-in of the
    // next account; and at the exit below.
    void theAccountsWindowsGoWithIt()
    {
        QVERIFY(m_deamon->mainWindow());
        QPointer<QWidget> card = accountWindow();
        CWQNotifyCenter::instance()->wqNotifyRefresh(CWQRegistryLink::currentUPlatId(),
            WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT, 0, QString(),
            { { QStringLiteral("reason"), QStringLiteral("signed in elsewhere") } });
        QVERIFY(!card || !card->isVisible());
        QVERIFY(VkTest::waitUntil([&] { return deleted(card); }));
        QPointer<CWQMessageBoxDialog> box;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<CWQMessageBoxDialog*>(window); shown && shown->isVisible())
                box = shown;
        QVERIFY(box);
        QPointer<QWidget> editor = accountWindow();
        box->accept();
        QTRY_VERIFY(m_deamon->loginWindow() && !m_deamon->mainWindow());
        QVERIFY(VkTest::waitUntil([&] { return deleted(editor); }));
        QPointer<QWidget> leftover = accountWindow();
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(m_deamon->mainWindow());
        QVERIFY(VkTest::waitUntil([&] { return deleted(leftover); }));
    }

    // Last: the exit sequence ends the controller.
    void exitWaitsForPoolTasks()
    {
        QPointer<QWidget> card = accountWindow();
        std::atomic<bool> finished { false };
        QThreadPool::globalInstance()->start(QRunnable::create([&finished] {
            QThread::msleep(300);
            finished = true;
        }));
        QPointer<CWQDeamonWidget> deamon = m_deamon;
        // The other subsystems' shared objects go after the pool's tasks ended.
        QStringList released;
        CWQShellHooks& hooks = CWQShellHooks::instance();
        hooks.deleteContactHoverCard = [&] { released << QStringLiteral("hover card"); };
        hooks.releasePdfLibrary
            = [&] { released << (finished ? QStringLiteral("pdf") : QStringLiteral("pdf early")); };
        hooks.deleteClipBoardInfo = [&] { released << QStringLiteral("clipboard"); };
        // The picture decodes too, before the platforms and the caches they read go.
        hooks.endPictureLoaders
            = [&] { released << (finished ? QStringLiteral("pictures") : QStringLiteral("pictures early")); };
        NotifySpy refresh(&CWQNotifyCenter::notifyRefresh);
        m_deamon->onMenuExit();
        hooks = CWQShellHooks();
        QVERIFY(finished);
        QCOMPARE(released, QStringList({ "hover card", "pictures", "pdf", "clipboard" }));
        QVERIFY(CWQRegistryLink::quitStatus());
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(refresh.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_MAINWINDOWQUIT);
        QVERIFY(!m_deamon->mainWindow());
        QVERIFY(!m_deamon->trayIcon());
        // Notifications after the exit no longer reach the controller.
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(!m_deamon->mainWindow());
        QVERIFY(VkTest::waitUntil([&] { return deleted(deamon); }));
        QVERIFY(!CWQDeamonWidget::existingInstance());
        QVERIFY(card.isNull());

        // After the loop: the registry ends, and nothing of the shell brings it back.
        CWQStartup::shutDown();
        QVERIFY(!CWQBuilder::exists());
        QCOMPARE(CWQRegistryLink::currentUPlatId(), quint64(0));
        QVERIFY(CWQRegistryLink::quitStatus());
        CWQRegistryLink::autoLoginOthers();
        CWQRegistryLink::queryUpdatePackage(QStringLiteral("reqTagTimer"));
        QVERIFY(!CWQBuilder::exists());
    }

private:
    // A window of the signed-in account, on screen.
    static QPointer<QWidget> accountWindow()
    {
        auto* window = new QWidget;
        CWQAccountWindows::add(window);
        window->show();
        return window;
    }

    // Deferred deletes run only from an event loop of their own level.
    template <typename T> static bool deleted(const QPointer<T>& object)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    }

    CWQDeamonWidget* m_deamon = nullptr;
};

VK_TEST_MAIN(TestDeamonWidget)
#include "tst_deamonwidget.moc"
