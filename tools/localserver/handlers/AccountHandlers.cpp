// Random value, connection set-up, password login, reconnect and logout.
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>
#include <QTimer>

namespace {

enum AccountState {
    StateNotSignedIn = 2,
    StateWrongPassword = 3,
    StateSessionExpired = 5,
    StateBadSeed = 7,
};

QString token(const QString& random, const QVariant& timestamp, const QString& secret)
{
    return CWQCommon::md5Base64(QStringLiteral("%1;%2;%3").arg(random, timestamp.toString(), secret));
}

std::optional<QVariantMap> login(CWQLocalSession& session, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    const CWQLocalAccount* account
        = server.data().account(request.value(QStringLiteral("loginName")).toString());
    const QString random = request.value(QStringLiteral("random")).toString();
    QString pwd = account ? account->password : QString();
    if (!session.cryptKey.isEmpty() && !session.svalue.isEmpty())
        pwd = QString::fromLatin1(CWQCommon::md5(session.svalue + pwd).toBase64());
    if (!account
        || request.value(QStringLiteral("authToken")).toString()
            != token(random, request.value(QStringLiteral("timestamp")), pwd)) {
        qInfo() << "localserver: login refused for" << request.value(QStringLiteral("loginName")).toString();
        return localReply(StateWrongPassword, QStringLiteral("Wrong mobile number or password"));
    }
    const QByteArray sessionKey = CWQCommon::md5Salted(QByteArray::fromBase64(pwd.toUtf8()), random);
    session.sessionId = server.createSession(account->mobile, sessionKey);
    qInfo() << "localserver: signed in" << account->mobile;
    for (const QVariant& item : server.data().pushesOnLogin) {
        const QVariantMap push = item.toMap();
        const quint32 command = push.value(QStringLiteral("ptclType")).toUInt();
        const QVariantMap body = push.value(QStringLiteral("body")).toMap();
        QTimer::singleShot(0, &session, [&session, command, body] { session.sendPush(command, body); });
    }
    QVariantMap reply = localReply();
    reply.insert(QStringLiteral("userId"), account->userId);
    reply.insert(QStringLiteral("userUniId"), account->userUniId);
    reply.insert(QStringLiteral("sessionId"), session.sessionId);
    reply.insert(QStringLiteral("contactSynchFlag"), 0);
    return reply;
}

std::optional<QVariantMap> reconnect(CWQLocalSession& session, const QVariantMap& request)
{
    const QString sessionId = request.value(QStringLiteral("sessionId")).toString();
    const CWQLocalServer::Session* known = session.server().session(sessionId);
    const QString secret = known ? QString::fromLatin1(known->sessionKey.toBase64()) : QString();
    if (!known
        || request.value(QStringLiteral("authToken")).toString()
            != token(request.value(QStringLiteral("random")).toString(),
                request.value(QStringLiteral("timestamp")), secret)) {
        qInfo() << "localserver: reconnect refused";
        return localReply(StateSessionExpired, QStringLiteral("The session has expired"));
    }
    session.sessionId = sessionId;
    qInfo() << "localserver: session resumed for" << known->mobile;
    return localReply();
}

} // namespace

void registerAccountHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.add(7101, [](CWQLocalSession& session, const QVariantMap&) {
        session.svalue = CWQCommon::createUuid();
        QVariantMap reply = localReply();
        reply.insert(QStringLiteral("random"), CWQCommon::createUuid());
        reply.insert(QStringLiteral("svalue"), session.svalue);
        return std::optional<QVariantMap>(reply);
    });
    handlers.add(7108, [](CWQLocalSession& session, const QVariantMap& request) {
        QString seed;
        if (!session.server().openSeed(request.value(QStringLiteral("initSeq")).toString(), &seed)
            || seed.isEmpty())
            return std::optional<QVariantMap>(
                localReply(StateBadSeed, QStringLiteral("The connection seed is invalid")));
        session.cryptKey = CWQCommon::md5(seed);
        qInfo() << "localserver: connection keyed";
        return std::optional<QVariantMap>(localReply());
    });
    handlers.add(3106, login);
    handlers.add(3102, reconnect);
    handlers.add(3103, [](CWQLocalSession& session, const QVariantMap&) {
        if (!session.signedIn())
            return std::optional<QVariantMap>(localReply(StateNotSignedIn, QStringLiteral("Not signed in")));
        session.server().endSession(session.sessionId);
        session.sessionId.clear();
        qInfo() << "localserver: signed out";
        return std::optional<QVariantMap>(localReply());
    });
}
