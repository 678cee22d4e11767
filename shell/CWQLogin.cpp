#include "shell/CWQLogin.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQRegistryLink.h"

#include "shell/widgets/CWQWidget.h"
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>

CWQLogin::CWQLogin(QWidget* parent, quint64 uPlatId)
    : CWQMovedDialogWin(parent)
    , m_uPlatId(uPlatId)
{
    setObjectName(QStringLiteral("loginWindowObj"));
    setFixedSize(scaledPixels(358), scaledPixels(498));
    setWindowTitle(tr("VokChat"));
    // The frame's title bar alone: its close button ends the client as the real window's does.
    auto* layout = new QVBoxLayout(m_frameWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lblTitle);
    layout->addStretch();
    m_lblTitle->setText(windowTitle());
}

void CWQLogin::switchLoginPage(bool qrCode)
{
    qrCodeMode = qrCode;
    CWQSettingsGlobal::instance()->setLoginType(
        qrCode ? CWQSettingsGlobal::LOGIN_TYPE_QRCODE : CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
}

void CWQLogin::closeEvent(QCloseEvent* event)
{
    CWQMovedDialogWin::closeEvent(event);
    // Closing the start-up window ends the client, unless the controller closes it after a sign-in.
    if (!quietClose && m_uPlatId == 0) {
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_REFRESH_MENU_EXIT, 0, QString());
    }
}
