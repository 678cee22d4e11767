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

QString elided(const QString& text, double points, int width)
{
    QFont font;
    font.setPointSizeF(points);
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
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
    const CKLModelDocument* document
        = model && index.column() == 0 ? model->documentAt(index.row()) : nullptr;
    if (!document) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const double s = g_uiScale;
    const QRect r = option.rect;
    const int L = r.left();
    const int T = r.top();
    const int W = r.width();
    const int H = r.height();
    const int state = model->uploadStateAt(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QColor grey(158, 167, 175);
    painter->save();
    if (selected)
        painter->fillRect(r, QColor(117, 138, 164));
    // A row that cannot be chosen keeps its name in grey.
    const QColor nameColour = state != CWQDocListModelEx::Created ? grey : selected ? Qt::white : Qt::black;
    drawText(painter, QRectF(int(L + 10 * s), int(T + 10 * s), W, int(H / (2 * s))),
        elided(document->documentName, 11.25, int(240 * s)), 11.25, nameColour);
    const int lineTop = int(T + 35 * s);
    if (state == CWQDocListModelEx::UploadFailed) {
        drawText(painter, QRectF(int(L + 10 * s), lineTop, W, H - int(2 * s)),
            elided(tr("update failed"), 10.5, int(240 * s)), 10.5, grey);
        const QColor link(11, 26, 208);
        drawText(painter, QRectF(int(L + 70 * s), lineTop, int(110 * s), H), tr("retry"), 10.5, link);
        painter->setPen(QPen(link, 1));
        painter->drawLine(int(L + 70 * s), lineTop + 1, int(L + 110 * s), lineTop + 1);
    } else {
        const QColor detail = selected ? QColor(Qt::white) : grey;
        drawText(painter, QRectF(int(L + 10 * s), lineTop, W, H - int(2 * s)),
            elided(document->showSize, 10.5, int(240 * s)), 10.5, detail);
        const QString when = state == CWQDocListModelEx::UploadPending
            ? tr("uploading")
            : CWQCommon::formatDateTime(document->createTime, QStringLiteral("yy-MM-dd"));
        drawText(painter, QRectF(int(L + 180 * s), lineTop, W, H), when, 10.5, detail);
    }
    painter->restore();
}
