#pragma once

#include "records/CWQModelBase.h"
#include "records/CWQVariantRef.h"

class CKLModelConvGroupMember;

// One entry of the personal contact list; shared with the views through CWQVariantRef.
class CWQModelContact : public CKLModelCardBase, public CWQModelRef {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    quint64 id = 0;
    qint32 sourceType = 0;
    qint32 marked = 0;
    QString contactDomain;
    QString remarks;
    quint64 ownerUserId = 0;
    quint64 createTime = 0;
    quint64 modifyTime = 0;
    // Filled by the contact store for searching; not part of the map form.
    QString namepy;
};

// A contact invitation seen from either side.
class CWQModelContactInvitation : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    quint64 id = 0;
    quint64 userId = 0;
    quint32 direction = 0;
    QString inviterMobile;
    QString inviterName;
    QString inviterUserUniId;
    QString inviterPhotoResId;
    QString inviterInfo;
    QString inviteeMobile;
    QString inviteeName;
    QString inviteeUserUniId;
    QString inviteePhotoResId;
    qint32 inviteeRegistered = 0;
    qint32 status = 0;
    quint64 createTime = 0;
    quint64 modifyTime = 0;
    quint64 acceptTime = 0;
    quint64 modTimeByOpp = 0;
    QString conversation;
    // The exchange as compact JSON text.
    QString conversationForInviter;
    QString conversationForInvitee;
};

// The small person card of the hover card; read from message card data, never written to a map.
class CWQModelMicroCard : public CKLModelCardBase {
public:
    CWQModelMicroCard() { registered = 1; }

    void fromMap(const QVariantMap& map) override;
    // Takes the person fields the hover card shows from a group member.
    void fillFromGroupMember(const CKLModelConvGroupMember& member);

    bool hideActions = false;
};

Q_DECLARE_METATYPE(CWQModelMicroCard*)
