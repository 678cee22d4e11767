#include "support/VkTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <memory>

namespace {
// Removed with everything the test left in it when the process exits.
std::unique_ptr<QTemporaryDir> g_home;
}

void VkTest::isolateHome()
{
    if (g_home)
        return;
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vktest-XXXXXX"));
    const QByteArray home = g_home->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/run");
    QDir(g_home->path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(
        g_home->path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Never the user's own session bus, so no test reaches the user's keyring; a test that
    // needs a secret store starts one of its own (SecretServiceSession). Named, not unset:
    // without an address, D-Bus launches a bus of its own for a process with an X display
    // (dbus-launch), and the desktop's keyring is started on it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/run/no-session-bus");
}

QString VkTest::homePath()
{
    return g_home ? g_home->path() : QString();
}

bool VkTest::waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

quint16 VkTest::freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QString VkTest::sourcePath(const QString& relative)
{
    return qEnvironmentVariable("VK_SOURCE_DIR") + QLatin1Char('/') + relative;
}
