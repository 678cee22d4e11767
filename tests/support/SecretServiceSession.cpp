#include "support/SecretServiceSession.h"

#include "support/VkTest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

// A secret as the Secret Service carries it: (session, parameters, value, content type).
struct PlainSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

Q_DECLARE_METATYPE(PlainSecret)

QDBusArgument& operator<<(QDBusArgument& argument, const PlainSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PlainSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

namespace {
QDBusMessage callService(
    const QString& path, const QString& interface, const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// The two daemons' processes, kept for the process's life: deleting one would end its daemon
// while the process still runs.
QProcess* g_bus = nullptr;
QProcess* g_keyring = nullptr;

// Started so that the process's end ends it too (the parent-death signal).
QProcess* startWithTheProcess(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(env);
    process->start(QStringLiteral("setpriv"),
        QStringList { QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("--"), program }
            + arguments);
    return process;
}
} // namespace

namespace {
QString busAddress()
{
    return QStringLiteral("unix:path=") + VkTest::homePath() + QStringLiteral("/run/test-bus");
}

QProcessEnvironment busEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    return env;
}

bool startBus()
{
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (bus.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return false;
    g_bus = startWithTheProcess(bus,
        { QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--address=") + busAddress() },
        busEnvironment());
    return g_bus->waitForStarted(5000);
}
} // namespace

namespace {
// Starts the keyring on the test's bus with its login collection unlocked (made on the first
// start, read from the home's keyrings folder on a later one).
bool startKeyring()
{
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (keyring.isEmpty() || send.isEmpty())
        return false;
    const QProcessEnvironment env = busEnvironment();
    // The daemon takes the Secret Service's name once it has read the login password and
    // unlocked (or made) the login collection. Until then nothing may ask the service, or
    // the bus would start a second daemon of its own with a locked collection.
    g_keyring = startWithTheProcess(keyring,
        { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
            QStringLiteral("--components=secrets") },
        env);
    if (!g_keyring->waitForStarted(5000))
        return false;
    g_keyring->write("vokara-test");
    g_keyring->closeWriteChannel();
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && g_keyring->state() == QProcess::Running) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(send,
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                QStringLiteral("string:org.freedesktop.secrets") });
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
            return true;
        g_keyring->waitForFinished(50); // a short pause that also notices the daemon ending
    }
    return false;
}
} // namespace

bool SecretServiceSession::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() || !startBus()
        || !startKeyring())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    return true;
}

bool SecretServiceSession::restart()
{
    if (!g_keyring)
        return false;
    g_keyring->terminate();
    if (!g_keyring->waitForFinished(10000))
        return false;
    delete g_keyring;
    g_keyring = nullptr;
    return startKeyring();
}

bool SecretServiceSession::startWithoutLogin()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() || !startBus())
        return false;
    // Nothing waits on the keyring here: the bus is waited for, or the process's first
    // connection to it would fail for good.
    const QString socket = VkTest::homePath() + QStringLiteral("/run/test-bus");
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket) && !deadline.hasExpired() && g_bus->state() == QProcess::Running)
        g_bus->waitForFinished(20);
    if (!QFileInfo::exists(socket))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    return true;
}

bool SecretServiceSession::lock()
{
    const QDBusMessage reply = callService(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
        { QVariant::fromValue(QList<QDBusObjectPath> { QDBusObjectPath(kLogin) }) });
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SecretServiceSession::deleteLogin()
{
    const QDBusMessage reply = callService(
        kLogin, QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Delete"), {});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SecretServiceSession::unlock()
{
    qDBusRegisterMetaType<PlainSecret>();
    // The password travels in a plain session of this process's connection.
    const QDBusMessage opened = callService(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
        { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    PlainSecret secret;
    secret.session = opened.arguments().at(1).value<QDBusObjectPath>();
    secret.value = "vokara-test";
    secret.contentType = QStringLiteral("text/plain");
    const QDBusMessage reply = callService(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"),
        { QVariant::fromValue(QDBusObjectPath(kLogin)), QVariant::fromValue(secret) });
    return reply.type() == QDBusMessage::ReplyMessage;
}
