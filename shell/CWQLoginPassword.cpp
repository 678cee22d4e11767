#include "shell/CWQLoginPassword.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/SecretStore.h"
#include "protocol/CWQFrameCodec.h"
#include "records/CWQModelRealServerInfo.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQShellLog.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQComboBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <utility>

namespace {
CWQModuleReqAccount* account()
{
    return CWQBuilder::instance()->module<CWQModuleReqAccount>();
}

CWQModelRealServerInfo serverOf(quint64 platId)
{
    CWQModelRealServerInfo info;
    CWQBuilder::instance()->withPlatform(platId, [&info](CWQUniPlatManager* p) { info = p->serverInfo(); });
    return info;
}
} // namespace

CWQLoginPassword::CWQLoginPassword(quint64 uPlatId, CWQLogin* loginWindow)
    : CWQWidget(loginWindow)
    , ui(new Ui_CWQLoginPassword)
    , loginWindow(loginWindow)
    , uPlatId(uPlatId)
    , freshSignIn(uPlatId == 0)
{
    ui->setupUi(this);
    setFixedSize(scaledPixels(300), scaledPixels(320));
    ui->edtPwdName->setReadOnly(!freshSignIn);
    ui->edtPwdName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{11}")), ui->edtPwdName));

    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyNetStatus, this, &CWQLoginPassword::onNotifyNetStatus);
    connect(center, &CWQNotifyCenter::notifyUserStatus, this, &CWQLoginPassword::onNotifyUserStatus);
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CWQLoginPassword::onNotifyRefresh);
    connect(SecretStore::watch(), &SecretStoreWatch::waitingChanged, this,
        &CWQLoginPassword::onKeyringWaitingChanged);
    // A prompt to make a keyring dismissed at an earlier sign-in may be put up once again.
    SecretStore::askAgainForACollection();
    QMetaObject::connectSlotsByName(this);
    resetForm();

    if (!freshSignIn) {
        fillServerList(uPlatId);
        ui->cmbPwdServer->setEnabled(false);
        loginWindow->ui->btnSwitchLogin->hide();
    } else {
        CWQBuilder::instance()->createPasswordPlat();
        loginWindow->ui->btnSwitchLogin->show();
    }
    ui->edtPwdName->setText(CWQSettingsGlobal::instance()->getLoginMobile());
}

CWQLoginPassword::~CWQLoginPassword()
{
    if (freshSignIn && CWQBuilder::exists())
        CWQBuilder::instance()->removePasswordPlat();
    delete ui;
}

QString CWQLoginPassword::userNameStatus() const
{
    return btnUserNameStatus && btnUserNameStatus->isVisible() ? lblUserNameStatus->text() : QString();
}

QString CWQLoginPassword::passwordStatus() const
{
    return btnPasswordStatus && btnPasswordStatus->isVisible() ? btnPasswordStatus->text() : QString();
}

QString CWQLoginPassword::keyringStatus() const
{
    return lblKeyringStatus && lblKeyringStatus->isVisible() ? lblKeyringStatus->text() : QString();
}

void CWQLoginPassword::showKeyringStatus(const QString& text)
{
    if (text.isEmpty()) {
        if (lblKeyringStatus)
            lblKeyringStatus->hide();
        return;
    }
    if (!lblKeyringStatus) {
        lblKeyringStatus = new QLabel(this);
        lblKeyringStatus->setObjectName(QStringLiteral("lblKeyringStatus"));
        lblKeyringStatus->setWordWrap(true);
        lblKeyringStatus->setFont(ui->chkPwdRemember->font());
    }
    // Under the row of the box it is about, as wide as the column, as high as its lines.
    const QPoint row = ui->chkPwdRemember->mapTo(this, QPoint(0, ui->chkPwdRemember->height()));
    const int width = ui->edtPwdPwd->mapTo(this, QPoint(ui->edtPwdPwd->width(), 0)).x() - row.x();
    lblKeyringStatus->setText(text);
    lblKeyringStatus->setGeometry(
        row.x(), row.y() + scaledPixels(2), width, lblKeyringStatus->heightForWidth(width));
    lblKeyringStatus->show();
    lblKeyringStatus->raise();
}

bool CWQLoginPassword::isLoading() const
{
    return loadingAnimate && loadingAnimate->isVisible();
}

void CWQLoginPassword::showReason(const QString& reason)
{
    showInputStatus(reason);
}

quint64 CWQLoginPassword::chosenPlatId() const
{
    if (ui->cmbPwdServer->currentIndex() < 0)
        return 0;
    const quint64 platId = ui->cmbPwdServer->currentData().toULongLong();
    return CWQBuilder::instance()->getUniPlatManager(platId) ? platId : 0;
}

void CWQLoginPassword::setBusy(bool busy)
{
    setEnabled(!busy);
    loginWindow->ui->btnSwitchLogin->setEnabled(!busy);
}

void CWQLoginPassword::on_edtPwdName_textChanged(const QString& arg1)
{
    if (!freshSignIn)
        return;
    showUserNameStatus(QString(), false);
    resetForm();
    if (arg1.size() != 11)
        return;
    CWQBuilder::instance()->removeAllRealPlat();
    CWQSettingsGlobal::instance()->setLoginMobile(ui->edtPwdName->text());
    serverListAnswered = false;
    m_serverListAsked = true;
    if (CWQModuleReqAccount* module = account())
        module->queryRealServerInfo(CWQBuilder::passwordPlatId(), ui->edtPwdName->text());
    showLoading(true);
}

void CWQLoginPassword::onNotifyNetStatus(
    qulonglong platId, WQ::WQNetStatus netStatus, const QString& statDesc)
{
    if (netStatus == WQ::WQNetConnecting)
        return;
    // The connection's own reason when it gives one: what the system said is worth more to
    // the user than a general line.
    const QString lost = statDesc.isEmpty() ? tr("Network error, please retry later") : statDesc;
    if (freshSignIn && platId == CWQBuilder::passwordPlatId()) {
        if (serverListAnswered || !m_serverListAsked)
            return;
        if (netStatus == WQ::WQNetConnected) {
            showUserNameStatus(QString(), true);
            return;
        }
        m_serverListAsked = false;
        showLoading(false);
        setBusy(false);
        showUserNameStatus(lost, true);
        return;
    }
    if (platId != uPlatId || uPlatId == 0 || !m_signingIn)
        return;
    if (netStatus == WQ::WQNetConnected) {
        askRegistered();
        return;
    }
    // Once the login is sent, its outcome is the account module's: a connection lost under
    // it ends it with its own text (the user status).
    if (m_loginSent)
        return;
    endSignIn();
    showUserNameStatus(lost, true);
}

void CWQLoginPassword::askRegistered()
{
    if (m_registeredAsked)
        return;
    m_registeredAsked = true;
    if (CWQModuleReqAccount* module = account())
        module->isMobileRegistered(uPlatId);
}

void CWQLoginPassword::onNotifyUserStatus(
    qulonglong platId, WQ::WQUserStatus userStatus, const QString& statDesc)
{
    if (platId != uPlatId || uPlatId == 0 || userStatus != WQ::WQUserOffline || !m_signingIn)
        return;
    // Offline before the login went out is the connection's doing, told by its own status.
    if (!m_loginSent && statDesc.isEmpty())
        return;
    endSignIn();
    showInputStatus(statDesc);
}

void CWQLoginPassword::endSignIn()
{
    m_signingIn = false;
    m_registeredAsked = false;
    m_loginSent = false;
    setBusy(false);
    ui->btnPwdLogin->setEnabled(ui->cmbPwdServer->count() > 0);
    showLoading(false);
}

void CWQLoginPassword::onNotifyRefresh(qulonglong platId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    switch (type) {
    case WQNR::NOTIFY_REFRESH_QUERY_REALSERVER:
        if (!freshSignIn)
            return;
        serverListAnswered = true;
        m_serverListAsked = false;
        showLoading(false);
        if (statCode == 16) {
            loginWindow->showCheckCodePage(ui->edtPwdName->text());
            return;
        }
        if (statCode == 0) {
            showUserNameStatus(QString(), false);
            fillServerList(CWQSettingsGlobal::instance()->getLastUPlatId());
            return;
        }
        showUserNameStatus(statDesc, false);
        // A server that does not answer is told once, and the field is left to the user, who
        // may be correcting the number; other refusals select it for retyping.
        if (statCode != PTCL_NO_ANSWER) {
            ui->edtPwdName->selectAll();
            ui->edtPwdName->setFocus();
        }
        setBusy(false);
        ui->btnPwdLogin->setEnabled(false);
        return;
    case WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered: {
        if (platId != uPlatId || uPlatId == 0 || !m_signingIn)
            return;
        if (statCode != 0) {
            // The question failed or went unanswered: that says nothing about the number, so
            // the remembered password and the tick stay as the user had them. A server that
            // refused it says why; anything else is the network's failure.
            endSignIn();
            showUserNameStatus(
                statCode > 0 && !statDesc.isEmpty() ? statDesc : tr("Network error, please retry later"),
                true);
            return;
        }
        if (retData.value(QStringLiteral("registered")).toBool()) {
            if (m_loginSent)
                return;
            CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(uPlatId);
            if (!platform) {
                qCDebug(lcShell) << "mgr error:" << uPlatId;
                return;
            }
            platform->_loginWhenConnected.store(false);
            m_loginSent = true;
            if (CWQModuleReqAccount* module = account())
                module->loginWithPassword(uPlatId);
            return;
        }
        endSignIn();
        showUserNameStatus(tr("Please register by Vokara App."), false);
        ui->chkPwdRemember->setChecked(false);
        ui->edtPwdPwd->clear();
        ui->btnPwdLogin->setEnabled(true);
        ui->btnPwdForget->hide();
        return;
    }
    case WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD:
        onRememberedPasswordAnswered(platId, CWQRememberedAccounts::Kept(statCode));
        return;
    case WQNR::NOTIFY_REFRESH_RESP_LOGIN:
        if (platId != uPlatId || uPlatId == 0)
            return;
        // Signed in: the wait for the main window is the controller's.
        m_signingIn = false;
        CWQBuilder::instance()->keepTriedPassword(uPlatId);
        CWQBuilder::instance()->switchLoginedServer(uPlatId);
        return;
    default:
        return;
    }
}

void CWQLoginPassword::fillServerList(quint64 preferredPlatId)
{
    // A password typed while the list was still to come (the proxy refused, then set right) is
    // the number's: a new number clears the field before its list is asked.
    const QString typed = ui->edtPwdPwd->text();
    resetForm();
    const QList<CWQUniPlatManager*> platforms = CWQBuilder::instance()->getRealPlatManagers();
    if (platforms.isEmpty()) {
        showUserNameStatus(tr("User name is not exist"), false);
        return;
    }
    int match = -1;
    for (CWQUniPlatManager* platform : platforms) {
        const CWQModelRealServerInfo info = platform->serverInfo();
        ui->cmbPwdServer->addItem(info.orgName, QVariant::fromValue<qulonglong>(platform->uPlatId()));
        if (platform->uPlatId() == preferredPlatId)
            match = ui->cmbPwdServer->count() - 1;
    }
    ui->cmbPwdServer->setVisible(ui->cmbPwdServer->count() >= 2);
    setBusy(false);
    ui->btnPwdLogin->setEnabled(true);
    ui->btnPwdForget->show();
    if (match < 0) {
        ui->cmbPwdServer->setCurrentIndex(0);
        ui->edtPwdPwd->setFocus();
        keepTyped(typed);
        return;
    }
    ui->cmbPwdServer->setCurrentIndex(match);
    fillRemembered(preferredPlatId);
    keepTyped(typed);
}

void CWQLoginPassword::keepTyped(const QString& typed)
{
    if (typed.isEmpty())
        return;
    ui->edtPwdPwd->setText(typed);
    ui->btnPwdLogin->setFocus();
}

void CWQLoginPassword::fillRemembered(quint64 platId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    const bool remembered = builder->isRememberPassword(platId);
    ui->chkPwdRemember->setChecked(remembered);
    // A remembered password that no store could keep (moved from an older version's file on
    // a desktop without one) is lost: the user is told, as when ticking the box.
    showKeyringStatus(builder->isKeyringDeclined(platId) ? notKeptLastTimeText()
            : builder->isPasswordNotKept(platId)         ? noStoreText()
                                                         : QString());
    const QString password = remembered ? builder->getPassword(platId) : QString();
    if (!password.isEmpty()) {
        ui->edtPwdPwd->setText(password);
        ui->btnPwdLogin->setFocus();
    } else {
        ui->edtPwdPwd->clear();
        ui->edtPwdPwd->setFocus();
    }
}

void CWQLoginPassword::on_cmbPwdServer_activated(int index)
{
    if (index < 0)
        return;
    const quint64 platId = chosenPlatId();
    if (platId == 0)
        return;
    fillRemembered(platId);
    showUserNameStatus(QString(), false);
    showInputStatus(QString());
}

void CWQLoginPassword::on_btnPwdLogin_clicked()
{
    // The page is disabled while a sign-in runs; a second press or Return queued behind the
    // first finds it so and sends nothing.
    if (!isEnabled() || !ui->btnPwdLogin->isEnabled())
        return;
    showUserNameStatus(QString(), false);
    showInputStatus(QString());
    m_signInWhenFilled = 0;
    if (ui->edtPwdPwd->text().isEmpty()) {
        // The remembered password the keyring has not given yet is waited for, and the
        // sign-in asked for meanwhile goes on with it.
        if (ui->chkPwdRemember->isChecked()
            && CWQBuilder::instance()->isRememberedPasswordAwaited(chosenPlatId())) {
            m_signInWhenFilled = chosenPlatId();
            showKeyringStatus(waitingText());
        } else {
            showInputStatus(tr("Please input password"));
        }
        return;
    }
    CWQSettingsGlobal::instance()->setLoginMobile(ui->edtPwdName->text());
    const quint64 platId = chosenPlatId();
    if (platId == 0) {
        showInputStatus(tr("You need join one orginazation"));
        return;
    }
    showLoading(true);
    CWQBuilder* builder = CWQBuilder::instance();
    builder->setIsRememberPassword(platId, ui->chkPwdRemember->isChecked());
    if (builder->getPassword(platId) != ui->edtPwdPwd->text())
        builder->tryPassword(platId, ui->edtPwdPwd->text());
    uPlatId = platId;
    m_signingIn = true;
    m_registeredAsked = false;
    m_loginSent = false;
    setBusy(true);
    ui->btnPwdLogin->setEnabled(false);
    if (builder->getNetStatus(uPlatId) == WQ::WQNetConnected)
        askRegistered();
    builder->setSelectedServer(uPlatId, !freshSignIn);
}

void CWQLoginPassword::on_chkPwdRemember_clicked(bool checked)
{
    // The password is remembered only in the desktop's secret store, never in a file. The
    // store is asked without waiting; a locked one is waited for (the watch says so).
    if (!checked)
        return;
    CWQBuilder::instance()->checkCanRememberPassword(this, [this](CWQRememberedAccounts::Kept kept) {
        if (kept == CWQRememberedAccounts::Kept::Yes || !ui->chkPwdRemember->isChecked())
            return;
        // A store that is there but failed keeps the tick: the sign-in asks it again.
        if (kept == CWQRememberedAccounts::Kept::Failed) {
            showKeyringStatus(failedText());
            return;
        }
        // The tick stays, as the user's wish: the sign-in's save is told the same at once,
        // with no prompt, and the record says why the next start has no password.
        if (kept == CWQRememberedAccounts::Kept::Declined) {
            showKeyringStatus(declinedText());
            return;
        }
        ui->chkPwdRemember->setChecked(false);
        showKeyringStatus(noStoreText());
    });
}

QString CWQLoginPassword::waitingText()
{
    return tr("Waiting for the keyring to be unlocked");
}

QString CWQLoginPassword::noStoreText()
{
    return tr("No secret store runs on this desktop: the password cannot be remembered");
}

QString CWQLoginPassword::declinedText()
{
    return tr("The keyring was not created (its prompt was cancelled): the password is not remembered");
}

QString CWQLoginPassword::notKeptLastTimeText()
{
    return tr("The password could not be remembered last time: the keyring was not created");
}

QString CWQLoginPassword::failedText()
{
    return tr("The keyring did not answer: remembering the password is tried again at sign-in");
}

void CWQLoginPassword::onKeyringWaitingChanged(bool waiting)
{
    if (waiting)
        showKeyringStatus(waitingText());
    else if (keyringStatus() == waitingText())
        showKeyringStatus(QString());
}

void CWQLoginPassword::onRememberedPasswordAnswered(quint64 platId, CWQRememberedAccounts::Kept kept)
{
    if (kept != CWQRememberedAccounts::Kept::Yes && platId == uPlatId && ui->chkPwdRemember->isChecked()) {
        showKeyringStatus(kept == CWQRememberedAccounts::Kept::Failed ? failedText()
                : kept == CWQRememberedAccounts::Kept::Declined       ? declinedText()
                                                                      : noStoreText());
        return;
    }
    // The store answered after the list was filled: fill the remembered password in, unless
    // the user has started on the form or a sign-in runs.
    if (platId != chosenPlatId() || !isEnabled() || !ui->edtPwdPwd->text().isEmpty())
        return;
    fillRemembered(platId);
    if (std::exchange(m_signInWhenFilled, 0) == platId) {
        if (keyringStatus() == waitingText())
            showKeyringStatus(QString());
        on_btnPwdLogin_clicked();
    }
}

void CWQLoginPassword::on_edtPwdPwd_returnPressed()
{
    on_btnPwdLogin_clicked();
}

void CWQLoginPassword::on_edtPwdPwd_textChanged(const QString&)
{
    showInputStatus(QString());
}

void CWQLoginPassword::on_btnPwdForget_clicked()
{
    const quint64 platId = chosenPlatId();
    if (platId == 0)
        return;
    const CWQModelRealServerInfo info = serverOf(platId);
    if (info.serverAttr.vokaraWebServer.isEmpty())
        return;
    CWQUtil::openWebPage(platId, 0,
        info.serverAttr.vokaraWebServer + QStringLiteral("/pc/forgetPasswd.do?orgid=")
            + QString::number(info.orgId));
}

void CWQLoginPassword::resetForm()
{
    ui->cmbPwdServer->clear();
    ui->cmbPwdServer->hide();
    ui->chkPwdRemember->setChecked(false);
    ui->edtPwdPwd->clear();
    setBusy(false);
    ui->btnPwdLogin->setEnabled(false);
    ui->btnPwdForget->hide();
    showLoading(false);
}

void CWQLoginPassword::setStatusIcon(QWidget* icon, int status)
{
    icon->setProperty("status", status);
    icon->style()->unpolish(icon);
    icon->style()->polish(icon);
    icon->update();
}

void CWQLoginPassword::showUserNameStatus(const QString& text, bool keepIcon)
{
    if (text.isEmpty()) {
        if (btnUserNameStatus && btnUserNameStatus->isVisible()) {
            btnUserNameStatus->hide();
            ui->lblPwdLogoImg->show();
            setStatusIcon(ui->lblPwdNameImg, 0);
        }
        return;
    }
    if (!btnUserNameStatus) {
        btnUserNameStatus = new QPushButton(this);
        btnUserNameStatus->setObjectName(QStringLiteral("btnUserNameStatus"));
        btnUserNameStatus->setFocusPolicy(Qt::NoFocus);
        // In the logo's place above the mobile field, the logo giving way while it shows (its
        // room kept, so nothing below moves); a bubble laid over it would cover half of it.
        QSizePolicy logoPolicy = ui->lblPwdLogoImg->sizePolicy();
        logoPolicy.setRetainSizeWhenHidden(true);
        ui->lblPwdLogoImg->setSizePolicy(logoPolicy);
        connect(btnUserNameStatus, &QPushButton::clicked, this, [this] {
            btnUserNameStatus->hide();
            ui->lblPwdLogoImg->show();
        });
        // A button draws its text on one line, cut where it is longer (a proxy's refusal with
        // what to do): the text is a wrapping label on it, and the bubble as high as its lines.
        lblUserNameStatus = new QLabel(btnUserNameStatus);
        lblUserNameStatus->setObjectName(QStringLiteral("lblUserNameStatus"));
        lblUserNameStatus->setTextFormat(Qt::PlainText);
        lblUserNameStatus->setWordWrap(true);
        lblUserNameStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    lblUserNameStatus->setText(text);
    // The label's padding (the style sheet's) keeps the text off the bubble's border.
    lblUserNameStatus->ensurePolished();
    const QPoint icon = ui->lblPwdNameImg->mapTo(this, QPoint(0, 0));
    const QRect logo(ui->lblPwdLogoImg->mapTo(this, QPoint(0, 0)), ui->lblPwdLogoImg->size());
    const int width = scaledPixels(240);
    const int height = qMax(scaledPixels(50), lblUserNameStatus->heightForWidth(width));
    btnUserNameStatus->setGeometry(icon.x(), logo.top() + (logo.height() - height) / 2, width, height);
    lblUserNameStatus->setGeometry(0, 0, width, height);
    btnUserNameStatus->show();
    btnUserNameStatus->raise();
    ui->lblPwdLogoImg->hide();
    if (!keepIcon)
        setStatusIcon(ui->lblPwdNameImg, 1);
}

void CWQLoginPassword::showInputStatus(const QString& text)
{
    if (text.isEmpty()) {
        if (btnPasswordStatus && btnPasswordStatus->isVisible()) {
            btnPasswordStatus->hide();
            setStatusIcon(ui->lblPwdPwdImg, 0);
        }
        return;
    }
    if (!btnPasswordStatus) {
        btnPasswordStatus = new QPushButton(this);
        btnPasswordStatus->setObjectName(QStringLiteral("btnPasswordStatus"));
        btnPasswordStatus->setFocusPolicy(Qt::NoFocus);
        connect(btnPasswordStatus, &QPushButton::clicked, btnPasswordStatus, &QPushButton::hide);
    }
    // Under the remember row, in the room above the login button: right under the password
    // field it would lie over the remember box and the forgotten-password link.
    const QPoint icon = ui->lblPwdPwdImg->mapTo(this, QPoint(0, 0));
    const int top = ui->chkPwdRemember->mapTo(this, QPoint(0, ui->chkPwdRemember->height())).y() + 3;
    const int room = ui->btnPwdLogin->mapTo(this, QPoint(0, 0)).y() - 3 - top;
    btnPasswordStatus->setGeometry(icon.x(), top, scaledPixels(240),
        qMax(btnPasswordStatus->fontMetrics().height() + scaledPixels(8), qMin(scaledPixels(50), room)));
    btnPasswordStatus->setText(text);
    btnPasswordStatus->show();
    btnPasswordStatus->raise();
    ui->edtPwdPwd->selectAll();
    ui->edtPwdPwd->setFocus();
    setStatusIcon(ui->lblPwdPwdImg, 1);
}

void CWQLoginPassword::showLoading(bool show)
{
    if (!show) {
        if (loadingAnimate)
            loadingAnimate->hide();
        return;
    }
    if (!loadingAnimate)
        loadingAnimate = new CWQAnimate(ui->edtPwdPwd);
    loadingAnimate->move((ui->edtPwdPwd->width() - loadingAnimate->width()) / 2,
        (ui->edtPwdPwd->height() - loadingAnimate->height()) / 2);
    loadingAnimate->show();
}
