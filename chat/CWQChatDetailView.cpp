#include "chat/CWQChatDetailView.h"

#include "chat/CWQChatEdit.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/ChatLog.h"
#include "chat/MsgHtml.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonCapture.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQContactDB.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

namespace {
QFont paneFont()
{
    QFont font;
    font.setPointSizeF(10.5);
    return font;
}

// The tool row's pictures, drawn here in the pane's grey-blue line style.
QIcon toolIcon(char kind)
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x6b, 0x77, 0x8c), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (kind) {
    case 'f': // a face
        painter.drawEllipse(QRectF(3, 3, 30, 30));
        painter.drawPoint(QPointF(12.5, 14));
        painter.drawPoint(QPointF(23.5, 14));
        painter.drawArc(QRectF(10, 12, 16, 14), 200 * 16, 140 * 16);
        break;
    case 'p': // a picture with a hill and the sun
        painter.drawRoundedRect(QRectF(3, 6, 30, 24), 3, 3);
        painter.drawPolyline(QPolygonF(
            { QPointF(4, 27), QPointF(13, 17), QPointF(20, 24), QPointF(25, 19), QPointF(32, 26) }));
        painter.drawEllipse(QRectF(23, 10, 5, 5));
        break;
    case 'd': // a document with its corner folded
        painter.drawPolygon(
            QPolygonF({ QPointF(7, 3), QPointF(22, 3), QPointF(30, 11), QPointF(30, 33), QPointF(7, 33) }));
        painter.drawPolyline(QPolygonF({ QPointF(22, 3), QPointF(22, 11), QPointF(30, 11) }));
        break;
    default: // the enter-mode arrow
        painter.drawPolyline(QPolygonF({ QPointF(11, 15), QPointF(18, 22), QPointF(25, 15) }));
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

QPushButton* toolButton(QWidget* parent, const char* name, int width, const QString& tip, char icon)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(toolIcon(icon));
    button->setIconSize(QSize(scaledPixels(width), scaledPixels(18)));
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(scaledPixels(width), scaledPixels(18));
    button->setToolTip(tip);
    return button;
}

} // namespace

void Ui::CWQChatDetailView::setupUi(QWidget* pane)
{
    pane->setObjectName(QStringLiteral("CWQChatDetailView"));
    pane->resize(scaledPixels(400), scaledPixels(312));
    verticalLayout_2 = new QVBoxLayout(pane);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Vertical, pane);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    messageView = new MsgShowWidget(splitter, 0);
    messageView->setObjectName(QStringLiteral("messageView"));
    messageView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    messageView->setMinimumHeight(scaledPixels(150));
    splitter->addWidget(messageView);
    layoutWidget = new QWidget(splitter);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    splitter->addWidget(layoutWidget);
    verticalLayout = new QVBoxLayout(layoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, scaledPixels(15), 0, scaledPixels(13));
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(scaledPixels(18));
    horizontalLayout->setContentsMargins(scaledPixels(15), 0, 0, 0);
    btnFace = toolButton(layoutWidget, "btnFace", 18, QObject::tr("Emotion"), 'f');
    btnCapture = new CWQButtonCapture(layoutWidget);
    btnCapture->setObjectName(QStringLiteral("btnCapture"));
    btnCapture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnCapture->setFixedSize(scaledPixels(33), scaledPixels(18));
    btnPicture = toolButton(layoutWidget, "btnPicture", 18, QObject::tr("Picture"), 'p');
    btnFile = toolButton(layoutWidget, "btnFile", 18, QObject::tr("File"), 'd');
    horizontalLayout->addWidget(btnFace);
    horizontalLayout->addWidget(btnCapture);
    horizontalLayout->addWidget(btnPicture);
    horizontalLayout->addWidget(btnFile);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addSpacing(3);
    edtMsg = new CWQChatEdit(layoutWidget);
    edtMsg->setObjectName(QStringLiteral("edtMsg"));
    edtMsg->setMinimumHeight(scaledPixels(60));
    edtMsg->setFont(paneFont());
    edtMsg->setFrameShape(QFrame::NoFrame);
    edtMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtMsg->setAcceptRichText(false);
    verticalLayout->addWidget(edtMsg);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, scaledPixels(13), 0);
    horizontalLayout_2->addStretch();
    lblSentHint = new QLabel(layoutWidget);
    lblSentHint->setObjectName(QStringLiteral("lblSentHint"));
    lblSentHint->setFont(paneFont());
    horizontalLayout_2->addWidget(lblSentHint);
    horizontalLayout_2->addSpacing(scaledPixels(13));
    btnSend = new QPushButton(QObject::tr("Send"), layoutWidget);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setEnabled(false);
    btnSend->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnSend->setFixedSize(scaledPixels(60), scaledPixels(30));
    btnSend->setFont(paneFont());
    horizontalLayout_2->addWidget(btnSend);
    btnEnter = new QPushButton(layoutWidget);
    btnEnter->setObjectName(QStringLiteral("btnEnter"));
    btnEnter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnEnter->setFixedSize(scaledPixels(30), scaledPixels(30));
    btnEnter->setIcon(toolIcon('e'));
    horizontalLayout_2->addWidget(btnEnter);
    verticalLayout->addLayout(horizontalLayout_2);
    verticalLayout_2->addWidget(splitter);
    QMetaObject::connectSlotsByName(pane);
}

CWQModelUserMessage CWQChatDetailView::messageFrom(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<CWQModelUserMessage>())
        return value.value<CWQModelUserMessage>();
    if (value.userType() == qMetaTypeId<CWQModelUserMessage*>() && value.value<CWQModelUserMessage*>())
        return *value.value<CWQModelUserMessage*>();
    CWQModelUserMessage msg;
    msg.fromMap(value.toMap());
    msg.id = value.toMap().value(QStringLiteral("msgId")).toLongLong();
    return msg;
}

CWQChatDetailView::CWQChatDetailView(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    setAcceptDrops(true);
    edtMsg->setAcceptDrops(false);
    messageView->view()->setAcceptDrops(false);
    messageView->setOwnerPane(this);
    connect(edtMsg, &CWQChatEdit::sendKeyPress, this, &CWQChatDetailView::on_btnSend_clicked);
    connect(edtMsg, &CWQChatEdit::pasteKeyPress, this, &CWQChatDetailView::onpasteData);
    connect(
        messageView, &MsgShowWidget::signalMsgStatusTooltip, this, &CWQChatDetailView::signalShowTopToolTip);
    connect(messageView, &MsgShowWidget::signalClickedLink, this, &CWQChatDetailView::slotClickedFromWebkit);
    connect(
        messageView, &MsgShowWidget::signalCheckDisplayResId, this, &CWQChatDetailView::slotCheckDisplayRes);
    connect(messageView, &WebkitWidget::signalWebkitInitFinished, this,
        &CWQChatDetailView::slotWebkitInitFinished);
    for (QWidget* button : { static_cast<QWidget*>(btnFace), static_cast<QWidget*>(btnCapture),
             static_cast<QWidget*>(btnPicture), static_cast<QWidget*>(btnFile),
             static_cast<QWidget*>(btnSend), static_cast<QWidget*>(btnEnter) })
        button->setFocusPolicy(Qt::NoFocus);
    edtMsg->setFocusPolicy(Qt::WheelFocus);
    edtMsg->setFocus();
    updateSendHint();
    edtMsg->installEventFilter(this);
}

CWQChatDetailView::~CWQChatDetailView()
{
    clearPane();
}

quint64 CWQChatDetailView::platId() const
{
    return CWQChatPaneServices::instance()->currentPlatId();
}

void CWQChatDetailView::showTip(const QString& text)
{
    messageView->showTopToolTip(text, QString(), false);
}

void CWQChatDetailView::setChatItem(CWQModelChatItem* item)
{
    // No pending events run here: the page is being built for a row that one of them could
    // remove, and its constructor reads the row after this returns.
    chatItem = item;
    messageView->view()->page()->history()->setMaximumItemCount(0);
    messageView->view()->load(messageView->getIndexUrl());
}

void CWQChatDetailView::slotWebkitInitFinished(bool)
{
    static_cast<void>(connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQChatDetailView::onNotifyResource, Qt::UniqueConnection));
    static_cast<void>(connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQChatDetailView::onNotifyRefresh, Qt::UniqueConnection));
    openingPage = true;
    onFetchHistoryMsg(0);
    static_cast<void>(connect(messageView, &MsgShowWidget::signalNeedMoreHistoryMsg, this,
        &CWQChatDetailView::onFetchHistoryMsg, Qt::UniqueConnection));
    static_cast<void>(connect(messageView, &MsgShowWidget::signalNeedNewerMsgs, this,
        &CWQChatDetailView::onFetchNewerMsgs, Qt::UniqueConnection));
}

int CWQChatDetailView::findMsgInsertPos(const CWQModelUserMessage* msg, int& existIndex) const
{
    existIndex = -1;
    int lo = 0;
    int hi = msgs.size() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const CWQModelUserMessage* e = msgs.at(mid);
        if (e->sendTime == msg->sendTime && e->id == msg->id) {
            existIndex = mid;
            return lo;
        }
        if (quint64(e->sendTime) <= quint64(msg->sendTime))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

int CWQChatDetailView::findMsgIndex(qulonglong id, CWQModelUserMessage** found) const
{
    if (found)
        *found = nullptr;
    for (int i = msgs.size() - 1; i >= 0; --i) {
        if (quint64(msgs.at(i)->id) == id) {
            if (found)
                *found = msgs.at(i);
            return i;
        }
    }
    return -1;
}

const CWQModelUserMessage* CWQChatDetailView::findShownMessage(quint64 msgId) const
{
    CWQModelUserMessage* found = nullptr;
    findMsgIndex(msgId, &found);
    return found;
}

quint64 CWQChatDetailView::applyTimeLabel(MsgShowItem& item, quint64 sendTime, quint64 refTime)
{
    const bool atTheEnd = refTime == 0;
    if (atTheEnd)
        refTime = lastLabelTime;
    const qint64 a = qint64(sendTime / 60000);
    const qint64 b = qint64(refTime / 60000);
    if (qAbs(a - b) >= 2) {
        item.showSendTime = true;
        // The end's label is the one just shown, even when it is earlier: one stamped by a clock
        // that ran ahead (our own message, sent before the server's time replaced it) would
        // otherwise stay the reference, and every later arrival would get a label of its own.
        if (atTheEnd || sendTime > lastLabelTime)
            lastLabelTime = sendTime;
        return sendTime;
    }
    item.showSendTime = false;
    return refTime;
}

void CWQChatDetailView::relabelOnZoneChange()
{
    // A label is made in the zone of its moment: after the zone changed, the labels already
    // shown told the old zone's hours beside the new ones. They all tell the new zone's.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone == labelZone)
        return;
    labelZone = zone;
    for (const CWQModelUserMessage* shown : qAsConst(msgs))
        messageView->setTimeLabel(quint64(shown->id), shown->sendTime);
}

void CWQChatDetailView::prepareMsgItem(MsgShowItem& item, CWQModelUserMessage* msg)
{
    relabelOnZoneChange();
    item.message = msg;
    if (chatItem && chatItem->dialogType == 0) {
        QString name;
        QString photo;
        if (msg->sender == QLatin1String("system")) {
            msg->direction = 10;
        } else {
            // A sender who has left the group, or was not yet in its member table when she
            // wrote, is named from the directory or the contacts; never by the group's id.
            std::unique_ptr<CKLModelConvGroupMember> member(
                CKLConvGroupDB::getMemberByUserUniId(platId(), msg->sender, chatItem->dialogId));
            std::unique_ptr<CKLModelCardBase> card;
            if (!member)
                card.reset(CKLOrganizaionDB::getOrgMemberByUserUniId(platId(), msg->sender));
            if (!member && !card)
                card.reset(CWQContactDB::getContactByUniId(platId(), msg->sender));
            if (member) {
                name = member->name;
                photo = member->photoResId;
            } else if (card) {
                name = card->name;
                photo = card->photoResId;
            }
            if (name.isEmpty())
                name = msg->sender;
        }
        if (MsgHtml::resolveHeadIcon(photo, item, name))
            watchResource(item.headIconResId);
    } else if (chatItem && chatItem->dialogType == 2 && msg->direction == 2
        && msg->sender == QLatin1String("system")) {
        msg->direction = msg->contentType == 20 ? 14 : 10;
    }
    messageView->parseMsgResource(0, item, msg);
}

void CWQChatDetailView::appendShown(CWQModelUserMessage* msg, MsgShowItem& item)
{
    if (messageView->moreNewer)
        showNewest();
    msgs.append(msg);
    messageView->insertMsgBefore(0, item, chatItem, false);
}

int CWQChatDetailView::bubblesMayLeave(const QList<quint64>& outermostFirst, Edge edge) const
{
    // An answer under way would be placed past a gap.
    if (historyPending)
        return 0;
    const bool newest = edge == Edge::Newest;
    QList<const CWQModelUserMessage*> leaving;
    for (const quint64 id : outermostFirst) {
        const CWQModelUserMessage* msg = findShownMessage(id);
        // A message still sending, uploading or under the menu is kept with its bubble.
        if (msg && (quint64(msg->id) == menuMsgId || msg->sendingState == 1 || hasUploads(id)))
            break;
        leaving.append(msg);
    }
    // While a message is under way the page keeps its end: its answer, or its sending again,
    // belongs there.
    if (newest)
        for (const CWQModelUserMessage* msg : msgs)
            if (msg->sendingState == 1 || hasUploads(quint64(msg->id)))
                return 0;
    // Paging asks for what is older than the oldest message kept, or newer than the newest: one
    // that leaves at the same time or beyond it would not come back.
    auto beyond = [newest](quint64 time, quint64 kept) { return newest ? time <= kept : time >= kept; };
    for (bool shrunk = true; shrunk && !leaving.isEmpty();) {
        shrunk = false;
        quint64 kept = newest ? 0 : std::numeric_limits<quint64>::max();
        for (const CWQModelUserMessage* msg : msgs)
            if (!leaving.contains(msg))
                kept = newest ? qMax(kept, quint64(msg->sendTime)) : qMin(kept, quint64(msg->sendTime));
        for (int i = 0; i < leaving.size(); ++i) {
            if (leaving.at(i) && beyond(quint64(leaving.at(i)->sendTime), kept)) {
                leaving.erase(leaving.begin() + i, leaving.end());
                shrunk = true;
                break;
            }
        }
    }
    return leaving.size();
}

void CWQChatDetailView::bubblesLeft(const QList<quint64>& msgIds, Edge edge)
{
    for (const quint64 id : msgIds) {
        const int index = findMsgIndex(id, nullptr);
        if (index >= 0)
            delete msgs.takeAt(index);
    }
    if (edge == Edge::Newest)
        return;
    oldestSendTime = std::numeric_limits<quint64>::max();
    oldestServerId = 0;
    for (const CWQModelUserMessage* msg : msgs)
        noteOldestMsg(msg);
}

bool CWQChatDetailView::hasUploads(quint64 msgId) const
{
    for (const ResourceWaiterRef& waiter : resourceIds)
        if (waiter && waiter->messageId == msgId)
            return true;
    return false;
}

void CWQChatDetailView::showMsg(CWQModelUserMessage* msg, int existIndex, int insertPos)
{
    if (msg->extraValues.value(QStringLiteral("toRemove")).toBool()) {
        if (existIndex < 0)
            return;
        CWQModelUserMessage* shown = msgs.at(existIndex);
        if (menuMsgId == quint64(shown->id))
            closeMessageMenu();
        const bool labelled = messageView->hasTimeLabel(quint64(shown->id));
        messageView->removeMsg(quint64(shown->id));
        msgs.removeAt(existIndex);
        resourceIds.remove(shown->attachmentResId);
        forgetUploadsOf(quint64(shown->id));
        // The caller may have passed the shown record itself; it must not use it afterwards.
        delete shown;
        // The next bubble was within two minutes of the time that goes, and far from the one before.
        if (labelled && existIndex < msgs.size()
            && !messageView->hasTimeLabel(quint64(msgs.at(existIndex)->id)))
            redrawShown(msgs.at(existIndex), true);
        return;
    }
    if (existIndex >= 0) {
        CWQModelUserMessage* shown = msgs.at(existIndex);
        if (shown != msg)
            *shown = *msg;
        redrawShown(shown, messageView->hasTimeLabel(quint64(shown->id)));
        return;
    }
    if (insertPos >= msgs.size() && (messageView->moreNewer || messageView->fullAboveTheEnd())) {
        // Newer than the page's end, which is not the conversation's, or the page is full while
        // the reader reads above its end: the store keeps it until the reader pages down to it.
        if (!messageView->moreNewer)
            messageView->newestLeftThePage();
        newerArrived = true;
        return;
    }
    if (insertPos == 0 && !msgs.isEmpty() && messageView->moreHistory) {
        // Older than the page while older ones are stored: paging brings it in its place. Put at
        // the top, it would stand before a gap that paging from it never fills.
        return;
    }
    auto* copy = new CWQModelUserMessage(*msg);
    MsgShowItem item;
    if (insertPos >= msgs.size())
        applyTimeLabel(item, quint64(copy->sendTime), 0);
    else
        item.showSendTime = needsTimeLabel(insertPos, quint64(copy->sendTime));
    prepareMsgItem(item, copy);
    const quint64 copyId = quint64(copy->id);
    if (insertPos >= msgs.size()) {
        appendShown(copy, item);
    } else {
        // Into the list first: the insertion may trim the page, and the bubbles that leave take
        // their records with them, which moves every index past them.
        const quint64 beforeId = quint64(msgs.at(insertPos)->id);
        msgs.insert(insertPos, copy);
        messageView->insertMsgBefore(beforeId, item, chatItem, false);
    }
    // The page's oldest is where the next history page starts.
    if (!msgs.isEmpty() && quint64(msgs.first()->id) == copyId)
        noteOldestMsg(msgs.first());
}

bool CWQChatDetailView::needsTimeLabel(int insertPos, quint64 sendTime) const
{
    // Compared with the nearest label before the place, not with the newest label: a bubble two
    // minutes or more after its predecessor's minute is past every label before it as well.
    for (int i = insertPos - 1; i >= 0; --i) {
        const CWQModelUserMessage* before = msgs.at(i);
        if (qint64(sendTime / 60000) - qint64(quint64(before->sendTime) / 60000) >= 2)
            return true;
        if (messageView->hasTimeLabel(quint64(before->id)))
            return false;
    }
    // No label before it on the page: the run above hangs from one that left with the oldest
    // bubbles, and the place is within two minutes of all of it. Only the very first is labelled.
    return insertPos == 0;
}

void CWQChatDetailView::redrawShown(CWQModelUserMessage* shown, bool timeLabel)
{
    MsgShowItem item;
    item.showSendTime = timeLabel;
    prepareMsgItem(item, shown);
    messageView->replaceMsg(item, quint64(shown->id), chatItem);
}

void CWQChatDetailView::showSyncMsgs(const QVariantMap& retData)
{
    const QVariantList list = retData.value(QStringLiteral("msgs")).toList();
    for (int i = list.size() - 1; i >= 0; --i) {
        CWQModelUserMessage msg = messageFrom(list.at(i));
        // Deleted from the store by the synchronisation: the bubble goes too, and one not
        // shown is not brought in.
        if (msg.syncAction == WQ::SYNC_CMD_ACTION_DEL)
            msg.extraValues.insert(QStringLiteral("toRemove"), true);
        int existIndex = -1;
        const int pos = findMsgInsertPos(&msg, existIndex);
        if (existIndex < 0)
            existIndex = findMsgIndex(quint64(msg.id), nullptr);
        showMsg(&msg, existIndex, pos);
    }
}

void CWQChatDetailView::onFetchHistoryMsg(int)
{
    if (historyPending || !chatItem)
        return;
    historyPending = true;
    messageView->showHistoryLoading(true, false);
    messageView->moreHistory = true;
    messageView->recoverResponseWheelEventForMoreHistoryMsg();
    CKLUserMessageDB::getHistoryMsgsAsync(platId(), chatItem->dialogId,
        qint64(qMin<quint64>(oldestSendTime, quint64(std::numeric_limits<qint64>::max()))));
}

void CWQChatDetailView::onFetchNewerMsgs()
{
    if (historyPending || !chatItem || msgs.isEmpty() || !messageView->moreNewer)
        return;
    historyPending = true;
    newerArrived = false;
    CKLUserMessageDB::getHistoryMsgsAsync(platId(), chatItem->dialogId, msgs.last()->sendTime, true);
}

void CWQChatDetailView::showNewerMsgs(const QVariantMap& retData)
{
    historyPending = false;
    if (!messageView->moreNewer || msgs.isEmpty())
        return;
    const quint64 newest = quint64(msgs.last()->sendTime);
    QVector<MsgShowItem> items;
    quint64 ref = newest;
    for (const QVariant& value : retData.value(QStringLiteral("msgs")).toList()) {
        const CWQModelUserMessage msg = messageFrom(value);
        if (quint64(msg.sendTime) < newest || findMsgIndex(quint64(msg.id), nullptr) >= 0)
            continue;
        auto* copy = new CWQModelUserMessage(msg);
        MsgShowItem item;
        ref = applyTimeLabel(item, quint64(copy->sendTime), ref);
        prepareMsgItem(item, copy);
        msgs.append(copy);
        items.append(item);
    }
    if (!items.isEmpty())
        messageView->appendMsgs(items, chatItem);
    if (!retData.value(QStringLiteral("hasNewer")).toBool()) {
        // One that arrived while the page was read may not be in it.
        if (newerArrived) {
            onFetchNewerMsgs();
            return;
        }
        messageView->moreNewer = false;
    }
    messageView->recoverResponseWheelEventForMoreHistoryMsg();
    messageView->keepBubbleWindow(MsgShowWidget::Edge::Oldest);
}

void CWQChatDetailView::showNewest()
{
    closeMessageMenu();
    messageView->clearBody();
    qDeleteAll(msgs);
    msgs.clear();
    oldestSendTime = std::numeric_limits<quint64>::max();
    oldestServerId = 0;
    lastLabelTime = 0;
    messageView->moreNewer = false;
    newerArrived = false;
    openingPage = true;
    if (historyPending)
        reloadWhenAnswered = true;
    else
        onFetchHistoryMsg(0);
}

void CWQChatDetailView::closeMessageMenu()
{
    menuMsgId = 0;
    if (menuWidget)
        menuWidget->close();
    menuWidget = nullptr;
}

bool CWQChatDetailView::answerBeforeNewest()
{
    if (!reloadWhenAnswered)
        return false;
    reloadWhenAnswered = false;
    historyPending = false;
    onFetchHistoryMsg(0);
    return true;
}

void CWQChatDetailView::finishHistory(bool hasMore)
{
    openingPage = false;
    messageView->showHistoryLoading(false, hasMore);
    messageView->moreHistory = hasMore;
    if (hasMore)
        messageView->recoverResponseWheelEventForMoreHistoryMsg();
    historyPending = false;
}

bool CWQChatDetailView::noteOldestMsg(const CWQModelUserMessage* msg)
{
    if (quint64(msg->sendTime) < oldestSendTime)
        oldestSendTime = quint64(msg->sendTime);
    if (msg->serverId != 0) {
        if (oldestServerId == 0 || quint64(msg->serverId) < oldestServerId)
            oldestServerId = quint64(msg->serverId);
        return true;
    }
    return false;
}

void CWQChatDetailView::showHistoryMsgs(const QVariantMap& retData, bool hasMore, bool askServer)
{
    const QVariantList batch = retData.value(QStringLiteral("msgs")).toList();
    const int n = batch.size();
    const int reqCount = retData.value(QStringLiteral("reqCount")).toInt();
    // A server page tells by its own count and oldest id whether and where older ones follow:
    // the messages the user deleted here are not among its records.
    const int pageCount
        = retData.contains(QStringLiteral("count")) ? retData.value(QStringLiteral("count")).toInt() : n;
    if (!hasMore && pageCount == reqCount)
        hasMore = true;
    const quint64 serverIdBefore = oldestServerId;
    const quint64 pageOldest = retData.value(QStringLiteral("oldestServerId")).toULongLong();
    if (pageOldest != 0 && (oldestServerId == 0 || pageOldest < oldestServerId))
        oldestServerId = pageOldest;
    if (n <= 0 && askServer) {
        CWQChatPaneServices::instance()->queryMessagesHistory(
            platId(), chatItem->dialogId, oldestServerId, reqCount);
        return;
    }
    if (n > 0 && !chatItem->isStored) {
        chatItem->isStored = 1;
        CWQChatListDB::addChatItem(
            platId(), chatItem->dialogId, chatItem->dialogType, chatItem->name, chatItem->headerResId);
        CWQChatPaneServices::instance()->requestChatItem(chatItem->dialogId);
    }
    // What is newer than the oldest shown is on the page or past it. One of the oldest's own
    // time is kept (the guard below drops it when shown): the next store page asks for older
    // than that time and would never bring it.
    int start = 0;
    if (!msgs.isEmpty()) {
        const quint64 oldest = quint64(msgs.first()->sendTime);
        while (start < n && quint64(messageFrom(batch.at(start)).sendTime) > oldest)
            ++start;
    }
    QVector<MsgShowItem> items;
    QList<CWQModelUserMessage*> added;
    quint64 ref = lastLabelTime;
    for (int i = n - 1; i >= start; --i) {
        const CWQModelUserMessage stored = messageFrom(batch.at(i));
        // Shown already at the end, sent again since: the store keeps its old time until the
        // server answers. Paging goes on past it.
        if (stored.id != 0 && findMsgIndex(quint64(stored.id), nullptr) >= 0) {
            noteOldestMsg(&stored);
            continue;
        }
        auto* copy = new CWQModelUserMessage(stored);
        if (copy->sendingState == 1)
            copy->sendingState = -2;
        added.append(copy);
        MsgShowItem item;
        ref = applyTimeLabel(item, quint64(copy->sendTime), ref);
        prepareMsgItem(item, copy);
        items.append(item);
    }
    if (added.isEmpty()) {
        // A server page that showed nothing but goes on: the next one follows without
        // waiting for the user, who saw nothing come.
        if (!askServer && hasMore && oldestServerId != serverIdBefore) {
            CWQChatPaneServices::instance()->queryMessagesHistory(
                platId(), chatItem->dialogId, oldestServerId, reqCount);
            return;
        }
        finishHistory(hasMore);
        return;
    }
    for (int i = 0; i < added.size(); ++i)
        msgs.insert(i, added.at(i));
    const bool stayAtEnd = openingPage && messageView->atEnd();
    messageView->prependMsgs(items, chatItem);
    if (stayAtEnd)
        messageView->scrollToEnd(true);
    for (const CWQModelUserMessage* msg : added)
        if (noteOldestMsg(msg))
            break;
    finishHistory(hasMore);
    messageView->keepBubbleWindow(MsgShowWidget::Edge::Newest);
}

void CWQChatDetailView::watchResource(const QString& id)
{
    if (!id.isEmpty() && !resourceIds.contains(id))
        resourceIds.insert(id, ResourceWaiterRef::create());
}

void CWQChatDetailView::slotCheckDisplayRes(const QString& resId, qulonglong)
{
    watchResource(resId);
}

void CWQChatDetailView::forgetUploadsOf(quint64 msgId)
{
    for (auto it = resourceIds.begin(); it != resourceIds.end();) {
        if (it.value() && it.value()->messageId == msgId)
            it = resourceIds.erase(it);
        else
            ++it;
    }
}

void CWQChatDetailView::clearPane()
{
    const quint64 uPlatId = platId();
    for (auto it = resourceIds.cbegin(); it != resourceIds.cend(); ++it)
        CWQChatPaneServices::instance()->cancelTransfer(uPlatId, it.key());
    resourceIds.clear();
    delete groupSelf;
    groupSelf = nullptr;
    qDeleteAll(msgs);
    msgs.clear();
}
