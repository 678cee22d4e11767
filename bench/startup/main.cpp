// Start-up benchmark, under an X server of its own and, where GNOME Keyring is installed, a
// session bus of its own with the keyring unlocked on it, as on a user's desktop.
// 1. The client program, each run in a fresh home: the time from the process start to its
//    sign-in window mapped and painted, found through X (the window's pixels, not a timer
//    of the client), and the client's resident memory at that moment; a bare Qt window is
//    started the same way in alternating pairs, and both ratios are printed. Medians.
// 2. Signing in by password against the local server: the time from pressing "sign in"
//    to the main window's first paint, each run in a child process of its own.
// Goals: sign-in window under 300 ms and 80 MB, and within 1.1x of the bare window in both;
// main window under 1 s after the click.
#include "XvfbServer.h"
#include "support/LocalServerFixture.h"
#include "support/SecretServiceSession.h"
#include "support/VkTest.h"

#include "chat/CWQChatSubsystem.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "protocol/CWQTcpShortConnect.h"
#include "modules/CWQServiceStartup.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQLoginPassword.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 12;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Resident memory of a process in MiB, from /proc.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// A mapped top-level window of the sign-in window's size whose head band is drawn (blue).
bool signInWindowPainted(xcb_connection_t* connection, xcb_window_t root)
{
    xcb_query_tree_reply_t* tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return false;
    bool found = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        const bool sized = geometry && geometry->width >= 300 && geometry->height >= 400;
        const int depth = geometry ? geometry->depth : 0;
        free(geometry);
        if (!sized)
            continue;
        xcb_get_image_reply_t* image = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i], 20, 20, 1, 1, ~0u), nullptr);
        if (image && xcb_get_image_data_length(image) >= 4 && depth >= 24) {
            const uint8_t* pixel = xcb_get_image_data(image); // B, G, R(, A)
            found = pixel[0] > 0x70 && pixel[0] > pixel[2] + 0x20;
        }
        free(image);
    }
    free(tree);
    return found;
}

// Part 1: one start of a program in a fresh home; false when it never showed its window.
bool timeFirstWindow(const QString& program, const QString& display, double& ms, double& rss)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setStandardOutputFile(QProcess::nullDevice());

    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    QElapsedTimer clock;
    clock.start();
    client.start(program, QStringList());
    bool shown = false;
    while (clock.elapsed() < 20000 && client.state() != QProcess::NotRunning) {
        if (signInWindowPainted(connection, root)) {
            ms = clock.nsecsElapsed() / 1e6;
            rss = residentMiB(client.processId());
            shown = true;
            break;
        }
        QThread::usleep(500);
    }
    xcb_disconnect(connection);
    client.terminate();
    if (!client.waitForFinished(5000)) {
        client.kill();
        client.waitForFinished(2000);
    }
    return shown;
}

// The main window's first paint after it was shown.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Part 2, in a child: the local server in-process, the password page filled, then the click.
int signInChild()
{
    VkTest::isolateHome();
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "startup";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The main window with its conversations tab, as the program makes it.
    CWQChatSubsystem::install();
    CWQStartup::initResources();
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->load();
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    app.setStyleSheet(CWQStartup::styleSheet(g_uiScale));
    CWQStartup::installTranslators(&app);
    CWQStartup::loadSupplementMap();
    CWQServiceStartup::install();
    CWQShellWidgetServices::install();

    LocalServerFixture fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(fixture.error()));
        return 2;
    }
    settings->setRsaPublicKey(LocalServerFixture::publicKeyPem());
    settings->setServerIp(QStringLiteral("127.0.0.1"), false);
    settings->setServerPort(fixture.port(), false);
    settings->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
    settings->setLoginMobile(QStringLiteral("13800138000"));

    CWQDeamonWidget* deamon = CWQDeamonWidget::instance();
    if (!deamon->startUp())
        return 2;
    CWQLoginPassword* page = deamon->loginWindow()->passwordPage;
    if (!QTest::qWaitForWindowExposed(deamon->loginWindow())
        || !VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 15000))
        return 2;
    page->ui->edtPwdPwd->setText(QStringLiteral("demo1234"));

    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
    const bool done = VkTest::waitUntil(
        [&] {
            CWQMainTabWindow* window = deamon->mainWindow();
            if (window && !window->property("watched").toBool()) {
                window->setProperty("watched", true);
                window->installEventFilter(&watch);
            }
            return watch.painted;
        },
        15000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!done)
        return 3;
    std::printf("%.1f\n", ms);
    std::fflush(stdout);
    // The figure is out; the client's own end is not measured.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("VK_SOURCE_DIR"))
        qputenv("VK_SOURCE_DIR", VK_SOURCE_DIR_DEFAULT);
    if (argc > 1 && qstrcmp(argv[1], "--sign-in-child") == 0)
        return signInChild();

    QCoreApplication app(argc, argv);
    XvfbServer xvfb;
    if (!xvfb.start()) {
        std::printf("Xvfb is not available: nothing measured.\n");
        return 1;
    }

    // The desktop's session bus and keyring: the client reads its remembered password there.
    VkTest::isolateHome();
    const bool desktop = SecretServiceSession::start();
    std::printf("%s\n",
        desktop ? "session bus with an unlocked GNOME Keyring: yes"
                : "session bus with an unlocked GNOME Keyring: no (dbus-daemon or gnome-keyring-daemon missing)");

    struct Figures {
        QVector<double> times;
        QVector<double> memory;
    };
    const QList<QPair<QString, QString>> programs { { QStringLiteral("bare Qt window"),
                                                        QStringLiteral(VK_BARE_WINDOW) },
        { QStringLiteral("sign-in window"), QStringLiteral(VK_PROGRAM) } };
    QVector<Figures> figures(programs.size());
    for (int run = 0; run < kRuns; ++run) {
        // Alternating pairs, their order turned every run: a machine that grows busier or a
        // cache that warms favours neither.
        for (int k = 0; k < programs.size(); ++k) {
            const int p = run % 2 ? programs.size() - 1 - k : k;
            double ms = 0;
            double rss = 0;
            if (!timeFirstWindow(programs.at(p).second, xvfb.display(), ms, rss)) {
                std::printf("run %d: the %s did not appear\n", run + 1, qPrintable(programs.at(p).first));
                continue;
            }
            figures[p].times << ms;
            figures[p].memory << rss;
            std::printf("run %2d: %-14s painted after %7.1f ms, resident %5.1f MiB\n", run + 1,
                qPrintable(programs.at(p).first), ms, rss);
        }
    }
    const Figures& bare = figures.at(0);
    const Figures& client = figures.at(1);
    std::printf("bare Qt window: median %.1f ms, resident memory median %.1f MiB\n", median(bare.times),
        median(bare.memory));
    std::printf("sign-in window: median %.1f ms (goal < 300), resident memory median %.1f MiB (goal < 80)\n",
        median(client.times), median(client.memory));
    std::printf("sign-in window against the bare window: time %.2fx, memory %.2fx (goal 1.1x or less)\n",
        median(client.times) / std::max(median(bare.times), 1e-9),
        median(client.memory) / std::max(median(bare.memory), 1e-9));

    QVector<double> signIns;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false;*.warning=false"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--sign-in-child") });
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::printf("sign-in run %d failed (exit %d)\n", run + 1, child.exitCode());
            child.kill();
            continue;
        }
        const double ms = child.readAllStandardOutput().trimmed().toDouble();
        signIns << ms;
        std::printf("run %2d: main window painted %7.1f ms after the click\n", run + 1, ms);
    }
    std::printf("main window after the click: median %.1f ms (goal < 1000)\n", median(signIns));
    return 0;
}
