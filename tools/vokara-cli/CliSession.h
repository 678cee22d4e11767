#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QSocketNotifier;

// One vokara-cli run: prints every notification of the service layer as one JSON line on
// stdout, reads commands from stdin (one JSON object a line, or words: `cmd arg ...`) and hands
// them to the command registry. The feature files observe notifications through it to drive
// their roads (the sign-in, say), doing what the windows do in the client.
//
// Lines it prints: {"event":"refresh"|"net"|"user"|"resource", "uPlatId":"<decimal>", ...},
// {"event":"reply","cmd":...,"id":...,"ok":...} for each command, and the features' own events.
// 64-bit ids are printed as decimal texts.
class CliSession : public QObject {
    Q_OBJECT
public:
    using RefreshObserver = std::function<void(quint64 uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
        const QString& statDesc, const QVariantMap& data)>;
    using NetObserver = std::function<void(quint64 uPlatId, WQ::WQNetStatus status, const QString& statDesc)>;
    using UserObserver
        = std::function<void(quint64 uPlatId, WQ::WQUserStatus status, const QString& statDesc)>;
    // Turns a notification's map into what is printed (handles into records, say).
    using Formatter = std::function<QVariantMap(quint64 uPlatId, const QVariantMap& data)>;

    CliSession();

    // Connects the notifications, runs the features' setups and starts reading stdin.
    void start();

    // One JSON line on stdout (thread-safe).
    static void print(const QVariantMap& line);
    // The answer to a command: {"event":"reply","cmd":...,"id":... (when given),"ok":...} + extra.
    static void reply(const QVariantMap& command, bool ok, const QVariantMap& extra = QVariantMap());
    static QString idText(quint64 id) { return QString::number(id); }
    // A uPlatId given as a decimal text or a number; 0 when absent.
    static quint64 platIdArg(const QVariantMap& command, const QString& key = QStringLiteral("uPlatId"));

    // Observers run on the main thread, after the line has been printed.
    void observeRefresh(RefreshObserver observer) { m_refresh.append(std::move(observer)); }
    void observeNet(NetObserver observer) { m_net.append(std::move(observer)); }
    void observeUser(UserObserver observer) { m_user.append(std::move(observer)); }
    void setFormatter(WQNR::NOTIFY_TYPE type, Formatter formatter)
    {
        m_formatters.insert(int(type), formatter);
    }

    // Runs one command line / object now.
    void runLine(const QByteArray& line);
    void runCommand(const QVariantMap& command);

    // Ends the program after the service layer has stopped its platforms.
    void quit(int exitCode = 0);

private:
    void onRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& statDesc);
    void onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status, const QString& statDesc);
    void onResource(qulonglong uPlatId, const QString& resId, int statCode, const QVariantMap& retData);
    void readInput();

    QList<RefreshObserver> m_refresh;
    QList<NetObserver> m_net;
    QList<UserObserver> m_user;
    QHash<int, Formatter> m_formatters;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
    bool m_quitting = false;
};
