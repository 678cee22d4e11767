/*
 * Checks the digests, RSA encryption, ciphers and request signing of CWQCommon against fixed
 * vectors, exact output sizes and round trips. RSA results are undone by a local OpenSSL helper,
 * using a private key that initTestCase reads into the test object before the tests run. Keys that
 * RSA or the block cipher refuses must give an empty result and a debug message announced
 * beforehand. One test changes the public key in the shared settings object and clears it again
 * before it ends.
 */
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>

namespace {

// A 512-bit key: smaller than the client's, so it takes at most 53 bytes.
const char kSmallRsaKey[] = "-----BEGIN PUBLIC KEY-----\n"
                            "MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAOziS554NiPI5z/13uZG99BImwiXzEr7\n"
                            "ZjBsq7e7g0YPFJsZ3qPafkYPQZVml2WFPzfwwB8bhnQrmRFyfnknu1kCAwEAAQ==\n"
                            "-----END PUBLIC KEY-----";
// One of the keys that rsaEncryptFailures expects to be refused. It carries the same PEM header as
// an RSA key, so the header alone does not show that it is unusable.
const char kEcKey[] = "-----BEGIN PUBLIC KEY-----\n"
                      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEbNXSJQnZHZ2XZOk/1UfMP3llwbKe\n"
                      "jBERRqaS9w9ZLBwNP+XnzkscQxYkqM58pP2Dia4Y0OXlr7to8GEZ8J8k4g==\n"
                      "-----END PUBLIC KEY-----";

// Deciphers with a private key in PEM form.
QByteArray rsaDecrypt(const QByteArray& privatePem, const QString& base64)
{
    // The BIO reads straight from privatePem without copying it, so it is freed only after the key
    // has been parsed.
    BIO* bio = BIO_new_mem_buf(privatePem.constData(), privatePem.size());
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    QByteArray plain;
    const QByteArray cipher = QByteArray::fromBase64(base64.toLatin1());
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    size_t length = 0;
    // The padding has to match what rsaEncrypt applies. The first EVP_PKEY_decrypt call has no
    // output buffer and only reports an upper bound for the plain text, 128 bytes with a 1024-bit
    // key.
    if (ctx && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1
        && EVP_PKEY_decrypt(ctx, nullptr, &length, reinterpret_cast<const uchar*>(cipher.constData()),
               size_t(cipher.size()))
            == 1) {
        plain.resize(int(length));
        // The second call decrypts and sets length to the real size, so for "seed" the buffer
        // shrinks from 128 bytes to 4.
        if (EVP_PKEY_decrypt(ctx, reinterpret_cast<uchar*>(plain.data()), &length,
                reinterpret_cast<const uchar*>(cipher.constData()), size_t(cipher.size()))
            == 1)
            plain.truncate(int(length));
        else
            plain.clear();
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return plain;
}

QByteArray aesKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
}

} // namespace

class TestCommonCrypto : public QObject {
    Q_OBJECT
    // The private half of the default key, kept only among the fixtures.
    QByteArray m_devPrivateKey;

private slots:
    // Runs once before the tests. If it fails, Qt Test skips them, so none decrypts with a key
    // that was not loaded.
    void initTestCase()
    {
        QFile file(VkTest::sourcePath(QStringLiteral("tests/core/data/dev_rsa_private.pem")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_devPrivateKey = file.readAll();
    }

    // A null text gives an empty array from the raw digest functions, whereas md5Base64 encodes
    // the digest of zero bytes: 16 bytes, hence 24 characters.
    void digests()
    {
        QVERIFY(CWQCommon::md5(QString()).isEmpty());
        QVERIFY(CWQCommon::md5Triple(QString()).isEmpty());
        QCOMPARE(CWQCommon::md5Base64(QString()), QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg=="));
        QCOMPARE(
            CWQCommon::md5(QStringLiteral("abc")).toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(CWQCommon::md5Triple(QStringLiteral("abc")).toHex(),
            QByteArray("8f354f270114bc87029306db6b405e63"));
        // Texts are digested as UTF-8.
        QCOMPARE(CWQCommon::md5Base64(QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81")),
            QStringLiteral("qBBSBGBKCxHpFvOHmq47Cw=="));
        // The inner digest of the text comes first, then the salt.
        QCOMPARE(CWQCommon::md5Salted("salt", QStringLiteral("abc")).toHex(),
            QByteArray("fb5b35aec0ca01fb36af3766b04c7576"));
    }

    void md5HexDigestsWholeDevice()
    {
        // The expected digest covers all 16 bytes although the device is moved to offset 5 first,
        // so md5Hex has to go back to the start before reading. It leaves the position at 0, not
        // at 5, which a caller that reads on must allow for.
        QByteArray content("0123456789abcdef");
        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.seek(5);
        QCOMPARE(CWQCommon::md5Hex(&buffer), QStringLiteral("4032af8d61035123906e58e067140cc5"));
        QCOMPARE(buffer.pos(), qint64(0));
        QVERIFY(CWQCommon::md5Hex(nullptr).isEmpty());
    }

    void defaultKeyHasTheDeployedForm()
    {
        const QString key = CWQCommon::defaultRsaPublicKey();
        // 26 characters of header, 216 of base64 in lines of 64, 64, 64 and 24, 24 of footer and 5
        // line breaks make 271. There is no line break at the end.
        QCOMPARE(key.size(), 271);
        const QStringList lines = key.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), QStringLiteral("-----BEGIN PUBLIC KEY-----"));
        QCOMPARE(lines.last(), QStringLiteral("-----END PUBLIC KEY-----"));
    }

    void rsaEncryptRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("seed") << CWQCommon::createUuid().toUtf8();
        // A 1024-bit key works on 128 bytes and the padding takes at least 11, which leaves 117.
        QTest::newRow("longest") << QByteArray(117, 'x');
        QTest::newRow("utf-8") << QByteArray("\xe5\xaf\x86\xe7\xa0\x81");
    }
    void rsaEncryptRoundTrip()
    {
        QFETCH(QByteArray, plain);
        const QString key = CWQCommon::defaultRsaPublicKey();
        const QString cipher = CWQCommon::rsaEncrypt(QString::fromUtf8(plain), key);
        QCOMPARE(cipher.size(), 172);
        QCOMPARE(rsaDecrypt(m_devPrivateKey, cipher), plain);
        // The padding is random.
        QVERIFY(CWQCommon::rsaEncrypt(QString::fromUtf8(plain), key) != cipher);
    }

    void rsaEncryptUsesTheConfiguredKey()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        // This test has not set a key yet, and the private half of the default key opens the
        // result, so an unset key falls back to the default.
        QCOMPARE(
            rsaDecrypt(m_devPrivateKey, CWQCommon::rsaEncrypt(QStringLiteral("seed"))), QByteArray("seed"));
        settings->load();
        settings->setRsaPublicKey(QString::fromLatin1(kSmallRsaKey));
        // The length tells which key was used: 64 cipher bytes make 88 base64 characters, 128
        // bytes make 172.
        QCOMPARE(CWQCommon::rsaEncrypt(QStringLiteral("seed")).size(), 88);
        // An empty key brings the default back, and the change to the shared settings object does
        // not outlast this test.
        settings->setRsaPublicKey(QString());
        QCOMPARE(CWQCommon::rsaEncrypt(QStringLiteral("seed")).size(), 172);
    }

    void rsaEncryptFailures()
    {
        const QString key = CWQCommon::defaultRsaPublicKey();
        QVERIFY(CWQCommon::rsaEncrypt(QString(118, QLatin1Char('x')), key).isEmpty());

        const QString small = QString::fromLatin1(kSmallRsaKey);
        QCOMPARE(CWQCommon::rsaEncrypt(QString(53, QLatin1Char('x')), small).size(), 88);
        QVERIFY(CWQCommon::rsaEncrypt(QString(54, QLatin1Char('x')), small).isEmpty());

        // Passed explicitly, an empty key is an error and does not fall back to the configured
        // one. key.left(120) cuts off the end line. Position 27 is the first base64 character
        // after the 26-character header and its line break, so the replacement breaks the key data
        // but leaves the PEM frame intact.
        const QStringList badKeys { QString(), QStringLiteral("not a key"), key.left(120),
            QString(key).replace(27, 4, QStringLiteral("AAAA")), QString::fromLatin1(kEcKey) };
        for (const QString& bad : badKeys) {
            // Must come before the call. Qt Test fails a test whose announced message does not
            // arrive, so each bad key has to log exactly this text.
            QTest::ignoreMessage(QtDebugMsg, "RSA IS NULL!");
            QVERIFY(CWQCommon::rsaEncrypt(QStringLiteral("seed"), bad).isEmpty());
        }
    }

    void blockCipherVector()
    {
        // FIPS-197 AES-128: the first block; a whole block of padding follows.
        const QByteArray cipher
            = CWQCommon::symmetricEncrypt(aesKey(), QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        QCOMPARE(cipher.size(), 32);
        QCOMPARE(cipher.left(16).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
        QCOMPARE(CWQCommon::symmetricEncrypt(aesKey(), "abc").toHex(),
            QByteArray("b08b1f809a035064420d1d754022ab55"));
        // An empty text still gives one block, made of padding alone.
        QCOMPARE(CWQCommon::symmetricEncrypt(aesKey(), QByteArray()).toHex(),
            QByteArray("954f64f2e4e86e9eee82d20216684899"));
        // Only the first 16 key bytes count.
        QCOMPARE(CWQCommon::symmetricEncrypt(aesKey() + "tail", "abc"),
            CWQCommon::symmetricEncrypt(aesKey(), "abc"));
    }

    void blockCipherRoundTrip_data()
    {
        QTest::addColumn<int>("length");
        for (int length : { 1, 15, 16, 17, 100, 4096 })
            QTest::addRow("%d bytes", length) << length;
    }
    void blockCipherRoundTrip()
    {
        QFETCH(int, length);
        QByteArray plain(length, '\0');
        // The step 7 is odd, so the pattern passes through all 256 byte values before it repeats.
        // In the 4096-byte row i = 219 gives 1536, a zero byte, which must not end the text.
        for (int i = 0; i < length; ++i)
            plain[i] = char(i * 7 + 3);
        const QByteArray key = CWQCommon::md5(QStringLiteral("session"));
        const QByteArray cipher = CWQCommon::symmetricEncrypt(key, plain);
        // Padding is added even when the text fills its blocks: 15 bytes give 16, but 16 and 17
        // both give 32.
        QCOMPARE(cipher.size(), (length / 16 + 1) * 16);
        QCOMPARE(CWQCommon::symmetricDecrypt(key, cipher), plain);
    }

    void blockCipherFailures()
    {
        const QByteArray cipher = CWQCommon::symmetricEncrypt(aesKey(), "some body");
        const QByteArray shortKey = aesKey().left(15);
        // Each ignoreMessage takes up one message, hence the repeats. The expression only has to
        // match part of the text, while the plain strings further down must equal the whole
        // message, line break included.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("too short")));
        QVERIFY(CWQCommon::symmetricEncrypt(shortKey, "some body").isEmpty());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("too short")));
        QVERIFY(CWQCommon::symmetricDecrypt(shortKey, cipher).isEmpty());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("too short")));
        QVERIFY(CWQCommon::symmetricDecrypt(QByteArray(), cipher).isEmpty());

        QTest::ignoreMessage(QtDebugMsg, "error in EVP_DecryptFinal final\n");
        QVERIFY(CWQCommon::symmetricDecrypt(aesKey(), QByteArray()).isEmpty());
        QTest::ignoreMessage(QtDebugMsg, "error in EVP_DecryptFinal final\n");
        QVERIFY(CWQCommon::symmetricDecrypt(aesKey(), cipher.left(15)).isEmpty());
        // A wrong key leaves the padding broken for this fixed body.
        QTest::ignoreMessage(QtDebugMsg, "error in EVP_DecryptFinal final\n");
        // A wrong key can produce valid padding by chance, roughly once in 256 tries, so another
        // body or key here may not give the expected message.
        QVERIFY(CWQCommon::symmetricDecrypt(CWQCommon::md5(QStringLiteral("other")), cipher).isEmpty());
    }

    void rc4Vectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                             << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
    }
    void rc4Vectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipherHex);
        CWQCommon::StreamCipherState state;
        QVERIFY(CWQCommon::streamCipherSetKey(&state, key));
        QByteArray data = plain;
        CWQCommon::streamCipherApply(&state, data);
        QCOMPARE(data.toHex(), cipherHex);

        // The state runs on across calls; a fresh key schedule restores the data.
        CWQCommon::streamCipherSetKey(&state, key);
        // If the second call restarted the key stream, the tail would be combined with bytes
        // already used and differ from the single run.
        QByteArray head = plain.left(2);
        QByteArray tail = plain.mid(2);
        CWQCommon::streamCipherApply(&state, head);
        CWQCommon::streamCipherApply(&state, tail);
        QCOMPARE(head + tail, data);
        // RC4 combines data and key stream by exclusive or, so the same call also deciphers.
        CWQCommon::streamCipherSetKey(&state, key);
        CWQCommon::streamCipherApply(&state, data);
        QCOMPARE(data, plain);
    }

    void rc4RefusesEmptyKey()
    {
        CWQCommon::StreamCipherState state;
        QVERIFY(!CWQCommon::streamCipherSetKey(&state, QByteArray()));
        QVERIFY(!CWQCommon::streamCipherSetKey(nullptr, "Key"));
    }

    void signRequestSortsByCodeUnits()
    {
        QStringList values { QStringLiteral("token"), QStringLiteral("Token"), QStringLiteral("_x") };
        QVariantMap request { { QStringLiteral("sessionId"), QStringLiteral("s1") },
            { QStringLiteral("nonce"), QStringLiteral("old") } };
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        CWQCommon::signRequest(values, request);

        QCOMPARE(request.size(), 4);
        const QVariant timestamp = request.value(QStringLiteral("timestamp"));
        QCOMPARE(timestamp.userType(), int(QMetaType::LongLong));
        QVERIFY(timestamp.toLongLong() >= before);
        const QString nonce = request.value(QStringLiteral("nonce")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(nonce).hasMatch());

        // The caller's list grows by the nonce and the timestamp. The session id "s1" is not added
        // from the map, so the caller has to list the values to be signed.
        QCOMPARE(values.size(), 5);
        QVERIFY(values.contains(nonce));
        QVERIFY(values.contains(QString::number(timestamp.toLongLong())));
        // Digits, then upper case, then "_", then lower case.
        QVERIFY(std::is_sorted(values.cbegin(), values.cend(),
            [](const QString& a, const QString& b) { return a.compare(b) < 0; }));
        // The nonce is left out of these comparisons because its place varies: starting with a
        // digit it comes before "Token", starting with a to f it falls between "_x" and "token".
        QVERIFY(values.indexOf(QString::number(timestamp.toLongLong()))
            < values.indexOf(QStringLiteral("Token")));
        QVERIFY(values.indexOf(QStringLiteral("Token")) < values.indexOf(QStringLiteral("_x")));
        QVERIFY(values.indexOf(QStringLiteral("_x")) < values.indexOf(QStringLiteral("token")));
        // Uses the list in the order signRequest left it, joined without separators.
        const QByteArray expected
            = QCryptographicHash::hash(values.join(QString()).toUtf8(), QCryptographicHash::Sha1).toHex();
        QCOMPARE(request.value(QStringLiteral("signature")).toString(), QString::fromLatin1(expected));
    }
};

// The class is declared in a .cpp file, so its moc output is included after it; otherwise the
// functions that Q_OBJECT declares would be missing at link time.
VK_TEST_MAIN(TestCommonCrypto)
#include "tst_commoncrypto.moc"
