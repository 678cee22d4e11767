#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class Ui_CWQCloseConfirmDlg;

// Asks what the main window's close button does: hide to the tray or exit. The choice is
// saved; "Don't prompt" stops the asking.
// Owner: the main window, on the stack for one exec().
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
