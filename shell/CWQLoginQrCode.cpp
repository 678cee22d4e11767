#include "shell/CWQLoginQrCode.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQPtclBase.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellLog.h"
#include "shell/widgets/CWQButtonText.h"

#include <QLabel>

namespace {
CWQModuleReqAccount* account()
{
    return CWQBuilder::instance()->module<CWQModuleReqAccount>();
}
} // namespace

CWQLoginQrCode::CWQLoginQrCode()
    : CWQWidget(nullptr)
    , ui(new Ui_CWQLoginQrCode)
{
    ui->setupUi(this, [this] { onQrcodeClicked(); });
    m_askAgain.setSingleShot(true);
    connect(&m_askAgain, &QTimer::timeout, this, &CWQLoginQrCode::onAskAgain);
    CWQBuilder::instance()->createQRCodePlat();
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyNetStatus, this, &CWQLoginQrCode::onNotifyNetStatus);
    connect(center, &CWQNotifyCenter::notifyUserStatus, this, &CWQLoginQrCode::onNotifyUserStatus);
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CWQLoginQrCode::onNotifyRefresh);
}

CWQLoginQrCode::~CWQLoginQrCode()
{
    delete ui;
    if (CWQBuilder::exists())
        CWQBuilder::instance()->removeQRCodePlat();
}

bool CWQLoginQrCode::isShownPage() const
{
    return isVisible() && (!loginWindow || loginWindow->qrCodeMode);
}

void CWQLoginQrCode::showStatus(const QString& text)
{
    ui->lblQRCodeLoginStatus->setText(text);
}

QString CWQLoginQrCode::statusText() const
{
    return ui->lblQRCodeLoginStatus->text();
}

void CWQLoginQrCode::requestCode()
{
    showStatus(tr("Get QRCode..."));
    askForCode();
}

void CWQLoginQrCode::askForCode()
{
    // Codes are asked on the QR platform only, even while the password page's platform is
    // the current one: the phone's confirmation comes back on the connection that asked.
    m_codeAsked = true;
    if (CWQModuleReqAccount* module = account())
        module->getQRCode(CWQBuilder::qrCodePlatId());
}

void CWQLoginQrCode::codeRequestFailed(const QString& statDesc)
{
    // A request without an answer fails as offline on a connection that is up: the server (or a
    // proxy in front of it) does not answer. The page says so instead of waiting with "Get
    // QRCode..." until the connection's idle limit, and asks again after as long as the request
    // was given: a server that comes back shows its code without a click.
    const bool unanswered = statDesc.isEmpty() || statDesc == CWQPtclBase::offlineText();
    showStatus(unanswered ? CWQPtclBase::noAnswerText() : statDesc);
    m_askAgain.start(
        int(qBound<qint64>(1, CWQUniPlatManager::connectionTimings().requestTimeoutMs, INT_MAX)));
}

void CWQLoginQrCode::onAskAgain()
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (!qrCode.isEmpty() || m_codeAsked || m_confirmedPlatId != 0
        || builder->getNetStatus(CWQBuilder::qrCodePlatId()) != WQ::WQNetConnected)
        return; // a connection that comes back asks by itself
    askForCode();
}

void CWQLoginQrCode::onShownAsCurrent()
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (!builder->getUniPlatManager(CWQBuilder::qrCodePlatId())) {
        builder->createQRCodePlat();
        return;
    }
    if (qrCode.isEmpty() && !m_codeAsked
        && builder->getNetStatus(CWQBuilder::qrCodePlatId()) == WQ::WQNetConnected)
        requestCode();
}

void CWQLoginQrCode::onNotifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus netStatus, const QString& statDesc)
{
    // A request dies with its connection.
    if (uPlatId == CWQBuilder::qrCodePlatId() && netStatus == WQ::WQNetUnconnect)
        m_codeAsked = false;
    if (!isShownPage())
        return;
    if (netStatus == WQ::WQNetUnconnect) {
        // A platform being replaced (the QR platform after a confirmation) is no longer
        // current when its connection's end arrives: that end does not cost the code.
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        if (uPlatId != current && uPlatId != CWQBuilder::qrCodePlatId())
            return;
        if (uPlatId == CWQBuilder::qrCodePlatId() && m_confirmedPlatId != 0)
            return;
        qrCode.clear();
        m_qrLoginSent = false;
        showStatus(statDesc.isEmpty() ? tr("Network error, please try again later.") : statDesc);
        return;
    }
    if (netStatus != WQ::WQNetConnected)
        return;
    if (!qrCode.isEmpty()) {
        // The confirmed code signs in once per connection of the platform it named.
        if (uPlatId != m_confirmedPlatId || m_qrLoginSent)
            return;
        m_qrLoginSent = true;
        showStatus(tr("Logining..."));
        if (CWQModuleReqAccount* module = account())
            module->loginWithQRCode(uPlatId, qrCode);
        return;
    }
    if (uPlatId == CWQBuilder::qrCodePlatId() && !m_codeAsked)
        requestCode();
}

void CWQLoginQrCode::onNotifyUserStatus(
    qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc)
{
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId() || !isShownPage())
        return;
    if (userStatus == WQ::WQUserOffline) {
        // A refused sign-in may be tried again on the next connection.
        m_qrLoginSent = false;
        if (!statDesc.isEmpty())
            showStatus(statDesc);
    }
}

void CWQLoginQrCode::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int, const QString& statDesc, const QVariantMap& retData)
{
    switch (type) {
    case WQNR::NOTIFY_REFRESH_GETQRCODE:
        m_codeAsked = false;
        qrCode = retData.value(QStringLiteral("QRCode")).toString();
        m_confirmedPlatId = 0;
        m_qrLoginSent = false;
        if (!qrCode.isEmpty()) {
            m_askAgain.stop();
            CWQShellHooks::instance().showQRCode(ui->widgetQRCode, qrCode);
            showStatus(tr("Scan the QR Code with mobile"));
        } else if (uPlatId == CWQBuilder::qrCodePlatId()) {
            codeRequestFailed(statDesc);
        }
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS:
        switch (retData.value(QStringLiteral("status")).toInt()) {
        case 0:
            showStatus(tr("Scan the QR Code with mobile"));
            break;
        case 1:
            showStatus(tr("Scan success"));
            break;
        case 2:
            showStatus(tr("QR Code invalid, refresh it"));
            qrCode.clear();
            askForCode();
            break;
        default:
            break;
        }
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE:
        // A confirmation counts only for a code this page shows, while the user sees it,
        // and only once: anything else could sign in an account nobody chose here.
        if (!isShownPage() || qrCode.isEmpty() || m_confirmedPlatId != 0
            || CWQBuilder::isPreLoginPlat(uPlatId)) {
            qCWarning(lcShell) << "QR confirmation ignored for platform" << uPlatId;
            return;
        }
        m_confirmedPlatId = uPlatId;
        m_qrLoginSent = false;
        if (loginWindow)
            loginWindow->ui->btnSwitchLogin->setEnabled(false);
        CWQBuilder::instance()->setSelectedServer(uPlatId, false);
        showStatus(tr("Loading..."));
        break;
    default:
        break;
    }
}

void CWQLoginQrCode::onQrcodeClicked()
{
    qrCode.clear();
    m_confirmedPlatId = 0;
    showStatus(tr("Get QRCode..."));
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 qrPlatId = CWQBuilder::qrCodePlatId();
    if (builder->getUniPlatManager(qrPlatId) && builder->getNetStatus(qrPlatId) == WQ::WQNetConnected) {
        askForCode();
        return;
    }
    builder->removeQRCodePlat();
    builder->createQRCodePlat();
}
