#pragma once

#include "notices/NoticeShowItem.h"

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class CWQChatEdit;
class CWQModelNoticeReply;
class CWQNoticeChat;
class NoticeDetailShowWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QUrlQuery;
class QVBoxLayout;

namespace Ui {
// The detail page's form: the title bar, the notice's web page, the reply bar and the
// confirm bar.
class CWQNoticeDetail {
public:
    void setupUi(QWidget* page);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* noticeDeatailWidgetTop = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNoticeBack = nullptr;
    QLabel* lblNoticeDetail = nullptr;
    QPushButton* btnNoticeDelete = nullptr;
    QPushButton* btnNoticeTerminate = nullptr;
    QPushButton* btnNoticeShare = nullptr;
    NoticeDetailShowWidget* noticeDetailShowWidget = nullptr;
    QWidget* noticeReplyWidget = nullptr;
    CWQChatEdit* teReply = nullptr;
    QPushButton* btnReply = nullptr;
    QWidget* noticeConfirmReplyWidget = nullptr;
    QPushButton* btnConfirm = nullptr;
};
} // namespace Ui

// The page of one notice in the notice conversation: the notice from the local record and
// then from the server, its replies in pages, confirming or answering it, replying, and for
// its creator deleting and ending it; forwarding it; its links, attachments and pictures.
// The notice is held by a counted handle: the list may drop it meanwhile.
class CWQNoticeDetail : public CWQWidget {
    Q_OBJECT

public:
    CWQNoticeDetail(CWQNoticeChat* owner, QWidget* parent);
    ~CWQNoticeDetail() override;

    void setNoticeDetail(const NoticeHandle& detail, bool keepIfSame, bool notLocal);
    const NoticeHandle& shownNotice() const { return shown; }
    Ui::CWQNoticeDetail* form() const { return ui; }
    NoticeDetailShowWidget* webPage() const;
    const QList<NoticeTopicHandle>& topics() const { return questions; }
    bool awaits(const QString& resId) const { return awaited.contains(resId); }

    void updateButtons();
    // Fills the page with the shown notice and asks for its detail and replies.
    void renderShown();
    bool checkOnline();
    bool checkResult(int statCode, const QString& statDesc, const QVariantMap& retData);
    void fetchOlderReplies();
    bool submitAnswers();
    bool showTopics(const QVariantMap& retData);
    void saveCounters();
    void watchResource(const NoticeShowItem& item);
    // Where a downloaded attachment of that name is copied in the documents folder: a plain
    // name inside it; empty when the user keeps the file already there, whom a file of that
    // name is asked about first.
    void documentsCopyTarget(
        const QString& fileName, const QString& resId, std::function<void(const QString&)> then);

signals:
    void updateReplyCount(CWQModelNoticDetail* record);
    void signalSingleClickedForHeadIcon1(QString userUniId, void* reply);

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    void on_btnBack_clicked();
    void on_btnNoticeBack_clicked();
    void on_btnNoticeDelete_clicked();
    void on_btnNoticeTerminate_clicked();
    void on_btnNoticeShare_clicked();
    void on_btnReply_clicked();
    void on_btnConfirm_clicked();
    void on_teReply_textChanged();
    void onPasteData();
    void slotCheckDisplayRes(const QString& resId, const QString& msgId);
    void slotClickedFromWebkit(const QUrl& str1);
    void slotAllWebkitInitFinished(bool bOK);
    void slotAllFetchHistory(int);
    void slotSingleClickedForHeadIcon1(const QString& userUniId, void*);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticeShowItem shownItem() const;
    NoticeShowItem headItem(const NoticeHandle& record);
    void forget();
    void leaveForList();
    void tellAndLeave(const QString& text);
    bool refuseDeleted();
    void manage(const QString& question, int operation);
    void onReplyPage(const QVariantMap& retData, bool ok);
    void onSynch(const QVariantMap& retData);
    void onDetail(const QVariantMap& retData);
    void runDocumentLink(const QUrlQuery& query);
    void startDownload(const QVariantMap& request, const QVariantMap& options);
    void copyIntoDocuments(
        quint64 uPlatId, const QString& resId, const QString& source, const QString& target);
    // Saves the plain form of a stored attachment to target, then runs saved; a failure is told.
    void saveStoredAs(
        quint64 uPlatId, const QString& resId, const QString& target, std::function<void()> saved = {});

    Ui::CWQNoticeDetail* ui;
    CWQNoticeChat* owner;
    NoticeHandle shown;
    QString noticeId;
    QSet<QString> awaited;
    QList<NoticeTopicHandle> questions;
    qint64 olderCursor = 0;
    qint64 newerCursor = 0;
    int pageSize = 10;
    int seenSelfStatus = -3;
    int seenStatus = -1;
    int seenConfirmCount = -1;
    int seenReplyCount = -1;
    bool notLocal = false;
    bool olderPending = false;
    QList<QSharedPointer<CWQModelNoticeReply>> replies;
};
