#pragma once

#include "notices/NoticeShowItem.h"

#include "chat/CWQBaseChat.h"

class CWQNoticeDetail;
class CWQNoticeListView;
class CWQNoticeMember;
class CWQNoticeTopicView;
class QStackedWidget;
class QVBoxLayout;

namespace Ui {
// The notice conversation's form: a stack of the notice pages.
class CWQNoticeChat {
public:
    void setupUi(QWidget* page);

    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
};
} // namespace Ui

// The page of the notice conversation (dialog type -3): no message pane, but a stack of
// notice pages shown one at a time: the list first, the detail page of one notice, and the
// member and answers pages. Each page is made when first needed and then kept; they call
// back here to move between each other.
// Owner: the conversation list (a CWQBaseChat); it owns its list, detail, member and answers pages.
class CWQNoticeChat : public CWQBaseChat {
    Q_OBJECT

public:
    // The row stays the conversation list's.
    explicit CWQNoticeChat(CWQModelChatItem* row);
    ~CWQNoticeChat() override;

    CWQModelChatItem* getChatItem() override;

    // An empty id shows the list when no page exists yet; otherwise the notice, from the
    // store or, when it has none, from the server. dialogId: the conversation to return to.
    void openNotice(const QString& noticeUniId, const QString& dialogId);
    void showNoticeDetail(const NoticeHandle& record, bool keepIfSame, bool notLocal);
    // Back to the list; a record given has its replies marked read.
    void showNoticeList(const NoticeHandle& record);
    void showNoticeMember();
    // The member page listing a notice's members (fromPage 1: its Back returns to the detail).
    void showNoticeMembers(const NoticeHandle& record, int fromPage);
    // A vote-count link opens the members who chose that option, an essay's the answers.
    void showNoticeTopic(const NoticeHandle& record, const NoticeTopicHandle& topic, qint64 optionId);

    // The notice the detail page shows when the list holds that very record, else null.
    CWQModelNoticDetail* visiblePage() const;
    // The record's place among the list's records, -1 when absent.
    int pageIndexOf(const CWQModelNoticDetail* record) const;
    // The conversation is read: the shown notice's replies, when the list holds it.
    void markShownNoticeRead();

    CWQNoticeListView* listPage() const { return m_listPage; }
    CWQNoticeDetail* detailPage() const { return m_detailPage; }
    CWQNoticeMember* memberPage() const { return m_memberPage; }
    CWQNoticeTopicView* topicPage() const { return m_topicPage; }
    QStackedWidget* pages() const;
    const NoticeHandle& opened() const { return openedNotice; }

protected:
    void adoptRecord(CWQModelChatItem* record) override;

private:
    void showPage(QWidget* page);
    void connectListAndDetail();
    // The way back of the member and answers pages: to that notice's detail, or the list.
    void returnToNotice(const QString& noticeUniId);

    Ui::CWQNoticeChat* ui;
    CWQModelChatItem* chatItem;
    CWQNoticeListView* m_listPage = nullptr;
    CWQNoticeDetail* m_detailPage = nullptr;
    CWQNoticeMember* m_memberPage = nullptr;
    CWQNoticeTopicView* m_topicPage = nullptr;
    NoticeHandle openedNotice;
    QString returnDialogId;
};
