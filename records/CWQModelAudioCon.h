#pragma once

#include "records/CWQModelBase.h"

#include <QList>
#include <QVariantList>

// One participant of an audio conference run by the server.
class CWQModelAudioConMember : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString confNo;
    QString name;
    QString phoneNumber;
    QString userDomain;
    QString userUniId;
    QString position; // display only, copied from the directory card
    QString photoResId; // display only, copied from the group member
    QString company; // display only, copied from the directory card
    qint64 id = 0;
    qint64 conId = 0;
    qint64 userId = 0;
    qint64 createTime = 0;
    qint32 status = 0;
    qint32 onlineDuration = 0;
    qint32 speakerDuration = 0;
    qint32 muteStatus = 0;
    qint32 moderator = 0;
    qint32 invite = 0;
    qint32 hangs = 0;
    qint32 sound = 0;
    qint32 waitingMusic = 0;
    qint32 isTemporaryMember = 0;
};

using LIST_AudioCon_Member = QList<CWQModelAudioConMember*>;

// One audio conference with its members, which it owns. Never copied.
class CWQModelAudioCon : public CWQModelBase {
public:
    CWQModelAudioCon() = default;
    CWQModelAudioCon(const CWQModelAudioCon&) = delete;
    CWQModelAudioCon& operator=(const CWQModelAudioCon&) = delete;
    ~CWQModelAudioCon() override;

    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // Deletes every member and empties the list.
    void clearMembers();

    QString conNo;
    QString title;
    QString payAccount;
    QString creatorLoginName;
    QString creatorUniId;
    QString memberPassword;
    QString moderatorPassword;
    QString accessNumber;
    QString memberDTMF;
    QString moderatorDTMF;
    qint64 id = 0;
    qint64 qunId = 0;
    qint64 orgId = 0;
    qint64 createTime = 0;
    qint64 startTime = 0;
    qint32 status = 0;
    qint32 type = 0;
    qint32 duration = 0;
    qint32 elapse = 0;
    qint32 memberCount = 0;
    qint32 moderatorCount = 0;
    qint32 volume = 0;
    qint32 locked = 0;
    qint32 recording = 0;
    qint32 waitingMusic = 0;
    qint32 autoInvite = 1;
    qint32 createWay = 0;
    qint32 callingModel = 0;
    LIST_AudioCon_Member conMemberList;
    QVariantList invitedGroups;
};
