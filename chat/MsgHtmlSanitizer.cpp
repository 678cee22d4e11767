/*
 * Rebuilds untrusted html as a smaller, balanced subset in one left-to-right scan. Nothing of a
 * tag is copied through: readTag parses it into a Tag, keepTextVisible drops colours that would
 * hide its text, and openingTag writes the attributes that pass their checks. clean drives this
 * and keeps a stack of open tags, each with the colours its text is drawn in and on, so a child is
 * judged against what it inherits. isolated wraps the result of clean as a placeholder for a
 * template.
 */
#include "chat/MsgHtmlSanitizer.h"

#include "chat/MsgHtml.h"
#include "chat/MsgRemoteImages.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace {

// Names are in lower case because readTag lowers what it reads. A tag in neither this set nor
// droppedWithContent loses only its markup, and its inner text stays. A new entry that has no end
// tag must also be added to isVoid.
const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags { "a", "abbr", "b", "big", "blockquote", "br", "caption", "center",
        "code", "dd", "del", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i",
        "img", "ins", "kbd", "li", "ol", "p", "pre", "q", "s", "small", "span", "strike", "strong", "sub",
        "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul" };
    return tags;
}

// Elements dropped together with everything inside them.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> tags { "script", "style", "iframe", "frame", "frameset", "object", "embed",
        "applet", "noscript", "noframes", "title", "head", "textarea", "select", "button", "svg", "math",
        "template", "xml" };
    return tags;
}

// These are written with " />" and never go on the stack of open tags in clean, so a stray "</br>"
// finds nothing to close and vanishes.
bool isVoid(const QString& tag)
{
    return tag == QLatin1String("br") || tag == QLatin1String("hr") || tag == QLatin1String("img");
}

// Attributes whose escaped value may stand. href, src and style are missing because openingTag has
// rules of its own for them; whatever else is not listed, such as onclick, class or id, is
// dropped.
const QSet<QString>& plainAttributes()
{
    static const QSet<QString> names { "title", "align", "valign", "width", "height", "colspan", "rowspan",
        "border", "cellpadding", "cellspacing", "bgcolor", "color", "size", "face", "dir", "lang", "alt" };
    return names;
}

// Works in a single pass, so decoded text is not decoded again: "&amp;lt;" gives "&lt;", not "<".
// The checks on attributes need the decoded form, or an address spelled with character references
// would be judged by its spelling. Names beyond the six below stay as written.
QString decodeEntities(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const int end = text.indexOf(QLatin1Char(';'), i + 1);
        // Allows at most nine characters between "&" and ";", enough for "#1114111", the highest
        // code point in decimal. Without a ";" the name stays empty and the "&" is kept as text.
        const QString name = end > i && end - i <= 10 ? text.mid(i + 1, end - i - 1) : QString();
        uint code = 0;
        bool ok = false;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        else if (name == QLatin1String("amp") || name == QLatin1String("lt") || name == QLatin1String("gt")
            || name == QLatin1String("quot") || name == QLatin1String("apos")
            || name == QLatin1String("nbsp")) {
            static const QHash<QString, uint> named { { "amp", '&' }, { "lt", '<' }, { "gt", '>' },
                { "quot", '"' }, { "apos", '\'' }, { "nbsp", 0xA0 } };
            code = named.value(name);
            ok = true;
        }
        // A zero, a code beyond Unicode or a number too large for toUInt leaves the "&" literal,
        // and the scan goes on with the next character.
        if (!ok || code == 0 || code > 0x10FFFF) {
            out += text.at(i);
            continue;
        }
        // fromUcs4 and not a QChar, since a code above 0xFFFF takes two UTF-16 units.
        out += QString::fromUcs4(&code, 1);
        i = end;
    }
    return out;
}

// A text colour that shows nothing (hidden text) or a part of one: alpha below one, the
// keyword, or a hex form with an alpha digit.
bool seeThroughColour(const QString& value)
{
    const QString v = value.simplified().toLower();
    if (v == QLatin1String("transparent"))
        return true;
    // Sizes include the "#": four or eight digits carry alpha. The digit itself is not read, so
    // even an opaque "#000f" counts as see-through.
    if (v.startsWith(QLatin1Char('#')))
        return v.size() == 5 || v.size() == 9;
    if (!v.startsWith(QLatin1String("rgba(")))
        return false;
    const QStringList parts = v.mid(5).remove(QLatin1Char(')')).split(QLatin1Char(','));
    if (parts.size() != 4)
        return true;
    // For "rgba(0,0,0,50%)" this is "50%", judged as 50 < 100 and so see-through; a plain "1" is
    // not below 1 and passes. An alpha that is no number counts as see-through.
    QString alpha = parts.at(3).trimmed();
    const bool percent = alpha.endsWith(QLatin1Char('%'));
    if (percent)
        alpha.chop(1);
    bool ok = false;
    const double a = alpha.toDouble(&ok);
    return !ok || a < (percent ? 100 : 1);
}

// Pictures and tables may not stretch a bubble further down than across: a height is a plain
// number of pixels up to this.
constexpr int kMaxHeight = 260;

// Takes up to five digits, bare or with px or %. A width passes with any of these. A height must
// not be a percentage: "260px" passes, "261" and "50%" do not.
bool acceptedSize(const QString& name, const QString& value)
{
    static const QRegularExpression size(QStringLiteral("^\\s*([0-9]{1,5})(px|%)?\\s*$"));
    const QRegularExpressionMatch match = size.match(value);
    if (!match.hasMatch())
        return false;
    if (name != QLatin1String("height"))
        return true;
    return match.captured(2) != QLatin1String("%") && match.captured(1).toInt() <= kMaxHeight;
}

// The declarations of a style that only colour and shape the text: a property that places,
// sizes, moves or hides anything could draw over another bubble. Values are plain words,
// colours or rgb(); anything else drops the declaration.
QString cleanStyle(const QString& style)
{
    static const QSet<QString> properties { "color", "background-color", "font-weight", "font-style",
        "text-decoration", "text-align" };
    // Matched against the lower-cased value with its spaces collapsed. Quotes, backslashes, "!"
    // and "url(" have no place in the pattern, so one of them drops the whole declaration. The
    // three digits are for weights such as 700.
    static const QRegularExpression plainValue(QStringLiteral(
        "^(#[0-9a-f]{3,8}|[a-z]+(-[a-z]+)*( [a-z]+(-[a-z]+)*)*|[0-9]{3}|rgba?\\([0-9., %]+\\))$"));
    QStringList kept;
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        // Kept declarations are joined as "property:value" without spaces, the form that
        // keepTextVisible and withoutDeclaration split again. "Color: RED; position: fixed"
        // becomes "color:red". Cleaning a cleaned style changes nothing, so openingTag can do it
        // once more.
        const QString value = declaration.mid(colon + 1).simplified().toLower();
        if (properties.contains(property) && plainValue.match(value).hasMatch()
            && !(property == QLatin1String("color") && seeThroughColour(value)))
            kept << property + QLatin1Char(':') + value;
    }
    return kept.join(QLatin1Char(';'));
}

// Text that matches what is behind it hides as well as a see-through one: below this contrast
// ratio (1 for one colour, 21 for black on white) a colour is dropped.
constexpr double kMinContrast = 1.5;
// The colours the bubble draws content in when it names none.
const QColor kBubbleText(0x33, 0x33, 0x33);
// The default text on this background has a contrast of about 12.6, far above the limit.
const QColor kBubbleBackground(0xff, 0xff, 0xff);
// Tags that shift or resize their text; nested deeper than this (a blank bubble of 200 nested
// <sup>) they are left out and their text stays.
const QSet<QString>& shiftingTags()
{
    static const QSet<QString> tags { "sub", "sup", "big", "small" };
    return tags;
}
// Counts the four names together: a <sup> inside <big><sub><small> is the fourth level and is left
// out.
constexpr int kMaxShiftDepth = 3;

// Returns an invalid QColor for what it cannot read, such as "inherit" or a hex value without "#",
// and the caller then drops the colour. Channels above 255 are clamped.
QColor parseColour(const QString& value)
{
    const QString v = value.simplified().toLower();
    static const QRegularExpression rgb(
        QStringLiteral("^rgba?\\( ?([0-9]{1,3}) ?, ?([0-9]{1,3}) ?, ?([0-9]{1,3}) ?(, ?[0-9.]+ ?)?\\)$"));
    const QRegularExpressionMatch match = rgb.match(v);
    if (match.hasMatch())
        return QColor(qMin(match.captured(1).toInt(), 255), qMin(match.captured(2).toInt(), 255),
            qMin(match.captured(3).toInt(), 255));
    // QColor does not know the rgb() form, hence the pattern above. Testing first avoids the
    // warning setNamedColor logs for an unknown name.
    QColor colour;
    if (QColor::isValidColor(v))
        colour.setNamedColor(v);
    return colour;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear, then weighted by how bright the eye sees it.
double luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so swapping the two changes nothing. On white, #cccccc gives
// about 1.6 and stays, while #dddddd gives about 1.36 and counts as hidden.
bool hides(const QColor& text, const QColor& background)
{
    const double a = luminance(text);
    const double b = luminance(background);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05) < kMinContrast;
}

// The colours an element draws its text in and on.
struct Shade {
    QColor text = kBubbleText;
    QColor background = kBubbleBackground;
};

// Attribute names are in lower case and values are already decoded, so a value must be escaped
// again before it is written into html.
struct Tag {
    QString name;
    bool closing = false;
    QVector<QPair<QString, QString>> attributes;
    int end = -1; // index after '>'
};

// Reads the tag that starts at text[start] == '<'; end stays -1 when it is not a tag.
Tag readTag(const QString& text, int start)
{
    Tag tag;
    int i = start + 1;
    if (i < text.size() && text.at(i) == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const int nameStart = i;
    // The name ends at the first character that is no letter or digit: "<o:p>" reads as tag "o"
    // with an attribute ":p". It must start with a letter, which keeps "<3" and "a < b" as text.
    while (i < text.size() && (text.at(i).isLetterOrNumber()))
        ++i;
    if (i == nameStart || !text.at(nameStart).isLetter())
        return tag;
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (c.isSpace() || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        // A stray "=" here leaves the name empty. It is still consumed with its value below, so
        // the loop moves on, and the nameless pair is not stored.
        const int attrStart = i;
        while (i < text.size() && !text.at(i).isSpace() && text.at(i) != QLatin1Char('=')
            && text.at(i) != QLatin1Char('>') && text.at(i) != QLatin1Char('/'))
            ++i;
        const QString name = text.mid(attrStart, i - attrStart).toLower();
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < text.size() && text.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            if (i < text.size() && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
                const QChar quote = text.at(i);
                // A quoted value runs to its matching quote, so a ">" inside it does not end the
                // tag. With no matching quote, end stays -1 and clean shows the "<" as text.
                const int close = text.indexOf(quote, i + 1);
                if (close < 0)
                    return tag;
                value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const int valueStart = i;
                while (i < text.size() && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                    ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        if (!name.isEmpty())
            tag.attributes.append({ name, decodeEntities(value) });
    }
    return tag;
}

// Expects the output of cleanStyle, where names are trimmed and lower-case. The whole name is
// compared, so removing "color" leaves "background-color" alone.
QString withoutDeclaration(const QString& style, const QString& property)
{
    QStringList kept;
    for (const QString& declaration : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (declaration.section(QLatin1Char(':'), 0, 0) != property)
            kept << declaration;
    }
    return kept.join(QLatin1Char(';'));
}

// Leaves out the tag's own background, then its own text colour, while its text would match
// what it is drawn on; `shade` comes in as the parent's and leaves as the tag's.
void keepTextVisible(Tag& tag, Shade& shade)
{
    QColor text, background;
    bool ownText = false, ownBackground = false;
    for (auto& attribute : tag.attributes) {
        if (attribute.first == QLatin1String("style")) {
            // Cleaned before it is judged, so a declaration that will not be written has no say in
            // the colours. A style wins over the color and bgcolor attributes whichever comes
            // first, as in a browser.
            attribute.second = cleanStyle(attribute.second);
            for (const QString& declaration : attribute.second.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString property = declaration.section(QLatin1Char(':'), 0, 0);
                const QColor colour = parseColour(declaration.section(QLatin1Char(':'), 1));
                if (property == QLatin1String("color")) {
                    ownText = true;
                    text = colour;
                } else if (property == QLatin1String("background-color")) {
                    ownBackground = true;
                    background = colour;
                }
            }
        } else if (attribute.first == QLatin1String("color") && !ownText) {
            ownText = true;
            text = parseColour(attribute.second);
        } else if (attribute.first == QLatin1String("bgcolor") && !ownBackground) {
            ownBackground = true;
            background = parseColour(attribute.second);
        }
    }
    // Removes both the declaration and the attribute, or the attribute a style had overridden
    // would take effect again. Runs backwards because remove shifts the entries after it.
    auto drop = [&tag](const char* property, const char* attributeName) {
        for (int i = tag.attributes.size() - 1; i >= 0; --i) {
            auto& attribute = tag.attributes[i];
            if (attribute.first == QLatin1String(attributeName))
                tag.attributes.remove(i);
            else if (attribute.first == QLatin1String("style"))
                attribute.second = withoutDeclaration(attribute.second, QLatin1String(property));
        }
    };
    // A colour we cannot read cannot be judged: it goes.
    if (ownBackground
        && (!background.isValid() || hides(ownText && text.isValid() ? text : shade.text, background))) {
        // The background is judged first, against the tag's own text colour if it has a readable
        // one, else the inherited one. With red on red the background goes, and the red text is
        // then judged against the parent's white, where it stays.
        drop("background-color", "bgcolor");
        ownBackground = false;
    }
    // The text below is judged against this updated background, so white text on the tag's own
    // black is kept, while white text alone in a white bubble is dropped.
    if (ownBackground)
        shade.background = background;
    if (ownText && (!text.isValid() || hides(text, shade.background)))
        drop("color", "color");
    else if (ownText)
        shade.text = text;
}

QString openingTag(const Tag& tag)
{
    QString out = QLatin1Char('<') + tag.name;
    for (const auto& attribute : tag.attributes) {
        const QString& name = attribute.first;
        QString value = attribute.second;
        // webHref has already escaped its result, so it is not escaped again. A refused address
        // leaves the <a> without href, and its text still shows.
        if (name == QLatin1String("href") && tag.name == QLatin1String("a")) {
            const QString href = MsgHtml::webHref(value);
            if (!href.isEmpty())
                out += QStringLiteral(" href=\"%1\"").arg(href);
            continue;
        }
        if (name == QLatin1String("src") && tag.name == QLatin1String("img")) {
            QString imageClass;
            // The page gets what MsgRemoteImages returns for the value, and the class can come
            // only from there, since a class in the content is not a listed attribute.
            const QString source = MsgRemoteImages::instance()->source(value, &imageClass);
            out += QStringLiteral(" src=\"%1\"").arg(MsgHtml::escape(source));
            if (!imageClass.isEmpty())
                out += QStringLiteral(" class=\"%1\"").arg(imageClass);
            continue;
        }
        // An empty result falls through to the branches below, none of which takes "style", so no
        // empty attribute is written.
        const QString style = name == QLatin1String("style") ? cleanStyle(value) : QString();
        if (!style.isEmpty())
            out += QStringLiteral(" style=\"%1\"").arg(MsgHtml::escape(style));
        else if (name == QLatin1String("width") || name == QLatin1String("height")) {
            // The two-argument arg fills both places in one pass, so a "%2" in a value would not
            // be filled in turn.
            if (acceptedSize(name, value))
                out += QStringLiteral(" %1=\"%2\"").arg(name, MsgHtml::escape(value.trimmed()));
        } else if (name == QLatin1String("color") && seeThroughColour(value)) {
            continue;
        } else if (plainAttributes().contains(name))
            out += QStringLiteral(" %1=\"%2\"").arg(name, MsgHtml::escape(value));
    }
    return out + (isVoid(tag.name) ? QStringLiteral(" />") : QStringLiteral(">"));
}

} // namespace

// Text is copied as it stands, with only loose angle brackets escaped. Entities in it are not
// decoded, so "&lt;b&gt;" stays visible text and cannot turn into a tag.
QString MsgHtmlSanitizer::clean(const QString& html)
{
    struct Open {
        QString name;
        Shade shade;
    };
    QString out;
    out.reserve(html.size());
    QVector<Open> open;
    // Shifting tags left out by their depth, by name: their own closing tags are left out too.
    QHash<QString, int> leftOut;
    int shiftDepth = 0;
    // The one way off the stack: it writes the end tag and keeps shiftDepth in step with the
    // shifting tags still open.
    const auto takeLast = [&] {
        const Open last = open.takeLast();
        if (shiftingTags().contains(last.name))
            --shiftDepth;
        out += QStringLiteral("</") + last.name + QLatin1Char('>');
    };
    int i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
            ++i;
            continue;
        }
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            // A comment or declaration that never ends takes the rest of the content with it.
            const int close = html.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        if (html.midRef(i, 2) == QLatin1String("<!") || html.midRef(i, 2) == QLatin1String("<?")) {
            const int close = html.indexOf(QLatin1Char('>'), i);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        const Tag tag = readTag(html, i);
        // Only the "<" is consumed, so what follows is scanned afresh and a real tag after it is
        // still found.
        if (tag.end < 0) {
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        i = tag.end;
        if (droppedWithContent().contains(tag.name)) {
            if (!tag.closing) {
                // Searches the raw text, as tags inside a script are not markup. Without an end
                // tag everything that follows is dropped.
                const int close = html.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
                const int after = close < 0 ? -1 : html.indexOf(QLatin1Char('>'), close);
                i = after < 0 ? html.size() : after + 1;
            }
            continue;
        }
        if (!allowedTags().contains(tag.name))
            continue;
        if (tag.closing) {
            // Checked before the stack because a left-out tag is the innermost one. With four
            // nested <sup>, the first "</sup>" belongs to the fourth, and closing an open one for
            // it would end the third too early.
            if (leftOut.value(tag.name) > 0) {
                --leftOut[tag.name];
                continue;
            }
            // Only a tag this content opened may close; whatever it left open inside closes too.
            int at = open.size() - 1;
            while (at >= 0 && open.at(at).name != tag.name)
                --at;
            if (at < 0)
                continue;
            // "<b><i>x</b>y</i>" becomes "<b><i>x</i></b>y": closing b closes i first, and the
            // late "</i>" finds no match and is dropped.
            while (open.size() > at)
                takeLast();
            continue;
        }
        const bool shifting = shiftingTags().contains(tag.name);
        if (shifting && shiftDepth >= kMaxShiftDepth) {
            ++leftOut[tag.name];
            continue;
        }
        Tag shown = tag;
        // Starts from the innermost open tag's colours, or the bubble's own at the top level. The
        // updated copy goes on the stack for the children, and the parent's entry stays as it was,
        // so siblings are not affected.
        Shade shade = open.isEmpty() ? Shade() : open.last().shade;
        keepTextVisible(shown, shade);
        out += openingTag(shown);
        if (!isVoid(tag.name)) {
            open.append({ tag.name, shade });
            if (shifting)
                ++shiftDepth;
        }
    }
    // Closes what the content left open, innermost first, so the output is balanced.
    while (!open.isEmpty())
        takeLast();
    return out;
}

// The cleaned html is escaped a second time as a whole: its "&gt;" becomes "&amp;gt;", and reading
// the attribute in the page undoes just that layer. Content that cleans to nothing gives an empty
// text, not an empty span.
QString MsgHtmlSanitizer::isolated(const QString& html)
{
    const QString cleaned = clean(html);
    if (cleaned.isEmpty())
        return QString();
    return QStringLiteral("<span class=\"isolatedHtml\" data-html=\"%1\"></span>")
        .arg(MsgHtml::escape(cleaned));
}
