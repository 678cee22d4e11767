#pragma once

#include <QPushButton>

// The small round close button of thumbnails; the style sheet draws it.
class CWQButtonRoundClose : public QPushButton {
    Q_OBJECT

public:
    explicit CWQButtonRoundClose(QWidget* parent = nullptr);
    ~CWQButtonRoundClose() override;

signals:
    void mouseEnter();
    void mouseLeave();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
