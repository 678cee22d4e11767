#pragma once

#include <QPushButton>

// A push button that also reports a left double click (the main window's tabs).
class CWQButtonBase : public QPushButton {
    Q_OBJECT

public:
    explicit CWQButtonBase(QWidget* parent = nullptr);
    ~CWQButtonBase() override;

signals:
    void leftDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
