#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class CWQAboutDialog;
class CWQAccountSettingsDlg;
class CWQButtonText;
class CWQHotkeyMessageDlg;
class CWQLine;
class CWQNormalSettingsDlg;
class QStackedWidget;
class QVBoxLayout;

// The settings window: four entries on the left, their pages on the right, each page built
// when first chosen. It stores nothing itself.
// Owner: itself (deleted on close); showShared() holds the one window by QPointer.
class CWQSysSettingsDialog : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQSysSettingsDialog();
    ~CWQSysSettingsDialog() override;

    // The one settings window of the process, made delete-on-close on first request and shown
    // normal and raised on every request (the main window's Settings button and the tray entry).
    static CWQSysSettingsDialog* showShared();
    static CWQSysSettingsDialog* shared();

    CWQAccountSettingsDlg* accountPage = nullptr;
    CWQNormalSettingsDlg* normalPage = nullptr;
    CWQAboutDialog* aboutPage = nullptr;
    CWQHotkeyMessageDlg* hotkeyPage = nullptr;

    CWQButtonText* btnAccountSetting = nullptr;
    CWQButtonText* btnNormalSetting = nullptr;
    CWQButtonText* btnHotkeySetting = nullptr;
    CWQButtonText* btnAboutVokara = nullptr;
    CWQLine* line = nullptr;
    QStackedWidget* stackedWidget = nullptr;

public slots:
    void on_btnAccountSetting_clicked();
    void on_btnNormalSetting_clicked();
    void on_btnHotkeySetting_clicked();
    void on_btnAboutVokara_clicked();

private:
    template <class Page> void showPage(int number, CWQButtonText* button, Page*& page, int leftMargin);
};
