#pragma once

#include <QLabel>

// The small red dot of something unread.
class CWQUnReadDotLabel : public QLabel {
    Q_OBJECT

public:
    explicit CWQUnReadDotLabel(QWidget* parent = nullptr);
    ~CWQUnReadDotLabel() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintDot();
};
