#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelAudioCon.h"
#include "records/CWQOwnedRecordList.h"

#include <QVariantList>

// Command ids of the audio conferences and the SIP calling set-up.
enum AudioCommand : quint32 {
    PTCL_CREATE_AUDIO_CON = 15101,
    PTCL_QUERY_AUDIO_CON_LIST = 15102,
    PTCL_QUERY_AUDIO_CON_BY_ID = 15103,
    PTCL_INVITE_AUDIO_CON_MEMBER = 15104,
    PTCL_AUDIO_CON_CONTROL = 15105,
    PTCL_AUDIO_CON_MEMBER_CONTROL = 15106,
    PTCL_REG_SIP_SERVER_REQUEST = 15109,
    PTCL_REG_SIP_SERVER_STATE = 15110,
    PTCL_BATCH_AUDIO_CON_MEMBER_CONTROL = 15111,
    PTCL_QUERY_SIP_CONF_INFO = 15112,
    PTCL_NOTIFY_AUDIO_CON_EVENT = 15201,
    PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT = 15202,
    PTCL_NOTIFY_REG_SIP_REQUEST = 15203,
    PTCL_NOTIFY_REG_SIP_STATE = 15204,
};

// Creates a conference; a successful reply replaces the record by the server's and adds its group.
class CWQPtclCreateAudioCon : public CWQPtclBase {
public:
    CWQPtclCreateAudioCon();
    CWQPtclCreateAudioCon(const CWQPtclCreateAudioCon&) = delete;
    CWQPtclCreateAudioCon& operator=(const CWQPtclCreateAudioCon&) = delete;
    ~CWQPtclCreateAudioCon() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    int notifyAll = 0;
    int canBeCallin = 0;
    CWQModelAudioCon* audioCon = nullptr; // owned; must be set before sending
    CKLModelConvGroup* group = nullptr; // owned, from the reply
};

// Lists the conferences of a group.
class CWQPtclQueryAudioConList : public CWQPtclBase {
public:
    CWQPtclQueryAudioConList();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 qunId = 0;
    qint64 serverSynchTime = 0;
    CWQOwnedRecordList<CWQModelAudioCon> audioCons;
};

// Fetches one conference.
class CWQPtclQueryAudioConById : public CWQPtclBase {
public:
    CWQPtclQueryAudioConById();
    CWQPtclQueryAudioConById(const CWQPtclQueryAudioConById&) = delete;
    CWQPtclQueryAudioConById& operator=(const CWQPtclQueryAudioConById&) = delete;
    ~CWQPtclQueryAudioConById() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQModelAudioCon* audioCon = nullptr; // owned, from the reply
    qint64 conId = 0;
    int nFirstLog = 0; // for the reply handler only
};

// Invites members and groups into a conference.
class CWQPtclInviteAudioConMember : public CWQPtclBase {
public:
    CWQPtclInviteAudioConMember();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 conId = 0;
    int opCode = 0;
    CWQOwnedRecordList<CWQModelAudioConMember> conMemberList; // replaced by a reply that lists members
    QVariantList invitedGroups;
};

// Changes a conference as a whole; sends nothing until its operation is set.
class CWQPtclAudioConControl : public CWQPtclBase {
public:
    CWQPtclAudioConControl();
    QVariantMap buildRequest() override;

    qint64 conId = 0;
    QString opcode; // "end" ends the conference
};

// Changes one member of a conference.
class CWQPtclAudioConMemberControl : public CWQPtclBase {
public:
    CWQPtclAudioConMemberControl();
    QVariantMap buildRequest() override;

    qint64 conId = 0;
    qint64 memberId = 0;
    QString opcode;
};

// Asks for a SIP registration between two users.
class CWQPtclRegSipServerRequest : public CWQPtclBase {
public:
    CWQPtclRegSipServerRequest();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    int pushFlag = 1;
    int onlineFlag = 0;
    int notifyType = 0;
    QString fromUserUniId;
    QString toUserUniId;
};

// Reports the state of a SIP registration; the state goes in the base's stateCode and stateDesc.
class CWQPtclRegSipServerState : public CWQPtclBase {
public:
    CWQPtclRegSipServerState();
    QVariantMap buildRequest() override;

    QString fromUserUniId;
    QString toUserUniId;
};

// Changes all members of a conference at once.
class CWQPtclBatchAudioConMemberControl : public CWQPtclBase {
public:
    CWQPtclBatchAudioConMemberControl();
    QVariantMap buildRequest() override;

    qint64 conId = 0;
    QString opcode;
};

// Reads the SIP configuration of the platform.
class CWQPtclQuerySipConfInfo : public CWQPtclBase {
public:
    CWQPtclQuerySipConfInfo();
    void parseResponse(const QVariantMap& reply) override;

    int sipVideoFlag = 0;
    int sipSupportFlag = 0;
    int EnablePSTNCall = 0;
    int EnableINTPSTNCall = 0;
    qint64 serverTime = 0;
    QString sipPassword; // the SIP credential; held for the module only
    QString sipServer;
    QString stunServer;
    QString udpRelayServer;
    QString tcpRelayServer;
    QString callerPrefix;
    QString calleePrefix;
    QString intercomServer;
};

// Base of the audio pushes: acknowledged with a zero body whatever they carried.
class CWQPtclAudioPush : public CWQPtclBase {
public:
    explicit CWQPtclAudioPush(quint32 command);
    QVariantMap buildRequest() override { return buildZeroAckRequest(); }
};

// Push: something happened to a conference.
class CWQPtclNotifyAudioConEvent : public CWQPtclAudioPush {
public:
    CWQPtclNotifyAudioConEvent()
        : CWQPtclAudioPush(PTCL_NOTIFY_AUDIO_CON_EVENT)
    {
    }
    void parseResponse(const QVariantMap& reply) override;

    quint64 conId = 0;
    QString event;
};

// Push: something happened to a member of a conference.
class CWQPtclNotifyAudioConMemberEvent : public CWQPtclAudioPush {
public:
    CWQPtclNotifyAudioConMemberEvent()
        : CWQPtclAudioPush(PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT)
    {
    }
    void parseResponse(const QVariantMap& reply) override;

    quint64 conId = 0;
    quint64 memberId = 0;
    QString name;
    QString phoneNumber;
    QString event;
};

// Push: another user asks for a SIP registration with this one.
class CWQPtclNotifyRegSipRequest : public CWQPtclAudioPush {
public:
    CWQPtclNotifyRegSipRequest()
        : CWQPtclAudioPush(PTCL_NOTIFY_REG_SIP_REQUEST)
    {
    }
    void parseResponse(const QVariantMap& reply) override;

    QString fromUserUniId;
};

// Push: the state of a SIP registration; the push's own state is kept apart from the packet's.
class CWQPtclNotifyRegSipState : public CWQPtclAudioPush {
public:
    CWQPtclNotifyRegSipState()
        : CWQPtclAudioPush(PTCL_NOTIFY_REG_SIP_STATE)
    {
    }
    void parseResponse(const QVariantMap& reply) override;

    int regStateCode = 0;
    QString toUserUniId;
    QString regStateDesc;
};
