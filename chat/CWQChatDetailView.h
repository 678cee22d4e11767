#pragma once

#include "chat/MsgShowItem.h"
#include "chat/MsgViewServices.h"
#include "core/WQNR.h"
#include "documents/CWQPicturePicker.h"

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <limits>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class CKLModelConvGroupMember;
class CKLModelDocument;
class CWQButtonCapture;
class CWQChatEdit;
class CWQModelChatItem;
class CWQModelResourceInfo;
class CWQModelUserMessage;
class MsgShowWidget;

namespace Ui {
// The pane's form: the message view above the tool row, the input and the send row.
class CWQChatDetailView {
public:
    void setupUi(QWidget* pane);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QSplitter* splitter = nullptr;
    MsgShowWidget* messageView = nullptr;
    QWidget* layoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnFace = nullptr;
    CWQButtonCapture* btnCapture = nullptr;
    QPushButton* btnPicture = nullptr;
    QPushButton* btnFile = nullptr;
    CWQChatEdit* edtMsg = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblSentHint = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnEnter = nullptr;
};
} // namespace Ui

// One entry of the pane's resource table. An upload waiter names its message by local id,
// never by address: a message revoked, deleted or resent while its uploads run leaves no
// pointer behind, and an upload that ends after its message left the pane sends nothing.
// Entries are shared by the keys of one message and freed with the last key.
struct ResourceWaiter {
    quint64 messageId = 0; // 0: a mark, the resource is only to be refreshed when it arrives
    QAtomicInt pending = 0;
};
using ResourceWaiterRef = QSharedPointer<ResourceWaiter>;

// The pane that shows one conversation: its messages in the web view, the input below,
// sending, drafts, mentions, the message menu and the in-page link actions.
class CWQChatDetailView : public QWidget,
                          public MsgShowOwner,
                          public CWQPicturePickerHost,
                          protected Ui::CWQChatDetailView {
    Q_OBJECT

public:
    using Attachment = QPair<QString, int>;

    explicit CWQChatDetailView(QWidget* parent = nullptr);
    ~CWQChatDetailView() override;

    void setChatItem(CWQModelChatItem* item);
    // Points the pane at another copy of its row without loading the page again (its page
    // is retired and keeps a row of its own).
    void keepChatItem(CWQModelChatItem* item) { chatItem = item; }
    CWQModelChatItem* getChatItem() const { return chatItem; }
    MsgShowWidget* view() const { return messageView; }
    CWQChatEdit* inputBox() const { return edtMsg; }
    QPushButton* sendButton() const { return btnSend; }
    QPushButton* faceButton() const { return btnFace; }

    // Message list.
    int findMsgIndex(qulonglong id, CWQModelUserMessage** found) const;
    int findMsgInsertPos(const CWQModelUserMessage* msg, int& existIndex) const;
    const CWQModelUserMessage* findShownMessage(quint64 msgId) const override;
    int bubblesMayLeave(const QList<quint64>& outermostFirst, Edge edge) const override;
    void bubblesLeft(const QList<quint64>& msgIds, Edge edge) override;
    const QList<CWQModelUserMessage*>& messages() const { return msgs; }
    void showMsg(CWQModelUserMessage* msg, int existIndex, int insertPos);
    void showHistoryMsgs(const QVariantMap& retData, bool hasMore, bool askServer);
    void showSyncMsgs(const QVariantMap& retData);
    quint64 applyTimeLabel(MsgShowItem& item, quint64 sendTime, quint64 refTime);
    void watchResource(const QString& id);
    const QHash<QString, ResourceWaiterRef>& resources() const { return resourceIds; }
    void clearPane();

    // Input.
    QString getInputText() const;
    void setInputText(const QString& text);
    QString getSavedInputText() const { return savedInputText; }
    void focusInputAt(int position);
    void updateSendHint();
    void updateEnterMenu();
    void insertFaceText(const QString& text);

    // Attachments.
    const QList<Attachment>& getPendingAttachments() const { return pendingAttachments; }
    void addPendingAttachments(const QList<Attachment>& list);
    void setPendingAttachments(const QList<Attachment>& list);
    void selectPicture() override;
    // The picture strip's view of the picked pictures; setting them keeps the send button in step.
    QList<Picture> pickedPictures() const override { return pendingAttachments; }
    void setPickedPictures(const QList<Picture>& pictures) override;
    QObject* hostObject() override { return this; }
    // Shows the strip over the picture button while pictures are picked, and hides it when none are.
    void refreshPicturePicker();
    static CWQPicturePicker* picturePicker();

    // Sending.
    bool checkOnline(int mode);
    bool checkGagged();
    bool checkFileSize(CWQModelResourceInfo& info, const Attachment& entry);
    void sendMsg(const QString& text, bool fromInput, const QList<Attachment>& attachments,
        const CKLModelDocument* doc);
    void sendFiles(const QStringList& paths);
    // False when nothing was resent (offline, silenced, already sent).
    bool resendMessage(CWQModelUserMessage* msg);
    static bool isFileAttachment(const CWQModelUserMessage& msg);
    int queuedFiles() const { return fileQueue.size(); }

    // Drafts.
    bool leaveChat(quint64 uPlatId, bool quit, bool markRead);
    void restoreDraft();
    // The stored draft and the row's mark of it go.
    void deleteDraft(quint64 uPlatId);
    void refreshDialogInfo();

    // Messages of the menu and the links. The menu's entries by their data values, in order.
    QList<int> menuEntries(const CWQModelUserMessage& msg);
    void runMenuAction(quint64 msgId, int action, const QVariant& selected = QVariant());
    void sendFileSaveMsgForLocal(const QString& destination, qulonglong msgId);
    // The user's file gets the plain form of the stored resource, then the file-saved note.
    void saveFileAs(quint64 uPlatId, const QString& resId, const QString& target, quint64 msgId);
    // The end of a download written to the file the user chose.
    void savedDownloadAs(const QString& resId, const QVariantMap& mapData);

signals:
    void signalShowTopToolTip(QString mark);
    // The conversation row the pane shows changed in place and wants repainting.
    void rowStateChanged(const QString& dialogId);
    // Up or Down in the empty input: the list that shows the pane opens the next conversation.
    void adjacentChatWanted(bool down);

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    void slotClickedFromWebkit(const QUrl& url);
    void slotCheckDisplayRes(const QString& resId, qulonglong msgId);
    void onFetchHistoryMsg(int pos);
    void onFetchNewerMsgs();
    void slotWebkitInitFinished(bool bOK);
    void on_btnFace_clicked();
    void on_BtnFace_MenuHide();
    void on_btnPicture_clicked();
    void on_btnFile_clicked();
    void on_btnSend_clicked();
    void on_btnEnter_clicked();
    void on_edtMsg_textChanged();
    void on_btnCapture_clicked();
    void on_messageView_signalContextMenuForMsgId(const QString& msgId, const QVariant& selectedVar);
    void onpasteData();
    void onbtnEnter_MenuTriggered(QAction* action);
    void onBtnEnter_MenuHide();
    void onbtnFile_MenuTriggered(QAction* action);
    void onBtnFile_MenuHide();
    void onSelectAtMemberName(const QString& name);
    void on_messageView_signalSingleClickedForHeadIcon(
        const QString& strClassName, const QString& msgId, const QVariantMap& metaInfo);
    void on_selectDocSend(CKLModelDocument* myDoc);
    void onAtMemberWidgetHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The picture strip shows this pane's pictures: it hides with the pane and comes back with it.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A message as a notification carries it: a value, an address or a map.
    static CWQModelUserMessage messageFrom(const QVariant& value);
    quint64 platId() const;
    void showTip(const QString& text);
    void prepareMsgItem(MsgShowItem& item, CWQModelUserMessage* msg);
    bool noteOldestMsg(const CWQModelUserMessage* msg);
    // Whether a message put before the one at insertPos shows its time.
    bool needsTimeLabel(int insertPos, quint64 sendTime) const;
    // The shown message's bubble built again in its place, with its time label or without.
    void redrawShown(CWQModelUserMessage* shown, bool timeLabel);
    // Before a bubble is made: the labels shown are told again if the time zone changed.
    void relabelOnZoneChange();
    void finishHistory(bool hasMore);
    void showNewerMsgs(const QVariantMap& retData);
    // The page starts again from the conversation's newest messages, as when it opens.
    void showNewest();
    // A page answer asked for before showNewest: dropped, and the newest page asked for now.
    bool answerBeforeNewest();
    // The message menu goes, and with it the message it was opened for.
    void closeMessageMenu();
    void appendShown(CWQModelUserMessage* msg, MsgShowItem& item);
    // Drops every table key whose waiter uploads for that message.
    void forgetUploadsOf(quint64 msgId);
    bool hasUploads(quint64 msgId) const;
    void releaseWaiter(const QString& key);
    void uploadEnded(
        const QString& resID, int statCode, const ResourceWaiterRef& waiter, const QVariantMap& mapData);
    void refreshShownResource(const QString& resID, int statCode, const QVariantMap& mapData);
    void forwardFromHere(const QVariantMap& retData);
    void runDocumentLink(
        const QString& op, const QString& first, const QString& second, const QString& resId);
    bool openableNotePath(const CWQModelUserMessage* msg, QString* path) const;
    void detectMention();
    void closeFacePicker();
    void markRowFailed(quint64 msgId);
    // Whether the pane still shows the message an answer names, found again by id.
    bool stillShown(quint64 msgId, CWQModelUserMessage** msg);
    // The conversation's message by id: the page's copy, or the stored one once it left the
    // page (a dialog asked about it meanwhile). False when neither holds it.
    bool messageOfChat(quint64 msgId, CWQModelUserMessage* out) const;
    void deleteMessage(quint64 msgId);
    void cloudDeleteMessage(quint64 msgId);
    void resendFromLink(quint64 msgId);

    CWQModelChatItem* chatItem = nullptr;
    CKLModelConvGroupMember* groupSelf = nullptr;
    QString savedInputText;
    QHash<QString, ResourceWaiterRef> resourceIds;
    QList<Attachment> pendingAttachments;
    QList<Attachment> savedAttachments;
    QStringList fileQueue;
    QList<CWQModelUserMessage*> msgs;
    // The message under the open menu.
    quint64 menuMsgId = 0;
    QPointer<QMenu> menuWidget;
    quint64 oldestServerId = 0;
    quint64 oldestSendTime = std::numeric_limits<quint64>::max();
    quint64 lastLabelTime = 0;
    // The time zone the labels shown were made in (see relabelOnZoneChange).
    QByteArray labelZone = QTimeZone::systemTimeZoneId();
    QPointer<QMenu> mentionMenu;
    bool insertingMention = false;
    bool historyPending = false;
    // An arrival newer than the page's end was left in the store while a newer page was read.
    bool newerArrived = false;
    bool reloadWhenAnswered = false;
    // The page the pane asks for when it opens: messages that reached the pane before it keep
    // the view at the end, where the reader has not left.
    bool openingPage = false;
    int fileTimer = 0;
};
