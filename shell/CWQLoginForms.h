/*
 * Holds the widget pointers of the sign-in window and its pages, so page code can reach each
 * control directly. The pointers are null until setupUi has run, and the password page calls it
 * before anything else touches the form. The classes declare no destructor: deleting a form frees
 * the pointers, not the widgets.
 */
#pragma once

// The forms of the sign-in window and its pages, built in code with the object names,
// sizes and texts the style sheet and the slots bound by name rely on. Sizes are before
// the UI scale; setupUi applies it.

#include <functional>

class CWQButtonText;
class CWQComboBox;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

class Ui_CWQLogin {
public:
    QVBoxLayout* vlMain = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    // Lies outside the password page, so that page's setBusy disables it separately while a
    // sign-in runs.
    CWQButtonText* btnSwitchLogin = nullptr;

    void setupUi(QDialog* window);
    void retranslateUi(QDialog* window);
};

class Ui_CWQLoginPassword {
public:
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    // Hidden while the user name bubble takes its place; its size is retained so the fields below
    // don't move.
    QLabel* lblPwdLogoImg = nullptr;
    QLabel* lblPwdNameImg = nullptr;
    // In a fresh sign-in the eleventh digit starts the server query; at ten the page only resets.
    QLineEdit* edtPwdName = nullptr;
    QLabel* lblPwdPwdImg = nullptr;
    QLineEdit* edtPwdPwd = nullptr;
    QCheckBox* chkPwdRemember = nullptr;
    QPushButton* btnPwdForget = nullptr;
    // Each item's data is its platform id. With a single server the box stays hidden, yet its
    // current item still supplies the id.
    CWQComboBox* cmbPwdServer = nullptr;
    QPushButton* btnPwdLogin = nullptr;
    QLabel* lblLoginLeft = nullptr;
    QLabel* lblLoginRight = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

// Not a QObject, so it has no signal for the click and takes a callback instead.
class Ui_CWQLoginQrCode {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetQRCode = nullptr;
    QLabel* lblQRCodeLoginStatus = nullptr;

    // codeClicked runs when the user clicks the code.
    void setupUi(QWidget* page, std::function<void()> codeClicked);
    void retranslateUi(QWidget* page);
};

class Ui_CWQLoginSetting {
public:
    QGridLayout* gridLayout = nullptr;
    QLabel* lblNetSetting = nullptr;
    QLabel* lblProxyType = nullptr;
    QComboBox* cmbProxyType = nullptr;
    QLabel* lblAddress = nullptr;
    QLineEdit* leAddress = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* lePort = nullptr;
    QLabel* lblUsername = nullptr;
    QLineEdit* leUsername = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* lePassword = nullptr;
    QLabel* lblPasswordForThisRun = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnLoginSettingOk = nullptr;
    QPushButton* btnLoginSettingCancel = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

class Ui_CWQCheckCode {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* lblPwdLogoImg = nullptr;
    QLabel* lblTips = nullptr;
    QLineEdit* edtCheckCode = nullptr;
    QPushButton* btnResend = nullptr;
    QPushButton* btnCheckCodePreview = nullptr;
    QPushButton* btnCheckCodeOk = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};
