/*
 * Fetches an installer's detached signature and starts the installer once that signature verifies.
 * fetchSignature() works asynchronously and reports through signatureFetched(), whereas
 * verifyAndStart() reads only what lies on disk, so it belongs after that signal has come with
 * true. The two meet in signaturePath(), which names the file that one writes and the other reads.
 */
#include "shell/CWQUpdateInstall.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "platform/UpdateSignature.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQShellSettings.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

namespace {

const char kBuiltInUpdateKey[] = "-----BEGIN PUBLIC KEY-----\n"
                                 "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA0OnpOat6/Bo16nn56sj2\n"
                                 "/tfGcXQt7XauzQ9g4UpVmdpRqG/YpGnB5YjvqBXO9ZZYRtlICpMM8HOL1zHxMOm4\n"
                                 "pYjy+Se4Y0MhhawSmjS+lA0/VEPq0+iOHFiBFWD5zV1I37wPkNcqHwXxBfYSL9Rn\n"
                                 "2fqI8FltlV+z2V3uXPHvYk3xz1+af9DvRgG04yS+tk1KOTO1o3rTnv56Liwfu3Q8\n"
                                 "liCmPAXrpTSyp19ZC+Wa/TMkOhQXDN9+y5vf5k+pmdpsssqoTwdizypndPyz5Dko\n"
                                 "xlYkDqStOYylnJdc9ZE52TRVADgY7JRAGyxvLpU+sPNMOo6+gnitQS9L16YFRNjH\n"
                                 "0QIDAQAB\n"
                                 "-----END PUBLIC KEY-----\n";

const QString kKeySetting = QStringLiteral("Update/publicKey");

} // namespace

CWQUpdateInstall::CWQUpdateInstall(QObject* parent)
    : QObject(parent)
{
}

// Latin-1 maps each byte to one character and back, so the PEM text survives being stored as a
// string.
QByteArray CWQUpdateInstall::publicKeyPem()
{
    return CWQShellSettings::value(kKeySetting, QString::fromLatin1(kBuiltInUpdateKey)).toString().toLatin1();
}

void CWQUpdateInstall::setPublicKeyPem(const QByteArray& pem)
{
    CWQShellSettings::setValue(kKeySetting, QString::fromLatin1(pem));
}

QString CWQUpdateInstall::signaturePath(const QString& installerPath)
{
    return installerPath + QStringLiteral(".sig");
}

// The suffix goes on the path, not on the end of the whole address, so a query stays behind it:
// "/pkg/setup?v=2" becomes "/pkg/setup.sig?v=2".
QUrl CWQUpdateInstall::signatureUrl(const QUrl& installerUrl)
{
    QUrl url = installerUrl;
    url.setPath(installerUrl.path() + QStringLiteral(".sig"));
    return url;
}

// Each failed step leaves by its own return with the reason in *error, so error must not be null.
// The file's permissions are touched only after the signature has verified.
bool CWQUpdateInstall::verifyAndStart(const QString& installerPath, QString* error)
{
    const QString folder = CWQSettingsGlobal::instance()->getUpdatePackagePath();
    if (!CWQUtil::isInsideFolder(folder, installerPath)) {
        *error = QStringLiteral("the installer is not in the update folder");
        return false;
    }
    QFile signatureFile(signaturePath(installerPath));
    // The size is tested before readAll(), so a larger file is not read into memory; exactly 65536
    // bytes still pass.
    if (!signatureFile.open(QIODevice::ReadOnly) || signatureFile.size() > kMaxSignatureSize) {
        *error = QStringLiteral("no signature");
        return false;
    }
    const QByteArray signature = signatureFile.readAll();
    if (!UpdateSignature::verifyFile(installerPath, signature, publicKeyPem(), error))
        return false;
    QFile installer(installerPath);
    // Adds to the rights the file has; without the execute right the start below would fail.
    installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    // The detached process outlives this one, and true means only that it started, not that the
    // update succeeded.
    if (!QProcess::startDetached(installerPath, { QStringLiteral("-UPDATE=yes") })) {
        *error = QStringLiteral("the installer does not start");
        return false;
    }
    return true;
}

void CWQUpdateInstall::fetchSignature(const QUrl& installerUrl, const QString& installerPath)
{
    const QString target = signaturePath(installerPath);
    QFile::remove(target);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(signatureUrl(installerUrl));
    // Follows redirects, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an overlong body while it is still arriving. abort() leads to finished() with an
        // error, so the handler below still cleans up and reports.
        if (received > kMaxSignatureSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, target] {
        // The reply is the sender of the signal being handled, so it is deleted later and stays
        // readable below.
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        bool ok
            = reply->error() == QNetworkReply::NoError && !body.isEmpty() && body.size() <= kMaxSignatureSize;
        if (ok) {
            QFile file(target);
            // A short write counts as a failure too, and the partial file is removed below.
            ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size();
        }
        if (!ok) {
            qCWarning(lcShell) << "update signature not fetched:"
                               << CWQUtil::errorForLog(reply->errorString(), reply->url());
            QFile::remove(target);
        }
        // Sent last, when the file is already closed, so a receiver can go straight on to
        // verifyAndStart().
        emit signatureFetched(ok);
    });
}
