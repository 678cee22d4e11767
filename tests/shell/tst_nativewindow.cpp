// The X window services on Qt's own display, drawn at Qt scale factor 2: they answer about the
// display Qt was given (not DISPLAY) and count in Qt's logical pixels.
#include "XcbTest.h"
#include "XvfbServer.h"
#include "support/VkTest.h"

#include "platform/desktop/NativeWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace {

XvfbServer* g_qtDisplay = nullptr;

// Another X client holding a manager selection of screen 0 (a compositor's, a window manager's)
// for as long as it lives.
class SelectionOwner {
public:
    SelectionOwner(const QString& display, const char* selection)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(
            m_connection, window, XcbTest::atom(m_connection, selection), XCB_CURRENT_TIME);
        XcbTest::sync(m_connection);
    }
    ~SelectionOwner() { xcb_disconnect(m_connection); }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

private:
    xcb_connection_t* m_connection;
};

// Where the X server has the window, in its device pixels.
QPoint devicePlace(QWindow* window)
{
    xcb_connection_t* c = xcb_connect(g_qtDisplay->display().toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window->winId()), root, 0, 0), nullptr);
    const QPoint place = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    xcb_disconnect(c);
    return place;
}

} // namespace

class TestNativeWindow : public QObject {
    Q_OBJECT

    XvfbServer m_elsewhere; // the display DISPLAY names, not Qt's

private slots:
    void initTestCase()
    {
        if (!g_qtDisplay)
            QSKIP("needs an X screen of the test's own");
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QVERIFY(m_elsewhere.start());
        qputenv("DISPLAY", m_elsewhere.display().toLatin1());
    }

    // A compositor and a window manager on the display DISPLAY names are not Qt's; those on
    // Qt's display are.
    void managersAreThoseOfQtsDisplay()
    {
        SelectionOwner otherCompositor(m_elsewhere.display(), "_NET_WM_CM_S0");
        SelectionOwner otherManager(m_elsewhere.display(), "WM_S0");
        QVERIFY(!NativeWindow::hasCompositor());
        QVERIFY(!NativeWindow::canBringBackMinimized());
        {
            SelectionOwner compositor(g_qtDisplay->display(), "_NET_WM_CM_S0");
            SelectionOwner manager(g_qtDisplay->display(), "WM_S0");
            QVERIFY(NativeWindow::hasCompositor());
            QVERIFY(NativeWindow::canBringBackMinimized());
        }
        QVERIFY(!NativeWindow::hasCompositor());
        QVERIFY(!NativeWindow::canBringBackMinimized());
    }

    // The X server counts device pixels; the place comes back in Qt's, as Qt's geometry has it.
    void placeIsInQtsPixels()
    {
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(101, 61, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(VkTest::waitUntil([&] { return devicePlace(window.windowHandle()) == QPoint(202, 122); }));
        QPoint place;
        QVERIFY(NativeWindow::placeOnScreen(window.windowHandle(), &place));
        QCOMPARE(place, QPoint(101, 61));
        QCOMPARE(place, window.geometry().topLeft());
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    qputenv("QT_SCALE_FACTOR", "2");
    XvfbServer xvfb;
    if (xvfb.startForThisProcess(QStringLiteral("1280x800x24")))
        g_qtDisplay = &xvfb;
    VkTest::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNativeWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nativewindow.moc"
