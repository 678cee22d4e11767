#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace VkTest {

// A name as a hostile sender could choose it: mark-up that a rich-text label would draw.
inline const QString kMarkupName = QStringLiteral("<b>x</b><img src=\"qrc:/images/x.png\">");

// The label shows that text as it stands, also before or after shortening it: mark-up in it
// is not drawn.
inline bool showsLiterally(const QLabel* label, const QString& text = kMarkupName)
{
    return label->textFormat() == Qt::PlainText
        || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
}

} // namespace VkTest
