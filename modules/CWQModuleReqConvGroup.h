#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

#include <QStringList>
#include <QVariant>

class CKLModelConvGroup;
class CKLModelConvGroupMember;
class CKLPtclSyncConvGroup;

// Module 2: the group ("qun") conversations of every platform. Turns the group views'
// requests into 91xx packets and their replies into writes of the group tables and one
// notification each; synchronises the groups after sign-in (4106, watermark
// syncConverGroupTime) and applies the server's group pushes (92xx), which the
// frame-processing thread acknowledges after this module has applied them.
//
// A member who left or was removed keeps his row in status 1 and is neither listed nor
// counted; when the user himself leaves, the group goes locally.
class CWQModuleReqConvGroup : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_CONVGROUP;

    void createDB() override;
    // Types 0 and 6: one synchronisation request from the watermark.
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    Q_INVOKABLE void createConvgroupNew(qulonglong uPlatId, const QString& name, int mode,
        const QString& payAccount, const QStringList& userUniIdList, const QVariantList& groupList);
    Q_INVOKABLE void updateConvgroupNew(qulonglong uPlatId, const QVariant& convGroup);
    Q_INVOKABLE void removeMember(
        qulonglong uPlatId, const QString& groupDialogId, const QStringList& listUserUniId);
    Q_INVOKABLE void addMembersNew(qulonglong uPlatId, const QString& groupDialogId,
        const QStringList& listUserUniId, const QVariantList& groupList);
    Q_INVOKABLE void dismissConvGroup(qulonglong uPlatId, const QString& groupDialogId);
    Q_INVOKABLE void exitConvGroup(qulonglong uPlatId, const QString& groupDialogId);
    Q_INVOKABLE void setQunManager(
        qulonglong uPlatId, const QString& groupDialogId, const QStringList& userUniIdList);
    Q_INVOKABLE void queryQunMembers(
        qulonglong uPlatId, const QString& groupDialogId, const QStringList& userUniIdList);
    Q_INVOKABLE void queryMute(qulonglong uPlatId, const QString& groupDialogId);
    Q_INVOKABLE void modifyMute(qulonglong uPlatId, const QString& groupDialogId, bool mute);
    Q_INVOKABLE void replyInvtation(qulonglong uPlatId, const QString& groupDialogId, int reply);
    Q_INVOKABLE void applyQunOwner(qulonglong uPlatId, const QString& groupDialogId);
    // Local only: the group's members in status 0 whose English name holds the keyword.
    Q_INVOKABLE QVariantList searchMemberByGroupID(
        qulonglong uPlatId, const QString& groupDialogId, const QString& keyword);

    // A group record read from the server names its conversation by number and domain; the
    // dialog id is made from them when the map carried none.
    static void ensureDialogId(CKLModelConvGroup* group);
    // Stores a group row with its conversation row, then its members.
    static void storeGroup(quint64 uPlatId, CKLModelConvGroup* group);
    // Removes a group locally: its rows, messages, files and conversation row.
    static void dropGroup(quint64 uPlatId, const QString& dialogId);

private:
    bool handleRequestReply(CWQPtclBase* packet);
    // Synchronisation and pushes (CWQModuleReqConvGroupSync.cpp).
    bool handleSyncOrPush(CWQPtclBase* packet);
    void respSyncConvGroup(CKLPtclSyncConvGroup* packet);
};
