/*
 * Paints the indicator from the last value set: disc first, then the arc, then the number.
 * setValue stores its argument unclamped and schedules a repaint.
 */
#include "documents/CWQRoundProgressBar.h"

#include <QPainter>

CWQRoundProgressBar::CWQRoundProgressBar(QWidget* parent)
    : CWQWidget(parent)
{
}

void CWQRoundProgressBar::setValue(int val)
{
    m_value = val;
    update();
}

void CWQRoundProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shade(0, 0, 0, 128);
    painter.setPen(QPen(shade, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(shade);
    painter.drawEllipse(QRect(QPoint(0, 0), QPoint(44, 44)));
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(5, 5, 35, 35);
    // Qt counts sixteenths of a degree, counter-clockwise from three o'clock: -270 degrees is the
    // top, and a value of 25 spans -1440, a quarter turn clockwise.
    painter.drawArc(ring, -270 * 16, int(m_value * -5760 / 100));
    QFont font;
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(ring, Qt::AlignCenter, QString::number(m_value, 'g', 6) + QStringLiteral(" %"));
}
