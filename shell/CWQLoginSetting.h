#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQLogin;
class Ui_CWQLoginSetting;

// The network settings page of the sign-in window: no proxy, an HTTP or a SOCKS proxy, one
// stored set of values per type, a connection test and OK/Cancel back to the sign-in page.
class CWQLoginSetting : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQLoginSetting(CWQLogin* loginWindow);
    ~CWQLoginSetting() override;

    void loadProxySetting();
    // The notice shown under the password, empty when none is.
    QString passwordNotice() const;
    // The proxy type an entry of the combo box stands for, and back.
    static int typeOfIndex(int index);
    static int indexOfType(int type);

    Ui_CWQLoginSetting* ui;
    CWQLogin* loginWindow;

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onTextChange(const QString& txt);
    void checkBtnTestAbility();
    void setInputEnabled(bool enable);
    void on_btnTest_clicked();
    void on_btnLoginSettingOk_clicked();
    void on_btnLoginSettingCancel_clicked();
    void on_cmbProxyType_activated(int index);

private:
    void backToSignIn();
    ushort portNumber() const;
    int shownType() const;
    // Says under the password that the keyring is still being read for it, or that no
    // secret store keeps it beyond this run.
    void showPasswordNotice(int type);
    // Fills the password field with what the settings hold; the user touched it when it
    // differs from that.
    void showPassword(const QString& password);
    bool passwordTouched() const;

    QString m_shownPassword;
};
