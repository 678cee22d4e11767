/*
 * Sorts key, input-method and menu events of the chat input into normal QTextEdit editing or
 * signals for whoever is connected. The send keys end in sendKeyPress, while Ctrl+V and the menu's
 * paste entry end in pasteKeyPress without inserting anything here. The context menu is built
 * once, and its entries are known by the integer in each action's data: contextMenuEvent enables
 * them by it and onMenuTriggered acts on it, so the numbers in both switches must match.
 */
#include "chat/CWQChatEdit.h"

#include "chat/CWQClipBoardInfo.h"
#include "chat/ChatLog.h"
#include "core/CWQSettingsGlobal.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

CWQChatEdit::CWQChatEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setUndoRedoEnabled(true);
}

CWQChatEdit::~CWQChatEdit() = default;

void CWQChatEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enterKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool enterSends = CWQSettingsGlobal::instance()->isEnterSend();
    if (enterKey && ctrl) {
        event->accept();
        if (enterSends) {
            // With enter-sends on, Ctrl+Return stands for a line break. The copied event drops
            // only Ctrl, so QTextEdit sees an ordinary Return; Shift or other modifiers stay.
            QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier,
                event->text(), event->isAutoRepeat(), event->count());
            QTextEdit::keyPressEvent(&plain);
        } else {
            emit sendKeyPress();
        }
        return;
    }
    if (enterKey && enterSends) {
        emit sendKeyPress();
        event->accept();
        return;
    }
    // Alt is excluded because AltGr arrives as Ctrl+Alt on some keyboards, and a character typed
    // that way must still reach QTextEdit.
    if (event->key() == Qt::Key_V && ctrl && !(event->modifiers() & Qt::AltModifier)) {
        emit pasteKeyPress();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_K && ctrl && (event->modifiers() & Qt::AltModifier)) {
        CWQClipBoardInfo* info = CWQClipBoardInfo::instance();
        info->getClipBoardInfo();
        qCDebug(lcChat).noquote() << "pasteData:" << info->isDisplayImageSourcepathText()
                                  << " excel:" << info->isDisplayExcelText()
                                  << " http:" << info->isDisplayHttpFileORImg();
    }
    QTextEdit::keyPressEvent(event);
}

void CWQChatEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Set before the base class handles the event, so a slot run by the resulting text change
    // already sees the flag for this event. An event with only preedit text sets it to false.
    commitSeen = !event->commitString().isEmpty();
    QTextEdit::inputMethodEvent(event);
}

void CWQChatEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        const struct {
            const char* text;
            int data;
        } entries[] = { { QT_TR_NOOP("Cut"), 3 }, { QT_TR_NOOP("Copy"), 4 }, { QT_TR_NOOP("Paste"), 5 },
            { QT_TR_NOOP("Delete"), 6 }, { QT_TR_NOOP("Select All"), 7 } };
        for (const auto& entry : entries) {
            if (entry.data == 7)
                m_menu->addSeparator();
            m_menu->addAction(tr(entry.text))->setData(entry.data);
        }
        connect(m_menu, &QMenu::triggered, this, &CWQChatEdit::onMenuTriggered);
    }
    const bool selection = textCursor().hasSelection();
    // The separator is in this list too; its empty data reads as 0 and falls to the default
    // branch.
    for (QAction* action : m_menu->actions()) {
        switch (action->data().toInt()) {
        case 3:
        case 4:
        case 6:
            action->setEnabled(selection);
            break;
        case 5:
            action->setEnabled(CWQClipBoardInfo::instance()->canPaste());
            break;
        case 7:
            action->setEnabled(document() && !document()->isEmpty());
            break;
        default:
            break;
        }
    }
    // popup returns at once; the choice arrives later through triggered.
    m_menu->popup(event->globalPos());
}

void CWQChatEdit::onMenuTriggered(QAction* action)
{
    switch (action->data().toInt()) {
    case 3:
        cut();
        break;
    case 4:
        copy();
        break;
    case 5:
        emit pasteKeyPress();
        break;
    case 6:
        // textCursor returns a copy, but it edits the shared document, so it need not be set back.
        textCursor().removeSelectedText();
        break;
    case 7:
        selectAll();
        break;
    default:
        break;
    }
}
