#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "modules/CWQRememberedAccounts.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQAnimate;
class CWQLogin;
class QLabel;
class QPushButton;
class Ui_CWQLoginPassword;

// The password page of the sign-in window: an 11-digit mobile number finds the user's
// organisations through the pre-login password platform; the chosen organisation's platform
// connects, checks the number and signs in with the password. Errors show in two bubbles,
// one above the mobile field and one under the password field.
class CWQLoginPassword : public CWQWidget {
    Q_OBJECT

public:
    // uPlatId 0: start-up mode; otherwise the organisation-switch page of that platform.
    CWQLoginPassword(quint64 uPlatId, CWQLogin* loginWindow);
    ~CWQLoginPassword() override;

    // A reason to read on arrival (a forced sign-out), in the password bubble.
    void showReason(const QString& reason);
    QString userNameStatus() const;
    QString passwordStatus() const;
    // What the page says about the secret store (waiting for its unlock, or none runs).
    QString keyringStatus() const;
    bool isLoading() const;

    Ui_CWQLoginPassword* ui;
    CWQAnimate* loadingAnimate = nullptr;
    QPushButton* btnUserNameStatus = nullptr;
    QLabel* lblUserNameStatus = nullptr; // the text on btnUserNameStatus
    QPushButton* btnPasswordStatus = nullptr;
    QLabel* lblKeyringStatus = nullptr;
    CWQLogin* loginWindow;
    quint64 uPlatId;
    const bool freshSignIn;
    bool serverListAnswered = false;

public slots:
    void on_edtPwdName_textChanged(const QString& arg1);
    void onNotifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus netStatus, const QString& statDesc);
    void onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_btnPwdLogin_clicked();
    void on_chkPwdRemember_clicked(bool checked);
    void on_edtPwdPwd_returnPressed();
    void on_edtPwdPwd_textChanged(const QString& arg1);
    void on_btnPwdForget_clicked();
    void on_cmbPwdServer_activated(int index);

private:
    void fillServerList(quint64 preferredPlatId);
    void resetForm();
    void showUserNameStatus(const QString& text, bool keepIcon);
    void showInputStatus(const QString& text);
    void showLoading(bool show);
    // The platform of the chosen organisation item, 0 when none.
    quint64 chosenPlatId() const;
    void fillRemembered(quint64 platId);
    // Puts back a password the user typed before the form was filled again.
    void keepTyped(const QString& typed);
    void askRegistered();
    void setBusy(bool busy);
    // The sign-in has its outcome: the page is usable again.
    void endSignIn();
    void onKeyringWaitingChanged(bool waiting);
    void onRememberedPasswordAnswered(quint64 platId, CWQRememberedAccounts::Kept kept);
    void showKeyringStatus(const QString& text);
    static QString noStoreText();
    static QString waitingText();
    static QString failedText();
    static QString declinedText();
    static QString notKeptLastTimeText();
    void setStatusIcon(QWidget* icon, int status);

    // The organisation list of the number typed is asked for and not yet answered.
    bool m_serverListAsked = false;
    // A sign-in runs until the account module gives its outcome; one registration check and
    // one login per connection of the chosen platform.
    bool m_signingIn = false;
    bool m_registeredAsked = false;
    bool m_loginSent = false;
    // The platform whose remembered password was still being read when the user asked to sign
    // in: the sign-in goes on once it is filled in; 0 for none.
    quint64 m_signInWhenFilled = 0;
};
