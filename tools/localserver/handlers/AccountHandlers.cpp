// Random value, connection set-up, password and QR-code sign-in, reconnect and logout.
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "protocol/packets/AccountPackets.h"
#include "tools/localserver/CWQLocalCredential.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>
#include <QTimer>

namespace {

// The states of refusals in this file. They are given to localReply as numbers, so a changed value
// is a change for the client too.
enum AccountState {
    StateNotSignedIn = 2,
    StateWrongPassword = 3,
    StateSessionExpired = 5,
    StateBadSeed = 7,
    StateBadQRCode = 8,
};

// After a sign-in, once the reply is out: the user's other clients hear that the account
// signed in elsewhere, and this one gets the pushes the data file asks for.
void queueLoginPushes(CWQLocalSession& session, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    // The session that signs in is passed last to set it apart from the user's other clients,
    // which are the ones to be told.
    server.pushTo(session.userUniId(), PTCL_NOTIFY_SELF_ONLINE_STATUS,
        QVariantMap { { QStringLiteral("type"), 1 },
            { QStringLiteral("sourceClientInfo"), request.value(QStringLiteral("clientInfo")) } },
        &session);
    for (const QVariant& item : server.data().pushesOnLogin) {
        const QVariantMap push = item.toMap();
        const quint32 command = push.value(QStringLiteral("ptclType")).toUInt();
        const QVariantMap body = push.value(QStringLiteral("body")).toMap();
        // A zero timer fires only when control is back in the event loop, after the handler has
        // returned its reply. With the session as context the call is dropped if the session is
        // destroyed first, which keeps the captured reference valid. The command and body are
        // copied because they end with this round of the loop.
        QTimer::singleShot(0, &session, [&session, command, body] { session.sendPush(command, body); });
    }
}

// Reads the session id from the session, so the callers set it with createSession before they come
// here.
QVariantMap signedInReply(CWQLocalSession& session, const CWQLocalAccount& account)
{
    QVariantMap reply = localReply();
    reply.insert(QStringLiteral("userId"), account.userId);
    reply.insert(QStringLiteral("userUniId"), account.userUniId);
    reply.insert(QStringLiteral("sessionId"), session.sessionId);
    reply.insert(QStringLiteral("contactSynchFlag"), 0);
    return reply;
}

// Checks the token exactly as the account module makes it from the stored password form.
std::optional<QVariantMap> login(CWQLocalSession& session, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    const CWQLocalAccount* account
        = server.data().account(request.value(QStringLiteral("loginName")).toString());
    const QString random = request.value(QStringLiteral("random")).toString();
    // A key is present once request 7108 has succeeded on this connection. The secret depends on
    // it, so client and server must agree on whether that step was done.
    const bool enciphered = !session.cryptKey.isEmpty();
    // Uses the svalue that request 7101 left in the session; a client that asks for a new one must
    // build its token from the new one.
    const QString secret = account
        ? CWQLocalCredential::loginSecret(account->storedPassword, session.svalue, enciphered)
        : QString();
    // An account without a stored password cannot sign in this way. An unknown name and a wrong
    // token get the same answer, and for an unknown name the token is not computed at all.
    if (!account || account->storedPassword.isEmpty()
        || request.value(QStringLiteral("authToken")).toString()
            != CWQLocalCredential::authToken(
                random, request.value(QStringLiteral("timestamp")).toLongLong(), secret)) {
        qCInfo(lcLocalServer) << "localserver: login refused for"
                              << request.value(QStringLiteral("loginName")).toString();
        // The sign-in window shows the server's text as it comes: the service speaks Chinese.
        return localReply(StateWrongPassword, QString::fromUtf8("手机号或密码错误"));
    }
    // The session key is made from the random value and the secret, both of which the client has,
    // so the reply need not carry it. loginWithQRCode has no such secret and must send its key.
    session.sessionId = server.createSession(account->mobile, CWQLocalCredential::sessionKey(random, secret));
    qCInfo(lcLocalServer) << "localserver: signed in" << account->mobile;
    queueLoginPushes(session, request);
    return signedInReply(session, *account);
}

// The second half of the QR road: a code the server saw confirmed signs its account in.
std::optional<QVariantMap> loginWithQRCode(CWQLocalSession& session, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    // The code yields the mobile of the account that confirmed it. If that leads to no account,
    // whatever the cause, the sign-in is refused as not yet confirmed.
    const QString mobile = server.redeemQRCode(request.value(QStringLiteral("loginQRCode")).toString());
    const CWQLocalAccount* account = server.data().account(mobile);
    if (!account) {
        qCInfo(lcLocalServer) << "localserver: QR sign-in refused";
        return localReply(StateBadQRCode, QString::fromUtf8("二维码尚未确认"));
    }
    // No password here: the server makes the session key and hands it over.
    const QByteArray sessionKey = CWQCommon::md5(CWQCommon::createUuid());
    // The id must be in the session before signedInReply is called below, as that puts it in the
    // reply.
    session.sessionId = server.createSession(account->mobile, sessionKey);
    qCInfo(lcLocalServer) << "localserver: signed in by QR code" << account->mobile;
    queueLoginPushes(session, request);
    QVariantMap reply = signedInReply(session, *account);
    // Sent as Base64 text, the same form in which reconnect and the signed HTTP requests use the
    // key.
    reply.insert(QStringLiteral("sessionKey"), QString::fromLatin1(sessionKey.toBase64()));
    return reply;
}

// Takes up an existing session on a new connection. The client proves itself with a token made
// from the session key, not from the password, so this works alike after a password or a QR
// sign-in. No new session is created and no login pushes are queued.
std::optional<QVariantMap> reconnect(CWQLocalSession& session, const QVariantMap& request)
{
    const QString sessionId = request.value(QStringLiteral("sessionId")).toString();
    const CWQLocalServer::Session* known = session.server().session(sessionId);
    // The secret is the Base64 text of the key. For an unknown session it stays empty, and the
    // test of known refuses before a token is compared.
    const QString secret = known ? QString::fromLatin1(known->sessionKey.toBase64()) : QString();
    if (!known
        || request.value(QStringLiteral("authToken")).toString()
            != CWQLocalCredential::authToken(request.value(QStringLiteral("random")).toString(),
                request.value(QStringLiteral("timestamp")).toLongLong(), secret)) {
        qCInfo(lcLocalServer) << "localserver: reconnect refused";
        return localReply(StateSessionExpired, QStringLiteral("The session has expired"));
    }
    session.sessionId = sessionId;
    qCInfo(lcLocalServer) << "localserver: session resumed for" << known->mobile;
    return localReply();
}

} // namespace

// Binds the requests by number. A password sign-in runs 7101 for the svalue, 7108 if the
// connection is to be keyed, then 3106; the QR way runs 1002101 for a code and 3109 once it is
// confirmed. A client that comes back uses 3102, and 3103 ends the session.
void registerAccountHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.add(7101, [](CWQLocalSession& session, const QVariantMap&) {
        // Kept in the session because login needs the same value again. The random value beside it
        // is not kept: login reads it from its own request.
        session.svalue = CWQCommon::createUuid();
        QVariantMap reply = localReply();
        reply.insert(QStringLiteral("random"), CWQCommon::createUuid());
        reply.insert(QStringLiteral("svalue"), session.svalue);
        return std::optional<QVariantMap>(reply);
    });
    handlers.add(7108, [](CWQLocalSession& session, const QVariantMap& request) {
        QString seed;
        // An empty seed is refused too, since its MD5 would be the same well-known key for every
        // connection.
        if (!session.server().openSeed(request.value(QStringLiteral("initSeq")).toString(), &seed)
            || seed.isEmpty())
            return std::optional<QVariantMap>(
                localReply(StateBadSeed, QStringLiteral("The connection seed is invalid")));
        // From here on login sees a non-empty key and makes its secret in the enciphered form.
        session.cryptKey = CWQCommon::md5(seed);
        qCInfo(lcLocalServer) << "localserver: connection keyed";
        return std::optional<QVariantMap>(localReply());
    });
    handlers.add(3106, login);
    handlers.add(3109, loginWithQRCode);
    handlers.add(1002101, [](CWQLocalSession& session, const QVariantMap&) {
        QVariantMap reply = localReply();
        reply.insert(QStringLiteral("QRCode"), session.server().createQRCode(&session));
        return std::optional<QVariantMap>(reply);
    });
    handlers.add(3107, [](CWQLocalSession& session, const QVariantMap&) {
        if (!session.signedIn())
            return std::optional<QVariantMap>(localReply(StateNotSignedIn, QStringLiteral("Not signed in")));
        QVariantMap reply = localReply();
        // The token is made for this reply only; the handler keeps no record of it.
        reply.insert(QStringLiteral("ssoToken"), CWQCommon::createUuid());
        reply.insert(QStringLiteral("validityPeriod"), 3600);
        return std::optional<QVariantMap>(reply);
    });
    handlers.add(1110, [](CWQLocalSession& session, const QVariantMap& request) {
        CWQLocalServer& server = session.server();
        const CWQLocalServer::Session* own = server.sessionOf(session);
        // A connection without a session, or with one whose account is gone, ends with a null
        // account and is told that it is not signed in.
        const CWQLocalAccount* account = own ? server.data().account(own->mobile) : nullptr;
        if (!account)
            return std::optional<QVariantMap>(localReply(StateNotSignedIn, QStringLiteral("Not signed in")));
        // Both texts come as the caller has them: typed, or (the old one) already in the stored form.
        const QString old = request.value(QStringLiteral("oldPassword")).toString();
        const QString fresh = request.value(QStringLiteral("newPassword")).toString();
        // The old password passes if either form fits: a typed text matches after conversion, a
        // text already in the stored form matches as it is. The new one is always converted below,
        // so it must come as typed.
        if (CWQLocalCredential::storedPassword(old) != account->storedPassword
            && old != account->storedPassword)
            return std::optional<QVariantMap>(
                localReply(StateWrongPassword, QStringLiteral("Wrong password")));
        // Tested after the old password, so a request with both faults is told of the wrong
        // password. The check must come before the conversion, which works on the text whatever it
        // is.
        if (fresh.isEmpty())
            return std::optional<QVariantMap>(
                localReply(StateWrongPassword, QStringLiteral("The new password is empty")));
        server.changePassword(account->mobile, CWQLocalCredential::storedPassword(fresh));
        qCInfo(lcLocalServer) << "localserver: password changed for" << account->mobile;
        return std::optional<QVariantMap>(localReply());
    });
    handlers.add(14141, [](CWQLocalSession&, const QVariantMap&) {
        QVariantMap reply = localReply();
        reply.insert(QStringLiteral("orgManagerMappingList"), QVariantList());
        return std::optional<QVariantMap>(reply);
    });
    handlers.add(3102, reconnect);
    handlers.add(3103, [](CWQLocalSession& session, const QVariantMap&) {
        if (!session.signedIn())
            return std::optional<QVariantMap>(localReply(StateNotSignedIn, QStringLiteral("Not signed in")));
        // The session is ended on the server first, because the id is needed for that and is gone
        // after the next line.
        session.server().endSession(session.sessionId);
        session.sessionId.clear();
        qCInfo(lcLocalServer) << "localserver: signed out";
        return std::optional<QVariantMap>(localReply());
    });
}
