// The program's windows on a desktop of two monitors, signed in against the local server: the
// main window dragged onto the second monitor (Xinerama heads of a Xephyr) so that it hangs past
// its edge is placed on that monitor; when the monitor on the right goes (the screen of a
// resizable Xephyr shrinks, as RandR tells it), every window left out of reach comes back, the
// box and the card as well. Each row runs in a process of its own on X servers of its own;
// screenshots go to the output folder.
#include "DesktopClient.h"
#include "RowProcess.h"
#include "SignedInPlatform.h"
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include "contacts/CWQPersonalInfoDialog.h"
#include "modules/CWQBuilder.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>

#include <xcb/xcb.h>

namespace {

struct Row {
    const char* name;
    const char* function; // the case of TestMonitorsRow the row runs
    bool twoHeads; // else one RandR screen that loses its right part
    const char* scale; // QT_SCALE_FACTOR
};
const Row kRows[] = {
    { "two monitors side by side", "mainWindowDraggedOntoTheSecondMonitor", true, "1" },
    { "the monitor on the right goes", "windowsOnAMonitorThatGoesComeBack", false, "1" },
    { "the monitor on the right goes, scale 2", "windowsOnAMonitorThatGoesComeBack", false, "2" },
};
const char kRowVariable[] = "VK_MONITORS_ROW";
// The resizable screen: two monitors of 1920 and 1280 device pixels, then the left one alone.
const QSize kBothMonitors(3200, 1200);
const QSize kLeftMonitor(1920, 1200);

XvfbServer* g_host = nullptr;
XvfbServer* g_display = nullptr;

const Row& rowOfThisRun()
{
    return kRows[qBound(0, qEnvironmentVariableIntValue(kRowVariable), int(std::size(kRows)) - 1)];
}

QString outputFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/tst_monitors_output");
    QDir().mkpath(folder);
    return folder;
}

// What the X server shows on the screen (each head of Xinerama is one).
void screenGrab(const QString& name, QScreen* screen = QGuiApplication::primaryScreen())
{
    screen->grabWindow(0).save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Gives the nested server's window on the host that size: its screen follows.
bool resizeNestedScreen(const QSize& size)
{
    xcb_connection_t* connection = xcb_connect(g_host->display().toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    bool resized = false;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_geometry_reply_t* geometry
                = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            if (geometry && geometry->width == kBothMonitors.width()) {
                const uint32_t values[] = { uint32_t(size.width()), uint32_t(size.height()) };
                // Checked: done once it returns, before the connection closes.
                xcb_generic_error_t* error = xcb_request_check(connection,
                    xcb_configure_window_checked(
                        connection, children[i], XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
                resized = !error;
                std::free(error);
            }
            std::free(geometry);
        }
    }
    std::free(tree);
    xcb_disconnect(connection);
    if (!resized)
        return false;
    // Xephyr tells its clients of the new size once its outputs are asked for, as a desktop's
    // display settings do when a monitor goes.
    QProcess query;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), g_display->display());
    query.setProcessEnvironment(environment);
    query.start(QStringLiteral("xrandr"), { QStringLiteral("--query") });
    return query.waitForFinished(20000) && query.exitStatus() == QProcess::NormalExit;
}

// Whether the whole window lies on one screen.
bool wholeOnAScreen(const QWidget* window)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(window->geometry()))
            return true;
    return false;
}

} // namespace

class TestMonitorsRow : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;

    CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }

    void signIn()
    {
        prepareDesktopClient(m_fixture);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(deamon()->startUp());
        QVERIFY(SignedInPlatform::start(*m_fixture));
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(deamon()->mainWindow()));
    }

private slots:
    void initTestCase()
    {
        if (!g_display)
            QSKIP("needs Xvfb and Xephyr");
        signIn();
    }
    void cleanupTestCase()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        m_fixture.reset();
    }

    // Dragged by its title onto the second monitor so far that it hangs past that monitor's
    // right edge, the main window takes the minimum size centred on that monitor.
    void mainWindowDraggedOntoTheSecondMonitor()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QScreen* second = screens.at(1);
        QVERIFY(second->geometry().left() > 0);
        QWidget* main = deamon()->mainWindow();
        XtestMouse mouse(g_display->display());
        const QPoint grip = mouse.onScreen(main, QPoint(main->width() / 2, 20));
        const QPoint target = second->geometry().topLeft() + QPoint(500, 300) + QPoint(main->width() / 2, 20);
        mouse.moveTo(grip);
        mouse.press();
        for (int step = 1; step <= 10; ++step)
            mouse.moveTo(grip + (target - grip) * step / 10);
        mouse.release();
        const QRect available = second->availableGeometry();
        QRect expected(QPoint(), QSize(qMin(850, available.width()), qMin(590, available.height())));
        expected.moveTopLeft(available.topLeft()
            + QPoint(
                (available.width() - expected.width()) / 2, (available.height() - expected.height()) / 2));
        VkTest::waitUntil([&] {
            return main->geometry() == expected && mouse.onScreen(main, QPoint()) == expected.topLeft();
        });
        screenGrab(QStringLiteral("main-window-on-the-second-monitor"), second);
        QVERIFY2(main->geometry() == expected,
            qPrintable(QStringLiteral("at %1, belongs at %2").arg(text(main->geometry()), text(expected))));
        QCOMPARE(mouse.onScreen(main, QPoint()), expected.topLeft());
        QCOMPARE(main->screen(), second);
    }

    // The main window, a box with nobody to own it and the personal card stand on the monitor on
    // the right when it goes: each comes back whole on the one left, the main window centred.
    void windowsOnAMonitorThatGoesComeBack()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const int onTheRight = int(kLeftMonitor.width() / screen->devicePixelRatio());
        QWidget* main = deamon()->mainWindow();
        main->move(onTheRight + 100, 100);
        QPointer<CWQMessageBoxDialog> box
            = CWQAsk::inform(nullptr, QStringLiteral("您的账号已在其他设备登录"), main, {});
        QVERIFY(QTest::qWaitForWindowExposed(box));
        box->move(onTheRight + 400, 300);
        CWQShellHooks::instance().showPersonalCard(CWQBuilder::instance()->getCurrentUserUniId());
        QPointer<QWidget> card = CWQPersonalInfoDialog::instance();
        QVERIFY(card && QTest::qWaitForWindowExposed(card));
        card->move(onTheRight + 200, 150);
        const QList<QPointer<QWidget>> windows { main, box.data(), card };
        QVERIFY(VkTest::waitUntil([&] {
            return std::all_of(
                windows.begin(), windows.end(), [&](QWidget* w) { return w->x() > onTheRight; });
        }));
        screenGrab(
            QStringLiteral("scale-%1-before-the-monitor-goes").arg(QLatin1String(rowOfThisRun().scale)));

        QVERIFY(resizeNestedScreen(kLeftMonitor));
        QVERIFY(VkTest::waitUntil([&] { return screen->geometry().width() == onTheRight; }));
        VkTest::waitUntil([&] {
            return std::all_of(
                windows.begin(), windows.end(), [](QWidget* w) { return w && wholeOnAScreen(w); });
        });
        screenGrab(
            QStringLiteral("scale-%1-after-the-monitor-went").arg(QLatin1String(rowOfThisRun().scale)));
        for (QWidget* window : windows) {
            QVERIFY(window && window->isVisible());
            QVERIFY2(wholeOnAScreen(window),
                qPrintable(QStringLiteral("%1 at %2 on %3")
                               .arg(window->metaObject()->className(), text(window->geometry()),
                                   text(screen->geometry()))));
        }
        const QRect available = screen->availableGeometry();
        QCOMPARE(main->geometry().center().x(), available.center().x());
        XtestMouse mouse(g_display->display());
        QCOMPARE(mouse.onScreen(box, QPoint()),
            (QPointF(box->geometry().topLeft()) * screen->devicePixelRatio()).toPoint());
        box->close();
        card->close();
    }
};

class TestMonitors : public QObject {
    Q_OBJECT

private slots:
    void eachRowInAProcessOfItsOwn_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(kRows)); ++row)
            QTest::newRow(kRows[row].name) << row;
    }
    void eachRowInAProcessOfItsOwn()
    {
        QFETCH(int, row);
        runRowProcess(kRowVariable, row, { QString::fromLatin1(kRows[row].function) });
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    if (!qEnvironmentVariableIsSet(kRowVariable)) {
        QCoreApplication app(argc, argv);
        TestMonitors test;
        return QTest::qExec(&test, argc, argv);
    }
    const Row& row = rowOfThisRun();
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_SCALE_FACTOR", row.scale);
    XvfbServer host;
    XvfbServer nested;
    QStringList arguments;
    if (row.twoHeads)
        arguments << QStringLiteral("+xinerama") << QStringLiteral("-extension") << QStringLiteral("RANDR")
                  << QStringLiteral("-screen") << QStringLiteral("1280x1024+0+0") << QStringLiteral("-screen")
                  << QStringLiteral("1024x768+1280+0");
    else
        arguments << QStringLiteral("-resizeable") << QStringLiteral("-screen")
                  << QStringLiteral("%1x%2").arg(kBothMonitors.width()).arg(kBothMonitors.height());
    const bool up
        = host.start(QStringLiteral("3300x1300x24")) && nested.startNested(host.display(), arguments);
    g_host = &host;
    g_display = &nested;
    if (up) {
        qputenv("DISPLAY", g_display->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else {
        g_display = nullptr;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    QTEST_SET_MAIN_SOURCE_PATH
    TestMonitorsRow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitors.moc"
