#include "support/SecretServiceSession.h"

#include "support/VkTest.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Started so that the process's end ends it too (the parent-death signal); the object is
// never deleted, since deleting it would end the daemon while the process still runs.
QProcess* startWithTheProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(env);
    process->start(QStringLiteral("setpriv"), QStringList { QStringLiteral("--pdeathsig"), QStringLiteral("TERM"),
                                                  QStringLiteral("--"), program } + arguments);
    return process;
}
} // namespace

bool SecretServiceSession::start()
{
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (bus.isEmpty() || keyring.isEmpty() || send.isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return false;
    const QString address = QStringLiteral("unix:path=") + VkTest::homePath() + QStringLiteral("/run/test-bus");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_bus = startWithTheProcess(bus, { QStringLiteral("--session"), QStringLiteral("--nofork"),
                                         QStringLiteral("--address=") + address }, env);
    // The daemon takes the Secret Service's name once it has read the login password and
    // unlocked (or made) the login collection. Until then nothing may ask the service, or
    // the bus would start a second daemon of its own with a locked collection.
    m_keyring = startWithTheProcess(keyring, { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                 QStringLiteral("--components=secrets") }, env);
    if (!m_bus->waitForStarted(5000) || !m_keyring->waitForStarted(5000))
        return false;
    m_keyring->write("vokara-test");
    m_keyring->closeWriteChannel();
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_keyring->state() == QProcess::Running) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(send, { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                            QStringLiteral("string:org.freedesktop.secrets") });
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true")) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
            return true;
        }
        m_keyring->waitForFinished(50); // a short pause that also notices the daemon ending
    }
    return false;
}
