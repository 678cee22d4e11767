/*
 * Runs the page of a single notice: it builds the widgets, draws the notice into a web view and
 * turns clicks into server requests. setNoticeDetail stores a counted handle to the record and
 * waits for the web index, then renderShown draws the local data and asks for the detail and the
 * first replies. Answers come back later through onNotifyRefresh, which matches them to the shown
 * notice by platform and notice id before changing the record, the buttons or the page. Two
 * cursors mark the oldest and newest replies loaded, and the seen counters remember what the page
 * last took in. Leaving the page clears the handle and id, so answers that arrive afterwards are
 * dropped.
 */
#include "notices/CWQNoticeDetail.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeDetailShowWidget.h"

#include "chat/CWQChatEdit.h"
#include "chat/MsgHtml.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQModuleReqNotice.h"
#include "records/NoticeRecords.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

namespace {

CWQNoticeServices* services()
{
    return CWQNoticeServices::instance();
}

// Counted in QString units after trimming. The editor cuts longer text as it is typed or pasted,
// so on_btnReply_clicked needs no length check of its own.
constexpr int kReplyLimit = 8000;

// An empty size leaves the button to its layout: QSize() is -1 by -1, so btnNoticeBack grows with
// its translated text, while QSize(9, 16) is scaled and fixed.
QPushButton* button(QWidget* parent, const char* name, QSize size)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    if (!size.isEmpty())
        b->setFixedSize(scaledPixels(size.width()), scaledPixels(size.height()));
    // Inside a dialog an auto-default button could be pressed by Enter, which here belongs to the
    // reply editor.
    b->setAutoDefault(false);
    return b;
}

QFont pointFont(QFont font, qreal points)
{
    font.setPointSizeF(points);
    return font;
}

// A free function has no tr(), so the class name is given as translation context to find the text
// beside the page's other strings. The constructor and eventFilter both use it.
QString placeholderText()
{
    return QCoreApplication::translate("CWQNoticeDetail", "please enter your reply here...");
}

} // namespace

// Object names matter as much as the layout: connectSlotsByName pairs btnReply with
// on_btnReply_clicked, and so on, so renaming an object silently cuts its slot off. The names are
// also there for style sheets to select by.
void Ui::CWQNoticeDetail::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQNoticeDetail"));
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    noticeDeatailWidgetTop = new QWidget(page);
    noticeDeatailWidgetTop->setObjectName(QStringLiteral("noticeDeatailWidgetTop"));
    noticeDeatailWidgetTop->setAttribute(Qt::WA_StyledBackground);
    noticeDeatailWidgetTop->setFixedHeight(scaledPixels(60));
    auto* top = new QHBoxLayout(noticeDeatailWidgetTop);
    top->setObjectName(QStringLiteral("horizontalLayout_4"));
    top->setSpacing(0);
    top->setContentsMargins(scaledPixels(10), 0, scaledPixels(20), 0);
    btnBack = button(noticeDeatailWidgetTop, "btnBack", QSize(9, 16));
    btnNoticeBack = button(noticeDeatailWidgetTop, "btnNoticeBack", QSize());
    btnNoticeBack->setFont(pointFont(btnNoticeBack->font(), 10.5));
    btnNoticeBack->setCursor(Qt::PointingHandCursor);
    lblNoticeDetail = new QLabel(noticeDeatailWidgetTop);
    lblNoticeDetail->setObjectName(QStringLiteral("lblNoticeDetail"));
    lblNoticeDetail->setFont(pointFont(lblNoticeDetail->font(), 10.5));
    lblNoticeDetail->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scaledPixels(20));
    btnNoticeDelete = button(noticeDeatailWidgetTop, "btnNoticeDelete", QSize(18, 18));
    btnNoticeTerminate = button(noticeDeatailWidgetTop, "btnNoticeTerminate", QSize(18, 18));
    btnNoticeShare = button(noticeDeatailWidgetTop, "btnNoticeShare", QSize(18, 18));
    buttons->addWidget(btnNoticeDelete);
    buttons->addWidget(btnNoticeTerminate);
    buttons->addWidget(btnNoticeShare);
    top->addWidget(btnBack);
    top->addSpacing(scaledPixels(10));
    top->addWidget(btnNoticeBack);
    top->addStretch();
    top->addWidget(lblNoticeDetail);
    top->addStretch();
    top->addLayout(buttons);
    verticalLayout->addWidget(noticeDeatailWidgetTop);

    noticeDetailShowWidget = new NoticeDetailShowWidget(page);
    noticeDetailShowWidget->setObjectName(QStringLiteral("noticeDetailShowWidget"));
    // The stretch of 1 gives the web view all the height that the fixed title bar and the bottom
    // bar leave over.
    verticalLayout->addWidget(noticeDetailShowWidget, 1);

    noticeReplyWidget = new QWidget(page);
    noticeReplyWidget->setObjectName(QStringLiteral("noticeReplyWidget"));
    noticeReplyWidget->setAttribute(Qt::WA_StyledBackground);
    noticeReplyWidget->setFixedHeight(scaledPixels(45));
    noticeReplyWidget->setFont(pointFont(noticeReplyWidget->font(), 10.5));
    auto* reply = new QHBoxLayout(noticeReplyWidget);
    reply->setSpacing(scaledPixels(10));
    reply->setContentsMargins(scaledPixels(10), 0, scaledPixels(10), 0);
    teReply = new CWQChatEdit(noticeReplyWidget);
    teReply->setObjectName(QStringLiteral("teReply"));
    teReply->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    teReply->setFixedHeight(scaledPixels(28));
    btnReply = button(noticeReplyWidget, "btnReply", QSize(50, 28));
    btnReply->setFont(pointFont(btnReply->font(), 10.5));
    reply->addWidget(teReply);
    reply->addWidget(btnReply);
    verticalLayout->addWidget(noticeReplyWidget);

    // Shares the bottom of the page with noticeReplyWidget. Both are created, and updateButtons
    // shows one and hides the other.
    noticeConfirmReplyWidget = new QWidget(page);
    noticeConfirmReplyWidget->setObjectName(QStringLiteral("noticeConfirmReplyWidget"));
    noticeConfirmReplyWidget->setAttribute(Qt::WA_StyledBackground);
    noticeConfirmReplyWidget->setFixedHeight(scaledPixels(45));
    auto* confirm = new QHBoxLayout(noticeConfirmReplyWidget);
    confirm->setSpacing(0);
    confirm->setContentsMargins(0, 0, 0, 0);
    btnConfirm = button(noticeConfirmReplyWidget, "btnConfirm", QSize(200, 30));
    btnConfirm->setFont(pointFont(btnConfirm->font(), 10.5));
    confirm->addWidget(btnConfirm, 0, Qt::AlignCenter);
    verticalLayout->addWidget(noticeConfirmReplyWidget);
}

CWQNoticeDetail::CWQNoticeDetail(CWQNoticeChat* owner, QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQNoticeDetail)
    , owner(owner)
{
    ui->setupUi(this);
    ui->btnNoticeBack->setText(tr("Back"));
    ui->lblNoticeDetail->setText(tr("Notice Detail"));
    ui->btnNoticeDelete->setToolTip(tr("Notice Delete"));
    ui->btnNoticeTerminate->setToolTip(tr("Notice Terminate"));
    ui->btnNoticeShare->setToolTip(tr("Notice Share"));
    ui->btnReply->setText(tr("Reply"));
    ui->teReply->setPlaceholderText(placeholderText());
    ui->teReply->setAcceptRichText(false);
    ui->teReply->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->teReply->installEventFilter(this);
    ui->btnReply->setProperty("status", QStringLiteral("2"));
    // Must follow setupUi, since it looks up existing children by object name. It already connects
    // the on_..._clicked slots and on_teReply_textChanged; a further connect for the same signal
    // would run the slot twice. The connects below are for signals whose slots do not follow that
    // naming pattern, or for a second trigger such as the send key.
    QMetaObject::connectSlotsByName(this);
    connect(ui->teReply, &CWQChatEdit::sendKeyPress, this, &CWQNoticeDetail::on_btnReply_clicked);
    connect(ui->teReply, &CWQChatEdit::pasteKeyPress, this, &CWQNoticeDetail::onPasteData);
    NoticeDetailShowWidget* view = ui->noticeDetailShowWidget;
    connect(view, &NoticeShowWidget::signalCheckDisplayResId, this, &CWQNoticeDetail::slotCheckDisplayRes);
    connect(view, &NoticeShowWidget::signalClickedLink, this, &CWQNoticeDetail::slotClickedFromWebkit);
    connect(view, &WebkitWidget::signalWebkitInitFinished, this, &CWQNoticeDetail::slotAllWebkitInitFinished);
    connect(view, &WebkitWidget::signalSingleClickedForHeadIcon1, this,
        &CWQNoticeDetail::slotSingleClickedForHeadIcon1);
    // A limit of zero keeps the web view from storing pages it could go back to. It is set before
    // the index loads.
    view->view()->page()->history()->setMaximumItemCount(0);
    view->loadIndex();
    connect(view, &NoticeShowWidget::signalNeedMoreHistoryMsg, this, &CWQNoticeDetail::slotAllFetchHistory);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQNoticeDetail::onNotifyResource);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQNoticeDetail::onNotifyRefresh);
    // No notice is set yet, so this hides Delete, Terminate and the confirm bar and shows the
    // reply bar.
    updateButtons();
}

CWQNoticeDetail::~CWQNoticeDetail()
{
    delete ui;
}

NoticeDetailShowWidget* CWQNoticeDetail::webPage() const
{
    return ui->noticeDetailShowWidget;
}

// Carries the notice without a resolved head icon, which is enough for calls that update parts of
// a page already drawn. headItem is the one to use for drawing the whole notice.
NoticeShowItem CWQNoticeDetail::shownItem() const
{
    NoticeShowItem item;
    item.notice = shown;
    return item;
}

// The creator may be null; empty strings then go to resolveHeadIcon, which fills the icon fields
// of the item.
NoticeShowItem CWQNoticeDetail::headItem(const NoticeHandle& record)
{
    NoticeShowItem item;
    item.notice = record;
    const CWQModelNoticeMember* creator = record->creatorMember;
    MsgHtml::resolveHeadIcon(
        creator ? creator->photoResId : QString(), item, creator ? creator->name : QString());
    watchResource(item);
    return item;
}

// A path starting with qrc is a picture built into the program. When the item names a resource id
// as well, the real picture is still to come, so its id is noted for awaits(). Being a set,
// awaited holds one entry however many replies share the same picture.
void CWQNoticeDetail::watchResource(const NoticeShowItem& item)
{
    if (!item.headIconResId.isEmpty() && item.headIconPath.startsWith(QLatin1String("qrc")))
        awaited.insert(item.headIconResId);
}

// Records the state the page has taken in, as the baseline for onSynch. The record may be shared
// with the list and already updated by it, so comparing the entity before and after updateFrom
// could miss a change; comparing it with these copies does not.
void CWQNoticeDetail::saveCounters()
{
    if (!shown)
        return;
    const CWQModelNoticeEntity* e = shown->noticeEntity;
    seenSelfStatus = e->selfMemberStatus;
    seenStatus = e->status;
    seenConfirmCount = e->confirmCount;
    seenReplyCount = e->replyCount;
}

// A null handle or one without an entity is ignored, and with keepIfSame a second click on the
// shown notice leaves the page and its loaded replies alone. Otherwise the cursors, questions and
// replies start afresh, so the next topics are appended as a new form and the next reply page is
// asked for from cursor 0.
void CWQNoticeDetail::setNoticeDetail(const NoticeHandle& detail, bool keepIfSame, bool local)
{
    if (!detail || !detail->noticeEntity || (detail == shown && keepIfSame))
        return;
    shown = detail;
    noticeId = detail->noticeEntity->noticeUniId;
    olderCursor = 0;
    newerCursor = 0;
    saveCounters();
    questions.clear();
    replies.clear();
    updateButtons();
    // True lets onDetail fill the record from the server's answer and draw the page again.
    // renderShown reads shown when it runs, so if two notices are set before the index has loaded,
    // the later one is drawn.
    notLocal = local;
    // The page exists at once (a second click finds it) and fills once its index has loaded.
    webPage()->whenIndexLoaded([this] { renderShown(); });
}

// Draws what the record holds now and leaves the questions to the detail answer. It may run after
// the page was left, hence the check on shown.
void CWQNoticeDetail::renderShown()
{
    if (!shown)
        return;
    NoticeDetailShowWidget* view = webPage();
    view->clearBody();
    // Searching for an empty string clears the highlighting left by an earlier search.
    view->view()->findText(QString());
    NoticeShowItem item = headItem(shown);
    view->renderNoticeDetail(item);
    if (CWQModuleReqNotice* notices = services()->notice())
        notices->queryNoticeDetail(services()->currentPlatId(), noticeId);
    // A request for the previous notice may still be out, and its answer will be dropped by the id
    // check without clearing this flag. Left set, it would make fetchOlderReplies return at once
    // and the new notice would show no replies.
    olderPending = false;
    // The "more replies" link only where replies exist: their first page decides on it.
    const bool replied = shown->noticeEntity->replyCount > 0;
    view->showHistoryLoading(false, replied);
    view->moreHistory = true;
    view->recoverResponseWheelEventForMoreHistoryMsg();
    if (replied)
        fetchOlderReplies();
}

// Derives everything from the record, so it has to be called after each change to the entity. The
// confirm bar replaces the reply bar while selfMemberStatus is 0 and the notice is not closed
// (status 2). Terminate needs an open notice (status 0) with questions and the current user as its
// creator; Delete needs just the creator.
void CWQNoticeDetail::updateButtons()
{
    const CWQModelNoticeEntity* e = shown ? shown->noticeEntity : nullptr;
    const bool confirming = e && e->selfMemberStatus == 0 && e->status != 2;
    ui->noticeConfirmReplyWidget->setVisible(confirming);
    ui->noticeReplyWidget->setVisible(!confirming);
    if (confirming) {
        ui->btnConfirm->setEnabled(true);
        ui->btnConfirm->setText(e->topicCount > 0 ? tr("Confirm and submit") : tr("Confirm and reply"));
        if (!ui->btnConfirm->isEnabled())
            ui->btnConfirm->setText(tr("Confirming..."));
    }
    const bool mine = e && e->creatorUniId == services()->currentUserUniId();
    ui->btnNoticeTerminate->setVisible(e && e->status == 0 && e->topicCount > 0 && mine);
    ui->btnNoticeDelete->setVisible(mine);
    ui->btnNoticeShare->setVisible(true);
}

bool CWQNoticeDetail::checkOnline()
{
    if (services()->isOnline())
        return true;
    services()->messageBox(this, tr("You are offline now, please retry later."), false);
    return false;
}

void CWQNoticeDetail::forget()
{
    shown.clear();
    noticeId.clear();
}

// Passes an empty handle, unlike on_btnBack_clicked, which gives the list the notice that was
// shown.
void CWQNoticeDetail::leaveForList()
{
    owner->showNoticeList(NoticeHandle());
    forget();
}

void CWQNoticeDetail::tellAndLeave(const QString& text)
{
    // The page leaves once the box is answered, unless it has moved on to another notice.
    const QString id = noticeId;
    services()->messageBox(this, text, false, this, [this, id] {
        if (shown && noticeId == id)
            leaveForList();
    });
}

// True means a successful answer for the shown notice. An answer for another notice gives false
// without a word, so callers that undo something on failure compare the id themselves. The offline
// code and an empty description show no box. Code 30021201 closes the page either way: after the
// box when there is a text, at once when there is none.
bool CWQNoticeDetail::checkResult(int statCode, const QString& statDesc, const QVariantMap& retData)
{
    if (retData.value(QStringLiteral("noticeUniId")).toString() != noticeId)
        return false;
    if (statCode == 0)
        return true;
    const bool told = statCode != WQ::PTCLSTATECODE_OFFLINE && !statDesc.isEmpty();
    if (statCode == 30021201 && told)
        tellAndLeave(statDesc);
    else if (statCode == 30021201)
        leaveForList();
    else if (told)
        services()->messageBox(this, statDesc, false);
    return false;
}

// Asks for up to pageSize replies beyond olderCursor, where 0 stands for the first page.
// olderPending allows one such request at a time, so repeated scrolling does not ask for the same
// page twice; onReplyPage clears it on success, failure and an empty page.
void CWQNoticeDetail::fetchOlderReplies()
{
    if (olderPending || !shown)
        return;
    olderPending = true;
    NoticeDetailShowWidget* view = webPage();
    view->showHistoryLoading(true, false);
    view->moreHistory = true;
    view->recoverResponseWheelEventForMoreHistoryMsg();
    if (CWQModuleReqNotice* notices = services()->notice())
        notices->queryNoticeReply(
            services()->currentPlatId(), noticeId, pageSize, olderCursor, QStringLiteral("pre"));
}

void CWQNoticeDetail::slotAllFetchHistory(int)
{
    if (shown && shown->noticeEntity->replyCount > 0)
        fetchOlderReplies();
}

void CWQNoticeDetail::slotAllWebkitInitFinished(bool) { }

// Confirming, answering, managing.

void CWQNoticeDetail::on_btnConfirm_clicked()
{
    if (!shown || !checkOnline())
        return;
    // A notice with questions is confirmed by sending its answers; one without is confirmed by
    // operation 0. The button stays disabled while the request is out, and onNotifyRefresh enables
    // it again if the server refuses.
    if (shown->noticeEntity->topicCount > 0) {
        if (submitAnswers())
            ui->btnConfirm->setEnabled(false);
        return;
    }
    if (CWQModuleReqNotice* notices = services()->notice())
        notices->manageNotice(services()->currentPlatId(), noticeId, 0);
    ui->btnConfirm->setEnabled(false);
}

// Checks the answers in order and stops at the first bad one with its number, counted from 1 as
// the user sees it. False means nothing was sent and the button may stay enabled.
bool CWQNoticeDetail::submitAnswers()
{
    QList<NoticeTopicRecordAnswser> answers;
    webPage()->collectAnswers(*shown, answers);
    // Holds raw pointers that belong to this method until joinNotice takes the list. Every other
    // way out has to delete them, which is why the early returns go through drop().
    LIST_NOTICETOPIC_RECORD records;
    auto drop = [&records] {
        qDeleteAll(records);
        return false;
    };
    for (int n = 1; n <= answers.size(); ++n) {
        const NoticeTopicRecordAnswser& answer = answers.at(n - 1);
        if (answer.type == 0) {
            if (answer.content.isEmpty()) {
                services()->messageBox(this, tr("Please fill question ") + QString::number(n), false);
                return drop();
            }
            auto* record = new CWQModelNoticeTopicRecord;
            record->topicId = answer.topicId;
            record->content = answer.content;
            records.append(record);
        } else if (answer.type == 1) {
            // At least one option and at most voteLimit: with a limit of 2, one or two ticks pass,
            // while none or three are sent back to the user.
            if (answer.checkOptionIdList.isEmpty() || answer.checkOptionIdList.size() > answer.voteLimit) {
                services()->messageBox(
                    this, tr("Please change reselect question ") + QString::number(n), false);
                return drop();
            }
            auto* record = new CWQModelNoticeTopicRecord;
            record->topicId = answer.topicId;
            record->checkOptionIdList = answer.checkOptionIdList;
            records.append(record);
        }
    }
    if (CWQModuleReqNotice* notices = services()->notice())
        notices->joinNotice(services()->currentPlatId(), noticeId, records);
    else
        qDeleteAll(records);
    return true;
}

// True tells the caller to stop: status 1 marks a deleted notice, and the page leaves once the
// user has answered the box.
bool CWQNoticeDetail::refuseDeleted()
{
    if (shown->noticeEntity->status != 1)
        return false;
    tellAndLeave(tr("The notice has been deleted."));
    return true;
}

// Operation 1 terminates and 2 deletes. The request is sent from the callback of the question box,
// by which time the page may show another notice or none; comparing the captured id keeps the
// answer from acting on the wrong one.
void CWQNoticeDetail::manage(const QString& question, int operation)
{
    if (!shown || !checkOnline() || refuseDeleted())
        return;
    const QString id = noticeId;
    services()->messageBox(this, question, true, this, [this, id, operation] {
        if (!shown || id != noticeId)
            return;
        if (CWQModuleReqNotice* notices = services()->notice())
            notices->manageNotice(services()->currentPlatId(), id, operation);
    });
}

void CWQNoticeDetail::on_btnNoticeDelete_clicked()
{
    manage(tr("Delete this notice?"), 2);
}

void CWQNoticeDetail::on_btnNoticeTerminate_clicked()
{
    manage(tr("Terminate this survey?"), 1);
}

void CWQNoticeDetail::on_btnNoticeShare_clicked()
{
    if (!shown || refuseDeleted())
        return;
    services()->forwardNotice(this, shown->noticeEntity->noticeId, noticeId);
}

// Replies.

void CWQNoticeDetail::on_teReply_textChanged()
{
    QString text = ui->teReply->toPlainText().trimmed();
    if (text.size() > kReplyLimit) {
        text = text.left(kReplyLimit);
        // Setting the text emits textChanged and so enters this slot again, one level deep: the
        // inner call sees at most kReplyLimit characters and does not cut. The cursor is then put
        // back at the end, since setPlainText moves it to the start.
        ui->teReply->setPlainText(text);
        QTextCursor cursor = ui->teReply->textCursor();
        cursor.setPosition(kReplyLimit);
        ui->teReply->setTextCursor(cursor);
    }
    // The editor grows with its text up to 60 scaled pixels, then scrolls and is moved to the
    // bottom so that the line being typed stays in view. The bar around it keeps 15 more than the
    // text: 28 gives 43, and the cap of 60 gives 75.
    const int height = int(ui->teReply->document()->size().height());
    if (height > scaledPixels(60)) {
        ui->teReply->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ui->teReply->setFixedHeight(scaledPixels(60));
        ui->teReply->verticalScrollBar()->setValue(height - scaledPixels(60));
        ui->noticeReplyWidget->setFixedHeight(scaledPixels(75));
    } else {
        ui->teReply->setFixedHeight(height + 2 * ui->teReply->frameWidth());
        ui->noticeReplyWidget->setFixedHeight(height + scaledPixels(15));
    }
    // The style sheet can select on this property: "2" for an empty editor, "1" when there is
    // something to send. Qt does not restyle a widget when a dynamic property changes, so unpolish
    // and polish force it.
    ui->btnReply->setProperty("status", text.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
    ui->btnReply->style()->unpolish(ui->btnReply);
    ui->btnReply->style()->polish(ui->btnReply);
}

// Runs for the button and for the editor's send key. The reply is not drawn here but when
// NOTIFY_REFRESH_REPLY_NOTICE reports success.
void CWQNoticeDetail::on_btnReply_clicked()
{
    const QString text = ui->teReply->toPlainText().trimmed();
    if (text.isEmpty() || !shown || !checkOnline())
        return;
    // Sent as typed: the page shows replies as stored, so nothing is doubled on the way.
    if (CWQModuleReqNotice* notices = services()->notice())
        notices->replyNotice(services()->currentPlatId(), noticeId, text);
    // Clearing emits textChanged, which also shrinks the editor and sets the button back to its
    // empty state.
    ui->teReply->clear();
}

// Takes the clipboard's plain text, so formatting and pictures do not get into a reply.
void CWQNoticeDetail::onPasteData()
{
    ui->teReply->insertPlainText(QApplication::clipboard()->text());
}

bool CWQNoticeDetail::eventFilter(QObject* watched, QEvent* event)
{
    // Hides the hint while the editor has focus and restores it if nothing but blanks was left.
    // The event still goes on to the base class, so the editor's own focus handling is untouched.
    if (watched == ui->teReply) {
        if (event->type() == QEvent::FocusIn)
            ui->teReply->setPlaceholderText(QString());
        else if (event->type() == QEvent::FocusOut && ui->teReply->toPlainText().trimmed().isEmpty())
            ui->teReply->setPlaceholderText(placeholderText());
    }
    return CWQWidget::eventFilter(watched, event);
}

void CWQNoticeDetail::on_btnBack_clicked()
{
    // Has to come before forget(), which clears the handle passed here.
    owner->showNoticeList(shown);
    forget();
}

void CWQNoticeDetail::on_btnNoticeBack_clicked()
{
    on_btnBack_clicked();
}

// Results.

bool CWQNoticeDetail::showTopics(const QVariantMap& retData)
{
    const QVariantList maps = retData.value(QStringLiteral("topicList")).toList();
    if (maps.isEmpty())
        return false;
    const bool had = !questions.isEmpty();
    questions.clear();
    for (const QVariant& map : maps) {
        NoticeTopicHandle topic(new CWQModelNoticeTopic);
        topic->fromMap(map.toMap());
        questions.append(topic);
    }
    const NoticeShowItem item = shownItem();
    if (had)
        webPage()->replaceQuestionForm(item, questions);
    else
        webPage()->appendQuestionForm(item, questions);
    return true;
}

// Drops answers when no notice is shown or they belong to another platform id. The item below
// holds its own handle to the notice, so the entity pointer stays valid in this call even if a
// case leaves the page and clears shown.
void CWQNoticeDetail::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (!shown || uPlatId != services()->currentPlatId())
        return;
    const NoticeShowItem item = shownItem();
    CWQModelNoticeEntity* e = shown->noticeEntity;
    auto entityOf
        = [&retData] { return retData.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>(); };
    switch (type) {
    case WQNR::NOTIFY_REFRESH_SYNCH_NOTICE:
        if (statCode == 0)
            onSynch(retData);
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL:
        if (checkResult(statCode, statDesc, retData))
            onDetail(retData);
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_NOTICE_REPLY:
        // The id is compared before checkResult because a false from it could also mean another
        // notice's answer, and onReplyPage would then end the loading state of a request still out
        // for this one.
        if (retData.value(QStringLiteral("noticeUniId")).toString() == noticeId)
            onReplyPage(retData, checkResult(statCode, statDesc, retData));
        break;
    case WQNR::NOTIFY_REFRESH_MANAGE_NOTICE: {
        const int operation = retData.value(QStringLiteral("operationType")).toInt();
        if (!checkResult(statCode, statDesc, retData)) {
            // A refused confirmation may be tried again.
            if (operation == 0 && retData.value(QStringLiteral("noticeUniId")).toString() == noticeId)
                ui->btnConfirm->setEnabled(true);
            break;
        }
        // Anything but confirming (0) or terminating (1), such as a successful delete, leaves no
        // notice to show.
        if (operation != 0 && operation != 1) {
            leaveForList();
            break;
        }
        e->updateFrom(entityOf());
        updateButtons();
        if (operation == 1) {
            webPage()->updateClosedState(item);
            if (e->selfMemberStatus == 0 && !questions.isEmpty())
                webPage()->replaceQuestionForm(item, questions);
        } else {
            webPage()->updateConfirmedCount(item);
        }
        // Moves the baseline along, so that a later synch carrying the same change does not redraw
        // it.
        saveCounters();
        break;
    }
    case WQNR::NOTIFY_REFRESH_JOIN_NOTICE:
        if (!checkResult(statCode, statDesc, retData)) {
            // Refused answers may be corrected and sent again.
            if (retData.value(QStringLiteral("noticeUniId")).toString() == noticeId)
                ui->btnConfirm->setEnabled(true);
            break;
        }
        e->updateFrom(entityOf());
        updateButtons();
        showTopics(retData);
        webPage()->updateConfirmedCount(item);
        saveCounters();
        break;
    case WQNR::NOTIFY_REFRESH_REPLY_NOTICE: {
        if (!checkResult(statCode, statDesc, retData))
            break;
        const QVariantMap map = retData.value(QStringLiteral("reply")).toMap();
        e->sortedTime = map.value(QStringLiteral("createTime")).toLongLong();
        // The list may share this record and have set the stored count already.
        e->replyCount = retData.value(QStringLiteral("replyCount"), e->replyCount + 1).toInt();
        e->readReplyCount = e->replyCount;
        saveCounters();
        QSharedPointer<CWQModelNoticeReply> reply(new CWQModelNoticeReply);
        reply->fromMap(map);
        // The list owns the reply; the item passed to the page holds a bare pointer to it.
        // Dropping the entry while the page still uses the item would leave that pointer dangling.
        replies.append(reply);
        NoticeShowItem replyItem;
        replyItem.reply = reply.data();
        MsgHtml::resolveHeadIcon(reply->noticeMember ? reply->noticeMember->photoResId : QString(), replyItem,
            reply->noticeMember ? reply->noticeMember->name : QString());
        watchResource(replyItem);
        webPage()->prependReplies(item, { replyItem });
        // If this is the first reply loaded, both cursors take its id, and older and newer queries
        // then start on either side of it.
        if (olderCursor == 0)
            olderCursor = replies.first()->id;
        newerCursor = replies.last()->id;
        break;
    }
    default:
        break;
    }
}

void CWQNoticeDetail::onSynch(const QVariantMap& retData)
{
    const QVariantList changes = retData.value(QStringLiteral("updateNoticeList")).toList();
    QVariantMap change;
    // Walks from the end, so the last change for this notice wins: with entries for A, B and A,
    // the third is used and the first ignored.
    for (int i = changes.size() - 1; i >= 0 && change.isEmpty(); --i) {
        const QVariantMap map = changes.at(i).toMap();
        if (map.value(QStringLiteral("noticeUniId")).toString() == noticeId)
            change = map;
    }
    if (change.isEmpty())
        return;
    // Action 1 removes the notice. The box appears only if the page is visible; a hidden page goes
    // back to the list quietly.
    if (change.value(QStringLiteral("action")).toInt() == 1) {
        if (isVisible())
            tellAndLeave(tr("The notice has been revoken and deleted"));
        else
            leaveForList();
        return;
    }
    CWQModelNoticeEntity* e = shown->noticeEntity;
    e->updateFrom(change.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>());
    updateButtons();
    const NoticeShowItem item = shownItem();
    // Compared with the seen values, so a closing that the page has already drawn is skipped. A
    // notice that has just reached status 2 gets its closed look, and an unanswered form is drawn
    // again to match.
    if (e->status != seenStatus && e->status == 2) {
        webPage()->updateClosedState(item);
        if (e->selfMemberStatus == 0 && !questions.isEmpty())
            webPage()->replaceQuestionForm(item, questions);
    } else if (e->selfMemberStatus != seenSelfStatus && e->selfMemberStatus == 2 && e->topicCount != 0) {
        // selfMemberStatus has just become 2 on a notice with questions, without this page having
        // recorded it. The form is redrawn from the new status at once, and the detail is queried
        // for the current topics.
        if (!questions.isEmpty())
            webPage()->replaceQuestionForm(item, questions);
        if (CWQModuleReqNotice* notices = services()->notice())
            notices->queryNoticeDetail(services()->currentPlatId(), noticeId);
    }
    // If the page had seen 5 replies and the record now says 8, the 3 after newerCursor are asked
    // for. The user's own replies are not fetched again, because the reply case raises the seen
    // count itself.
    const int added = e->replyCount - seenReplyCount;
    if (added > 0) {
        if (CWQModuleReqNotice* notices = services()->notice())
            notices->queryNoticeReply(
                services()->currentPlatId(), noticeId, added, newerCursor, QStringLiteral("new"));
    }
    saveCounters();
}

void CWQNoticeDetail::onDetail(const QVariantMap& retData)
{
    // Fills a record that came without its full local data. The fields are copied into the
    // existing objects, so the handle stays the same for whoever else shares it. notLocal is
    // cleared at the end, and later detail answers then refresh the questions alone.
    if (!shown->selfMember && notLocal) {
        const CWQModelNoticeMember creator
            = retData.value(QStringLiteral("creatorMember")).value<CWQModelNoticeMember>();
        const CWQModelNoticeEntity entity
            = retData.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>();
        CWQModelNoticeMember* c = shown->creatorMember;
        c->name = creator.name;
        c->createTime = creator.createTime;
        c->company = creator.company;
        c->photoResId = creator.photoResId;
        CWQModelNoticeEntity* e = shown->noticeEntity;
        e->title = entity.title;
        e->content = entity.content;
        e->replyCount = entity.replyCount;
        e->receiverMemberCount = entity.receiverMemberCount;
        e->readReplyCount = entity.readReplyCount;
        e->selfMemberStatus = entity.selfMemberStatus;
        e->realName = entity.realName;
        e->resId = entity.resId;
        e->creatorUniId = entity.creatorUniId;
        // What the page draws and its buttons decide by comes with the notice as well.
        e->resourceName = entity.resourceName;
        e->resourceMimeType = entity.resourceMimeType;
        e->createTime = entity.createTime;
        e->status = entity.status;
        e->topicCount = entity.topicCount;
        e->confirmCount = entity.confirmCount;
        updateButtons();
        webPage()->clearBody();
        NoticeShowItem item = headItem(shown);
        webPage()->renderNoticeDetail(item);
        // renderShown skips the replies when the local count is 0; with the real count known, they
        // are asked for here. If a request is already out, olderPending makes this a no-op.
        if (e->replyCount > 0)
            fetchOlderReplies();
        saveCounters();
        notLocal = false;
    }
    // Comes after the redraw above, because clearBody would wipe a form added earlier.
    showTopics(retData);
}

// Handles both directions: "pre" pages extend the history downwards, and others bring replies
// newer than those loaded. Replies are appended to the list in order of arrival, so right after a
// page is read the last entry is the end of that page, which becomes the new cursor for its
// direction.
void CWQNoticeDetail::onReplyPage(const QVariantMap& retData, bool ok)
{
    const bool pre = retData.value(QStringLiteral("queryDirection")).toString() == QLatin1String("pre");
    NoticeDetailShowWidget* view = webPage();
    // Ends the loading state and leaves the link in place, so that the user can ask again. A
    // failed query for newer replies touches neither and is simply dropped.
    auto failedPre = [&] {
        if (!pre)
            return;
        olderPending = false;
        view->showHistoryLoading(false, true);
        view->moreHistory = true;
        view->recoverResponseWheelEventForMoreHistoryMsg();
    };
    if (!ok) {
        failedPre();
        return;
    }
    const QVariantList list = retData.value(QStringLiteral("replyList")).toList();
    if (list.isEmpty()) {
        if (pre) {
            olderPending = false;
            view->showHistoryLoading(false, false);
            view->moreHistory = false;
        }
        return;
    }
    const qint64 cursor = retData.value(QStringLiteral("lastMessageId")).toLongLong();
    // The answer names the cursor it was asked with. If that cursor has moved since, the page is a
    // duplicate or out of date: after a first page moves olderCursor from 0 to 41, a second answer
    // for 0 is refused and its replies are not drawn twice.
    if ((pre && cursor != olderCursor) || (!pre && cursor != newerCursor)) {
        failedPre();
        return;
    }
    QList<NoticeShowItem> items;
    for (const QVariant& map : list) {
        QSharedPointer<CWQModelNoticeReply> reply(new CWQModelNoticeReply);
        reply->fromMap(map.toMap());
        replies.append(reply);
        NoticeShowItem item;
        item.reply = reply.data();
        MsgHtml::resolveHeadIcon(reply->noticeMember ? reply->noticeMember->photoResId : QString(), item,
            reply->noticeMember ? reply->noticeMember->name : QString());
        watchResource(item);
        items.append(item);
    }
    const NoticeShowItem notice = shownItem();
    if (pre) {
        // On the first page the leading entry also fixes where newer replies begin; later pages
        // leave that cursor alone.
        if (newerCursor == 0)
            newerCursor = replies.first()->id;
        olderCursor = replies.last()->id;
        view->appendReplies(notice, items);
        olderPending = false;
        // A full page suggests there is more. With 10 per page, 7 replies end the history, while
        // exactly 20 need a third query, whose empty list ends it above.
        const bool more = list.size() >= pageSize;
        view->showHistoryLoading(false, more);
        view->moreHistory = more;
        if (more)
            view->recoverResponseWheelEventForMoreHistoryMsg();
    } else {
        if (olderCursor == 0)
            olderCursor = replies.first()->id;
        newerCursor = replies.last()->id;
        view->prependReplies(notice, items);
    }
}
