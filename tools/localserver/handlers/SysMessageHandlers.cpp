// The system messages a signed-in client has not seen yet.
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

// Registered with add(), so the handler tests the sign-in itself before it reads the list.
void registerSysMessageHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.add(
        6103, [](CWQLocalSession& session, const QVariantMap& request) -> std::optional<QVariantMap> {
            if (!session.signedIn())
                return localReply(2, QStringLiteral("Not signed in"));
            // A missing id reads as 0, which asks for the messages with any positive id.
            const qint64 after = request.value(QStringLiteral("sysMessageId")).toLongLong();
            const int count = request.value(QStringLiteral("count")).toInt();
            QVariantList list;
            for (const QVariant& message : session.server().data().systemMessages) {
                // A count of 0 or less sets no limit. With ids 1 to 5 in order, an id of 2 and a
                // count of 2 return 3 and 4.
                if (count > 0 && list.size() >= count)
                    break;
                if (message.toMap().value(QStringLiteral("id")).toLongLong() > after)
                    list.append(message);
            }
            QVariantMap reply = localReply();
            reply.insert(QStringLiteral("sysMessageList"), list);
            return reply;
        });
}
