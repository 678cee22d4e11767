#pragma once

#include <QPushButton>

class QAction;
class QMenu;

// The screen-capture button of the chat input bar: a click captures, the arrow at its
// right opens a small option menu (capture now, hide the window while capturing).
class CWQButtonCapture : public QPushButton {
    Q_OBJECT

public:
    explicit CWQButtonCapture(QWidget* parent = nullptr);
    ~CWQButtonCapture() override;

    // "Screen capture(<hot key>)"; the caller sets it as tooltip when the keys change.
    QString updateToolTip();

    // The option menu, made once on the first press of the arrow; null before.
    QMenu* menu() const { return m_menu; }

public slots:
    void on_menu_aboutToHide();
    void onMenuTriggered(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void prepareMenu();

    QMenu* m_menu = nullptr;
};
