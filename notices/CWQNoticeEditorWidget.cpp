/*
 * Builds the dialog in which a notice is written: a title, a text, one attachment and a growing
 * list of choice and text questions, sent to a list of members and groups. The questions live in
 * the scroll area's layout, whose positions are tied to m_questionCount, so adding, removing and
 * reading them all depend on the same order. Sending disables the form, checks it, turns the
 * blocks into records and hands them to the notice module; the dialog then waits for the
 * notification that carries its own uuid, closing on success and opening up again on failure.
 */
#include "notices/CWQNoticeEditorWidget.h"

#include "notices/CWQMicroUploaderWidget.h"
#include "notices/CWQNoticeBox.h"
#include "notices/CWQNoticeChoiceWidget.h"
#include "notices/CWQNoticeQuestionWidget.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticesLog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupWindows.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "records/CWQModelResourceInfo.h"
#include "records/NoticeRecords.h"
#include "shell/widgets/CWQRetire.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const int kTitleLimit = 1000;
// Both limits count QString units, so a character outside the basic plane, such as many emoji,
// takes two.
const int kContentLimit = 5000;

QPushButton* textButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(CWQNoticeBox::pointFont(10.5));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* bar(const char* name, int width, int height, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setFixedSize(scaledPixels(width), scaledPixels(height));
    return widget;
}

// True as soon as a file is attached, whatever its upload has come to; uploaded tells whether it
// has arrived. The send checks need both, since an empty slot is fine but a half-sent file is not.
bool holdsFile(const CWQMicroUploaderWidget* slot)
{
    return slot && slot->resInfo();
}

bool uploaded(const CWQMicroUploaderWidget* slot)
{
    return slot && slot->uploadState() == CWQMicroUploaderWidget::Uploaded;
}

} // namespace

CWQNoticeEditorWidget::CWQNoticeEditorWidget()
    : CWQMovedDialog(nullptr)
{
    // Comes first because everything below works on widgets that buildForm creates.
    buildForm();
    lblUrlDescription->hide();
    // Real name is the default and is what gets sent for a notice without questions, as the two
    // buttons stay hidden until addBlock shows them.
    radioRealName->setChecked(true);
    radioRealName->hide();
    radioAnonymous->hide();
    // Escape goes through putAway, which asks first.
    m_escapeCloses = false;
    tvNoticeEditor->installEventFilter(this);
    connect(m_contentEdit, &QTextEdit::textChanged, this, &CWQNoticeEditorWidget::textAreaChanged);
    connect(m_titleEdit, &QLineEdit::textChanged, this, &CWQNoticeEditorWidget::onTextChanged);
    connect(scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        &CWQNoticeEditorWidget::onRangeChanged);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQNoticeEditorWidget::onNotifyRefresh);
    // These slots are connected by hand. Their names also fit Qt's automatic scheme, so a
    // connectSlotsByName call added later could make one click run them twice.
    connect(btnXuanZeTi, &QPushButton::clicked, this, &CWQNoticeEditorWidget::on_btnXuanZeTi_clicked);
    connect(btnWenDaTi, &QPushButton::clicked, this, &CWQNoticeEditorWidget::on_btnWenDaTi_clicked);
    connect(btnNoticePrev, &QPushButton::clicked, this, &CWQNoticeEditorWidget::on_btnNoticePrev_clicked);
    connect(btnNoticeSend, &QPushButton::clicked, this, &CWQNoticeEditorWidget::on_btnNoticeSend_clicked);
}

CWQNoticeEditorWidget::~CWQNoticeEditorWidget()
{
    // Holds only topics from a send that did not go through; those handed to a notice have already
    // been taken off the list.
    qDeleteAll(m_topicList);
}

void CWQNoticeEditorWidget::buildForm()
{
    // The three fixed bars below take 41 + 35 + 47 = 123 of the 500 units of height, and the
    // scroll area shares the rest with the title.
    setFixedSize(scaledPixels(578), scaledPixels(500));
    m_lblTitle->setText(tr("Notice Content"));
    m_lblTitle->setVisible(true);
    m_btnMax->hide();
    m_btnMin->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQNoticeEditorWidgetBg"));
    QBoxLayout* vlMain = setupGroupFrame(this);
    vlMain->setSpacing(0);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    scrollArea->setFixedWidth(scaledPixels(576));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget makes the scroll area its owner.
    tvNoticeEditor = new QWidget;
    tvNoticeEditor->setObjectName(QStringLiteral("tvNoticeEditor"));
    tvNoticeEditor->setAttribute(Qt::WA_StyledBackground);
    tvNoticeEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setWidget(tvNoticeEditor);
    questionLayout = new QVBoxLayout(tvNoticeEditor);
    questionLayout->setContentsMargins(scaledPixels(20), scaledPixels(7), scaledPixels(20), 0);
    m_titleEdit = new QLineEdit(tvNoticeEditor);
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    m_titleEdit->setPlaceholderText(tr("Title (optional)"));
    m_titleEdit->setStyleSheet(QStringLiteral("QLineEdit{border: 0px; placeholderTextColor: #999999;}"));
    m_titleEdit->setFont(CWQNoticeBox::pointFont(10.5));
    m_contentEdit = new QTextEdit(tvNoticeEditor);
    m_contentEdit->setObjectName(QStringLiteral("contentEdit"));
    // Pasted text arrives without formatting, which fits the plain text that is sent.
    m_contentEdit->setAcceptRichText(false);
    m_contentEdit->setStyleSheet(QStringLiteral("QTextEdit{border: 0px; border-top: 1px solid #d7d7d7;}"));
    m_contentEdit->setFont(CWQNoticeBox::pointFont(10.5));
    m_contentEdit->setFixedHeight(scaledPixels(30));
    // The field has no scroll bar of its own: textAreaChanged makes it as tall as its text, and
    // the outer area does the scrolling.
    m_contentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    questionLayout->addWidget(m_titleEdit);
    questionLayout->addWidget(m_contentEdit);
    // This stretch must stay the last item. The title is at 0, the content at 1 and question n at
    // n + 1, so with two questions the stretch is at 4; addBlock, questionBlock and onRemoveItem
    // count on that order.
    questionLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    vlMain->addWidget(scrollArea);

    // The bar keeps its height while its buttons are hidden, so the form does not jump when the
    // first question appears.
    widgetRealNameOrAnonymous = bar("widgetRealNameOrAnonymous", 576, 41, this);
    auto* nameRow = new QHBoxLayout(widgetRealNameOrAnonymous);
    nameRow->setContentsMargins(scaledPixels(24), 0, 0, 0);
    nameRow->setSpacing(0);
    radioRealName = new QRadioButton(tr("Real name"), widgetRealNameOrAnonymous);
    radioRealName->setObjectName(QStringLiteral("radioRealName"));
    radioAnonymous = new QRadioButton(tr("Anonymous"), widgetRealNameOrAnonymous);
    radioAnonymous->setObjectName(QStringLiteral("radioAnonymous"));
    nameRow->addWidget(radioRealName);
    nameRow->addSpacing(scaledPixels(35));
    nameRow->addWidget(radioAnonymous);
    nameRow->addStretch(1);
    vlMain->addWidget(widgetRealNameOrAnonymous);

    widgetAddQuestion = bar("widgetAddQuestion", 576, 35, this);
    auto* addRow = new QHBoxLayout(widgetAddQuestion);
    addRow->setContentsMargins(scaledPixels(20), 0, scaledPixels(10), 0);
    addRow->setSpacing(0);
    widgetFileUploader = new CWQMicroUploaderWidget(widgetAddQuestion);
    widgetFileUploader->setObjectName(QStringLiteral("widgetFileUploader"));
    lblUrlDescription = new QLabel(tr("(Add single file)"), widgetAddQuestion);
    lblUrlDescription->setObjectName(QStringLiteral("lblUrlDescription"));
    lblUrlDescription->setFont(CWQNoticeBox::pointFont(10.5));
    btnXuanZeTi = textButton(tr("Add XuanZeTi"), "btnXuanZeTi", widgetAddQuestion);
    btnWenDaTi = textButton(tr("Add WenDaTi"), "btnWenDaTi", widgetAddQuestion);
    addRow->addWidget(widgetFileUploader);
    addRow->addWidget(lblUrlDescription);
    addRow->addStretch(1);
    addRow->addWidget(btnXuanZeTi);
    addRow->addSpacing(scaledPixels(10));
    addRow->addWidget(btnWenDaTi);
    vlMain->addWidget(widgetAddQuestion);

    widgetNoticeSend = bar("widgetNoticeSend", 576, 47, this);
    auto* sendRow = new QHBoxLayout(widgetNoticeSend);
    sendRow->setContentsMargins(scaledPixels(10), scaledPixels(3), scaledPixels(10), scaledPixels(3));
    sendRow->setSpacing(0);
    lblNoticeNum = new QLabel(widgetNoticeSend);
    lblNoticeNum->setObjectName(QStringLiteral("lblNoticeNum"));
    lblNoticeNum->setFont(CWQNoticeBox::pointFont(9));
    btnNoticePrev = textButton(tr("prev"), "btnNoticePrev", widgetNoticeSend);
    btnNoticePrev->setFixedSize(scaledPixels(80), scaledPixels(25));
    btnNoticeSend = textButton(tr("send"), "btnNoticeSend", widgetNoticeSend);
    btnNoticeSend->setFixedSize(scaledPixels(80), scaledPixels(25));
    sendRow->addWidget(lblNoticeNum);
    sendRow->addStretch(1);
    sendRow->addWidget(btnNoticePrev);
    sendRow->addSpacing(scaledPixels(10));
    sendRow->addWidget(btnNoticeSend);
    vlMain->addWidget(widgetNoticeSend);
    m_contentEdit->setFocus();
}

// Each entry is a map whose "userUniId" is read when the notice is sent. The size of the list also
// counts towards the total shown once a group count arrives.
void CWQNoticeEditorWidget::setMemberList(const QVariantList& list)
{
    m_memberList = list;
}

// Each entry is a map with a "groupId". The order matters: a count notification is accepted only
// if its ids match this list one by one.
void CWQNoticeEditorWidget::setStructList(const QVariantList& list)
{
    m_structList = list;
}

void CWQNoticeEditorWidget::setChosenCount(int count)
{
    m_chosenCount = count;
    lblNoticeNum->setText(tr("Total chosen count:") + QString::number(count));
}

// Takes the number shown to the user, starting at 1; a number outside the range gives null rather
// than the text field or the stretch.
CWQNoticeBlock* CWQNoticeEditorWidget::questionBlock(int n) const
{
    if (n < 1 || n > m_questionCount)
        return nullptr;
    QLayoutItem* item = questionLayout->itemAt(n + 1);
    return item ? qobject_cast<CWQNoticeBlock*>(item->widget()) : nullptr;
}

void CWQNoticeEditorWidget::addBlock(CWQNoticeBlock* block)
{
    // Inserting at count - 1 puts the block just before the stretch: with no questions the count
    // is 3, so the first one lands at 2.
    questionLayout->insertWidget(questionLayout->count() - 1, block, 0);
    connect(block, &CWQNoticeBlock::removeItem, this, &CWQNoticeEditorWidget::onRemoveItem);
    block->questionEdit()->setFocus();
    radioRealName->show();
    radioAnonymous->show();
}

void CWQNoticeEditorWidget::on_btnXuanZeTi_clicked()
{
    // Counted before the block is made, since the new total is also the new block's number.
    ++m_questionCount;
    // Set before the block goes in, because the scroll range grows only when the layout has
    // changed; onRangeChanged then jumps to the end and clears the flag.
    m_scrollToEnd = true;
    addBlock(new CWQNoticeChoiceWidget(m_questionCount));
}

void CWQNoticeEditorWidget::on_btnWenDaTi_clicked()
{
    ++m_questionCount;
    m_scrollToEnd = true;
    addBlock(new CWQNoticeQuestionWidget(m_questionCount));
}

void CWQNoticeEditorWidget::onRemoveItem(int, int indexQuestion, QWidget* child)
{
    // Title, content and stretch make three items, so fewer than four means there is no question
    // to remove.
    if (questionLayout->count() < 4)
        return;
    const int position = questionLayout->indexOf(child);
    if (position <= 0)
        return;
    delete questionLayout->takeAt(position);
    delete child;
    // The blocks behind the gap have moved up by one, so old question p now sits at p. Removing 1
    // of 3 renumbers the items at 2 and 3 to 1 and 2. The loop needs the old count, hence the
    // decrement after it.
    for (int p = indexQuestion + 1; p <= m_questionCount; ++p) {
        QLayoutItem* item = questionLayout->itemAt(p);
        if (auto* block = item ? qobject_cast<CWQNoticeBlock*>(item->widget()) : nullptr)
            block->setQuestionIndex(p - 1);
    }
    --m_questionCount;
    radioRealName->setVisible(m_questionCount > 0);
    radioAnonymous->setVisible(m_questionCount > 0);
}

void CWQNoticeEditorWidget::onTextChanged(const QString& txt)
{
    CWQNoticeBox::limitLineEdit(m_titleEdit, txt, kTitleLimit);
}

// Cuts text that is too long, then fits the height to what is left. The cut sets the text and so
// brings this slot in again; the inner call finds at most 5000 characters and does not cut a
// second time.
void CWQNoticeEditorWidget::textAreaChanged()
{
    const QString trimmed = m_contentEdit->toPlainText().trimmed();
    if (trimmed.size() > kContentLimit) {
        m_contentEdit->setPlainText(trimmed.left(kContentLimit));
        // setPlainText puts the cursor at the start, so it is moved back to the end of the
        // shortened text.
        QTextCursor cursor = m_contentEdit->textCursor();
        cursor.setPosition(kContentLimit);
        m_contentEdit->setTextCursor(cursor);
    }
    const qreal height = m_contentEdit->document()->size().height() + 2 * m_contentEdit->frameWidth();
    m_contentEdit->setFixedHeight(static_cast<int>(height));
    // Delayed until control is back in the event loop, so that the new height has a chance to
    // reach the layout and the scroll range first. With the dialog as context, the call is dropped
    // if the dialog is gone by then.
    QTimer::singleShot(0, this, &CWQNoticeEditorWidget::asyncChangeScrollBarValue);
}

void CWQNoticeEditorWidget::asyncChangeScrollBarValue()
{
    const QTextCursor cursor = m_contentEdit->textCursor();
    const QTextBlock block = cursor.block();
    int lineInBlock = 0;
    if (QTextLayout* layout = block.layout()) {
        const int line = layout->lineForTextPosition(cursor.position() - block.position()).lineNumber();
        lineInBlock = qMax(0, line);
    }
    // Counted from 0 over the whole text with wrapped lines included, not by paragraph;
    // onRangeChanged compares it with the document's line count.
    m_cursorLine = block.firstLineNumber() + lineInBlock;
    const double value = QFontMetricsF(m_contentEdit->currentFont()).lineSpacing() * (m_cursorLine + 1)
        + m_titleEdit->height() + 27 * g_uiScale - scrollArea->height();
    if (static_cast<int>(value) != 0)
        scrollArea->verticalScrollBar()->setValue(static_cast<int>(value));
}

void CWQNoticeEditorWidget::onRangeChanged(int, int max)
{
    if (m_scrollToEnd)
        scrollArea->verticalScrollBar()->setValue(max);
    m_scrollToEnd = false;
    if (m_questionCount == 0 && m_contentEdit->document()->lineCount() == m_cursorLine + 1)
        scrollArea->verticalScrollBar()->setValue(max);
}

void CWQNoticeEditorWidget::setWidgetEnabled(bool enable)
{
    for (QWidget* widget :
        { widgetAddQuestion, widgetRealNameOrAnonymous, widgetNoticeSend, static_cast<QWidget*>(scrollArea) })
        widget->setEnabled(enable);
}

bool CWQNoticeEditorWidget::eventFilter(QObject* watched, QEvent* event)
{
    // With no questions, the empty space below the text acts as part of it, so a click there
    // starts typing. Returning false lets the event go on as usual.
    if (watched == tvNoticeEditor && event->type() == QEvent::MouseButtonPress && m_questionCount == 0)
        m_contentEdit->setFocus();
    return false;
}

// Every refused send has to leave through here or the form stays disabled; it is opened up again
// in the message box's callback.
void CWQNoticeEditorWidget::failCheck(const QString& message)
{
    CWQNoticeServices::instance()->messageBox(this, message, false, this, [this] { setWidgetEnabled(true); });
}

// Rebuilds m_topicList from the blocks and returns the first problem as a message, or an empty
// string if all is well. Topics finished before a failure stay in the list until the next attempt
// or the destructor deletes them.
QString CWQNoticeEditorWidget::collectTopics()
{
    qDeleteAll(m_topicList);
    m_topicList.clear();
    for (int n = 1; n <= m_questionCount; ++n) {
        CWQNoticeBlock* block = questionBlock(n);
        if (!block)
            continue;
        const QString number = QString::number(n);
        if (block->getQuestionType() != 0 && block->getQuestionType() != 1)
            continue;
        if (block->getQuestionText().trimmed().isEmpty())
            return tr("Please fill question ") + number + tr(" title");
        // Held by a smart pointer until it is complete, so the early returns for a bad option do
        // not leak it.
        auto topic = std::make_unique<CWQModelNoticeTopic>();
        topic->content = block->getQuestionText();
        topic->type = block->getQuestionType();
        if (auto* choice = qobject_cast<CWQNoticeChoiceWidget*>(block)) {
            for (int j = 0; j < choice->getOptionCount(); ++j) {
                const QString text = choice->getOptionText(j);
                CWQMicroUploaderWidget* slot = choice->getOptionUploader(j);
                const QString option = QString::number(j + 1);
                // An option needs a text or a file, and either alone will do; the number in the
                // message starts at 1 although j starts at 0.
                if (text.trimmed().isEmpty() && !holdsFile(slot))
                    return tr("Please fill question ") + number + tr(" option") + option;
                if (holdsFile(slot) && !uploaded(slot))
                    return tr("The question ") + number + tr(" option") + option
                        + tr(" file is not uploaded.");
                auto* record = new CWQModelNoticeOption;
                record->content = text;
                record->resId = holdsFile(slot) ? slot->resInfo()->resourceId : QString();
                topic->optionList.append(record);
            }
            // Never more choices than options, whatever the combo went through.
            topic->voteLimit
                = choice->isSingleChoice() ? 1 : qBound(1, choice->getVoteLimit(), choice->getOptionCount());
        }
        m_topicList.append(topic.release());
    }
    return QString();
}

void CWQNoticeEditorWidget::on_btnNoticeSend_clicked()
{
    // Disabled before the checks, so a second click cannot send the notice twice while the reply
    // is awaited.
    setWidgetEnabled(false);
    if (widgetFileUploader->uploadState() == CWQMicroUploaderWidget::Uploading)
        return failCheck(tr("Please wait until all files are uploaded"));
    const QString title = m_titleEdit->text();
    const QString content = m_contentEdit->toPlainText().trimmed();
    if (content.isEmpty() && !holdsFile(widgetFileUploader))
        return failCheck(tr("Please fill the notice content"));
    if (holdsFile(widgetFileUploader) && !uploaded(widgetFileUploader))
        return failCheck(tr("The notice file is not uploaded."));
    // Last of the form checks, since it creates records; the tests before it only read the fields.
    const QString failure = collectTopics();
    if (!failure.isEmpty())
        return failCheck(failure);
    CWQModuleReqNotice* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
    if (!module)
        return failCheck(tr("You are offline now, please retry later."));

    auto* notice = new CWQModelNoticeEntity;
    notice->recordDomain = CWQBuilder::instance()->getCurrentRecordDomain();
    // The request's own id: the reply that carries it back is this dialog's.
    notice->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    notice->title = title;
    notice->content = content;
    notice->resId = holdsFile(widgetFileUploader) ? widgetFileUploader->resInfo()->resourceId : QString();
    notice->realName = radioRealName->isChecked() ? 1 : 0;
    notice->topicCount = m_questionCount;
    for (CWQModelNoticeTopic* topic : qAsConst(m_topicList))
        notice->topicList.append(topic);
    // The topics now belong to the notice's list. Left here as well, they would be deleted by the
    // next collectTopics or the destructor.
    m_topicList.clear();
    QStringList userUniIds;
    for (const QVariant& member : qAsConst(m_memberList))
        userUniIds.append(member.toMap().value(QStringLiteral("userUniId")).toString());
    // Noted before sendNotice, so a reply that comes during the call is recognised, and the notice
    // is not read after it has been handed over.
    m_pendingUuid = notice->uuid;
    module->sendNotice(CWQBuilder::instance()->getCurrentUPlatId(), notice, userUniIds, m_structList);
}

void CWQNoticeEditorWidget::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId())
        return;
    if (type == WQNR::NOTIFY_REFRESH_SEND_NOTICE) {
        // Another composer's send, or one this dialog no longer waits for, is not ours.
        if (m_pendingUuid.isEmpty() || retData.value(QStringLiteral("uuid")).toString() != m_pendingUuid)
            return;
        // Cleared at once, so a repeated notification for the same send is ignored. After a
        // failure the form is open again and the next attempt gets a new uuid.
        m_pendingUuid.clear();
        setWidgetEnabled(true);
        if (statCode != 0) {
            CWQNoticeServices::instance()->messageBox(this, statDesc, false);
            return;
        }
        CWQRetire::close(this);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES) {
        const QVariantList ids = retData.value(QStringLiteral("structIdList")).toList();
        // The count may answer an earlier choice of groups. It is used only if size, ids and order
        // agree with the present list; otherwise the number shown stays.
        if (ids.size() != m_structList.size())
            return;
        for (int i = 0; i < ids.size(); ++i) {
            if (ids.at(i).toString()
                != m_structList.at(i).toMap().value(QStringLiteral("groupId")).toString())
                return;
        }
        if (statCode != 0) {
            CWQNoticeServices::instance()->messageBox(this, statDesc, false);
            return;
        }
        // The notification counts the people in the groups, so those picked singly are added: 40
        // and 3 give 43.
        m_chosenCount = retData.value(QStringLiteral("count")).toInt() + m_memberList.size();
        lblNoticeNum->setText(tr("Total chosen count: ") + QString::number(m_chosenCount));
    }
}

void CWQNoticeEditorWidget::on_btnNoticePrev_clicked()
{
    // Hidden rather than closed, so what has been written is still there.
    hide();
    CWQConvGroupCreateDialog* picker = CWQGroupWindows::openGroupCreateDialog();
    if (!picker)
        return;
    picker->enableControls();
    picker->showNormal();
    picker->raise();
}

// Only asks; the dialog closes in the callback for a yes, and the text is kept otherwise.
void CWQNoticeEditorWidget::onBtnCloseClicked()
{
    CWQNoticeServices::instance()->messageBox(
        this, tr("Are you sure to cancel creating notice?"), true, this, [this] { close(); });
}

void CWQNoticeEditorWidget::putAway()
{
    onBtnCloseClicked();
}
