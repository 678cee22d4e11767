#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <openssl/rc4.h>

class QIODevice;

// Digests, the ciphers shared with the server and the web-request signature.
// Stateless and re-entrant; texts are digested and enciphered as UTF-8.
namespace CWQCommon {

// Raw MD5 of the text; empty for an empty text.
QByteArray md5(const QString& text);
// MD5 applied three times; empty for an empty text.
QByteArray md5Triple(const QString& text);
// Base64 of the MD5 (an empty text digests zero bytes).
QString md5Base64(const QString& text);
// MD5 over (MD5 of the text) followed by the salt.
QByteArray md5Salted(const QByteArray& salt, const QString& text);
// Hex MD5 of the device's whole content; the device is left at position 0.
QString md5Hex(QIODevice* device);

// The public key the client uses when the settings name no other one (PEM, RSA 1024).
QString defaultRsaPublicKey();
// Base64 of the PKCS #1 v1.5 encryption under the PEM public key; empty on failure.
QString rsaEncrypt(const QString& text, const QString& publicKeyPem);
// The same under the key the settings name (CWQSettingsGlobal::getRsaPublicKey).
QString rsaEncrypt(const QString& text);

// The client's block cipher (AES-128-ECB, PKCS #7 padding) over a key of at least
// 16 bytes, of which the first 16 count. Empty on failure, a short key included.
QByteArray symmetricEncrypt(const QByteArray& key, const QByteArray& data);
QByteArray symmetricDecrypt(const QByteArray& key, const QByteArray& data);

// RC4 of stored resources. The state belongs to one caller; each apply advances it.
// An empty key cannot key RC4: the state is then cleared and the result is false.
using StreamCipherState = RC4_KEY;
bool streamCipherSetKey(StreamCipherState* state, const QByteArray& key);
void streamCipherApply(StreamCipherState* state, QByteArray& data);

// Appends the timestamp and a nonce to the values, sorts them, and sets "signature"
// (hex SHA-1 of the joined values), "timestamp" (a number) and "nonce" in the request.
void signRequest(QStringList& values, QVariantMap& request);

} // namespace CWQCommon
