/*
 * Shows the answers to one essay question batch by batch. showTopic resets the paging state and,
 * once the page's index has loaded, starts the first fetch; later ones follow from scrolling. A
 * fetch sends a query and returns; the answer comes as a notification that onNotifyRefresh hands
 * to acceptAnswers, which adds the rows and moves the cursor. A filled notice id marks the view as
 * showing: leave() empties it, and fetches and notifications are then ignored until showTopic sets
 * it again.
 */
#include "notices/CWQNoticeTopicView.h"

#include "notices/CWQNoticeBox.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeQAShowWidget.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

} // namespace

CWQNoticeTopicView::CWQNoticeTopicView(QWidget* parent)
    : CWQWidget(parent)
{
    buildForm();
    connect(btnBack, &QPushButton::clicked, this, &CWQNoticeTopicView::on_btnBack_clicked);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQNoticeTopicView::onNotifyResource);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQNoticeTopicView::onNotifyRefresh);
}

CWQNoticeTopicView::~CWQNoticeTopicView() = default;

void CWQNoticeTopicView::buildForm()
{
    setObjectName(QStringLiteral("CWQNoticeTopicView"));
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    noticeTopicTop = new QWidget(this);
    noticeTopicTop->setObjectName(QStringLiteral("noticeTopicTop"));
    noticeTopicTop->setAttribute(Qt::WA_StyledBackground);
    noticeTopicTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    noticeTopicTop->setFixedHeight(scaledPixels(60));
    auto* horizontalLayout = new QHBoxLayout(noticeTopicTop);
    horizontalLayout->setSpacing(scaledPixels(10));
    horizontalLayout->setContentsMargins(scaledPixels(10), 0, scaledPixels(10), 0);
    btnBack = new QPushButton(noticeTopicTop);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setFixedSize(scaledPixels(9), scaledPixels(16));
    noticeTopicTitle = new CWQLabel(noticeTopicTop);
    noticeTopicTitle->setObjectName(QStringLiteral("noticeTopicTitle"));
    QFont font;
    font.setPointSize(12);
    noticeTopicTitle->setFont(font);
    noticeTopicTitle->m_elideMode = Qt::ElideRight;
    noticeTopicTitle->m_lineLimit = 1;
    noticeTopicTitle->m_limitSet = true;
    horizontalLayout->addWidget(btnBack);
    horizontalLayout->addWidget(noticeTopicTitle, 1);
    verticalLayout_2->addWidget(noticeTopicTop);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(0);
    verticalLayout_2->addLayout(verticalLayout, 1);
    // Created without a parent: its layout already sits in the one installed on this view, so
    // adding the widget there makes the view its owner.
    answersPage = new NoticeQAShowWidget;
    verticalLayout->addWidget(answersPage);
    connect(answersPage, &NoticeQAShowWidget::signalCheckDisplayResId, this,
        &CWQNoticeTopicView::slotCheckDisplayRes);
    connect(answersPage, &NoticeQAShowWidget::signalClickedLink, this,
        &CWQNoticeTopicView::slotClickedFromWebkit);
    connect(answersPage, &NoticeQAShowWidget::signalWebkitInitFinished, this,
        &CWQNoticeTopicView::slotAllWebkitInitFinished);
    answersPage->setUpPage();
    connect(answersPage, &NoticeQAShowWidget::signalNeedMoreHistoryMsg, this,
        &CWQNoticeTopicView::onFetchHistoryMsg);
}

void CWQNoticeTopicView::showTopic(const CWQModelNoticeEntity& notice, const CWQModelNoticeTopic& topic)
{
    // A query for the previous question may still be in flight; without this reset its flag would
    // block the first fetch. Its late answer is sorted out in acceptAnswers.
    m_loading = false;
    // leave() empties the id but keeps the count, so a view left with answers on its page is still
    // cleared.
    if (!m_noticeUniId.isEmpty() || m_shownCount > 0)
        answersPage->clearBody();
    m_notice = notice;
    m_topic = topic;
    m_noticeUniId = notice.noticeUniId;
    m_lastTopicRecordId = 0;
    m_shownCount = 0;
    CWQLabel::showName(noticeTopicTitle, topic.content);
    // The answers fill the page once its index has loaded.
    answersPage->whenIndexLoaded([this] {
        // May run after showTopic has returned, so it reads the copies in the members. If the user
        // went back meanwhile, the fetch finds nothing showing and stops.
        answersPage->setAnswerCount(m_topic.joinCount);
        onFetchHistoryMsg(0);
    });
}

void CWQNoticeTopicView::showLoading(bool loading, bool more)
{
    m_moreShown = !loading && more;
    answersPage->showPaging(loading, more);
}

// The argument is unused: the position comes from m_lastTopicRecordId, 0 for the first batch.
// While a query is in flight further scrolling is ignored, so the same cursor is not asked for
// twice.
void CWQNoticeTopicView::onFetchHistoryMsg(int)
{
    if (m_loading || !isShowing())
        return;
    CWQModuleReqNotice* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
    if (!module)
        return;
    // Set after the module check, or a missing module would block later fetches, and before the
    // query, so an answer arriving during the call is not followed by a flag that stays set.
    m_loading = true;
    showLoading(true, false);
    module->queryNoticeTopicRecord(currentPlat(), m_noticeUniId, m_topic.id, kBatchSize, m_lastTopicRecordId);
}

void CWQNoticeTopicView::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (!isShowing() || uPlatId != currentPlat())
        return;
    if (type == WQNR::NOTIFY_REFRESH_QUERY_NOTICE_TOPIC_RECORD) {
        acceptAnswers(statCode, statDesc, retData);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_SYNCH_NOTICE && statCode == 0
        && CWQNoticeBox::syncAction(retData, m_noticeUniId) == 1) {
        // Left before the signal goes out, so the view no longer counts as showing when the
        // listeners run.
        leave();
        emit showNoticeListRequested();
    }
}

void CWQNoticeTopicView::acceptAnswers(int statCode, const QString& statDesc, const QVariantMap& retData)
{
    // An answer must fit the notice, the question and, on success, the cursor. If the first batch
    // moved the cursor from 0 to 57, a second copy of that answer still echoes 0 and is dropped
    // instead of adding its rows again.
    if (retData.value(QStringLiteral("noticeUniId")).toString() != m_noticeUniId
        || retData.value(QStringLiteral("topicId")).toLongLong() != m_topic.id)
        return;
    // A failed query echoes no cursor: it answers the query in flight.
    if (statCode == 0
        && retData.value(QStringLiteral("lastTopicRecordId")).toLongLong() != m_lastTopicRecordId)
        return;
    m_loading = false;
    if (statCode != 0) {
        if (!statDesc.isEmpty())
            CWQNoticeServices::instance()->messageBox(this, statDesc, false);
        return;
    }
    const QVariantList list = retData.value(QStringLiteral("noticeTopicRecordList")).toList();
    // An empty batch ends the paging even when fewer rows than joinCount were shown.
    if (list.isEmpty()) {
        showLoading(false, false);
        return;
    }
    m_lastTopicRecordId = retData.value(QStringLiteral("newTopicRecordId")).toLongLong();
    // Named only on a real-name notice the user received.
    const bool named = m_notice.realName != 0 && m_notice.selfMemberStatus != -2;
    QList<NoticeAnswerItem> items;
    for (const QVariant& value : list) {
        const QVariantMap entry = value.toMap();
        NoticeAnswerItem item;
        // The name is replaced here, so the page never receives the real one of an anonymous
        // answer.
        item.name = named ? entry.value(QStringLiteral("name")).toString() : tr("Anonymous");
        item.text = entry.value(QStringLiteral("content")).toString();
        item.time = entry.value(QStringLiteral("createTime")).toLongLong();
        items.append(item);
    }
    answersPage->appendAnswers(items);
    m_shownCount += list.size();
    // With a joinCount of 23, batches of 10, 10 and 3 bring the count to 10 and 20, both below 23,
    // so more is offered, then to 23, which ends it. joinCount is the value showTopic copied.
    showLoading(false, m_shownCount < m_topic.joinCount);
}

void CWQNoticeTopicView::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int, const QVariantMap& mapData)
{
    if (!isShowing() || uPlatId != currentPlat()
        || !CWQNoticeBox::takeDownloaded(m_pendingResources, resID, mapData))
        return;
    answersPage->completeResource(resID, mapData);
}

void CWQNoticeTopicView::slotCheckDisplayRes(const QString& resId, const QString&)
{
    m_pendingResources.insert(resId);
}

// The page's links lead nowhere: more answers come by scrolling.
void CWQNoticeTopicView::slotClickedFromWebkit(const QUrl&) { }

void CWQNoticeTopicView::slotAllWebkitInitFinished(bool) { }

void CWQNoticeTopicView::leave()
{
    m_noticeUniId.clear();
    m_loading = false;
}

void CWQNoticeTopicView::on_btnBack_clicked()
{
    // Copied first, as leave() empties the member the signal needs.
    const QString uniId = m_noticeUniId;
    leave();
    emit showNoticeDetailRequested(uniId);
}
