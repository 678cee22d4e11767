#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariantMap>

#include <functional>
#include <optional>

class CWQLocalServer;
class CWQLocalSession;

// One request as a handler sees it: the opened body and, for the resource commands,
// the opened binary part that follows it in the frame.
struct CWQLocalRequest {
    quint32 command = 0;
    bool enciphered = false;
    QVariantMap body;
    QByteArray binary;
};

// A reply body and the binary part to send after it (empty: none).
struct CWQLocalReply {
    QVariantMap body;
    QByteArray binary;
    // The body already written as JSON, for a reply too long to hold as maps (body is then not
    // used): it carries every key itself, the record domain too.
    QByteArray json;
};

// The request handlers of the local server by command id. Each command family
// registers its own in its file under handlers/.
class CWQLocalHandlers {
public:
    // Returns the reply body, or nothing to leave the request unanswered.
    using Handler
        = std::function<std::optional<QVariantMap>(CWQLocalSession& session, const QVariantMap& request)>;
    // The same for commands whose frames carry binary parts.
    using FrameHandler = std::function<std::optional<CWQLocalReply>(
        CWQLocalSession& session, const CWQLocalRequest& request)>;

    void add(quint32 command, Handler handler);
    // A command only a signed-in connection may send; the handler gets the user's uni id.
    using UserHandler = std::function<std::optional<QVariantMap>(
        CWQLocalSession& session, const QString& user, const QVariantMap& request)>;
    void addSignedIn(quint32 command, UserHandler handler);
    void addFrame(quint32 command, FrameHandler handler) { m_handlers.insert(command, std::move(handler)); }
    const FrameHandler* find(quint32 command) const;

private:
    QHash<quint32, FrameHandler> m_handlers;
};

// A reply body with the state keys set.
QVariantMap localReply(int stateCode = 0, const QString& stateDesc = QStringLiteral("success"));

// The reply of a command that needs a signed-in connection.
QVariantMap notSignedInReply();
// A reply with one more value.
QVariantMap localReply(const QString& key, const QVariant& value);

// The command families.
void registerAccountHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerSysMessageHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerMessageHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerChatListHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerOrgHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerCardHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerGroupHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerContactHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerNoticeHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerActivityHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerSysSettingsHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerAudioHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
void registerFavoriteHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);
