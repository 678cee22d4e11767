#pragma once

#include "chat/CWQBaseChat.h"
#include "core/WQNR.h"

#include <QPointer>
#include <QVariantMap>

class CKLModelConvGroup;
class CWQChatDetailView;
class CWQGroupChatTopInfo;
class CWQModelAudioCon;
class CWQModelChatItem;
class CWQModelMicroCard;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QTimer;

// The page of a group conversation: the chat pane under a top bar with the group's header
// and seven tool buttons (conference, mute, members, notices, pictures, files, settings).
// Owner: the conversation list (a CWQBaseChat); the page owns its tool dialogs and pop-ups.
class CWQGroupChat : public CWQBaseChat {
    Q_OBJECT
public:
    // Kinds of the tool dialogs; at most one is open per page.
    enum DialogKind { NoDialog = -1, Members = 0, Notice = 1, Pictures = 2, Files = 3, Management = 4 };
    // How long "Teleconference" waits for the server's answer before it can be pressed again.
    static constexpr int kConferenceReplyTimeoutMs = 60 * 1000;

    explicit CWQGroupChat(CWQModelChatItem* record);
    ~CWQGroupChat() override;

    // Takes the record over (null: read it from the store).
    void updateGroupInfo(CKLModelConvGroup* group);
    // The room the tool buttons take from the header.
    int toolReserve() const;

    CWQGroupChatTopInfo* header() const { return groupChatInfo; }
    CWQChatDetailView* detailView() const;
    QPushButton* button(const char* objectName) const;
    QWidget* toolDialog(int kind) const;
    int currentKind() const { return m_currentKind; }
    int memberCount() const { return m_memberCount; }
    void setConferenceReplyTimeout(int ms);

public slots:
    void on_btnGroupInfoSilent_clicked();
    void on_btnGroupInfoPartner_clicked();
    void on_btnGroupInfoNotice_clicked();
    void on_btnGroupInfoPicture_clicked();
    void on_btnGroupInfoDocument_clicked();
    void on_btnGroupInfoSettings_clicked();
    void closeCurDialog();
    void onShowOrHideGridMember(bool show);
    void onAddMemberClicked(bool open);
    void onGetHoverRow(QString userUniId, QPoint at, CWQModelMicroCard* card);
    void onStatusTooltipClicked(QString mark);
    void onGridMenuHide();
    void onCloseAllMenu();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_btnGroupInfoTeleConference_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // When an answer comes: the page still shows that group's row of the list.
    bool stillShows(const QString& groupDialogId) const;
    QString dialogId() const;
    void openToolDialog(int kind);
    QWidget* createToolDialog(int kind) const;
    void showAudioConManager(CWQModelAudioCon* con, const QVariantList& members);
    void resizeHeader(int pageWidth);
    void handleConferenceReply(int statCode, const QString& statDesc, const QVariantMap& retData);
    void handleMemberModify(const QVariantMap& retData);

    CWQGroupChatTopInfo* groupChatInfo;
    QWidget* chatTopBg;
    QHBoxLayout* m_toolRow;
    QPointer<QWidget> m_dialogs[5];
    QPointer<QMenu> m_gridMenu;
    QTimer* m_conferenceTimeout;
    int m_pageWidth = 0;
    int m_currentKind = NoDialog;
    int m_memberCount = 0;
    bool m_tipConnected = false;
};
