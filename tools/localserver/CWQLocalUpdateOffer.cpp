/*
 * Builds the update a client is told about and the files behind it. prepare signs a fixed
 * installer script with the key in a file, and publish then puts two installers and their
 * signatures on the HTTP server. reply turns the chosen variant and version texts into the answer
 * of the update query, whose packageUrl names a path that publish filled. prepare has to succeed
 * before publish, or the pages carry no usable signature.
 */
#include "tools/localserver/CWQLocalUpdateOffer.h"

#include "tools/localserver/CWQLocalHttpServer.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// The installer is a shell script: started, it notes its arguments in the file that
// VOKARA_INSTALLER_MARK names, so a test can see that it ran.
const QByteArray kInstaller
    = "#!/bin/sh\n"
      "# Vokara installer offered by the local server.\n"
      "if [ -n \"$VOKARA_INSTALLER_MARK\" ]; then echo \"installed $*\" > \"$VOKARA_INSTALLER_MARK\"; fi\n"
      "exit 0\n";

// Gives the raw signature bytes, or an empty array on any failure, which prepare takes as its only
// sign of trouble.
QByteArray sign(const QByteArray& pem, const QByteArray& data)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    if (!bio)
        return QByteArray();
    // A file that holds no readable private key gives null here and is caught together with a
    // failed context below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    // With a null output buffer EVP_DigestSign only reports the largest size the signature may
    // take, so the buffer can be made before the real call.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) <= 0
        || EVP_DigestSign(ctx.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            <= 0)
        return QByteArray();
    QByteArray signature(int(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
        <= 0)
        return QByteArray();
    // The second call sets length to the bytes really written, which may be fewer than the size
    // announced.
    signature.resize(int(length));
    return signature;
}

} // namespace

bool CWQLocalUpdateOffer::prepare(const QString& signingKeyPath, QString* error)
{
    QFile file(signingKeyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the update signing key %1").arg(signingKeyPath);
        return false;
    }
    m_installer = kInstaller;
    m_signature = sign(file.readAll(), m_installer);
    if (m_signature.isEmpty()) {
        *error = QStringLiteral("cannot sign the installer with %1").arg(signingKeyPath);
        return false;
    }
    return true;
}

void CWQLocalUpdateOffer::setVersion(const QString& major, const QString& minimum, const QString& description)
{
    m_versionMajor = major;
    m_versionMin = minimum;
    m_description = description;
}

// The changed script is as long as the good one and still runs, but exits with 7, so its size does
// not give it away.
QByteArray CWQLocalUpdateOffer::badInstaller() const
{
    // Changed after signing, as a tampered download would be.
    return QByteArray(m_installer).replace("exit 0", "exit 7");
}

QString CWQLocalUpdateOffer::fileName(Variant variant)
{
    return variant == Bad ? QStringLiteral("vokara-setup-bad.run") : QStringLiteral("vokara-setup.run");
}

void CWQLocalUpdateOffer::publish(CWQLocalHttpServer& http) const
{
    const QString good = QStringLiteral("/update/") + fileName(Good);
    const QString bad = QStringLiteral("/update/") + fileName(Bad);
    http.addPage(good, m_installer);
    http.addPage(good + QStringLiteral(".sig"), m_signature);
    http.addPage(bad, badInstaller());
    // Both installers get the signature of the good one; that is what makes the bad one fail
    // verification.
    http.addPage(bad + QStringLiteral(".sig"), m_signature);
}

QVariantMap CWQLocalUpdateOffer::reply(const QString& webBaseUrl) const
{
    // Without a base URL no download address can be formed, so the answer is the same as for None:
    // no update.
    if (m_variant == None || webBaseUrl.isEmpty())
        return QVariantMap { { QStringLiteral("needUpdate"), 0 } };
    const QVariantMap info { { QStringLiteral("updateType"), 1 },
        { QStringLiteral("osName"), QStringLiteral("Linux") },
        { QStringLiteral("versionMajor"), m_versionMajor }, { QStringLiteral("versionMin"), m_versionMin },
        { QStringLiteral("packageUrl"), webBaseUrl + QStringLiteral("/update/") + fileName(m_variant) },
        { QStringLiteral("packageDesc"), m_description } };
    return QVariantMap { { QStringLiteral("needUpdate"), 1 }, { QStringLiteral("updatePackageInfo"), info } };
}
