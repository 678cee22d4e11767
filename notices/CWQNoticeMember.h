#pragma once

#include "core/WQNR.h"
#include "records/NoticeRecords.h"
#include "shell/widgets/CWQWidget.h"

#include <QSet>
#include <QUrl>
#include <QVariantMap>

class CWQLabel;
class NoticeSureShowWidget;
class QPushButton;
class QTimer;

// Who received one notice, in two tabs (confirmed, not confirmed), or who chose one option of a
// choice question: head pictures and names in batches of at most 24 from the server. The
// creator of an open notice can have the unconfirmed called ("Remind Call"). The page keeps a
// copy of the notice it shows, never a record another page frees.
class CWQNoticeMember : public CWQWidget {
    Q_OBJECT
public:
    enum { FromList = 0, FromDetail = 1 };
    enum Listing { ListNone = -1, ListConfirmed = 0, ListNotConfirmed = 1, ListOption = 2 };
    static constexpr int kBatchSize = 24;
    // How long a remind call waits for each of its two answers before it gives up.
    static constexpr int kRemindReplyTimeoutMs = 60 * 1000;

    explicit CWQNoticeMember(QWidget* parent = nullptr);
    ~CWQNoticeMember() override;

    // The receivers of the notice, starting on the not-confirmed tab; fromPage tells where
    // "Back" returns to (FromList, FromDetail).
    void showNoticeMembers(const CWQModelNoticeEntity& notice, int fromPage);
    // The members who chose that option of one of the notice's questions.
    void showOptionMembers(const CWQModelNoticeEntity& notice, const CWQModelNoticeOption& option);

    bool isShowing() const { return !m_noticeUniId.isEmpty(); }
    QString noticeUniId() const { return m_noticeUniId; }
    int operationType() const { return m_operationType; }
    int batchSize() const { return m_batchSize; }
    int totalCount() const { return m_totalCount; }
    int loadedCount() const { return m_loadedCount; }
    bool queryPending() const { return m_queryPending; }
    bool moreShown() const { return m_moreShown; }
    QPushButton* confirmedTab() const { return btnMemberConfirmed; }
    QPushButton* notConfirmedTab() const { return btnMemberNotConfirmed; }
    QPushButton* remindButton() const { return btnNoticeRemindCall; }
    QWidget* remindBar() const { return widgetNoticeRemind; }
    CWQLabel* topicLabel() const { return lblTopicContent; }
    NoticeSureShowWidget* page() const { return widgetNoticeMember; }
    void setRemindReplyTimeout(int ms);

signals:
    // "Back": to the notice list, or to the detail page of that notice.
    void showNoticeListRequested();
    void showNoticeDetailRequested(const QString& noticeUniId);

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    void on_btnBack_clicked();
    void on_btnNoticeBack_clicked();
    void onbtnMemberConfirmed_clicked();
    void onbtnMemberNotConfirmed_clicked();
    void onFetchHistoryMsg(int);
    void slotCheckDisplayRes(const QString& resId, const QString& msgId);
    void slotClickedFromWebkit(const QUrl& str1);
    void on_btnNoticeRemindCall_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void updateHeader();
    // A new list: the page emptied, its count written, paging from the start.
    void startList(int operationType, int total);
    void showLoading(bool loading, bool more);
    void acceptMembers(const QVariantMap& retData);
    void remindCall(const QVariantMap& retData);
    // The remind call is over, answered or not: the button may be pressed again.
    void endRemind();
    void leave();

    QWidget* widgetNoticeMemberTop;
    QPushButton* btnBack;
    QPushButton* btnNoticeBack;
    CWQLabel* lblTopicContent;
    NoticeSureShowWidget* widgetNoticeMember;
    QWidget* widgetNoticeRemind;
    QPushButton* btnNoticeRemindCall;
    QWidget* memberTabs;
    QPushButton* btnMemberConfirmed;
    QPushButton* btnMemberNotConfirmed;

    CWQModelNoticeEntity m_notice;
    QString m_noticeUniId;
    int m_fromPage = FromList;
    int m_operationType = ListNone;
    quint64 m_optionId = 0;
    int m_batchSize = kBatchSize;
    quint64 m_lastServerRecId = 0;
    int m_totalCount = 0;
    int m_loadedCount = 0;
    bool m_queryPending = false;
    bool m_moreShown = false;
    bool m_remindPending = false;
    QTimer* m_remindTimeout;
    QSet<QString> m_pendingHeadIds;
};
