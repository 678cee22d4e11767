/*
 * Routes between the list, detail, member and answers pages of the notice conversation. The show
 * methods create a missing page, bring it to the front through showPage and, where they have a
 * record, hand it over. The member and answers pages report back by signal with a notice id, which
 * returnToNotice turns into a record again. Two pieces of state outlive a page change: the notice
 * last opened by id, and the conversation that showNoticeList selects on the way back.
 */
#include "notices/CWQNoticeChat.h"

#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeListView.h"
#include "notices/CWQNoticeMember.h"
#include "notices/CWQNoticeServices.h"
#include "notices/CWQNoticeTopicView.h"

#include "records/NoticeRecords.h"

#include <QStackedWidget>
#include <QVBoxLayout>

void Ui::CWQNoticeChat::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQNoticeChat"));
    page->setWindowTitle(QStringLiteral("Form"));
    page->resize(400, 300);
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(page);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    verticalLayout->addWidget(stackedWidget);
}

CWQNoticeChat::CWQNoticeChat(CWQModelChatItem* row)
    : CWQBaseChat(nullptr)
    , ui(new Ui::CWQNoticeChat)
    , chatItem(row)
{
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
}

CWQNoticeChat::~CWQNoticeChat()
{
    delete ui;
}

CWQModelChatItem* CWQNoticeChat::getChatItem()
{
    // The row pointer is still held after retirement, but callers get null from then on.
    return isRetired() ? nullptr : chatItem;
}

void CWQNoticeChat::adoptRecord(CWQModelChatItem* record)
{
    chatItem = record;
}

QStackedWidget* CWQNoticeChat::pages() const
{
    return ui->stackedWidget;
}

void CWQNoticeChat::showPage(QWidget* page)
{
    // Having the stack as parent does not make a widget one of its pages, so a page is added the
    // first time it is shown.
    if (ui->stackedWidget->indexOf(page) < 0)
        ui->stackedWidget->addWidget(page);
    ui->stackedWidget->setCurrentWidget(page);
}

void CWQNoticeChat::connectListAndDetail()
{
    // Called after either page is made, so the first call finds one missing and the second does
    // the connecting, whichever page came first.
    if (!m_listPage || !m_detailPage)
        return;
    connect(m_detailPage, &CWQNoticeDetail::updateReplyCount, m_listPage,
        &CWQNoticeListView::updateReadReplyCount, Qt::UniqueConnection);
    connect(m_detailPage, &CWQNoticeDetail::signalSingleClickedForHeadIcon1, m_listPage,
        &CWQNoticeListView::slotSingleClickedForHeadIcon1, Qt::UniqueConnection);
}

void CWQNoticeChat::openNotice(const QString& noticeUniId, const QString& dialogId)
{
    if (noticeUniId.isEmpty()) {
        // With a page already there, an empty id leaves the current page as it is.
        if (ui->stackedWidget->count() == 0)
            showNoticeList(NoticeHandle());
        return;
    }
    CWQNoticeServices* services = CWQNoticeServices::instance();
    NoticeHandle record(services->storedNotice(services->currentPlatId(), noticeUniId));
    const bool notLocal = !record;
    if (notLocal) {
        // A record holding nothing but the id stands in for the notice; notLocal tells the detail
        // page so.
        record.reset(new CWQModelNoticDetail(true));
        record->noticeEntity->noticeUniId = noticeUniId;
    }
    // The record it replaces lives on as long as a page still shows it.
    openedNotice = record;
    showNoticeDetail(record, false, notLocal);
    // Must come after showNoticeDetail, which clears this id; set earlier, the way back would be
    // lost.
    returnDialogId = dialogId;
}

void CWQNoticeChat::showNoticeDetail(const NoticeHandle& record, bool keepIfSame, bool notLocal)
{
    // A notice opened by another route has no conversation to return to, so an id left from an
    // earlier openNotice is dropped.
    returnDialogId.clear();
    if (!m_detailPage) {
        m_detailPage = new CWQNoticeDetail(this, ui->stackedWidget);
        connectListAndDetail();
    }
    showPage(m_detailPage);
    m_detailPage->setNoticeDetail(record, keepIfSame, notLocal);
}

void CWQNoticeChat::showNoticeList(const NoticeHandle& record)
{
    if (!returnDialogId.isEmpty())
        CWQNoticeServices::instance()->selectConversation(returnDialogId);
    if (!m_listPage) {
        m_listPage = new CWQNoticeListView(ui->stackedWidget, this);
        connectListAndDetail();
    }
    showPage(m_listPage);
    if (record)
        m_listPage->updateReadReplyCount(record.data());
}

void CWQNoticeChat::showNoticeMember()
{
    if (!m_memberPage) {
        m_memberPage = new CWQNoticeMember(ui->stackedWidget);
        connect(
            m_memberPage, &CWQNoticeMember::showNoticeListRequested, this, [this] { showNoticeList({}); });
        // The signal's notice id goes to returnToNotice, which falls back to the list when it
        // finds no record for it.
        connect(
            m_memberPage, &CWQNoticeMember::showNoticeDetailRequested, this, &CWQNoticeChat::returnToNotice);
    }
    showPage(m_memberPage);
}

void CWQNoticeChat::showNoticeMembers(const NoticeHandle& record, int fromPage)
{
    showNoticeMember();
    if (record && record->noticeEntity)
        m_memberPage->showNoticeMembers(*record->noticeEntity, fromPage);
}

void CWQNoticeChat::showNoticeTopic(
    const NoticeHandle& record, const NoticeTopicHandle& topic, qint64 optionId)
{
    if (!record || !record->noticeEntity || !topic)
        return;
    // Type 1 is a choice question: the option is looked up by id, and with no match the member
    // page is shown without being given an option. Other types go on to the answers page.
    if (topic->type == 1) {
        showNoticeMember();
        for (const CWQModelNoticeOption* option : topic->optionList)
            if (option->id == optionId) {
                m_memberPage->showOptionMembers(*record->noticeEntity, *option);
                return;
            }
        return;
    }
    if (!m_topicPage) {
        m_topicPage = new CWQNoticeTopicView(ui->stackedWidget);
        connect(
            m_topicPage, &CWQNoticeTopicView::showNoticeListRequested, this, [this] { showNoticeList({}); });
        connect(m_topicPage, &CWQNoticeTopicView::showNoticeDetailRequested, this,
            &CWQNoticeChat::returnToNotice);
    }
    showPage(m_topicPage);
    m_topicPage->showTopic(*record->noticeEntity, *topic);
}

void CWQNoticeChat::returnToNotice(const QString& noticeUniId)
{
    // The notice the detail page shows, else the list's, else the one opened by id.
    NoticeHandle record;
    // The list is searched only when the detail page does not show this notice; should the list
    // hold the id twice, the last one is taken, as the loop runs on.
    if (m_detailPage && m_detailPage->shownNotice()
        && m_detailPage->shownNotice()->noticeEntity->noticeUniId == noticeUniId)
        record = m_detailPage->shownNotice();
    else if (m_listPage)
        for (const NoticeHandle& listed : m_listPage->notices())
            if (listed->noticeEntity->noticeUniId == noticeUniId)
                record = listed;
    if (!record && openedNotice && openedNotice->noticeEntity->noticeUniId == noticeUniId)
        record = openedNotice;
    // The arguments say to keep the page if it already shows this record, and that the record is
    // at hand.
    if (record)
        showNoticeDetail(record, true, false);
    else
        showNoticeList({});
}

// Needs both pages, and the detail page's record must have a place in the list. It does not ask
// which page is in front: with the member page showing, the detail page's record still counts.
CWQModelNoticDetail* CWQNoticeChat::visiblePage() const
{
    if (!m_detailPage || !m_listPage)
        return nullptr;
    CWQModelNoticDetail* shown = m_detailPage->shownNotice().data();
    return shown && pageIndexOf(shown) >= 0 ? shown : nullptr;
}

int CWQNoticeChat::pageIndexOf(const CWQModelNoticDetail* record) const
{
    return m_listPage && record ? m_listPage->indexOf(record) : -1;
}

void CWQNoticeChat::markShownNoticeRead()
{
    if (CWQModelNoticDetail* shown = visiblePage())
        m_listPage->updateReadReplyCount(shown);
}
