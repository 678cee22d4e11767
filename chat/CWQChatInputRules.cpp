/*
 * Works on strings and cursor positions alone, apart from asking CKLFaceData whether a bracketed
 * code exists. insertMention finds its "@" through mentionKeyAt, so the key looked up and the text
 * replaced are the same stretch.
 */
#include "chat/CWQChatInputRules.h"

#include "core/CKLFaceData.h"

namespace CWQChatInputRules {

QString cutToLimit(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    // An emoticon code that runs across the cut is left out whole.
    const int open = text.lastIndexOf(QLatin1Char('['), end - 1);
    // For "abc[smile]" with limit 5, open is 3 and the "]" at 9 lies past the cut, so a known code
    // moves the cut back to 3. Unknown codes are cut like other text.
    if (open >= 0 && text.indexOf(QLatin1Char(']'), open) >= end) {
        const int close = text.indexOf(QLatin1Char(']'), open);
        if (close > 0 && text.lastIndexOf(QLatin1Char('['), close) == open) {
            const QString code = text.mid(open, close - open + 1);
            if (CKLFaceData::instance()->getFaceItemVar(code).isValid())
                end = open;
        }
    }
    return text.left(end);
}

MentionKey mentionKeyAt(const QString& text, int cursor)
{
    MentionKey found;
    if (cursor <= 0 || cursor > text.size())
        return found;
    found.at = text.lastIndexOf(QLatin1Char('@'), cursor - 1);
    if (found.at >= 0)
        found.key = text.mid(found.at + 1, cursor - found.at - 1);
    return found;
}

MentionInsert insertMention(const QString& text, int cursor, const QString& name)
{
    MentionInsert result;
    const MentionKey key = mentionKeyAt(text, cursor);
    if (key.at < 0) {
        result.text = text;
        result.cursor = cursor;
        return result;
    }
    // "hi @an" with the cursor at 6 and the name "Anna" becomes "hi @Anna " with the cursor at 9.
    result.text = text.left(key.at + 1) + name + QLatin1Char(' ');
    result.cursor = result.text.size();
    result.text += text.mid(cursor);
    return result;
}

} // namespace CWQChatInputRules
