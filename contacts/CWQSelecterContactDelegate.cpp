/*
 * Paints the contact rows from the records whose addresses the model hands out, without creating a
 * widget per row. For either column, paint fetches the record first and then draws a letter band,
 * a check box, or a head with its name. Changed pictures and successful resource notices for the
 * current platform repaint the viewport, and paint then asks for the pictures again.
 */
#include "contacts/CWQSelecterContactDelegate.h"
#include "contacts/CWQContactsResources.h"

#include "contacts/CWQContactPaint.h"
#include "contacts/CWQHeadPictures.h"
#include "contacts/CWQSelecterContactModel.h"
#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QPainter>
#include <QTableView>

namespace {

const QColor kBandGrey(0xEC, 0xF0, 0xF3);
const QColor kTextGrey(0x66, 0x66, 0x66);

} // namespace

CWQSelecterContactDelegate::CWQSelecterContactDelegate(QTableView* view)
    : QStyledItemDelegate(view)
    , view(view)
    , m_pictures(new CWQHeadPictures(this))
{
    CWQContactsResources::init();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQSelecterContactDelegate::onNotifyResource);
    // QWidget::update has several overloads; qOverload<> selects the one without arguments.
    connect(m_pictures, &CWQHeadPictures::changed, view->viewport(), qOverload<>(&QWidget::update));
}

CWQSelecterContactDelegate::~CWQSelecterContactDelegate() = default;

void CWQSelecterContactDelegate::onNotifyResource(qulonglong uPlatId, QString, int statCode, QVariantMap)
{
    // The resource id is not examined, so the whole visible area is repainted rather than a single
    // row.
    if (uPlatId == CWQPlatformDirectory::instance()->getCurrentPlatId() && statCode == 0 && view)
        view->viewport()->update();
}

void CWQSelecterContactDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // Column 1 alone carries the address, so a cell in column 0 reads it from its neighbour. The
    // record still belongs to the model and must not be kept after painting.
    const auto* row = reinterpret_cast<const SelecterContactItem*>(
        index.sibling(index.row(), 1).data(Qt::DisplayRole).toULongLong());
    // This exit comes before save(), so it needs no matching restore().
    if (!row || index.column() > 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect cell = option.rect;
    painter->save();
    if (row->itemType == SelecterContactItem::GroupHeader) {
        // Both columns fill their part, which makes the band run across the row, while the letter
        // is drawn once, in column 0. The 20 matches the header height the model reports.
        painter->fillRect(QRect(cell.topLeft(), QSize(cell.width(), scaledPixels(20))), kBandGrey);
        if (index.column() == 0) {
            QFont font = painter->font();
            font.setPointSize(12);
            painter->setFont(font);
            painter->setPen(kTextGrey);
            painter->drawText(
                cell.translated(scaledPixels(10), 0), Qt::AlignLeft | Qt::AlignVCenter, row->groupKey);
        }
    } else if (index.column() == 0) {
        // The role yields Qt::Checked or Qt::Unchecked as an int, and the latter is 0, so toBool
        // tells them apart.
        const bool checked = index.data(CWQSelecterContactModel::CheckRole).toBool();
        const QString image = checked ? QStringLiteral(":/images/checkbox_checked_normal.png")
                                      : QStringLiteral(":/images/checkbox_normal.png");
        // Starting 8 above the middle centres the 16 high box: in an unscaled 40 high row it
        // covers 12 to 28.
        const QRect box(cell.left() + scaledPixels(20), cell.top() + cell.height() / 2 - scaledPixels(8),
            scaledPixels(16), scaledPixels(16));
        // The pictures are drawn larger than the box, for every scale: shrunk smoothly.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(box, CWQUtil::getPixmap(image, true, 0, 0, false));
    } else {
        painter->fillRect(cell, Qt::white);
        QFont font = painter->font();
        font.setPointSizeF(10.5);
        painter->setFont(font);
        painter->setPen(kTextGrey);
        // The name starts 46 in, leaving room for the head drawn from 10.
        painter->drawText(QRect(cell.topLeft() + QPoint(scaledPixels(46), scaledPixels(10)), cell.size()),
            Qt::AlignLeft | Qt::AlignTop, CWQGlobal::displayName(row->contact.name));
        CWQContactPaint::drawHead(*painter, m_pictures->picture(row->contact.photoResId),
            QPoint(cell.left() + scaledPixels(10), cell.top()), scaledPixels(26), row->contact.registered,
            QStringLiteral(":/images/mycard_icon_46_head.png"), tr("not register"));
    }
    // Gives back the font, pen and render hint, so the next cell does not inherit them.
    painter->restore();
}
