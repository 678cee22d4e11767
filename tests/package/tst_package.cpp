// The Debian package as a user's desktop meets it: its files pass the desktop's own
// validators and lintian, it installs into a scratch root and is removed without leaving a
// file, and the installed client, started from there under an X server of the test's own,
// shows its sign-in window. The package is made by scripts/package (scripts/test makes it
// and sets VK_REQUIRE_PACKAGE, so a missing one fails there instead of skipping).
#include "../shell/XvfbServer.h"
#include "support/VkTest.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The desktop entry, metainfo file and icons all carry this base name, so every path to them is
// built from it; the binary, package and window class use plain "vokara" instead.
const QString kAppId = QStringLiteral("org.vokara.Vokara");

// exitCode keeps its -1 unless the program ended normally, so a check against 0 also catches a
// crash, a time-out or a program that is not installed.
struct Run {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends, allowing 10 seconds to start and 240 to finish. On either
// time-out, or when the program cannot be started, the output names the program instead of holding
// what it printed.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // readAll() below reads standard output only; merging brings error text into it, so a failed
    // check can print the tool's own complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(10000) || !process.waitForFinished(240000)) {
        result.output = program + QStringLiteral(": did not run to its end");
        return result;
    }
    // After a crash exitCode() means nothing, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Every file below root, relative to it.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Hidden and System add dot files and broken symbolic links, which would otherwise slip
    // through the checks. Folders are not listed, so an empty one goes unseen here.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The iterator gives no fixed order; sorting keeps failure messages the same from run to run.
    files.sort();
    return files;
}

// The id is the hexadecimal text xwininfo prints, ready to be passed back to it; the geometry is
// in screen coordinates, as the screen grab needs.
struct TopWindow {
    QString id;
    QRect geometry;
};

// The viewable top-level windows of the X server whose class is the client's.
QList<TopWindow> clientWindows(const QString& display)
{
    QList<TopWindow> windows;
    // The listing gives ids and classes but not whether a window is shown, so each match is asked
    // about in a second call. If xwininfo fails, nothing matches and the list is empty, which a
    // waiting caller takes as "not yet".
    const Run tree = run(QStringLiteral("xwininfo"), { QStringLiteral("-display"), display,
                                                       QStringLiteral("-root"), QStringLiteral("-children") });
    // A line such as 0x400007 "Title": ("vokara" "vokara") 800x600+0+0, indented, matches and
    // captures 0x400007. The opening parenthesis ties the name to the class, so a title containing
    // "vokara" does not count.
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) .*\\(\"vokara\""));
    for (const QString& line : tree.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = child.match(line);
        if (!m.hasMatch())
            continue;
        // A window can vanish between the two calls; its output then has no map state and it is
        // skipped like an unmapped one.
        const Run info = run(QStringLiteral("xwininfo"), { QStringLiteral("-display"), display,
                                                           QStringLiteral("-id"), m.captured(1) });
        if (!info.output.contains(QLatin1String("Map State: IsViewable")))
            continue;
        // Reads the integer after a label: "Width: 800" gives 800, and positions may be negative.
        // Matching is case-sensitive, so "Width" does not hit "Border width". A label that is
        // absent gives 0.
        auto number = [&](const char* label) {
            const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info.output).captured(1).toInt();
        };
        windows << TopWindow { m.captured(1),
            QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                number("Height")) };
    }
    return windows;
}

} // namespace

// initTestCase finds and unpacks the package once; the tests after it share m_deb and m_unpacked
// and do not depend on each other's results.
class TestPackage : public QObject {
    Q_OBJECT

    QString m_deb;
    // Holds the package's file tree for the whole run and is deleted with the test object; the
    // client is started from here.
    QTemporaryDir m_unpacked;
    // Owned by main and null when no X server started, in which case the window test skips itself.
    XvfbServer* m_xvfb = nullptr;

public:
    explicit TestPackage(XvfbServer* xvfb)
        : m_xvfb(xvfb)
    {
    }

private slots:
    void initTestCase()
    {
        // The version in the pattern keeps a package of another version, left in the same folder,
        // from being tested by mistake.
        const QStringList debs = QDir(QStringLiteral(VK_PACKAGE_DIR))
                                     .entryList({ QStringLiteral("vokara_" VK_VERSION "_*.deb") }, QDir::Files);
        if (debs.isEmpty()) {
            if (qEnvironmentVariableIsSet("VK_REQUIRE_PACKAGE"))
                QFAIL("no package in " VK_PACKAGE_DIR);
            // A skip or failure in initTestCase keeps QtTest from running the other tests, so none
            // of them has to check for a missing package.
            QSKIP("no package built: scripts/package makes it");
        }
        m_deb = QStringLiteral(VK_PACKAGE_DIR "/") + debs.first();
        // Extracting with -x writes the files alone: no maintainer script runs and the host's
        // package database is untouched.
        const Run unpack = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), m_deb, m_unpacked.path() });
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    }

    // Nothing outside the prefix, and each file where the desktop looks for it.
    void holdsTheDeliveryUnderUsr()
    {
        const QStringList files = filesBelow(m_unpacked.path());
        for (const QString& file : files)
            QVERIFY2(file.startsWith(QLatin1String("usr/")), qPrintable(file));
        // VK_LIB_ARCH is joined to "vokara/" without a separator, so it must be empty or end in a
        // slash. Files beyond this list are allowed as long as they are under usr.
        const QStringList expected = {
            QStringLiteral("usr/bin/vokara"),
            QStringLiteral("usr/bin/vokara-terminator"),
            QStringLiteral("usr/lib/" VK_LIB_ARCH "vokara/vokara-features.so"),
            QStringLiteral("usr/share/applications/") + kAppId + QStringLiteral(".desktop"),
            QStringLiteral("usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"),
            QStringLiteral("usr/share/man/man1/vokara.1.gz"),
            QStringLiteral("usr/share/man/man1/vokara-terminator.1.gz"),
            QStringLiteral("usr/share/doc/vokara/copyright"),
            QStringLiteral("usr/share/doc/vokara/changelog.gz"),
        };
        for (const QString& file : expected)
            QVERIFY2(files.contains(file), qPrintable(file));
        // An icon that is missing or unreadable loads as a null image of size 0x0, so it fails the
        // same comparison as one of the wrong size. For 16 the folder is hicolor/16x16/apps.
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 }) {
            const QString icon = QStringLiteral("%1/usr/share/icons/hicolor/%2x%2/apps/%3.png")
                                     .arg(m_unpacked.path())
                                     .arg(size)
                                     .arg(kAppId);
            QCOMPARE(QImage(icon).size(), QSize(size, size));
        }
    }

    void passesTheValidators_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << "desktop-file-validate"
                                       << QStringList { QStringLiteral("usr/share/applications/") + kAppId
                                              + QStringLiteral(".desktop") };
        // Without --no-net the result would depend on whether the links in the metainfo can be
        // reached.
        QTest::newRow("appstream") << "appstreamcli"
                                   << QStringList { QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          QStringLiteral("usr/share/metainfo/") + kAppId
                                              + QStringLiteral(".metainfo.xml") };
    }

    void passesTheValidators()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // The data rows name files relative to the package; the "usr/" prefix marks which
        // arguments to turn into absolute paths, while words such as "validate" pass unchanged.
        for (QString& argument : arguments) {
            if (argument.startsWith(QLatin1String("usr/")))
                argument = m_unpacked.filePath(argument);
        }
        // A validator that is not installed gives -1 and fails the row rather than skipping it.
        const Run check = run(program, arguments);
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        // desktop-file-validate also exits 0 on hints; none is expected.
        QVERIFY2(!check.output.contains(QLatin1String("error:")), qPrintable(check.output));
    }

    // No error, and no hardening gap: lintian names the latter only among its hints.
    void lintianFindsNoErrorNorHardeningGap()
    {
        // Limit 0 lifts the cap on how often one tag is shown, and --display-info adds the "I:"
        // lines, without which the hardening check below would miss tags of that level.
        const Run lint = run(QStringLiteral("lintian"),
            { QStringLiteral("--tag-display-limit"), QStringLiteral("0"), QStringLiteral("--display-info"), m_deb });
        const QStringList lines = lint.output.split(QLatin1Char('\n'));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^E: "))).isEmpty(), qPrintable(lint.output));
        // Matches lines such as "I: vokara: hardening-no-pie"; other warnings and hints are let
        // through.
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^[EWI]: \\S+: hardening-"))).isEmpty(),
            qPrintable(lint.output));
    }

    void installsAndRemovesWithoutLeftovers()
    {
        QTemporaryDir root;
        // dpkg keeps its database under the given root, so the scratch root needs these folders
        // and a status file; an empty one means that no package is installed yet.
        for (const char* folder : { "var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers" })
            QVERIFY(QDir().mkpath(root.filePath(QLatin1String(folder))));
        QFile status(root.filePath(QStringLiteral("var/lib/dpkg/status")));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();
        // The scratch root has none of the libraries; the host's satisfy the client.
        const QStringList dpkg = { QStringLiteral("--root=") + root.path(), QStringLiteral("--log=/dev/null"),
            QStringLiteral("--force-depends"), QStringLiteral("--force-not-root") };
        // Install and removal share the same options and root, so the removal finds the database
        // the install wrote. --force-depends goes on despite unmet dependencies, and
        // --force-not-root lets an ordinary user run dpkg.
        const Run install = run(QStringLiteral("dpkg"), dpkg + QStringList { QStringLiteral("-i"), m_deb });
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("usr/bin/vokara"))).isExecutable());
        const Run remove = run(QStringLiteral("dpkg"), dpkg + QStringList { QStringLiteral("-r"), QStringLiteral("vokara") });
        QVERIFY2(remove.exitCode == 0, qPrintable(remove.output));
        QStringList left = filesBelow(root.path());
        // filter() keeps what matches, so the negative lookahead drops dpkg's own database, such
        // as var/lib/dpkg/status, and keeps a leftover such as usr/bin/vokara.
        left = left.filter(QRegularExpression(QStringLiteral("^(?!var/lib/dpkg/)")));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        // filesBelow does not report empty folders, so a bare folder tree left under usr is caught
        // here.
        QVERIFY(!QDir(root.filePath(QStringLiteral("usr"))).exists());
    }

    // Started from where it is installed, with a home of its own: the sign-in window is
    // painted, and a start-with-the-session entry left by an older location follows it.
    void installedClientShowsItsSignInWindow()
    {
        if (!m_xvfb)
            QSKIP("Xvfb did not start");
        QTemporaryDir home;
        const QString autostart = home.filePath(QStringLiteral(".config/autostart/vokara.desktop"));
        QVERIFY(QDir().mkpath(QFileInfo(autostart).absolutePath()));
        QFile entry(autostart);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The Exec path does not exist, so the entry can only name the installed client at the end
        // if the client rewrote it.
        entry.write("[Desktop Entry]\nType=Application\nName=vokara\nExec=\"/nowhere/build/app/vokara\"\n");
        entry.close();
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("run"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
        // The XDG base directory specification wants the runtime folder open to its owner alone,
        // mode 0700.
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These folders must agree with the autostart entry written above and the log path read
        // below, or the test would look where the client does not write.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        // The single-instance socket lives in the temporary folder: this one is the test's.
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("DISPLAY"), m_xvfb->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString program = m_unpacked.filePath(QStringLiteral("usr/bin/vokara"));
        // Declared after home, so when a failed check returns early the client is ended by its
        // destructor before its folders are deleted.
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(program, QStringList());
        QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));

        QList<TopWindow> windows;
        // The wait also ends when the client stops, so a failed start is reported by the next
        // check instead of by a time-out.
        QVERIFY(VkTest::waitUntil([&] {
            windows = clientWindows(m_xvfb->display());
            return !windows.isEmpty() || client.state() == QProcess::NotRunning;
        }));
        QVERIFY2(!windows.isEmpty(), "the installed client ended without a window");
        const TopWindow window = windows.first();
        QVERIFY2(window.geometry.width() > 200 && window.geometry.height() > 200,
            qPrintable(QStringLiteral("window %1 %2x%3").arg(window.id).arg(window.geometry.width()).arg(window.geometry.height())));

        // Painted from the screen, as a user sees it: no black body, more than one colour.
        QImage shot;
        QVERIFY(VkTest::waitUntil([&] {
            // Window 0 is the whole screen, so the rectangle is in the root coordinates
            // clientWindows returned. It works because main put this process on the same X server.
            shot = QGuiApplication::primaryScreen()->grabWindow(0, window.geometry.x(), window.geometry.y(),
                window.geometry.width(), window.geometry.height()).toImage().convertToFormat(QImage::Format_RGB32);
            int black = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 2) {
                for (int x = 0; x < shot.width(); x += 2) {
                    const QRgb pixel = shot.pixel(x, y);
                    black += qGray(pixel) < 16;
                    colours.insert(pixel);
                }
            }
            // Every second pixel is sampled both ways: an 800x600 window gives 400 x 300 = 120000
            // samples, of which fewer than 15000, one eighth, may be nearly black. A null grab has
            // no colours and is tried again.
            return colours.size() > 16 && black * 8 < (shot.width() / 2) * (shot.height() / 2);
        }));
        const QString shots = QStringLiteral(VK_PACKAGE_DIR "/screenshots");
        QDir().mkpath(shots);
        QVERIFY(shot.save(shots + QStringLiteral("/signin.png")));

        // The windows after the sign-in come from the installed feature module.
        const QString log = home.filePath(QStringLiteral(".local/share/vokara/vokara.log"));
        // The file is opened afresh on each call because the client is still writing it; while it
        // does not exist yet the text is empty and the wait goes on.
        const auto logText = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QVERIFY(VkTest::waitUntil([&] { return logText().contains(QStringLiteral("feature module installed:")); }));
        // The full path shows that the module came from the unpacked package and not from another
        // copy on the machine.
        QVERIFY(logText().contains(m_unpacked.filePath(QStringLiteral("usr/lib/" VK_LIB_ARCH "vokara/vokara-features.so"))));

        QFile moved(autostart);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        // The line breaks on both sides make the whole line match: the quoted path and nothing
        // after it.
        QVERIFY2(QString::fromUtf8(moved.readAll()).contains(QStringLiteral("\nExec=\"%1\"\n").arg(program)),
            "the start-with-the-session entry does not name the installed client");

        client.kill();
        client.waitForFinished(10000);
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    XvfbServer xvfb;
    const bool haveX = xvfb.start(QStringLiteral("1280x800x24"));
    // Qt reads both variables when the application object is constructed, so they are set before
    // it. Without an X server, the offscreen platform still lets the file, validator and dpkg
    // tests run.
    if (haveX) {
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    TestPackage test(haveX ? &xvfb : nullptr);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package.moc"
