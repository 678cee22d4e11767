#include "shell/CWQStartup.h"

#include "core/CWQCommon.h"
#include "core/CWQQuitSignals.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "platform/desktop/DisplayLossWatch.h"
#include "platform/desktop/InstanceLock.h"
#include "protocol/CWQNetworkProxy.h"
#include "shell/CWQCrashReport.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogHandler.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQWindowClassHint.h"
#include "shell/WQMyApplication.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QTranslator>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

// Resources of a static library register only when asked to.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(translations);
}

namespace {
const QString kDialogIdPrefix = QStringLiteral("dialogId=");

// Runs a step once the watched window has painted for the first time: the web engine's
// warm-up is heavy and the sign-in window should not wait for it.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> step)
        : QObject(window)
        , m_step(std::move(step))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, m_step);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

void logScreenFacts(const QString& programFolder)
{
    qCDebug(lcShell) << "main run():" << QThread::currentThreadId()
                     << " priority:" << QThread::currentThread()->priority();
    qCDebug(lcShell) << "lib curr:" << QDir::currentPath();
    qCDebug(lcShell) << "lib abs:" << programFolder;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        qCDebug(lcShell) << screen->logicalDotsPerInch();
        qCDebug(lcShell) << screen->logicalDotsPerInchX();
        qCDebug(lcShell) << screen->logicalDotsPerInchY();
        qCDebug(lcShell) << screen->physicalDotsPerInch();
        qCDebug(lcShell) << screen->physicalDotsPerInchX();
        qCDebug(lcShell) << screen->physicalDotsPerInchY();
    }
}

void storeScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect geometry = screen->geometry();
    qCDebug(lcShell) << "screen width:" << geometry.width() << " height:" << geometry.height();
    CWQSettingsGlobal::instance()->setScreenWidth(geometry.width());
    CWQSettingsGlobal::instance()->setScreenHeight(geometry.height());
}
} // namespace

void CWQStartup::initResources()
{
    initShellResources();
}

const char* const CWQStartup::kMajorVersion = VOKARA_VERSION;

QString CWQStartup::companionFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo(programFolder).fileName() != QLatin1String("bin"))
        return programFolder;
    return QDir::cleanPath(programFolder + QStringLiteral("/" VOKARA_COMPANIONS_FROM_BIN));
}

void CWQStartup::addLibraryPaths(const QStringList& arguments)
{
    QCoreApplication::addLibraryPath(QStringLiteral("./"));
    QCoreApplication::addLibraryPath(QDir::currentPath());
    if (!arguments.isEmpty())
        QCoreApplication::addLibraryPath(QFileInfo(arguments.first()).absolutePath());
}

QString CWQStartup::conversationArgument(const QStringList& arguments)
{
    if (arguments.size() < 2 || !arguments.at(1).startsWith(kDialogIdPrefix))
        return QString();
    return arguments.at(1).mid(kDialogIdPrefix.size());
}

void CWQStartup::removePreviousLogs(const QString& dataFolder)
{
    for (const char* name : { "/vokara.log", "/vokara.log.1", "/ptcl.log", "/ptcl.log.1" })
        QFile::remove(dataFolder + QLatin1String(name));
}

QString CWQStartup::scaledStyleRules(double scale)
{
    auto scaled = [scale](int pixels) { return int(pixels * scale); };
    return QStringLiteral("QCheckBox {spacing: %1px;}\n QCheckBox::indicator { width: %2px; height: %3px;}\n")
               .arg(scaled(10))
               .arg(scaled(16))
               .arg(scaled(16))
        + QStringLiteral("QComboBox:down-arrow{width: %1px; height: %2px;}\n").arg(scaled(12)).arg(scaled(7));
}

QString CWQStartup::styleSheet(double scale)
{
    QFile skin(QStringLiteral(":/lang/skin.qss"));
    QString text;
    if (skin.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(skin.readAll());
    return text + CWQWidgetStyle::styleSheet() + scaledStyleRules(scale);
}

void CWQStartup::loadTranslator(QObject* parent, const QString& path)
{
    auto* translator = new QTranslator(parent);
    translator->load(path);
    QCoreApplication::installTranslator(translator);
}

void CWQStartup::installTranslators(QObject* parent)
{
    // The last installed is asked first: Qt's own catalogue (which loads its module catalogues
    // from beside it) goes below the editors' words of widgets.qm, which would never show.
    loadTranslator(parent, QStringLiteral(":/lang/qt_zh_CN.qm"));
    loadTranslator(parent, QStringLiteral(":/lang/widgets.qm"));
    loadTranslator(parent, QStringLiteral(":/lang/vokara_cn.qm"));
}

void CWQStartup::loadSupplementMap()
{
    CWQCommon::loadJsonFile(QStringLiteral(":/lang/supplement_cn.json"), *CWQCommon::supplementMap());
}

void CWQStartup::applyDirServerDefaults()
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (settings->getSettingVersion() == 0) {
        settings->setSettingVersion(1);
        settings->setServerIp(CWQSettingsGlobal::defaultServerIp(), true);
        settings->setServerPort(CWQSettingsGlobal::defaultServerPort(), true);
        return;
    }
    if (settings->getServerIp().isEmpty())
        settings->setServerIp(CWQSettingsGlobal::defaultServerIp(), true);
    if (settings->getServerPort() == 0)
        settings->setServerPort(CWQSettingsGlobal::defaultServerPort(), true);
}

void CWQStartup::shutDown()
{
    // The windows the exit sequence retired, then the controller (which closed itself in it),
    // go before the registry; the application's loop has ended, so none is still in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete CWQDeamonWidget::existingInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A task queued since the exit sequence is dropped; a running one finishes before
    // the registry and the objects it may use are destroyed.
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone();
    CWQBuilder::destroy();
}

void CWQStartup::applyWindowIcon(bool fromTheme)
{
    const QString name = QStringLiteral("org.vokara.Vokara");
    QGuiApplication::setDesktopFileName(name);
    const QIcon logo(QStringLiteral(":/images/logo_online@2x.png"));
    QGuiApplication::setWindowIcon(fromTheme ? QIcon::fromTheme(name, logo) : logo);
}

void CWQStartup::applyStoredProxy()
{
    // Type 0 leaves Qt's own default in place.
    if (CWQSettingsGlobal::instance()->getProxyType() != 0)
        CWQNetworkProxy::applyFromSettings();
}

namespace {
std::function<void()> g_wireLater;
QString g_featuresMissing;
} // namespace

void CWQStartup::setFeaturesMissing(const QString& sentence)
{
    g_featuresMissing = sentence;
}

QString CWQStartup::featuresMissing()
{
    return g_featuresMissing;
}

void CWQStartup::ensureWired()
{
    const std::function<void()> wireLater = std::exchange(g_wireLater, nullptr);
    if (wireLater)
        wireLater();
}

int CWQStartup::run(
    int argc, char** argv, const std::function<void()>& wire, const std::function<void()>& wireLater)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    initResources();
    addLibraryPaths(arguments);
    const QString dialogId = conversationArgument(arguments);

    // The client draws with the raster engine only; the GL integration of the X platform
    // would load the system's GL stack (about 50 MB and 100 ms) for nothing.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    WQMyApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->load();
    const QString dataFolder = settings->getAppPath();
    // A second start only hands over and ends: the running client's logs are its own, and
    // the second start's lines go to the standard error output.
    const bool secondStart = InstanceLock::isHeldElsewhere(CWQDeamonWidget::kInstanceMutexName);
    if (!secondStart)
        removePreviousLogs(dataFolder);
    const QString programFolder = QCoreApplication::applicationDirPath();
    CWQCrashReport::bindDumpLibrary(companionFolder(), dataFolder);
    if (!secondStart) {
        CWQLogHandler::install(dataFolder + QStringLiteral("/vokara.log"));
        settings->keepAutoStartupOnThisProgram();
    }
    CWQCrashReport::installSignalHandlers(dataFolder);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    logScreenFacts(programFolder);

    // The faces the design names are the CJK face Debian ships (fonts-wqy-microhei), so
    // any font family named in a style sheet or a widget draws Chinese too; unscaled.
    const QString cjkFace = QStringLiteral("WenQuanYi Micro Hei");
    for (const char* family : { "Microsoft YaHei", "微软雅黑", "Simsun", "SimSun", "宋体" })
        QFont::insertSubstitution(QString::fromUtf8(family), cjkFace);
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 9));
    app.setStyleSheet(styleSheet(g_uiScale));
    installTranslators(&app);
    // Looking the icon up in the desktop's theme reads the theme's folders, which the sign-in
    // window need not wait for: it shows the built-in logo until it has painted.
    applyWindowIcon(false);
    CWQWindowClassHint::install();
    loadSupplementMap();
    const QString name = CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("VokChat"));
    QGuiApplication::setApplicationDisplayName(name);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kMajorVersion));
    storeScreenSize();
    applyDirServerDefaults();
    settings->setMajorVersion(QString::fromLatin1(kMajorVersion));
    settings->setMinVersion(kMinVersion);
    qCDebug(lcShell) << "Vokara version:" << kMajorVersion << kMinVersion;
    wire();
    g_wireLater = wireLater;
    CWQRegistryLink::migrateRememberedPasswords();

    CWQDeamonWidget* deamon = CWQDeamonWidget::instance();
    deamon->setChatDialogId(dialogId);
    qCDebug(lcShell) << "Input dialogId:" << dialogId;
    applyStoredProxy();
    if (!deamon->startUp()) {
        deamon->onMenuExit();
        shutDown();
        return 0;
    }
    // What the sign-in window does not need comes once it has painted: the later subsystems
    // with the web engine, which one message rendered then warms.
    const auto afterFirstPaint = [] {
        applyWindowIcon();
        ensureWired();
        if (CWQShellHooks::instance().initWebSettings)
            CWQShellHooks::instance().initWebSettings();
    };
    if (QWidget* login = deamon->currentWindow())
        new AfterFirstPaint(login, afterFirstPaint);
    else
        afterFirstPaint();
    // The end of the desktop session (SIGTERM), a closed terminal or Ctrl+C: the exit menu's road,
    // which signs out and closes the store, once, whatever is on screen.
    CWQQuitSignals quitSignals({ SIGTERM, SIGHUP, SIGINT });
    QObject::connect(&quitSignals, &CWQQuitSignals::quitAsked, deamon, [deamon](int signalNumber) {
        qCDebug(lcShell) << "quit asked by signal" << signalNumber;
        deamon->onMenuExit();
    });
    // The X server gone: Qt ends the process with exit() once its loop turns again, and what
    // exit() destroys (the store's registry, OpenSSL) is what the sign-out and the store's close
    // need. So the road runs here, before that turn, and the process ends from here; the windows,
    // which can no longer be touched, end with it.
    DisplayLossWatch displayLoss;
    QObject::connect(&displayLoss, &DisplayLossWatch::lost, &displayLoss, [deamon] {
        qCWarning(lcShell) << "the X server went away: signing out and closing the store";
        deamon->endSessionWithoutWindows();
        QThreadPool::globalInstance()->clear();
        QThreadPool::globalInstance()->waitForDone();
        CWQBuilder::destroy();
        std::exit(0);
    });
    qCDebug(lcShell) << "the X server's loss is watched:" << displayLoss.isWatching();
    // The application's own loop, the one every window runs in.
    const int result = app.exec();
    shutDown();
    return result;
}
