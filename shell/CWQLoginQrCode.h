#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QTimer>
#include <QVariantMap>

class CWQLogin;
class Ui_CWQLoginQrCode;

// The QR-code page of the sign-in window. While it exists it owns the pre-login QR-code
// platform, which asks for codes and receives their status; once the phone confirms, the
// real platform named by the server is connected and signed in with the code.
class CWQLoginQrCode : public CWQWidget {
    Q_OBJECT

public:
    CWQLoginQrCode();
    ~CWQLoginQrCode() override;

    // The window made this page current: a page without a code asks for one when it can.
    void onShownAsCurrent();
    void showStatus(const QString& text);
    QString statusText() const;

    CWQLogin* loginWindow = nullptr;
    QString qrCode;

public slots:
    void onNotifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus netStatus, const QString& statDesc);
    void onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onQrcodeClicked();

private:
    // The page is the one the user sees: visible and the window's QR side.
    bool isShownPage() const;
    void requestCode();
    void askForCode();
    // The code request failed: says why and asks again later.
    void codeRequestFailed(const QString& statDesc);
    void onAskAgain();

    Ui_CWQLoginQrCode* ui;
    // The real platform a confirmation named; its sign-in goes once, on its first connection.
    quint64 m_confirmedPlatId = 0;
    bool m_qrLoginSent = false;
    // A code was asked on the QR platform's connection and its answer is still to come.
    bool m_codeAsked = false;
    QTimer m_askAgain;
};
