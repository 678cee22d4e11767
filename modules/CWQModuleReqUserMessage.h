#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQUnansweredSends.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

class CKLPtclNotifyInstantMessage;
class CKLPtclNotifyInstantMessages;
class CKLPtclQueryHistoryMessages;
class CKLPtclSendInstantMessage;
class CKLPtclSyncMessages;
class CWQModelUserMessage;
class CWQPtclDeleteQunMessage;
class CWQPtclNotifyRevokeMessage;
class CWQPtclQueryHtmlMicroCard;
class CWQPtclRevokeMessage;

// Module 4: stores and sends the chat pane's messages, applies the server's replies, pushes
// and synchronisation pages, and asks for history, revokes and deletions.
//
// Records in notifications travel as value copies (QVariant of CWQModelUserMessage): a view
// that reads "msg" or "msgs" after the packet is gone still holds its own message.
// Slots run on the caller's thread and only store and queue; replies and pushes run on the
// platform's frame-processing thread. The module keeps only which platforms missed pushes and
// which sends wait for their answer.
class CWQModuleReqUserMessage : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_USERMSG;

    // Bits of the type argument of sendMessage.
    enum SendType { StoreMessage = 1, SendNow = 2, KeepDraft = 4 };
    // Kind of a history or new-messages query.
    enum QueryKind { QueryMessages = 0, QueryMedia = 1 };
    // The status of a received-message notification whose message the store did not take (a
    // full or read-only disk); the next synchronisation brings it again.
    static constexpr int kNotStored = -1;

    CWQModuleReqUserMessage();

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
    // Send replies and message pushes only store and notify.
    bool storesInBatch(quint32 ptclType, int msgAction) const override;
    void batchNotStored(quint64 uPlatId) override;
    // A send without its answer yet is sent again (until answered); the views hear it waits.
    bool requestUnanswered(CWQPtclBase* packet) override;

    // Takes the record in every case. Returns the stored row id (0 when nothing was stored).
    Q_INVOKABLE qulonglong sendMessage(
        qulonglong uPlatId, CWQModelUserMessage* messageModel, int type, qlonglong sendSmsMode = -1);
    // sendMessage for several records (taken; nulls skipped) ready at once: stored in one
    // commit, then sent, each in its order. The row ids in the records' order, 0 for one not
    // stored (none is when the commit fails).
    QList<qulonglong> sendMessages(qulonglong uPlatId, const QList<CWQModelUserMessage*>& messages, int type,
        qlonglong sendSmsMode = -1);
    // Sends a built record (taken over); null does nothing. The record and its row show the
    // sending state until the reply; without a connection the row is marked failed at once.
    Q_INVOKABLE void sendInstantMessage(
        qulonglong uPlatId, CWQModelUserMessage* message, qlonglong sendSmsMode = -1);
    // Sends a stored message again with its own transaction id; an unknown id does nothing.
    Q_INVOKABLE void resendMessageById(qulonglong uPlatId, qulonglong msgId, qlonglong sendSmsMode = -1);

    Q_INVOKABLE void queryMessagesHistory(
        qulonglong uPlatId, const QString& dialogID, qulonglong firstID, int count);
    Q_INVOKABLE void queryMessagesNew(
        qulonglong uPlatId, const QString& dialogID, qulonglong firstID, int count);
    Q_INVOKABLE void queryMediaHistory(
        qulonglong uPlatId, const QString& dialogID, const QString& sType, qulonglong nFirstID, int count);
    Q_INVOKABLE void queryMediaNew(
        qulonglong uPlatId, const QString& dialogID, const QString& sType, qulonglong nFirstID, int count);
    Q_INVOKABLE void revokeMessage(qulonglong uPlatId, const QString& dialogID, qulonglong msgId,
        qulonglong serverId, const QString& recordDomain);
    Q_INVOKABLE void deleteQunMessage(
        qulonglong uPlatId, const QString& dialogId, qulonglong msgId, qulonglong serverId);
    Q_INVOKABLE void deleteUserMessageSession(qulonglong uPlatId, const QString& dialogID);
    Q_INVOKABLE void queryHtmlMicroCard(
        qulonglong uPlatId, const QString& srcUrl, qulonglong msgId, const QString& dialogId, int type);

    // The value a notification carries for a message ("msg", the entries of "msgs").
    static QVariant messageValue(const CWQModelUserMessage& message);
    // The message a notification value holds (a default record for anything else).
    static CWQModelUserMessage messageFromValue(const QVariant& value);

private:
    // Sending.
    void respSendMessage(CKLPtclSendInstantMessage* packet);
    void markSendFailed(quint64 uPlatId, CWQModelUserMessage* message, int code, const QString& reason);
    void notifySent(quint64 uPlatId, const CWQModelUserMessage& message, int code, const QString& reason);
    // A platform signed in anew: the messages its earlier instance took and never had answered
    // go again, each once, with its own transaction id.
    void resendLeftBehind(quint64 uPlatId);

    // Reception and synchronisation.
    void onNotifyInstantMessage(CKLPtclNotifyInstantMessage* packet);
    void onNotifyInstantMessages(CKLPtclNotifyInstantMessages* packet);
    void onNotifyRevokeMessage(CWQPtclNotifyRevokeMessage* packet);
    void respSyncUserMessage(CKLPtclSyncMessages* packet);
    // Stores a received message and lists its conversation; the caller holds a transaction.
    // False when the message could not be stored (a full disk).
    bool storeReceived(quint64 uPlatId, CWQModelUserMessage* message);
    // After pushes were stored (or not): a platform that missed some synchronises as soon as
    // the store takes messages again, so the watermark (which pushes never move) brings them.
    void afterPushes(quint64 uPlatId, bool stored);
    void notifyReceived(
        quint64 uPlatId, const CWQModelUserMessage& message, int mute, int code, const QString& desc);
    // Whether a stored push names a group the store does not hold: the user may just have joined
    // it, or it is none of his. The groups' synchronisation tells which (its answer removes the
    // conversation row of a group that stays unknown).
    static bool namesUnknownGroup(quint64 uPlatId, const CWQModelUserMessage& message);

    // History, revoke and deletion.
    void queryPage(quint64 uPlatId, CKLPtclQueryHistoryMessages* packet, const QString& dialogId,
        qulonglong firstId, int kind, const QString& attachmentType, int count);
    void respQueryMessages(CKLPtclQueryHistoryMessages* packet, bool history);
    void respQueryMedia(CKLPtclQueryHistoryMessages* packet, bool history);
    void respRevokeMessage(CWQPtclRevokeMessage* packet);
    void respDeleteQunMessage(CWQPtclDeleteQunMessage* packet);
    void respQueryHtmlMicroCard(CWQPtclQueryHtmlMicroCard* packet);

    QMutex m_missedMutex;
    QSet<quint64> m_missed;
    CWQUnansweredSends m_unanswered;
};
