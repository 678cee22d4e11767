#pragma once

#include "shell/widgets/CWQViewClickTracker.h"

#include <QTableView>

// The table view of the client's lists: clicks only (see CWQViewClickTracker), and
// Up and Down report the neighbouring row as clicked instead of moving the selection.
class CWQTableView : public QTableView {
    Q_OBJECT

public:
    explicit CWQTableView(QWidget* parent = nullptr);
    ~CWQTableView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CWQViewClickTracker m_clicks;
};
