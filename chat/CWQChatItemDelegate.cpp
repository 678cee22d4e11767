/*
 * Draws each conversation row with QPainter from the record behind its index. paint first lets
 * refreshTexts bring the shown texts up to date, then draws the background, head, badge and two
 * text lines from left to right. Text goes through drawRun, which stores its layout in the record,
 * so painting changes the record although paint is const. Head pictures come from
 * CWQShownPictures, whose shown signal repaints the viewport.
 */
#include "chat/CWQChatItemDelegate.h"

#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQShownPictures.h"
#include "core/CWQUtil.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// Must equal the context under which the translations are filed; otherwise translate gives back
// the source text.
const char kContext[] = "CWQChatItemWidget";

QString trRow(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

int px(int pixels)
{
    return scaledPixels(pixels);
}

QFont pointFont(const QFont& base, qreal points)
{
    QFont font(base);
    font.setPointSizeF(points);
    return font;
}

// A text drawn at x on the line, at most to the right edge; returns the x after it. The run keeps
// its layout until the text, the font or the room changes.
int drawRun(QPainter* painter, CWQChatListItem::DrawnRun& run, int x, int right, const QRect& line,
    const QString& text, const QColor& colour)
{
    // Returning x unchanged lets the next run close up to the previous one, and a run without room
    // draws nothing.
    if (text.isEmpty() || x >= right)
        return x;
    // Colour is not compared: it is set on the pen at each paint, so selecting a row needs no new
    // layout. The initial width of -1 never matches, as the room is positive here.
    if (run.width != right - x || run.text != text || run.font != painter->font()) {
        const QFontMetrics metrics(painter->font());
        const QString shown = metrics.elidedText(text, Qt::ElideRight, right - x);
        run.text = text;
        run.font = painter->font();
        run.width = right - x;
        // Without this, QStaticText would guess the format, and a name or message containing tags
        // could be drawn as rich text.
        run.shown.setTextFormat(Qt::PlainText);
        run.shown.setText(shown);
        run.shown.prepare(QTransform(), run.font);
        // Measured on the elided text, so the next run starts where the visible text ends.
        run.advance = metrics.horizontalAdvance(shown);
        run.height = metrics.height();
    }
    painter->setPen(colour);
    // Centred on the line, as a text aligned to its middle.
    painter->drawStaticText(QPointF(x, line.top() + (line.height() - run.height) / 2), run.shown);
    return x + run.advance;
}

// Leaves its own pen, brush and font on the painter; paint sets the font again before each text
// line and restores the painter at the end. An empty text gives a plain dot.
void drawBadge(QPainter* painter, const QRect& box, const QString& text)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#ff5d5c")));
    painter->drawEllipse(box);
    if (text.isEmpty())
        return;
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPointSizeF(7.5);
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, text);
}

// The mute mark: a small bell under a slash.
void drawMuteIcon(QPainter* painter, const QRect& box)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(QStringLiteral("#9EA7AF")), 1.2));
    painter->setBrush(Qt::NoBrush);
    const QRectF bell = QRectF(box).adjusted(3, 2, -3, -4);
    QPainterPath path;
    path.moveTo(bell.left(), bell.bottom());
    path.lineTo(bell.right(), bell.bottom());
    // The arc's rectangle reaches half a bell height below the base, so its middle lies three
    // quarters of the way down. The half ellipse starts there on the right, runs over the top to
    // the left, and the path joins it to the base line.
    path.arcTo(bell.adjusted(1, 0, -1, bell.height() / 2), 0, 180);
    path.closeSubpath();
    painter->drawPath(path);
    painter->drawLine(QPointF(box.left() + 1, box.bottom() - 1), QPointF(box.right() - 1, box.top() + 1));
    painter->restore();
}

} // namespace

CWQChatItemDelegate::CWQChatItemDelegate(QAbstractItemView* view)
    : CWQAbstractItemDelegate(view)
{
    // The viewport is the receiver, so the connection ends with it. The signal's arguments are
    // dropped and the whole viewport is updated, since no record is kept of which row waits for
    // which picture.
    connect(CWQShownPictures::instance(), &CWQShownPictures::shown, view->viewport(),
        qOverload<>(&QWidget::update));
}

QSize CWQChatItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row has the same size. The height of 60 is the 40 head with 10 above and below, so
    // paint's offsets and this value must change together.
    return QSize(px(250), px(60));
}

QString CWQChatItemDelegate::mutedCountText(const CWQChatListItem* item)
{
    // Muted rows get a dot instead of a number, so their count moves into the summary line.
    if (!item->muted() || item->unReadCount == 0 || item->unreadIsReplies())
        return QString();
    return QStringLiteral("[") + QString::number(item->unReadCount) + trRow("slip") + QStringLiteral("]");
}

QString CWQChatItemDelegate::markerText(CWQChatListItem* item)
{
    // A conversation read to its end has no mention or reply waiting any more.
    if (item->unReadCount == 0 && !(item->unreadIsReplies()))
        item->noticeType = 0;
    // The marks add up in this order: an unread mention with a draft and a sendingState of -2
    // gives "[@Me][draft] ! " before translation.
    QString text;
    if (item->noticeType == 1)
        text = trRow("[@Me]");
    else if (item->noticeType == 2)
        text = trRow("[Reply]");
    if (item->shouldShowDraft)
        text += QStringLiteral("[") + trRow("draft") + QStringLiteral("]");
    if (item->sendingState == -2)
        text += QStringLiteral(" ! ");
    return text;
}

void CWQChatItemDelegate::refreshTexts(CWQChatListItem* item)
{
    // Only the name and summary bits lead to work here. Pinning, head, unread count and invitation
    // are read from the record at each paint. Code that changes a name, summary or time must set
    // the matching bit, or the old text stays on screen.
    const quint32 mask = item->changeMask;
    if (mask & CWQChatListItem::NameChanged)
        item->shownName = item->name.isEmpty()
            ? QStringLiteral("...")
            : CWQGlobal::displayName(item->name, CWQGlobal::accountNumber(item->dialogId));
    if (mask & CWQChatListItem::SummaryChanged) {
        // A zero time is not formatted; shownTime then keeps its value, which is empty on a new
        // row.
        if (item->lastTime != 0)
            item->shownTime = CWQGlobal::getTimeText(qint64(item->lastTime), 1);
        item->shownSummary = CWQGlobal::removeDirectionControls(CWQGlobal::getMessageSummary(
            item->lastChat, item->contentType, item->extraContent, item->attachmentResId, item->mimeType));
    }
    item->changeMask = 0;
}

QPixmap CWQChatItemDelegate::headPixmap(const CWQChatListItem* item) const
{
    if (!item->headerResId.isEmpty()) {
        // Decoded off the window thread; the row is painted again when it is ready.
        const QPixmap head
            = CWQShownPictures::instance()->head(CWQChatListServices::instance()->currentUPlatId(),
                CWQCommon::removeResIdSuffix(item->headerResId) + QStringLiteral("_96"));
        if (!head.isNull())
            return head;
    }
    const QString icon = CWQGlobal::getDialogTypeIcon(item->dialogType);
    // Kept by icon name, so dialog types that share an icon share one picture, loaded the first
    // time a row needs it.
    auto kept = m_defaultHeads.find(icon);
    if (kept == m_defaultHeads.end())
        kept = m_defaultHeads.insert(icon, CWQUtil::getPixmap(icon, true, 0, 0, false));
    return kept.value();
}

void CWQChatItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* model = qobject_cast<const CWQChatItemModel*>(index.model());
    CWQChatListItem* item = model ? model->item(index.row()) : nullptr;
    if (!item)
        return;
    // Must come before any measuring below, because the width of shownTime decides how much room
    // the name gets.
    if (item->changeMask != 0)
        refreshTexts(item);

    const bool selected = option.state & QStyle::State_Selected;
    const QRect row = option.rect;
    painter->save();
    if (selected)
        painter->fillRect(row, option.palette.highlight());
    else if (item->pinned())
        painter->fillRect(row, QColor(QStringLiteral("#ced1e0")));

    // Head picture, scaled into its 40 x 40 box.
    const QRect head(row.left() + px(10), row.top() + px(10), px(40), px(40));
    const QPixmap picture = headPixmap(item);
    if (!picture.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(head, picture);
    }

    // Unread: a count badge, or a dot for muted rows with unread messages and for replies.
    const bool dotOnly = item->unreadIsReplies();
    painter->setRenderHint(QPainter::Antialiasing);
    // Unmuted rows show 1 to 99 as a number and 100 or more as "...". A muted row with 3 unread
    // shows the dot, and a row of replies shows it even at a count of 0.
    if (!item->muted() && !dotOnly) {
        if (item->unReadCount > 0)
            drawBadge(painter, QRect(row.left() + px(40), row.top() + px(5), px(18), px(18)),
                item->unReadCount > 99 ? QStringLiteral("...") : QString::number(item->unReadCount));
    } else if (dotOnly || item->unReadCount > 0) {
        drawBadge(painter, QRect(row.left() + px(46), row.top() + px(6), px(8), px(8)), QString());
    }

    const QColor white(Qt::white);
    // QRect::right is the last pixel inside, hence the 1. Unscaled, the head covers 10 to 49 and
    // the text starts at 60.
    const int left = head.right() + 1 + px(10);
    const int right = row.right() - px(10);
    const QRect topLine(left, row.top() + px(10), right - left, px(20));
    const QRect bottomLine(left, row.bottom() - px(10) - px(20), right - left, px(20));

    // Name and time.
    painter->setFont(pointFont(option.font, 8.25));
    // The time is measured first and kept whole; the name is elided 4 pixels before it. Passing
    // right + 1 below gives the time one pixel more than its measured width, so it is not elided.
    const int timeWidth = QFontMetrics(painter->font()).horizontalAdvance(item->shownTime);
    drawRun(painter, item->drawnRuns[CWQChatListItem::TimeRun], right - timeWidth, right + 1, topLine,
        item->shownTime, selected ? white : QColor(QStringLiteral("#9EA7AF")));
    painter->setFont(pointFont(option.font, 9.75));
    drawRun(painter, item->drawnRuns[CWQChatListItem::NameRun], left, right - timeWidth - px(4), topLine,
        item->shownName, selected ? white : QColor(QStringLiteral("#333333")));

    // Summary line: muted count, markers, the summary, then the mute icon and invitation text.
    painter->setFont(pointFont(option.font, 9));
    const QFontMetrics metrics(painter->font());
    // Room for the mute icon and the invitation is set aside before the text is laid out, so a
    // long summary is shortened instead of pushing them out of the row. Unscaled, a muted row
    // without invitation reserves 4 + 14 = 18 pixels.
    int tail = 0;
    const QString invite = item->isGroupInvite ? trRow("View the details") : QString();
    if (!invite.isEmpty())
        tail += metrics.horizontalAdvance(invite);
    const bool muteIcon = item->muted() && !dotOnly;
    // The mark stands apart from the summary it follows.
    const int muteGap = px(4);
    if (muteIcon)
        tail += muteGap + px(14);
    const int textRight = right - tail;
    // Each run starts at the x the last one returned. If the count and marks use up the room, the
    // summary is left out.
    int x = drawRun(painter, item->drawnRuns[CWQChatListItem::MutedCountRun], left, textRight, bottomLine,
        mutedCountText(item), selected ? white : QColor(QStringLiteral("#999999")));
    x = drawRun(painter, item->drawnRuns[CWQChatListItem::MarkerRun], x, textRight, bottomLine,
        markerText(item), QColor(QStringLiteral("#FF0000")));
    x = drawRun(painter, item->drawnRuns[CWQChatListItem::SummaryRun], x, textRight, bottomLine,
        item->shownSummary, selected ? white : QColor(QStringLiteral("#999999")));
    if (muteIcon) {
        // The icon follows the end of the text, not the right edge, so it sits next to a short
        // summary.
        x += muteGap;
        drawMuteIcon(painter, QRect(x, bottomLine.center().y() - px(7), px(14), px(14)));
        x += px(14);
    }
    drawRun(painter, item->drawnRuns[CWQChatListItem::InviteRun], x, right + 1, bottomLine, invite,
        QColor(QStringLiteral("#FF9700")));
    painter->restore();
}
