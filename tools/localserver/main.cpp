// vokara-localserver: a platform server on loopback for trying the client and for tests.
#include "core/CWQQuitSignals.h"
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Runs one control line already split at single spaces. words.value() gives an empty string past
// the end, so a missing argument arrives as empty text or 0 and needs no size check. Free text is
// put back together with join(), which restores repeated spaces because the split keeps empty
// words.
void runControl(CWQLocalServer& server, const QStringList& words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("scan")) {
        // The line names the mobile first and the code second, while the call takes them the other
        // way round. Without a code an empty string is passed.
        const bool ok = server.scanQRCode(words.value(2), words.value(1));
        qCInfo(lcLocalServer) << "localserver: control scan" << (ok ? "done" : "refused");
    } else if (command == QLatin1String("system-message")) {
        server.addSystemMessage(words.mid(1).join(QLatin1Char(' ')));
    } else if (command == QLatin1String("force-logout")) {
        server.forceLogout(words.value(1), words.mid(2).join(QLatin1Char(' ')));
    } else if (command == QLatin1String("expire")) {
        const bool ok = server.expireQRCode(words.value(1));
        qCInfo(lcLocalServer) << "localserver: control expire" << (ok ? "done" : "refused");
    } else if (command == QLatin1String("kick")) {
        // Differs from "force-logout" only in that a missing reason is replaced by a default text.
        const QString reason = words.mid(2).join(QLatin1Char(' '));
        server.forceLogout(
            words.value(1), reason.isEmpty() ? QStringLiteral("Signed out by the server") : reason);
    } else if (command == QLatin1String("rename-department")) {
        const bool ok = server.directory().renameDepartment(
            words.value(1).toLongLong(), words.mid(2).join(QLatin1Char(' ')), server.messages().tick());
        qCInfo(lcLocalServer) << "localserver: control rename-department" << (ok ? "done" : "refused");
    } else if (command == QLatin1String("conference")) {
        // "conference ID end", "conference ID MEMBER join|leave|mute|unmute"
        const qint64 id = words.value(1).toLongLong();
        // "end" stands where the member id would be, so it is tested before that word is read as a
        // number: "conference 7 end" ends 7, and "conference 7 42 mute" passes member 42 and
        // "mute" to memberEvent().
        const bool ok = words.value(2) == QLatin1String("end")
            ? server.conferences().end(id)
            : server.conferences().memberEvent(id, words.value(2).toLongLong(), words.value(3));
        qCInfo(lcLocalServer) << "localserver: control conference" << (ok ? "done" : "refused");
    } else if (command == QLatin1String("update")) {
        const QString variant = words.value(1);
        // Any word other than "bad" or "none", including a missing one, selects the good offer.
        server.updateOffer().setVariant(variant == QLatin1String("bad") ? CWQLocalUpdateOffer::Bad
                : variant == QLatin1String("none")                      ? CWQLocalUpdateOffer::None
                                                                        : CWQLocalUpdateOffer::Good);
        qCInfo(lcLocalServer) << "localserver: control update" << variant;
    } else if (command == QLatin1String("writes")) {
        // "writes BYTES_PER_SECOND" (0: at once), "writes pause", "writes resume"
        CWQLocalWriteRate rate = server.writeRate();
        const QString how = words.value(1);
        // Starts from the current rate and changes one field, so the other survives: after "writes
        // 1000" and "writes pause", "writes resume" goes on at 1000. A number given during a pause
        // does not end the pause, and a word that is no number reads as 0.
        if (how == QLatin1String("pause") || how == QLatin1String("resume"))
            rate.paused = how == QLatin1String("pause");
        else
            rate.bytesPerSecond = how.toLongLong();
        server.setWriteRate(rate);
        qCInfo(lcLocalServer) << "localserver: control writes" << how;
    } else if (command == QLatin1String("refuse")) {
        // "refuse COMMAND [STATE]": answers the command with STATE (1 when none; 0 lifts it)
        bool ok = false;
        const quint32 refused = words.value(1).toUInt(&ok);
        // The size test tells a missing state, which becomes 1, from an explicit 0, which lifts
        // the refusal.
        const int state = words.size() > 2 ? words.value(2).toInt() : 1;
        if (ok)
            server.setRefused(refused, state);
        qCInfo(lcLocalServer) << "localserver: control refuse" << (ok ? "done" : "refused");
    } else if (command == QLatin1String("hold")) {
        // "hold COMMAND MS": answers the command MS ms late (0 lifts it)
        bool ok = false;
        const quint32 held = words.value(1).toUInt(&ok);
        // A missing delay reads as 0 and so lifts the hold. A command that is not a number changes
        // nothing.
        if (ok)
            server.setHeld(held, words.value(2).toInt());
        // Blank lines pass without a log entry.
        qCInfo(lcLocalServer) << "localserver: control hold" << (ok ? "done" : "refused");
    } else if (!command.isEmpty()) {
        qCInfo(lcLocalServer) << "localserver: unknown control" << command;
    }
}

} // namespace

// Works in a fixed order: options, data file, overrides, platform port, signals, HTTP port,
// control input, event loop. Returns 2 when the data file is missing or does not load and 1 when a
// port cannot be used; otherwise the result is that of the event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vokara-localserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vokara local platform server (loopback only)"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 picks one)."),
        QStringLiteral("N"), QStringLiteral("62716") });
    parser.addOption({ QStringLiteral("host"),
        QStringLiteral("Name clients reach the server by, handed out as its address; it must resolve "
                       "to a loopback address, which is listened on (default: 127.0.0.1)."),
        QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("data"), QStringLiteral("JSON file of accounts and messages."),
        QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("encrypt"),
        QStringLiteral("encryptType to serve (0 or 2), over the file's."), QStringLiteral("TYPE") });
    parser.addOption({ QStringLiteral("http-port"),
        QStringLiteral("Also serve files over HTTP on this port of 127.0.0.1."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("http-root"), QStringLiteral("Folder the HTTP server serves."),
        QStringLiteral("DIR"), QStringLiteral(".") });
    parser.addOption({ QStringLiteral("state"),
        QStringLiteral("Folder that keeps messages, groups and resources across restarts."),
        QStringLiteral("DIR") });
    parser.addOption({ QStringLiteral("write-rate"),
        QStringLiteral("Bytes per second written to each client (a slow link; 0 or none: at once)."),
        QStringLiteral("N") });
    parser.addOption({ QStringLiteral("org-members"),
        QStringLiteral("Generate this many organisation members besides the file's."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("org-departments"),
        QStringLiteral("Generate this many departments, several levels deep."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("pick-up-ms"),
        QStringLiteral("Called conference members answer after N ms (0: only when told)."),
        QStringLiteral("N"), QStringLiteral("3000") });
    // Ends the process here for --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);

    CWQLocalServerData data;
    QString error;
    if (!parser.isSet(QStringLiteral("data"))) {
        qCritical() << "localserver: --data FILE is required";
        return 2;
    }
    if (!data.load(parser.value(QStringLiteral("data")), &error)) {
        qCritical().noquote() << "localserver:" << error;
        return 2;
    }
    // Only set when the option is given, so that the file's value stands otherwise. The
    // assignments below are made in any case, with empty or 0 for an option that has no default.
    if (parser.isSet(QStringLiteral("encrypt")))
        data.encryptType = parser.value(QStringLiteral("encrypt")).toInt();
    data.stateFolder = parser.value(QStringLiteral("state"));
    data.hostName = parser.value(QStringLiteral("host"));
    data.conferencePickUpMs = parser.value(QStringLiteral("pick-up-ms")).toInt();
    data.generatedMembers = parser.value(QStringLiteral("org-members")).toInt();
    data.generatedDepartments = parser.value(QStringLiteral("org-departments")).toInt();
    // Generated members without a department count get one department for every 25: 1000 members
    // give 40, and 10 members give 1 through qMax(), since 10 / 25 is 0.
    if (data.generatedMembers > 0 && data.generatedDepartments <= 0)
        data.generatedDepartments = qMax(1, data.generatedMembers / 25);

    // Built only after all overrides are in data, as the server is constructed from it.
    CWQLocalServer server(data);
    server.setWriteRate({ parser.value(QStringLiteral("write-rate")).toLongLong(), false });
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    // The range is tested before the cast, because 65536 would wrap to 0 in a quint16 and mean
    // "pick a port". toUInt() reports text and negative numbers through portOk.
    if (!portOk || port > 65535 || !server.listen(quint16(port), &error)) {
        qCritical().noquote() << "localserver: cannot listen:"
                              << (portOk ? error : QStringLiteral("bad port"));
        return 1;
    }

    // SIGTERM and SIGINT reach the event loop, so shutdown runs outside the handler.
    CWQQuitSignals quitSignals({ SIGTERM, SIGINT });
    // Closes the server before asking the loop to quit. The captured references stay valid because
    // server and app are locals of main() and outlive exec().
    QObject::connect(&quitSignals, &CWQQuitSignals::quitAsked, &app, [&] {
        qCInfo(lcLocalServer) << "localserver: stopping";
        server.close();
        app.quit();
    });
    // Declared outside the block so that the HTTP server lives until the event loop has ended.
    std::unique_ptr<CWQLocalHttpServer> http;
    if (parser.isSet(QStringLiteral("http-port"))) {
        const uint httpPort = parser.value(QStringLiteral("http-port")).toUInt(&portOk);
        http = std::make_unique<CWQLocalHttpServer>(parser.value(QStringLiteral("http-root")));
        if (!portOk || httpPort > 65535 || !http->listen(quint16(httpPort), &error)) {
            qCritical().noquote() << "localserver: cannot serve http:"
                                  << (portOk ? error : QStringLiteral("bad port"));
            return 1;
        }
        // Attached only after listen() has succeeded, so a failed HTTP port never reaches the
        // platform server.
        server.attachWeb(*http);
    }
    // Control lines on standard input, for trying the QR road and directory changes by hand
    // or from a test: "scan MOBILE [CODE]", "expire [CODE]", "force-logout MOBILE REASON", "kick MOBILE
    // [REASON]", "writes N|pause|resume", "system-message TEXT", "rename-department ID NAME", "update
    // good|bad|none", "conference ID end", "conference ID MEMBER join|leave|mute|unmute", "refuse
    // COMMAND [STATE]", "hold COMMAND MS".
    auto* control = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Holds the bytes of an unfinished line between two reads, since a read may end anywhere. The
    // lambda keeps it alive through its own shared pointer.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(control, &QSocketNotifier::activated, &app, [&server, control, pending] {
        char buffer[4096];
        // One read for each activation is enough: the notifier fires again while input is left,
        // whereas a second read could block the event loop.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, so the notifier would fire without
        // pause if it were left enabled. The server itself keeps running.
        if (n <= 0) {
            control->setEnabled(false);
            return;
        }
        pending->append(buffer, int(n));
        // Runs every complete line and keeps the rest: "kick 1\nupd" runs "kick 1" and leaves
        // "upd" for the next read. A last line without a newline is not run.
        for (int end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            // Decoded only once the line is whole, so a UTF-8 character split between two reads is
            // not damaged. trimmed() also drops a carriage return before the newline.
            const QStringList words = QString::fromUtf8(pending->left(end)).trimmed().split(QLatin1Char(' '));
            pending->remove(0, end + 1);
            runControl(server, words);
        }
    });
    // Logged last, when the platform port and the HTTP port, if asked for, are already listening.
    qCInfo(lcLocalServer) << "localserver: ready";
    return app.exec();
}
