#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"
#include "records/CWQModelAudioCon.h"

#include <QVariantList>

// Module 15: audio conferences, which the server runs. The module asks it to create, list,
// query and control conferences and members, and reports its replies and its conference and
// member pushes as notifications; it keeps no state and ends nothing by itself (a control
// always names its operation). Also carries the SIP registration signalling between users.
class CWQModuleReqAudio : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_AUDIOCON;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // A conference of a stored group conversation; nothing when the group is not stored.
    Q_INVOKABLE void createAudioCon(qulonglong uPlatId, const QString& dialogId);
    // A conference of picked members ("userUniId", "phoneNumber", "name") and departments.
    Q_INVOKABLE void createAudioCon(qulonglong uPlatId, const QString& name, const QString& payAccount,
        const QVariantList& userList, const QVariantList& groupList);
    Q_INVOKABLE void queryAudioConList(qulonglong uPlatId, qlonglong qunId);
    Q_INVOKABLE void queryAudioConById(qulonglong uPlatId, qlonglong conId, int nFirstLog = 0);
    Q_INVOKABLE void inviteAudioConMember(qulonglong uPlatId, qlonglong conId, const QVariantList& userList,
        const QVariantList& groupList, int opCode);
    // The packet takes the members (deleted with it).
    Q_INVOKABLE void inviteAudioConMember(
        qulonglong uPlatId, qlonglong conId, const LIST_AudioCon_Member& listConMember, int opCode);
    // opcode "end" ends the conference; nothing is sent without an operation.
    Q_INVOKABLE void audioConControl(qulonglong uPlatId, qlonglong conId, const QString& opcode);
    Q_INVOKABLE void audioConMemberControl(
        qulonglong uPlatId, qlonglong conId, qlonglong memberId, const QString& opcode);
    Q_INVOKABLE void batchAudioConMemberControl(qulonglong uPlatId, qlonglong conId, const QString& opcode);
    Q_INVOKABLE void regSipServerRequest(
        qulonglong uPlatId, const QString& fromUserUniId, const QString& toUserUniId, int pushFlag);
    Q_INVOKABLE void regSipServerState(qulonglong uPlatId, int stateCode, const QString& fromUserUniId,
        const QString& toUserUniId, const QString& stateDesc);
    Q_INVOKABLE void querySipConfInfo(qulonglong uPlatId);

private:
    void onCreated(CWQPtclBase* packet);
    void onQueried(CWQPtclBase* packet);
};
