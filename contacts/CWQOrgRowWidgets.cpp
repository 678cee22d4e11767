/*
 * Supplies the widgets placed in the organisation table: a cell for one person, a row of four such
 * cells, and a row for a sub-department. A cell turns mouse events into click signals; its row
 * moves the highlight to that cell and passes the signal on with its own model index. Member rows
 * can be refilled: clearMembers drops the old state, setMember fills a cell and hideCellsFrom
 * hides those left over. The sub-department row has no click signal here and changes just its look
 * under the mouse.
 */
#include "contacts/CWQOrgRowWidgets.h"

#include "contacts/CWQContactsResources.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QDebug>

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

QFrame* bottomLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("hlineBottom"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Name and position share this set-up: centred, at most 50 scaled pixels wide like the cell, and
// cut with an ellipsis on the right when longer.
CWQLabel* centredLabel(QWidget* parent, const char* name)
{
    auto* label = new CWQLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(scaledPixels(50));
    label->m_elideMode = Qt::ElideRight;
    return label;
}

const char* kPositionNormal = "color:#9ea7af;";

// The compiled-in head picture at a photo's size, made once per size.
QPixmap defaultHead(const QSize& size)
{
    const QString key = QStringLiteral("contacts/org-member-head/%1x%2").arg(size.width()).arg(size.height());
    QPixmap pixmap;
    // The cache may discard entries at will, so a miss is normal and the picture is simply made
    // again. The size is part of the key, so photos of different sizes do not share a picture.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = CWQUtil::getPixmap(QStringLiteral(":/images/mycard_icon_head.png"), true, 0, 0, false)
                     .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
const char* kPositionPressed = "color:#373a3d;";

} // namespace

// Stacks photo, name and position from top to bottom. The photo has a fixed size of 48 scaled
// pixels, which setMemberInfo also uses for the default picture.
void Ui::CWQOrgMemberCellWidget::setupUi(QWidget* cell)
{
    cell->setObjectName(QStringLiteral("CWQOrgMemberCellWidget"));
    cell->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(cell);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    btnOrgMemberImg = new CWQButtonResImage(cell);
    btnOrgMemberImg->setObjectName(QStringLiteral("btnOrgMemberImg"));
    btnOrgMemberImg->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnOrgMemberImg->setFixedSize(scaledPixels(48), scaledPixels(48));
    column->addWidget(btnOrgMemberImg, 0, Qt::AlignHCenter);
    column->addSpacing(scaledPixels(10));
    lblOrgMemberName = centredLabel(cell, "lblOrgMemberName");
    column->addWidget(lblOrgMemberName);
    column->addSpacing(scaledPixels(3));
    lblOrgMemberPostion = centredLabel(cell, "lblOrgMemberPostion");
    column->addWidget(lblOrgMemberPostion);
}

// The cell is fixed at 50 scaled pixels, a little wider than its photo, so four cells line up the
// same in every row.
CWQOrgMemberCellWidget::CWQOrgMemberCellWidget(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQOrgMemberCellWidget)
{
    CWQContactsResources::init();
    ui->setupUi(this);
    setFixedWidth(scaledPixels(50));
    ui->btnOrgMemberImg->m_radius = 3;
    ui->btnOrgMemberImg->m_defaultPicture = QStringLiteral(":/images/mycard_icon_head.png");
    ui->btnOrgMemberImg->setOption(CWQButtonImage::OptDirectDefault, true);
    ui->btnOrgMemberImg->setOption(CWQButtonImage::OptPassive, true);
    ui->lblOrgMemberPostion->setStyleSheet(QLatin1String(kPositionNormal));
}

CWQOrgMemberCellWidget::~CWQOrgMemberCellWidget()
{
    delete ui;
}

// Fills the cell for a member, and may be called again on a cell that showed someone else: photo,
// mark and both texts are each replaced, including by empty ones. It does not show a hidden cell;
// the row does that.
void CWQOrgMemberCellWidget::setMemberInfo(quint64 memberId, const QString& photoResId, qint64 registered,
    const QString& name, const QString& position)
{
    m_memberId = memberId;
    CWQButtonResImage* photo = ui->btnOrgMemberImg;
    if (photoResId.isEmpty()) {
        // The default picture, at the photo's size: the button scales its picture at every paint.
        // A refilled cell lets the last member's photo go.
        if (!photo->resId().isEmpty())
            photo->clearImage();
        photo->setImage(defaultHead(photo->size()));
    } else {
        photo->setResId(photoResId, QStringLiteral("_96"));
    }
    // The mark is set for a registered value of 0, the same test by which the browser declines to
    // open a conversation on a double click.
    ui->btnOrgMemberImg->m_statusMark = registered == 0 ? 1 : 0;
    CWQLabel::showName(ui->lblOrgMemberName, name);
    CWQLabel::showName(ui->lblOrgMemberPostion, position);
}

// Switches the highlight around the photo and the colour of the position text. The frame is
// created when the cell is first highlighted and after that is shown or hidden, so cells that are
// not picked do without one.
void CWQOrgMemberCellWidget::setPressedStyle(bool pressed)
{
    if (pressed) {
        if (!m_pressedFrame) {
            QPushButton* photo = ui->btnOrgMemberImg;
            m_pressedFrame = new CWQButtonResImage(photo);
            m_pressedFrame->setFixedSize(photo->width() + scaledPixels(4), photo->height() + scaledPixels(4));
            m_pressedFrame->m_radius = 3;
            m_pressedFrame->m_defaultPicture = QStringLiteral(":/images/border_image.png");
            m_pressedFrame->setOption(CWQButtonImage::OptDirectDefault, true);
            m_pressedFrame->setOption(CWQButtonImage::OptPassive, true);
            qDebug() << "setPressedStyle geo:" << photo->geometry();
            m_pressedFrame->move(photo->pos() - QPoint(scaledPixels(2), scaledPixels(2)));
        }
        m_pressedFrame->show();
        ui->lblOrgMemberPostion->setStyleSheet(QLatin1String(kPositionPressed));
    } else {
        if (m_pressedFrame)
            m_pressedFrame->hide();
        ui->lblOrgMemberPostion->setStyleSheet(QLatin1String(kPositionNormal));
    }
}

// Puts an unused cell away. Dropping the press as well means that one begun for the former member
// cannot end as a click later. Photo and texts stay as they were until setMemberInfo replaces
// them.
void CWQOrgMemberCellWidget::clearMemberInfo()
{
    hide();
    m_pressed = false;
    m_memberId = 0;
}

// A click takes a press and a release of the left button inside the cell; here the press is noted.
// Other presses are ignored, so Qt offers them to the parent.
void CWQOrgMemberCellWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        m_pressed = true;
        event->accept();
        return;
    }
    event->ignore();
}

void CWQOrgMemberCellWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The flag is cleared before the signal goes out, so a release outside the cell ends the press
    // too, and slots find the cell at rest.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && rect().contains(event->pos())) {
        emit clicked();
        event->accept();
        return;
    }
    event->ignore();
}

// Qt sends press, release, double click, release. The first release has already emitted clicked(),
// and since m_pressed is not set here the second one adds no further click. Comparing buttons()
// for equality demands that the left button alone is down.
void CWQOrgMemberCellWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton && rect().contains(event->pos())) {
        emit doubleClicked();
        event->accept();
        return;
    }
    event->ignore();
}

// Places four cells side by side with a separator line at the bottom. At scale 1 the cells end at
// 17 + 4 * 50 + 3 * 8 = 241, which fits the browser's width of 250.
void Ui::CWQOrgMemberItemWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQOrgMemberItemWidget"));
    row->resize(scaledPixels(297), scaledPixels(120));
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->setMinimumHeight(scaledPixels(120));
    QFont font = row->font();
    font.setPointSize(9);
    row->setFont(font);
    layoutWidget = new QWidget(row);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(0, 0, scaledPixels(291), scaledPixels(111));
    vlMain = new QVBoxLayout(layoutWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    hlOrgMemberContent = new QHBoxLayout;
    hlOrgMemberContent->setObjectName(QStringLiteral("hlOrgMemberContent"));
    hlOrgMemberContent->setSpacing(scaledPixels(8));
    hlOrgMemberContent->setContentsMargins(scaledPixels(17), scaledPixels(17), 0, 0);
    for (int i = 0; i < 4; ++i) {
        // The leading :: is needed because namespace Ui has a class of the same name, which would
        // be found first.
        orgMemberWidget[i] = new ::CWQOrgMemberCellWidget(layoutWidget);
        orgMemberWidget[i]->setObjectName(QStringLiteral("orgMemberWidget%1").arg(i));
        hlOrgMemberContent->addWidget(orgMemberWidget[i]);
    }
    hlOrgMemberContent->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlMain->addLayout(hlOrgMemberContent);
    vlMain->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    hlineBottom = bottomLine(layoutWidget);
    QFont lineFont = hlineBottom->font();
    lineFont.setPointSizeF(6.75);
    hlineBottom->setFont(lineFont);
    vlMain->addWidget(hlineBottom);
}

CWQOrgMemberItemWidget::CWQOrgMemberItemWidget(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQOrgMemberItemWidget)
{
    ui->setupUi(this);
    // The form's column becomes the row's own layout.
    auto* own = new QVBoxLayout(this);
    own->setSpacing(0);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(ui->layoutWidget);
    setObjectName(QStringLiteral("CWQOrgMemberItemWidgetBg"));
    setFixedHeight(scaledPixels(120));
    // Cells and separator start hidden; setMember shows a cell when it fills it, so a row with
    // fewer than four people has no empty cells on view.
    for (CWQOrgMemberCellWidget* cell : ui->orgMemberWidget)
        cell->hide();
    ui->hlineBottom->hide();
}

CWQOrgMemberItemWidget::~CWQOrgMemberItemWidget()
{
    delete ui;
}

// Fills one cell, shows it and connects its signals. The cell number indexes three arrays without
// a check, so it has to be 0 to 3.
void CWQOrgMemberItemWidget::setMember(int cell, quint64 id, const QString& photoResId, qint64 registered,
    const QString& name, const QString& position)
{
    // The slots are looked up by name at run time, so renaming one means changing its text here
    // too; the compiler will not notice.
    static const char* const clickSlots[4] = { SLOT(onbtnImg0_clicked()), SLOT(onbtnImg1_clicked()),
        SLOT(onbtnImg2_clicked()), SLOT(onbtnImg3_clicked()) };
    static const char* const doubleSlots[4] = { SLOT(onbtnImg0_doubleClicked()),
        SLOT(onbtnImg1_doubleClicked()), SLOT(onbtnImg2_doubleClicked()), SLOT(onbtnImg3_doubleClicked()) };
    m_memberIds[cell] = id;
    CWQOrgMemberCellWidget* widget = ui->orgMemberWidget[cell];
    widget->show();
    widget->setMemberInfo(id, photoResId, registered, name, position);
    // A refilled row comes through here again. Without UniqueConnection the second filling would
    // add a second connection, and one click would be reported twice.
    connect(widget, SIGNAL(clicked()), this, clickSlots[cell], Qt::UniqueConnection);
    connect(widget, SIGNAL(doubleClicked()), this, doubleSlots[cell], Qt::UniqueConnection);
}

// setMember0 to setMember3 differ only in the cell they fix, which keeps the number within range.
void CWQOrgMemberItemWidget::setMember0(
    quint64 id, const QString& photoResId, qint64 registered, const QString& name, const QString& position)
{
    setMember(0, id, photoResId, registered, name, position);
}

void CWQOrgMemberItemWidget::setMember1(
    quint64 id, const QString& photoResId, qint64 registered, const QString& name, const QString& position)
{
    setMember(1, id, photoResId, registered, name, position);
}

void CWQOrgMemberItemWidget::setMember2(
    quint64 id, const QString& photoResId, qint64 registered, const QString& name, const QString& position)
{
    setMember(2, id, photoResId, registered, name, position);
}

void CWQOrgMemberItemWidget::setMember3(
    quint64 id, const QString& photoResId, qint64 registered, const QString& name, const QString& position)
{
    setMember(3, id, photoResId, registered, name, position);
}

// Leaves the row with no selected cell, which is stored as -1. Calling it with nothing selected is
// harmless.
void CWQOrgMemberItemWidget::clearSelection()
{
    if (m_selected >= 0)
        ui->orgMemberWidget[m_selected]->setPressedStyle(false);
    m_selected = -1;
}

// Empties the row's own state before it serves other members. The cells stay visible, so those not
// refilled have to be hidden with hideCellsFrom. The index becomes invalid, and the browser's
// click handlers return at once on such an index.
void CWQOrgMemberItemWidget::clearMembers()
{
    clearSelection();
    std::fill(std::begin(m_memberIds), std::end(m_memberIds), 0);
    ui->hlineBottom->hide();
    index = QModelIndex();
}

// The count is the number of cells in use: 3 hides the last cell, 4 hides none.
void CWQOrgMemberItemWidget::hideCellsFrom(int count)
{
    for (int cell = count; cell < 4; ++cell) {
        // isHidden tells whether the cell itself was hidden. isVisible would be false for each
        // cell while the row is not on screen, and stale cells would then be passed over.
        if (!ui->orgMemberWidget[cell]->isHidden())
            ui->orgMemberWidget[cell]->clearMemberInfo();
    }
}

quint64 CWQOrgMemberItemWidget::selectedMemberId() const
{
    return m_selected >= 0 ? m_memberIds[m_selected] : 0;
}

// Does not touch a cell highlighted earlier, so callers run clearSelection first; otherwise two
// cells would look selected.
void CWQOrgMemberItemWidget::select(int cell)
{
    m_selected = cell;
    ui->orgMemberWidget[cell]->setPressedStyle(true);
}

// The highlight is moved before the signal goes out, because the browser's handler reads
// selectedMemberId from this row. Clicking the selected cell again keeps it selected and still
// emits.
void CWQOrgMemberItemWidget::cellClicked(int cell)
{
    if (m_selected != cell) {
        clearSelection();
        select(cell);
    }
    emit clicked(index);
}

// Selects the cell again whatever was selected before, so the id read by the receiver belongs to
// the cell that was double clicked.
void CWQOrgMemberItemWidget::cellDoubleClicked(int cell)
{
    clearSelection();
    select(cell);
    emit doubleClicked(index);
}

void Ui::CWQOrgOrgItemWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQOrgOrgItemWidget"));
    verticalLayoutWidget = new QWidget(row);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    vlMain = new QVBoxLayout(verticalLayoutWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    auto* content = new QHBoxLayout;
    content->setObjectName(QStringLiteral("hlContent"));
    content->setSpacing(scaledPixels(10));
    content->setContentsMargins(scaledPixels(20), scaledPixels(15), 0, 0);
    btnOrgIcon = new QPushButton(verticalLayoutWidget);
    btnOrgIcon->setObjectName(QStringLiteral("btnOrgIcon"));
    btnOrgIcon->setFixedSize(scaledPixels(24), scaledPixels(20));
    content->addWidget(btnOrgIcon);
    lblOrgStructName = new CWQLabel(verticalLayoutWidget);
    lblOrgStructName->setObjectName(QStringLiteral("lblOrgStructName"));
    QFont font = lblOrgStructName->font();
    font.setPointSize(12);
    lblOrgStructName->setFont(font);
    content->addWidget(lblOrgStructName);
    content->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlMain->addLayout(content);
    vlMain->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));
    hlineBottom = bottomLine(verticalLayoutWidget);
    hlineBottom->setMaximumHeight(1);
    vlMain->addWidget(hlineBottom);
}

// Wraps the form's column in a layout of its own, so the content follows the row's width, and ends
// by applying the normal look.
CWQOrgOrgItemWidget::CWQOrgOrgItemWidget()
    : CWQWidget(nullptr)
    , ui(new Ui::CWQOrgOrgItemWidget)
{
    CWQContactsResources::init();
    ui->setupUi(this);
    setFixedHeight(scaledPixels(60));
    setObjectName(QStringLiteral("CWQOrgOrgItemWidgetBg"));
    auto* own = new QVBoxLayout(this);
    own->setSpacing(0);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(ui->verticalLayoutWidget);
    setMouseTracking(true);
    // Without a border or background of its own, the icon button lets the row's colour show
    // through, including while hovered.
    ui->btnOrgIcon->setStyleSheet(QStringLiteral("border: 0px;background-color: transparent;"));
    ui->lblOrgStructName->m_elideMode = Qt::ElideRight;
    // At scale 1 the name ends at 20 + 24 + 10 + 180 = 234, inside the 250 wide table; longer
    // names end in an ellipsis.
    ui->lblOrgStructName->setFixedWidth(scaledPixels(180));
    setHoverStyle(false);
}

CWQOrgOrgItemWidget::~CWQOrgOrgItemWidget()
{
    delete ui;
}

void CWQOrgOrgItemWidget::setName(const QString& name)
{
    CWQLabel::showName(ui->lblOrgStructName, name);
}

// Icon, text colour and background change together, so the white text of the hover look does not
// end up on the light background.
void CWQOrgOrgItemWidget::setHoverStyle(bool hover)
{
    m_hover = hover;
    setIcon(hover ? QStringLiteral(":/images/icon_org_struct_hover.png")
                  : QStringLiteral(":/images/icon_org_struct_normal.png"));
    ui->lblOrgStructName->setStyleSheet(
        hover ? QStringLiteral("color:#ffffff;") : QStringLiteral("color:#37393c;"));
    setStyleSheet(
        hover ? QStringLiteral("background-color:#758aa4;") : QStringLiteral("background-color:#dddfeb;"));
}

void CWQOrgOrgItemWidget::setIcon(const QString& path)
{
    // The icon is drawn at the full size of its button, which the form fixes at the same 24 by 20
    // scaled pixels.
    ui->btnOrgIcon->setIconSize(QSize(scaledPixels(24), scaledPixels(20)));
    ui->btnOrgIcon->setIcon(CWQWidgetStyle::scaledIcon(path));
}

// Entering and leaving each set the look and then call the base class, so its own handling of
// these events still runs.
void CWQOrgOrgItemWidget::enterEvent(QEvent* event)
{
    setHoverStyle(true);
    CWQWidget::enterEvent(event);
}

void CWQOrgOrgItemWidget::leaveEvent(QEvent* event)
{
    setHoverStyle(false);
    CWQWidget::leaveEvent(event);
}
