// Notices.
#include "protocol/packets/NoticePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

void registerNoticeHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.addSignedIn(PTCL_SYNCH_NOTICE,
        [](CWQLocalSession& session, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            QVariantMap reply = localReply(QStringLiteral("synchNoticeCmds"), QVariantList());
            reply.insert(QStringLiteral("serverTime"), session.server().messages().tick());
            return reply;
        });
}
