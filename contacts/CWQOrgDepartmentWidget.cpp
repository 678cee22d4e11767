/*
 * Shows one department at a time in a table under a breadcrumb bar, and puts member search results
 * in the same table. Opening a department by row click, breadcrumb click or notification ends in
 * initOrgStructList, which reads the local database, except that the first load is requested from
 * the organisation module and arrives later through onNotifyRefresh. Answers are matched against
 * the current platform, curStructId and searchText, so late ones for something the user has left
 * are dropped. Row widgets report clicks through the delegate, and the selection fields are turned
 * into orgTableClicked by emitTableSignal.
 */
#include "contacts/CWQOrgDepartmentWidget.h"

#include "contacts/CWQContactsResources.h"
#include "contacts/CWQOrgNavWidget.h"
#include "contacts/CWQOrgRowWidgets.h"
#include "contacts/CWQOrgStructDelegate.h"
#include "contacts/CWQOrgStructModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelOrg.h"
#include "shell/widgets/CWQAnimate.h"
#include "store/CKLOrganizaionDB.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

CWQModuleReqOrg* orgModule()
{
    return CWQBuilder::instance()->module<CWQModuleReqOrg>();
}

// Builds a narrow column holding one arrow button. The column is returned and the button comes
// back through the out parameter, which the form needs for showing and hiding it; Qt parentage
// owns both.
QWidget* arrowColumn(QWidget* parent, const char* name, QPushButton** button, const char* buttonName)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QLatin1String(name));
    column->setFixedWidth(scaledPixels(6));
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    *button = new QPushButton(column);
    (*button)->setObjectName(QLatin1String(buttonName));
    (*button)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    (*button)->setFixedSize(scaledPixels(4), scaledPixels(7));
    layout->addWidget(*button);
    return column;
}

// A member search result (a member record map) as a browser row.
QVariantMap memberFromRecord(const QVariantMap& record)
{
    CKLModelOrgMember member;
    member.fromMap(record);
    // Going through the record class gives search hits the same row format as department members.
    // The separator flag is then dropped, because no sub-departments follow a search result.
    QVariantMap row = CWQModuleReqOrg::memberRow(member, false);
    row.remove(QStringLiteral("haveBottom"));
    return row;
}

} // namespace

void Ui::CWQOrgDepartmentWidget::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQOrgDepartmentWidget"));
    page->resize(scaledPixels(250), scaledPixels(536));
    page->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    page->setMinimumWidth(scaledPixels(250));
    page->setMaximumWidth(scaledPixels(250));
    auto* outer = new QVBoxLayout(page);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    vlMain = new QVBoxLayout;
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    outer->addLayout(vlMain);

    OrgListStructInfo = new QWidget(page);
    OrgListStructInfo->setObjectName(QStringLiteral("OrgListStructInfo"));
    OrgListStructInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    OrgListStructInfo->setFixedHeight(scaledPixels(58));
    auto* bar = new QHBoxLayout(OrgListStructInfo);
    bar->setObjectName(QStringLiteral("horizontalLayout"));
    bar->setContentsMargins(scaledPixels(6), scaledPixels(1), scaledPixels(6), scaledPixels(1));
    orgBtnLeftWidget = arrowColumn(OrgListStructInfo, "orgBtnLeftWidget", &btnOrgMoveLeft, "btnOrgMoveLeft");
    bar->addWidget(orgBtnLeftWidget);
    orgNavscrollArea = new QScrollArea(OrgListStructInfo);
    orgNavscrollArea->setObjectName(QStringLiteral("orgNavscrollArea"));
    orgNavscrollArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    orgNavscrollArea->setFixedSize(scaledPixels(218), scaledPixels(58));
    QFont navFont = orgNavscrollArea->font();
    navFont.setPointSizeF(10.5);
    orgNavscrollArea->setFont(navFont);
    orgNavscrollArea->setFocusPolicy(Qt::NoFocus);
    orgNavscrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    orgNavscrollArea->setAutoFillBackground(true);
    orgNavscrollArea->setFrameShape(QFrame::NoFrame);
    orgNavscrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    orgNavscrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    orgNavscrollArea->setWidgetResizable(true);
    orgNavscrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Created without a parent because the scroll area takes ownership in setWidget.
    orgNavWidget = new CWQOrgNavWidget;
    orgNavWidget->setObjectName(QStringLiteral("orgNavWidget"));
    orgNavWidget->setGeometry(0, 0, scaledPixels(218), scaledPixels(58));
    orgNavWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Right to left puts the first item added at the right end. The navigation widget adds the
    // department first and then its ancestors outward, so the path reads from the topmost ancestor
    // on the left to the department on the right.
    orgNavWidget->setLayoutDirection(Qt::RightToLeft);
    orgNavscrollArea->setWidget(orgNavWidget);
    bar->addWidget(orgNavscrollArea);
    orgBtnRightWidget
        = arrowColumn(OrgListStructInfo, "orgBtnRightWidget", &btnOrgMoveRight, "btnOrgMoveRight");
    bar->addWidget(orgBtnRightWidget);
    vlMain->addWidget(OrgListStructInfo);

    tvOrgDepartment = new QTableView(page);
    tvOrgDepartment->setObjectName(QStringLiteral("tvOrgDepartment"));
    tvOrgDepartment->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    tvOrgDepartment->setMinimumWidth(scaledPixels(250));
    tvOrgDepartment->setMouseTracking(true);
    tvOrgDepartment->setFocusPolicy(Qt::NoFocus);
    tvOrgDepartment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvOrgDepartment->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOrgDepartment->setDragDropOverwriteMode(false);
    tvOrgDepartment->setProperty("showDropIndicator", false);
    tvOrgDepartment->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tvOrgDepartment->setShowGrid(false);
    tvOrgDepartment->setCornerButtonEnabled(false);
    tvOrgDepartment->horizontalHeader()->hide();
    tvOrgDepartment->verticalHeader()->hide();
    tvOrgDepartment->horizontalHeader()->setHighlightSections(false);
    tvOrgDepartment->verticalHeader()->setHighlightSections(false);
    tvOrgDepartment->verticalHeader()->setMinimumSectionSize(scaledPixels(60));
    vlMain->addWidget(tvOrgDepartment);
    // Connects the on_<object name>_<signal> slots, here the two arrow clicks and the table click.
    // It has to come after the children exist and have their object names; renaming an object or
    // its slot breaks the connection without a build error.
    QMetaObject::connectSlotsByName(page);
}

// The order matters: the form first, then label, model and delegate, then the connections, and the
// first load last, because initOrgStructList uses every one of them.
CWQOrgDepartmentWidget::CWQOrgDepartmentWidget()
    : CWQWidget(nullptr)
    , ui(new Ui::CWQOrgDepartmentWidget)
{
    CWQContactsResources::init();
    ui->setupUi(this);
    setObjectName(QStringLiteral("CWQOrgDepartmentWidgetBg"));
    setFixedWidth(scaledPixels(250));
    setMouseTracking(true);
    ui->orgNavscrollArea->horizontalScrollBar()->hide();
    ui->orgNavscrollArea->setStyleSheet(QStringLiteral("background-color: #dddfeb;"));
    // Narrower than the form's 218 and equal to navLimit(), which the arrow handlers compare the
    // path's width with.
    ui->orgNavscrollArea->setFixedWidth(scaledPixels(210));
    QTableView* table = ui->tvOrgDepartment;
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setStyleSheet(
        QStringLiteral("QTableView {background-color: #dddfeb;selection-background-color:#dddfeb;"
                       "border-top:1px solid #d7d7d7;}"));
    // Row heights come from the delegate once per reset: measured to their contents, every
    // layout of a 2 000-member department asked each of its rows again.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setDefaultSectionSize(scaledPixels(250));

    // A child of the table, so it floats over the rows and placeNoResult positions it in table
    // coordinates.
    lblSearchNoResult = new QLabel(tr("No Member."), table);
    lblSearchNoResult->setObjectName(QStringLiteral("lblSearchNoResult"));
    lblSearchNoResult->setFixedWidth(table->width());
    lblSearchNoResult->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont font = lblSearchNoResult->font();
    font.setPointSize(12);
    lblSearchNoResult->setFont(font);
    lblSearchNoResult->hide();

    m_model = new CWQOrgStructModel(table);
    m_delegate = new CWQOrgStructDelegate(table);
    table->setModel(m_model);
    table->setItemDelegate(m_delegate);
    // Connected after setModel, so on a reset the table's own headers rebuild their sections
    // before sizeRows sets the heights.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CWQOrgDepartmentWidget::sizeRows);
    connect(
        table->verticalScrollBar(), &QScrollBar::valueChanged, this, &CWQOrgDepartmentWidget::releaseFarRows);

    connect(
        m_delegate, &CWQOrgStructDelegate::itemClicked, this, &CWQOrgDepartmentWidget::onMemberItemClicked);
    connect(m_delegate, &CWQOrgStructDelegate::itemDoubleClicked, this,
        &CWQOrgDepartmentWidget::onMemberItemDoubleClicked);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQOrgDepartmentWidget::onNotifyRefresh);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CWQOrgDepartmentWidget::onSelectionChanged);
    connect(ui->orgNavWidget, &CWQOrgNavWidget::deptClicked, this, &CWQOrgDepartmentWidget::onDeptClicked);
    connect(ui->orgNavscrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
        &CWQOrgDepartmentWidget::onScrollBarRangeChanged);
    // With 0 the page opens on the signed-in user's own department.
    initOrgStructList(0);
}

// The form object holds plain pointers; the widgets themselves are freed through their Qt parents.
CWQOrgDepartmentWidget::~CWQOrgDepartmentWidget()
{
    delete ui;
}

// Runs after each model reset. It relies on the model placing member rows before department rows:
// with 3 member rows out of 5, row 0 sets the default height and rows 3 and 4 are sized one by
// one.
void CWQOrgDepartmentWidget::sizeRows()
{
    // Member rows take the default height; only the department rows after them differ.
    QHeaderView* header = ui->tvOrgDepartment->verticalHeader();
    const QStyleOptionViewItem option;
    const int rows = m_model->rowCount();
    const int members = std::min(m_model->memberRowCount(), rows);
    // The default has to be set first, since changing it also resizes existing sections and would
    // undo the department heights set below.
    if (members > 0)
        header->setDefaultSectionSize(m_delegate->sizeHint(option, m_model->index(0, 0)).height());
    for (int row = members; row < rows; ++row)
        header->resizeSection(row, m_delegate->sizeHint(option, m_model->index(row, 0)).height());
}

// Runs on each vertical scroll. With rows 10 to 14 in view a page is 5 rows, so the delegate is
// given the bounds 5 and 19, plus the row to spare, or -1 when no member is highlighted.
void CWQOrgDepartmentWidget::releaseFarRows()
{
    QTableView* table = ui->tvOrgDepartment;
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // rowAt gives -1 where no row lies. At the top that becomes row 0; at the bottom it means the
    // rows end above the viewport's edge, so the last row is taken.
    const int first = std::max(table->rowAt(0), 0);
    int last = table->rowAt(table->viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    // A page on either side stays built, so a step back or on shows its rows at once; the row
    // with the highlighted member keeps its widget and the highlight.
    const int page = last - first + 1;
    m_delegate->releaseRowsOutside(
        first - page, last + page, lastMemberIndex.isValid() ? lastMemberIndex.row() : -1);
}

// Shows the label halfway down the table. For an empty department the table counts as at least 400
// scaled pixels high, so a 300 pixel table at scale 1 puts it at 200, while an empty search in the
// same table puts it at 150. The text is set anew each time, which removes an earlier search
// failure message.
void CWQOrgDepartmentWidget::placeNoResult(bool emptyDepartment)
{
    lblSearchNoResult->setText(tr("No Member."));
    const int tableHeight = ui->tvOrgDepartment->height();
    const int y = emptyDepartment ? std::max(tableHeight, scaledPixels(400)) / 2 : tableHeight / 2;
    lblSearchNoResult->move(0, y);
    lblSearchNoResult->show();
}

// Centres the spinner over the table's width and lifts it above the middle of the page: at scale
// 1, a page 536 high and a spinner 36 high give (536 - 36 - 150) / 2 = 175. A spinner already
// running is kept.
void CWQOrgDepartmentWidget::showLoading()
{
    if (loadingAnimation)
        return;
    loadingAnimation = new CWQAnimate(this);
    loadingAnimation->move((ui->tvOrgDepartment->width() - loadingAnimation->width()) / 2,
        (height() - loadingAnimation->height() - scaledPixels(150)) / 2);
    loadingAnimation->show();
}

QWidget* CWQOrgDepartmentWidget::loadingIndicator() const
{
    return loadingAnimation;
}

// May be called with no spinner, as deleting null does nothing. Resetting the pointer lets
// showLoading start another and makes loadingIndicator report none.
void CWQOrgDepartmentWidget::stopLoading()
{
    delete loadingAnimation;
    loadingAnimation = nullptr;
}

// Settles which department to show, resets the selection, rebuilds the breadcrumb and then fills
// the table. The first call that gets that far sends a request and shows the spinner; later calls
// fill the model before returning, so callers can check its row count at once.
void CWQOrgDepartmentWidget::initOrgStructList(quint64 structId)
{
    const quint64 uPlatId = currentPlat();
    lblSearchNoResult->hide();
    // The rows are about to be replaced, so an index kept from the old ones must not be used again
    // for highlighting or for sparing a row.
    lastMemberIndex = QModelIndex();
    // The user's own record is not shown itself: its parentId is the department to open. If
    // parentId is 0 too, the id stays 0.
    if (structId == 0) {
        std::unique_ptr<CKLModelOrgStruct> own(CKLOrganizaionDB::getOrgStructByUserUniId(
            uPlatId, CWQBuilder::instance()->getCurrentUserUniId()));
        // Without the user's record there is nothing to open yet. Returning here leaves
        // initialLoadRequested as it was, so a NOTIFY_REFRESH_ORG_QUERY_DEFAULT notice can try
        // again and still take the first-load branch.
        if (!own) {
            ui->btnOrgMoveLeft->hide();
            ui->btnOrgMoveRight->hide();
            placeNoResult(true);
            qDebug() << "initOrgStructList queryOrgDefaultData";
            return;
        }
        if (own->parentId != 0)
            structId = quint64(own->parentId);
    }
    // Set before any data is requested, because onNotifyRefresh compares answers with it. Clearing
    // the selection makes a following emitTableSignal report that no member is selected.
    curStructId = structId;
    isMemberRow = false;
    selectedRow = -1;
    selectedMemberId = 0;

    std::unique_ptr<CKLModelOrgStruct> department(CKLOrganizaionDB::GetOrgStruct(uPlatId, qint64(structId)));
    if (department) {
        ui->orgNavWidget->setDepartment(*department);
        // The path is scrolled to its right end, where the department stands, so there is nothing
        // further right. Mode 0 keeps it at that end as the range changes, until an arrow is used.
        ui->btnOrgMoveRight->hide();
        navScrollMode = 0;
        // The scroll bar reports only a range that changes: a path as short as the last one
        // (or the first, before any report) would keep a left arrow that scrolls nothing.
        const QScrollBar* bar = ui->orgNavscrollArea->horizontalScrollBar();
        onScrollBarRangeChanged(bar->minimum(), bar->maximum());
    }
    // The flag is set once and not cleared, so just one load per widget goes this way. Its rows
    // arrive with NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT.
    if (!initialLoadRequested) {
        initialLoadRequested = true;
        orgModule()->getOrgStructList(
            uPlatId, QString(), false, QVariantMap { { QStringLiteral("structId"), quint64(structId) } });
        showLoading();
    } else {
        // The user went elsewhere before the first answer: this load replaces it.
        stopLoading();
        m_model->clear();
        ui->tvOrgDepartment->scrollToTop();
        QVariantMap rows;
        rows.insert(QStringLiteral("structId"), quint64(structId));
        // Both queries hand over heap records that this method frees once the rows are built.
        const QList<CKLModelOrgMember*> members
            = CKLOrganizaionDB::GetOrgMembersByStructId(uPlatId, qint64(structId));
        const QList<CKLModelOrgStruct*> departments
            = CKLOrganizaionDB::GetAllOrgStruct(uPlatId, qint64(structId));
        QList<QVariant> memberRows;
        memberRows.reserve(members.size());
        // The second argument is true for just the last member, and then only if sub-departments
        // follow: with 5 members and 2 departments that is i = 4, with no departments it is none.
        for (int i = 0; i < members.size(); ++i)
            memberRows.append(CWQModuleReqOrg::memberRow(
                *members.at(i), i == members.size() - 1 && !departments.isEmpty()));
        QList<QVariant> departmentRows;
        departmentRows.reserve(departments.size());
        // openIndex reads the key structID back to open the row. It is spelled differently from
        // the structId used in requests and notifications.
        for (const CKLModelOrgStruct* node : departments)
            departmentRows.append(QVariantMap { { QStringLiteral("orgId"), quint64(node->orgId) },
                { QStringLiteral("structID"), quint64(node->id) }, { QStringLiteral("name"), node->name } });
        qDeleteAll(members);
        qDeleteAll(departments);
        m_model->setMembers(memberRows);
        m_model->setDepartments(departmentRows);
    }
    // The local rows are shown first and fresh ones asked for afterwards. A
    // NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL notice that names this department then loads it
    // again.
    if (CKLOrganizaionDB::isDirty(uPlatId, qint64(structId)))
        orgModule()->queryOrgDataByStructIdList(uPlatId, { QVariant::fromValue(quint64(structId)) });
}

// Records which row was chosen, and opens it if it is a department. Table clicks and selection
// changes both come here.
void CWQOrgDepartmentWidget::openIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    isMemberRow = index.data(CWQOrgStructModel::IsMemberRowRole).toBool();
    selectedRow = index.row();
    // A member row holds several people, so the row index alone does not say who was meant. The
    // row widget's own click signal settles that in onMemberItemClicked.
    if (isMemberRow)
        return;
    const QVariant department = index.data(CWQOrgStructModel::DepartmentRole);
    if (department.type() != QVariant::Map)
        return;
    curStructId = department.toMap().value(QStringLiteral("structID")).toULongLong();
    orgModule()->queryModifiedStruct(currentPlat());
    // Replaces the model's rows, so the index must not be read after this point. It also clears
    // the selection, and the signal below therefore reports no member.
    initOrgStructList(curStructId);
    emitTableSignal();
}

void CWQOrgDepartmentWidget::on_tvOrgDepartment_clicked(QModelIndex index)
{
    openIndex(index);
}

// The table uses NoSelection, so mouse clicks do not get here; this serves selections made by
// other means.
void CWQOrgDepartmentWidget::onSelectionChanged()
{
    qDebug() << "onSelectionChanged";
    const QModelIndexList selected = ui->tvOrgDepartment->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        openIndex(selected.first());
}

// A click on a breadcrumb label. The department already open is left alone, which avoids a
// needless reload and keeps its highlight.
void CWQOrgDepartmentWidget::onDeptClicked(qulonglong structId)
{
    if (structId == curStructId)
        return;
    emit orgNavClicked();
    curStructId = structId;
    initOrgStructList(structId);
    emitTableSignal();
}

// Reports a member only when a row is chosen, it is a member row and an id is known; in any other
// state listeners get false and 0, which tells them to drop the member they had.
void CWQOrgDepartmentWidget::emitTableSignal()
{
    if (selectedRow >= 0 && isMemberRow && selectedMemberId != 0)
        emit orgTableClicked(true, selectedMemberId);
    else
        emit orgTableClicked(false, 0);
}

// Removes the highlight from the row clicked before. If the same row was clicked again nothing is
// done here, as that row moves the highlight between its own cells. indexWidget may give no
// widget, and then there is nothing to clear.
void CWQOrgDepartmentWidget::clearPreviousHighlight(const QModelIndex& index)
{
    if (lastMemberIndex.isValid() && lastMemberIndex != index) {
        if (auto* previous
            = qobject_cast<CWQOrgMemberItemWidget*>(ui->tvOrgDepartment->indexWidget(lastMemberIndex)))
            previous->clearSelection();
    }
}

// The row widget selects its cell before it emits, so its selectedMemberId is already the clicked
// person. The old highlight has to be cleared before lastMemberIndex is overwritten, as that index
// is the one way to find it.
void CWQOrgDepartmentWidget::onMemberItemClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    clearPreviousHighlight(index);
    auto* row = qobject_cast<CWQOrgMemberItemWidget*>(ui->tvOrgDepartment->indexWidget(index));
    selectedMemberId = row ? row->selectedMemberId() : 0;
    lastMemberIndex = index;
    selectedRow = index.row();
    isMemberRow = true;
    emitTableSignal();
}

// Opens a personal conversation with the member. The first click of the pair has already passed
// through onMemberItemClicked, so an id of 0 here means no member was picked and nothing is
// opened.
void CWQOrgDepartmentWidget::onMemberItemDoubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    clearPreviousHighlight(index);
    lastMemberIndex = index;
    auto* row = qobject_cast<CWQOrgMemberItemWidget*>(ui->tvOrgDepartment->indexWidget(index));
    if (!row || selectedMemberId == 0)
        return;
    selectedMemberId = row->selectedMemberId();
    const quint64 uPlatId = currentPlat();
    std::unique_ptr<CKLModelOrgMember> member(
        CKLOrganizaionDB::GetOrgMember(uPlatId, qint64(selectedMemberId)));
    isMemberRow = true;
    selectedRow = index.row();
    // A member who is gone from the local database or has registered at 0 stays highlighted, but
    // no conversation is opened.
    if (!member || member->registered == 0)
        return;
    // The conversation list opens a personal conversation by its id, which for a person is
    // the user id; the status text carries it too, as the earlier readers took it from there.
    QVariantMap open;
    open.insert(QStringLiteral("dialogId"), member->userUniId);
    open.insert(QStringLiteral("dialogType"), int(WQ::WQDILAOG_TYPE_PERSONAL));
    open.insert(QStringLiteral("name"), member->name);
    open.insert(QStringLiteral("resId"), member->photoResId);
    open.insert(QStringLiteral("isVerified"), false);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0, member->userUniId, open);
}

int CWQOrgDepartmentWidget::navStep() const
{
    return scaledPixels(30);
}

// The visible width of the breadcrumb, the same 210 scaled pixels the constructor gives the scroll
// area. A path wider than this needs arrows.
int CWQOrgDepartmentWidget::navLimit() const
{
    return scaledPixels(210);
}

// Keeps navScrollMax in step with the breadcrumb's width. In mode 0 the view jumps to the new end;
// in mode 1, after an arrow click, it stays where the user put it. In mode -1, before a department
// has been shown, it is not moved either and the left arrow is not hidden.
void CWQOrgDepartmentWidget::onScrollBarRangeChanged(int, int max)
{
    QScrollBar* bar = ui->orgNavscrollArea->horizontalScrollBar();
    if (max > 0) {
        navScrollMax = bar->maximum();
        if (navScrollMode == 0)
            bar->setValue(navScrollMax);
        ui->btnOrgMoveLeft->show();
    } else if (navScrollMode == 0) {
        ui->btnOrgMoveLeft->hide();
    }
}

// Moves one step towards the topmost ancestor. At scale 1 the step is 30, so from 75 the clicks
// give 45, 15 and 0, and the left arrow goes away when 0 is reached.
void CWQOrgDepartmentWidget::on_btnOrgMoveLeft_clicked()
{
    QScrollBar* bar = ui->orgNavscrollArea->horizontalScrollBar();
    int value = bar->value();
    qDebug() << "on_btnOrgMoveLeft_clicked preValue:" << value;
    qDebug() << "on_btnOrgMoveLeft_clicked:" << bar->pageStep();
    if (value == 0)
        return;
    // From now on a range change must not pull the path back to its end.
    if (navScrollMode == 0)
        navScrollMode = 1;
    if (value > navStep()) {
        value -= navStep();
    } else {
        ui->btnOrgMoveLeft->hide();
        value = 0;
    }
    // The page step is the visible width and the maximum is what lies beyond it, so the sum is the
    // width of the whole path: 210 + 75 = 285 is over the limit of 210, and the right arrow is
    // offered.
    if (bar->pageStep() + navScrollMax > navLimit())
        ui->btnOrgMoveRight->show();
    bar->setValue(value);
    qDebug() << "on_btnOrgMoveLeft_clicked curValue:" << value;
}

// The mirror of the left arrow, stopping at navScrollMax. With an end of 75, a click at 60 would
// give 90, so the value becomes 75 and the right arrow is hidden.
void CWQOrgDepartmentWidget::on_btnOrgMoveRight_clicked()
{
    QScrollBar* bar = ui->orgNavscrollArea->horizontalScrollBar();
    int value = bar->value();
    qDebug() << "on_btnOrgMoveRight_clicked proValue:" << value;
    qDebug() << "on_btnOrgMoveRight_clicked:" << bar->pageStep();
    if (value == navScrollMax)
        return;
    if (navScrollMode == 0)
        navScrollMode = 1;
    value += navStep();
    if (value > navScrollMax) {
        value = navScrollMax;
        ui->btnOrgMoveRight->hide();
    } else {
        ui->btnOrgMoveRight->show();
    }
    if (bar->pageStep() + navScrollMax > navLimit())
        ui->btnOrgMoveLeft->show();
    bar->setValue(value);
    qDebug() << "on_btnOrgMoveRight_clicked curValue:" << value;
}

// Remembers the text first, because answers are accepted only if they carry the same text.
// Clearing the text returns to the department that was open before the search, read again from the
// local database.
void CWQOrgDepartmentWidget::search(const QString& text)
{
    searchText = text;
    if (text.isEmpty()) {
        initOrgStructList(curStructId);
        return;
    }
    // Matches exactly 11 digits beginning with 1 and nothing else; \z also refuses a trailing line
    // break, which $ would let through. Such a text is looked up as a mobile number, while 10
    // digits or a name go to the general search.
    static const QRegularExpression mobile(QStringLiteral("\\A1[0-9]{10}\\z"));
    if (mobile.match(text).hasMatch())
        orgModule()->queryOrgMemberByMobile(currentPlat(), text);
    else
        orgModule()->searchOrgMember(currentPlat(), text, 0);
}

// Replaces whatever the table shows with search hits. Clearing the model first also drops the
// sub-departments of the department shown before, and the spinner goes because the results take
// the place of the first load.
void CWQOrgDepartmentWidget::showSearchResult(const QVariantList& members)
{
    stopLoading();
    lastMemberIndex = QModelIndex();
    m_model->clear();
    m_model->setMembers(members);
    // The results are read from their first row, wherever the department before stood.
    ui->tvOrgDepartment->scrollToTop();
    if (m_model->rowCount() == 0)
        placeNoResult(false);
    else
        lblSearchNoResult->hide();
}

// Must be called after showSearchResult, because placeNoResult sets the label back to its usual
// text. It changes the wording alone; whether the label is visible depends on the result list.
void CWQOrgDepartmentWidget::showSearchFailure(int statCode, const QString& statDesc)
{
    if (statCode != 0)
        lblSearchNoResult->setText(
            statDesc.isEmpty() ? tr("The search failed. Please try again.") : statDesc);
}

// The entry point for answers from the organisation module. Notices for another platform are
// ignored, and each case then checks that its answer still fits what is on screen.
void CWQOrgDepartmentWidget::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != currentPlat())
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER: {
        if (retData.value(QStringLiteral("mobile")).toString() != searchText)
            return;
        // No record means nobody has that number, and the empty list leads to the no-result label.
        const QVariantMap record = retData.value(QStringLiteral("orgMember")).toMap();
        showSearchResult(record.isEmpty() ? QVariantList() : QVariantList { memberFromRecord(record) });
        showSearchFailure(statCode, statDesc);
        break;
    }
    // The default data may now hold the user's own record, so the search for the user's department
    // starts over.
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT:
        initOrgStructList(0);
        break;
    // Reloads only if something changed and the open department is itself marked dirty; changes
    // elsewhere are read when those departments are opened.
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY:
        if (retData.value(QStringLiteral("modifiedCount")).toInt() > 0
            && CKLOrganizaionDB::isDirty(uPlatId, qint64(curStructId))) {
            initOrgStructList(curStructId);
            // initOrgStructList hides the label, so for an empty department it has to be shown
            // again afterwards.
            if (m_model->rowCount() == 0)
                placeNoResult(false);
        }
        break;
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL: {
        // An empty list names no department.
        const QVariantList ids = retData.value(QStringLiteral("listStructId")).toList();
        // Only the first id is compared, which suits the requests made here, as they ask for one
        // department each.
        if (!ids.isEmpty() && ids.first().toULongLong() == curStructId)
            initOrgStructList(curStructId);
        break;
    }
    case WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER: {
        // The type has to be 0, the value that search() passes along with its keyword.
        if (retData.value(QStringLiteral("keyword")).toString() != searchText
            || retData.value(QStringLiteral("type")).toInt() != 0)
            return;
        QVariantList members;
        for (const QVariant& record : retData.value(QStringLiteral("memberIdList")).toList())
            members.append(memberFromRecord(record.toMap()));
        showSearchResult(members);
        showSearchFailure(statCode, statDesc);
        break;
    }
    case WQNR::NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT: {
        // The first load's wait ends with its answer, whatever the user did meanwhile; an
        // answer for a department left since, or under search results, shows nothing.
        stopLoading();
        if (retData.value(QStringLiteral("structId")).toULongLong() != curStructId || !searchText.isEmpty())
            return;
        m_model->clear();
        ui->tvOrgDepartment->scrollToTop();
        const QVariantList members = retData.value(QStringLiteral("Memberitem")).toList();
        const QVariantList departments = retData.value(QStringLiteral("Orgitem")).toList();
        m_model->setMembers(members);
        m_model->setDepartments(departments);
        if (members.isEmpty() && departments.isEmpty())
            placeNoResult(true);
        break;
    }
    default:
        break;
    }
}
