/*
 * Hands presses, releases and moves to the click tracker and does not call QListWidget's own
 * handlers for them.
 */
#include "shell/widgets/CWQListWidget.h"

CWQListWidget::CWQListWidget(QWidget* parent)
    : QListWidget(parent)
{
}

CWQListWidget::~CWQListWidget() = default;

void CWQListWidget::mousePressEvent(QMouseEvent* event)
{
    m_clicks.press(this, event);
}

void CWQListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_clicks.release(this, event);
}

void CWQListWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_clicks.move(event);
}
