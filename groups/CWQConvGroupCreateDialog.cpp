/*
 * Builds and runs the picker with which the user creates a group, adds members, chooses the
 * receivers of a notice, or starts or extends an audio conference. The constructor only builds and
 * connects the widgets; init has to follow, since it clears the state of an earlier run, stores
 * the mode and fills the pages. The stack holds just the page on show, organisation or contacts,
 * and the page buttons swap them. People already present are put into the chosen list first. Tick
 * states live in maps beside the models, and the page rows are drawn from them.
 */
#include "groups/CWQConvGroupCreateDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"

#include "contacts/CWQColTableModel.h"
#include "contacts/CWQSearchBox.h"
#include "contacts/CWQSelecterContactDelegate.h"
#include "contacts/CWQSelecterContactModel.h"
#include "contacts/CWQSelecterDelegates.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQWidget.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

// The object name is what the style sheet in buildForm selects on, so a renamed label loses its
// colour unless the sheet follows.
QLabel* formLabel(QWidget* parent, const QString& name, const QString& text, double points)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    return label;
}

// The look shared by the three lists: no grid, headers, focus or editing. Row heights, column
// widths and selection are left to the caller; with the horizontal scroll bar off, columns have to
// fit the list's width.
QTableView* pickerTable(QWidget* parent, const QString& name)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setFrameShape(QFrame::NoFrame);
    view->setShowGrid(false);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    return view;
}

// The label floats over the list outside a layout, and its place is worked out once from the
// list's present size. The list therefore needs its size first: one 317 pixels high puts the
// label's top at 158.
QLabel* noResultLabel(QTableView* list, const QString& text)
{
    auto* label = new QLabel(text, list);
    label->setObjectName(QStringLiteral("lblSearchNoResult"));
    QFont font = label->font();
    font.setPointSizeF(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, list->height() / 2, list->width(), scaledPixels(30));
    label->hide();
    return label;
}

} // namespace

// The arguments are only stored here; init takes them again and does the filling. buildForm has to
// run before the connects, which need the widgets, models and delegates it creates.
CWQConvGroupCreateDialog::CWQConvGroupCreateDialog(
    const QStringList& existingIds, const QString& dialogId, const QVariantMap& extraData, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_existingIds(existingIds)
    , m_dialogId(dialogId)
    , m_extraData(extraData)
{
    setAttribute(Qt::WA_AlwaysShowToolTips);
    buildForm();
    connect(btnCreateOrgMember, &QPushButton::clicked, this,
        &CWQConvGroupCreateDialog::on_btnCreateOrgMember_clicked);
    connect(btnCreateOrgContact, &QPushButton::clicked, this,
        &CWQConvGroupCreateDialog::on_btnCreateOrgContact_clicked);
    connect(
        btnCreateGroup, &QPushButton::clicked, this, &CWQConvGroupCreateDialog::on_btnCreateGroup_clicked);
    connect(tvOrganizationSelect, &QTableView::clicked, this,
        &CWQConvGroupCreateDialog::on_tvOrganizationSelect_clicked);
    connect(
        tvContactSelect, &QTableView::clicked, this, &CWQConvGroupCreateDialog::on_tvContactSelect_clicked);
    // itemDelegate() returns the abstract type, so the cast recovers the class installed by
    // buildForm. If another class is installed there, the cast gives null and this line has to
    // change too. The same holds for the result delegate below.
    auto* orgDelegate = qobject_cast<CWQOrgMemberSelecterDelegate*>(tvOrganizationSelect->itemDelegate());
    connect(orgDelegate, &CWQOrgMemberSelecterDelegate::checkedCurrentStruct, this,
        &CWQConvGroupCreateDialog::onCheckedCurrentStruct);
    connect(orgDelegate, &CWQOrgMemberSelecterDelegate::checkedCurrentMember, this,
        &CWQConvGroupCreateDialog::onCheckedCurrentMember);
    connect(orgDelegate, &CWQOrgMemberSelecterDelegate::selectCurrentStruct, this,
        &CWQConvGroupCreateDialog::onReturnFrontStruct);
    auto* resultDelegate = qobject_cast<CWQSelecterResultDelegate*>(tvSelectedMember->itemDelegate());
    connect(resultDelegate, &CWQSelecterResultDelegate::removeSelecter, this,
        &CWQConvGroupCreateDialog::onRemoveSelecter);
    // Connected to the model and not to the single picking slots, so the create button follows the
    // row count whichever action changed it.
    connect(m_chosenModel, &CWQColTableModel::rowCountChanged, this,
        &CWQConvGroupCreateDialog::onSelectedMemberCountChanged);
    connect(SearchBarCreateDialog, &CWQSearchBox::search, this, &CWQConvGroupCreateDialog::onMemberSearch);
    // The notify center is shared, so notices meant for other windows can arrive here too. Naming
    // this dialog as receiver ends the connection when the dialog is destroyed.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQConvGroupCreateDialog::onNotifyRefresh);
}

CWQConvGroupCreateDialog::~CWQConvGroupCreateDialog()
{
    deleteHiddenNoticeComposer();
    // The page that is out of the stack has no parent to free it.
    for (QWidget* page : { OrganizationSelectWidget, ContactSelectWidget })
        if (!page->parent())
            delete page;
}

// Creates the widgets once: choosing on the left, name and chosen list on the right, count and
// button below. Titles and labels that depend on the mode get their final text and visibility in
// initModeUi.
void CWQConvGroupCreateDialog::buildForm()
{
    setFixedSize(scaledPixels(660), scaledPixels(560));
    m_lblTitle->setVisible(true);
    m_btnMax->hide();
    m_btnMin->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQConvGroupCreateDialogBg"));
    auto* vlMain = setupGroupFrame(this);
    vlMain->setSpacing(0);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(scaledPixels(20));
    columns->setContentsMargins(scaledPixels(20), scaledPixels(28), scaledPixels(20), 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    auto* chooseRow = new QHBoxLayout;
    chooseRow->setContentsMargins(0, 0, 0, scaledPixels(5));
    chooseRow->addWidget(
        formLabel(m_frameWidget, QStringLiteral("lblChooseMemberStr"), tr("Choose Member"), 9));
    left->addLayout(chooseRow);
    auto* pageButtons = new QHBoxLayout;
    pageButtons->setSpacing(1);
    btnCreateOrgMember = new QPushButton(tr("OrgMember"), m_frameWidget);
    btnCreateOrgContact = new QPushButton(tr("Contact"), m_frameWidget);
    btnCreateOrgMember->setObjectName(QStringLiteral("btnCreateOrgMember"));
    btnCreateOrgContact->setObjectName(QStringLiteral("btnCreateOrgContact"));
    // The buttons are checkable but not exclusive by themselves; the two click slots and the page
    // methods keep exactly the shown page's button checked.
    for (QPushButton* button : { btnCreateOrgMember, btnCreateOrgContact }) {
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setMinimumSize(scaledPixels(170), scaledPixels(33));
        QFont font = button->font();
        font.setPointSizeF(10.5);
        button->setFont(font);
        pageButtons->addWidget(button);
    }
    pageButtons->addStretch(1);
    left->addLayout(pageButtons);
    groupCreateStackedWidget = new QStackedWidget(m_frameWidget);
    groupCreateStackedWidget->setObjectName(QStringLiteral("groupCreateStackedWidget"));
    // The two page tables below are given the same 340 by 317 by hand, as the pages have no
    // layout; change these sizes together.
    groupCreateStackedWidget->setFixedSize(scaledPixels(340), scaledPixels(317));
    // Both pages start without a parent. The stack adopts a page when it is first added, so the
    // destructor has to free one that was never shown.
    OrganizationSelectWidget = new QWidget;
    OrganizationSelectWidget->setObjectName(QStringLiteral("OrganizationSelectWidget"));
    tvOrganizationSelect = pickerTable(OrganizationSelectWidget, QStringLiteral("tvOrganizationSelect"));
    tvOrganizationSelect->setGeometry(0, 0, scaledPixels(340), scaledPixels(317));
    tvOrganizationSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    tvOrganizationSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvOrganizationSelect->verticalHeader()->setDefaultSectionSize(scaledPixels(40));
    // Without auto scroll, making a row current, as showOrgPage does with row 0, does not move the
    // view by itself.
    tvOrganizationSelect->setAutoScroll(false);
    ContactSelectWidget = new QWidget;
    ContactSelectWidget->setObjectName(QStringLiteral("ContactSelectWidget"));
    tvContactSelect = pickerTable(ContactSelectWidget, QStringLiteral("tvContactSelect"));
    tvContactSelect->setGeometry(0, 0, scaledPixels(340), scaledPixels(317));
    tvContactSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    tvContactSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvContactSelect->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(groupCreateStackedWidget);
    SearchBarCreateDialog = new CWQSearchBox(m_frameWidget);
    SearchBarCreateDialog->setObjectName(QStringLiteral("SearchBarCreateDialog"));
    SearchBarCreateDialog->setFixedSize(scaledPixels(340), scaledPixels(40));
    SearchBarCreateDialog->setBoxSize(scaledPixels(40), scaledPixels(90));
    left->addWidget(SearchBarCreateDialog);
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    lblCreateGroupNameStr
        = formLabel(m_frameWidget, QStringLiteral("lblCreateGroupNameStr"), tr("Group Name"), 9);
    right->addWidget(lblCreateGroupNameStr);
    // Holds a label and an input of equal size in the same place. Of the modes 1 to 6 none shows
    // both: the label carries the name of an existing group, the input takes a new one.
    auto* nameRow = new QHBoxLayout;
    QFont nameFont = font();
    nameFont.setPointSizeF(10.5);
    lblCreateGroupName = new CWQLabel(m_frameWidget);
    lblCreateGroupName->setObjectName(QStringLiteral("lblCreateGroupName"));
    lblCreateGroupName->setFont(nameFont);
    lblCreateGroupName->setFixedSize(scaledPixels(260), scaledPixels(30));
    lblCreateGroupName->m_elideMode = Qt::ElideRight;
    nameRow->addWidget(lblCreateGroupName);
    leCreateGroupName = new QLineEdit(m_frameWidget);
    leCreateGroupName->setObjectName(QStringLiteral("leCreateGroupName"));
    leCreateGroupName->setFont(nameFont);
    leCreateGroupName->setFixedSize(scaledPixels(260), scaledPixels(30));
    // Qt cuts longer input at 30 characters, pasted text included.
    leCreateGroupName->setMaxLength(30);
    nameRow->addWidget(leCreateGroupName);
    right->addLayout(nameRow);
    auto* listLabelRow = new QHBoxLayout;
    listLabelRow->setContentsMargins(0, scaledPixels(3), 0, scaledPixels(5));
    lblSelectedMemberStr
        = formLabel(m_frameWidget, QStringLiteral("lblSelectedMemberStr"), tr("GroupMember"), 9);
    listLabelRow->addWidget(lblSelectedMemberStr);
    right->addLayout(listLabelRow);
    tvSelectedMember = pickerTable(m_frameWidget, QStringLiteral("tvSelectedMember"));
    tvSelectedMember->setFixedWidth(scaledPixels(260));
    tvSelectedMember->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    tvSelectedMember->setAlternatingRowColors(true);
    // Rows here cannot be selected; a person is taken out through the delegate's removeSelecter
    // signal.
    tvSelectedMember->setSelectionMode(QAbstractItemView::NoSelection);
    tvSelectedMember->verticalHeader()->setDefaultSectionSize(scaledPixels(36));
    tvSelectedMember->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(tvSelectedMember, 1);
    columns->addLayout(right);
    vlMain->addLayout(columns, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(scaledPixels(20), scaledPixels(26), scaledPixels(20), scaledPixels(30));
    lblGroupCreateChooseCount
        = formLabel(m_frameWidget, QStringLiteral("lblGroupCreateChooseCount"), QString(), 9);
    bottom->addWidget(lblGroupCreateChooseCount);
    bottom->addStretch(1);
    btnCreateGroup = new QPushButton(tr("Create"), m_frameWidget);
    btnCreateGroup->setObjectName(QStringLiteral("btnCreateGroup"));
    btnCreateGroup->setFixedSize(scaledPixels(100), scaledPixels(30));
    btnCreateGroup->setFont(nameFont);
    bottom->addWidget(btnCreateGroup);
    vlMain->addLayout(bottom);

    // Each model is a child of its view and is freed with it. Column widths are set after
    // setModel, since a header without a model has no columns to size.
    m_orgModel = new CWQColTableModel(tvOrganizationSelect);
    tvOrganizationSelect->setModel(m_orgModel);
    tvOrganizationSelect->setItemDelegate(new CWQOrgMemberSelecterDelegate(tvOrganizationSelect));
    tvOrganizationSelect->setColumnWidth(0, scaledPixels(340));
    lblOrgNoResult = noResultLabel(tvOrganizationSelect, tr("No Member."));
    m_contactModel = new CWQSelecterContactModel(tvContactSelect);
    tvContactSelect->setModel(m_contactModel);
    tvContactSelect->setItemDelegate(new CWQSelecterContactDelegate(tvContactSelect));
    // Column 0 stays in the model but is hidden, so column 1 can take the full width of 340.
    tvContactSelect->setColumnWidth(0, 0);
    tvContactSelect->setColumnWidth(1, scaledPixels(340));
    tvContactSelect->setColumnHidden(0, true);
    lblContactNoResult = noResultLabel(tvContactSelect, tr("No Contact."));
    m_chosenModel = new CWQColTableModel(tvSelectedMember);
    tvSelectedMember->setModel(m_chosenModel);
    tvSelectedMember->setItemDelegate(new CWQSelecterResultDelegate(tvSelectedMember));

    // The selectors go by object name, and both "no result" labels share one name so that one rule
    // serves them. The checked page button gets a white lower border, which makes it run into the
    // white page below it.
    setStyleSheet(QStringLiteral(
        "#CWQConvGroupCreateDialogBg{border:1px solid #c7cbd2;background:#f0f1f2;}"
        "#lblChooseMemberStr,#lblCreateGroupNameStr,#lblSelectedMemberStr,#lblGroupCreateChooseCount{color:#"
        "333333;}"
        "#lblCreateGroupName,#leCreateGroupName{color:#000000;}"
        "#btnCreateOrgMember,#btnCreateOrgContact{border:1px solid #d7d7d7;background:#f9f9f9;}"
        "#btnCreateOrgMember:checked,#btnCreateOrgContact:checked{background:#ffffff;border-bottom:1px solid "
        "#ffffff;}"
        "#groupCreateStackedWidget{border:1px solid #cbd0d3;border-top:none;background:#ffffff;}"
        "#tvOrganizationSelect,#tvContactSelect{background:white;selection-background-color:white;border:"
        "none;}"
        "#tvSelectedMember{background:white;alternate-background-color:#f6f6f6;border:1px solid #cbd0d3;}"
        "#SearchBarCreateDialog{background:white;border:1px solid #cbd0d3;}#lblSearchNoResult{color:#37393c;}"
        "#btnCreateGroup{background:#476294;color:white;border:none;}#btnCreateGroup:hover{background:#"
        "5b77a9;}"
        "#btnCreateGroup:pressed{background:#113576;}#btnCreateGroup:disabled{background:#d7d7d7;}"));
}

// Makes one dialog usable for several runs. Everything left from the last run is cleared first,
// then the new mode and ids are stored, and initModeUi comes last because it reads them.
void CWQConvGroupCreateDialog::init(
    int mode, const QStringList& existingIds, const QString& dialogId, const QVariantMap& extraData)
{
    m_currentStructId = 0;
    m_payAccount.clear();
    m_contactsLoaded = false;
    m_orgSearchText.clear();
    m_contactSearchText.clear();
    m_structStates.clear();
    m_contactStates.clear();
    m_countedStructIds.clear();
    m_structCountKnown = true;
    m_chosenStructMemberCount = 0;
    m_chosenPersonCount = 0;
    existingCount = 0;
    m_waitingFor = 0;
    // Counted up where its neighbours are reset, so a round number remembered from an earlier run
    // differs from the current one.
    ++m_round;
    m_noAuthorityShown = false;
    m_cardRequests.clear();
    m_orgModel->clear();
    m_contactModel->clear();
    m_chosenModel->clear();
    leCreateGroupName->clear();
    lblOrgNoResult->hide();
    lblContactNoResult->hide();
    // Undoes a lockControls left from the last run. It also enables the create button, which
    // initModeUi then disables again.
    enableControls();
    m_mode = mode;
    m_capacity = 150;
    m_existingIds = existingIds;
    m_dialogId = dialogId;
    m_extraData = extraData;
    CWQGroupServices* services = CWQGroupServices::instance();
    CWQModuleReqOrg* org = services->org();
    // The authority query is left out in the idle mode or without an organisation module;
    // initModeUi runs in either case.
    if (m_mode != CWQGroupWindows::PickIdle && org)
        org->queryMemberOrgAuthority(services->currentPlatId(), m_dialogId);
    initModeUi();
}

// Works in two stages: the mode decides title, button text and which name widget shows, then the
// current organisation decides which page opens. The existing ids have to be complete before the
// second stage, which puts them into the chosen list.
void CWQConvGroupCreateDialog::initModeUi()
{
    btnCreateGroup->setEnabled(false);
    // Index 0 is removed each time because the remaining pages move down. The pages are not
    // deleted, only taken out, and the right one is added again below.
    while (groupCreateStackedWidget->count() > 0)
        groupCreateStackedWidget->removeWidget(groupCreateStackedWidget->widget(0));
    struct ModeLook {
        const char* title;
        const char* button;
        bool nameRow;
        bool groupLabel;
        bool nameField;
    };
    // Indexed by the mode's number, so the order of the entries is fixed and entry 0 is only a
    // filler. QT_TR_NOOP marks the texts for translation, while tr() translates them at use, in
    // the language then active. Mode 5, for example, gives "New AudioCon", "Launch" and the name
    // input.
    static const ModeLook looks[] = { { nullptr, nullptr, false, false, false },
        { QT_TR_NOOP("Create Group"), QT_TR_NOOP("Create"), true, false, true },
        { QT_TR_NOOP("Add member"), QT_TR_NOOP("Add"), true, true, false },
        { QT_TR_NOOP("Create Group"), QT_TR_NOOP("Create"), true, false, true },
        { QT_TR_NOOP("Choose receiver"), QT_TR_NOOP("Next"), false, false, false },
        { QT_TR_NOOP("New AudioCon"), QT_TR_NOOP("Launch"), true, false, true },
        { QT_TR_NOOP("Add AudioCon member"), QT_TR_NOOP("Add"), true, true, false } };
    // The bounds keep the index inside the seven entries; for another mode the texts and
    // visibilities stay as they were.
    if (m_mode > 0 && m_mode <= 6) {
        const ModeLook& look = looks[m_mode];
        m_lblTitle->setText(tr(look.title));
        btnCreateGroup->setText(tr(look.button));
        lblCreateGroupNameStr->setVisible(look.nameRow);
        lblCreateGroupName->setVisible(look.groupLabel);
        leCreateGroupName->setVisible(look.nameField);
        // Modes from PickConference upwards count as conferences, so the number given to a new
        // mode also decides its wording.
        const bool conference = m_mode >= CWQGroupWindows::PickConference;
        lblCreateGroupNameStr->setText(conference ? tr("Conference Title") : tr("Group Name"));
        // A notice's recipients are no group's members.
        lblSelectedMemberStr->setText(conference        ? tr("Conference Members")
                : m_mode == CWQGroupWindows::PickNotice ? tr("Receivers")
                                                        : tr("GroupMember"));
        // The other modes keep the 0 set by init, even when ids were passed.
        if (m_mode == 1 || m_mode == 2 || m_mode == 6)
            existingCount = m_existingIds.size();
        if ((m_mode == 2 || m_mode == 6) && !m_dialogId.isEmpty()) {
            // The unique_ptr takes over the returned record. Without a stored group the name label
            // is left alone and no members are added.
            const std::unique_ptr<CKLModelConvGroup> group(
                CKLConvGroupDB::getGroupInfo(CWQGroupServices::instance()->currentPlatId(), m_dialogId));
            if (group)
                CWQLabel::showName(lblCreateGroupName, group->name);
            // Adding to a group: its members stand in the chosen list as present, so the
            // count of people already there reads over the people it counts.
            if (group && m_mode == 2 && m_existingIds.isEmpty()) {
                for (const CKLModelConvGroupMember* member : group->members) {
                    if (member->status == WQ::MEMBER_STATUS_NORMAL)
                        m_existingIds << member->userUniId;
                }
                // Counted again because the count above was taken while the list was empty. A
                // group of five with four normal members gives 4.
                existingCount = m_existingIds.size();
            }
        }
    }
    CWQGroupServices* services = CWQGroupServices::instance();
    // For this organisation id only the contact page is offered, and the button of the
    // organisation page is hidden.
    if (services->currentOrgId() == WQ::WQORGID_VOKARA_CLOUD) {
        btnCreateOrgMember->hide();
        btnCreateOrgContact->show();
        btnCreateOrgContact->setChecked(true);
        m_orgPageShown = false;
        groupCreateStackedWidget->addWidget(ContactSelectWidget);
        groupCreateStackedWidget->setCurrentWidget(ContactSelectWidget);
        // The states are cleared before prefillExisting and read by loadContactPage, so the order
        // of these steps has to be kept.
        m_contactStates.clear();
        // The people already present come first, as on the organisation page.
        prefillExisting();
        loadContactPage(QString());
        // Tells showContactPage that the list is filled, so it does not load it again and drop the
        // ticks.
        m_contactsLoaded = true;
        setupSearchBox(false);
    } else {
        btnCreateOrgMember->show();
        btnCreateOrgContact->show();
        btnCreateOrgMember->setChecked(true);
        btnCreateOrgContact->setChecked(false);
        groupCreateStackedWidget->addWidget(OrganizationSelectWidget);
        groupCreateStackedWidget->setCurrentWidget(OrganizationSelectWidget);
        m_orgPageShown = true;
        setupSearchBox(true);
        loadOrgPage();
    }
    if (CWQModuleReqOrg* org = services->org())
        org->queryPayAccountList(services->currentPlatId());
}

// Each page has its own search text, which is put back when the page is shown, so a change of page
// does not lose it. After init both are empty.
void CWQConvGroupCreateDialog::setupSearchBox(bool orgPage)
{
    SearchBarCreateDialog->searchMode = orgPage ? 1 : 0;
    const QString placeholder = orgPage ? tr("Search Org") : tr("Search Contact");
    // An empty translation leaves the earlier placeholder in place.
    if (!placeholder.isEmpty())
        SearchBarCreateDialog->edit()->setPlaceholderText(placeholder);
    SearchBarCreateDialog->edit()->setText(orgPage ? m_orgSearchText : m_contactSearchText);
}

// Lists the people already present, marked as such by the true flag. Ids of the user's own
// organisation are looked up among its members, the rest among the contacts. Modes outside 1, 2, 3
// and 6 get no rows.
void CWQConvGroupCreateDialog::prefillExisting()
{
    if (m_mode != 1 && m_mode != 2 && m_mode != 3 && m_mode != 6)
        return;
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const QString ownDomain = services->currentRecordDomain();
    const bool cloud = services->currentOrgId() == WQ::WQORGID_VOKARA_CLOUD;
    for (const QString& id : m_existingIds) {
        const int at = id.indexOf(QLatin1Char('@'));
        const QString domain = at < 0 ? id : id.mid(at + 1);
        if (!cloud && (domain.isEmpty() || domain == ownDomain)) {
            std::unique_ptr<CKLModelOrgMember> member(CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, id));
            // A member not yet in the local store is still listed at once, by a record that holds
            // only the id, while the card is requested.
            if (!member) {
                member = std::make_unique<CKLModelOrgMember>();
                member->userUniId = id;
                // Noted before the request goes out, so the id is already known when an answer
                // comes, however early.
                m_cardRequests.insert(id);
                if (CWQModuleReqOrg* org = services->org())
                    org->getTarnCardDetail(uPlatId, id);
            }
            addSelecterOrgMember(*member, true);
            continue;
        }
        const std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(uPlatId, id));
        // An id that the contact store does not know adds no row.
        if (contact)
            addSelecterContact(*contact, true);
    }
    tvSelectedMember->scrollToBottom();
}

// The people already present are entered before the rows of structure 0 are built, so that their
// states can be taken into account. 0 is also the starting value that init gives the current
// structure.
void CWQConvGroupCreateDialog::loadOrgPage()
{
    prefillExisting();
    showOrgStruct(0, false);
}

// Swaps the pages: one is taken out before the other goes in, so the stack holds a single page.
// The contacts are loaded on the first visit after init; later visits keep the rows and ticks.
void CWQConvGroupCreateDialog::showContactPage()
{
    m_orgPageShown = false;
    groupCreateStackedWidget->removeWidget(OrganizationSelectWidget);
    groupCreateStackedWidget->addWidget(ContactSelectWidget);
    groupCreateStackedWidget->setCurrentWidget(ContactSelectWidget);
    // setChecked does not emit clicked, so this does not set off the other button's slot.
    btnCreateOrgMember->setChecked(false);
    setupSearchBox(false);
    if (!m_contactsLoaded) {
        m_contactStates.clear();
        loadContactPage(QString());
        m_contactsLoaded = true;
    }
}

// The argument is the state after the click. Clicking the button of the page on show would uncheck
// it, so the else branch checks it again.
void CWQConvGroupCreateDialog::on_btnCreateOrgContact_clicked(bool checked)
{
    if (m_orgPageShown && checked)
        showContactPage();
    else
        btnCreateOrgContact->setChecked(true);
}

// Puts the organisation page back and works out each row's tick again from the stored states. Row
// 0 stands for the parent structure and has to come first, because its tick passes down to the
// rows after it.
void CWQConvGroupCreateDialog::showOrgPage()
{
    m_orgPageShown = true;
    groupCreateStackedWidget->removeWidget(ContactSelectWidget);
    groupCreateStackedWidget->addWidget(OrganizationSelectWidget);
    groupCreateStackedWidget->setCurrentWidget(OrganizationSelectWidget);
    btnCreateOrgContact->setChecked(false);
    setupSearchBox(true);
    // Removals made from the chosen list meanwhile may have changed the rows' states.
    bool parentChecked = false;
    for (int i = 0; i < m_orgModel->rowCount(); ++i) {
        QVariantMap row = m_orgModel->index(i, 0).data().toMap();
        const quint64 id = row.value(QStringLiteral("structID")).toULongLong();
        const QString key = QString::number(id);
        if (i == 0) {
            // Without a stored state the parent row stays as it is, and the rows below it are
            // handled as if the parent were unticked.
            if (!m_structStates.contains(key))
                continue;
            parentChecked = stateOf(id).value(QStringLiteral("reallyChecked")).toBool();
            row.insert(QStringLiteral("isChecked"), parentChecked);
        } else if (m_structStates.contains(key)) {
            // "reallyChecked" is the row's own tick, while the shown tick is its own or the
            // parent's. With own false and parent true the row is stored and drawn as ticked, yet
            // its own tick stays false, so it falls back to unticked once the parent's goes.
            const bool really = stateOf(id).value(QStringLiteral("reallyChecked")).toBool();
            storeState(id, really || parentChecked, really);
            row.insert(QStringLiteral("isChecked"), really || parentChecked);
        } else {
            // A row seen for the first time takes over the parent's tick but gets no tick of its
            // own.
            storeState(id, parentChecked, false);
            row.insert(QStringLiteral("isChecked"), parentChecked);
        }
        // The map read above is a copy, so the changed row has to be written back to reach the
        // model.
        replaceOrgRow(i, row);
    }
    tvOrganizationSelect->selectRow(0);
}

// The counterpart of the contact button's slot: clicking the button of the page on show leaves it
// checked.
void CWQConvGroupCreateDialog::on_btnCreateOrgMember_clicked(bool checked)
{
    if (!m_orgPageShown && checked)
        showOrgPage();
    else
        btnCreateOrgMember->setChecked(true);
}

// The keyword is converted by getPinyin before it goes to the store; the page methods pass an
// empty one for the unfiltered list. The ticks are read from the states, so they survive a new
// search.
void CWQConvGroupCreateDialog::loadContactPage(const QString& keyword)
{
    m_contactModel->clear();
    const quint64 uPlatId = CWQGroupServices::instance()->currentPlatId();
    const QVariantList contacts = CWQContactDB::getContacts(uPlatId, CWQUtil::getPinyin(keyword));
    // Runs parallel to the contacts: one flag for each, in the same order, as the model receives
    // the two lists side by side.
    QVariantList flags;
    for (const QVariant& address : contacts) {
        // The list carries record addresses as numbers, so the cast holds only as long as
        // getContacts returns CWQModelContact records.
        const auto* contact = reinterpret_cast<const CWQModelContact*>(address.toULongLong());
        // A contact without a stored state counts as unticked.
        flags.append(m_contactStates.value(QString::number(contact->id), false).toBool());
    }
    m_contactModel->setContactList(contacts, flags);
    m_contactModel->refresh();
    lblContactNoResult->setVisible(m_contactModel->rowCount() == 0);
}

// Undoes lockControls. Both methods list the same widgets; one added to only one of them would
// stay locked or would not be locked at all.
void CWQConvGroupCreateDialog::enableControls()
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { btnCreateGroup, tvContactSelect, tvOrganizationSelect,
            tvSelectedMember, btnCreateOrgContact, btnCreateOrgMember, SearchBarCreateDialog })
        widget->setEnabled(true);
    leCreateGroupName->setReadOnly(false);
}

// Freezes the form against further changes. The name input becomes read-only instead of disabled,
// so its text can still be selected and copied.
void CWQConvGroupCreateDialog::lockControls()
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { btnCreateGroup, tvContactSelect, tvOrganizationSelect,
            tvSelectedMember, btnCreateOrgContact, btnCreateOrgMember, SearchBarCreateDialog })
        widget->setEnabled(false);
    leCreateGroupName->setReadOnly(true);
}

// Only switches the button off, when the chosen list is empty; a count of 1 or more leaves the
// button as it is.
void CWQConvGroupCreateDialog::onSelectedMemberCountChanged(int rows)
{
    if (rows < 1)
        btnCreateGroup->setEnabled(false);
}
