#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The "Add contact" entry of the new-item menu: invites someone by name and mobile number.
// Owner: itself (deleted on close); the contacts subsystem holds the open one by QPointer.
class CWQAddNewContactDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQAddNewContactDialog();
    ~CWQAddNewContactDialog() override;

    // A mainland mobile number: 11 digits starting with 1, the rule of the search box too.
    static bool isMobile(const QString& phone);

    QLineEdit* phoneEdit() const { return leNewContactPhone; }
    QLineEdit* nameEdit() const { return leNewContactName; }
    QPushButton* okButton() const { return btnAddNewContactOk; }
    QPushButton* cancelButton() const { return btnAddNewContactCancel; }

public slots:
    void on_btnAddNewContactOk_clicked();
    void on_btnAddNewContactCancel_clicked();

private:
    QLineEdit* leNewContactPhone = nullptr;
    QLineEdit* leNewContactName = nullptr;
    QPushButton* btnAddNewContactOk = nullptr;
    QPushButton* btnAddNewContactCancel = nullptr;
};
