/*
 * Streams the file through an OpenSSL digest-verify context, so its size does not decide how much
 * memory the check takes. The key is parsed before the file is opened, and each step that fails
 * fills the error text through one helper and returns false at once. On success the error text is
 * left as it was.
 */
#include "platform/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

void fail(QString* error, const QString& text)
{
    // Callers may pass null when they do not want the reason.
    if (error)
        *error = text;
}

} // namespace

bool UpdateSignature::verifyFile(
    const QString& filePath, const QByteArray& signature, const QByteArray& publicKeyPem, QString* error)
{
    if (signature.isEmpty()) {
        fail(error, QStringLiteral("no signature"));
        return false;
    }
    // The memory BIO reads the PEM bytes in place without copying them, so publicKeyPem has to
    // outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        fail(error, QStringLiteral("the public key cannot be read"));
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("the file cannot be read: ") + file.errorString());
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        fail(error, QStringLiteral("the check cannot start"));
        return false;
    }
    QByteArray block(65536, Qt::Uninitialized);
    for (;;) {
        // A file of 150000 bytes gives reads of 65536, 65536 and 18928, then 0, which ends the
        // loop; an empty file goes straight to the final check.
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            fail(error, QStringLiteral("the file cannot be read: ") + file.errorString());
            return false;
        }
        if (read == 0)
            break;
        if (EVP_DigestVerifyUpdate(context.get(), block.constData(), size_t(read)) != 1) {
            fail(error, QStringLiteral("the check failed"));
            return false;
        }
    }
    const int result = EVP_DigestVerifyFinal(context.get(),
        reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()));
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors, so a plain truth test would accept some failures.
    if (result != 1) {
        fail(error, QStringLiteral("the signature does not match"));
        return false;
    }
    return true;
}
