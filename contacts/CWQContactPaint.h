#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QPoint;

// Drawing shared by the delegates that paint person rows themselves.
namespace CWQContactPaint {

// A rounded head picture of size side at origin (the default picture when picture is null,
// 3 pixels higher for a loaded picture), with the red "not register" band over its lower
// part when registered is 0. The fit flag of the rounding is the registered value.
void drawHead(QPainter& painter, const QPixmap& picture, const QPoint& origin, int side, int registered,
    const QString& defaultPicture, const QString& bandText);

} // namespace CWQContactPaint
