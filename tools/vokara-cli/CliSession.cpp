/*
 * Ties the notification centre and the command registry to lines of JSON on stdout and stdin. A
 * notification reaches the slot connected in start(), is printed, and is then handed to the
 * observers that features added in their setups. Input bytes gather in m_pending, are cut into
 * lines, turned into a command map and run by name. The setups run before stdin is watched, so
 * observers are in place when the first command arrives. End of input and the quit command both
 * lead to quit(), which takes effect once.
 */
#include "tools/vokara-cli/CliSession.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "tools/vokara-cli/CliCommandRegistry.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QMutex>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// print() is static and may be called from several threads; the lock keeps their lines from
// mixing.
QMutex g_printMutex;

// valueToKey() returns null for a value the enum does not declare. The number is then printed as
// text, so an unknown 999 shows as "999".
template <typename Enum> QString enumName(int value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(value);
    return key ? QString::fromLatin1(key) : QString::number(value);
}

} // namespace

CliSession::CliSession() = default;

void CliSession::start()
{
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    // With Qt's default connection type, a notification emitted on another thread is queued to
    // this object's thread, so the slots and the observers they call run there.
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CliSession::onRefresh);
    connect(center, &CWQNotifyCenter::notifyNetStatus, this, &CliSession::onNetStatus);
    connect(center, &CWQNotifyCenter::notifyUserStatus, this, &CliSession::onUserStatus);
    connect(center, &CWQNotifyCenter::notifyResource, this, &CliSession::onResource);
    // Runs after the session's own connections. Qt calls slots in the order they were connected,
    // so a setup that connects to the centre itself is called after the line has been printed.
    CliCommandRegistry::instance().runSetups(*this);

    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &CliSession::readInput);
    // Printed last: whoever drives the program can take it as the sign that commands are being
    // read.
    print({ { QStringLiteral("event"), QStringLiteral("ready") } });
}

void CliSession::print(const QVariantMap& line)
{
    const QByteArray json = CWQJsonWriter::toJson(line) + '\n';
    QMutexLocker lock(&g_printMutex);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    // stdout is fully buffered when it is a pipe, so without the flush a driving program could
    // wait for a line that is still in the buffer.
    std::fflush(stdout);
}

void CliSession::reply(const QVariantMap& command, bool ok, const QVariantMap& extra)
{
    // Starts from the extra fields, so the fixed keys inserted afterwards win over an extra of the
    // same name.
    QVariantMap line = extra;
    line.insert(QStringLiteral("event"), QStringLiteral("reply"));
    line.insert(QStringLiteral("cmd"), command.value(QStringLiteral("cmd")));
    if (command.contains(QStringLiteral("id")))
        line.insert(QStringLiteral("id"), command.value(QStringLiteral("id")));
    line.insert(QStringLiteral("ok"), ok);
    print(line);
}

quint64 CliSession::platIdArg(const QVariantMap& command, const QString& key)
{
    return command.value(key).toString().toULongLong();
}

void CliSession::onRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
    const QVariantMap& retData)
{
    const auto formatter = m_formatters.constFind(int(type));
    // The formatter changes the printed line only. The observers below receive retData untouched,
    // with its original values.
    const QVariantMap data = formatter != m_formatters.constEnd() ? (*formatter)(uPlatId, retData) : retData;
    print({ { QStringLiteral("event"), QStringLiteral("refresh") },
        { QStringLiteral("uPlatId"), idText(uPlatId) }, { QStringLiteral("type"), int(type) },
        { QStringLiteral("name"), enumName<WQNR::NOTIFY_TYPE>(type) },
        { QStringLiteral("statCode"), statCode }, { QStringLiteral("statDesc"), statDesc },
        { QStringLiteral("data"), data } });
    for (const RefreshObserver& observer : qAsConst(m_refresh))
        observer(uPlatId, type, statCode, statDesc, retData);
}

void CliSession::onNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& statDesc)
{
    print({ { QStringLiteral("event"), QStringLiteral("net") },
        { QStringLiteral("uPlatId"), idText(uPlatId) }, { QStringLiteral("status"), int(status) },
        { QStringLiteral("name"), enumName<WQ::WQNetStatus>(status) },
        { QStringLiteral("statDesc"), statDesc } });
    for (const NetObserver& observer : qAsConst(m_net))
        observer(uPlatId, status, statDesc);
}

void CliSession::onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status, const QString& statDesc)
{
    print({ { QStringLiteral("event"), QStringLiteral("user") },
        { QStringLiteral("uPlatId"), idText(uPlatId) }, { QStringLiteral("status"), int(status) },
        { QStringLiteral("name"), enumName<WQ::WQUserStatus>(status) },
        { QStringLiteral("statDesc"), statDesc } });
    for (const UserObserver& observer : qAsConst(m_user))
        observer(uPlatId, status, statDesc);
}

// There is no observer list for resources; a feature that needs them connects to the notification
// centre itself.
void CliSession::onResource(
    qulonglong uPlatId, const QString& resId, int statCode, const QVariantMap& retData)
{
    print({ { QStringLiteral("event"), QStringLiteral("resource") },
        { QStringLiteral("uPlatId"), idText(uPlatId) }, { QStringLiteral("resId"), resId },
        { QStringLiteral("statCode"), statCode }, { QStringLiteral("data"), retData } });
}

void CliSession::readInput()
{
    char buffer[4096];
    // One read for each activation. If more than 4096 bytes are waiting, the notifier fires again
    // for the rest.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // The driving test or shell went away: end as a user closing the client would.
        m_input->setEnabled(false);
        quit(0);
        return;
    }
    m_pending.append(buffer, int(n));
    // A read may hold several lines or part of one. After "status\nchats\nhis" two commands run,
    // and "his" waits for the bytes that complete it.
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            runLine(line);
    }
}

void CliSession::runLine(const QByteArray& line)
{
    QVariantMap command;
    if (line.startsWith('{')) {
        if (!CWQJsonReader::parseObject(line, &command)) {
            print({ { QStringLiteral("event"), QStringLiteral("error") },
                { QStringLiteral("error"), QStringLiteral("not a JSON object") },
                { QStringLiteral("line"), QString::fromUtf8(line) } });
            return;
        }
    } else {
        // Words: the first names the command, the rest are its "args".
        QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // takeFirst() needs at least one word, which holds because readInput() passes on only
        // trimmed, non-empty lines. `send Qun-1 hello there` gives cmd "send" and args
        // ["Qun-1","hello","there"]. Quotes have no meaning here, so a value with spaces usually
        // needs the JSON form.
        command.insert(QStringLiteral("cmd"), words.takeFirst());
        command.insert(QStringLiteral("args"), words);
    }
    runCommand(command);
}

void CliSession::runCommand(const QVariantMap& command)
{
    // A command without "cmd" gives an empty name and is answered as an unknown command.
    const QString name = command.value(QStringLiteral("cmd")).toString();
    if (!CliCommandRegistry::instance().run(name, *this, command))
        reply(command, false, { { QStringLiteral("error"), QStringLiteral("unknown command") } });
}

void CliSession::quit(int exitCode)
{
    // The quit command may be followed by the end of input before the loop is left; the second
    // call must not stop the platforms again.
    if (m_quitting)
        return;
    m_quitting = true;
    print({ { QStringLiteral("event"), QStringLiteral("quit") } });
    // As the client's exit: platforms stop (an online account signs out) and the registry ends
    // once the event loop is left.
    CWQBuilder* builder = CWQBuilder::instance();
    builder->setQuitStatus(true);
    builder->removeAllPlat(false);
    // Queued, so the exit is requested from the event loop after the current handler has returned
    // and the events posted earlier to the application object have been delivered.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

namespace {

void registerSessionCommands(CliCommandRegistry& registry)
{
    registry.add(QStringLiteral("help"), QStringLiteral("lists the commands"),
        [](CliSession&, const QVariantMap& command) {
            QVariantMap usages;
            const QMap<QString, QString> all = CliCommandRegistry::instance().usages();
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                usages.insert(it.key(), it.value());
            CliSession::reply(command, true, { { QStringLiteral("commands"), usages } });
        });
    registry.add(QStringLiteral("quit"), QStringLiteral("stops the platforms and ends the program"),
        [](CliSession& session, const QVariantMap& command) {
            // Answered first, so that the reply comes before the "quit" event.
            CliSession::reply(command, true);
            session.quit(0);
        });
}

} // namespace

VK_CLI_COMMANDS(registerSessionCommands)
