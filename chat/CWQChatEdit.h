#pragma once

#include <QTextEdit>

class QMenu;

// The chat input: plain text, the send key by the enter-sends setting, paste handed to the
// pane (the box never pastes by itself), and its own small context menu.
class CWQChatEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit CWQChatEdit(QWidget* parent = nullptr);
    ~CWQChatEdit() override;

    // Whether the last input-method event carried committed text.
    bool commitSeen = true;

    // The box's own key handling, for the pane and the emoticon picker that pass keys on.
    void handleKey(QKeyEvent* event) { keyPressEvent(event); }

signals:
    void sendKeyPress();
    void pasteKeyPress();

public slots:
    void onMenuTriggered(QAction* action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QMenu* m_menu = nullptr;
};
