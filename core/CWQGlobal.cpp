/*
 * Turns raw conversation and message data into what a user sees: icon paths, relative times, short
 * summaries and cleaned names. The functions are static and keep no changing state, so a result
 * follows from the arguments, apart from translation, time zone and the clock that one time
 * overload reads. Names pass through a chain: line breaks become blanks, invisible characters go,
 * lookalike dots become underscores, blanks collapse, and eliding comes last. Both summary
 * functions ask for a fixed tag by content type first and look at notices, attachments and text
 * only when there is none.
 */
#include "core/CWQGlobal.h"

#include "core/CWQCommonFile.h"
#include "core/WQ.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace {

QString twoDigits(int n)
{
    // Pads in front and keeps the last two digits: 7 gives "007" and then "07", 12 gives "0012"
    // and then "12". A number above 99 would lose its leading digits, so the year is not passed
    // through here.
    return QStringLiteral("00%1").arg(n).right(2);
}

} // namespace

QString CWQGlobal::getDialogTypeIcon(int dialogType)
{
    switch (dialogType) {
    case WQ::WQDILAOG_TYPE_GONGHAO_BROADCAST:
    case WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION:
        return QStringLiteral(":/images/chat_gonghao.png");
    case WQ::WQDILAOG_TYPE_NOTICE:
        return QStringLiteral(":/images/chat_tongzhi.png");
    case WQ::WQDILAOG_TYPE_CONVGROUP:
        return QStringLiteral(":/images/chat_group.png");
    case WQ::WQDILAOG_TYPE_MUTISEND:
        return QStringLiteral(":/images/chat_qunfa.png");
    // An unlisted kind gets the personal icon, so the path is never empty.
    default:
        return QStringLiteral(":/images/chat_persional.png");
    }
}

QString CWQGlobal::getTimeText(qint64 msecsSinceEpoch, int mode)
{
    // The clock is read once here, so every comparison of one call uses the same moment.
    return getTimeText(msecsSinceEpoch, mode, QDateTime::currentDateTime());
}

QString CWQGlobal::getTimeText(qint64 msecsSinceEpoch, int mode, const QDateTime& now)
{
    // Zero stands for no time and shows as nothing, not as 1970.
    if (msecsSinceEpoch == 0)
        return QString();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    const QDate today = now.date();
    const QDateTime endOfToday(today, QTime(23, 59, 59, 999));
    // Counting back from the last millisecond of today makes the quotient a number of calendar
    // days, not of elapsed 24 hours. At 01:00, a message from 23:00 the evening before lies 24 h
    // 59 min before the end of today, which gives 1. Today's first millisecond gives 86399999 /
    // 86400000 = 0.
    const qint64 days = (endOfToday.toMSecsSinceEpoch() - msecsSinceEpoch) / 86400000;
    const QDateTime startOfYear(QDate(today.year(), 1, 1), QTime(0, 0));
    const QString separator = mode == 2 ? QStringLiteral("-") : QStringLiteral("/");
    const QDate date = time.date();

    QString text;
    bool isToday = false;
    // Tested before the day count, so on 2 January a message of 31 December shows its full date
    // and not the word for yesterday.
    if (time < startOfYear) {
        text = QString::number(date.year()) + separator + twoDigits(date.month()) + separator
            + twoDigits(date.day());
    } else if (days <= 0) {
        // A time in the future, as from a sender whose clock runs ahead, gives zero or less and
        // counts as today.
        isToday = true;
    } else if (days == 1) {
        text = tr("Yestoday");
    } else if (days <= 6) {
        // The names stop at six days back, because at seven the weekday would be today's own.
        // QT_TR_NOOP only marks the strings for translation; tr() looks them up at each call.
        static const char* const weekdays[]
            = { QT_TR_NOOP("Monday"), QT_TR_NOOP("Tuesday"), QT_TR_NOOP("Wednesday"), QT_TR_NOOP("Thursday"),
                  QT_TR_NOOP("Friday"), QT_TR_NOOP("Saturday"), QT_TR_NOOP("Sunday") };
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one.
        text = tr(weekdays[date.dayOfWeek() - 1]);
    } else {
        text = twoDigits(date.month()) + separator + twoDigits(date.day());
    }

    // Today has no date text, so the clock time is all it shows in either mode. For older messages
    // only mode 2 adds the time after the date.
    if (isToday || mode == 2) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        const QTime clock = time.time();
        text += clock.hour() < 12 ? tr("Ante meridiem") : tr("Post meridiem");
        text += twoDigits(clock.hour()) + QLatin1Char(':') + twoDigits(clock.minute());
    }
    return text;
}

QString CWQGlobal::stripTrailingUrl(const QString& text)
{
    int at = text.lastIndexOf(QLatin1String(" http"));
    if (at < 0)
        at = text.lastIndexOf(QLatin1String("http"));
    return at < 0 ? text : text.left(at);
}

QString CWQGlobal::removeLineBreaks(const QString& text)
{
    // Every character that starts a new line where the text is drawn, not only CR and LF.
    QString result = text;
    // Replaces one for one, so the length stays the same and CR LF becomes two blanks; a caller
    // that wants one must collapse them.
    for (QChar& c : result) {
        const ushort u = c.unicode();
        if (u == '\r' || u == '\n' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return result;
}

QString CWQGlobal::removeDirectionControls(const QString& text)
{
    // Compiled once and shared by later calls. The matches are removed without a blank in their
    // place.
    static const QRegularExpression controls(
        QStringLiteral("[\\x{061C}\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    QString result = text;
    result.remove(controls);
    return result;
}

bool CWQGlobal::isDefaultIgnorable(uint code)
{
    // Unicode's Default_Ignorable_Code_Point, unassigned ranges included: a font draws nothing
    // for them, whatever a newer Unicode assigns there.
    static const struct {
        uint first;
        uint last;
    } ranges[] = { { 0x00AD, 0x00AD }, { 0x034F, 0x034F }, { 0x061C, 0x061C }, { 0x115F, 0x1160 },
        { 0x17B4, 0x17B5 }, { 0x180B, 0x180F }, { 0x200B, 0x200F }, { 0x202A, 0x202E }, { 0x2060, 0x206F },
        { 0x3164, 0x3164 }, { 0xFE00, 0xFE0F }, { 0xFEFF, 0xFEFF }, { 0xFFA0, 0xFFA0 }, { 0xFFF0, 0xFFF8 },
        { 0x1BCA0, 0x1BCA3 }, { 0x1D173, 0x1D17A }, { 0xE0000, 0xE0FFF } };
    for (const auto& range : ranges) {
        // Relies on the ranges being ascending and disjoint: a code below the current range cannot
        // be in a later one. 0x0041 ends at the first entry. A new range must go in at its sorted
        // place, or this early exit will miss it.
        if (code < range.first)
            return false;
        if (code <= range.last)
            return true;
    }
    return false;
}

QString CWQGlobal::withoutInvisibles(const QString& text)
{
    // Must come first: CR and LF are control characters, which the loop below drops, so "a\nb"
    // would end as "ab" in place of "a b".
    const QString lines = removeLineBreaks(text);
    QString result;
    result.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        uint code = lines.at(i).unicode();
        // Code points above 0xFFFF take two UTF-16 units and must be joined before their category
        // can be looked up. A surrogate without its partner is judged alone and kept.
        const bool pair
            = QChar::isHighSurrogate(code) && i + 1 < lines.size() && lines.at(i + 1).isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(lines.at(i), lines.at(i + 1));
        const QChar::Category category = QChar::category(code);
        // Format characters and the other default-ignorable ones (variation selectors, the
        // grapheme joiner, Hangul fillers, tags) draw nothing yet change what is drawn or matched
        // (a zero-width space keeps ".pdf" from being the ending); a tab becomes a blank, other
        // controls go.
        if (code == '\t')
            result += QLatin1Char(' ');
        else if (category != QChar::Other_Format && category != QChar::Other_Control
            && !isDefaultIgnorable(code))
            result += pair ? lines.mid(i, 2) : QString(lines.at(i));
        // The low half was handled together with the high one.
        if (pair)
            ++i;
    }
    return result;
}

QString CWQGlobal::elideName(const QString& name)
{
    if (name.size() <= kMaxShownNameChars)
        return name;
    // With the present limits the head is 128 - 24 - 1 = 103 units, and 103 + 1 + 24 fills the
    // limit exactly. Each side may lose one more unit below, so the result can be shorter but not
    // longer.
    int head = kMaxShownNameChars - kElidedTailChars - 1;
    int tail = kElidedTailChars;
    // Never half a surrogate pair on either side of the ellipsis.
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return name.left(head) + QChar(0x2026) + name.right(tail);
}

QString CWQGlobal::displayName(const QString& name)
{
    // The order matters. Removing invisible characters can bring blanks together, so simplified()
    // comes after it; eliding is last, so that characters that are not shown use up none of the
    // length.
    return elideName(withoutLookalikeDots(withoutInvisibles(name)).simplified());
}

QString CWQGlobal::displayName(const QString& name, const QString& standIn)
{
    // The cleaned form is tested, not the raw name, since a name of zero-width characters is not
    // empty itself. The result is still empty when standIn cleans to nothing too.
    const QString shown = displayName(name);
    return shown.isEmpty() ? displayName(standIn) : shown;
}

QString CWQGlobal::accountNumber(const QString& userUniId)
{
    // An id without "@" comes back whole.
    return userUniId.section(QLatin1Char('@'), 0, 0);
}

bool CWQGlobal::isLookalikeDot(uint code)
{
    // Some entries lie above 0xFFFF, so callers must pass a whole code point and not a single
    // UTF-16 unit.
    static const uint dots[] = { 0x0701, 0x0702, 0x2024, 0xA4F8, 0xA60E, 0xFE52, 0xFF0E, 0x10A50, 0x1D16D };
    return std::find(std::begin(dots), std::end(dots), code) != std::end(dots);
}

QString CWQGlobal::withoutLookalikeDots(const QString& text)
{
    QString mended;
    mended.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        const bool pair
            = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        // A pair is replaced by a single underscore, so the text may get shorter. The ordinary
        // full stop is not in the list and stays.
        if (isLookalikeDot(code))
            mended += QLatin1Char('_');
        else
            mended += pair ? text.mid(i, 2) : QString(text.at(i));
        if (pair)
            ++i;
    }
    return mended;
}

QString CWQGlobal::contentTypeTag(int contentType)
{
    switch (contentType) {
    case WQ::MESSAGE_CONTENTTYPE_RICHMEDIA:
        return tr("[Rich Media]");
    case WQ::MESSAGE_CONTENTTYPE_HTML:
        return tr("[html]");
    case WQ::MESSAGE_CONTENTTYPE_GROUPCARD:
        return tr("[Group card]");
    case WQ::MESSAGE_CONTENTTYPE_TARNCARD:
        return tr("[Tarn card]");
    default:
        // Empty tells both summary functions to go on and build the text from the message itself.
        return QString();
    }
}

QString CWQGlobal::noticeFallback(const QString& attachmentResId, const QString& mimeType)
{
    // Without brackets, because the result follows the "[Notice]" tag. It is empty when there is
    // no attachment either, and the tag then stands alone.
    if (mimeType == QLatin1String("voice"))
        return tr("voice");
    if (CWQCommon::isImageMime(mimeType))
        return tr("Image");
    if (!attachmentResId.isEmpty())
        return tr("Document");
    return QString();
}

QString CWQGlobal::getMessageSummary(const QString& content, int contentType, const QString& extraContent,
    const QString& attachmentResId, const QString& mimeType)
{
    const QString tag = contentTypeTag(contentType);
    if (!tag.isEmpty())
        return tag;

    if (contentType == WQ::MESSAGE_CONTENTTYPE_MAIL) {
        if (content.isEmpty())
            return tr("No Message");
        // Only content that begins like a JSON array of objects is parsed; other mail, and what
        // fails to parse, is shown as text without its address.
        if (!content.startsWith(QLatin1String("[{")))
            return stripTrailingUrl(content);
        const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
        if (document.isNull())
            return stripTrailingUrl(content);
        // The first title that is not empty wins: [{"title":""},{"title":"Hi"}] gives "Hi". An
        // entry that is not an object reads as one without a title and is passed over.
        for (const QJsonValue& entry : document.array()) {
            const QString title = entry.toObject().value(QStringLiteral("title")).toString();
            if (!title.isEmpty())
                return removeLineBreaks(title);
        }
        return stripTrailingUrl(content);
    }

    if (contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE) {
        const QString rest
            = content.isEmpty() ? noticeFallback(attachmentResId, mimeType) : removeLineBreaks(content);
        return tr("[Notice]") + rest;
    }

    // Any extraContent counts as an image, whatever the MIME type, so this test comes before voice
    // and document. An attachment hides the message's text here, unlike in getChatItemSummary.
    if (mimeType.startsWith(QLatin1String("image")) || !extraContent.isEmpty())
        return tr("[Image]");
    if (mimeType == QLatin1String("voice"))
        return tr("[Voice Message]");
    if (!attachmentResId.isEmpty())
        return tr("[Document]");
    if (content.isEmpty())
        return tr("No Message");
    return removeLineBreaks(content);
}

QString CWQGlobal::getChatItemSummary(const QString& content, int contentType, const QString& extraContent,
    const QString& attachmentResId, int category, const QString& mimeType)
{
    const QString tag = contentTypeTag(contentType);
    if (!tag.isEmpty())
        return tag;

    if (contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE)
        return tr("[Notice]") + (content.isEmpty() ? noticeFallback(attachmentResId, mimeType) : content);

    QString text;
    switch (category) {
    case WQ::MESSAGE_CATEGORY_NOTICE:
        text = tr("[Notice]");
        break;
    case WQ::MESSAGE_CATEGORY_ACTIVITY:
        text = tr("[Activity]");
        break;
    case WQ::MESSAGE_CATEGORY_VOTE:
        text = tr("[Vote]");
        break;
    case WQ::MESSAGE_CATEGORY_SURVEY:
        text = tr("[Survey]");
        break;
    case WQ::MESSAGE_CATEGORY_LOCATION_REPORT:
        text = tr("[Location report]");
        break;
    default:
        break;
    }
    // Unlike the list's summary, this one keeps the content's line breaks and shows text and
    // attachment together: a vote "Lunch?" with a picture gives "[Vote]Lunch?", a line feed and
    // "[Image]". With neither it returns an empty string, not "No Message".
    text += content;

    QString attachment;
    if (mimeType.startsWith(QLatin1String("image")) || !extraContent.isEmpty())
        attachment = tr("[Image]");
    else if (mimeType == QLatin1String("voice"))
        attachment = tr("[Voice Message]");
    else if (!attachmentResId.isEmpty())
        attachment = tr("[Document]");
    if (!attachment.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += attachment;
    }
    return text;
}

bool CWQGlobal::canForwardMessage(int category, int contentType, const QString& mimeType)
{
    // Category, content type and MIME type can each forbid forwarding by themselves; a message
    // passes only when none of them does.
    switch (category) {
    case WQ::MESSAGE_CATEGORY_NOTICE:
    case WQ::MESSAGE_CATEGORY_ACTIVITY:
    case WQ::MESSAGE_CATEGORY_VOTE:
    case WQ::MESSAGE_CATEGORY_SURVEY:
    case WQ::MESSAGE_CATEGORY_CONFERENCE:
    case WQ::MESSAGE_CATEGORY_LOCATION_SHARE:
        return false;
    default:
        break;
    }
    if (contentType == WQ::MESSAGE_CONTENTTYPE_SIP || contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE)
        return false;
    return mimeType != QLatin1String("voice");
}

QString CWQGlobal::htmlToPlainText(const QString& html)
{
    // A document per call in place of one shared hidden editor: core has no widgets,
    // and nothing then outlives the application object.
    QTextDocument document;
    document.setHtml(html);
    // toPlainText() puts a line feed between paragraphs, which simplified() turns into a blank:
    // "a" and "b" in two paragraphs give "a b".
    return document.toPlainText().simplified();
}
