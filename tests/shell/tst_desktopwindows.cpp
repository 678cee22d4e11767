// The main window on a real X desktop of the test's own, signed in against the local server,
// driven by real input (XTEST): where it opens under a window manager (openbox) and where Qt
// thinks it is; Escape where nothing could bring a minimised window back; the window hidden
// into a tray that goes away. The windows of a session at each scale of the table below, each
// run in a process of its own on a screen of its own. Screenshots of the screen go to the
// test's output folder.
#include "DesktopClient.h"
#include "FakeSystemTray.h"
#include "RowProcess.h"
#include "SignedInPlatform.h"
#include "XcbTest.h"
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include "contacts/CWQContactsSubsystem.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/CWQQRCodeSubsystem.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "platform/desktop/NativeWindow.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/CWQSysSettingsDialog.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <functional>
#include <iterator>
#include <memory>

namespace {

XvfbServer* g_xvfb = nullptr;

// How the desktop scales the screen for one run of the session's windows: Qt's scale factor,
// Qt's scale taken from the screen's resolution, or the program's own scale from it.
struct ScaleRow {
    const char* name;
    const char* screen;
    int dpi;
    const char* qtVariable; // set to 1 or 2 as the row says; none for the program's own scale
    const char* qtValue;
};
const ScaleRow kScaleRows[] = {
    { "scale 1", "1280x800x24", 96, nullptr, nullptr },
    { "Qt scale factor 2", "2560x1600x24", 96, "QT_SCALE_FACTOR", "2" },
    { "192 dpi, Qt's screen scale", "2560x1600x24", 192, "QT_AUTO_SCREEN_SCALE_FACTOR", "1" },
    { "192 dpi, the program's own scale", "2560x1600x24", 192, nullptr, nullptr },
};
// Names the row a child process of this test runs.
const char kScaleRowVariable[] = "VK_DESKTOP_SCALE_ROW";

const ScaleRow& scaleRowOfThisRun()
{
    const int row = qEnvironmentVariableIntValue(kScaleRowVariable);
    return kScaleRows[qBound(0, row, int(std::size(kScaleRows)) - 1)];
}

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

// Where the X server has the window, in its device pixels (what xwininfo shows).
QRect onXScreen(QWidget* window)
{
    xcb_connection_t* connection = xcb_connect(g_xvfb->display().toLatin1().constData(), nullptr);
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* size
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    const QRect rect = place && size ? QRect(place->dst_x, place->dst_y, size->width, size->height) : QRect();
    std::free(place);
    std::free(size);
    xcb_disconnect(connection);
    return rect;
}

// Whether the window manager maps a window that asks (in a frame of its own). It takes its
// selection before it does, and drops what a window asked meanwhile: the probe asks again until
// it is framed.
bool windowManagerMaps()
{
    xcb_connection_t* connection = xcb_connect(g_xvfb->display().toLatin1().constData(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const bool mapped = VkTest::waitUntil([&] {
        xcb_map_window(connection, probe);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, probe), nullptr);
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
        const bool framed = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && tree
            && tree->parent != screen->root;
        std::free(attributes);
        std::free(tree);
        return framed;
    });
    xcb_disconnect(connection);
    return mapped;
}

// Starts openbox on the test's screen; false when it does not come up.
bool startWindowManager(QProcess& openbox)
{
    openbox.setProcessChannelMode(QProcess::ForwardedChannels);
    openbox.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    return openbox.waitForStarted() && VkTest::waitUntil([] { return NativeWindow::canBringBackMinimized(); })
        && windowManagerMaps();
}

} // namespace

// The windows of a session on a screen of one row of the scale table, under openbox: each
// opens whole on the screen where it belongs, and the X server has it where Qt thinks it is.
class TestWindowsAtScale : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;
    QString m_row;

    CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }

    // `window` is shown at `belongs` (Qt's logical pixels, give or take the rounding of a
    // centre), whole on its screen, and the X server has it at that place times the device
    // pixel ratio.
    void placedAt(QWidget* window, const QString& name, const std::function<QRect()>& belongs)
    {
        QVERIFY(window);
        QVERIFY2(QTest::qWaitForWindowExposed(window), qPrintable(name));
        const qreal ratio = window->devicePixelRatioF();
        const auto device = [ratio](const QRect& logical) {
            return QRect(
                (QPointF(logical.topLeft()) * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize());
        };
        const auto near = [](const QPoint& a, const QPoint& b) {
            return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
        };
        // The window manager has its last word on the place once it maps the window.
        VkTest::waitUntil([&] {
            return onXScreen(window) == device(window->geometry())
                && near(window->pos(), belongs().topLeft());
        });
        screenGrab(m_row + QLatin1Char('-') + name);
        const QRect screen = window->screen()->geometry();
        const QRect x = onXScreen(window);
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(near(window->geometry().topLeft(), belongs().topLeft()),
            qPrintable(QStringLiteral("%1 at %2 (the X server: %3); belongs at %4")
                           .arg(name, text(window->geometry()), text(x), text(belongs()))));
        QCOMPARE(x, device(window->geometry()));
        QVERIFY2(device(screen).contains(x),
            qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on the X screen")
                           .arg(name)
                           .arg(x.x())
                           .arg(x.y())
                           .arg(x.width())
                           .arg(x.height())));
    }

    // Centred on the screen's free area.
    static QRect centredOnScreen(const QWidget* window)
    {
        QRect rect(QPoint(), window->size());
        rect.moveCenter(window->screen()->availableGeometry().center());
        return rect;
    }
    // Centred over the main window, moved in to be whole on the screen.
    QRect overTheMainWindow(const QWidget* window)
    {
        QRect rect(QPoint(), window->size());
        rect.moveCenter(deamon()->mainWindow()->geometry().center());
        const QRect area = window->screen()->availableGeometry();
        rect.moveLeft(qMax(area.left(), qMin(rect.left(), area.right() - rect.width() + 1)));
        rect.moveTop(qMax(area.top(), qMin(rect.top(), area.bottom() - rect.height() + 1)));
        return rect;
    }

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("needs an X screen of the test's own");
        m_row = QString::fromLatin1(scaleRowOfThisRun().name);
        m_row.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        prepareDesktopClient(m_fixture);
    }
    void cleanupTestCase()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        m_fixture.reset();
    }

    void windowsOpenWhereTheyBelong()
    {
        QProcess openbox;
        if (!startWindowManager(openbox))
            QSKIP("openbox does not come up");
        QVERIFY(deamon()->startUp());
        placedAt(deamon()->loginWindow(), QStringLiteral("sign-in"),
            [this] { return centredOnScreen(deamon()->loginWindow()); });
        if (QTest::currentTestFailed())
            return;

        QVERIFY(SignedInPlatform::start(*m_fixture));
        QVERIFY(
            VkTest::waitUntil([this] { return deamon()->mainWindow() && !deamon()->loginWindow(); }, 15000));
        QWidget* main = deamon()->mainWindow();
        placedAt(main, QStringLiteral("main-window"), [main] { return centredOnScreen(main); });
        if (QTest::currentTestFailed())
            return;

        QPointer<CWQMessageBoxDialog> question
            = CWQAsk::question(main, QStringLiteral("确定要删除该联系人吗？"), main, {});
        placedAt(question, QStringLiteral("question"), [&] { return overTheMainWindow(question); });
        if (QTest::currentTestFailed())
            return;
        // A question where it belongs is one the user can answer: a click on its button.
        XtestMouse mouse(g_xvfb->display());
        auto* ok = question->findChild<QPushButton*>(QStringLiteral("btnOKBase"));
        QVERIFY(ok && ok->isVisible());
        mouse.click(ok);
        QVERIFY(VkTest::waitUntil([&] { return !question; }));

        CWQShellHooks::instance().showPersonalCard(CWQBuilder::instance()->getCurrentUserUniId());
        QWidget* card = CWQPersonalInfoDialog::instance();
        placedAt(card, QStringLiteral("card"), [&] { return overTheMainWindow(card); });
        if (QTest::currentTestFailed())
            return;
        card->hide();

        CWQShellHooks::instance().showSysSettingsDialog();
        QWidget* settings = CWQSysSettingsDialog::shared();
        placedAt(settings, QStringLiteral("settings"), [&] { return overTheMainWindow(settings); });
        if (QTest::currentTestFailed())
            return;
        settings->close();

        auto* viewer = static_cast<CWQPictureShowDialog*>(deamon()->getPictureShowDialog());
        viewer->setResIDList(QString(), {});
        viewer->show();
        placedAt(viewer, QStringLiteral("picture-viewer"), [&] { return overTheMainWindow(viewer); });
        if (QTest::currentTestFailed())
            return;
        viewer->close();
        openbox.terminate();
        openbox.waitForFinished();
    }
};

class TestDesktopWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;

    CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }
    CWQMainTabWindow* window() { return deamon()->mainWindow(); }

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
        prepareDesktopClient(m_fixture);
    }
    void cleanupTestCase()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        m_fixture.reset();
    }

    // Each row runs the session's windows in a child process on an X screen of its own.
    void windowsOpenWhereTheyBelongAtEveryScale_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(kScaleRows)); ++row)
            QTest::newRow(kScaleRows[row].name) << row;
    }
    void windowsOpenWhereTheyBelongAtEveryScale()
    {
        QFETCH(int, row);
        runRowProcess(kScaleRowVariable, row);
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
    const bool child = qEnvironmentVariableIsSet(kScaleRowVariable);
    const ScaleRow& row = scaleRowOfThisRun();
    // Scaled by the row alone, never by the desktop the test was started on.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    if (child && row.qtVariable)
        qputenv(row.qtVariable, row.qtValue);
    if (child ? xvfb.start(QString::fromLatin1(row.screen), row.dpi)
              : xvfb.start(QStringLiteral("1280x800x24"))) {
        g_xvfb = &xvfb;
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    VkTest::GuardedApplication app(argc, argv);
    // The program's own scale follows the screen's resolution; every other run is drawn at 96 dpi.
    app.setAttribute(Qt::AA_Use96Dpi, !child);
    app.setQuitOnLastWindowClosed(false);
    QTEST_SET_MAIN_SOURCE_PATH
    if (child) {
        TestWindowsAtScale test;
        return QTest::qExec(&test, argc, argv);
    }
    TestDesktopWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopwindows.moc"
