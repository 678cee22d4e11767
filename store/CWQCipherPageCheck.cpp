#include "store/CWQCipherPageCheck.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

const int kSaltSize = 16;
const int kKeySize = 32;
const int kKdfRounds = 64000;
const int kHmacKdfRounds = 2;
const unsigned char kHmacSaltMask = 0x3a;
const int kIvSize = 16;
const int kHmacSize = 20;
const int kReserve = 48; // IV and HMAC, rounded up to the cipher's block size
// A few pages suffice: with the right key every sound one authenticates.
const int kPagesTried = 8;

bool derive(const QByteArray& secret, const QByteArray& salt, int rounds, QByteArray* out)
{
    out->resize(kKeySize);
    return PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), secret.size(),
               reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(), rounds, kKeySize,
               reinterpret_cast<unsigned char*>(out->data()))
        == 1;
}

bool pageAuthenticates(const QByteArray& page, quint32 pageNumber, const QByteArray& hmacKey)
{
    const int covered = CWQCipherPageCheck::kPageSize - kReserve + kIvSize; // data and IV
    QByteArray input = page.left(covered);
    for (int i = 0; i < 4; ++i) // the page number, least significant byte first
        input.append(char((pageNumber >> (8 * i)) & 0xff));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha1(), hmacKey.constData(), hmacKey.size(),
            reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()), mac, &macSize)
        || int(macSize) != kHmacSize)
        return false;
    return page.mid(covered, kHmacSize) == QByteArray(reinterpret_cast<const char*>(mac), kHmacSize);
}

} // namespace

bool CWQCipherPageCheck::anyPageAfterFirstAuthenticates(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray salt = file.read(kSaltSize);
    if (salt.size() != kSaltSize || !file.seek(kPageSize))
        return false;
    QByteArray cipherKey;
    QByteArray hmacKey;
    QByteArray hmacSalt = salt;
    for (char& c : hmacSalt)
        c = char(uchar(c) ^ kHmacSaltMask);
    if (!derive(key.toUtf8(), salt, kKdfRounds, &cipherKey)
        || !derive(cipherKey, hmacSalt, kHmacKdfRounds, &hmacKey))
        return false;
    for (quint32 number = 2; number < quint32(2 + kPagesTried); ++number) {
        const QByteArray page = file.read(kPageSize);
        if (page.size() != kPageSize)
            return false;
        if (pageAuthenticates(page, number, hmacKey))
            return true;
    }
    return false;
}

bool CWQCipherPageCheck::saltIsBlank(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray salt = file.read(kSaltSize);
    return salt.size() == kSaltSize && salt.count(salt.at(0)) == kSaltSize;
}
