#pragma once

#include "core/CWQClientInfo.h"
#include "protocol/CWQPtclBase.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQOwnedRecordList.h"

// Command ids of the account and sign-in exchange.
enum AccountCommand : quint32 {
    PTCL_GET_RANDOM = 7101,
    PTCL_INIT_CONNECTION = 7108,
    PTCL_SEND_CHECKCODE_SMS = 1001101,
    PTCL_BIND_CLIENT_CHECKCODE = 1001102,
    PTCL_QUERY_REAL_SERVER_LIST = 1001103,
    PTCL_LOGIN_WITH_TOKEN = 3106,
    PTCL_LOGOUT = 3103,
    PTCL_RECONNECT = 3102,
    PTCL_GET_SSO_TOKEN = 3107,
    PTCL_LOGIN_WITH_QRCODE = 3109,
    PTCL_RESET_PASSWORD = 1110,
    PTCL_GET_CERT_BY_ACCOUNT = 1113,
    PTCL_IS_MOBILE_REGISTERED = 1104,
    PTCL_QUERY_MAPPING_MANAGER = 14141,
    PTCL_GET_QRCODE = 1002101,
    PTCL_NOTIFY_BATCH_SYNCH = 4201,
    PTCL_NOTIFY_QRCODE_STATUS = 1002201,
    PTCL_NOTIFY_CLIENT_LOGIN_QRCODE = 1002202,
    PTCL_NOTIFY_SELF_ONLINE_STATUS = 3201,
    PTCL_NOTIFY_FORCE_LOGOUT = 3203,
};

// Whether a reply of that command opens a session on the connection it comes on (a sign-in,
// a resume): one that comes for no request still waiting would sign in nobody's session.
inline bool repliesWithSession(quint32 command)
{
    return command == PTCL_LOGIN_WITH_TOKEN || command == PTCL_LOGIN_WITH_QRCODE || command == PTCL_RECONNECT;
}

// Asks for the random value and salt of a password login.
class CWQPtclGetRandom : public CWQPtclBase {
public:
    CWQPtclGetRandom();
    bool opensSession() const override { return true; }
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString loginName;
    QString random;
    QString svalue;
};

// First packet on an enciphering connection: the client seed under the server's RSA key.
class CWQPtclInitConnection : public CWQPtclBase {
public:
    CWQPtclInitConnection();
    bool opensSession() const override { return true; }
    QVariantMap buildRequest() override;

    QString initSeq;
};

// Asks for a check code by text message.
class CWQPtclSendCheckCodeSMS : public CWQPtclBase {
public:
    CWQPtclSendCheckCodeSMS();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString mobile;
    QString clientNativeId;
    CWQClientInfo clientInfo;
    QString result;
    int type = 0;
};

// Binds this client to the account with the received check code.
class CWQPtclBindClientWithCheckCode : public CWQPtclBase {
public:
    CWQPtclBindClientWithCheckCode();
    QVariantMap buildRequest() override;

    QString mobile;
    QString clientNativeId;
    CWQClientInfo clientInfo;
    QString checkCode;
};

// The password login proper.
class CWQPtclLoginWithToken : public CWQPtclBase {
public:
    CWQPtclLoginWithToken();
    bool opensSession() const override { return true; }
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString loginName;
    int allowPush = 1;
    QString random;
    qint64 timestamp = 0;
    QString authToken;
    QString serverIdentity;
    int isSecLogin = 0;
    quint64 userId = 0;
    QString userUniId;
    int contactSynchFlag = 0;
};

// Ends the session.
class CWQPtclLogout : public CWQPtclBase {
public:
    CWQPtclLogout();
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
};

// Changes the password.
class CWQPtclResetPassword : public CWQPtclBase {
public:
    CWQPtclResetPassword();
    QVariantMap buildRequest() override;

    QString oldPassword;
    QString newPassword;
};

// Resumes the session on a new connection.
class CWQPtclReconnect : public CWQPtclBase {
public:
    CWQPtclReconnect();
    bool opensSession() const override { return true; }
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString random;
    quint64 timestamp = 0;
    QString authToken;
};

// Asks for a single-sign-on token.
class CWQPtclGetSSOToken : public CWQPtclBase {
public:
    CWQPtclGetSSOToken();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString loginName;
    QString ssoToken;
    qint64 validityPeriod = 0;
};

// Asks for a sign-in QR code.
class CWQPtclGetQRCode : public CWQPtclBase {
public:
    CWQPtclGetQRCode();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString lastQRCode;
    QString operationType;
    QString QRCode;
};

// Signs in with a QR code the mobile app confirmed.
class CWQPtclLoginWithQRCode : public CWQPtclBase {
public:
    CWQPtclLoginWithQRCode();
    bool opensSession() const override { return true; }
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString loginQRCode;
    uint allowPush = 1;
    QString sessionKey;
    int contactSynchFlag = 0;
    quint64 userId = 0;
    QString userUniId;
};

// Asks for the account's certificate before sign-in.
class CWQPtclGetCertByAccount : public CWQPtclBase {
public:
    CWQPtclGetCertByAccount();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString account;
    QString password;
    QString p12cert;
    QString mobile;
    QString vokaraDomain;
};

// Asks which organisations the user manages.
class CWQPtclQueryMappingManager : public CWQPtclBase {
public:
    CWQPtclQueryMappingManager();
    void parseResponse(const QVariantMap& reply) override;

    CWQOwnedRecordList<CWQModelOrgManagerMapping> orgManagerMappingList;
};

// Asks whether a mobile number has an account.
class CWQPtclIsMobileRegistered : public CWQPtclBase {
public:
    CWQPtclIsMobileRegistered();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString mobile;
    QString serverIdentity;
    int result = 0;
};

// Asks for the platform servers of an account.
class CWQPtclQueryRealServerList : public CWQPtclBase {
public:
    CWQPtclQueryRealServerList();
    ~CWQPtclQueryRealServerList() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString secretMobile;
    QString clientNativeId;
    CWQOwnedRecordList<CWQModelRealServerInfo> serverList;
};

// Push: something changed that calls for a batch synchronisation.
class CWQPtclNotifyBatchSynch : public CWQPtclBase {
public:
    CWQPtclNotifyBatchSynch();
    void parseResponse(const QVariantMap& reply) override;
    // The account pushes are acknowledged with a zero body whatever they carried.
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }

    int synchType = 0;
};

// Push: the sign-in QR code was scanned or expired.
class CWQPtclNotifyQRCodeStatusChanged : public CWQPtclBase {
public:
    CWQPtclNotifyQRCodeStatusChanged();
    void parseResponse(const QVariantMap& reply) override;
    // The account pushes are acknowledged with a zero body whatever they carried.
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }

    QString QRCode;
    int status = 0;
};

// Push: the mobile app confirmed the QR sign-in.
class CWQPtclNotifyClientLoginWithQRCode : public CWQPtclBase {
public:
    CWQPtclNotifyClientLoginWithQRCode();
    void parseResponse(const QVariantMap& reply) override;
    // The account pushes are acknowledged with a zero body whatever they carried.
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }

    QString QRCode;
    QString loginName;
    CWQModelRealServerInfo realServerInfo;
};

// Push: another client of the user went on- or offline.
class CWQPtclNotifySelfOnlineStatus : public CWQPtclBase {
public:
    CWQPtclNotifySelfOnlineStatus();
    void parseResponse(const QVariantMap& reply) override;
    // The account pushes are acknowledged with a zero body whatever they carried.
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }

    CWQClientInfo sourceClientInfo;
    int type = 0;
};

// Push: the server ends this session.
class CWQPtclNotifyForceLogout : public CWQPtclBase {
public:
    CWQPtclNotifyForceLogout();
    void parseResponse(const QVariantMap& reply) override;
    // The account pushes are acknowledged with a zero body whatever they carried.
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }

    CWQClientInfo sourceClientInfo;
    QString reason;
};
