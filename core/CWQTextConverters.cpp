/*
 * Stands in for the message-text converters with plain escaping and line breaks.
 */
#include "core/CWQTextConverters.h"

#include "core/CWQUtil.h"
#include "core/CoreLog.h"

template <>
CWQSeamSlot CWQSeam<CWQTextConverters>::s_slot { "CWQTextConverters", lcCore,
    &cwqSeamFallback<CWQTextConverters> };
static const CWQSeamList listed(CWQTextConverters::s_slot);

QString CWQTextConverters::textToHtml(const QString& text, bool)
{
    // Escaping comes first, or the inserted "<br />" tags would be escaped too.
    return CWQUtil::newlineToBr(text.toHtmlEscaped());
}

QString CWQTextConverters::htmlToText(const QString& html)
{
    return html;
}
