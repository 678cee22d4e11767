#pragma once

#include "shell/widgets/CWQViewClickTracker.h"

#include <QListWidget>

// The list widget of the client's lists: clicks only (see CWQViewClickTracker).
class CWQListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit CWQListWidget(QWidget* parent = nullptr);
    ~CWQListWidget() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CWQViewClickTracker m_clicks;
};
