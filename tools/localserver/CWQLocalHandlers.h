#pragma once

#include <QHash>
#include <QVariantMap>

#include <functional>
#include <optional>

class CWQLocalServer;
class CWQLocalSession;

// The request handlers of the local server by command id. Each command family
// registers its own in its file under handlers/.
class CWQLocalHandlers {
public:
    // Returns the reply body, or nothing to leave the request unanswered.
    using Handler
        = std::function<std::optional<QVariantMap>(CWQLocalSession& session, const QVariantMap& request)>;

    void add(quint32 command, Handler handler) { m_handlers.insert(command, std::move(handler)); }
    const Handler* find(quint32 command) const;

private:
    QHash<quint32, Handler> m_handlers;
};

// A reply body with the state keys set.
QVariantMap localReply(int stateCode = 0, const QString& stateDesc = QStringLiteral("success"));

// The command families.
void registerAccountHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerSysMessageHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
