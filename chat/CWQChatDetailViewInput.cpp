/*
 * Runs the input side of a chat pane: typing, pasting, dropping, faces, mentions, waiting pictures
 * and the draft. Text changes that signal go through on_edtMsg_textChanged, which cuts overlong
 * text, looks for a mention in group chats, sets the send button and deletes an emptied draft.
 * savedInputText and savedAttachments hold the input that counts as saved; leaveChat compares them
 * with the present input to decide whether the draft is rewritten, and restoreDraft reads it back
 * from chatItem. The picture strip and the face picker are shared between panes, so a pane puts
 * them away only while they are bound to it.
 */
#include "chat/CWQChatDetailView.h"

#include "chat/CWQAtGroupMemberWidget.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatInputRules.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/CWQClipBoardInfo.h"
#include "chat/CWQFacePicker.h"
#include "chat/ChatLog.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocListDialogEx.h"
#include "records/CKLModelDocument.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQWidgetServices.h"
#include "shell/widgets/CWQWidgetStyle.h"
#include "store/CKLUserMessageDB.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QWidgetAction>

QString CWQChatDetailView::getInputText() const
{
    // Blanks at both ends are dropped, so a box that holds only blanks reads as empty here
    // although its document is not.
    return edtMsg->toPlainText().trimmed();
}

void CWQChatDetailView::setInputText(const QString& text)
{
    // Text put in by code counts as saved, so leaveChat does not write it again. The comparison
    // there uses the trimmed box, so a text with blanks at its ends still counts as changed.
    savedInputText = text;
    {
        // The box is not empty between the two steps: an emptied box deletes the draft.
        const QSignalBlocker blocker(text.isEmpty() ? nullptr : edtMsg);
        // With an empty text the blocker holds null and blocks nothing: clearing then signals, and
        // the handler sees the box as emptied.
        edtMsg->clear();
    }
    edtMsg->insertPlainText(text);
}

// A negative position sets only the focus and leaves the cursor where it is.
void CWQChatDetailView::focusInputAt(int position)
{
    edtMsg->setFocus();
    if (position >= 0) {
        QTextCursor cursor = edtMsg->textCursor();
        // characterCount() includes the closing paragraph mark, so the last valid position is one
        // less. With "abc" the count is 4, and a wanted position of 10 becomes 3.
        cursor.setPosition(qMin(position, edtMsg->document()->characterCount() - 1));
        edtMsg->setTextCursor(cursor);
    }
}

void CWQChatDetailView::insertFaceText(const QString& text)
{
    edtMsg->insertPlainText(text);
}

void CWQChatDetailView::updateSendHint()
{
    lblSentHint->setText(CWQSettingsGlobal::instance()->isEnterSend() ? tr("send message using Enter")
                                                                      : tr("send message using Ctrl+Enter"));
}

void CWQChatDetailView::updateEnterMenu()
{
    if (QMenu* menu = btnEnter->menu()) {
        const bool enterSends = CWQSettingsGlobal::instance()->isEnterSend();
        // Data 0 marks the Enter entry. When Enter sends, that entry gives true == true and is
        // checked, and the Ctrl+Enter entry gives false == true and is not.
        for (QAction* action : menu->actions())
            action->setChecked((action->data().toInt() == 0) == enterSends);
    }
}

void CWQChatDetailView::on_btnEnter_clicked()
{
    // The menu is built on the first click and then stays with the button, so later clicks have
    // nothing to do here.
    if (btnEnter->menu())
        return;
    auto* menu = new QMenu(btnEnter);
    menu->addAction(tr("Press Enter to send message"))->setData(0);
    menu->addAction(tr("Press Ctrl+Enter to send message"))->setData(1);
    for (QAction* action : menu->actions())
        action->setCheckable(true);
    connect(menu, &QMenu::triggered, this, &CWQChatDetailView::onbtnEnter_MenuTriggered);
    connect(menu, &QMenu::aboutToHide, this, &CWQChatDetailView::onBtnEnter_MenuHide);
    btnEnter->setMenu(menu);
    updateEnterMenu();
    // The click that built the menu came before the button had one, so it is opened by hand this
    // once.
    btnEnter->showMenu();
}

void CWQChatDetailView::onbtnEnter_MenuTriggered(QAction* action)
{
    CWQSettingsGlobal::instance()->setIsEnterSend(action->data().toInt() == 0);
    updateSendHint();
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        platId(), WQNR::NOTIFY_REFRESH_ENTER_ITEM, 0, QString(), QVariantMap());
    // Triggering a checkable action flips its mark first, and the two entries are not in an
    // exclusive group. Choosing the entry already in force would leave it unchecked without this.
    updateEnterMenu();
}

void CWQChatDetailView::onBtnEnter_MenuHide() { }
void CWQChatDetailView::onBtnFile_MenuHide() { }
void CWQChatDetailView::on_BtnFace_MenuHide() { }
void CWQChatDetailView::on_btnCapture_clicked()
{
    CWQWidgetServices::instance()->startScreenCapture();
}

void CWQChatDetailView::on_edtMsg_textChanged()
{
    const QString full = edtMsg->toPlainText();
    const QString trimmed = full.trimmed();
    // The limit is measured on the trimmed text, and the cut replaces the whole box, so blanks at
    // the start go as well.
    if (trimmed.size() > CWQChatInputRules::kMaxInputLength) {
        const QString cut = CWQChatInputRules::cutToLimit(trimmed);
        // Blocked so that replacing the text does not enter this handler again. The present run
        // goes on to set the send button from the shortened text.
        const QSignalBlocker blocker(edtMsg);
        edtMsg->clear();
        edtMsg->insertPlainText(cut);
        focusInputAt(cut.size());
        showTip(tr("The message is too long. Please separate it into several parts and send again."));
    } else if (chatItem && chatItem->dialogType == 0) {
        detectMention();
    }
    // The raw document is tested, not the trimmed text: blanks alone keep the button enabled and,
    // below, keep the draft until the chat is left.
    btnSend->setEnabled(!edtMsg->document()->isEmpty() || !pendingAttachments.isEmpty());
    // The restored draft emptied from the box is deleted now, not when the chat is left: the
    // row's mark would say there is one meanwhile.
    if (chatItem && chatItem->shouldShowDraft && edtMsg->document()->isEmpty()
        && pendingAttachments.isEmpty()) {
        // The saved values are emptied along with the draft, so leaveChat finds nothing changed
        // afterwards. deleteDraft resets shouldShowDraft, so this block does not run again for the
        // same draft.
        savedInputText.clear();
        savedAttachments.clear();
        deleteDraft(platId());
        emit rowStateChanged(chatItem->dialogId);
        CWQChatPaneServices::instance()->requestChatItem(chatItem->dialogId);
    }
}

void CWQChatDetailView::detectMention()
{
    // Positions are taken in the box's own text: leading blanks must not shift the "@".
    const QString text = edtMsg->toPlainText();
    const int pos = edtMsg->textCursor().position();
    const CWQChatInputRules::MentionKey mention = CWQChatInputRules::mentionKeyAt(text, pos);
    // An open picker stays while the cursor is still in a mention and commitSeen is not set.
    // Otherwise it is closed below and, if there is still a mention, built anew with the current
    // key.
    if (!edtMsg->commitSeen && mentionMenu && mention.at >= 0)
        return;
    // Hiding emits aboutToHide, and onAtMemberWidgetHide then clears mentionMenu.
    if (mentionMenu)
        mentionMenu->hide();
    // While a chosen name is being written, the "@" in the new text must not open another picker.
    if (mention.at < 0 || insertingMention)
        return;
    auto* picker = new CWQAtGroupMemberWidget;
    connect(
        picker, &CWQAtGroupMemberWidget::selectAtMemberName, this, &CWQChatDetailView::onSelectAtMemberName);
    const int h = picker->loadMembers(chatItem->dialogId, mention.key);
    // No height means nothing to show. The picker has no parent yet, so it must be deleted by
    // hand.
    if (h <= 0) {
        delete picker;
        return;
    }
    const QPoint anchor = edtMsg->mapToGlobal(edtMsg->cursorRect().topLeft());
    auto* menu = new QMenu(this);
    // Without a compositor nothing blends a transparent edge: the menu paints its body.
    menu->setStyleSheet(
        QStringLiteral("QMenu {border: 0px; margin: 0px; padding: 0px; background-color: %1;}")
            .arg(CWQWidgetStyle::isComposited() ? QStringLiteral("transparent") : QStringLiteral("#ffffff")));
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    CWQWidgetStyle::setTranslucentWhenComposited(menu);
    connect(menu, &QMenu::aboutToHide, this, &CWQChatDetailView::onAtMemberWidgetHide);
    mentionMenu = menu;
    // An open popup receives the keyboard input, so its keys are caught in eventFilter, which
    // shares them between the picker and the box.
    menu->installEventFilter(this);
    picker->setParent(menu);
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the picker, and eventFilter finds it again as the default
    // widget of the menu's first action.
    action->setDefaultWidget(picker);
    menu->addAction(action);
    // The menu is raised by the picker's height, so its lower edge meets the top of the cursor's
    // line.
    CWQAsk::popup(menu, QPoint(anchor.x(), anchor.y() - scaledPixels(h)));
}

void CWQChatDetailView::onAtMemberWidgetHide()
{
    mentionMenu = nullptr;
}

void CWQChatDetailView::onSelectAtMemberName(const QString& name)
{
    const CWQChatInputRules::MentionInsert result
        = CWQChatInputRules::insertMention(edtMsg->toPlainText(), edtMsg->textCursor().position(), name);
    insertingMention = true;
    savedInputText = result.text.trimmed();
    {
        const QSignalBlocker blocker(edtMsg);
        // Signals are blocked for the emptying step only. The insertion below does signal, so the
        // length check and the send button see the finished text.
        edtMsg->clear();
    }
    edtMsg->insertPlainText(result.text);
    // If the handler cut the text for length, the cursor may lie beyond its end; focusInputAt
    // limits it to the last position.
    focusInputAt(result.cursor);
    insertingMention = false;
}

// The order of the tests matters: an open picker takes Enter and the arrows first, then arrows in
// an empty box change the conversation, and what is left goes from the menu to the box. A handled
// key returns true, so the watched widget does not act on it too.
bool CWQChatDetailView::eventFilter(QObject* watched, QEvent* event)
{
    const bool mentionOpen = mentionMenu && mentionMenu->isVisible();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const bool routed
            = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Up || code == Qt::Key_Down;
        if (routed && mentionOpen && !mentionMenu->actions().isEmpty()) {
            if (auto* action = qobject_cast<QWidgetAction*>(mentionMenu->actions().first()))
                if (auto* picker = qobject_cast<CWQAtGroupMemberWidget*>(action->defaultWidget())) {
                    picker->handleKey(key);
                    key->accept();
                    return true;
                }
        }
        if (routed && watched == edtMsg && (code == Qt::Key_Up || code == Qt::Key_Down)
            && edtMsg->toPlainText().isEmpty()) {
            // Down asks for the next conversation (true), Up for the previous one (false). The box
            // must be truly empty, because with text in it the arrows move the cursor.
            emit adjacentChatWanted(code == Qt::Key_Down);
            key->accept();
            return true;
        }
        // Typing goes on while the picker is open: keys that reached the menu are passed to the
        // box, whose text change runs detectMention again.
        if (mentionOpen && watched != edtMsg) {
            edtMsg->handleKey(key);
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CWQChatDetailView::onpasteData()
{
    CWQClipBoardInfo* info = CWQClipBoardInfo::instance();
    QList<Attachment> pictures;
    info->getImagePath(pictures);
    bool tookPictures = false;
    // Pictures wait in the strip until the message is sent, whereas pasted files are sent at once
    // further down.
    if (!pictures.isEmpty()) {
        addPendingAttachments(pictures);
        tookPictures = true;
    }
    bool pasted = false;
    if (!info->isDisplayImageSourcepathText() && !info->isDisplayExcelText()) {
        edtMsg->insertPlainText(info->getPlainText());
        pasted = true;
    }
    // For this kind of content the text is what counts: it is inserted if the step above left it
    // out, and no file is sent.
    if (info->isDisplayHttpFileORImg()) {
        if (!pasted)
            edtMsg->insertPlainText(info->getPlainText());
        return;
    }
    // Files are looked at only when the clipboard gave no pictures, so a copied picture is not
    // also sent as a file.
    if (!tookPictures) {
        const QStringList paths = info->getSendFilePath();
        if (!paths.isEmpty() && checkOnline(1) && !checkGagged())
            sendFiles(paths);
    }
}

void CWQChatDetailView::dragEnterEvent(QDragEnterEvent* event)
{
    // Everything is accepted here; dropEvent decides what can be used.
    event->acceptProposedAction();
}

void CWQChatDetailView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !checkOnline(1) || checkGagged())
        return;
    // The first address decides for the whole drop. A web address is typed into the box, on a new
    // line if there is text already, and further addresses are ignored.
    const QString scheme = urls.first().scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        if (!edtMsg->document()->isEmpty())
            edtMsg->insertPlainText(QStringLiteral("\n"));
        edtMsg->insertPlainText(urls.first().toDisplayString());
        return;
    }
    QStringList paths;
    // Addresses that are not local files are skipped, so a mixed drop sends just its local part.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    sendFiles(paths);
}

void CWQChatDetailView::closeFacePicker()
{
    CWQFacePicker* picker = CWQFacePicker::shared(false, nullptr);
    // The picker serves one pane at a time; a pane it is not bound to must leave it open.
    if (picker && picker->boundPane() == this) {
        picker->bindPane(nullptr);
        if (QWidget* menu = picker->parentWidget())
            menu->close();
    }
}

void CWQChatDetailView::on_btnFace_clicked()
{
    CWQFacePicker* picker = CWQFacePicker::shared(true, window());
    picker->bindPane(this);
    // Installing the same filter again does not double it, so this may run on each click.
    btnFace->installEventFilter(picker);
    QWidget* host = CWQChatPaneServices::instance()->mainWindow();
    QPoint anchor((btnFace->width() + 1) / 2, 0);
    anchor = host ? host->mapToGlobal(btnFace->mapTo(host, anchor)) : btnFace->mapToGlobal(anchor);
    auto* menu = qobject_cast<QMenu*>(picker->parentWidget());
    // The menu outlives a single click, and the unique connection keeps repeated clicks from
    // adding further calls.
    connect(menu, &QMenu::aboutToHide, this, &CWQChatDetailView::on_BtnFace_MenuHide, Qt::UniqueConnection);
    // Centred over the button with its lower edge at the button's top: for an anchor x of 500 and
    // a picker 400 wide, the left edge is at 300.
    menu->popup(QPoint(anchor.x() - picker->width() / 2, anchor.y() - picker->height()));
}

void CWQChatDetailView::addPendingAttachments(const QList<Attachment>& list)
{
    // Pictures beyond the limit are dropped without a message: with one place left, a list of
    // three adds its first.
    const int free = kMaxMessagePictures - pendingAttachments.size();
    if (free < 1)
        return;
    pendingAttachments.append(list.mid(0, free));
    btnSend->setEnabled(!edtMsg->document()->isEmpty() || !pendingAttachments.isEmpty());
    refreshPicturePicker();
}

void CWQChatDetailView::setPendingAttachments(const QList<Attachment>& list)
{
    pendingAttachments = list.mid(0, 9);
    // A restored list counts as saved, so leaving the chat without touching it does not rewrite
    // the draft.
    savedAttachments = pendingAttachments;
    btnSend->setEnabled(!edtMsg->document()->isEmpty() || !pendingAttachments.isEmpty());
    refreshPicturePicker();
}

void CWQChatDetailView::setPickedPictures(const QList<Picture>& pictures)
{
    // The list replaces the pending one as it stands. savedAttachments is left alone, so leaveChat
    // notices the change.
    pendingAttachments = pictures;
    btnSend->setEnabled(!edtMsg->document()->isEmpty() || !pendingAttachments.isEmpty());
}

namespace {
// A guarded pointer, because the host window owns the strip and may delete it; the pointer then
// turns null and the next refresh builds a new one.
QPointer<CWQPicturePicker> g_picturePicker;
}

CWQPicturePicker* CWQChatDetailView::picturePicker()
{
    return g_picturePicker;
}

void CWQChatDetailView::refreshPicturePicker()
{
    if (pendingAttachments.isEmpty()) {
        // Another pane may have taken the strip over; an empty pane clears it only while it is the
        // owner.
        if (g_picturePicker && g_picturePicker->owner() == this) {
            g_picturePicker->updateLayout(nullptr);
            g_picturePicker->hide();
        }
        return;
    }
    // One strip for the whole main window, a child of its page area, taken over by each pane.
    QWidget* host = CWQChatPaneServices::instance()->mainWindow();
    if (!host)
        host = window();
    // The strip must be a child of the present host, since the position below is in the host's
    // coordinates.
    if (!g_picturePicker || g_picturePicker->parentWidget() != host) {
        delete g_picturePicker;
        g_picturePicker = new CWQPicturePicker(host);
    }
    CWQPicturePicker* picker = g_picturePicker;
    picker->updateLayout(this);
    const QPoint buttonTop = btnPicture->mapTo(host, QPoint(btnPicture->width() / 2, 0));
    // Worked out after updateLayout, because it uses the strip's size. With a button centre at 200
    // and a strip 300 wide the left edge is 50; the lower edge overlaps the button's top by the
    // scaled 7 pixels.
    picker->move(buttonTop.x() - picker->width() / 2, buttonTop.y() + scaledPixels(7) - picker->height());
    picker->raise();
}

void CWQChatDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The strip was hidden or taken over while this pane was out of sight, so it is claimed back.
    if (!pendingAttachments.isEmpty())
        refreshPicturePicker();
}

void CWQChatDetailView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // When panes are switched, the new one may already own the strip, and hiding it then would
    // take away that pane's pictures.
    if (g_picturePicker && g_picturePicker->owner() == this)
        g_picturePicker->hide();
}

void CWQChatDetailView::selectPicture()
{
    CWQChatPaneServices::instance()->getOpenFilePaths(this, 1, this, [this](const QStringList& files) {
        qCDebug(lcChat) << "fileUrls:" << files;
        QList<Attachment> list;
        for (const QString& file : files)
            if (!file.isEmpty())
                list.append(qMakePair(file, 0));
        if (!list.isEmpty())
            addPendingAttachments(list);
    });
}

void CWQChatDetailView::on_btnPicture_clicked()
{
    closeFacePicker();
    edtMsg->setFocus();
    if (!checkOnline(0) || checkGagged())
        return;
    // With pictures waiting, the button brings their strip back instead of opening the file
    // dialog.
    if (pendingAttachments.isEmpty())
        selectPicture();
    else
        refreshPicturePicker();
}

void CWQChatDetailView::on_btnFile_clicked()
{
    // Built for each click and not set as the button's menu, unlike the one of btnEnter.
    auto* menu = new QMenu(btnFile);
    menu->addAction(tr("Local Document"))->setData(0);
    menu->addSeparator();
    menu->addAction(tr("My Document"))->setData(1);
    connect(menu, &QMenu::triggered, this, &CWQChatDetailView::onbtnFile_MenuTriggered);
    connect(menu, &QMenu::aboutToHide, this, &CWQChatDetailView::onBtnFile_MenuHide);
    // Where the button's own menu would open; the button's menu would run a loop of its own.
    CWQAsk::popup(menu, btnFile->mapToGlobal(QPoint(0, btnFile->height())));
}

void CWQChatDetailView::onbtnFile_MenuTriggered(QAction* action)
{
    if (!checkOnline(1) || checkGagged())
        return;
    if (action->data().toInt() == 0) {
        CWQChatPaneServices::instance()->getOpenFilePath(
            this, this, [this](const QString& path) { sendFiles({ path }); });
        return;
    }
    // The chosen record belongs to the picker: it is sent before the picker goes.
    auto* picker = new CWQDocListDialogEx(this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, this, [this, picker] {
        if (CKLModelDocument* document = picker->selectedDocument())
            on_selectDocSend(document);
    });
    picker->open();
}

// Returns true when the input differs from what was last saved, and false when there is no chat,
// the type is -3 or nothing changed. An emptied input deletes its draft; other input is written as
// a message with sendingState -1.
bool CWQChatDetailView::leaveChat(quint64 uPlatId, bool quit, bool markRead)
{
    if (!chatItem || chatItem->dialogType == -3)
        return false;
    // A draft is written on quit as well: the open conversation's input is not lost.
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    if (markRead)
        services->markDialogBeenRead(uPlatId, chatItem->dialogId, 0, quit || services->isQuitting());
    closeFacePicker();
    const QString text = getInputText();
    if (text == savedInputText && savedAttachments == pendingAttachments)
        return false;
    savedInputText = text;
    savedAttachments = pendingAttachments;
    if (text.isEmpty() && pendingAttachments.isEmpty()) {
        // chatItem->msgId names the draft only while shouldShowDraft is set; without that mark it
        // must not be deleted.
        if (chatItem->shouldShowDraft)
            deleteDraft(uPlatId);
        return true;
    }
    auto* draft = CWQModelUserMessage::newOutgoingMessage(chatItem->dialogId, chatItem->dialogType);
    draft->message = text;
    draft->sendingState = -1;
    if (!pendingAttachments.isEmpty()) {
        // The pictures travel as compact JSON, for example [{"path":"/tmp/a.png","type":0}], which
        // restoreDraft reads back.
        QJsonArray list;
        for (const Attachment& entry : pendingAttachments)
            list.append(QJsonObject {
                { QStringLiteral("path"), entry.first }, { QStringLiteral("type"), entry.second } });
        draft->extraContent = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
    // A draft that exists already keeps its id, so the new content goes under the same message.
    if (chatItem->shouldShowDraft)
        draft->id = qint64(chatItem->msgId);
    // The row's copies are filled before the draft is handed to sendMessage, and the draft is not
    // touched after that.
    chatItem->shouldShowDraft = 1;
    chatItem->lastChat = draft->message;
    chatItem->extraContent = draft->extraContent;
    const quint64 id = services->sendMessage(uPlatId, draft, 1);
    // An id of 0 leaves the former msgId in place.
    if (id)
        chatItem->msgId = id;
    return true;
}

// Needs a chatItem whose msgId is the draft's, so callers test shouldShowDraft first.
void CWQChatDetailView::deleteDraft(quint64 uPlatId)
{
    CKLUserMessageDB::removeMessageByMsgId(uPlatId, qint64(chatItem->msgId));
    chatItem->shouldShowDraft = 0;
    chatItem->lastChat.clear();
    chatItem->extraContent.clear();
}

void CWQChatDetailView::restoreDraft()
{
    if (!chatItem || chatItem->dialogType == -3)
        return;
    if (chatItem->shouldShowDraft) {
        // Input already in the box wins over the draft. An empty lastChat is skipped too: setting
        // it could signal an empty box while the pictures are not back yet, and the handler would
        // delete the draft.
        if (!chatItem->lastChat.isEmpty() && edtMsg->document()->isEmpty())
            setInputText(chatItem->lastChat);
        if (!chatItem->extraContent.isEmpty() && pendingAttachments.isEmpty()) {
            QList<Attachment> list;
            // Text that is not a JSON array gives no entries, and a missing type becomes 0.
            for (const QJsonValue& value : QJsonDocument::fromJson(chatItem->extraContent.toUtf8()).array()) {
                const QJsonObject object = value.toObject();
                list.append(qMakePair(object.value(QStringLiteral("path")).toString(),
                    object.value(QStringLiteral("type")).toInt()));
            }
            setPendingAttachments(list);
        }
    }
    edtMsg->setFocus();
    refreshDialogInfo();
}

void CWQChatDetailView::refreshDialogInfo()
{
    // Personal conversations and public accounts: the server's current name and photo.
    if (!chatItem || chatItem->dialogType < 2 || chatItem->dialogType > 4)
        return;
    CWQChatListServices* list = CWQChatListServices::instance();
    list->queryUserDialog(CWQChatPaneServices::instance()->currentPlatId(), { chatItem->dialogId });
}
