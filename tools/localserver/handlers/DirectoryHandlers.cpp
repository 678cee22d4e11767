// Pre-login requests that reach the directory server over one-shot connections.
#include "tools/localserver/handlers/DirectoryHandlers.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQCommonCrypto.h"
#include "tools/localserver/CWQLocalCredential.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>

namespace {

// Answers the commands a client sends before signing in, working from the server's account data
// and keeping no state of its own. Check codes are computed from the mobile number, so the request
// that announces a code and the one that verifies it need share nothing but localCheckCode().
// Handlers take the server from the session and report failures through the states below.
enum DirectoryState {
    StateUnknownAccount = 4,
    StateWrongCheckCode = 6,
    StateWrongPassword = 3,
};

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(CWQCommon::md5(text).toHex());
}

// A hash cannot be turned back into a number, so each account's mobile is hashed and compared.
// toHex() yields lower case, hence the lowering of the request's value. The result points into the
// account list, or is null if nothing matches.
const CWQLocalAccount* accountBySecret(const CWQLocalServerData& data, const QString& secretMobile)
{
    for (const CWQLocalAccount& account : data.accounts) {
        if (md5Hex(account.mobile) == secretMobile.toLower())
            return &account;
    }
    return nullptr;
}

} // namespace

// The same mobile always gives the same code, also after a restart.
QString localCheckCode(const QString& mobile)
{
    const QByteArray digest = CWQCommon::md5(QStringLiteral("check-code:") + mobile);
    QString code;
    // Each of the first six digest bytes gives one digit: byte 155 becomes 5. The cast to quint8
    // is needed because char may be signed; 155 would then read as -101, and its remainder of -1
    // would give a character below '0'.
    for (int i = 0; i < 6; ++i)
        code += QChar(QLatin1Char(char('0' + quint8(digest.at(i)) % 10)));
    return code;
}

void registerDirectoryHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.add(
        1001103, [](CWQLocalSession& session, const QVariantMap& request) -> std::optional<QVariantMap> {
            const CWQLocalServer& server = session.server();
            if (!accountBySecret(server.data(), request.value(QStringLiteral("secretMobile")).toString()))
                return localReply(StateUnknownAccount, QString::fromUtf8("该账号没有可用的服务器"));
            QVariantMap reply = localReply();
            reply.insert(QStringLiteral("serverList"), QVariantList { server.ownServerInfo() });
            return reply;
        });
    handlers.add(1001101, [](CWQLocalSession&, const QVariantMap& request) -> std::optional<QVariantMap> {
        const QString mobile = request.value(QStringLiteral("mobile")).toString();
        qCInfo(lcLocalServer).noquote()
            << "localserver: check code for" << mobile << "is" << localCheckCode(mobile);
        QVariantMap reply = localReply();
        reply.insert(QStringLiteral("result"), QStringLiteral("sent"));
        reply.insert(QStringLiteral("type"), 0);
        return reply;
    });
    handlers.add(1001102, [](CWQLocalSession&, const QVariantMap& request) -> std::optional<QVariantMap> {
        const QString mobile = request.value(QStringLiteral("mobile")).toString();
        // The expected code is computed again from the mobile in this request, so it must be the
        // same text that the code was announced for.
        if (request.value(QStringLiteral("checkCode")).toString() != localCheckCode(mobile))
            return localReply(StateWrongCheckCode, QString::fromUtf8("验证码错误"));
        return localReply();
    });
    handlers.add(
        1113, [](CWQLocalSession& session, const QVariantMap& request) -> std::optional<QVariantMap> {
            const CWQLocalServer& server = session.server();
            const CWQLocalAccount* account
                = server.data().account(request.value(QStringLiteral("account")).toString());
            // The password travels RSA-enciphered under the server's public key.
            QString password;
            // The order matters: the account must exist and the password must be deciphered before
            // the stored forms are compared. An unknown account and a wrong password get the same
            // answer.
            if (!account || !server.openSeed(request.value(QStringLiteral("password")).toString(), &password)
                || CWQLocalCredential::storedPassword(password) != account->storedPassword)
                return localReply(StateWrongPassword, QString::fromUtf8("账号或密码错误"));
            QVariantMap reply = localReply();
            reply.insert(QStringLiteral("p12cert"),
                QString::fromLatin1(QByteArray("local-p12:" + account->mobile.toUtf8()).toBase64()));
            reply.insert(QStringLiteral("mobile"), account->mobile);
            reply.insert(QStringLiteral("vokaraDomain"), server.data().recordDomain);
            return reply;
        });
    handlers.add(
        1104, [](CWQLocalSession& session, const QVariantMap& request) -> std::optional<QVariantMap> {
            const bool known
                = session.server().data().account(request.value(QStringLiteral("mobile")).toString());
            // An unknown number is a normal result here, so the reply succeeds either way and only
            // the result field differs.
            QVariantMap reply = localReply();
            reply.insert(QStringLiteral("result"), known ? 1 : 0);
            return reply;
        });
}
