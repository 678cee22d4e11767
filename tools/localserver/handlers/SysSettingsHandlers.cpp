// The update query, which offers the installer of the update offer, and feedback.
#include "protocol/packets/SysSettingsPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>

// The update query has no sign-in check of its own, while feedback goes through addSignedIn(),
// which hands the handler the user.
void registerSysSettingsHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.add(PTCL_QUERY_UPDATE_PACKAGE,
        [](CWQLocalSession& session, const QVariantMap&) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            // Built anew for each query, so a variant set by the "update" control line shows in
            // the next reply. The state fields go in afterwards and replace any the offer set.
            QVariantMap reply = server.updateOffer().reply(server.webBaseUrl());
            reply.insert(QStringLiteral("stateCode"), 0);
            reply.insert(QStringLiteral("stateDesc"), QStringLiteral("success"));
            return reply;
        });
    handlers.addSignedIn(PTCL_SUBMIT_FEEDBACK,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString content = request.value(QStringLiteral("content")).toString().trimmed();
            // Tested after trimming, so feedback of only spaces is refused as well.
            if (content.isEmpty())
                return localReply(60, QStringLiteral("The feedback is empty"));
            // The user id comes from addSignedIn(), not from the request; loginName and clientInfo
            // are recorded as the client sent them.
            session.server().addFeedback(QVariantMap { { QStringLiteral("userUniId"), user },
                { QStringLiteral("loginName"), request.value(QStringLiteral("loginName")) },
                { QStringLiteral("content"), content },
                { QStringLiteral("clientInfo"), request.value(QStringLiteral("clientInfo")) },
                { QStringLiteral("time"), session.server().messages().tick() } });
            // Logs the length only, which keeps the text itself out of the log.
            qCInfo(lcLocalServer) << "localserver: feedback of" << content.size() << "characters";
            return localReply();
        });
}
