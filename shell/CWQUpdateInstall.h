#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The last step of the update road: a downloaded installer is started only when it lies in
// the update folder and its detached signature ("<installer>.sig", fetched from the same
// address with ".sig" appended) verifies against the update key of the settings
// ("Update/publicKey"; the built-in default is the key the local server signs with).
class CWQUpdateInstall : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxSignatureSize = 65536;

    explicit CWQUpdateInstall(QObject* parent = nullptr);

    static QByteArray publicKeyPem();
    static void setPublicKeyPem(const QByteArray& pem);
    static QString signaturePath(const QString& installerPath);
    static QUrl signatureUrl(const QUrl& installerUrl);
    // Verifies, then starts the installer with "-UPDATE=yes"; false with the reason when
    // anything fails, and then nothing was started.
    static bool verifyAndStart(const QString& installerPath, QString* error);

    // Fetches the installer's signature into signaturePath(installerPath); the old one goes
    // first, so a failed fetch leaves none.
    void fetchSignature(const QUrl& installerUrl, const QString& installerPath);

signals:
    void signatureFetched(bool ok);

private:
    QNetworkAccessManager* m_network = nullptr;
};
