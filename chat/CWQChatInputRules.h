#pragma once

#include <QString>

// The text rules of the chat input, kept apart from the widgets so they can be checked alone.
namespace CWQChatInputRules {

// Longest input in UTF-16 code units.
constexpr int kMaxInputLength = 2000;

// The first at most limit code units of text, shortened further so that the cut neither
// splits a surrogate pair nor an emoticon code such as "[smile]".
QString cutToLimit(const QString& text, int limit = kMaxInputLength);

// A mention being typed: the "@" before the cursor and the key between it and the cursor.
// Positions are those of the box's own (untrimmed) text, so leading blanks move nothing.
struct MentionKey {
    int at = -1;
    QString key;
};
MentionKey mentionKeyAt(const QString& text, int cursor);

// The box's text after choosing name for the "@" at position at, and the new cursor.
struct MentionInsert {
    QString text;
    int cursor = 0;
};
MentionInsert insertMention(const QString& text, int cursor, const QString& name);

} // namespace CWQChatInputRules
