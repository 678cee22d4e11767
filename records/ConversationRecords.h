#pragma once

#include "records/CWQModelBase.h"

#include <QMetaType>

// A conversation's identity and pinning as the server lists it.
class CWQUserDialog : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // The fields a map may leave out; whoever stores the record keeps what it knew of those.
    enum Field : quint8 { NameField = 1, PhotoField = 2, TypeField = 4, TopField = 8 };
    bool has(Field field) const { return (absentFields & field) == 0; }

    QString name;
    QString dialogId;
    QString photoResId;
    qint32 dialogType = 0;
    qint32 topFlag = 0;
    qint64 topTime = 0;
    // Set by fromMap for the fields its map did not carry; a record made in code knows them all.
    quint8 absentFields = 0;
};

// One entry of the pinned-conversation synchronisation.
class CWQModelSynchTopChatItemCmd : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    CWQUserDialog userDialog;
    qint64 serverRecId = 0;
    qint32 action = 0;
};

// A conversation's read mark.
class CWQModelChatBeenReadInfo : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString dialogId;
    qint64 lastReadMessageId = 0;
};

// A public account.
class CWQModelSpokesperson : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    QString userUniId;
    quint64 orgId = 0;
    QString loginName;
    QString name;
    QString photoResId;
    qint32 type = 0;
    QString description;
    qint32 canBeSearched = 0;
    qint32 isSubscribed = 0;
    qint32 status = 0;
};

// One row of the conversation list; filled by the store and the views, so it only writes a map.
class CWQModelChatItem : public CWQModelBase {
public:
    CWQModelChatItem();

    QVariantMap toMap() const override;

    QString dialogId;
    QString headerResId;
    QString name;
    QString searchName;
    QString menuJson;
    qint64 lastReadChatSeverId = 0;
    qint8 dialogType = 0;
    qint8 topFlag = 0;
    qint8 noticeType = 0;
    quint8 contentType = 0;
    quint64 msgId = 0;
    // The server id of the newest message the row was completed with (0: none yet from the
    // server); what opening the conversation marks read.
    qint64 lastServerId = 0;
    quint64 lastTime = 0;
    QString lastChat;
    QString mimeType;
    QString extraContent;
    QString attachmentResId;
    quint32 unReadCount = 0;
    // The flag word; the one-bit fields read -1 when set.
    qint32 sendingState : 8;
    qint32 shouldShowDraft : 1;
    qint32 forbidSmsDown : 1;
    qint32 isGroupInvite : 1;
    // Cleared on a row made for a conversation not yet stored in the list.
    quint32 isStored : 1;
    // Set on the notice row while notices have unread replies (unReadCount then counts them).
    quint32 hasNoticeReply : 1;
};

Q_DECLARE_METATYPE(CWQUserDialog)
