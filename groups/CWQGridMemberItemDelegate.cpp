/*
 * Builds the cells of a grid of group members and passes their mouse events on. The delegate makes
 * one widget per index: an add cell when the record in row 0 carries the add mark, otherwise a
 * member cell filled from the record behind the index. Member cells emit signals with their
 * current row, and the delegate's slots emit them again as its own signals, so a listener needs
 * only the delegate and not the single cells.
 */
#include "groups/CWQGridMemberItemDelegate.h"

#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelConvGroup.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQTableModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// createItemWidget compares this with the photoResId of the record in row 0, so whatever adds that
// entry must write exactly this text there. It does not go through tr(), unlike the add cell's
// caption of the same wording: a translated mark would no longer match. The extern declaration in
// the header gives it external linkage, which a const at namespace scope lacks by default.
const char* const kAddMemberMark = "Add Member";

namespace {

const CKLModelConvGroupMember* memberAt(const QModelIndex& index)
{
    return CWQTableModel::recordOf<CKLModelConvGroupMember>(index);
}

} // namespace

CWQGridItemWidget::CWQGridItemWidget()
{
    setObjectName(QStringLiteral("CWQGridItemWidget"));
    setMouseTracking(true);
    setFixedSize(scaledPixels(150), scaledPixels(60));
    auto* hlMain = new QHBoxLayout(this);
    hlMain->setSpacing(scaledPixels(5));
    hlMain->setContentsMargins(scaledPixels(10), scaledPixels(10), 0, scaledPixels(10));

    btnGridHeadImg = new CWQButtonResImage(this);
    btnGridHeadImg->setObjectName(QStringLiteral("btnGridHeadImg"));
    btnGridHeadImg->setFixedSize(scaledPixels(40), scaledPixels(40));
    btnGridHeadImg->m_radius = 3;
    btnGridHeadImg->m_defaultPicture = QStringLiteral(":/images/mycard_icon_46_head.png");
    btnGridHeadImg->setOption(CWQButtonImage::OptDirectDefault, true);
    hlMain->addWidget(btnGridHeadImg);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    lblGridMemberName = new CWQLabel(this);
    lblGridMemberName->setObjectName(QStringLiteral("lblGridMemberName"));
    lblGridMemberName->setMaximumWidth(scaledPixels(80));
    lblGridMemberName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblGridMemberName->m_elideMode = Qt::ElideRight;
    QFont nameFont = lblGridMemberName->font();
    nameFont.setPointSizeF(9);
    lblGridMemberName->setFont(nameFont);
    column->addWidget(lblGridMemberName);
    column->addStretch(1);
    lblGridMemberPath = new CWQLabel(this);
    lblGridMemberPath->setObjectName(QStringLiteral("lblGridMemberPath"));
    lblGridMemberPath->setMaximumWidth(scaledPixels(100));
    lblGridMemberPath->m_elideMode = Qt::ElideRight;
    QFont pathFont = lblGridMemberPath->font();
    pathFont.setPointSizeF(7.5);
    lblGridMemberPath->setFont(pathFont);
    lblGridMemberPath->setStyleSheet(QStringLiteral("color:#9EA7AF;"));
    column->addWidget(lblGridMemberPath);
    hlMain->addLayout(column);
    hlMain->addStretch(1);

    // Only the head picture is wired up, so a click on the name or the path emits none of this
    // cell's signals.
    connect(
        btnGridHeadImg, &CWQButtonImage::doubleClicked, this, &CWQGridItemWidget::onBtnHeadImgDoubleClicked);
    connect(btnGridHeadImg, &CWQButtonImage::mouseEnter, this, &CWQGridItemWidget::onBtnHeadImgMouseEnter);
    connect(btnGridHeadImg, &CWQButtonImage::mouseLeave, this, &CWQGridItemWidget::onBtnHeadImgMouseLeave);
    connect(btnGridHeadImg, &QPushButton::clicked, this, &CWQGridItemWidget::on_btnGridHeadImg_clicked);
}

// Cuts the company and the one separator after it. With "Acme/Sales/East" and "Acme" the cut
// starts at 4 + 1 = 5 and leaves "Sales/East". A path equal to the company gives an empty string,
// and an empty company or one that does not start the path leaves the path whole.
QString CWQGridItemWidget::departmentOf(const QString& branchPath, const QString& company)
{
    if (!company.isEmpty() && branchPath.startsWith(company))
        return branchPath.mid(company.size() + 1);
    return branchPath;
}

// Registration is tested first: registered 0 with status 2 gives 1, not 2. Status counts only for
// registered members, where 2 gives 2 and other values give 0.
int CWQGridItemWidget::statusMarkOf(int registered, int status)
{
    if (registered != 1)
        return 1;
    return status == 2 ? 2 : 0;
}

void CWQGridItemWidget::setIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The index is kept as a persistent one, so its row follows insertions and removals in the
    // model, and it turns invalid when its own row goes. That is why the slots below test it again
    // and read the row at the time of the event.
    m_index = index;
    const CKLModelConvGroupMember* member = memberAt(index);
    if (!member)
        return;
    CWQLabel::showName(lblGridMemberName, member->name);
    CWQLabel::showName(lblGridMemberPath, departmentOf(member->branchPath, member->company));
    btnGridHeadImg->m_statusMark = quint8(statusMarkOf(member->registered, member->status));
    btnGridHeadImg->setResId(member->photoResId, QStringLiteral("_96"));
}

void CWQGridItemWidget::onBtnHeadImgDoubleClicked()
{
    if (m_index.isValid())
        emit doubleClicked(m_index.row());
}

void CWQGridItemWidget::onBtnHeadImgMouseEnter()
{
    if (m_index.isValid())
        emit setHoverRow(m_index.row());
}

// Emitted without testing the index, so that the hover state is cleared even if the row has been
// removed under the cursor.
void CWQGridItemWidget::onBtnHeadImgMouseLeave()
{
    emit setHoverRow(-1);
}

void CWQGridItemWidget::on_btnGridHeadImg_clicked()
{
    if (m_index.isValid())
        emit memberClicked(m_index.row());
}

CWQGridItemAddWidget::CWQGridItemAddWidget()
{
    setFixedSize(scaledPixels(150), scaledPixels(60));
    setMouseTracking(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaledPixels(10), scaledPixels(10), 0, scaledPixels(10));
    layout->setSpacing(scaledPixels(5));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("btnGridAddMember"));
    m_button->setFixedSize(scaledPixels(40), scaledPixels(40));
    m_button->setStyleSheet(QStringLiteral("QPushButton          {border-image: url(")
        + QStringLiteral(":/images/add-normal.png")
        + QStringLiteral(");}QPushButton:hover    {border-image: url(")
        + QStringLiteral(":/images/add-hover.png")
        + QStringLiteral(");}QPushButton:pressed  {border-image: url(")
        + QStringLiteral(":/images/add-checked.png") + QStringLiteral(");}"));
    layout->addWidget(m_button);
    m_label = new QLabel(tr("Add Member"), this);
    QFont font = m_label->font();
    font.setPointSizeF(9);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color:#9EA7AF;"));
    layout->addWidget(m_label);
    layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &CWQGridItemAddWidget::onBtnMemberAddClicked);
    setCursor(Qt::PointingHandCursor);
}

void CWQGridItemAddWidget::onBtnMemberAddClicked()
{
    emit memberAddClicked();
}

// A QLabel ignores mouse events, so a release on the caption arrives here, as does one on the
// empty area. The button accepts its own left clicks, which come through onBtnMemberAddClicked
// instead, so one click is not reported twice. Testing the rectangle drops a press that was
// dragged out of the cell before the release.
void CWQGridItemAddWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        event->accept();
        emit memberAddClicked();
        return;
    }
    CWQWidget::mouseReleaseEvent(event);
}

CWQGridMemberItemDelegate::CWQGridMemberItemDelegate(QAbstractItemView* view)
    : CWQAbstractItemDelegate(view)
{
}

// Has to stay equal to the fixed size set in both cell constructors, or cells and grid positions
// no longer fit each other.
QSize CWQGridMemberItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(150), scaledPixels(60));
}

// The widget is created without a parent, so the caller has to take it over. An invalid index
// gives null.
QWidget* CWQGridMemberItemDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.row() == 0) {
        const CKLModelConvGroupMember* member = memberAt(index);
        // The mark travels in the photo id field of an ordinary member record. It counts in row 0
        // alone; the same text in a later row would be treated as a photo id.
        if (member && member->photoResId == QLatin1String(kAddMemberMark)) {
            auto* add = new CWQGridItemAddWidget;
            connect(add, &CWQGridItemAddWidget::memberAddClicked, this,
                &CWQGridMemberItemDelegate::onBtnAddMemberClicked);
            return add;
        }
    }
    auto* cell = new CWQGridItemWidget;
    cell->setIndex(index);
    connect(cell, &CWQGridItemWidget::doubleClicked, this,
        &CWQGridMemberItemDelegate::onBtnMemberHeadDoubleClicked);
    connect(cell, &CWQGridItemWidget::setHoverRow, this, &CWQGridMemberItemDelegate::onSetHoverRow);
    connect(
        cell, &CWQGridItemWidget::memberClicked, this, &CWQGridMemberItemDelegate::onBtnMemberHeadClicked);
    return cell;
}

void CWQGridMemberItemDelegate::onBtnAddMemberClicked()
{
    emit addMemberClicked();
}

void CWQGridMemberItemDelegate::onBtnMemberHeadDoubleClicked(int row)
{
    emit memberHeadDoubleClicked(row);
}

void CWQGridMemberItemDelegate::onSetHoverRow(int row)
{
    emit setHoverRow(row);
}

void CWQGridMemberItemDelegate::onBtnMemberHeadClicked(int row)
{
    emit memberHeadClicked(row);
}
