#pragma once

// The forms of the main window and of the close confirmation, built in code with the
// object names the style sheet and the slots bound by name rely on. Sizes are before the
// UI scale; setupUi applies it.

class CWQButtonBase;
class CWQButtonResImage;
class CWQWidget;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

class Ui_CWQMainTabWindow {
public:
    QVBoxLayout* vlMain = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    CWQWidget* mainTabBar = nullptr;
    CWQWidget* rectMyHeader = nullptr;
    CWQButtonResImage* btnMyHeader = nullptr;
    CWQButtonBase* tabbtnChat = nullptr;
    QPushButton* tabbtnOrg = nullptr;
    QPushButton* tabbtnDoc = nullptr;
    QPushButton* tabbtnWork = nullptr;
    QPushButton* tabbtnCreateGroup = nullptr;
    QPushButton* tabbtnSettings = nullptr;
    QStackedWidget* stackedWidget = nullptr;

    void setupUi(QDialog* window);
    void retranslateUi(QDialog* window);
};

class Ui_CWQCloseConfirmDlg {
public:
    QVBoxLayout* vlMain = nullptr;
    QHBoxLayout* hLayout = nullptr;
    QVBoxLayout* vLayoutRadio = nullptr;
    QLabel* lblImgConfirm = nullptr;
    QLabel* lblUp = nullptr;
    QRadioButton* radioButtonMin = nullptr;
    QRadioButton* radioButtonExit = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
