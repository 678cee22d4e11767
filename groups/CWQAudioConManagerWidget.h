#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "records/CWQOwnedRecordList.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QElapsedTimer>
#include <QList>
#include <QVariantList>

class CWQModelAudioCon;
class CWQModelAudioConMember;
class CWQTableModel;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

// The window in which the user follows and steers one running audio conference: title,
// members online, elapsed time and one row per member. The conference runs on the server;
// the window sends commands through the audio module and applies its answers and events.
// Owner: itself (deleted on close); CWQGroupWindows holds the one window by QPointer.
class CWQAudioConManagerWidget : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQAudioConManagerWidget(const QString& groupDialogId, QWidget* parent = nullptr);
    ~CWQAudioConManagerWidget() override;

    // Shows the conference (the caller keeps con). groupMembers holds the group's member
    // records as values; their names and pictures enrich the rows.
    void setAudioCon(const CWQModelAudioCon* con, const QVariantList& groupMembers, bool createdWithGroup);
    // Takes over the conference's identity and start time as well.
    void setConferenceInfo(const CWQModelAudioCon* con, const QVariantList& groupMembers);

    qint64 conId() const { return m_conId; }
    QString groupDialogId() const { return m_groupDialogId; }
    int onlineCount() const { return m_onlineCount; }
    int mutedCount() const { return m_mutedCount; }
    CWQTableModel* memberModel() const { return m_memberModel; }
    CWQModelAudioConMember* memberAt(int row) const;
    QTableView* table() const { return tvAudioCon; }
    QLabel* onlineLabel() const { return lblAudioConOnline; }
    QLabel* timeLabel() const { return lblAudioConTime; }
    QToolButton* callAllButton() const { return btnAudioConGroupCall; }
    QToolButton* allSilentButton() const { return btnAudioConAllSilent; }
    QToolButton* endButton() const { return btnAudioConEndConference; }
    QPushButton* closeButton() const { return btnAudioConClose; }
    int pendingCount() const { return m_pendingMembers.size(); }
    // The time shown for that many seconds.
    static QString elapsedText(qint64 seconds);

public slots:
    void on_btnAudioConAddMember_clicked();
    void on_btnAudioConGroupCall_clicked();
    void on_btnAudioConEndConference_clicked();
    void on_btnAudioConAllSilent_clicked(bool checked);
    void on_btnMemberControl_clicked(int type, QModelIndex index);
    void on_btnAudioConClose_clicked();
    void onTimeOut();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);

private:
    void fill(const CWQModelAudioCon* con, const QVariantList& groupMembers);
    void addRow(CWQModelAudioConMember* member);
    int rowOf(qint64 memberId) const;
    void applyMemberEvent(qint64 memberId, const QString& event);
    void recount();
    void updateSummary();
    void showOnline();
    void refreshRow(int row);
    void inviteCopies(const QList<const CWQModelAudioConMember*>& members);
    void addInvitedMembers(const QVariantList& maps);
    void applyMemberCards(const QVariantList& maps);
    void handleConferenceEvent(const QString& event);
    void confirmEnd(const QString& text);
    void endRefused(const QString& statDesc);
    void conferenceGone();
    void queryFailed(const QString& statDesc);
    void setControlsEnabled(bool enabled);
    void setSilentLook(bool checked);

    QLabel* lblAudioConOnline;
    QLabel* lblAudioConTime;
    QPushButton* btnAudioConAddMember;
    QPushButton* btnAudioConClose;
    QTableView* tvAudioCon;
    QWidget* audioConBottomWidget;
    QToolButton* btnAudioConGroupCall;
    QToolButton* btnAudioConAllSilent;
    QToolButton* btnAudioConEndConference;
    QTimer* m_elapsedTimer;
    CWQTableModel* m_memberModel;
    CWQOwnedRecordList<CWQModelAudioConMember> m_pendingMembers;
    QElapsedTimer m_clock;
    QString m_groupDialogId;
    qint64 m_conId = 0;
    qint64 m_elapsedOffset = 0;
    int m_onlineCount = 0;
    int m_mutedCount = 0;
    int m_onlineModeratorCount = 0;
    bool m_createdWithGroup = false;
    // The conference's record names a group (qunId above 0): only then is there one to dismiss.
    bool m_hasGroup = false;
    bool m_endRequested = false;
    // An end was asked for and neither its answer nor the conference's end has come.
    bool m_endAnswerDue = false;
    bool m_offline = false;
    // The server no longer knows the conference; the window is closing.
    bool m_gone = false;
};
