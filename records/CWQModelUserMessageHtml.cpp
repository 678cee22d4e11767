// Turning user text into the HTML fragments of the web views, and back for the clipboard.
// The text is other people's: everything is escaped, and links, location tags and emoticons
// are found in the raw text only, so no mark-up is ever built inside another's attribute.
#include "records/CWQModelUserMessage.h"

#include "core/CKLFaceData.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQTextConverters.h"

#include <QRegExp>
#include <QRegularExpression>
#include <QUrl>

// Copies the text in one pass and never looks again at what it has written, so the ampersand of an
// entity is not escaped a second time. The function does not recognise text that is already
// escaped: &amp; comes out as &amp;amp;, so a text must go through here exactly once.
QString CWQModelUserMessage::escapeHtml(const QString& text)
{
    QString out;
    // Enough room for text without special characters; each entity makes the result longer than
    // this.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        // The apostrophe matters as much as the double quote, because markLinks puts its address
        // into a single-quoted attribute.
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {
// Counted in QChar units of the raw text, before any mark-up is added.
const int kMaxTextLength = 2000;
const int kFaceSide = 28;
const QString kMapService = QStringLiteral("https://maps.google.com");
const QString kLocationIcon = QStringLiteral("qrc:///images/location_icon.png");

// One piece of the text: plain text, or a piece already turned into mark-up.
struct Piece {
    // Raw text while markup is false, finished HTML once it is true. textToHtml relies on this to
    // escape each piece exactly once.
    QString text;
    bool markup = false;
};
using Pieces = QList<Piece>;

QString escapeText(const QString& text)
{
    // Escaping has to come before the breaks go in; the other way round, the break tags would be
    // escaped and shown as text.
    QString out = CWQModelUserMessage::escapeHtml(text);
    // Each of CR and LF is a break of its own, so CR LF gives two.
    out.replace(QLatin1Char('\r'), QLatin1String("<br />"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    return out;
}

// The inside of a bracket class, without the brackets, so that linkPatternText can add further
// characters to it. The ranges leave out U+D800 to U+F8FF, so a character stored as a surrogate
// pair, such as most emoji, cannot be part of a host or path.
QString hostCharacters()
{
    return QStringLiteral("a-zA-Z0-9") + QChar(0x00A0) + QLatin1Char('-') + QChar(0xD7FF) + QChar(0xF900)
        + QLatin1Char('-') + QChar(0xFDCF) + QChar(0xFDF0) + QLatin1Char('-') + QChar(0xFFEF);
}

QString linkPatternText()
{
    const QString host = hostCharacters();
    return QStringLiteral("(((http|ftp|https)://)|(www\\.))")
        + QStringLiteral(
            "((?:(http|https|Http|Https|rtsp|Rtsp):\\/\\/(?:(?:[a-zA-Z0-9\\$\\-\\_\\.\\+\\!\\*\\'\\(\\)")
        + QStringLiteral("\\,\\;\\?\\&\\=]|(?:\\%[a-fA-F0-9]{2})){1,64}(?:\\:(?:[a-zA-Z0-9\\$\\-\\_")
        + QStringLiteral("\\.\\+\\!\\*\\'\\(\\)\\,\\;\\?\\&\\=]|(?:\\%[a-fA-F0-9]{2})){1,25})?\\@)?)?")
        + QStringLiteral("((?:(?:[") + host + QStringLiteral("][") + host + QStringLiteral("\\-]{0,64}\\.)+")
        + QStringLiteral(
            "(?:(?:aero|arpa|asia|a[cdefgilmnoqrstuwxz])|(?:biz|b[abdefghijmnorstvwyz])|(?:cat|com|coop|"
            "c[acdfghiklmnoruvxyz])|d[ejkmoz]|(?:edu|e[cegrstu])|f[ijkmor]|(?:gov|g[abdefghilmnpqrstuwy])|"
            "h[kmnrtu]|(?:info|int|i[delmnoqrst])|(?:jobs|j[emop])|k[eghimnprwyz]|l[abcikrstuvy]|(?:mil|mobi|"
            "museum|m[acdeghklmnopqrstuvwxyz])|(?:name|net|n[acefgilopruz])|(?:org|om)|(?:pro|p["
            "aefghklmnrstwy])|"
            "qa|r[eosuw]|s[abcdeghijklmnortuvyz]|(?:tel|travel|t[cdfghjklmnoprtvwz])|u[agksyz]|v[aceginu]|w["
            "fs]")
        + QString::fromUtf8(
            "|(?:δοκιμή|испытание|рф|срб|טעסט|آزمایشی|إختبار|الاردن|الجزائر|السعودية|المغرب|امارات|بھارت|"
            "تونس|"
            "سورية|فلسطين|قطر|مصر|परीक्षा|भारत|ভারত|ਭਾਰਤ|ભારત|இந்தியா|இலங்கை|சிங்கப்பூர்|பரிட்சை|భారత్|ලංකා|ไทย|"
            "テスト|中国|中國|台湾|台灣|新加坡|测试|測試|香港|테스트|한국|xn\\-\\-0zwm56d|xn\\-\\-"
            "11b5bs3a9aj6g|"
            "xn\\-\\-3e0b707e|xn\\-\\-45brj9c|xn\\-\\-80akhbyknj4f|xn\\-\\-90a3ac|xn\\-\\-9t4b11yi5a|"
            "xn\\-\\-clchc0ea0b2g2a9gcd|xn\\-\\-deba0ad|xn\\-\\-fiqs8s|xn\\-\\-fiqz9s|xn\\-\\-fpcrj9c3d|"
            "xn\\-\\-fzc2c9e2c|xn\\-\\-g6w251d|xn\\-\\-gecrj9c|xn\\-\\-h2brj9c|xn\\-\\-hgbk6aj7f53bba|"
            "xn\\-\\-hlcj6aya9esc7a|xn\\-\\-j6w193g|xn\\-\\-jxalpdlp|xn\\-\\-kgbechtv|xn\\-\\-kprw13d|"
            "xn\\-\\-kpry57d|xn\\-\\-lgbbat1ad8j|xn\\-\\-mgbaam7a8h|xn\\-\\-mgbayh7gpa|xn\\-\\-mgbbh1a71e|"
            "xn\\-\\-mgbc0a9azcg|xn\\-\\-mgberp4a5d4ar|xn\\-\\-o3cw4h|xn\\-\\-ogbpf8fl|xn\\-\\-p1ai|"
            "xn\\-\\-pgbs0dh|xn\\-\\-s9brj9c|xn\\-\\-wgbh1c|xn\\-\\-wgbl6a|xn\\-\\-xkc2al3hye2a|"
            "xn\\-\\-xkc2dl3a5ee0h|xn\\-\\-yfro4i67o|xn\\-\\-ygbi2ammx|xn\\-\\-zckzah|xxx)")
        + QStringLiteral("|y[et]") + QStringLiteral("|z[amw]))") + QStringLiteral("|(?:(?:25[0-5]|2[0-4]")
        + QStringLiteral("[0-9]|[0-1][0-9]{2}|[1-9][0-9]|[1-9])\\.(?:25[0-5]|2[0-4][0-9]")
        + QStringLiteral("|[0-1][0-9]{2}|[1-9][0-9]|[1-9]|0)\\.(?:25[0-5]|2[0-4][0-9]|[0-1]")
        + QStringLiteral("[0-9]{2}|[1-9][0-9]|[1-9]|0)\\.(?:25[0-5]|2[0-4][0-9]|[0-1][0-9]{2}")
        + QStringLiteral("|[1-9][0-9]|[0-9])))") + QStringLiteral("(?:\\:\\d{1,5})?)")
        + QStringLiteral("(\\/(?:(?:[") + host + QStringLiteral("\\;\\/\\?\\:\\@\\&\\=\\#\\~")
        + QStringLiteral("\\-\\.\\+\\!\\*\\'\\(\\)\\,\\_])|(?:\\%[a-fA-F0-9]{2}))*)?")
        + QStringLiteral("(?:\\b|$)");
}

// Compiled once; each call matches on its own copy, since a QRegExp keeps match state.
QRegExp linkPattern()
{
    static const QRegExp pattern(linkPatternText(), Qt::CaseInsensitive, QRegExp::RegExp);
    return pattern;
}

const QRegularExpression& locationPattern()
{
    // Sharing one object is fine here, since QRegularExpression returns its results in a separate
    // match object. "{Office|31.23,121.47}" captures "Office" and "31.23,121.47". The name may be
    // empty, but both numbers need a decimal part, so "{Office|31,121}" stays plain text.
    static const QRegularExpression pattern(
        QStringLiteral("\\{([^}|]*)\\|(\\d{1,3}\\.\\d+,\\d{1,3}\\.\\d+)\\}"));
    return pattern;
}

QString locationMarkup(QString name, const QString& coordinates)
{
    // A tag without a name, such as "{|31.23,121.47}", still needs a visible label for its link.
    if (name.isEmpty())
        name = CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("Position"));
    // Both places are marked %1, so the single arg() call fills in the coordinates twice.
    const QString link = kMapService + QStringLiteral("/maps?q=loc:%1&key=%1").arg(coordinates);
    // The three values go in through one arg() call, so a "%1" or "%2" typed in the place name is
    // not taken for a placeholder.
    return QStringLiteral(" <img  style='margin-top:-5px;' src='%1'><a href=\"%2\">    %3</a>")
        .arg(kLocationIcon, CWQModelUserMessage::escapeHtml(link), escapeText(name));
}

// The address a link opens, or empty when it is not a web or ftp address.
QString linkAddress(const QString& matched)
{
    const QUrl url = QUrl::fromUserInput(matched);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("ftp")))
        return QString();
    return url.toString();
}

bool isProgramName(const QString& matched)
{
    if (matched.size() <= 4)
        return false;
    const QString tail = matched.right(4);
    return tail == QLatin1String(".exe") || tail == QLatin1String(".bat") || tail == QLatin1String(".dll");
}

// Splits every plain piece at the matches of find(), which returns the mark-up of a match or
// an empty text to leave it plain.
template <class Finder> Pieces splitPlain(const Pieces& pieces, Finder find)
{
    Pieces out;
    for (const Piece& piece : pieces) {
        // Finished mark-up passes through unseen by find(), so a later pass cannot change the tags
        // or addresses made by an earlier one.
        if (piece.markup) {
            out << piece;
            continue;
        }
        // from is where the next search starts; plainStart is where the text not yet put out
        // begins. For "a :) b" with ":)" found at 2, length 2, the pieces are "a ", the mark-up
        // and, from plainStart 4, " b".
        int from = 0;
        int plainStart = 0;
        int matchPos = 0;
        int matchLength = 0;
        QString markup;
        while (find(piece.text, from, &matchPos, &matchLength, &markup)) {
            // Moves on by at least one character, so that an empty match cannot keep the loop at
            // the same place.
            from = matchPos + qMax(matchLength, 1);
            // For a refused match only from has moved. plainStart stays, so the refused text joins
            // the next plain piece.
            if (markup.isEmpty())
                continue;
            // A match right at plainStart has no text before it, and no empty piece is added.
            if (matchPos > plainStart)
                out << Piece { piece.text.mid(plainStart, matchPos - plainStart), false };
            out << Piece { markup, true };
            plainStart = matchPos + matchLength;
        }
        // Puts out the rest after the last match, or the whole piece when nothing was marked up.
        if (plainStart < piece.text.size())
            out << Piece { piece.text.mid(plainStart), false };
    }
    return out;
}

// Each location tag gets the mark-up of its own place: giving every tag the first one's
// would show a wrong place under the right name.
Pieces markLocations(const Pieces& pieces)
{
    return splitPlain(pieces, [](const QString& text, int from, int* pos, int* length, QString* markup) {
        // The match starts looking at from, but capturedStart() still counts from the beginning of
        // the text, which is what splitPlain expects.
        const QRegularExpressionMatch match = locationPattern().match(text, from);
        if (!match.hasMatch())
            return false;
        *pos = match.capturedStart();
        *length = match.capturedLength();
        *markup = locationMarkup(match.captured(1), match.captured(2));
        return true;
    });
}

Pieces markLinks(const Pieces& pieces)
{
    // A copy for this call; indexIn() changes it, and matchedLength() and cap() then report on
    // that latest search.
    QRegExp pattern = linkPattern();
    return splitPlain(
        pieces, [&pattern](const QString& text, int from, int* pos, int* length, QString* markup) {
            *pos = pattern.indexIn(text, from);
            if (*pos < 0)
                return false;
            *length = pattern.matchedLength();
            const QString matched = pattern.cap(0);
            // An empty address, whether from a program name or from linkAddress, gives empty
            // mark-up, which tells splitPlain to keep the match as text.
            const QString address = isProgramName(matched) ? QString() : linkAddress(matched);
            *markup = address.isEmpty()
                ? QString()
                : QStringLiteral("<a href='%1'>%2</a>")
                      .arg(CWQModelUserMessage::escapeHtml(address), escapeText(matched));
            // Also true for a refused link: false would end the search and leave later links in
            // the same piece unmarked.
            return true;
        });
}

// Makes one pass over the pieces for each face. Where the text of one face is contained in that of
// another, the face that comes first in group and index order gets the match, and the later one
// sees only what is left.
Pieces markFaces(Pieces pieces)
{
    CKLFaceData* faces = CKLFaceData::instance();
    const QString side = QString::number(scaledPixels(kFaceSide));
    for (int group = 0; group < faces->getFaceGroupCount(); ++group) {
        for (int index = 0; index < faces->getFaceCount(group); ++index) {
            const CKLFaceItem* face = faces->getFaceItemByIndex(group, index);
            // An empty textFace would be found at every position and put an image between all
            // characters.
            if (!face || face->textFace.isEmpty())
                continue;
            const QString image = QStringLiteral("<img style=\"vertical-align:-6px;margin-left:2px;border:0;"
                                                 "padding:0;\" height=%1 width=%1 src=\"%2\"/>")
                                      .arg(side, CWQModelUserMessage::escapeHtml(face->fileUrl));
            pieces = splitPlain(pieces,
                [&face, &image](const QString& text, int from, int* pos, int* length, QString* markup) {
                    *pos = text.indexOf(face->textFace, from);
                    *length = face->textFace.size();
                    *markup = image;
                    // The position may be -1 here; splitPlain reads the results only when the
                    // answer is true.
                    return *pos >= 0;
                });
        }
    }
    return pieces;
}
}

QString CWQModelUserMessage::textToHtml(QString text, bool linksOnly)
{
    if (text.isEmpty())
        return text;
    // Cutting the raw text, not the HTML, means that no tag or entity is cut in half. A text of
    // 2500 units loses its last 500, and links or tags are then looked for in the remaining 2000.
    text.truncate(kMaxTextLength);

    Pieces pieces { Piece { text, false } };
    if (!linksOnly)
        pieces = markLocations(pieces);
    // The order matters. Location tags go first, so that an address inside a place name does not
    // break up the tag; faces go last, so that an emoticon's characters inside a link address are
    // not replaced by an image.
    pieces = markLinks(pieces);
    if (!linksOnly)
        pieces = markFaces(pieces);

    QString html;
    // Mark-up pieces had their values escaped when they were built; escaping them again would show
    // the tags as text.
    for (const Piece& piece : pieces)
        html += piece.markup ? piece.text : escapeText(piece.text);
    return html;
}

namespace {
// Holds no state; it only leads the virtual calls of the seam to the static functions.
class MessageTextConverters : public CWQTextConverters {
public:
    QString textToHtml(const QString& text, bool linksOnly) override
    {
        return CWQModelUserMessage::textToHtml(text, linksOnly);
    }
    QString htmlToText(const QString& html) override { return CWQModelUserMessage::htmlToText(html); }
};
} // namespace

void CWQModelUserMessage::installTextConverters()
{
    // Static because its address is handed to install() and has to stay valid after this call. A
    // repeated call passes the same object.
    static MessageTextConverters converters;
    CWQTextConverters::install(&converters);
}

// Works on its own copy and changes only location openings and face images; other tags and the
// entities stay in the result.
QString CWQModelUserMessage::htmlToText(QString html)
{
    if (html.isEmpty())
        return html;

    // The first pair of decimals in the fragment supplies the coordinates for the opening to look
    // for; without such a pair the step is skipped.
    const QRegularExpressionMatch coordinates
        = QRegularExpression(QStringLiteral("(\\d*\\.\\d+),(\\d*\\.\\d+)")).match(html);
    if (coordinates.hasMatch()) {
        const QString opening
            = QStringLiteral("<img  style='margin-top:-5px;' src=\"%1\" /><a href=\"%2\">"
                             "<span style=\" color:#0000ff;\">")
                  .arg(kLocationIcon,
                      kMapService + QStringLiteral("/maps?q=loc:%1&amp;key=%1").arg(coordinates.captured(0)));
        html.remove(opening);
    }

    // One tag at a time: the match never runs past the ">" of the image it starts in.
    CKLFaceData* faces = CKLFaceData::instance();
    for (int group = 0; group < faces->getFaceGroupCount(); ++group) {
        for (int index = 0; index < faces->getFaceCount(group); ++index) {
            const CKLFaceItem* face = faces->getFaceItemByIndex(group, index);
            // With an empty address the pattern below would fit every image and replace it with
            // this face's text.
            if (!face || face->fileUrl.isEmpty())
                continue;
            // The address is escaped because its dots, and a question mark if it has one, would
            // otherwise act as pattern characters.
            const QRegularExpression image(QStringLiteral("<img[^>]*")
                + QRegularExpression::escape(face->fileUrl) + QStringLiteral("[^>]*>"));
            html.replace(image, face->textFace);
        }
    }
    return html;
}
