/*
 * Paints a person's head picture and, for someone unregistered, a labelled band across it,
 * restoring the painter after each part so the calling delegate keeps its own pen and font.
 */
#include "contacts/CWQContactPaint.h"

#include "core/CWQCommon.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QApplication>
#include <QPainter>

void CWQContactPaint::drawHead(QPainter& painter, const QPixmap& picture, const QPoint& origin, int side,
    int registered, const QString& defaultPicture, const QString& bandText)
{
    const bool loaded = !picture.isNull();
    const QPixmap shown = loaded ? picture : CWQUtil::getPixmap(defaultPicture, true, 0, 0, false);
    const int top = origin.y() + scaledPixels(loaded ? 7 : 10);
    painter.save();
    CWQCommon::roundedPixmap(shown, painter, QRect(origin.x(), top, side, side), registered != 0);
    painter.restore();
    if (registered != 0)
        return;
    // Beside a loaded picture the band sits one pixel in on either side.
    const int inset = loaded ? scaledPixels(1) : 0;
    // At a scale of 1 with side 40 and a loaded picture, the band starts at x + 1, is 38 wide and
    // covers y + 26 to y + 35, within a picture that begins at y + 7.
    const QRect band(origin.x() + inset, origin.y() + scaledPixels(26), side - 2 * inset, scaledPixels(9));
    painter.save();
    painter.fillRect(band, QColor(0xFF, 0x80, 0x80));
    QFont font = QApplication::font();
    font.setPixelSize(6);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, bandText);
    painter.restore();
}
