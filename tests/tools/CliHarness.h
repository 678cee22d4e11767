#pragma once

#include "support/VkTest.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>

// End-to-end test support: the local server and vokara-cli as real processes on loopback,
// each with folders of its own that survive a restart of the process.

// vokara-localserver with a state folder and its control lines on stdin.
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();

    // Starts on the port (a free one when 0) and waits until it listens.
    bool start(quint16 port = 0);
    // SIGKILL, as a crash would end it; the state folder stays.
    void kill();
    // SIGSTOP and SIGCONT: the server keeps its sockets but answers nothing meanwhile.
    void pause();
    void resume();
    // Starts again on the same port and state folder.
    bool restart() { return start(m_port); }
    // Forgets the signed-in sessions, as a server that lost them would (for the next start).
    void dropSessions();
    // One control line ("scan MOBILE CODE", "kick MOBILE REASON", ...).
    void control(const QString& line);
    // Waits until the server's output holds the text (after what was waited for before).
    bool waitLog(const QString& text, int timeoutMs = VkTest::kWaitLimitMs);
    int countLog(const QString& text) const;

    quint16 port() const { return m_port; }
    QString statePath() const { return m_folder.filePath(QStringLiteral("state")); }
    // Extra arguments for the next start ("--encrypt", "0"...).
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    QString m_log;
    int m_logCursor = 0;
    quint16 m_port = 0;
    QStringList m_arguments;
};

// One vokara-cli: its JSON lines, commands written to it, a home folder kept across restarts.
class CliProcess {
public:
    using Match = std::function<bool(const QVariantMap& line)>;

    explicit CliProcess(const QString& name);
    ~CliProcess();

    // Starts against the server with fast timings and the demo public key; extra arguments
    // follow (e.g. "--mobile", "...", "--password", "...", or "--qr").
    bool start(quint16 serverPort, const QStringList& arguments = {});
    void send(const QVariantMap& command);
    // The first line after the last one waited for that matches; an empty map on time-out.
    QVariantMap waitFor(const Match& match, int timeoutMs = VkTest::kWaitLimitMs);
    QVariantMap waitEvent(const QString& event, int timeoutMs = VkTest::kWaitLimitMs);
    // {"event":"user"} of that status (WQ::WQUserStatus value), for any platform or the named one.
    QVariantMap waitUserStatus(
        int status, const QString& uPlatId = QString(), int timeoutMs = VkTest::kWaitLimitMs);
    // Sends a command with an id and waits for its reply.
    QVariantMap request(QVariantMap command, int timeoutMs = VkTest::kWaitLimitMs);
    // Every line so far that matches, waited for or not.
    QList<QVariantMap> matching(const Match& match) const;
    // quit, then waits for the end (killed after the time-out); the exit code, -1 when killed.
    int stop(int timeoutMs = VkTest::kWaitLimitMs);
    QString homePath() const { return m_home.path(); }
    // What the program wrote to stderr (its logs), for a failure message.
    QString errorLog() const;

    static Match event(const QString& name);
    static QString programPath();

private:
    void readLines();

    QString m_name;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QList<QVariantMap> m_lines;
    int m_cursor = 0;
    int m_nextId = 1;
};
