// The main window on a real X desktop of the test's own, signed in against the local server,
// driven by real input (XTEST): where it opens under a window manager (openbox) and where Qt
// thinks it is; Escape where nothing could bring a minimised window back; the window hidden
// into a tray that goes away. Screenshots of the screen go to the test's output folder.
#include "FakeSystemTray.h"
#include "SignedInPlatform.h"
#include "XcbTest.h"
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQQRCodeSubsystem.h"
#include "modules/CWQServiceStartup.h"
#include "platform/desktop/NativeWindow.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

XvfbServer* g_xvfb = nullptr;

QString outputFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/tst_desktopwindows_output");
    QDir().mkpath(folder);
    return folder;
}

// The whole screen as the X server shows it.
QImage screenGrab(const QString& name)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    image.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// Whether the X server shows the window (mapped and viewable), whatever Qt thinks.
bool viewable(QWidget* window)
{
    xcb_connection_t* connection = xcb_connect(g_xvfb->display().toLatin1().constData(), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(connection,
        xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->winId())), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_disconnect(connection);
    return shown;
}

} // namespace

class TestDesktopWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;

    CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }
    CWQMainTabWindow* window() { return deamon()->mainWindow(); }

    // Starts openbox on the test's screen; false when it does not come up.
    static bool startWindowManager(QProcess& openbox)
    {
        openbox.setProcessChannelMode(QProcess::ForwardedChannels);
        openbox.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        return openbox.waitForStarted()
            && VkTest::waitUntil([] { return NativeWindow::canBringBackMinimized(); });
    }
    static void stopWindowManager(QProcess& openbox)
    {
        openbox.terminate();
        openbox.waitForFinished();
        QVERIFY(VkTest::waitUntil([] { return !NativeWindow::canBringBackMinimized(); }));
    }

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("needs an X screen of the test's own");
        CWQStartup::initResources();
        LocalServerFixture::prepareClientSettings();
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
        CWQStartup::installTranslators(qApp);
        CWQStartup::loadSupplementMap();
        CWQServiceStartup::install();
        CWQShellWidgetServices::install();
        CWQQRCodeSubsystem::install();
        CWQDocumentsSubsystem::install();
        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->error()));
        CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
        CWQSettingsGlobal::instance()->setServerPort(m_fixture->port(), false);
        CWQSettingsGlobal::instance()->setAlertWhenClose(false);
        CWQSettingsGlobal::instance()->setExitWhenClose(false);
    }
    void cleanupTestCase()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        m_fixture.reset();
    }

    // The first main window of a run opens, under a window manager, where Qt places it: centred
    // on the screen, placed before it maps, and what Qt knows of it is where the X server has
    // it. A drag of its title then moves it by the drag, not by its offset.
    void mainWindowIsWhereQtThinks()
    {
        QProcess openbox;
        if (!startWindowManager(openbox))
            QSKIP("openbox does not come up");
        QVERIFY(deamon()->startUp());
        QVERIFY(deamon()->loginWindow()->isVisible());
        QVERIFY(SignedInPlatform::start(*m_fixture));
        QVERIFY(VkTest::waitUntil([this] { return window() && window()->isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(VkTest::waitUntil([this] { return !deamon()->loginWindow(); }));
        XtestMouse mouse(g_xvfb->display());
        const auto placed = [&] { return mouse.onScreen(window(), QPoint()); };
        const QRect available = window()->screen()->availableGeometry();
        QRect expected(QPoint(), window()->size());
        expected.moveCenter(available.center());
        // The window manager has its last word on the place once it maps the window.
        VkTest::waitUntil([&] { return placed() == expected.topLeft(); });
        screenGrab(QStringLiteral("main-window-placed"));
        QCOMPARE(placed(), expected.topLeft());
        QCOMPARE(window()->geometry().topLeft(), placed());
        QCOMPARE(window()->mapToGlobal(QPoint()), placed());

        // A drag of the title strip moves the window by the drag, Qt's idea along with it.
        const QPoint from = placed() + QPoint(window()->width() / 2, 20);
        mouse.moveTo(from);
        mouse.press();
        for (int step = 1; step <= 5; ++step)
            mouse.moveTo(from + QPoint(20 * step, 10 * step));
        mouse.release();
        const QPoint moved = expected.topLeft() + QPoint(100, 50);
        VkTest::waitUntil([&] { return placed() == moved && window()->geometry().topLeft() == moved; });
        screenGrab(QStringLiteral("main-window-dragged"));
        QCOMPARE(placed(), moved);
        QCOMPARE(window()->geometry().topLeft(), moved);

        // Where the window manager can bring it back, the second Escape minimises the window.
        QApplication::setActiveWindow(window());
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(window()->isMinimized());
        window()->showNormal();
        stopWindowManager(openbox);
    }

    // Without a window manager and a tray nothing could bring a minimised window back: the
    // second Escape (the first leaves the field typed in) leaves the window on screen.
    void escapeKeepsAWindowNothingCouldBringBack()
    {
        QVERIFY(window());
        QVERIFY(!CWQDeamonWidget::isTrayIconDocked());
        QVERIFY(!NativeWindow::canBringBackMinimized());
        window()->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QApplication::setActiveWindow(window());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(window()->isVisible());
        QVERIFY(!window()->isMinimized());
        QVERIFY(VkTest::waitUntil([this] { return viewable(window()); }));
        screenGrab(QStringLiteral("main-window-after-escape"));
    }

    // The window hidden into the tray by its close button comes back when the tray goes away
    // (the panel ended): without the tray nothing would show it again.
    void trayLeavingShowsTheHiddenWindow()
    {
        QVERIFY(window());
        auto tray = std::make_unique<FakeSystemTray>(g_xvfb->display());
        QVERIFY(VkTest::waitUntil([] { return CWQDeamonWidget::isTrayIconDocked(); }));
        XtestMouse mouse(g_xvfb->display());
        auto* close = window()->findChild<QPushButton*>(QStringLiteral("btnClose"));
        QVERIFY(close && close->isVisible());
        mouse.click(mouse.onScreen(close, close->rect().center()));
        QVERIFY(VkTest::waitUntil([this] { return !window()->isVisible() && !viewable(window()); }));
        screenGrab(QStringLiteral("main-window-in-the-tray"));

        tray.reset();
        QVERIFY(VkTest::waitUntil([this] { return window()->isVisible() && viewable(window()); }));
        QVERIFY(!window()->isMinimized());
        QVERIFY(!CWQDeamonWidget::isTrayIconDocked());
        screenGrab(QStringLiteral("main-window-back-from-the-tray"));
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    XvfbServer xvfb;
    if (xvfb.start(QStringLiteral("1280x800x24"))) {
        g_xvfb = &xvfb;
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestDesktopWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopwindows.moc"
