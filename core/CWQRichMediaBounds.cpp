/*
 * Cuts a JSON answer to fixed limits on articles, fields and text length, once before it is stored
 * and again when the stored text is read back. Both entry points parse, pass the array through
 * boundedArray() and answer empty when the input is not an array.
 */
#include "core/CWQRichMediaBounds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString cutText(const QString& text)
{
    if (text.size() <= CWQRichMediaBounds::kMaxTextChars)
        return text;
    int end = CWQRichMediaBounds::kMaxTextChars;
    // A high surrogate at index 1999 would lose its other half to the cut, so 1999 characters are
    // kept instead of 2000.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    QString cut = text.left(end);
    // A tag cut in two would leave its start as text: it goes whole.
    const int open = cut.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && cut.indexOf(QLatin1Char('>'), open) < 0)
        cut.truncate(open);
    return cut;
}

QJsonObject boundedArticle(const QJsonObject& article)
{
    QJsonObject kept;
    // QJsonObject iterates in key order, so the first 12 accepted fields by key survive; skipped
    // values do not count.
    for (auto it = article.constBegin();
         it != article.constEnd() && kept.size() < CWQRichMediaBounds::kMaxFields; ++it) {
        const QJsonValue value = it.value();
        // Nested lists and objects are no field of an article; a key is a text too.
        if (value.isString())
            kept.insert(cutText(it.key()), cutText(value.toString()));
        else if (value.isDouble() || value.isBool())
            kept.insert(cutText(it.key()), value);
    }
    return kept;
}

QJsonArray boundedArray(const QJsonArray& answer)
{
    QJsonArray kept;
    // An element that is not an object becomes an empty article and still takes one of the 8
    // places.
    for (int i = 0; i < answer.size() && kept.size() < CWQRichMediaBounds::kMaxArticles; ++i)
        kept.append(boundedArticle(answer.at(i).toObject()));
    return kept;
}

} // namespace

QString CWQRichMediaBounds::bounded(const QByteArray& answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isArray())
        return QString();
    return QString::fromUtf8(QJsonDocument(boundedArray(document.array())).toJson(QJsonDocument::Compact));
}

QVariantList CWQRichMediaBounds::articles(const QString& kept)
{
    if (kept.isEmpty() || kept.size() > kMaxKeptChars)
        return QVariantList();
    const QJsonDocument document = QJsonDocument::fromJson(kept.toUtf8());
    if (!document.isArray())
        return QVariantList();
    return boundedArray(document.array()).toVariantList();
}
