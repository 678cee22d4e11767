/*
 * Paints an antialiased red disc that fills the label.
 */
#include "shell/widgets/CWQUnReadDotLabel.h"

#include "core/CWQSettingsGlobal.h"

#include <QPainter>

CWQUnReadDotLabel::CWQUnReadDotLabel(QWidget* parent)
    : QLabel(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(scaledPixels(8), scaledPixels(8));
}

CWQUnReadDotLabel::~CWQUnReadDotLabel() = default;

// Opens a painter on the widget itself, so it may be called only from within a paint event.
void CWQUnReadDotLabel::paintDot()
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0x5d, 0x5c));
    painter.setRenderHint(QPainter::Antialiasing);
    // Follows the current size, so a subclass with another fixed size gets a larger or smaller
    // disc.
    painter.drawEllipse(rect());
}

void CWQUnReadDotLabel::paintEvent(QPaintEvent*)
{
    paintDot();
}
