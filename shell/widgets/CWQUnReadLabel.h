#pragma once

#include "shell/widgets/CWQUnReadDotLabel.h"

// The red badge with the unread count: the number up to 99, "..." above.
class CWQUnReadLabel : public CWQUnReadDotLabel {
    Q_OBJECT

public:
    explicit CWQUnReadLabel(QWidget* parent = nullptr);
    ~CWQUnReadLabel() override;

    // A count below 1 hides the badge; the same count again does nothing.
    void setUnreadCount(int count);
    int unreadCount() const { return m_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 0;
    bool m_countSet = false;
};
