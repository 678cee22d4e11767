#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQLogin;
class QPushButton;
class QTimer;
class Ui_CWQCheckCode;

// The check-code page of the sign-in window: the server sends an SMS code to the number,
// the typed code binds this computer to it, then the password page goes on for the number.
class CWQCheckCode : public CWQWidget {
    Q_OBJECT

public:
    static constexpr int kCountdownSeconds = 120;

    CWQCheckCode(CWQLogin* loginWindow, const QString& mobile);
    ~CWQCheckCode() override;

    void showInputStatus(const QString& text);
    QString inputStatus() const;

    Ui_CWQCheckCode* ui;
    const QString mobile;
    int secondsLeft = kCountdownSeconds;
    QTimer* resendTimer;
    QPushButton* statusTip = nullptr;
    CWQLogin* loginWindow;

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_btnResend_clicked();
    void on_btnCheckCodeOk_clicked();
    void on_btnCheckCodePreview_clicked();
    void timeOutTriggered();
};
