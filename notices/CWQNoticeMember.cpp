/*
 * Drives the member page: a show call copies the notice, startList resets the paging state, and
 * onFetchHistoryMsg asks the notice module for one batch. The answer returns through
 * onNotifyRefresh to acceptMembers, which appends the heads and names and moves m_lastServerRecId
 * on for the next request. m_noticeUniId doubles as the "page in use" flag: once leave clears it,
 * the fetching, answering and remind slots return early. A remind call runs beside the paging in
 * two requests, first for the mobile numbers and then for the calls, with m_remindPending and one
 * timer spanning both.
 */
#include "notices/CWQNoticeMember.h"

#include "notices/CWQNoticeBox.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeSureShowWidget.h"
#include "notices/NoticesLog.h"

#include "chat/MsgHtml.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const int kMobileBatch = 500;

// The result can be null, so the fetch, the remind confirmation and remindCall each test it before
// use.
CWQModuleReqNotice* notices()
{
    return CWQBuilder::instance()->module<CWQModuleReqNotice>();
}

quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

QPushButton* tabButton(const QString& text, const QString& image, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // The font is set before the width is measured, because fontMetrics() reports on the font the
    // button has at that moment. With pixels unscaled, a text 90 wide gives max(80, 90 + 12) =
    // 102, while one 50 wide keeps 80.
    button->setFont(CWQNoticeBox::pointFont(10.5));
    // The form's 80 pixels, or the text's width where a language needs more.
    button->setFixedSize(
        qMax(scaledPixels(80), button->fontMetrics().horizontalAdvance(text) + scaledPixels(12)),
        scaledPixels(26));
    button->setCheckable(true);
    // Auto-exclusive works among buttons with the same parent, so both tabs have to be children of
    // memberTabs for one to release the other.
    button->setAutoExclusive(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/images/%1_nor.png);color:#5873b3;}"
                       "QPushButton:checked{border-image: url(:/images/%1_sel.png);color:#ffffff;}")
            .arg(image));
    return button;
}

} // namespace

CWQNoticeMember::CWQNoticeMember(QWidget* parent)
    : CWQWidget(parent)
{
    buildForm();
    connect(btnMemberConfirmed, &QPushButton::clicked, this, &CWQNoticeMember::onbtnMemberConfirmed_clicked);
    connect(btnMemberNotConfirmed, &QPushButton::clicked, this,
        &CWQNoticeMember::onbtnMemberNotConfirmed_clicked);
    connect(btnBack, &QPushButton::clicked, this, &CWQNoticeMember::on_btnBack_clicked);
    connect(btnNoticeBack, &QPushButton::clicked, this, &CWQNoticeMember::on_btnNoticeBack_clicked);
    connect(
        btnNoticeRemindCall, &QPushButton::clicked, this, &CWQNoticeMember::on_btnNoticeRemindCall_clicked);
    connect(widgetNoticeMember, &NoticeSureShowWidget::signalCheckDisplayResId, this,
        &CWQNoticeMember::slotCheckDisplayRes);
    connect(widgetNoticeMember, &NoticeSureShowWidget::signalClickedLink, this,
        &CWQNoticeMember::slotClickedFromWebkit);
    connect(widgetNoticeMember, &NoticeSureShowWidget::signalNeedMoreHistoryMsg, this,
        &CWQNoticeMember::onFetchHistoryMsg);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQNoticeMember::onNotifyResource);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQNoticeMember::onNotifyRefresh);
    // One timer serves both steps of a remind call. It is single-shot, so each start() allows one
    // full waiting period and a timeout is reported once.
    m_remindTimeout = new QTimer(this);
    m_remindTimeout->setSingleShot(true);
    m_remindTimeout->setInterval(kRemindReplyTimeoutMs);
    // Without either answer the button would stay greyed for good: give up and say so.
    connect(m_remindTimeout, &QTimer::timeout, this, [this] {
        qCWarning(lcNotices) << "no answer to the remind call of" << m_noticeUniId;
        endRemind();
        CWQNoticeServices::instance()->messageBox(
            this, tr("Remind Call got no answer, please try again later."), false);
    });
    // The page is set up last, when the signals of widgetNoticeMember are already connected, so
    // nothing it emits from here on is missed.
    widgetNoticeMember->setUpPage();
}

CWQNoticeMember::~CWQNoticeMember() = default;

void CWQNoticeMember::setRemindReplyTimeout(int ms)
{
    m_remindTimeout->setInterval(ms);
}

// Creates the widgets that the constructor connects straight afterwards, so it has to run before
// any connect there.
void CWQNoticeMember::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    widgetNoticeMemberTop = new QWidget(this);
    widgetNoticeMemberTop->setObjectName(QStringLiteral("widgetNoticeMemberTop"));
    widgetNoticeMemberTop->setAttribute(Qt::WA_StyledBackground);
    widgetNoticeMemberTop->setFixedHeight(scaledPixels(60));
    auto* top = new QHBoxLayout(widgetNoticeMemberTop);
    top->setSpacing(scaledPixels(10));
    top->setContentsMargins(scaledPixels(10), 0, 0, 0);
    btnBack = new QPushButton(widgetNoticeMemberTop);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setFixedSize(scaledPixels(9), scaledPixels(16));
    btnBack->setAutoDefault(false);
    btnNoticeBack = new QPushButton(tr("Back"), widgetNoticeMemberTop);
    btnNoticeBack->setObjectName(QStringLiteral("btnNoticeBack"));
    btnNoticeBack->setFont(CWQNoticeBox::pointFont(10.5));
    btnNoticeBack->setCursor(Qt::PointingHandCursor);
    btnNoticeBack->setAutoDefault(false);
    lblTopicContent = new CWQLabel(widgetNoticeMemberTop);
    lblTopicContent->setObjectName(QStringLiteral("lblTopicContent"));
    lblTopicContent->setFont(CWQNoticeBox::pointFont(10.5));
    lblTopicContent->m_elideMode = Qt::ElideRight;
    lblTopicContent->m_lineLimit = 1;
    lblTopicContent->m_limitSet = true;
    lblTopicContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(btnBack);
    top->addWidget(btnNoticeBack);
    top->addWidget(lblTopicContent, 1);
    layout->addWidget(widgetNoticeMemberTop);

    // The tabs stay outside the header's layout, since they are centred over the whole header and
    // not in the space the other widgets leave. resizeEvent places them. Being created after the
    // back buttons and the topic label, they also lie above them.
    memberTabs = new QWidget(widgetNoticeMemberTop);
    auto* tabs = new QHBoxLayout(memberTabs);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    btnMemberConfirmed = tabButton(tr("Confirmed"), QStringLiteral("btn_tab1"), memberTabs);
    btnMemberNotConfirmed = tabButton(tr("NotConfirmed"), QStringLiteral("btn_tab3"), memberTabs);
    tabs->addWidget(btnMemberConfirmed);
    tabs->addWidget(btnMemberNotConfirmed);
    // The tabs can be wider than 80 pixels in some languages, so the container takes the sum of
    // their real widths; resizeEvent centres by that width.
    memberTabs->setFixedSize(btnMemberConfirmed->width() + btnMemberNotConfirmed->width(), scaledPixels(26));
    // Checks the tab without loading anything: setChecked does not emit clicked, and the slots are
    // not connected yet.
    btnMemberNotConfirmed->setChecked(true);

    widgetNoticeMember = new NoticeSureShowWidget(this);
    widgetNoticeMember->setObjectName(QStringLiteral("widgetNoticeMember"));
    layout->addWidget(widgetNoticeMember, 1);

    widgetNoticeRemind = new QWidget(this);
    widgetNoticeRemind->setObjectName(QStringLiteral("widgetNoticeRemind"));
    widgetNoticeRemind->setMinimumHeight(scaledPixels(45));
    auto* remind = new QHBoxLayout(widgetNoticeRemind);
    btnNoticeRemindCall = new QPushButton(tr("Remind Call"), widgetNoticeRemind);
    btnNoticeRemindCall->setObjectName(QStringLiteral("btnNoticeRemindCall"));
    btnNoticeRemindCall->setMinimumSize(scaledPixels(200), scaledPixels(30));
    btnNoticeRemindCall->setAutoDefault(false);
    remind->addStretch(1);
    remind->addWidget(btnNoticeRemindCall);
    remind->addStretch(1);
    // Hidden until onbtnMemberNotConfirmed_clicked finds that the call may be offered.
    widgetNoticeRemind->hide();
    layout->addWidget(widgetNoticeRemind);
}

void CWQNoticeMember::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    // Half of the leftover space goes on each side: a header 600 wide with tabs 160 wide puts them
    // at x = 220.
    memberTabs->move((widgetNoticeMemberTop->width() - memberTabs->width()) / 2,
        (widgetNoticeMemberTop->height() - memberTabs->height()) / 2);
}

// Reads m_operationType, so callers set that first. An option's list has neither tabs nor remind
// bar. For the tabbed lists the bar is left alone here, because the tab slots decide about it.
void CWQNoticeMember::updateHeader()
{
    const bool option = m_operationType == ListOption;
    memberTabs->setVisible(!option);
    btnNoticeBack->setVisible(!option);
    if (option)
        widgetNoticeRemind->hide();
    btnBack->show();
}

void CWQNoticeMember::showNoticeMembers(const CWQModelNoticeEntity& notice, int fromPage)
{
    m_notice = notice;
    m_noticeUniId = notice.noticeUniId;
    m_fromPage = fromPage;
    // ListNone differs from both tabs. Without it, reopening the page after a not-confirmed list
    // would hit the "already on this tab" test in the slot below and load nothing.
    m_operationType = ListNone;
    m_optionId = 0;
    lblTopicContent->setText(QString());
    updateHeader();
    btnMemberNotConfirmed->setChecked(true);
    // Called directly because setChecked does not emit clicked.
    onbtnMemberNotConfirmed_clicked();
}

void CWQNoticeMember::showOptionMembers(
    const CWQModelNoticeEntity& notice, const CWQModelNoticeOption& option)
{
    m_notice = notice;
    m_noticeUniId = notice.noticeUniId;
    m_fromPage = FromDetail;
    m_optionId = quint64(option.id);
    lblTopicContent->setText(option.content);
    // Must precede updateHeader, which looks at the operation type stored here to hide the tabs.
    startList(ListOption, option.joinCount);
    updateHeader();
}

// Puts all paging state back before anything is fetched. Clearing m_queryPending lets the new list
// ask at once even if the old list still waits for an answer; acceptMembers later drops that
// answer because its echoed keys no longer match.
void CWQNoticeMember::startList(int operationType, int total)
{
    m_operationType = operationType;
    m_lastServerRecId = 0;
    m_loadedCount = 0;
    m_totalCount = total;
    // Every list asks in batches of up to 24, never 0 while it has members.
    m_batchSize = qBound(0, total, kBatchSize);
    m_queryPending = false;
    m_moreShown = false;
    // The list fills the page once its index has loaded.
    widgetNoticeMember->whenIndexLoaded([this] {
        widgetNoticeMember->clearBody();
        widgetNoticeMember->setMemberCount(m_totalCount);
        onFetchHistoryMsg(0);
    });
}

void CWQNoticeMember::onbtnMemberConfirmed_clicked()
{
    // A second click on the current tab would otherwise empty the list and load it again.
    if (m_operationType == ListConfirmed || !isShowing())
        return;
    startList(ListConfirmed, m_notice.confirmCount);
    widgetNoticeRemind->hide();
}

void CWQNoticeMember::onbtnMemberNotConfirmed_clicked()
{
    if (m_operationType == ListNotConfirmed || !isShowing())
        return;
    // The total is derived: 30 receivers with 12 confirmed leave 18. startList stores it in
    // m_totalCount, which the condition below reads, so the order matters.
    startList(ListNotConfirmed, m_notice.receiverMemberCount - m_notice.confirmCount);
    CWQBuilder* builder = CWQBuilder::instance();
    // The bar appears when all four hold: the notice has status 0, the current user created it,
    // someone is still unconfirmed, and the platform's remind setting equals 1.
    const bool offered = m_notice.status == 0 && m_notice.creatorUniId == builder->getCurrentUserUniId()
        && m_totalCount > 0 && builder->getEnableRemindCall(currentPlat()) == 1;
    widgetNoticeRemind->setVisible(offered);
}

void CWQNoticeMember::showLoading(bool loading, bool more)
{
    // "More" counts as shown only while nothing is loading, so moreShown() is false during a
    // request whatever the caller passed.
    m_moreShown = !loading && more;
    widgetNoticeMember->showPaging(loading, more);
}

void CWQNoticeMember::onFetchHistoryMsg(int)
{
    // One request at a time. A second one would carry the same m_lastServerRecId and ask for the
    // same members again.
    if (m_queryPending || !isShowing())
        return;
    // An empty list ends the paging display here without asking the server.
    if (m_batchSize < 1) {
        showLoading(false, false);
        return;
    }
    CWQModuleReqNotice* module = notices();
    if (!module)
        return;
    // Set after the module check, so a missing module does not leave the page waiting for an
    // answer that cannot come.
    m_queryPending = true;
    showLoading(true, false);
    // Apart from the batch size, these values are what acceptMembers compares with the answer:
    // notice, option, operation type and last record id.
    module->queryNoticeMember(currentPlat(), m_noticeUniId, qlonglong(m_optionId), m_operationType,
        m_batchSize, qlonglong(m_lastServerRecId));
}

// Receives notifications for the whole application, so it first drops those for another platform
// or for a page not in use. The member list is matched to its request in acceptMembers; the two
// remind answers are matched here by notice id.
void CWQNoticeMember::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    if (!isShowing() || uPlatId != currentPlat())
        return;
    const bool ours = retData.value(QStringLiteral("noticeUniId")).toString() == m_noticeUniId;
    if (type == WQNR::NOTIFY_REFRESH_QUERY_NOTICE_MEMBER) {
        if (statCode != 0) {
            // The same batch can be asked again.
            m_queryPending = false;
            showLoading(false, true);
            return;
        }
        acceptMembers(retData);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE && ours) {
        // Numbers that come after the user was told the call failed place no calls.
        if (!m_remindPending)
            return;
        // Success leads to the second request and m_remindPending stays set; failure ends the
        // remind call and frees the button.
        if (statCode == 0)
            remindCall(retData);
        else
            endRemind();
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET && ours) {
        // The user was told already that no answer came in time.
        if (!m_remindPending)
            return;
        endRemind();
        if (statCode == 0)
            CWQNoticeServices::instance()->messageBox(this, tr("Remind Call Requset successfully"), false);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_SYNCH_NOTICE && statCode == 0
        && CWQNoticeBox::syncAction(retData, m_noticeUniId) == 1) {
        // The page is cleared before the signal, so whoever handles it already finds isShowing()
        // false.
        leave();
        emit showNoticeListRequested();
    }
}

// Takes an answer only if it echoes the request now outstanding. After a quick change of tab, the
// first tab's late answer has another operationType and is ignored, with m_queryPending left set
// for the real one.
void CWQNoticeMember::acceptMembers(const QVariantMap& retData)
{
    if (retData.value(QStringLiteral("noticeUniId")).toString() != m_noticeUniId
        || retData.value(QStringLiteral("operationType")).toInt() != m_operationType
        || retData.value(QStringLiteral("optionId")).toULongLong() != m_optionId
        || retData.value(QStringLiteral("lastServerRecId")).toULongLong() != m_lastServerRecId)
        return;
    m_queryPending = false;
    m_lastServerRecId = retData.value(QStringLiteral("newServerRecId")).toULongLong();
    const QVariantList members = retData.value(QStringLiteral("memberList")).toList();
    // An empty batch ends the paging even if fewer members came than m_totalCount promised;
    // otherwise "more" would stay on offer with nothing behind it.
    if (members.isEmpty()) {
        showLoading(false, false);
        return;
    }
    QList<MsgShowItemBase> items;
    for (const QVariant& value : members) {
        const QVariantMap member = value.toMap();
        MsgShowItemBase item;
        // When resolveHeadIcon returns true, the picture's id is remembered, so that
        // onNotifyResource can pick out its download among all resource notifications.
        if (MsgHtml::resolveHeadIcon(member.value(QStringLiteral("photoResId")).toString(), item,
                member.value(QStringLiteral("name")).toString()))
            m_pendingHeadIds.insert(item.headIconResId);
        items.append(item);
    }
    widgetNoticeMember->appendMembers(items);
    m_loadedCount += members.size();
    // With 50 members, batches of 24, 24 and 2 bring the count to 24, 48 and 50; "more" is offered
    // after the first two and not after the third.
    showLoading(false, m_loadedCount < m_totalCount);
}

void CWQNoticeMember::on_btnNoticeRemindCall_clicked()
{
    if (m_remindPending || !isShowing())
        return;
    // Every click would place a call to each unconfirmed member: the user confirms first.
    const QString id = m_noticeUniId;
    CWQNoticeServices::instance()->messageBox(
        this, tr("Call the members who have not confirmed?"), true, this, [this, id] {
            CWQModuleReqNotice* module = notices();
            if (!module || m_remindPending || !isShowing() || id != m_noticeUniId)
                return;
            m_remindPending = true;
            btnNoticeRemindCall->setEnabled(false);
            // Starts the wait for the numbers; remindCall starts it again for the second answer.
            m_remindTimeout->start();
            module->queryNoticeUnconfirmMemberMobile(currentPlat(), m_noticeUniId, kMobileBatch, 0);
        });
}

// The common end for success, failure, timeout and leaving the page. It may run with no remind
// call under way, since stopping an idle timer does nothing.
void CWQNoticeMember::endRemind()
{
    m_remindTimeout->stop();
    m_remindPending = false;
    btnNoticeRemindCall->setEnabled(true);
}

// Second step of the remind call: filters the numbers, chooses what is to be sent and asks for the
// calls. The button stays disabled until that request is answered or times out.
void CWQNoticeMember::remindCall(const QVariantMap& retData)
{
    QStringList mobiles = retData.value(QStringLiteral("mobileList")).toStringList();
    if (CWQBuilder::instance()->getEnableINTRemindCall(currentPlat()) != 1) {
        // Without the international setting, numbers with a "00" prefix other than "0086" are
        // removed: "0044..." goes, while "0086..." and "138..." stay. The loop runs backwards so
        // that removeAt does not shift entries still to be checked.
        for (int i = mobiles.size() - 1; i >= 0; --i) {
            const QString& number = mobiles.at(i);
            if (number.startsWith(QLatin1String("00")) && !number.startsWith(QLatin1String("0086")))
                mobiles.removeAt(i);
        }
    }
    CWQModuleReqNotice* module = notices();
    if (mobiles.isEmpty() || !module) {
        endRemind();
        return;
    }
    // A notice with neither title nor text whose resource is "voice" sends its resource id with
    // type 0. Any other sends text with type 1, the title first and the content only if the title
    // is empty.
    const bool voiceOnly = m_notice.title.isEmpty() && m_notice.content.isEmpty()
        && m_notice.resourceMimeType == QLatin1String("voice");
    const int type = voiceOnly ? 0 : 1;
    const QString content
        = voiceOnly ? m_notice.resId : (m_notice.title.isEmpty() ? m_notice.content : m_notice.title);
    // Restarts the timer, so the second answer gets a full interval and not what the first one
    // left over.
    m_remindTimeout->start();
    module->remindCallRequset(currentPlat(), m_noticeUniId, type, content, mobiles, true);
}

void CWQNoticeMember::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int, const QVariantMap& mapData)
{
    // takeDownloaded is asked last, so notifications for another platform do not touch the set of
    // awaited pictures.
    if (!isShowing() || uPlatId != currentPlat()
        || !CWQNoticeBox::takeDownloaded(m_pendingHeadIds, resID, mapData))
        return;
    widgetNoticeMember->completeResource(resID, mapData);
}

void CWQNoticeMember::slotCheckDisplayRes(const QString& resId, const QString&)
{
    m_pendingHeadIds.insert(resId);
}

// Handles links clicked in the page. Only the scheme "custom" followed directly by a query is
// accepted, and only the id button_morePerson_0 acts: it fetches the next batch, under the same
// guards as any other fetch.
void CWQNoticeMember::slotClickedFromWebkit(const QUrl& str1)
{
    const QString text = str1.toString();
    const int at = text.indexOf(QLatin1String("://?"));
    if (at < 0 || text.left(at) != QLatin1String("custom") || str1.query().isEmpty())
        return;
    if (QUrlQuery(str1).queryItemValue(QStringLiteral("id")) == QLatin1String("button_morePerson_0"))
        onFetchHistoryMsg(0);
}

// Ends the use of the page but keeps the object for the next notice. The timer has to stop too, or
// its message could appear after the user has gone.
void CWQNoticeMember::leave()
{
    m_noticeUniId.clear();
    m_notice = CWQModelNoticeEntity();
    m_batchSize = kBatchSize;
    m_queryPending = false;
    endRemind();
}

void CWQNoticeMember::on_btnBack_clicked()
{
    // Copied first, because leave() clears the id that the detail page needs.
    const QString uniId = m_noticeUniId;
    const int from = m_fromPage;
    leave();
    if (from == FromDetail)
        emit showNoticeDetailRequested(uniId);
    else
        emit showNoticeListRequested();
}

void CWQNoticeMember::on_btnNoticeBack_clicked()
{
    on_btnBack_clicked();
}
