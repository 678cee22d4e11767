#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class Ui_CWQCloseConfirmDlg;

// Asks what the main window's close button does: hide to the tray or exit. The choice is
// saved; "Don't prompt" stops the asking. Where the desktop has no tray, exit is all it offers:
// a window put away there could not be found again.
// Owner: itself (deleted on close); the main window opens it and takes it with it.
class CWQCloseConfirmDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQCloseConfirmDlg();
    ~CWQCloseConfirmDlg() override;

    Ui_CWQCloseConfirmDlg* ui;

signals:
    void msgMainWindowHide();

public slots:
    void onBtnOKClicked() override;
};
