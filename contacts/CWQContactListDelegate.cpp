/*
 * Draws the rows of the contacts list for whichever view the list is in: contacts, managers or one
 * of two kinds of public account. The list mode picks a row painter, which fetches its own row
 * type for the index, stops if there is none, and then builds the cell from shared helpers for
 * background, section band, title and head picture. Drawing goes back to front, so the background
 * fill has to come before text and pictures. The helpers may leave the pen changed, so the row
 * painters bracket their work with save and restore. Repaints are triggered by new head pictures
 * and by resource notifications.
 */
#include "contacts/CWQContactListDelegate.h"

#include "contacts/CWQContactListModel.h"
#include "contacts/CWQContactsResources.h"
#include "contacts/CWQHeadPictures.h"
#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace {

// Layout numbers in the painters are unscaled pixels and pass through here before they reach a
// rectangle, so that text, pictures and badges keep their relative places at other scales.
int s(int pixels)
{
    return scaledPixels(pixels);
}

bool isSelected(const QStyleOptionViewItem& option)
{
    return option.state & QStyle::State_Selected;
}

QColor penFor(bool selected)
{
    return selected ? Qt::white : Qt::black;
}

} // namespace

// The view is also the QObject parent, so it deletes the delegate, and the delegate in turn is
// parent to the picture store. Both margins are computed once here, while the other offsets are
// scaled again on each paint.
CWQContactListDelegate::CWQContactListDelegate(QAbstractItemView* listView)
    : QStyledItemDelegate(listView)
    , listView(listView)
    , m_pictures(new CWQHeadPictures(this))
    , leftMargin(s(10))
    , topMargin(s(10))
{
    CWQContactsResources::init();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQContactListDelegate::onNotifyResource);
    // When a picture changes, the viewport is repainted and paintHead asks for it again, replacing
    // the default drawn before. QWidget::update has several overloads, so the one without
    // arguments must be named explicitly.
    connect(m_pictures, &CWQHeadPictures::changed, listView->viewport(), qOverload<>(&QWidget::update));
}

CWQContactListDelegate::~CWQContactListDelegate() = default;

// Repaints the whole viewport, because the resource id is ignored and the affected row is not
// looked up. Notifications for another account than the current one, or with a non-zero status,
// are dropped.
void CWQContactListDelegate::onNotifyResource(qulonglong uPlatId, QString, int statCode, QVariantMap)
{
    if (uPlatId == CWQBuilder::instance()->getCurrentUPlatId() && statCode == 0 && listView)
        listView->viewport()->update();
}

// The mode must match the rows the model holds, since it decides which row type is requested.
// Modes 3 and 4 share one painter and differ in the title only; a mode without a case, such as 2,
// draws nothing.
void CWQContactListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (contactListMode) {
    case 0:
        paintContactRow(painter, option, index);
        break;
    case 1:
        paintManagerRow(painter, option, index);
        break;
    case 3:
        paintAccountRow(painter, option, index, tr("subcription"));
        break;
    case 4:
        paintAccountRow(painter, option, index, tr("spoken"));
        break;
    default:
        break;
    }
}

void CWQContactListDelegate::paintBackground(QPainter* painter, const QRect& cell, bool selected) const
{
    painter->fillRect(cell, selected ? QColor(117, 138, 164) : QColor(221, 223, 235));
}

// Fills a band s(22) high at the top of the cell. With elideLeft, text wider than s(170) loses its
// beginning and keeps its end; otherwise it is drawn as given.
void CWQContactListDelegate::paintSectionHeader(
    QPainter* painter, const QRect& cell, const QString& text, bool elideLeft) const
{
    const QRect band(cell.x(), cell.y(), cell.width(), s(22));
    painter->fillRect(band, QColor(198, 200, 211));
    painter->setPen(QColor(102, 102, 102));
    const QString shown = elideLeft ? painter->fontMetrics().elidedText(text, Qt::ElideLeft, s(170)) : text;
    painter->drawText(band.adjusted(leftMargin, 0, leftMargin, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// The title is centred over the full cell, independent of the back arrow at the left edge. The pen
// stays grey afterwards, so the caller has to restore it.
void CWQContactListDelegate::paintTitle(
    QPainter* painter, const QRect& cell, bool selected, const QString& title) const
{
    paintBackground(painter, cell, selected);
    painter->setPen(QColor(153, 153, 153));
    painter->drawText(cell, Qt::AlignCenter, title);
    painter->save();
    const QPixmap back = CWQUtil::getPixmap(selected ? QStringLiteral(":/images/btn_return_manage_pre.png")
                                                     : QStringLiteral(":/images/btn_return_manage_nor.png"),
        true, 0, 0, false);
    CWQCommon::roundedPixmap(
        back, *painter, QRect(cell.x() + leftMargin, cell.y() + s(12), s(9), s(16)), true);
    painter->restore();
}

void CWQContactListDelegate::paintHead(QPainter* painter, const QRect& cell, const QString& photoResId,
    const QString& defaultPicture, bool centred, bool unregistered) const
{
    painter->save();
    QPixmap head = m_pictures->picture(photoResId);
    // No picture for this id means the caller's default is drawn in the same place, so the row
    // layout does not shift when the real one arrives.
    if (head.isNull())
        head = CWQUtil::getPixmap(defaultPicture, true, 0, 0, false);
    CWQCommon::roundedPixmap(
        head, *painter, QRect(cell.x() + leftMargin, cell.y() + topMargin, s(40), s(40)), centred);
    painter->restore();
    if (!unregistered)
        return;
    painter->save();
    QFont font = QApplication::font();
    font.setPointSizeF(7.5);
    painter->setFont(font);
    // The strip covers the lower edge of the picture: at scale 1 the picture spans 10 to 50
    // vertically and the strip 36 to 50. It must therefore be drawn after the picture.
    const QRect strip(cell.x() + leftMargin, cell.y() + s(36), s(40), s(14));
    painter->fillRect(strip, QColor(255, 128, 128));
    painter->setPen(Qt::white);
    painter->drawText(strip.translated(5, 0), Qt::AlignLeft | Qt::AlignVCenter, tr("not register"));
    painter->restore();
}

// nameWidth has to be the width of the name as drawn, after eliding and in the row's font. The
// name starts at s(60), so the mark at s(70) plus that width leaves a gap of s(10): at scale 1 a
// name 50 wide puts the mark at 120.
void CWQContactListDelegate::paintOuterMark(QPainter* painter, const QRect& cell, int nameWidth) const
{
    painter->save();
    const QRect mark(cell.x() + s(70) + nameWidth, cell.y() + topMargin + s(2), s(13), s(13));
    const QColor blue(51, 77, 128);
    painter->fillRect(mark, blue);
    painter->setPen(QPen(blue, 2 * g_uiScale));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(mark, s(15), s(15), Qt::RelativeSize);
    QFont font = QApplication::font();
    font.setPointSizeF(8 * g_uiScale);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(mark, Qt::AlignCenter, tr("outer"));
    painter->restore();
}

void CWQContactListDelegate::paintContactRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* row = rowToPaint<ContactRow>(painter, option, index);
    if (!row)
        return;
    const QRect cell = option.rect;
    const bool selected = isSelected(option);
    painter->save();
    // A letter header returns before the background is painted, so it looks the same whether
    // selected or not. Each early return after the save needs its own restore.
    if (row->rowType == ContactRow::LetterHeader) {
        paintSectionHeader(painter, cell, row->sectionKey, false);
        painter->restore();
        return;
    }
    paintBackground(painter, cell, selected);
    if (row->rowType == ContactRow::Category) {
        painter->setPen(penFor(selected));
        painter->drawText(QRect(cell.x() + s(60), cell.y() + s(25), cell.width(), cell.height()),
            Qt::AlignLeft | Qt::AlignTop, row->title);
        // A count of zero or less leaves the badge out. The inner save keeps the antialiasing,
        // brush and white pen from reaching the icon drawn next.
        if (row->categoryKind == ContactRow::NewContact && newContactCount > 0) {
            const QRect badge(cell.x() + s(220), cell.y() + s(25), s(18), s(18));
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(QStringLiteral("#ff5d5c")));
            painter->drawEllipse(badge);
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, QString::number(newContactCount));
            painter->restore();
        }
        QString icon;
        switch (row->categoryKind) {
        case ContactRow::NewContact:
            icon = QStringLiteral(":/images/newcontact.png");
            break;
        case ContactRow::Managers:
            icon = QStringLiteral(":/images/icon_org_manager_40.png");
            break;
        case ContactRow::Subscriptions:
            icon = QStringLiteral(":/images/head_dyh.png");
            break;
        case ContactRow::Broadcasts:
            icon = QStringLiteral(":/images/head_gbh.png");
            break;
        default:
            break;
        }
        // A category kind without a case above leaves the name empty, and the row then shows its
        // title without an icon.
        if (!icon.isEmpty()) {
            painter->save();
            CWQCommon::roundedPixmap(CWQUtil::getPixmap(icon, true, 0, 0, false), *painter,
                QRect(cell.x() + leftMargin, cell.y() + topMargin, s(40), s(40)), false);
            painter->restore();
        }
        painter->restore();
        return;
    }
    const CWQModelContact& contact = row->contact;
    painter->setPen(penFor(selected));
    // The rectangle keeps the full cell size although it starts further right, so it reaches past
    // the cell. Top-left alignment fixes the position and eliding to s(180) limits the width.
    const QRect firstLine(cell.x() + s(60), cell.y() + topMargin, cell.width(), cell.height());
    const QFontMetrics metrics = painter->fontMetrics();
    // Without a name the mobile number takes the first line, and the outer mark is not drawn even
    // if isOuter is set.
    if (contact.name.isEmpty()) {
        painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignTop,
            metrics.elidedText(contact.mobile, Qt::ElideLeft, s(180)));
    } else {
        const QString name
            = metrics.elidedText(CWQGlobal::displayName(contact.name, contact.mobile), Qt::ElideLeft, s(180));
        painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignTop, name);
        if (row->isOuter)
            paintOuterMark(painter, cell, metrics.horizontalAdvance(name));
    }
    painter->setPen(selected ? QColor(Qt::white) : QColor(163, 164, 170));
    // Eliding on the left keeps the end of a long branch path visible.
    painter->drawText(QRect(cell.x() + s(60), cell.y() + s(30), cell.width(), cell.height()),
        Qt::AlignLeft | Qt::AlignTop,
        metrics.elidedText(CWQGlobal::displayName(contact.branchPath), Qt::ElideLeft, s(180)));
    paintHead(painter, cell, contact.photoResId, QStringLiteral(":/images/mycard_icon_46_head.png"),
        contact.registered != 0, contact.registered == 0);
    painter->restore();
}

void CWQContactListDelegate::paintManagerRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* row = rowToPaint<ManagerRow>(painter, option, index);
    if (!row)
        return;
    const QRect cell = option.rect;
    const bool selected = isSelected(option);
    painter->save();
    // Department headers are elided on the left, unlike the letter headers of the contacts list,
    // and ignore selection in the same way.
    if (row->rowKind == ManagerRow::DepartmentHeader) {
        paintSectionHeader(painter, cell, CWQGlobal::displayName(row->structName), true);
    } else if (row->rowKind == ManagerRow::Title) {
        paintTitle(painter, cell, selected, tr("manager"));
    } else {
        paintBackground(painter, cell, selected);
        painter->setPen(penFor(selected));
        // These rows have a single text line, placed at twice the top margin, which is 20 at scale
        // 1, instead of the two lines at 10 and 30 in a contact row.
        painter->drawText(QRect(cell.x() + s(60), cell.y() + 2 * topMargin, cell.width(), cell.height()),
            Qt::AlignLeft | Qt::AlignTop,
            painter->fontMetrics().elidedText(CWQGlobal::displayName(row->name), Qt::ElideRight, s(180)));
        paintHead(painter, cell, row->photoResId, QStringLiteral(":/images/mycard_icon_46_head.png"), true,
            row->registered == 0);
    }
    painter->restore();
}

void CWQContactListDelegate::paintAccountRow(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index, const QString& title) const
{
    const auto* row = rowToPaint<SpokespersonRow>(painter, option, index);
    if (!row)
        return;
    const QRect cell = option.rect;
    const bool selected = isSelected(option);
    painter->save();
    // Kind 0 is the title row with the back arrow; any other kind is drawn as an account. Accounts
    // never get the unregistered strip, and both account modes fall back to the same default
    // picture.
    if (row->rowKind == 0) {
        paintTitle(painter, cell, selected, title);
    } else {
        paintBackground(painter, cell, selected);
        paintHead(painter, cell, row->spokesperson.photoResId, QStringLiteral(":/images/head_gbh.png"), true,
            false);
        painter->setPen(penFor(selected));
        painter->drawText(QRect(cell.x() + s(60), cell.y() + 2 * topMargin, cell.width(), cell.height()),
            Qt::AlignLeft | Qt::AlignTop,
            painter->fontMetrics().elidedText(CWQGlobal::displayName(row->name), Qt::ElideRight, s(180)));
    }
    painter->restore();
}
