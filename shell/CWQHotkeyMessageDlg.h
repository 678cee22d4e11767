#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The key-capture dialog: turns the keys pressed into a hot-key text ("Ctrl+Shift+A") and
// hands it back by a signal on OK. A text that would make no usable hot key (no Ctrl, Shift or
// Alt, or "None") is not handed back: the dialog says so and stays open.
// Owner: itself (deleted on close); the hot-key page is told by destroyed().
class CWQSetHotkeyDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQSetHotkeyDlg();
    ~CWQSetHotkeyDlg() override;

    // The text a key press gives: modifiers Ctrl, Shift, Alt, then the key's name; empty for
    // a shifted digit sign alone; the translation of "None" for a key without a name.
    static QString keyText(int key, Qt::KeyboardModifiers modifiers);
    // True for a text with a modifier and a named key.
    static bool isUsableHotkey(const QString& text);

    int _index = 0;
    QLabel* lblInterputHotKey = nullptr;
    QLineEdit* lnlEditHotkey = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    void msgBoxButtonClicked(int index, int btnType, QString hotKeytext);

public slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The hot-key page: the send key of chat messages and the two system-wide hot keys.
class CWQHotkeyMessageDlg : public CWQWidget {
    Q_OBJECT

public:
    CWQHotkeyMessageDlg();
    ~CWQHotkeyMessageDlg() override;

    CWQSetHotkeyDlg* _setHotkeyDlg = nullptr;
    QComboBox* comboBoxIsEnter = nullptr;
    QPushButton* btnInterceptScreen = nullptr;
    QPushButton* btnOpenVokara = nullptr;
    QPushButton* btnRestoreDefault = nullptr;
    // Beside each hot-key button: shown while the system refused to register that key.
    QLabel* lblInterceptScreenFailed = nullptr;
    QLabel* lblOpenVokaraFailed = nullptr;

public slots:
    void on_btnOpenVokara_clicked();
    void on_btnInterceptScreen_clicked();
    void on_btnRestoreDefault_clicked();
    void closeSetHotkeyDlg();
    void onMsgBoxBtnClicked(int index, int btnType, const QString& hotkey);
    void on_comboBoxIsEnter_activated(int index);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    void openCaptureDialog(int index, const QString& text);
    void notify(WQNR::NOTIFY_TYPE type, const QString& statDesc);
};
