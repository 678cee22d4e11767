// Contacts and contact invitations.
#include "protocol/packets/ContactPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

void registerContactHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.addSignedIn(PTCL_QUERY_CONTACT_LIST,
        [](CWQLocalSession& session, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            QVariantMap reply = localReply(QStringLiteral("contactList"), QVariantList());
            reply.insert(QStringLiteral("serverSynchTime"), session.server().messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_CONTACT_INVITATION_LIST,
        [](CWQLocalSession&, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            QVariantMap reply = localReply(QStringLiteral("invitationList"), QVariantList());
            reply.insert(QStringLiteral("lastReadTime"), 0);
            return reply;
        });
}
