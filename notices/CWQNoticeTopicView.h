/*
 * Declares a page that shows one question's answers, with two signals by which it asks for another
 * page to be shown. Its state is the question plus the paging position: showTopic sets it, fetches
 * and notifications advance it, and an empty notice id means that nothing shows.
 */
#pragma once

#include "core/WQNR.h"
#include "records/NoticeRecords.h"
#include "shell/widgets/CWQWidget.h"

#include <QSet>
#include <QUrl>
#include <QVariantMap>

class CWQLabel;
class NoticeQAShowWidget;
class QPushButton;
class QVBoxLayout;

// The answers the receivers gave to one essay question of a notice, in batches of 10 from the
// server, named unless the notice is anonymous. Keeps copies of the notice and the question it
// shows, never records another page frees.
class CWQNoticeTopicView : public CWQWidget {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 10;

    explicit CWQNoticeTopicView(QWidget* parent = nullptr);
    ~CWQNoticeTopicView() override;

    void showTopic(const CWQModelNoticeEntity& notice, const CWQModelNoticeTopic& topic);

    // Tells whether fetches and notifications are acted on; topicId() and shownCount() keep their
    // last values after leaving.
    bool isShowing() const { return !m_noticeUniId.isEmpty(); }
    QString noticeUniId() const { return m_noticeUniId; }
    qint64 topicId() const { return m_topic.id; }
    int shownCount() const { return m_shownCount; }
    bool loading() const { return m_loading; }
    bool moreShown() const { return m_moreShown; }
    CWQLabel* titleLabel() const { return noticeTopicTitle; }
    NoticeQAShowWidget* page() const { return answersPage; }

signals:
    // Emitted when a synchronised change to the shown notice takes the view off it; the back
    // button uses the next signal instead.
    void showNoticeListRequested();
    void showNoticeDetailRequested(const QString& noticeUniId);

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    void slotCheckDisplayRes(const QString& resId, const QString& msgId);
    void slotClickedFromWebkit(const QUrl& str1);
    void slotAllWebkitInitFinished(bool bOK);
    void onFetchHistoryMsg(int);
    void on_btnBack_clicked();

private:
    void buildForm();
    void showLoading(bool loading, bool more);
    void acceptAnswers(int statCode, const QString& statDesc, const QVariantMap& retData);
    void leave();

    QWidget* noticeTopicTop;
    QPushButton* btnBack;
    CWQLabel* noticeTopicTitle;
    QVBoxLayout* verticalLayout;
    NoticeQAShowWidget* answersPage;

    CWQModelNoticeEntity m_notice;
    CWQModelNoticeTopic m_topic;
    QString m_noticeUniId;
    // Cursor sent with the next query, 0 for the first batch; an empty batch leaves it unchanged.
    qint64 m_lastTopicRecordId = 0;
    int m_shownCount = 0;
    bool m_loading = false;
    bool m_moreShown = false;
    // Ids the page has announced; onNotifyResource passes on downloads by this set.
    QSet<QString> m_pendingResources;
};
