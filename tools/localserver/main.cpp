// vokara-localserver: a platform server on loopback for trying the client and for tests.
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vokara-localserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vokara local platform server (loopback only)"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 picks one)."),
        QStringLiteral("N"), QStringLiteral("62716") });
    parser.addOption({ QStringLiteral("data"), QStringLiteral("JSON file of accounts and messages."),
        QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("encrypt"),
        QStringLiteral("encryptType to serve (0 or 2), over the file's."), QStringLiteral("TYPE") });
    parser.addOption({ QStringLiteral("http-port"),
        QStringLiteral("Also serve files over HTTP on this port of 127.0.0.1."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("http-root"), QStringLiteral("Folder the HTTP server serves."),
        QStringLiteral("DIR"), QStringLiteral(".") });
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
    if (parser.isSet(QStringLiteral("encrypt")))
        data.encryptType = parser.value(QStringLiteral("encrypt")).toInt();

    CWQLocalServer server(data);
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port > 65535 || !server.listen(quint16(port), &error)) {
        qCritical().noquote() << "localserver: cannot listen:"
                              << (portOk ? error : QStringLiteral("bad port"));
        return 1;
    }

    // SIGTERM and SIGINT reach the event loop through a pipe, so shutdown runs outside the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char byte;
            (void)!::read(g_signalPipe[0], &byte, 1);
            qInfo() << "localserver: stopping";
            server.close();
            app.quit();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    std::unique_ptr<CWQLocalHttpServer> http;
    if (parser.isSet(QStringLiteral("http-port"))) {
        const uint httpPort = parser.value(QStringLiteral("http-port")).toUInt(&portOk);
        http = std::make_unique<CWQLocalHttpServer>(parser.value(QStringLiteral("http-root")));
        if (!portOk || httpPort > 65535 || !http->listen(quint16(httpPort), &error)) {
            qCritical().noquote() << "localserver: cannot serve http:"
                                  << (portOk ? error : QStringLiteral("bad port"));
            return 1;
        }
    }
    qInfo() << "localserver: ready";
    return app.exec();
}
