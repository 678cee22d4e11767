/*
 * Shows a conversation group's members as a wrapping grid of at most three visible lines, and
 * draws a member's head and role badge for the member table. reloadMembers reads the group from
 * the local database, moves its member records into the model and sizes the panel from the
 * resulting row count. The delegate's clicks come back as row numbers, which the slots turn into
 * member records and then into signals, message boxes or a notification for the rest of the
 * program. Membership notifications for this group lead back to reloadMembers, so a member pointer
 * must not be kept across a reload.
 */
#include "groups/CWQMemberGridWidget.h"

#include "groups/CWQGridMemberItemDelegate.h"
#include "groups/CWQGroupServices.h"
#include "groups/GroupsLog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "records/CKLModelConvGroup.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "store/CKLConvGroupDB.h"

#include <QLabel>
#include <QListView>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
const int kCellWidth = 150;
const int kLineHeight = 70;
} // namespace

CKLModelConvGroupMember* CWQMemberGridModel::member(int row) const
{
    // The table model stores each row as a 64-bit integer; here it holds the record's address, put
    // there by reloadMembers. Inserting anything else would make this cast invalid.
    return reinterpret_cast<CKLModelConvGroupMember*>(getItem(row));
}

CWQMemberGridWidget::CWQMemberGridWidget(QWidget* parent, const QString& dialogId)
    : CWQWidget(parent)
    , m_dialogId(dialogId)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMouseTracking(true);
    // Without a parent the width starts at 0, which gridHeightFor treats as a single column.
    m_width = parent ? parent->width() : 0;
    setMinimumHeight(scaledPixels(kLineHeight));
    setMaximumHeight(scaledPixels(3 * kLineHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QListView(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListView {selection-background-color:#E6E9F1;border: 0px solid "
                                         "#cbd0d3;border-bottom: 1px solid #cbd0d3;}"));
    layout->addWidget(m_list);
    m_model = new CWQMemberGridModel(m_list);
    m_list->setModel(m_model);
    m_delegate = new CWQGridMemberItemDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &CWQGridMemberItemDelegate::addMemberClicked, this,
        &CWQMemberGridWidget::onBtnAddMemberClicked);
    connect(m_delegate, &CWQGridMemberItemDelegate::memberHeadDoubleClicked, this,
        &CWQMemberGridWidget::onBtnMemberHeadDoubleClicked);
    connect(m_delegate, &CWQGridMemberItemDelegate::memberHeadClicked, this,
        &CWQMemberGridWidget::onMemberHeadClicked);
    // The first load needs the list and model above, and it replaces the minimum and maximum
    // heights with a fixed size once the group is read.
    reloadMembers();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQMemberGridWidget::onNotifyRefresh);
}

CWQMemberGridWidget::~CWQMemberGridWidget() = default;

void CWQMemberGridWidget::reloadMembers()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    // Read first: a group that cannot be read keeps the rows and records shown so far.
    std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfo(uPlatId, m_dialogId));
    if (!group)
        return;
    m_model->removeRows(0, m_model->rowCount());
    const bool manager = CKLConvGroupDB::isGroupManager(uPlatId, m_dialogId, services->currentUserUniId());
    int row = 0;
    // Managers may add members to any group, other users when the group lets everyone maintain it.
    if (manager || group->maintainType == WQ::GROUP_MAINTAIN_ALL) {
        // The add cell is a made-up record marked in name and photo. It takes row 0, so the first
        // real member moves to row 1, and it counts as a row in the height.
        auto* add = new CKLModelConvGroupMember;
        add->name = QString::fromLatin1(kAddMemberMark);
        add->photoResId = QString::fromLatin1(kAddMemberMark);
        add->registered = 1;
        m_model->insertItem(row++, quint64(add));
    }
    // Taking from the front keeps the database order. release gives each record up to the model,
    // so the group must not free it as well; the group kept afterwards has an empty member list
    // and serves for its own fields, such as the privacy flag.
    while (!group->members.isEmpty())
        m_model->insertItem(row++, quint64(group->members.takeAt(0).release()));
    m_group = std::move(group);
    // Computed after the rows are in, because gridHeight counts the model's rows.
    const QSize size(m_width, gridHeight());
    setFixedSize(size);
    resize(size);
}

int CWQMemberGridWidget::gridHeightFor(int width, int rows)
{
    // A width narrower than one cell still holds one column.
    const int columns = qMax(1, width / scaledPixels(kCellWidth));
    // Rounds up to whole lines. With unscaled pixels, width 600 gives 4 columns: 5 rows make (5 +
    // 3) / 4 = 2 lines and 140 pixels, while 13 rows make 4 lines and stay at the cap of 210. No
    // rows give height 0.
    const int lines = (rows + columns - 1) / columns;
    return lines < 3 ? scaledPixels(kLineHeight) * lines : scaledPixels(3 * kLineHeight);
}

int CWQMemberGridWidget::gridHeight() const
{
    return gridHeightFor(m_width, m_model->rowCount());
}

void CWQMemberGridWidget::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    // The resize below can bring another resize event with the width just stored; this test ends
    // that round.
    if (event->size().width() == m_width)
        return;
    m_width = event->size().width();
    resize(m_width, gridHeight());
}

bool CWQMemberGridWidget::detailsHidden() const
{
    CWQGroupServices* services = CWQGroupServices::instance();
    // Details are hidden from ordinary members of a private group. The role is looked up at each
    // call, so a change of manager counts at once; before any group has been read the answer is
    // false.
    return m_group && m_group->privacyFlag == WQ::GROUP_PRIVACY_PRIVATY
        && !CKLConvGroupDB::isGroupManager(
            services->currentPlatId(), m_dialogId, services->currentUserUniId());
}

void CWQMemberGridWidget::closePopup()
{
    // The panel sits inside a popup, so its parent is what gets closed.
    if (parentWidget())
        parentWidget()->close();
}

void CWQMemberGridWidget::onBtnAddMemberClicked()
{
    emit addMemberClicked(true);
    closePopup();
}

void CWQMemberGridWidget::onBtnMemberHeadDoubleClicked(int row)
{
    const CKLModelConvGroupMember* member = m_model->member(row);
    if (!member)
        return;
    CWQGroupServices* services = CWQGroupServices::instance();
    // Authorization is tested before registration, so a user without rights does not learn whether
    // the member is registered. Either refusal leaves the popup open.
    if (detailsHidden()) {
        services->messageBox(tr("Hint"), tr("No Authorization."), false, this);
        return;
    }
    if (member->registered == 0) {
        services->messageBox(tr("Hint"), tr("Not registered."), false, this);
        return;
    }
    // Listeners first hear that the popup closes without a picker, then the notification asks for
    // the conversation with this person, whose own id serves as the dialog id.
    emit addMemberClicked(false);
    CWQNotifyCenter::instance()->wqNotifyRefresh(services->currentPlatId(), WQNR::NOTIFY_SHOW_DIALOG_DETAIL,
        0, member->userUniId,
        { { QStringLiteral("dialogId"), member->userUniId }, { QStringLiteral("dialogType"), 2 },
            { QStringLiteral("name"), member->name }, { QStringLiteral("resId"), member->photoResId },
            { QStringLiteral("isVerified"), false } });
    closePopup();
}

void CWQMemberGridWidget::onMemberHeadClicked(int row)
{
    qCDebug(lcGroups) << "hover row:" << row;
    // A negative row means no cell and ends here without a signal.
    const CKLModelConvGroupMember* member = row < 0 ? nullptr : m_model->member(row);
    if (!member)
        return;
    // A cell's position is relative to the viewport and has to be mapped to the screen; when the
    // row has no cell widget, the cursor position stands in.
    QWidget* cell = m_list->indexWidget(m_model->index(row, 0));
    QPoint at = cell ? m_list->viewport()->mapToGlobal(cell->pos()) : QCursor::pos();
    if (QWidget* top = CWQGroupServices::instance()->topWindow()) {
        const QPoint local = at - top->pos();
        // Puts the card right of the cell when 420 pixels are left there, otherwise to the left.
        // With unscaled pixels and a window 1000 wide, a cell at 500 gives x = 510, and one at 700
        // gives 430.
        const int x = top->width() >= local.x() + scaledPixels(420) ? local.x() + scaledPixels(10)
                                                                    : local.x() - scaledPixels(270);
        at = top->pos() + QPoint(x, local.y() + scaledPixels(60));
    }
    auto* card = new CWQModelMicroCard;
    card->fillFromGroupMember(*member);
    card->hideActions = detailsHidden();
    emit getHoverRow(member->userUniId, at, card);
}

void CWQMemberGridWidget::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    // Drops notifications of another platform, failed ones, and those that carry no data or name
    // another group, so that the database is not read again for them.
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || statCode != 0 || retData.isEmpty()
        || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId)
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY:
        reloadMembers();
        break;
    default:
        break;
    }
}

CWQMemberHeadWidget::CWQMemberHeadWidget()
{
    setFixedSize(scaledPixels(70), scaledPixels(60));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The margins leave exactly the button's size: 70 - 10 - 14 = 46 wide and 60 - 6 - 8 = 46
    // high, before scaling.
    layout->setContentsMargins(scaledPixels(10), scaledPixels(6), scaledPixels(14), scaledPixels(8));
    m_head = new CWQButtonResImage(this);
    m_head->setFixedSize(scaledPixels(46), scaledPixels(46));
    m_head->m_defaultPicture = QStringLiteral(":/images/mycard_icon_46_head.png");
    m_head->setOption(CWQButtonImage::OptDirectDefault, true);
    m_head->m_radius = 1;
    layout->addWidget(m_head);
}

void CWQMemberHeadWidget::setHead(const QString& photoResId, int registered, int status)
{
    // Being unregistered outranks a pending invitation: a member who is both gets mark 1.
    if (registered != 1)
        m_head->m_statusMark = 1;
    else if (status == WQ::MEMBER_STATUS_INVITATION)
        m_head->m_statusMark = 2;
    m_head->setResId(photoResId, QStringLiteral("_96"));
}

CWQMemberRoleWidget::CWQMemberRoleWidget()
{
    setFixedSize(scaledPixels(50), scaledPixels(60));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Leaves 50 - 10 = 40 by 60 - 6 - 36 = 18 for the badge, the label's fixed size before
    // scaling.
    layout->setContentsMargins(scaledPixels(10), scaledPixels(6), 0, scaledPixels(36));
    m_label = new QLabel(this);
    m_label->setFixedSize(scaledPixels(40), scaledPixels(18));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    setStyleSheet(QStringLiteral("#groupMemberCreator{color:white;background:#476294;}"
                                 "#groupMemberNocreator{color:white;background:#9ea7af;}"));
}

void CWQMemberRoleWidget::setRole(int sequence)
{
    QFont font = m_label->font();
    font.setPointSizeF(9);
    // The object name picks the badge's colours from the style sheet set in the constructor. A
    // sequence that is none of the three known roles hides the label, so ordinary members show no
    // badge.
    if (sequence == WQ::GROUPMEMBER_CREATOR) {
        m_label->setObjectName(QStringLiteral("groupMemberCreator"));
        m_label->setText(tr("creator"));
    } else {
        m_label->setObjectName(QStringLiteral("groupMemberNocreator"));
        if (sequence == WQ::GROUPMEMBER_MANAGER) {
            font.setPointSizeF(6.75);
            m_label->setText(tr("manager"));
        } else if (sequence == WQ::GROUPMEMBER_ME) {
            m_label->setText(tr("me"));
        } else {
            m_label->hide();
        }
    }
    m_label->setFont(font);
    // Qt does not match style rules again when an object name changes, so the label is unpolished
    // and polished to take up the new colours.
    m_label->style()->unpolish(m_label);
    m_label->style()->polish(m_label);
}
