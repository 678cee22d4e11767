/*
 * Lists a group's members in a table and lets those with the right to do so add or remove them.
 * loadMembers reads the group from the local store and turns each member into a row whose first
 * cell carries the role and user id; selection, removal and lookup all work from that cell. A
 * sorting proxy stands between model and table, so model rows and table rows differ and must be
 * mapped. Adding and removing do not touch the table directly: rows change when the matching
 * notice reaches onNotifyRefresh, which keeps the selection by user id.
 */
#include "groups/CWQGroupMemberDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQMemberGridWidget.h"
#include "groups/GroupsLog.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "records/CKLModelConvGroup.h"
#include "store/CKLConvGroupDB.h"

#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

const char* const kTableStyle
    = "QTableView {selection-background-color:#E6E9F1;selection-color:#476294;border: 1px "
      "solid #c7cbd2;color: #9EA7AF;}QHeaderView::section {background-color:white; "
      "color:#476294; border:0px; border-bottom: 1px solid #D3D3D3; border-right:1px "
      "solid;border-right-color:qlineargradient(x1:0, y1:0, x2:0, y2:1,stop:0 #ffffff, "
      "stop:1 #D3D3D3)}QHeaderView::section:pressed{background-color:white; color:#E6E9F1; "
      "border:0px; border-bottom: 1px solid #D3D3D3;border-right:1px "
      "solid;;border-right-color:qlineargradient(x1:0, y1:0, x2:0, y2:1,stop:0 #ffffff, "
      "stop:1 #D3D3D3)}";

QPushButton* button(QWidget* parent, const QString& name, const QString& text, double points)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    QFont font = b->font();
    font.setPointSizeF(points);
    b->setFont(font);
    return b;
}

} // namespace

// Columns 0 and 1 hold maps, not text, and are left to the base delegate; the text columns from 2
// on are drawn in the standard way.
void CWQGroupMemberItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() >= 2) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    CWQAbstractItemDelegate::paint(painter, option, index);
}

// Builds the widget for the role or the head picture from the map that makeMemberRow put into the
// cell, so the keys must be the same in both places. Other columns and invalid indexes get
// nullptr.
QWidget* CWQGroupMemberItemDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariantMap cell = index.data().toMap();
    if (index.column() == 0) {
        auto* role = new CWQMemberRoleWidget;
        role->setRole(cell.value(QStringLiteral("sequence")).toInt());
        return role;
    }
    if (index.column() == 1) {
        auto* head = new CWQMemberHeadWidget;
        head->setHead(cell.value(QStringLiteral("photoResId")).toString(),
            cell.value(QStringLiteral("registered")).toInt(), cell.value(QStringLiteral("status")).toInt());
        return head;
    }
    return nullptr;
}

// Builds the form, joins model, proxy and table, and loads the members last, when the buttons and
// the model that loadMembers uses exist.
CWQGroupMemberDialog::CWQGroupMemberDialog(const QString& groupDialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_groupDialogId(groupDialogId)
{
    setFixedSize(scaledPixels(572), scaledPixels(502));
    m_lblTitle->setText(tr("Group Member"));
    m_lblTitle->setVisible(true);
    m_btnMin->hide();
    m_btnMax->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQGroupMemberDialogBk"));
    auto* vlMain = setupGroupFrame(this);
    auto* hlMemberTable = new QHBoxLayout;
    hlMemberTable->addSpacing(scaledPixels(22));
    m_table = new QTableView(m_frameWidget);
    m_table->setObjectName(QStringLiteral("GroupMemberWidget"));
    m_table->setFixedSize(scaledPixels(528), scaledPixels(340));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(scaledPixels(60));
    m_table->verticalHeader()->setMinimumSectionSize(scaledPixels(60));
    QHeaderView* header = m_table->horizontalHeader();
    header->setFixedHeight(scaledPixels(39));
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    QFont tableFont = m_table->font();
    tableFont.setPointSizeF(10.5);
    m_table->setFont(tableFont);
    header->setFont(tableFont);
    m_table->setStyleSheet(QString::fromLatin1(kTableStyle));
    hlMemberTable->addWidget(m_table);
    hlMemberTable->addSpacing(scaledPixels(22));
    vlMain->addLayout(hlMemberTable);

    auto* hlGroupMemberDelAdd = new QHBoxLayout;
    hlGroupMemberDelAdd->setSpacing(scaledPixels(15));
    hlGroupMemberDelAdd->addStretch(1);
    btnDeleteMember = button(m_frameWidget, QStringLiteral("btnDeleteMember"), tr("Delete Member"), 10.5);
    btnAddMember = button(m_frameWidget, QStringLiteral("btnAddMember"), tr("Add Member"), 10.5);
    hlGroupMemberDelAdd->addWidget(btnDeleteMember);
    hlGroupMemberDelAdd->addWidget(btnAddMember);
    hlGroupMemberDelAdd->addSpacing(scaledPixels(15));
    vlMain->addLayout(hlGroupMemberDelAdd);
    auto* line = new QFrame(m_frameWidget);
    line->setObjectName(QStringLiteral("hlineBottom"));
    line->setFrameShape(QFrame::HLine);
    vlMain->addSpacing(scaledPixels(10));
    vlMain->addWidget(line);
    auto* hlGroupMemberButton = new QHBoxLayout;
    hlGroupMemberButton->setSpacing(scaledPixels(7));
    hlGroupMemberButton->addStretch(1);
    btnGroupMemberCancel = button(m_frameWidget, QStringLiteral("btnGroupMemberCancel"), tr("Cancel"), 9);
    btnGroupMemberOk = button(m_frameWidget, QStringLiteral("btnGroupMemberOk"), tr("Ok"), 9);
    for (QPushButton* b : { btnGroupMemberCancel, btnGroupMemberOk }) {
        b->setFixedSize(scaledPixels(80), scaledPixels(25));
        hlGroupMemberButton->addWidget(b);
    }
    hlGroupMemberButton->addSpacing(scaledPixels(10));
    vlMain->addSpacing(scaledPixels(10));
    vlMain->addLayout(hlGroupMemberButton);
    vlMain->addSpacing(scaledPixels(10));

    m_memberModel = new CWQColTableModel(m_table);
    // QT_TR_NOOP merely marks the strings for translation; the lookup happens through tr in the
    // loop. The last heading belongs to the hidden sort column.
    const char* headers[] = { "", QT_TR_NOOP("Head Image"), QT_TR_NOOP("Full Name"), QT_TR_NOOP("Department"),
        QT_TR_NOOP("Position"), QT_TR_NOOP("sort") };
    for (int section = 0; section < 6; ++section)
        m_memberModel->setHeaderData(
            section, Qt::Horizontal, section == 0 ? QString() : tr(headers[section]), Qt::EditRole);
    m_proxy = new QSortFilterProxyModel(m_table);
    m_proxy->setSourceModel(m_memberModel);
    // Plain case-sensitive comparison is what lets the prefixes from makeMemberRow work: capitals
    // come before small letters, so "AA", "AB" and "AC" keys sort ahead of "Aaron". A locale-aware
    // order could mix them.
    m_proxy->setSortCaseSensitivity(Qt::CaseSensitive);
    m_proxy->setSortLocaleAware(false);
    // Rows inserted later move to their sorted place by themselves, so the code that adds members
    // can simply append to the model.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(5, Qt::AscendingOrder);
    m_table->setModel(m_proxy);
    // A view does not own its delegate, so the table is also given as the parent that deletes it.
    m_table->setItemDelegate(new CWQGroupMemberItemDelegate(m_table));
    // The widths add up to 526 of the table's 528 units, which leaves room for the border on both
    // sides.
    const int widths[] = { 50, 70, 134, 137, 135 };
    for (int column = 0; column < 5; ++column)
        m_table->setColumnWidth(column, scaledPixels(widths[column]));
    // The column stays in the model because the proxy sorts by it; it is just not shown.
    m_table->setColumnHidden(5, true);

    connect(btnGroupMemberCancel, &QPushButton::clicked, this, &CWQGroupMemberDialog::onBtnCancelClicked);
    connect(btnGroupMemberOk, &QPushButton::clicked, this, &CWQGroupMemberDialog::onBtnOkClicked);
    // Must follow setModel, which gives the table a new selection model; a connection made earlier
    // would be to the wrong object or to none.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CWQGroupMemberDialog::onSelectionChanged);
    connect(btnAddMember, &QPushButton::clicked, this, &CWQGroupMemberDialog::onBtnAddMember);
    connect(btnDeleteMember, &QPushButton::clicked, this, &CWQGroupMemberDialog::onBtnDeleteMember);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQGroupMemberDialog::onNotifyRefresh);
    loadMembers();
}

CWQGroupMemberDialog::~CWQGroupMemberDialog() = default;

QString CWQGroupMemberDialog::selfUniId() const
{
    return CWQGroupServices::instance()->currentUserUniId();
}

// Takes the part after the last dash: "Head-Sales-North" gives "North", and a path without a dash
// is returned whole.
QString CWQGroupMemberDialog::departmentOf(const QString& branchPath)
{
    return branchPath.isEmpty() ? QString() : branchPath.section(QLatin1Char('-'), -1);
}

// Makes the six cells of a row in column order: role and id, head picture data, name, department,
// position, sort key. A manager with the English name "Tom" gets the key "ACTom", an ordinary
// member just "Tom".
QVariantList CWQGroupMemberDialog::makeMemberRow(const CKLModelConvGroupMember& member, bool isMe)
{
    // The user's own row gets its own role value in place of the stored one. It therefore sorts to
    // the front, and canRemoveMember refuses it even when the user is the creator.
    const int sequence = isMe ? int(WQ::GROUPMEMBER_ME) : member.sequence;
    // Without an English name the sort key falls back on the pinyin of the name, so that Chinese
    // names take their place among Latin letters.
    const QString base = member.englishName.isEmpty() ? CWQUtil::getPinyin(member.name) : member.englishName;
    QString prefix;
    if (sequence == WQ::GROUPMEMBER_ME)
        prefix = QStringLiteral("AA");
    else if (sequence == WQ::GROUPMEMBER_CREATOR)
        prefix = QStringLiteral("AB");
    else if (sequence == WQ::GROUPMEMBER_MANAGER)
        prefix = QStringLiteral("AC");
    return { QVariantMap { { QStringLiteral("sequence"), sequence },
                 { QStringLiteral("userUniId"), member.userUniId } },
        QVariantMap { { QStringLiteral("registered"), member.registered },
            { QStringLiteral("status"), member.status },
            { QStringLiteral("photoResId"), member.photoResId } },
        member.name, departmentOf(member.branchPath), member.position, prefix + base };
}

// Fills the table from the store and sets m_isCreator and m_membersLocked, on which
// canRemoveMember relies. If the group is not found, the table stays as it was and the delete
// button remains disabled.
void CWQGroupMemberDialog::loadMembers()
{
    btnDeleteMember->setEnabled(false);
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfo(uPlatId, m_groupDialogId));
    if (!group)
        return;
    const QString self = selfUniId();
    m_isCreator = group->creatorUniId == self;
    m_membersLocked = false;
    // Changing members is locked when both conditions hold: the user is not a manager, and the
    // group is not open to maintenance by everyone.
    if (!CKLConvGroupDB::isGroupManager(uPlatId, m_groupDialogId, self)
        && group->maintainType != WQ::GROUP_MAINTAIN_ALL) {
        m_membersLocked = true;
        btnAddMember->setEnabled(false);
        btnDeleteMember->setEnabled(false);
        btnGroupMemberOk->setEnabled(false);
    }
    m_memberModel->clear();
    // The rows hold values taken from the members, so the group record may be deleted at the end
    // of this function.
    for (const CKLModelConvGroupMember* member : group->members)
        m_memberModel->insertItems(
            m_memberModel->rowCount(), makeMemberRow(*member, member->userUniId == self));
}

// The order of the tests sets the rule. Nobody removes themselves, the creator may remove everyone
// else, and other users may remove ordinary members as long as the group is not locked; the
// creator and managers are out of their reach.
bool CWQGroupMemberDialog::canRemoveMember(const QVariantMap& cell) const
{
    const int sequence = cell.value(QStringLiteral("sequence")).toInt();
    if (sequence == WQ::GROUPMEMBER_ME)
        return false;
    if (m_isCreator)
        return true;
    if (sequence == WQ::GROUPMEMBER_CREATOR || sequence == WQ::GROUPMEMBER_MANAGER)
        return false;
    return !m_membersLocked;
}

void CWQGroupMemberDialog::onSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    // Column 0 is asked for because its cell holds the map with the role and the user id.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    if (rows.isEmpty() || m_membersLocked) {
        btnDeleteMember->setEnabled(false);
        return;
    }
    qCDebug(lcGroups) << "selected index count:" << rows.size();
    // Enabled while any selected member may be removed; only those are sent.
    bool any = false;
    for (const QModelIndex& index : rows) {
        if (canRemoveMember(index.data().toMap())) {
            qCDebug(lcGroups) << "selected each row:" << index.row();
            any = true;
        }
    }
    btnDeleteMember->setEnabled(any);
}

// Filters the selection by the same rule as the delete button. With a manager and two ordinary
// members selected by another manager, the two ordinary ids are returned.
QStringList CWQGroupMemberDialog::selectedRemovable() const
{
    QStringList ids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows(0)) {
        const QVariantMap cell = index.data().toMap();
        if (canRemoveMember(cell))
            ids.append(cell.value(QStringLiteral("userUniId")).toString());
    }
    return ids;
}

// Opens the picker and changes nothing here; new rows come with the notice that members were
// added.
void CWQGroupMemberDialog::onBtnAddMember()
{
    CWQGroupWindows::openMemberPicker(
        CWQGroupWindows::PickAddToGroup, {}, m_groupDialogId, {}, m_memberModel->rowCount());
}

// The selection is read after the user confirms, not when the box opens. A notice may have changed
// the table in between, which is also why an empty list is checked for again.
void CWQGroupMemberDialog::onBtnDeleteMember()
{
    // The dialog goes with its group page, and the box with the dialog.
    CWQGroupServices::instance()->messageBox(
        tr("Remove Member"), tr("Are you sure remove member?"), true, this,
        [this] {
            CWQGroupServices* services = CWQGroupServices::instance();
            const QStringList ids = selectedRemovable();
            if (ids.isEmpty())
                return;
            if (CWQModuleReqConvGroup* module = services->convGroup())
                module->removeMember(services->currentPlatId(), m_groupDialogId, ids);
        },
        {}, tr("Remove"));
}

void CWQGroupMemberDialog::onBtnCancelClicked()
{
    close();
}

void CWQGroupMemberDialog::onBtnOkClicked()
{
    close();
}

// Returns a row of the source model, or -1 for an unknown id. The number can be used with
// m_memberModel as it is, but must go through m_proxy before the table can use it.
int CWQGroupMemberDialog::findMemberRow(const QString& userUniId) const
{
    for (int row = 0; row < m_memberModel->rowCount(); ++row)
        if (m_memberModel->index(row, 0).data().toMap().value(QStringLiteral("userUniId")).toString()
            == userUniId)
            return row;
    return -1;
}

// Remembers user ids, not row numbers, because inserting, removing and sorting shift the rows.
void CWQGroupMemberDialog::saveSelection()
{
    m_savedSelection.clear();
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows(0))
        m_savedSelection.append(index.data().toMap().value(QStringLiteral("userUniId")).toString());
}

// Members that have gone since are passed over. The found row belongs to the source model, so it
// is mapped to the proxy's row before the table selects it.
void CWQGroupMemberDialog::restoreSelection()
{
    for (const QString& id : m_savedSelection) {
        const int row = findMemberRow(id);
        if (row >= 0)
            m_table->selectRow(m_proxy->mapFromSource(m_memberModel->index(row, 0)).row());
    }
}

void CWQGroupMemberDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    // Notices are sent to all listeners, so those for another account or group are dropped here,
    // together with failures and those without data.
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || statCode != 0 || retData.isEmpty()
        || retData.value(QStringLiteral("dialogId")).toString() != m_groupDialogId)
        return;
    const QString self = selfUniId();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_CONVGROUP_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS:
        CWQRetire::close(this);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER: {
        const QStringList ids = retData.value(QStringLiteral("userUniIds")).toStringList();
        if (ids.isEmpty())
            break;
        saveSelection();
        // Clearing the selection first also runs onSelectionChanged, which disables the delete
        // button until restoreSelection selects something again.
        m_table->clearSelection();
        // The row is looked up anew for each id because every removal shifts the rows below it:
        // once row 3 is gone, the former row 5 is row 4. Ids not in the table are ignored.
        for (const QString& id : ids) {
            const int row = findMemberRow(id);
            if (row >= 0)
                m_memberModel->removeRows(row, 1);
        }
        restoreSelection();
        break;
    }
    case WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER: {
        const QVariantList maps = retData.value(QStringLiteral("membersList")).toList();
        if (maps.isEmpty())
            break;
        saveSelection();
        m_table->clearSelection();
        for (const QVariant& value : maps) {
            // A temporary record is enough, since makeMemberRow puts its values into the row and
            // not a pointer to it.
            CKLModelConvGroupMember member;
            member.fromMap(value.toMap());
            // A member already listed (a repeated notice) is not listed twice.
            if (findMemberRow(member.userUniId) < 0)
                m_memberModel->insertItems(
                    m_memberModel->rowCount(), makeMemberRow(member, member.userUniId == self));
        }
        restoreSelection();
        break;
    }
    // A changed member is replaced by a freshly built row, so that role, picture and sort key
    // agree again. Inserting at the old source row keeps the model's order, while the proxy moves
    // the row in the table if its key changed. Members not listed are skipped, not added.
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY:
        for (const QVariant& value : retData.value(QStringLiteral("membersList")).toList()) {
            CKLModelConvGroupMember member;
            member.fromMap(value.toMap());
            const int row = findMemberRow(member.userUniId);
            if (row < 0)
                continue;
            m_memberModel->removeRows(row, 1);
            m_memberModel->insertItems(row, makeMemberRow(member, member.userUniId == self));
        }
        break;
    default:
        break;
    }
}
