#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// The pieces the modules share for the HTTP services of an account's servers (document
// library, work bench, public-account menus, log upload): query texts, signed parameters,
// pool jobs, and the rule that keeps the session, the signature and the user's phone on the
// platform's own web servers.
namespace CWQWebService {

// key=value pairs joined with "&", in the map's (ascending) key order; with encodeValues each
// value is percent-encoded as a URL query value, else inserted as it is.
QString query(const QVariantMap& params, bool encodeValues);
// Adds "signature", "timestamp" and "nonce" signed with the platform's session key (Base64)
// and, with withSessionId, its session id as well. The session key itself is never sent.
void sign(quint64 uPlatId, QVariantMap& params, bool withSessionId);
// One job on Qt's global thread pool.
void runOnPool(std::function<void()> job);
// The body of a GET (one redirect followed) as UTF-8; empty on any failure.
QString getText(const QString& url);

// True when the address is http(s) and its host and port are those of one of the platform's
// web servers (the addresses of its server information: web, library, open API, public
// platform, statistics, download). Only such addresses may carry the session id, a
// signature or the user's phone.
bool isOwnWebAddress(quint64 uPlatId, const QString& url);

} // namespace CWQWebService
