/*
 * Runs the sign-in window by making its pages on first use and choosing which one the stack shows.
 * switchLoginPage() moves between the QR code and password sides and stores the choice, while
 * showCheckCodePage() puts the check-code page in the password side's place. qrCodeMode and
 * checkCodeMode hold the current state, and the link's text offers the side not shown. Closing the
 * window announces an exit unless quietClose was set first.
 */
#include "shell/CWQLogin.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQCheckCode.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQLoginPassword.h"
#include "shell/CWQLoginQrCode.h"
#include "shell/CWQLoginSetting.h"
#include "shell/CWQRegistryLink.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

CWQLogin::CWQLogin(QWidget* parent, quint64 uPlatId)
    : CWQMovedDialogWin(parent)
    , ui(new Ui_CWQLogin)
    , uPlatId(uPlatId)
{
    QBoxLayout* vlMain = setupFrameForm(ui);
    setFixedSize(scaledPixels(358), scaledPixels(498));
    setWindowTitle(tr("VokChat"));
    // The window draws no title bar; the label keeps its place in the layout, hidden.
    m_lblTitle->hide();
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->setSpacing(0);
    m_frameWidget->setObjectName(QStringLiteral("CWQLoginBg"));
    m_frameWidget->raise();

    // Places a button by its distance from the right edge, so the window's fixed size must be set
    // first: unscaled, the close button starts at 358 - 33 = 325. Raising it keeps it above the
    // frame.
    auto cornerButton = [this](const char* name, const QString& tip, int fromRight, int w, int h) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setGeometry(
            width() - scaledPixels(fromRight), scaledPixels(21), scaledPixels(w), scaledPixels(h));
        button->raise();
        return button;
    };
    btnLoginClose = cornerButton("btnLoginClose", tr("Close"), 33, 12, 12);
    connect(btnLoginClose, &QPushButton::clicked, this, &CWQLogin::close);
    btnLoginSetting = cornerButton("btnLoginSetting", tr("Settings"), 64, 16, 10);
    connect(btnLoginSetting, &QPushButton::clicked, this, &CWQLogin::onBtnSettingClicked);
    btnLoginSetting->setVisible(uPlatId == 0);
    QMetaObject::connectSlotsByName(this);
}

CWQLogin::~CWQLogin()
{
    // Deleted while the window is still whole; a page that was never opened is null, which delete
    // accepts. Deleting ui frees only the struct of pointers, since the widgets belong to the
    // window.
    delete settingPage;
    delete ui;
}

void CWQLogin::setSwitchText(bool toPassword)
{
    ui->btnSwitchLogin->setText(toPassword ? tr("Swith to password login>>") : tr("Swith to QRCode login>>"));
}

void CWQLogin::switchLoginPage(bool qrCode)
{
    qrCodeMode = qrCode;
    CWQSettingsGlobal::instance()->setLoginType(
        qrCode ? CWQSettingsGlobal::LOGIN_TYPE_QRCODE : CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
    const int side = scaledPixels(30);
    const int edge = scaledPixels(10);
    ui->stackedWidget->setContentsMargins(side, edge, side, edge);
    if (qrCode) {
        if (!qrCodePage) {
            qrCodePage = new CWQLoginQrCode;
            qrCodePage->loginWindow = this;
            ui->stackedWidget->addWidget(qrCodePage);
        }
        ui->stackedWidget->setCurrentWidget(qrCodePage);
        setSwitchText(true);
        qrCodePage->onShownAsCurrent();
        return;
    }
    // While a check code is awaited, returning from the QR code leads back to that page and not to
    // the password.
    if (checkCodeMode && checkCodePage) {
        ui->stackedWidget->setCurrentWidget(checkCodePage);
    } else {
        if (!passwordPage) {
            passwordPage = new CWQLoginPassword(uPlatId, this);
            ui->stackedWidget->addWidget(passwordPage);
        }
        ui->stackedWidget->setCurrentWidget(passwordPage);
    }
    setSwitchText(false);
}

void CWQLogin::showCheckCodePage(const QString& mobile)
{
    checkCodeMode = true;
    // The same number keeps its page and whatever was typed there. Another number gets a new page,
    // and the old one is deleted at once.
    if (!checkCodePage || checkCodePage->mobile != mobile) {
        if (checkCodePage) {
            ui->stackedWidget->removeWidget(checkCodePage);
            delete checkCodePage;
        }
        checkCodePage = new CWQCheckCode(this, mobile);
        ui->stackedWidget->addWidget(checkCodePage);
    }
    ui->stackedWidget->setCurrentWidget(checkCodePage);
    setSwitchText(false);
}

void CWQLogin::showReason(const QString& reason)
{
    if (reason.isEmpty())
        return;
    // Before the first switchLoginPage() neither page exists and the reason is dropped, so that
    // call has to come first.
    if (qrCodeMode && qrCodePage)
        qrCodePage->showStatus(reason);
    else if (passwordPage)
        passwordPage->showReason(reason);
}

void CWQLogin::onBtnSettingClicked()
{
    // switchLoginPage() does not show these two again, so code that leaves the settings page must
    // do so.
    ui->btnSwitchLogin->hide();
    btnLoginSetting->hide();
    if (!settingPage) {
        settingPage = new CWQLoginSetting(this);
        ui->stackedWidget->addWidget(settingPage);
    } else {
        settingPage->loadProxySetting();
    }
    ui->stackedWidget->setCurrentWidget(settingPage);
}

void CWQLogin::on_btnSwitchLogin_clicked()
{
    switchLoginPage(!qrCodeMode);
}

void CWQLogin::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Code that closes the window without meaning to exit sets quietClose before calling close().
    if (!quietClose) {
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_REFRESH_MENU_EXIT, 0, QString());
    }
}

void CWQLogin::keyPressEvent(QKeyEvent* event)
{
    // Escape neither closes nor hides the sign-in window.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    CWQMovedDialogWin::keyPressEvent(event);
}
