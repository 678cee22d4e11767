#pragma once

#include "shell/widgets/CWQMovedDialogWin.h"

class CWQCheckCode;
class CWQLoginPassword;
class CWQLoginQrCode;
class CWQLoginSetting;
class QPushButton;
class Ui_CWQLogin;

// The sign-in window: a fixed frameless dialog stacking the QR-code, password, network
// settings and check-code pages, with the link that switches between QR code and password
// under them. It never decides that sign-in succeeded: the controller closes it once the
// main window is shown.
// Owner: the controller for the sign-in window; a second one for another organisation deletes itself on
// close.
class CWQLogin : public CWQMovedDialogWin {
    Q_OBJECT

public:
    // uPlatId 0: the start-up window, whose closing ends the program; otherwise the
    // organisation-switch window for that platform.
    CWQLogin(QWidget* parent, quint64 uPlatId);
    ~CWQLogin() override;

    // true: the QR-code page; false: the password side. Stored as the sign-in type.
    void switchLoginPage(bool qrCode);
    void showCheckCodePage(const QString& mobile);
    // A reason the user must read on arrival (a forced sign-out), shown on the current page.
    void showReason(const QString& reason);

    Ui_CWQLogin* ui;
    QPushButton* btnLoginClose = nullptr;
    QPushButton* btnLoginSetting = nullptr;
    CWQLoginQrCode* qrCodePage = nullptr;
    CWQLoginPassword* passwordPage = nullptr;
    CWQLoginSetting* settingPage = nullptr;
    CWQCheckCode* checkCodePage = nullptr;
    const quint64 uPlatId;
    bool quietClose = false;
    bool qrCodeMode = true;
    bool checkCodeMode = false;

public slots:
    void onBtnSettingClicked();
    void on_btnSwitchLogin_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setSwitchText(bool toPassword);
};
