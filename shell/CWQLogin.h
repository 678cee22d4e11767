#pragma once

#include "shell/widgets/CWQMovedDialogWin.h"

// The sign-in window. For now it only keeps the state the controller and start-up
// use (the page choice, the quiet close); its pages come with the sign-in subsystem.
class CWQLogin : public CWQMovedDialogWin {
    Q_OBJECT

public:
    // uPlatId 0: the start-up window, whose closing ends the program.
    CWQLogin(QWidget* parent, quint64 uPlatId);

    // true: the QR-code page; false: the password side. Stored as the sign-in type.
    void switchLoginPage(bool qrCode);

    bool quietClose = false;
    bool qrCodeMode = true;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    quint64 m_uPlatId;
};
