#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQAnimate;
class CWQLogin;
class QPushButton;
class QTimer;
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

    // Every wait for the service ends after this long with an error next to the field.
    static int replyWaitMs();
    static void setReplyWaitMs(int ms);

    // A reason to read on arrival (a forced sign-out), in the password bubble.
    void showReason(const QString& reason);
    QString userNameStatus() const;
    QString passwordStatus() const;
    bool isLoading() const;

    Ui_CWQLoginPassword* ui;
    CWQAnimate* loadingAnimate = nullptr;
    QPushButton* btnUserNameStatus = nullptr;
    QPushButton* btnPasswordStatus = nullptr;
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
    void askRegistered();
    void setBusy(bool busy);
    void onReplyTimeout();
    void setStatusIcon(QWidget* icon, int status);

    QTimer* m_replyTimer;
    // One registration check and one login per connection of the chosen platform.
    bool m_registeredAsked = false;
    bool m_loginSent = false;
};
