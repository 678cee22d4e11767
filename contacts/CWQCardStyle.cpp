/*
 * Gives the card widgets one place for their fonts, pictures, text escaping and shortening, and
 * scaled corner radius.
 */
#include "contacts/CWQCardStyle.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QApplication>

namespace CWQCardStyle {

QFont font(qreal pointSize)
{
    QFont f = QApplication::font();
    f.setPointSizeF(pointSize);
    return f;
}

QPixmap picture(const QString& path)
{
    return CWQUtil::getPixmap(path, true, 0, 0, false);
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString cut(const QString& text, int count)
{
    return text.size() > count ? text.left(count) + QStringLiteral("...") : text;
}

// At scale 1.5 this gives "6" and at 1.1 "4.4", with no trailing zeros.
QString radiusText()
{
    return QString::number(4 * g_uiScale, 'g', 6);
}

} // namespace CWQCardStyle
