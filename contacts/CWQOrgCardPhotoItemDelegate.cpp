/*
 * Supplies the rows and cells of a photo strip. The model stores one variant map per row, and the
 * delegate reads that map to choose one of three cell widgets: an add button, an editable photo
 * with a close button, or a photo that is only viewed. Clicks travel from the cell to a slot of
 * the delegate and leave as a signal of the delegate, so the owner connects once and not to each
 * cell. The delegate never changes the model; the owner does that in answer to the signals.
 */
#include "contacts/CWQOrgCardPhotoItemDelegate.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQPhotoWithClose.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These keys are also written out as literals by users of the model, so both spellings must stay
// the same.
const QString kResId = QStringLiteral("resId");
const QString kIsAddBtn = QStringLiteral("isAddBtn");
const QString kEditMode = QStringLiteral("editMode");
}

int CWQCardPhotoModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant CWQCardPhotoModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_items.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

bool CWQCardPhotoModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Rejects a range that does not fit completely; nothing is removed in part. With 7 rows, row 6
    // and count 1 pass, while row 6 and count 2 give 8 and are refused.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_items.size())
        return false;
    // Qt expects the last row inclusive, hence the minus one; erase() below takes an exclusive
    // end.
    beginRemoveRows(parent, row, row + count - 1);
    m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
    endRemoveRows();
    return true;
}

void CWQCardPhotoModel::insertItems(int row, const QVariantList& items)
{
    // An empty list would announce a range whose end lies before its start, so it returns before
    // the begin call.
    if (items.isEmpty())
        return;
    // Out-of-range rows are pulled to the nearest end: one item inserted at row 5 of a 3-row model
    // lands at row 3. The clamp must precede beginInsertRows(), which has to announce the real
    // position.
    row = qBound(0, row, m_items.size());
    beginInsertRows(QModelIndex(), row, row + items.size() - 1);
    for (int i = 0; i < items.size(); ++i)
        m_items.insert(row + i, items.at(i));
    endInsertRows();
}

void CWQCardPhotoModel::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

CWQCardPhotoItemWidget::CWQCardPhotoItemWidget()
{
    // The cell is the 50 picture plus a margin of 3 on both sides, 56 in all, the same size that
    // sizeHint() reports.
    setFixedSize(scaledPixels(56), scaledPixels(56));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaledPixels(3), scaledPixels(3), scaledPixels(3), scaledPixels(3));
    layout->setSpacing(0);
    m_picture = new CWQButtonResImage(this);
    m_picture->setFixedSize(scaledPixels(50), scaledPixels(50));
    m_picture->m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
    m_picture->setOption(CWQButtonImage::OptDirectDefault, true);
    m_picture->m_scaleMode = CWQButtonImage::ScaleFill;
    layout->addWidget(m_picture);
    connect(m_picture, &QPushButton::clicked, this, &CWQCardPhotoItemWidget::onBtnPictureClicked);
}

CWQCardPhotoItemWidget::~CWQCardPhotoItemWidget() = default;

// The id is stored even with noImage set, so a click still reports it although no picture is
// requested.
void CWQCardPhotoItemWidget::setResId(const QString& resId, bool noImage)
{
    m_resId = resId;
    if (!noImage)
        m_picture->setResId(resId, QStringLiteral("_96"));
}

void CWQCardPhotoItemWidget::onBtnPictureClicked()
{
    // A cell without an id stays silent, so receivers do not get an empty id from here.
    if (!m_resId.isEmpty())
        emit btnPictureClicked(m_resId);
}

CWQCardPhotoAddItemWidget::CWQCardPhotoAddItemWidget()
{
    setFixedSize(scaledPixels(56), scaledPixels(56));
    setMouseTracking(true);
    auto* layout = new QHBoxLayout(this);
    // Margins on the top and right alone push the 50 button into the lower left of the 56 cell.
    layout->setContentsMargins(0, scaledPixels(6), scaledPixels(6), 0);
    layout->setSpacing(0);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("btnPhotoAdd"));
    m_add->setFixedSize(scaledPixels(50), scaledPixels(50));
    m_add->setStyleSheet(QStringLiteral("QPushButton          {border-image: url(")
        + ":/images/add-normal.png" + ");}QPushButton:hover    {border-image: url(" + ":/images/add-hover.png"
        + ");}QPushButton:pressed  {border-image: url(" + ":/images/add-checked.png" + ");}");
    layout->addWidget(m_add);
    connect(m_add, &QPushButton::clicked, this, &CWQCardPhotoAddItemWidget::onBtnPhotoAddClicked);
}

CWQCardPhotoAddItemWidget::~CWQCardPhotoAddItemWidget() = default;

void CWQCardPhotoAddItemWidget::onBtnPhotoAddClicked()
{
    emit photoAddClicked();
}

CWQOrgCardPhotoItemDelegate::CWQOrgCardPhotoItemDelegate(QAbstractItemView* view)
    : CWQAbstractItemDelegate(view)
{
}

CWQOrgCardPhotoItemDelegate::~CWQOrgCardPhotoItemDelegate() = default;

QSize CWQOrgCardPhotoItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(56), scaledPixels(56));
}

// Builds the row map for a card being edited. For the add cell the id and editMode do not matter,
// since createItemWidget() tests isAddBtn first.
QVariantMap CWQOrgCardPhotoItemDelegate::photoItem(const QString& resId, bool isAddBtn, bool editMode)
{
    return { { kResId, resId }, { kIsAddBtn, isAddBtn }, { kEditMode, editMode } };
}

// Leaves editMode out; a missing key reads as false, which leads createItemWidget() to the
// view-only cell.
QVariantMap CWQOrgCardPhotoItemDelegate::viewedPhoto(const QString& resId)
{
    return { { kResId, resId }, { kIsAddBtn, false } };
}

// Returns a new cell without a parent, or null for an invalid index. The map is read once here, so
// a cell does not follow later changes of its row; to change a photo the row is removed and
// inserted again.
QWidget* CWQOrgCardPhotoItemDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return nullptr;
    const QVariantMap item = index.data(Qt::DisplayRole).toMap();
    const QString resId = item.value(kResId).toString();
    if (item.value(kIsAddBtn).toBool()) {
        auto* cell = new CWQCardPhotoAddItemWidget;
        connect(cell, &CWQCardPhotoAddItemWidget::photoAddClicked, this,
            &CWQOrgCardPhotoItemDelegate::onClickedAddPhoto);
        return cell;
    }
    if (item.value(kEditMode).toBool()) {
        auto* cell = new CWQPhotoWithClose;
        // The picture is found by object name; if there is none, the cell is still returned, with
        // its signals connected but no image requested.
        if (auto* picture = cell->findChild<CWQButtonResImage*>(QStringLiteral("img")))
            picture->setResId(resId, QStringLiteral("_96"));
        connect(cell, &CWQPhotoWithClose::btnClosePressed, this, &CWQOrgCardPhotoItemDelegate::onPhotoClosed);
        connect(cell, &CWQPhotoWithClose::btnChangePhoto, this, &CWQOrgCardPhotoItemDelegate::onPhotoChange);
        return cell;
    }
    auto* cell = new CWQCardPhotoItemWidget;
    cell->setResId(resId, false);
    connect(cell, &CWQCardPhotoItemWidget::btnPictureClicked, this,
        &CWQOrgCardPhotoItemDelegate::onClickedCardPhoto);
    return cell;
}

void CWQOrgCardPhotoItemDelegate::onClickedCardPhoto(QString resId)
{
    emit clickedCardPhoto(resId);
}

void CWQOrgCardPhotoItemDelegate::onClickedAddPhoto()
{
    emit clickedAddPhoto();
}

// Passes the cell itself and not a row number, because rows shift as photos come and go; the
// receiver looks up the row at that moment.
void CWQOrgCardPhotoItemDelegate::onPhotoClosed(CWQPhotoWithClose* cell)
{
    emit clickedClosePhoto(cell);
}

void CWQOrgCardPhotoItemDelegate::onPhotoChange(QString resId, QString filePath, CWQPhotoWithClose* cell)
{
    emit clickedChangePhoto(resId, filePath, cell);
}
