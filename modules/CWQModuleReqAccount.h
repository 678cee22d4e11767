#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQSignInAttempts.h"

#include <QString>
#include <QVariantMap>

class CWQPtclBase;
class CWQUniPlatManager;

// Module 1: opens and resumes the session of a platform (password road and QR road), signs
// out, asks for single-sign-on tokens; before sign-in it finds the user's servers, binds the
// client with an SMS check code, fetches certificates and tests registration; it takes the
// account pushes (QR status and confirmation, own online status, forced sign-out, batch
// synchronisation). Results go up as user-status changes of the platform and notifications.
//
// Threads: the slots run on the caller's thread (the GUI, or the connection thread for
// initConnection, loginWithPassword and reconnect); replies and pushes on the platform's
// frame-processing thread or a one-shot connection's pool thread; the QR confirmation's removal
// of the platforms and the sign-in after it go on the module's (the application's) thread. The
// only state is the sign-in exchange under way per platform and the QR code each QR platform
// was given.
class CWQModuleReqAccount : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_ACCOUNT;
    static constexpr quint16 kCertServerPort = 62715;
    // How often an unanswered sign-in request is sent again before the sign-in gives up.
    static constexpr int kSignInResends = 1;

    CWQModuleReqAccount();

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
    bool requestUnanswered(CWQPtclBase* packet) override;

    // Sign-in and session.
    Q_INVOKABLE void initConnection(quint64 uPlatId);
    Q_INVOKABLE void loginWithPassword(quint64 uPlatId);
    Q_INVOKABLE void getQRCode(quint64 uPlatId);
    Q_INVOKABLE void loginWithQRCode(quint64 uPlatId, const QString& QRCode);
    Q_INVOKABLE void reconnect(quint64 uPlatId);
    Q_INVOKABLE void logout(quint64 uPlatId);
    // The registry's form: the platform may already be out of the directory when it stops.
    void logout(CWQUniPlatManager* platform);
    Q_INVOKABLE void syncSSOToken(quint64 uPlatId);

    // Before sign-in, and a few requests of a signed-in user.
    Q_INVOKABLE void getCheckCode(const QString& mobile);
    Q_INVOKABLE void bindClientWithCheckCode(const QString& mobile, const QString& checkCode);
    Q_INVOKABLE void queryRealServerInfo(qulonglong uPlatId, const QString& loginName);
    Q_INVOKABLE void getCertByAccount(const QString& account, const QString& password);
    Q_INVOKABLE void isMobileRegistered(qulonglong uPlatId);
    Q_INVOKABLE void resetPassword(qulonglong uPlatId, const QString& oldPassword, const QString& password);
    Q_INVOKABLE void queryOrgManagerMapping(qulonglong uPlatId);

    // The certificate server; by default the directory server's host (the service names no
    // other), on kCertServerPort.
    static void setCertServer(const QString& host, quint16 port);

    // "secretMobile": lower-case hex MD5 of the login name.
    static QString secretMobile(const QString& loginName);

private:
    // One notification of a reply: its platform, state code and text.
    static void notify(
        const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map = QVariantMap());
    // The second step of the password road.
    void loginWithToken(quint64 uPlatId, const QString& svalue, const QString& tag);
    // A refused or failed sign-in of a platform still signing in ends offline with the text.
    void applyFailureRule(quint64 uPlatId, int stateCode, const QString& text);
    // Ends the platform's exchange when the packet belongs to it; a stale one is only logged.
    bool takeAttempt(const CWQPtclBase* packet);
    void onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status);

    void respInitConnection(CWQPtclBase* packet);
    void respGetRandom(CWQPtclBase* packet);
    void respLoginWithToken(CWQPtclBase* packet);
    void respGetQRCode(CWQPtclBase* packet);
    void onNotifyQRCodeStatusChanged(CWQPtclBase* packet);
    void onNotifyClientLoginWithQRCode(CWQPtclBase* packet);
    void respLoginWithQRCode(CWQPtclBase* packet);
    void respReconnect(CWQPtclBase* packet);
    void respGetSSOToken(CWQPtclBase* packet);

    void respIsMobileRegistered(CWQPtclBase* packet);
    void respResetPassword(CWQPtclBase* packet);
    void respGetCertByAccount(CWQPtclBase* packet);
    void respSendCheckCode(CWQPtclBase* packet);
    void respBindClientWithCheckCode(CWQPtclBase* packet);
    void respQueryRealServerList(CWQPtclBase* packet);
    void respQueryMappingManager(CWQPtclBase* packet);
    void onNotifySelfOnlineStatus(CWQPtclBase* packet);
    void onNotifyForceLogout(CWQPtclBase* packet);
    void onNotifyBatchSynch(CWQPtclBase* packet);

    CWQSignInAttempts m_attempts;
};
