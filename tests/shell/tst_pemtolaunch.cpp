// The sibling product's launch: the six arguments as a list (recorded by a stand-in launcher),
// one launcher at a time, a new start once it ended, a missing launcher reported, the launcher
// ended with its main window; and the window lookup of other programs on an X display.
#include "SettingsTestSupport.h"
#include "XvfbServer.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/desktop/SiblingLauncher.h"
#include "platform/desktop/X11WindowLookup.h"
#include "records/CWQModelRealServerInfo.h"
#include "shell/CWQPemtoLauncher.h"
#include "shell/CWQShellSettings.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

const quint64 kPlat = 7001;

// A stand-in launcher: appends one line per argument and a separator to the record file,
// then stays (or ends at once with "quick").
QString writeLauncher(const QTemporaryDir& dir, bool stays)
{
    // The two kinds of launcher get different names because the script records to its own path
    // plus ".args"; runs of "quick" never land in the record of "launcher".
    const QString path = dir.filePath(stays ? QStringLiteral("launcher") : QStringLiteral("quick"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // Quoting "$@" keeps each argument whole, blanks and semicolons included, and the brackets
    // make an empty one visible as "[]". The file is only appended to, so a second run adds its
    // lines after those of the first.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$0.args\"; done\n"
                 "echo --- >> \"$0.args\"\n");
    // With exec the sleep takes over the shell's process, so the process id the test watches is
    // the one that stays. Without it, ending the shell could leave the sleep behind.
    script.write(stays ? "exec sleep 60\n" : "exit 0\n");
    script.close();
    // A newly written file has no execute bit, and without one the script could not be started as
    // a program.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

QStringList recorded(const QString& launcher)
{
    QFile file(launcher + QStringLiteral(".args"));
    // The record does not exist until the script first writes to it. An empty list lets callers
    // poll for it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Dropping empty parts removes only the piece after the last line break; an empty argument is
    // recorded as "[]" and stays.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if it does not know the name yet, which a bare X
    // server may not. A failed request gives 0, and the reply is the caller's to free.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

} // namespace

// The tests run in the order they are declared and share the platform, the launcher path setting
// and the script folder. Each one that needs a launcher therefore sets the path first, and one
// that changes the platform puts it back.
class TestPemtoLaunch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The launch call is given only a name, so the account, domain, server and manager flag
        // set up here are what the recorded arguments are compared with. The blank in the server
        // address shows that an argument is not split.
        CWQSettingsGlobal::instance()->load();
        g_uiScale = 1.0;
        CWQModelRealServerInfo info;
        info.uPlatId = kPlat;
        info.orgId = 300;
        info.vokaraDomain = QStringLiteral("plat.vokara");
        info.serverIp = QStringLiteral("127.0.0.1");
        info.serverAttr.pemtowareServer = QStringLiteral("http://pemto.local:8080/a b");
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(info)->_isPemtowareManager = 1;
        builder->setUserUniId(kPlat, QStringLiteral("10001@local.vokara"));
        builder->switchLoginedServer(kPlat);
    }
    void cleanupTestCase() { CWQBuilder::destroy(); }

    void sixArgumentsReachTheLauncherAsAList()
    {
        const QString launcher = writeLauncher(m_dir, true);
        CWQShellSettings::setValue(QStringLiteral("Pemto/launcherPath"), launcher);
        QCOMPARE(CWQPemtoLauncher::launcherPath(), launcher);
        // On the heap, because the test deletes it half way to see the launcher end with it.
        auto* mainWindow = new QWidget;
        CWQPemtoLauncher* pemto = CWQPemtoLauncher::of(mainWindow);
        QCOMPARE(CWQPemtoLauncher::of(mainWindow), pemto);
        QSignalSpy launched(pemto, &CWQPemtoLauncher::launched);
        // A name that a shell would take apart, and an empty one, arrive as they are.
        pemto->launchOrActivate(QStringLiteral("王伟; rm -rf $HOME"));
        // The launcher counts as held as soon as it is asked for, before the start is reported.
        // The wait below needs that report to come later, from the event loop.
        QVERIFY(pemto->isHeld());
        QVERIFY(launched.wait(10000));
        QCOMPARE(launched.first().first().toBool(), true);
        const QStringList expected { "[pemtoware.exe]", "[10001@local.vokara]", "[plat.vokara]",
            "[王伟; rm -rf $HOME]", "[http://pemto.local:8080/a b]", "[1]", "---" };
        // A started script may not have written anything yet, so the record is polled until all
        // seven lines are there: six arguments and the separator.
        QVERIFY(VkTest::waitUntil([&] { return recorded(launcher).size() == expected.size(); }));
        QCOMPARE(recorded(launcher), expected);

        // While it runs, a further request starts nothing.
        pemto->launchOrActivate(QString());
        QCoreApplication::processEvents();
        QCOMPARE(launched.size(), 1);
        QCOMPARE(recorded(launcher).size(), expected.size());

        // The main window's end ends the launcher.
        QFile pidCheck(QStringLiteral("/proc/%1").arg(pemtoPid(pemto)));
        // With no launcher found the id is 0, and /proc/0 does not exist, so this fails rather
        // than letting the check after the delete pass for nothing.
        QVERIFY(pidCheck.exists());
        delete mainWindow;
        // The /proc entry lasts until the ended process has also been collected by its parent,
        // hence the polling.
        QVERIFY(VkTest::waitUntil([&] { return !pidCheck.exists(); }));
    }

    void endedLauncherStartsAgainWithFreshArguments()
    {
        const QString launcher = writeLauncher(m_dir, false);
        CWQShellSettings::setValue(QStringLiteral("Pemto/launcherPath"), launcher);
        QWidget mainWindow;
        CWQPemtoLauncher* pemto = CWQPemtoLauncher::of(&mainWindow);
        pemto->launchOrActivate(QString());
        QVERIFY(VkTest::waitUntil([&] { return !pemto->isHeld(); }, 10000));
        QStringList args = recorded(launcher);
        // One run makes seven lines, indexes 0 to 6: the name is at 3 and the manager flag at 5.
        QCOMPARE(args.size(), 7);
        QCOMPARE(args.at(3), QStringLiteral("[]"));
        // Changed between two starts of the same object, to show that the arguments are put
        // together anew each time.
        CWQBuilder::instance()->getUniPlatManager(kPlat)->_isPemtowareManager = 0;
        pemto->launchOrActivate(QStringLiteral("Anna"));
        // The second run brings the record to 14 lines, its name at 7 + 3 = 10 and its flag at 7 +
        // 5 = 12. The lines can be complete a moment before the process has ended, so both are
        // waited for.
        QVERIFY(
            VkTest::waitUntil([&] { return recorded(launcher).size() == 14 && !pemto->isHeld(); }, 10000));
        args = recorded(launcher);
        QCOMPARE(args.at(10), QStringLiteral("[Anna]"));
        QCOMPARE(args.at(12), QStringLiteral("[0]"));
        CWQBuilder::instance()->getUniPlatManager(kPlat)->_isPemtowareManager = 1;
    }

    void missingLauncherIsReported()
    {
        CWQShellSettings::setValue(
            QStringLiteral("Pemto/launcherPath"), m_dir.filePath(QStringLiteral("absent")));
        QWidget mainWindow;
        CWQPemtoLauncher* pemto = CWQPemtoLauncher::of(&mainWindow);
        pemto->launchOrActivate(QString());
        QCOMPARE(
            SettingsTest::closeNextBox(), QStringLiteral("Vokara software was damaged, please reinstall it"));
        // A failed start must not keep the launcher held, or it would look as if one were still
        // running.
        QVERIFY(!pemto->isHeld());
    }

    void launcherThatNeverStartsIsGivenUp()
    {
        // A missing program is refused at once, without a wait.
        SiblingLauncher launcher;
        QVERIFY(!launcher.start(m_dir.filePath(QStringLiteral("absent")), {}));
        const QString launcherPath = writeLauncher(m_dir, true);
        QSignalSpy failed(&launcher, &SiblingLauncher::failed);
        QSignalSpy started(&launcher, &SiblingLauncher::started);
        // A start limit too short for any program: given up and reported, never left waiting.
        QVERIFY(launcher.start(launcherPath, {}, 0));
        // With a limit of 0 either signal may win, depending on the machine. Both are accepted;
        // only silence for ten seconds fails.
        QVERIFY(VkTest::waitUntil([&] { return !failed.isEmpty() || !started.isEmpty(); }, 10000));
        if (!failed.isEmpty())
            QVERIFY(!launcher.isRunning());
        // If the start did win, the script would sleep on for a minute, so it is ended here.
        launcher.kill(1000);
        QVERIFY(!launcher.isRunning());
    }

    void windowsOfOtherProgramsOnTheDisplay()
    {
        {
            // The lookup is made without any display first: it must answer with nothing found
            // instead of failing.
            qunsetenv("DISPLAY");
            const X11WindowLookup none;
            QVERIFY(!none.hasDisplay());
            QCOMPARE(none.windowByTitle(QStringLiteral("Pemto")), 0u);
            QVERIFY(!none.activate(1));
        }
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP("Xvfb is not available");
        qputenv("DISPLAY", xvfb.display().toLatin1());
        // The test acts as the program and as the window manager's client list.
        int screenNumber = 0;
        // The null name makes xcb take the display from DISPLAY, so the variable has to be set
        // before this.
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        QVERIFY(!xcb_connection_has_error(c));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t windows[2];
        const char* titles[2] = { "Other", "Pemto" };
        const quint32 pids[2] = { 4242, 4343 };
        for (int i = 0; i < 2; ++i) {
            windows[i] = xcb_generate_id(c);
            // The windows are never mapped. The test itself enters them in the root window's
            // client list below, as a window manager would.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, windows[i], screen->root, 0, 0, 100, 100, 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows[i], atom(c, "_NET_WM_NAME"),
                atom(c, "UTF8_STRING"), 8, quint32(std::strlen(titles[i])), titles[i]);
            // Format 32 with a length of 1 means one 32-bit item, which is how xcb reads the
            // quint32 in the array.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows[i], atom(c, "_NET_WM_PID"),
                XCB_ATOM_CARDINAL, 32, 1, &pids[i]);
        }
        // Only the second window gets the hidden state, the mark of a minimized window, so the
        // lookup has one window of each kind to tell apart.
        const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, windows[1], atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &hidden);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_CLIENT_LIST"),
            XCB_ATOM_WINDOW, 32, 2, windows);
        // xcb buffers its requests. Unsent, the client list could still be missing when the lookup
        // asks over a connection of its own.
        xcb_flush(c);

        const X11WindowLookup lookup;
        QVERIFY(lookup.hasDisplay());
        QCOMPARE(lookup.windowOfProcess(4343), windows[1]);
        QCOMPARE(lookup.windowOfProcess(4242), windows[0]);
        QCOMPARE(lookup.windowOfProcess(99), 0u);
        QCOMPARE(lookup.windowByTitle(QStringLiteral("Pemto")), windows[1]);
        // Part of a title is not a match; 0 stands for no window, as with the unknown process
        // above.
        QCOMPARE(lookup.windowByTitle(QStringLiteral("Pem")), 0u);
        QVERIFY(lookup.isMinimized(windows[1]));
        QVERIFY(!lookup.isMinimized(windows[0]));
        QVERIFY(lookup.activate(windows[1]));
        xcb_disconnect(c);
        qunsetenv("DISPLAY");
    }

private:
    // Finds the process through the SiblingLauncher among the children of the given object, and
    // gives 0 when there is none.
    static qint64 pemtoPid(CWQPemtoLauncher* pemto)
    {
        auto* launcher = pemto->findChild<SiblingLauncher*>();
        return launcher ? launcher->processId() : 0;
    }

    // Holds the scripts and their records for all the tests, and is removed with its contents when
    // the test object goes.
    QTemporaryDir m_dir;
};

VK_TEST_MAIN(TestPemtoLaunch)
#include "tst_pemtolaunch.moc"
