// vokara-cli: signs in to a server with the client's registry and modules, prints every
// notification as one JSON line on stdout and takes commands on stdin (see CliSession).
//
//   vokara-cli --home DIR --server HOST:PORT [--rsa-public-key FILE] [--fast-timings]
//              [--mobile M --password P [--remember] | --qr]
#include "core/CWQQuitSignals.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQTcpShortConnect.h"
#include "tools/vokara-cli/CliSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

// Every file of the run lives under the home folder: settings, databases, psf.ini, logs.
bool useHome(const QString& home)
{
    if (home.isEmpty())
        return true;
    const QDir dir(QDir(home).absolutePath());
    const QString run = dir.filePath(QStringLiteral(".run"));
    if (!QDir().mkpath(dir.filePath(QStringLiteral(".local/share"))) || !QDir().mkpath(run))
        return false;
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", dir.absolutePath().toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral(".cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", run.toUtf8());
    return true;
}

// Intervals short enough for tests on loopback: a lost server is noticed and tried again
// within seconds. A request still waits long enough for its reply on a busy machine: a
// time-out there would send a sign-in twice. So does a forced reconnection, which a server
// slowed by the sanitizers could cause with a short silence limit while it is merely slow (the
// heartbeats keep a working connection from falling silent).
void useFastTimings()
{
    CWQPtclTimings timings;
    timings.checkIntervalMs = 200;
    timings.requestTimeoutMs = 15000;
    timings.heartbeatBusyMs = 1000;
    timings.heartbeatIdleMs = 1000;
    timings.reconnectBusyMs = 10000;
    timings.reconnectIdleMs = 10000;
    timings.reconnectPauseMs = 100;
    timings.connectWaitsMs[0] = 1000;
    timings.connectWaitsMs[1] = 500;
    timings.connectWaitsMs[2] = 200;
    CWQUniPlatManager::setConnectionTimings(timings);
    CWQTcpShortConnect::Timings shortTimings;
    shortTimings.connectWaitMs = 1000;
    shortTimings.connectAttempts = 2;
    shortTimings.retryPauseMs = 100;
    shortTimings.replyWaitMs = 5000;
    shortTimings.passes = 2;
    CWQTcpShortConnect::setTimings(shortTimings);
}

int fail(const QString& text)
{
    std::fprintf(stderr, "vokara-cli: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The parser's help text names the application, so the application object comes first.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vokara-cli"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vokara client without a window (tests and benchmarks)"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("home"), QStringLiteral("Folder of every file of the run."),
        QStringLiteral("DIR") });
    parser.addOption(
        { QStringLiteral("server"), QStringLiteral("Directory server."), QStringLiteral("HOST:PORT") });
    parser.addOption({ QStringLiteral("rsa-public-key"), QStringLiteral("PEM public key of the server."),
        QStringLiteral("FILE") });
    parser.addOption(
        { QStringLiteral("fast-timings"), QStringLiteral("Short connection intervals (tests).") });
    parser.addOption(
        { QStringLiteral("mobile"), QStringLiteral("Sign in with this login name."), QStringLiteral("M") });
    parser.addOption(
        { QStringLiteral("password"), QStringLiteral("... and this password."), QStringLiteral("P") });
    parser.addOption({ QStringLiteral("remember"), QStringLiteral("Remember the password.") });
    parser.addOption({ QStringLiteral("qr"), QStringLiteral("Sign in by QR code.") });
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!useHome(parser.value(QStringLiteral("home"))))
        return fail(QStringLiteral("cannot use the home folder"));

    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->load();
    if (parser.isSet(QStringLiteral("server"))) {
        const QString server = parser.value(QStringLiteral("server"));
        const int colon = server.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = server.mid(colon + 1).toUInt(&ok);
        if (colon <= 0 || !ok || port == 0 || port > 65535)
            return fail(QStringLiteral("--server wants HOST:PORT"));
        settings->setServerIp(server.left(colon), true);
        settings->setServerPort(ushort(port), true);
    }
    if (parser.isSet(QStringLiteral("rsa-public-key"))) {
        QFile key(parser.value(QStringLiteral("rsa-public-key")));
        if (!key.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the public key"));
        settings->setRsaPublicKey(QString::fromLatin1(key.readAll()));
    }
    if (parser.isSet(QStringLiteral("fast-timings")))
        useFastTimings();

    CWQServiceStartup::install();
    CWQUniPlatManager::loadRememberedAccounts();
    CliSession session;

    // SIGTERM and SIGINT end the run as the exit menu would, outside the handler.
    CWQQuitSignals quitSignals({ SIGTERM, SIGINT });
    QObject::connect(&quitSignals, &CWQQuitSignals::quitAsked, &session, [&session] { session.quit(0); });

    session.start();
    if (parser.isSet(QStringLiteral("qr")))
        session.runCommand({ { QStringLiteral("cmd"), QStringLiteral("qr") } });
    else if (parser.isSet(QStringLiteral("mobile")))
        session.runCommand({ { QStringLiteral("cmd"), QStringLiteral("login") },
            { QStringLiteral("mobile"), parser.value(QStringLiteral("mobile")) },
            { QStringLiteral("password"), parser.value(QStringLiteral("password")) },
            { QStringLiteral("remember"), parser.isSet(QStringLiteral("remember")) } });
    return app.exec();
}
