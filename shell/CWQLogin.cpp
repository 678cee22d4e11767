#include "shell/CWQLogin.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQRegistryLink.h"

#include <QCloseEvent>

CWQLogin::CWQLogin(QWidget* parent, quint64 uPlatId)
    : QWidget(parent)
    , m_uPlatId(uPlatId)
{
    setObjectName(QStringLiteral("loginWindowObj"));
    setFixedSize(scaledPixels(358), scaledPixels(498));
    setWindowTitle(tr("VokChat"));
}

void CWQLogin::switchLoginPage(bool qrCode)
{
    qrCodeMode = qrCode;
    CWQSettingsGlobal::instance()->setLoginType(
        qrCode ? CWQSettingsGlobal::LOGIN_TYPE_QRCODE : CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
}

void CWQLogin::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Closing the start-up window ends the client, unless the controller closes it after a sign-in.
    if (!quietClose && m_uPlatId == 0) {
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_REFRESH_MENU_EXIT, 0, QString());
    }
}
