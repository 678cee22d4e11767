// RC4 is only offered through OpenSSL's deprecated low-level calls (or the legacy
// provider); the low-level ones need no provider, so they stay usable on OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "core/CWQCommonCrypto.h"

#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CoreLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QIODevice>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>

namespace CWQCommon {

namespace {

// Gives the 16 raw digest bytes, not hex, so callers that nest it digest those bytes again.
QByteArray md5Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Free is a template argument, so the deleter carries no state. unique_ptr skips it for null, so a
// failed creation needs no cleaning up.
template <typename T, void (*Free)(T*)> struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

// The one block cipher the client and the server share.
const EVP_CIPHER* blockCipher()
{
    // ECB takes no IV, which is why runBlockCipher passes null for it; a mode that uses one would
    // need it there.
    return EVP_aes_128_ecb();
}

// Runs the block cipher in one direction; the context lives only for this call.
QByteArray runBlockCipher(const QByteArray& key, const QByteArray& data, bool encrypt)
{
    const EVP_CIPHER* cipher = blockCipher();
    // OpenSSL reads key-length bytes from the key pointer whatever the array holds.
    if (key.size() < EVP_CIPHER_get_key_length(cipher)) {
        qCDebug(lcCore) << "symmetric cipher: key of" << key.size() << "bytes is too short";
        return QByteArray();
    }
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const uchar*>(key.constData()),
               nullptr, encrypt ? 1 : 0)
            != 1) {
        qCDebug(lcCore) << "symmetric cipher: context set-up failed";
        // OpenSSL's error queue belongs to the thread; entries left in it could be taken for the
        // failure of a later call.
        ERR_clear_error();
        return QByteArray();
    }
    // Update and final together write at most one block more than the input.
    QByteArray out(data.size() + EVP_CIPHER_get_block_size(cipher), '\0');
    auto* outBytes = reinterpret_cast<uchar*>(out.data());
    int updated = 0;
    // Update writes whole blocks and holds the rest back for the final step. Encrypting 20 bytes,
    // it writes 16 and final 16 more, so 32 of the 36 bytes reserved are kept; with 16 bytes of
    // input, final adds a full block of padding and the buffer is filled exactly.
    if (EVP_CipherUpdate(
            ctx.get(), outBytes, &updated, reinterpret_cast<const uchar*>(data.constData()), data.size())
        != 1) {
        qCDebug(lcCore) << (encrypt ? "error in EVP_EncryptUpdate update\n"
                                    : "error in EVP_DecryptUpdate update\n");
        ERR_clear_error();
        return QByteArray();
    }
    int finished = 0;
    // When decrypting, this checks the padding: input that is empty or no multiple of 16 bytes
    // fails here, and a wrong key mostly does. An empty result can also be a success, since a
    // block of padding alone decrypts to nothing.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + updated, &finished) != 1) {
        qCDebug(lcCore) << (encrypt ? "error in EVP_EncryptFinal final\n"
                                    : "error in EVP_DecryptFinal final\n");
        ERR_clear_error();
        return QByteArray();
    }
    out.truncate(updated + finished);
    return out;
}

} // namespace

QByteArray md5(const QString& text)
{
    return text.isEmpty() ? QByteArray() : md5Of(text.toUtf8());
}

QByteArray md5Triple(const QString& text)
{
    return text.isEmpty() ? QByteArray() : md5Of(md5Of(md5Of(text.toUtf8())));
}

QString md5Base64(const QString& text)
{
    return QString::fromLatin1(md5Of(text.toUtf8()).toBase64());
}

QByteArray md5Salted(const QByteArray& salt, const QString& text)
{
    return md5Of(md5Of(text.toUtf8()) + salt);
}

QString md5Hex(QIODevice* device)
{
    if (!device)
        return QString();
    // addData reads from the current position to the end, so without this a partly read device
    // would give the digest of its tail.
    device->seek(0);
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(device);
    device->seek(0);
    return QString::fromLatin1(hash.result().toHex());
}

QString defaultRsaPublicKey()
{
    return QStringLiteral("-----BEGIN PUBLIC KEY-----\n"
                          "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDGsYIgJxbjaHvLT2P49w/FDkOu\n"
                          "wIN5QND4ooF3e5mr/qXSwze5n4mxGB6CCscxkEdYSAgxEjB8jj+U/XtgmCyBKVXe\n"
                          "C4vmrvFqBuxyyS8m2aGs7o58iVHfba1VUb0/aOmHWL+65ZmN9usl86yeqyatO8wE\n"
                          "zleuK9KCompyXELyJQIDAQAB\n"
                          "-----END PUBLIC KEY-----");
}

QString rsaEncrypt(const QString& text, const QString& publicKeyPem)
{
    // The memory BIO reads these bytes in place and makes no copy, so the array has to outlive it
    // and is declared first.
    const QByteArray pem = publicKeyPem.toLatin1();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio) {
        qCDebug(lcCore) << "Failed to create key BIO";
        return QString();
    }
    PKeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The PEM header names no algorithm, so a key of another kind, such as an EC key, parses too
    // and is turned away here.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        qCDebug(lcCore) << "RSA IS NULL!";
        ERR_clear_error();
        return QString();
    }
    const QByteArray plain = text.toUtf8();
    // The padding takes at least 11 bytes: a 1024-bit key accepts at most 117 bytes of UTF-8 and
    // gives 128 bytes, or 172 base64 characters. The padding is random, so the same text encrypts
    // differently each time.
    PKeyCtxPtr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t outLength = 0;
    // Sizing the output from the key keeps a larger key from overrunning a fixed buffer;
    // an input longer than the padding allows fails in the encryption itself.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_encrypt(ctx.get(), nullptr, &outLength, reinterpret_cast<const uchar*>(plain.constData()),
               size_t(plain.size()))
            != 1) {
        ERR_clear_error();
        return QString();
    }
    QByteArray out(int(outLength), '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<uchar*>(out.data()), &outLength,
            reinterpret_cast<const uchar*>(plain.constData()), size_t(plain.size()))
            != 1
        || outLength == 0) {
        ERR_clear_error();
        return QString();
    }
    out.truncate(int(outLength));
    return QString::fromLatin1(out.toBase64());
}

QString rsaEncrypt(const QString& text)
{
    return rsaEncrypt(text, CWQSettingsGlobal::instance()->getRsaPublicKey());
}

QByteArray symmetricEncrypt(const QByteArray& key, const QByteArray& data)
{
    return runBlockCipher(key, data, true);
}

QByteArray symmetricDecrypt(const QByteArray& key, const QByteArray& data)
{
    return runBlockCipher(key, data, false);
}

bool streamCipherSetKey(StreamCipherState* state, const QByteArray& key)
{
    if (!state)
        return false;
    if (key.isEmpty()) {
        // The key schedule would read past an empty key.
        std::memset(state, 0, sizeof(*state));
        return false;
    }
    RC4_set_key(state, key.size(), reinterpret_cast<const uchar*>(key.constData()));
    return true;
}

void streamCipherApply(StreamCipherState* state, QByteArray& data)
{
    if (!state || data.isEmpty())
        return;
    // data() detaches a shared array, so other copies keep their bytes. RC4 XORs byte by byte, so
    // input and output may be one buffer, the same call enciphers and deciphers, and data passed
    // in pieces comes out as if passed whole.
    auto* bytes = reinterpret_cast<uchar*>(data.data());
    RC4(state, size_t(data.size()), bytes, bytes);
}

void signRequest(QStringList& values, QVariantMap& request)
{
    // Taken once, so that the digest and the request carry the same value.
    const qint64 timestamp = QDateTime::currentMSecsSinceEpoch();
    const QString nonce = createUuid().remove(QLatin1Char('-'));
    values << QString::number(timestamp) << nonce;
    // Sorting makes the digest independent of the order in which the caller listed the values. It
    // goes by character code: "b", "A", timestamp "5" and nonce "0c" are joined as "0c5Ab".
    values.sort(Qt::CaseSensitive);
    const QByteArray digest
        = QCryptographicHash::hash(values.join(QString()).toUtf8(), QCryptographicHash::Sha1);
    request.insert(QStringLiteral("signature"), QString::fromLatin1(digest.toHex()));
    request.insert(QStringLiteral("timestamp"), timestamp);
    request.insert(QStringLiteral("nonce"), nonce);
}

} // namespace CWQCommon
