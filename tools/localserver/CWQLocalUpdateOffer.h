#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class CWQLocalHttpServer;

// The client update the local server offers: an installer with a detached signature
// (RSA over SHA-256, the raw bytes of `openssl dgst -sha256 -sign`) made with the server's
// update signing key, in two variants: one whose signature verifies and one whose
// installer was changed after signing.
class CWQLocalUpdateOffer {
public:
    enum Variant { None, Good, Bad };

    // False with a reason when the signing key cannot be read or used.
    bool prepare(const QString& signingKeyPath, QString* error);
    // Serves the installers and signatures under /update/ of the HTTP server.
    void publish(CWQLocalHttpServer& http) const;
    void setVariant(Variant variant) { m_variant = variant; }
    void setVersion(const QString& major, const QString& minimum, const QString& description);

    // The reply of the update query: "needUpdate" and "updatePackageInfo".
    QVariantMap reply(const QString& webBaseUrl) const;
    QByteArray badInstaller() const;
    static QString fileName(Variant variant);

private:
    Variant m_variant = Good;
    QString m_versionMajor = QStringLiteral("9.9.0");
    QString m_versionMin = QStringLiteral("990");
    QString m_description = QStringLiteral("A newer Vokara from the local server.");
    QByteArray m_installer;
    QByteArray m_signature;
};
