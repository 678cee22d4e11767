#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

// What a rich-media answer (a list of articles, or of mails) may cost, whatever its bytes: the
// number of articles kept and rendered, the fields of each and the length of each text. An
// answer is cut to these bounds before it is stored, and a stored one is read within them, so
// what the window thread parses, cleans and lays out for one bubble stays small; a stored
// answer longer than any bounded one (kept before the bounds) is not read at all.
class CWQRichMediaBounds {
public:
    static constexpr int kMaxArticles = 8;
    static constexpr int kMaxFields = 12;
    // Every text of an article, its summary included.
    static constexpr int kMaxTextChars = 2000;
    // Longer than any answer made by bounded(): kept before the bounds.
    static constexpr int kMaxKeptChars = kMaxArticles * kMaxFields * (kMaxTextChars * 2 + 64);

    // The form of an answer to keep: its first kMaxArticles objects, each with at most kMaxFields
    // fields of plain values, every text cut to kMaxTextChars, as compact JSON. Empty when the
    // answer is not a JSON array.
    static QString bounded(const QByteArray& answer);
    // The articles of a kept answer within the bounds, as maps; empty when the text is longer
    // than kMaxKeptChars or is not a JSON array.
    static QVariantList articles(const QString& kept);
};
