/*
 * Derives the sign-in values in a chain: typed password to stored form, stored form to login
 * secret, and from that secret both token and session key.
 */
#include "tools/localserver/CWQLocalCredential.h"

#include "core/CWQCommonCrypto.h"

namespace CWQLocalCredential {

QString storedPassword(const QString& typed)
{
    return QString::fromLatin1(CWQCommon::md5Triple(typed).toBase64());
}

QString loginSecret(const QString& stored, const QString& svalue, bool enciphered)
{
    if (!enciphered || svalue.isEmpty())
        return stored;
    return QString::fromLatin1(CWQCommon::md5(svalue + stored).toBase64());
}

QString authToken(const QString& random, qint64 timestamp, const QString& secret)
{
    return CWQCommon::md5Base64(QStringLiteral("%1;%2;%3").arg(random).arg(timestamp).arg(secret));
}

QByteArray sessionKey(const QString& random, const QString& secret)
{
    // The secret is Base64 text; its decoded bytes go into the hash, not the characters.
    return CWQCommon::md5Salted(QByteArray::fromBase64(secret.toUtf8()), random);
}

} // namespace CWQLocalCredential
