#include "support/VkTest.h"

#include "XvfbServer.h"
#include "support/LocalProxy.h"
#include "support/LocalServerFixture.h"

#include "core/CWQCommon.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "shell/CWQLogHandler.h"
#include "shell/CWQStartup.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QLocalSocket>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Builds with Qt's debug macros give each entry its line and function; others give none
// ("(0:)"). Entries are compared in the second form.
QString withoutSource(QString text)
{
    static const QRegularExpression source(QStringLiteral(" \\(\\d+:[^\\n]*\\)\\n"));
    return text.replace(source, QStringLiteral(" (0:)\n"));
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// True while some process holds the flock on the file.
bool lockHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// One run of the program in a home of its own, offscreen.
class Program {
public:
    explicit Program(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Draws on that X server instead of offscreen.
    void useDisplay(const QString& display)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(env);
    }
    void appendSanitizerOptions(const QString& options)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        const QString current = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            current.isEmpty() ? options : current + QLatin1Char(':') + options);
        m_process.setProcessEnvironment(env);
    }
    void start(const QStringList& arguments = {}, const QString& program = QStringLiteral(VK_PROGRAM))
    {
        m_process.start(program, arguments);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
// The class hints (WM_CLASS, "instance/class") of the windows the X server shows.
QStringList classHintsShown(const QString& display)
{
    QStringList hints;
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t window = xcb_query_tree_children(tree)[i];
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_property_reply_t* property = shown
            ? xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr)
            : nullptr;
        if (property && xcb_get_property_value_length(property) > 0) {
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(property)),
                xcb_get_property_value_length(property));
            QStringList parts;
            for (const QByteArray& part : value.split('\0'))
                if (!part.isEmpty())
                    parts << QString::fromUtf8(part);
            hints << parts.join(QLatin1Char('/'));
        }
        std::free(property);
    }
    std::free(tree);
    xcb_disconnect(c);
    return hints;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CWQStartup::initResources();
        m_home = VkTest::homePath();
        m_data = m_home + QStringLiteral("/.local/share/vokara");
    }

    void conversationArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("dialogId");
        QTest::newRow("program only") << QStringList { "vokara" } << "";
        QTest::newRow("none at all") << QStringList {} << "";
        QTest::newRow("with id") << QStringList { "vokara", "dialogId=42" } << "42";
        QTest::newRow("prefix alone") << QStringList { "vokara", "dialogId=" } << "";
        QTest::newRow("capitals") << QStringList { "vokara", "DIALOGID=42" } << "";
        QTest::newRow("other argument") << QStringList { "vokara", "--x", "dialogId=42" } << "";
    }

    void conversationArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, dialogId);
        QCOMPARE(CWQStartup::conversationArgument(arguments), dialogId);
    }

    void scaledRules_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("rules");
        QTest::newRow("1.0")
            << 1.0
            << "QCheckBox {spacing: 10px;}\n QCheckBox::indicator { width: 16px; height: 16px;}\n"
               "QComboBox:down-arrow{width: 12px; height: 7px;}\n";
        QTest::newRow("1.5")
            << 1.5
            << "QCheckBox {spacing: 15px;}\n QCheckBox::indicator { width: 24px; height: 24px;}\n"
               "QComboBox:down-arrow{width: 18px; height: 10px;}\n";
        QTest::newRow("1.25")
            << 1.25
            << "QCheckBox {spacing: 12px;}\n QCheckBox::indicator { width: 20px; height: 20px;}\n"
               "QComboBox:down-arrow{width: 15px; height: 8px;}\n";
    }

    void scaledRules()
    {
        QFETCH(double, scale);
        QFETCH(QString, rules);
        QCOMPARE(CWQStartup::scaledStyleRules(scale), rules);
        const QString sheet = CWQStartup::styleSheet(scale);
        QVERIFY(sheet.endsWith(rules));
        QVERIFY(sheet.contains(QStringLiteral("QScrollBar:vertical")));

        // The check box's picture fills the indicator at the scale: the style sheet's image
        // shrinks a picture to fit and never enlarges one.
        QCheckBox box;
        box.setStyleSheet(sheet);
        box.setChecked(true);
        box.adjustSize();
        const QImage shot = box.grab().toImage();
        const QColor background = shot.pixelColor(shot.width() - 1, 0);
        int left = shot.width();
        int right = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - background.red()) + qAbs(c.blue() - background.blue()) > 60) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        const int inked = right - left + 1;
        QVERIFY2(qAbs(inked - int(16 * scale)) <= 2,
            qPrintable(
                QStringLiteral("%1 columns of the box drawn, %2 wanted").arg(inked).arg(int(16 * scale))));
    }

    void supplementDictionaryAndCatalogues()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/lang/vokara_cn.qm")));
        QVERIFY(QFile::exists(QStringLiteral(":/lang/widgets.qm")));
        CWQStartup::loadSupplementMap();
        QCOMPARE(CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("VokChat")),
            QString::fromUtf8("沃卡"));
        QCOMPARE(CWQCommon::supplementMap()->size(), 11);
        CWQStartup::installTranslators(this);
        QCOMPARE(
            QCoreApplication::translate("CWQDeamonWidget", "Main Panel"), QString::fromUtf8("打开主面板"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QString::fromUtf8("撤销"));
        // Qt's own dialogs: the texts of its module catalogues, which its catalogue only names.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8("打开"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("查找范围："));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
        // The client's catalogue holds the texts of every library: core's and the widgets' too.
        QCOMPARE(QCoreApplication::translate("CWQGlobal", "Yestoday"), QString::fromUtf8("昨天"));
        QCOMPARE(QCoreApplication::translate("CWQMovedDialogWin", "Minimize"), QString::fromUtf8("最小化"));
        QCOMPARE(CWQPtclBase::proxyRefusedText(),
            QString::fromUtf8("代理服务器拒绝了用户名或密码，请在网络设置中检查。"));
    }

    void logEntries()
    {
        const QString log = m_home + QStringLiteral("/entries.log");
        CWQLogHandler::install(log);
        qDebug("plain debug");
        qWarning() << QString::fromUtf8("警告 text");
        qInfo("info");
        // Entries from many threads never interleave.
        QVector<int> work(200, 0);
        QtConcurrent::blockingMap(work, [](int&) { qDebug("%s", QByteArray(300, 'z').constData()); });
        qInstallMessageHandler(nullptr);

        const QString text = withoutSource(readFile(log));
        QVERIFY(text.startsWith(
            QString::fromUtf8("Debug: plain debug (0:)\n\nWarning: \"警告 text\" (0:)\n\n\n")));
        const QString entry = QStringLiteral("Debug: ") + QString(300, 'z') + QStringLiteral(" (0:)\n\n");
        QCOMPARE(text.count(entry), 200);
        QCOMPARE(text.size(), text.indexOf(entry) + 200 * entry.size());

        QMessageLogContext context("file.cpp", 17, "void f()", "vokara.test");
        QCOMPARE(CWQLogHandler::formatEntry(QtCriticalMsg, context, QStringLiteral("bad")),
            QStringLiteral("Critical: bad (17:void f())\n"));
        QCOMPARE(CWQLogHandler::formatEntry(QtInfoMsg, context, QStringLiteral("x")), QString());
    }

    // A log that reaches its bound becomes its one previous copy and a new file starts; entries
    // stay whole, the newest in the file itself, both private to the user.
    void logRotatesAtItsBound()
    {
        const QString log = m_home + QStringLiteral("/bounded.log");
        constexpr qint64 kBound = 4096;
        CWQLogHandler::install(log, kBound);
        for (int i = 0; i < 100; ++i)
            qDebug("entry %03d %s", i, QByteArray(80, 'r').constData());
        qInstallMessageHandler(nullptr);

        QVERIFY(!QFile::exists(log + QStringLiteral(".2")));
        for (const QString& path : { log, log + QStringLiteral(".1") }) {
            struct stat info { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY(info.st_size <= kBound);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        // The two files hold the newest entries, whole and in order, the last one in the log itself.
        const QString kept = withoutSource(readFile(log + QStringLiteral(".1")) + readFile(log));
        const int count = kept.count(QStringLiteral("Debug: "));
        QVERIFY(count > 0 && count < 100);
        QString expected;
        for (int i = 100 - count; i < 100; ++i)
            expected += QStringLiteral("Debug: entry %1 %2 (0:)\n\n")
                            .arg(i, 3, 10, QLatin1Char('0'))
                            .arg(QString(80, 'r'));
        QCOMPARE(kept, expected);
        // Cut between two entries.
        QVERIFY(withoutSource(readFile(log + QStringLiteral(".1"))).endsWith(QStringLiteral(" (0:)\n\n")));
        QVERIFY(readFile(log).startsWith(QStringLiteral("Debug: entry ")));
    }

    void dirServerDefaults()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->load();
        // First run with an address already present: overwritten with the defaults.
        settings->setSettingVersion(0);
        settings->setServerIp(QStringLiteral("10.1.1.1"), true);
        settings->setServerPort(1234, true);
        CWQStartup::applyDirServerDefaults();
        QCOMPARE(settings->getSettingVersion(), 1);
        QCOMPARE(settings->getServerIp(), CWQSettingsGlobal::defaultServerIp());
        QCOMPARE(settings->getServerPort(), ushort(62716));
        // A later run keeps what is stored.
        settings->setServerIp(QStringLiteral("10.1.1.1"), true);
        settings->setServerPort(1234, true);
        CWQStartup::applyDirServerDefaults();
        QCOMPARE(settings->getServerIp(), QStringLiteral("10.1.1.1"));
        QCOMPARE(settings->getServerPort(), ushort(1234));
        settings->load();
        QCOMPARE(settings->getServerIp(), QStringLiteral("10.1.1.1"));
    }

    // The program itself: settings and a fresh log on start; a second start hands its
    // argument over and ends without touching the running client's files.
    // The installed theme's icon where there is one, the built-in logo where not.
    void windowIcon()
    {
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QTemporaryDir icons;
        QIcon::setThemeSearchPaths({ icons.path() });
        QIcon::setThemeName(QStringLiteral("hicolor"));
        CWQStartup::applyWindowIcon();
        QVERIFY(!QGuiApplication::windowIcon().availableSizes().isEmpty());
        QVERIFY(QGuiApplication::windowIcon().name().isEmpty());

        QVERIFY(QDir(icons.path()).mkpath(QStringLiteral("hicolor/48x48/apps")));
        writeFile(icons.filePath(QStringLiteral("hicolor/index.theme")),
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        QVERIFY(QFile::copy(
            VkTest::sourcePath(QStringLiteral("resources/desktop/icons/48x48/org.vokara.Vokara.png")),
            icons.filePath(QStringLiteral("hicolor/48x48/apps/org.vokara.Vokara.png"))));
        QIcon::setThemeSearchPaths({ icons.path() });
        CWQStartup::applyWindowIcon();
        QCOMPARE(QGuiApplication::windowIcon().name(), QStringLiteral("org.vokara.Vokara"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.vokara.Vokara"));
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }

    void programStartAndHandOver()
    {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString data = home.filePath(QStringLiteral(".local/share/vokara"));
        writeFile(data + QStringLiteral("/vokara.log"), "PREVIOUS RUN\n");
        writeFile(data + QStringLiteral("/ptcl.log"), "PREVIOUS TRACE\n");
        writeFile(data + QStringLiteral("/vokara.log.1"), "PREVIOUS RUN, ROTATED\n");
        writeFile(data + QStringLiteral("/ptcl.log.1"), "PREVIOUS TRACE, ROTATED\n");

        Program first(home.path());
        // Its crash record is looked at below: the program's handler, not the sanitizer's.
        first.appendSanitizerOptions(QStringLiteral("allow_user_segv_handler=1"));
        first.start();
        QVERIFY(first.process().waitForStarted());
        const QString log = data + QStringLiteral("/vokara.log");
        // Ready once the sign-in window is up: the hand-over socket is served from then on.
        QVERIFY(VkTest::waitUntil(
            [&] { return readFile(log).contains(QStringLiteral("Input dialogId:")); }, 30000));
        QVERIFY(!readFile(log).contains(QStringLiteral("PREVIOUS RUN")));
        // The windows after the sign-in come from the program's feature module, loaded once the
        // sign-in window has painted.
        QVERIFY(VkTest::waitUntil(
            [&] { return readFile(log).contains(QStringLiteral("feature module installed:")); }, 30000));
        QVERIFY(!readFile(log).contains(QStringLiteral("the feature module did not load")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/ptcl.log")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/vokara.log.1")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/ptcl.log.1")));
        QVERIFY(QFile::exists(data + QStringLiteral("/settings.ini")));
        QVERIFY(QFile::exists(data + QStringLiteral("/dirSrv.ini")));
        QVERIFY(withoutSource(readFile(log))
                    .contains(QStringLiteral("Debug: Vokara version: 3.9.7 503908 (0:)\n\n")));
        QSettings dirSrv(data + QStringLiteral("/dirSrv.ini"), QSettings::IniFormat);
        QCOMPARE(dirSrv.value(QStringLiteral("DirServer/port")).toInt(), 62716);
        QVERIFY(VkTest::waitUntil(
            [&] { return QFile::exists(home.filePath(QStringLiteral("run/localserver-vk"))); }, 30000));
        writeFile(data + QStringLiteral("/ptcl.log"), "FIRST CLIENT TRACE\n");

        Program second(home.path());
        second.start({ QStringLiteral("dialogId=42") });
        QVERIFY(second.process().waitForFinished(60000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);

        QVERIFY(VkTest::waitUntil(
            [&] { return readFile(log).contains(QStringLiteral("onReceiveWeb input realDialogId: \"42\"")); },
            30000));
        QVERIFY(readFile(log).contains(QStringLiteral("onReceiveWeb input dialogId: \"dialogId=42\"")));
        // The second start's own lines are not in it.
        QVERIFY(!readFile(log).contains(QStringLiteral("Input dialogId: \"42\"")));
        // The running client's own log and trace are still there.
        QVERIFY(readFile(log).contains(QStringLiteral("Debug: Vokara version:")));
        QCOMPARE(readFile(data + QStringLiteral("/ptcl.log")), QStringLiteral("FIRST CLIENT TRACE\n"));
        QCOMPARE(first.process().state(), QProcess::Running);

        // A crash of the running client leaves its log with the crash record beside it.
        ::kill(pid_t(first.process().processId()), SIGSEGV);
        QVERIFY(first.process().waitForFinished(30000));
        QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        const QString record = readFile(log + QStringLiteral(".bak.sav"));
        QVERIFY(record.startsWith(readFile(log)));
        QVERIFY(record.contains(QStringLiteral("onReceiveWeb input realDialogId: \"42\"")));
        QVERIFY(record.contains(QStringLiteral("\r\n\r\n Crash stack:\r\n0x")));
        QVERIFY2(record.contains(QStringLiteral("crashSignalHandler")), qPrintable(record.right(2000)));
    }

    // The end of the desktop session (SIGTERM, SIGHUP) and the loss of the X server end the
    // program by its own quit road, the exit menu's, in whatever state it is: at the sign-in
    // window; signed in (through the QR road) with a chat open and a picture's download under
    // way, behind no proxy or either kind; there with the box of a forced sign-out up. Signed in, the
    // sign-out reaches the server; the store is closed cleanly (its stamp beside the file).
    void endOfTheSessionTakesTheQuitRoad_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("end"); // a signal, or 0 for the X server going away
        QTest::addColumn<int>("proxy"); // the settings' proxy type (WQ), 0 for none
        const QList<QPair<const char*, int>> ends { { "SIGTERM", SIGTERM }, { "X server gone", 0 } };
        for (const auto& end : ends) {
            QTest::addRow("sign-in window, %s", end.first) << "sign-in" << end.second << 0;
            QTest::addRow("signed in, %s", end.first) << "signed in" << end.second << 0;
            QTest::addRow("signed in behind SOCKS5, %s", end.first)
                << "signed in" << end.second << int(WQ::Socks5Proxy);
            QTest::addRow("signed in behind HTTP, %s", end.first)
                << "signed in" << end.second << int(WQ::HttpProxy);
            QTest::addRow("forced sign-out box, %s", end.first) << "forced sign-out" << end.second << 0;
        }
        QTest::newRow("forced sign-out box, SIGHUP") << "forced sign-out" << int(SIGHUP) << 0;
    }
    void endOfTheSessionTakesTheQuitRoad()
    {
        QFETCH(QString, state);
        QFETCH(int, end);
        QFETCH(int, proxy);
        const QString mobile = QStringLiteral("13800138000");
        const bool signingIn = state != QLatin1String("sign-in");

        std::unique_ptr<LocalProxy> relay;
        LocalServerFixture server;
        if (proxy) {
            const QString name = LocalProxy::loopbackHostName();
            if (name.isEmpty())
                QSKIP("no name but localhost resolves to a loopback address here");
            server.config().hostName = name;
            relay = std::make_unique<LocalProxy>(
                LocalProxy::Kind(proxy == WQ::Socks5Proxy ? LocalProxy::Socks5 : LocalProxy::Http),
                QStringLiteral("vokara"), QStringLiteral("secret"));
            QVERIFY2(relay->start(), qPrintable(relay->error()));
        }
        QVERIFY2(server.start(), qPrintable(server.error()));
        QObject context;
        int logouts = 0;
        bool downloading = false;
        connect(server.server(), &CWQLocalServer::requestReceived, &context,
            [&](quint32 command, quint16, const QVariantMap&) {
                logouts += command == PTCL_LOGOUT;
                downloading
                    = downloading || (command > PTCL_RESOURCE_POST && command <= PTCL_RESOURCE_QUERY_KEY);
            });
        // A picture's download stays under way: the resource side never answers.
        for (quint32 command = PTCL_RESOURCE_POST; command <= PTCL_RESOURCE_QUERY_KEY; ++command)
            server.server()->setSilent(command, true);

        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString data = home.filePath(QStringLiteral(".local/share/vokara"));
        QDir().mkpath(data);
        {
            QSettings dirSrv(data + QStringLiteral("/dirSrv.ini"), QSettings::IniFormat);
            dirSrv.setValue(
                QStringLiteral("DirServer/ip"), proxy ? server.data().hostName : QStringLiteral("127.0.0.1"));
            dirSrv.setValue(QStringLiteral("DirServer/port"), server.port());
            QSettings settings(data + QStringLiteral("/settings.ini"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Normal/setversion"), 1);
            settings.setValue(QStringLiteral("Normal/loginType"), int(CWQSettingsGlobal::LOGIN_TYPE_QRCODE));
            settings.setValue(QStringLiteral("Normal/rsaPublicKey"), LocalServerFixture::publicKeyPem());
            if (proxy) {
                const QNetworkProxy through = relay->proxy(QString(), QString());
                const QString group = QStringLiteral("Proxy/%1/").arg(proxy);
                settings.setValue(QStringLiteral("Proxy/type"), proxy);
                settings.setValue(group + QStringLiteral("address"), through.hostName());
                settings.setValue(group + QStringLiteral("port"), QString::number(through.port()));
                settings.setValue(group + QStringLiteral("userName"), QStringLiteral("vokara"));
                // As an older version kept it: with no secret store here, it serves this run.
                settings.setValue(group + QStringLiteral("userPs"), QStringLiteral("secret"));
            }
        }
        const QString log = data + QStringLiteral("/vokara.log");
        auto xvfb = std::make_unique<XvfbServer>();
        if (!xvfb->start())
            QSKIP("Xvfb is missing or did not come up");
        Program program(home.path());
        program.useDisplay(xvfb->display());
        // Qt's X platform is left to exit() without its application object destroyed, so Qt's
        // own state (its font database among it) is never freed: a leak check there would
        // report Qt's, not ours.
        if (!end)
            program.appendSanitizerOptions(QStringLiteral("detect_leaks=0"));
        program.start();
        QVERIFY(program.process().waitForStarted());
        QVERIFY(VkTest::waitUntil(
            [&] { return readFile(log).contains(QStringLiteral("feature module installed:")); }, 30000));
        if (signingIn) {
            // The QR page's code, scanned and confirmed for the account, signs in.
            QVERIFY(VkTest::waitUntil([&] { return server.server()->scanQRCode(QString(), mobile); }, 30000));
            QVERIFY(VkTest::waitUntil(
                [&] { return server.server()->anySession([](const QString&) { return true; }); }, 30000));
            // The chat with the other user, whose picture is in its history, opened as a second
            // start hands it over. One while the account's windows are still being made can
            // find no chat list yet: it is handed over again until the picture is asked for.
            for (int attempt = 0; attempt < 10 && !downloading; ++attempt) {
                Program second(home.path());
                second.useDisplay(xvfb->display());
                second.start({ QStringLiteral("dialogId=10002@local.vokara") });
                QVERIFY(second.process().waitForFinished(60000));
                VkTest::waitUntil([&] { return downloading; }, 5000);
            }
            QVERIFY(downloading);
        }
        if (state == QLatin1String("forced sign-out")) {
            // The account's platform stops as the box comes up, in one go.
            const auto stops = [&] { return readFile(log).count(QStringLiteral("shutDown: ")); };
            const int before = stops();
            QVERIFY(VkTest::waitUntil(
                [&] {
                    return server.server()->forceLogout(mobile, QStringLiteral("Signed in elsewhere")) > 0;
                },
                30000));
            QVERIFY(VkTest::waitUntil([&] { return stops() > before; }, 30000));
        }
        if (end)
            ::kill(pid_t(program.process().processId()), end);
        else {
            // Its windows carry the class the desktop entry names (StartupWMClass).
            // (the forced sign-out's box may still be on its way)
            QStringList hints;
            QVERIFY(VkTest::waitUntil([&] { return !(hints = classHintsShown(xvfb->display())).isEmpty(); }));
            for (const QString& hint : hints)
                QCOMPARE(hint, QStringLiteral("vokara/vokara"));
            xvfb.reset();
        }
        // The server goes on answering meanwhile.
        QVERIFY(VkTest::waitUntil([&] { return program.process().state() == QProcess::NotRunning; }));
        const QString written = readFile(log);
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.process().exitCode() == 0,
            qPrintable(QString::number(program.process().exitCode()) + written.right(3000)));
        const QString road = end ? QStringLiteral("CWQDeamonWidget::onMenuExit()")
                                 : QStringLiteral("CWQDeamonWidget::endSessionWithoutWindows()");
        QVERIFY2(written.contains(road), qPrintable(written.right(3000)));
        if (state == QLatin1String("signed in"))
            QVERIFY2(VkTest::waitUntil([&] { return logouts == 1; }), qPrintable(written.right(3000)));
        if (signingIn) {
            QStringList stamps;
            QDirIterator files(
                data, { QStringLiteral("*-closed") }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext())
                stamps << files.next();
            QVERIFY2(!stamps.isEmpty(), qPrintable(written.right(3000)));
        }
    }

    // A program whose feature module is missing, cut short, of another build or wanting a
    // function the program lacks still shows its sign-in window and says that it is not installed
    // completely: none of the module's code runs, so nothing of it can end the program.
    void aFeatureModuleThatCannotRunIsTold_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << ""
                                 << "";
        QTest::newRow("cut short") << "cut"
                                   << "cut short";
        QTest::newRow("of another build") << "other build"
                                          << "of another build";
        QTest::newRow("wanting a function") << "unbound"
                                            << "vkNoProgramHasThis";
    }

    void aFeatureModuleThatCannotRunIsTold()
    {
        QFETCH(QString, module);
        QFETCH(QString, why);
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString alone = home.filePath(QStringLiteral("vokara"));
        QVERIFY(QFile::copy(QStringLiteral(VK_PROGRAM), alone));
        const QString placed = home.filePath(QStringLiteral("vokara-features.so"));
        if (module == QLatin1String("unbound")) {
            QVERIFY(QFile::copy(QStringLiteral(VK_UNBOUND_MODULE), placed));
        } else if (!module.isEmpty()) {
            QFile real(QStringLiteral(VK_FEATURES));
            QVERIFY(real.open(QIODevice::ReadOnly));
            QByteArray bytes = real.readAll();
            if (module == QLatin1String("cut")) {
                bytes.truncate(bytes.size() / 2);
            } else {
                const int stamp = bytes.indexOf(QByteArray(CWQStartup::kMajorVersion) + '-');
                QVERIFY(stamp > 0);
                bytes[stamp + 1] = bytes.at(stamp + 1) == '0' ? '1' : '0';
            }
            writeFile(placed, bytes);
        }
        Program program(home.path());
        program.start({}, alone);
        const QString log = home.filePath(QStringLiteral(".local/share/vokara/vokara.log"));
        QVERIFY(VkTest::waitUntil(
            [&] { return readFile(log).contains(QStringLiteral("the feature module did not load:")); },
            30000));
        // The reason may reach the log a moment after the line that names the failure.
        QVERIFY2(VkTest::waitUntil([&] { return readFile(log).contains(why); }), qPrintable(readFile(log).right(600)));
        QVERIFY(readFile(log).contains(QStringLiteral("Input dialogId:")));
        QVERIFY(!readFile(log).contains(QStringLiteral("feature module installed:")));
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    // Where no secret store runs, an older version's proxy password leaves settings.ini at
    // the first start; the next start says that it must be typed again (once: the mark goes).
    void olderProxyPasswordToRetypeIsToldAtTheNextStart()
    {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString data = home.filePath(QStringLiteral(".local/share/vokara"));
        const QString ini = data + QStringLiteral("/settings.ini");
        writeFile(ini, "[Proxy]\ntype=3\n3\\address=127.0.0.1\n3\\port=9\n3\\userPs=older-clear\n");
        const QString log = data + QStringLiteral("/vokara.log");
        const auto marked = [&ini] {
            return QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("Proxy/3/retype"));
        };
        {
            Program first(home.path());
            first.start();
            QVERIFY(first.process().waitForStarted());
            QVERIFY(VkTest::waitUntil(marked, 30000));
            QVERIFY(!readFile(ini).contains(QStringLiteral("older-clear")));
        }
        Program second(home.path());
        second.start();
        QVERIFY(second.process().waitForStarted());
        QVERIFY(VkTest::waitUntil(
            [&] {
                return readFile(log).contains(
                    QStringLiteral("the proxy password of an older version was not kept"));
            },
            30000));
        QVERIFY(!marked());
    }

private:
    QString m_home;
    QString m_data;
};

VK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
