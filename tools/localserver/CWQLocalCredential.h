#pragma once

#include <QByteArray>
#include <QString>

// The sign-in credential as the client's account module derives it, in one place: the
// server checks what a real client sends, and the protocol tests sign in the same way.
namespace CWQLocalCredential {

// The form the client stores a typed password in: Base64 of its triple MD5 (empty stays empty).
QString storedPassword(const QString& typed);
// The secret of the sign-in token: on an enciphered connection with a server value,
// Base64 of MD5(svalue followed by the stored form); otherwise the stored form itself.
QString loginSecret(const QString& stored, const QString& svalue, bool enciphered);
// Base64 of the MD5 of "random;timestamp;secret".
QString authToken(const QString& random, qint64 timestamp, const QString& secret);
// The session key both sides derive from the login's random value and secret.
QByteArray sessionKey(const QString& random, const QString& secret);

} // namespace CWQLocalCredential
