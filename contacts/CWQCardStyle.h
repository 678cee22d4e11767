#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

// Small helpers the card widgets share for their fonts, pictures and rich text.
namespace CWQCardStyle {
// The application font at that point size (not scaled).
QFont font(qreal pointSize);
// A compiled-in picture, read straight from the resources.
QPixmap picture(const QString& path);
// A text of the server or the user, escaped for a rich-text label.
QString escaped(const QString& text);
// The first count characters and "..." when the text is longer than count.
QString cut(const QString& text, int count);
// 4 x scale, as the rounded corners of the style sheets write it.
QString radiusText();
}
