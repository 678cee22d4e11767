/*
 * Draws the style's widget primitive in the paint event, so that style sheet rules for the widget
 * take effect.
 */
#include "shell/widgets/CWQWidget.h"

#include <QPainter>
#include <QStyleOption>

CWQWidget::CWQWidget(QWidget* parent)
    : QWidget(parent)
{
}

CWQWidget::~CWQWidget() = default;

void CWQWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
