/*
 * Draws a row of the document picker directly with QPainter instead of through the item style. The
 * paint method asks CWQDocListModelEx for the row's record and upload state, which choose the
 * colours and the content of the second line. Names, sizes and the failure text are first cut to a
 * pixel width by elided and then handed to drawText; both calls get the same point size, so the
 * measured and the drawn text agree.
 */
#include "documents/CWQDocListDelegateEx.h"

#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocListModelEx.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace {

void drawText(QPainter* painter, const QRectF& rect, const QString& text, double points, const QColor& colour)
{
    QFont font;
    font.setPointSizeF(points);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect, text, QTextOption(Qt::AlignLeft));
}

// Measured on the painter's own device, whose resolution may differ from the screen's.
QString elided(QPainter* painter, const QString& text, double points, int width)
{
    // The font set here stays on the painter afterwards, so callers pass the size they will draw
    // with.
    QFont font;
    font.setPointSizeF(points);
    painter->setFont(font);
    return painter->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

} // namespace

CWQDocListDelegateEx::CWQDocListDelegateEx(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

CWQDocListDelegateEx::~CWQDocListDelegateEx() = default;

void CWQDocListDelegateEx::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CWQDocListModelEx*>(index.model());
    // An index of another model, a column other than 0 or a row off the list gives null here and
    // is painted by the base class.
    const CKLModelDocument* document
        = model && index.column() == 0 ? model->documentAt(index.row()) : nullptr;
    if (!document) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Offsets are multiplied by the scale and truncated to whole pixels: at 1.5 the left inset of
    // 10 becomes 15 and the text width of 240 becomes 360.
    const double s = g_uiScale;
    const QRect r = option.rect;
    const int L = r.left();
    const int T = r.top();
    const int W = r.width();
    const int H = r.height();
    const int state = model->uploadStateAt(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QColor grey(158, 167, 175);
    // The view goes on using this painter for other rows, so the pen and font changes below must
    // be undone by restore.
    painter->save();
    if (selected)
        painter->fillRect(r, QColor(117, 138, 164));
    // A row that cannot be chosen keeps its name in grey.
    const QColor nameColour = state != CWQDocListModelEx::Created ? grey : selected ? Qt::white : Qt::black;
    drawText(painter, QRectF(int(L + 10 * s), int(T + 10 * s), W, int(H / (2 * s))),
        elided(painter, document->documentName, 11.25, int(240 * s)), 11.25, nameColour);
    const int lineTop = int(T + 35 * s);
    if (state == CWQDocListModelEx::UploadFailed) {
        const QString failed = elided(painter, tr("update failed"), 10.5, int(240 * s));
        drawText(painter, QRectF(int(L + 10 * s), lineTop, W, H - int(2 * s)), failed, 10.5, grey);
        // "retry" follows the failure text at its measured width, so a longer translation
        // never runs under it.
        const QFontMetrics metrics = painter->fontMetrics();
        // With scale 1, L = 0 and a failure text 80 pixels wide, this is max(70, 10 + 80 + 8) =
        // 98; a text of 40 pixels would end at 58, so the minimum of 70 applies.
        const int retryLeft
            = qMax(int(L + 70 * s), int(L + 10 * s) + metrics.horizontalAdvance(failed) + int(8 * s));
        const QString retry = tr("retry");
        const QColor link(11, 26, 208);
        drawText(painter, QRectF(retryLeft, lineTop, int(110 * s), H), retry, 10.5, link);
        painter->setPen(QPen(link, 1));
        painter->drawLine(retryLeft, lineTop + 1, retryLeft + metrics.horizontalAdvance(retry), lineTop + 1);
    } else {
        const QColor detail = selected ? QColor(Qt::white) : grey;
        drawText(painter, QRectF(int(L + 10 * s), lineTop, W, H - int(2 * s)),
            elided(painter, document->showSize, 10.5, int(240 * s)), 10.5, detail);
        // A pending row has its size drawn like a created one, but the word takes the place of the
        // date.
        const QString when = state == CWQDocListModelEx::UploadPending
            ? tr("uploading")
            : CWQCommon::formatDateTime(document->createTime, QStringLiteral("yy-MM-dd"));
        drawText(painter, QRectF(int(L + 180 * s), lineTop, W, H), when, 10.5, detail);
    }
    painter->restore();
}
