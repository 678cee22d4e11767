/*
 * Runs the SMS code step of signing in for one fixed mobile number. Opening the page requests a
 * code, and a successful send starts the countdown that blocks the resend button. Confirming sends
 * the typed code to be bound, and the result returns through onNotifyRefresh(), which either shows
 * the error under the input or moves the sign-in window on to its password page. Errors from the
 * server and from the local check share one lazily created tip button.
 */
#include "shell/CWQCheckCode.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQLoginPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// May return null, so callers check it before sending a request.
CWQModuleReqAccount* account()
{
    return CWQBuilder::instance()->module<CWQModuleReqAccount>();
}
} // namespace

CWQCheckCode::CWQCheckCode(CWQLogin* loginWindow, const QString& mobile)
    : CWQWidget(loginWindow)
    , ui(new Ui_CWQCheckCode)
    , mobile(mobile)
    , loginWindow(loginWindow)
{
    ui->setupUi(this);
    ui->btnResend->setCursor(Qt::PointingHandCursor);
    ui->lblTips->setText(tr("Sent to Mobile:") + mobile);
    // With an empty number no code is requested when the page opens.
    if (!mobile.isEmpty()) {
        if (CWQModuleReqAccount* module = account())
            module->getCheckCode(mobile);
    }
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQCheckCode::onNotifyRefresh);
    resendTimer = new QTimer(this);
    connect(resendTimer, &QTimer::timeout, this, &CWQCheckCode::timeOutTriggered);
    QMetaObject::connectSlotsByName(this);
}

CWQCheckCode::~CWQCheckCode()
{
    // Deleting a child by hand also removes it from its parent's list, so QObject does not delete
    // the timer a second time.
    delete resendTimer;
    delete ui;
}

// Runs once a second. From 120, the first tick shows "Resend(119)" and the 120th reaches 0, which
// enables the button, stops the timer and sets the counter back for the next round.
void CWQCheckCode::timeOutTriggered()
{
    --secondsLeft;
    if (secondsLeft <= 0) {
        ui->btnResend->setEnabled(true);
        ui->btnResend->setText(tr("Resend"));
        secondsLeft = kCountdownSeconds;
        resendTimer->stop();
        return;
    }
    ui->btnResend->setEnabled(false);
    ui->btnResend->setText(tr("Resend") + QLatin1Char('(') + QString::number(secondsLeft) + QLatin1Char(')'));
}

void CWQCheckCode::onNotifyRefresh(
    qulonglong, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc, const QVariantMap&)
{
    if (type == WQNR::NOTIFY_REFRESH_SEND_CHECKCODE) {
        // Starting a timer that already runs restarts the current second only; secondsLeft keeps
        // its value.
        if (statCode == 0)
            resendTimer->start(1000);
        else
            showInputStatus(statDesc);
        return;
    }
    if (type != WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE)
        return;
    if (statCode != 0) {
        showInputStatus(statDesc);
        return;
    }
    // The mode is cleared before the page switch, the same order as in
    // on_btnCheckCodePreview_clicked(). The number is then passed straight to the password page's
    // text slot, if that page exists.
    loginWindow->checkCodeMode = false;
    loginWindow->switchLoginPage(false);
    if (loginWindow->passwordPage)
        loginWindow->passwordPage->on_edtPwdName_textChanged(mobile);
}

void CWQCheckCode::on_btnResend_clicked()
{
    if (CWQModuleReqAccount* module = account())
        module->getCheckCode(mobile);
    resendTimer->start(1000);
}

void CWQCheckCode::on_btnCheckCodeOk_clicked()
{
    if (ui->edtCheckCode->text().isEmpty()) {
        showInputStatus(tr("Check is invalid!"));
        return;
    }
    // The number is stored as the login mobile before the answer is known, so it stays stored even
    // if the binding fails.
    CWQSettingsGlobal::instance()->setLoginMobile(mobile);
    if (CWQModuleReqAccount* module = account())
        module->bindClientWithCheckCode(mobile, ui->edtCheckCode->text());
}

// The way back without binding: it empties the number field of the password page, whereas a
// successful binding passes the number on.
void CWQCheckCode::on_btnCheckCodePreview_clicked()
{
    if (loginWindow->passwordPage)
        loginWindow->passwordPage->ui->edtPwdName->clear();
    loginWindow->checkCodeMode = false;
    loginWindow->switchLoginPage(false);
}

QString CWQCheckCode::inputStatus() const
{
    // isVisible() is also false while the page itself is hidden, so a tip on a hidden page reads
    // as empty.
    return statusTip && statusTip->isVisible() ? statusTip->text() : QString();
}

void CWQCheckCode::showInputStatus(const QString& text)
{
    if (text.isEmpty()) {
        if (statusTip && statusTip->isVisible())
            statusTip->hide();
        return;
    }
    if (!statusTip) {
        statusTip = new QPushButton(this);
        statusTip->setObjectName(QStringLiteral("btnCheckCodeStatus"));
        statusTip->setFocusPolicy(Qt::NoFocus);
        // The tip lies outside any layout, so its place is computed once, on first use. An input
        // at y 100 with height 30 and a gap of 3 puts it at y 133. mapTo() allows for an input
        // nested in other widgets.
        const QPoint edit = ui->edtCheckCode->mapTo(this, QPoint(0, 0));
        statusTip->setGeometry(edit.x(), edit.y() + ui->edtCheckCode->height() + scaledPixels(3),
            scaledPixels(240), scaledPixels(50));
        connect(statusTip, &QPushButton::clicked, statusTip, &QPushButton::hide);
    }
    statusTip->setText(text);
    statusTip->show();
    statusTip->raise();
}
