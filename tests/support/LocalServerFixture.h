#pragma once

#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Runs the local platform server on a free loopback port for integration tests,
// in-process (controllable: silence commands, send pushes) or as the real program.
class LocalServerFixture {
public:
    // encryptType -1 keeps the data file's value.
    explicit LocalServerFixture(const QString& dataFile = demoDataPath(), int encryptType = -1);
    ~LocalServerFixture();

    // Listens on a free port (or the given one); false with the reason in error().
    bool start(quint16 port = 0);
    // Closes the listener and every connection; the signed-in sessions are kept.
    void stop();
    // Listens again on the same port.
    bool restart();
    // A new server on the same port and state folder, as after the program was restarted.
    bool recreate();
    // Also serves the web services, update installers and pages on a free HTTP port.
    bool startWeb();
    CWQLocalHttpServer* http() const { return m_http.get(); }

    CWQLocalServer* server() const { return m_server.get(); }
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    const CWQLocalServerData& data() const { return m_data; }
    // Changed before start: the state folder, a generated organisation.
    CWQLocalServerData& config() { return m_data; }

    static QString demoDataPath();
    // The server's public key, to install with CWQSettingsGlobal::setRsaPublicKey.
    static QString publicKeyPem();
    // Loads the client's settings and makes the server's key the one the client seals with.
    static void prepareClientSettings();
    // The program built beside the tests.
    static QString programPath();
    // Starts the program with the data file and waits until it listens; returns the port it
    // listens on (0 when it did not start). Port 0 lets the program bind one the system
    // picks, so no other test can take it between a look-up and the bind.
    static quint16 startProcess(QProcess& process, quint16 port = 0, const QString& dataFile = demoDataPath(),
        const QStringList& extraArguments = QStringList());
    // The platform port a server program names in its log, 0 before it has.
    static quint16 reportedPort(const QString& log);

private:
    CWQLocalServerData m_data;
    std::unique_ptr<CWQLocalServer> m_server;
    std::unique_ptr<CWQLocalHttpServer> m_http;
    QTemporaryDir m_httpRoot;
    quint16 m_port = 0;
    QString m_error;
};
