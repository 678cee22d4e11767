#pragma once

#include <QByteArray>
#include <QString>

// Checks a downloaded file against its detached signature: RSA (PKCS#1 v1.5) over SHA-256,
// the raw bytes that `openssl dgst -sha256 -sign` writes, with a PEM public key.
class UpdateSignature {
public:
    // True only when the key reads, the file reads whole and the signature matches; otherwise
    // false with the reason in error.
    static bool verifyFile(
        const QString& filePath, const QByteArray& signature, const QByteArray& publicKeyPem, QString* error);
};
