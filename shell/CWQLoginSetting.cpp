/*
 * Edits the proxy values held by CWQSettingsGlobal, one set per proxy type, and writes them back
 * only on OK. Choosing a type loads its stored values into the fields; the test and OK both hand
 * the values to CWQDeamonWidget, and the test result returns as a notifyRefresh signal that
 * unlocks the form. The password may arrive from the secret store after the page is filled, so
 * m_shownPassword remembers what the page itself put in the field. A difference between the two
 * means the user typed, and then a late answer does not overwrite the field.
 */
#include "shell/CWQLoginSetting.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CWQLoginSetting::CWQLoginSetting(CWQLogin* loginWindow)
    : CWQWidget(loginWindow)
    , ui(new Ui_CWQLoginSetting)
    , loginWindow(loginWindow)
{
    ui->setupUi(this);
    ui->cmbProxyType->addItems({ tr("No Proxy"), tr("HTTP Proxy"), tr("SOCKS Proxy") });
    ui->cmbProxyType->setFocus();
    connect(ui->leAddress, &QLineEdit::textChanged, this, &CWQLoginSetting::onTextChange);
    connect(ui->lePort, &QLineEdit::textChanged, this, &CWQLoginSetting::onTextChange);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQLoginSetting::onNotifyRefresh);
    CWQProxySecrets* secrets = CWQSettingsGlobal::instance()->proxySecrets();
    // The store answers later than the page opens: the password comes in then, unless the
    // user has typed one meanwhile.
    connect(secrets, &CWQProxySecrets::passwordRead, this, [this](int type) {
        // An answer for another type is dropped here: choosing that type later reads its password
        // from the settings anyway.
        if (type != shownType())
            return;
        if (!passwordTouched())
            showPassword(CWQSettingsGlobal::instance()->getProxyPassword(type));
        showPasswordNotice(type);
    });
    // The flag of the signal is ignored because showPasswordNotice asks the store for its present
    // state.
    connect(secrets, &CWQProxySecrets::passwordKept, this, [this](int type, bool) {
        if (type == shownType())
            showPasswordNotice(type);
    });
    connect(ui->lePassword, &QLineEdit::textChanged, this, [this] { showPasswordNotice(shownType()); });
    // Connects the on_<object>_<signal> slots by object name, so the child widgets of setupUi must
    // exist by now.
    QMetaObject::connectSlotsByName(this);
    // Comes last so that filling the fields already runs the handlers connected above.
    loadProxySetting();
}

CWQLoginSetting::~CWQLoginSetting()
{
    delete ui;
}

// An index outside the two proxy entries, such as -1 for no selection, counts as no proxy.
int CWQLoginSetting::typeOfIndex(int index)
{
    switch (index) {
    case 1:
        return WQ::HttpProxy;
    case 2:
        return WQ::Socks5Proxy;
    default:
        return WQ::NoProxy;
    }
}

int CWQLoginSetting::indexOfType(int type)
{
    switch (type) {
    case WQ::HttpProxy:
        return 1;
    case WQ::Socks5Proxy:
        return 2;
    default:
        return 0;
    }
}

void CWQLoginSetting::loadProxySetting()
{
    const int index = indexOfType(CWQSettingsGlobal::instance()->getProxyType());
    ui->cmbProxyType->setCurrentIndex(index);
    // Setting the index in code does not emit activated, so the slot is called by hand to fill the
    // fields.
    on_cmbProxyType_activated(index);
}

void CWQLoginSetting::onTextChange(const QString&)
{
    checkBtnTestAbility();
}

// Looks at the chosen type and the texts only, not at whether the fields are enabled; a caller
// that wants the button off during a test must disable it afterwards.
void CWQLoginSetting::checkBtnTestAbility()
{
    ui->btnTest->setEnabled(ui->cmbProxyType->currentIndex() != 0 && !ui->leAddress->text().isEmpty()
        && !ui->lePort->text().isEmpty());
}

void CWQLoginSetting::setInputEnabled(bool enable)
{
    for (QLineEdit* edit : { ui->leAddress, ui->lePort, ui->leUsername, ui->lePassword })
        edit->setEnabled(enable);
    checkBtnTestAbility();
}

// Replaces the field contents with the stored values of the chosen type; edits that OK has not
// stored are gone after a switch.
void CWQLoginSetting::on_cmbProxyType_activated(int index)
{
    if (index == 0) {
        setInputEnabled(false);
        for (QLineEdit* edit : { ui->leAddress, ui->lePort, ui->leUsername, ui->lePassword })
            edit->clear();
        checkBtnTestAbility();
        // The field was just emptied, so the remembered text must be empty too; otherwise the
        // password would count as touched and OK would store an empty one for this type.
        m_shownPassword.clear();
        showPasswordNotice(WQ::NoProxy);
        return;
    }
    setInputEnabled(true);
    const int type = typeOfIndex(index);
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    ui->leAddress->setText(settings->getProxyAddress(type));
    ui->leUsername->setText(settings->getProxyUserName(type));
    showPassword(settings->getProxyPassword(type));
    ui->lePort->setText(settings->getProxyPort(type));
    showPasswordNotice(type);
}

int CWQLoginSetting::shownType() const
{
    return typeOfIndex(ui->cmbProxyType->currentIndex());
}

// Waiting is reported before the session-only case, and only while the field is untouched: once
// the user types, OK stores the typed text and the promise that the saved password stays no longer
// holds.
void CWQLoginSetting::showPasswordNotice(int type)
{
    const CWQProxySecrets* secrets = CWQSettingsGlobal::instance()->proxySecrets();
    QString notice;
    if (type != WQ::NoProxy && !passwordTouched() && secrets->isBeingRead(type))
        notice = tr("Waiting for the keyring to give the saved password; left untouched, the password "
                    "stays saved");
    else if (type != WQ::NoProxy && secrets->isForThisRunOnly(type))
        notice = tr("No secret store runs on this desktop: the password is kept for this session only");
    ui->lblPasswordForThisRun->setText(notice);
    ui->lblPasswordForThisRun->setVisible(!notice.isEmpty());
}

void CWQLoginSetting::showPassword(const QString& password)
{
    // Must be set before the field: setText emits textChanged, whose handler compares the two and
    // would otherwise take the page's own filling for typing.
    m_shownPassword = password;
    ui->lePassword->setText(password);
}

bool CWQLoginSetting::passwordTouched() const
{
    return ui->lePassword->text() != m_shownPassword;
}

QString CWQLoginSetting::passwordNotice() const
{
    return ui->lblPasswordForThisRun->isVisible() ? ui->lblPasswordForThisRun->text() : QString();
}

// Text that is no decimal number, or one above 65535, gives 0: "8080" gives 8080, while "70000"
// and "abc" give 0.
ushort CWQLoginSetting::portNumber() const
{
    bool ok = false;
    const uint port = ui->lePort->text().toUInt(&ok, 10);
    return ok && port <= 0xffff ? ushort(port) : 0;
}

void CWQLoginSetting::on_btnTest_clicked()
{
    setInputEnabled(false);
    // Has to follow setInputEnabled, which ends by enabling this button again when a type, address
    // and port are present.
    ui->btnTest->setEnabled(false);
    // Keeps the type from changing, and the fields from being refilled, until the result arrives.
    ui->cmbProxyType->setEnabled(false);
    // The values go straight from the fields, so they can be tried without being stored.
    CWQDeamonWidget::instance()->testNetworkProxy(typeOfIndex(ui->cmbProxyType->currentIndex()),
        ui->leAddress->text(), portNumber(), ui->leUsername->text(), ui->lePassword->text());
}

void CWQLoginSetting::onNotifyRefresh(
    qulonglong, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc, const QVariantMap&)
{
    // The result is recognised by its notification type alone; the platform id plays no part.
    if (type != WQNR::NOTIFY_PROXY_TEST)
        return;
    setInputEnabled(ui->cmbProxyType->currentIndex() != 0);
    ui->cmbProxyType->setEnabled(true);
    checkBtnTestAbility();
    QString text
        = statCode == 0 ? tr("Connect to proxy server successfully") : tr("Connect to proxy server error");
    // The system's own reason, when the test brought one, under the general line.
    if (statCode != 0 && !statDesc.isEmpty())
        text += QLatin1Char('\n') + statDesc;
    CWQAsk::inform(nullptr, text, this);
}

// Stores everything under the chosen type. With entry 0 the fields are empty and go under
// WQ::NoProxy, leaving the HTTP and SOCKS sets as they were.
void CWQLoginSetting::on_btnLoginSettingOk_clicked()
{
    const int type = typeOfIndex(ui->cmbProxyType->currentIndex());
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->setProxyType(type);
    settings->setProxyAddress(type, ui->leAddress->text());
    settings->setProxyUserName(type, ui->leUsername->text());
    // Only a password the user changed is stored: a field still waiting for the keyring, or
    // left as it was shown, changes nothing.
    if (passwordTouched())
        settings->setProxyPassword(type, ui->lePassword->text());
    settings->setProxyPort(type, ui->lePort->text());
    // The password as the settings hold it: one still being read is applied when it comes.
    CWQDeamonWidget::instance()->setNetworkProxy(
        type, ui->leAddress->text(), portNumber(), ui->leUsername->text(), settings->getProxyPassword(type));
    // The field is now the new reference, so a second OK without further typing does not store the
    // password again.
    m_shownPassword = ui->lePassword->text();
    backToSignIn();
}

void CWQLoginSetting::on_btnLoginSettingCancel_clicked()
{
    backToSignIn();
}

// Shared end of OK and Cancel: shows the two window buttons again and returns to the QR or
// password side that qrCodeMode holds.
void CWQLoginSetting::backToSignIn()
{
    loginWindow->ui->btnSwitchLogin->show();
    loginWindow->btnLoginSetting->show();
    loginWindow->switchLoginPage(loginWindow->qrCodeMode);
}
