/*
 * Builds the contacts page: a search box over the organisation browser or the contact list on the
 * left, and a card, invitation list, account chat or placeholder picture on the right. Clicks
 * record their result in currentPage (0 organisation, 1 contacts), contactListMode (0 contacts, 1
 * managers, 3 broadcasts, 4 subscriptions), selectedRow and the three Shown flags, from which
 * updateRightPane can restore the right side later. Contact data is asked for in askContacts and
 * arrives in onNotifyRefresh, which refills the model and finds the shown contact's new row. Most
 * right-hand widgets are created at first use; chat pages are borrowed from the lender and handed
 * back on destruction.
 */
#include "contacts/CWQContactFormViewEx.h"

#include "chat/CWQChatlistTab.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactListDelegate.h"
#include "contacts/CWQContactListModel.h"
#include "contacts/CWQContactListView.h"
#include "contacts/CWQContactShowCardInfo.h"
#include "contacts/CWQContactsResources.h"
#include "contacts/CWQNewContactTableviewEx.h"
#include "contacts/CWQOrgDepartmentWidget.h"
#include "contacts/CWQSearchBox.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQPublicAccounts.h"
#include "records/CKLModelOrg.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

namespace {

// Asked afresh at each use rather than stored, so requests and the filter in onNotifyRefresh
// follow the platform that is current at that moment.
quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

// The picture is forced to the exact scaled width and height, so the pair passed in must already
// have the image's proportions or it is stretched.
QLabel* placeholder(QWidget* parent, const QString& path, int width, int height)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(CWQUtil::getPixmap(path, true, 0, 0, false)
                         .scaled(scaledPixels(width), scaledPixels(height), Qt::IgnoreAspectRatio));
    return label;
}

// An empty text leaves the placeholder that is already there instead of blanking it.
void setPlaceholderText(QLineEdit* edit, const QString& text)
{
    if (!text.isEmpty())
        edit->setPlaceholderText(text);
}

// Accepts null because many widgets of this form are created at first use, or not at all for a
// cloud organisation. Callers can therefore hide a widget without first asking whether it exists.
void showWidget(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

} // namespace

CWQContactFormViewEx::CWQContactFormViewEx(CWQChatlistTab* lender)
    : CWQWidget(nullptr)
    , m_lender(lender)
{
    CWQContactsResources::init();
    setObjectName(QStringLiteral("CWQContactFormViewEx"));
    resize(scaledPixels(400), scaledPixels(300));
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    m_left = new QGridLayout;
    m_left->setSpacing(0);
    m_left->setContentsMargins(0, 0, 0, 0);
    m_left->setRowMinimumHeight(0, scaledPixels(60));
    m_searchBox = new CWQSearchBox(this);
    m_searchBox->setObjectName(QStringLiteral("searchBoxOrg"));
    m_searchBox->setMaximumHeight(scaledPixels(60));
    m_searchBox->setFixedSize(scaledPixels(250), scaledPixels(60));
    // The 30-high bar sits in the middle of the 60-high box.
    const int offset = (scaledPixels(60) - scaledPixels(30)) / 2;
    // The parts are found by object name and used at once, so these three names must stay in step
    // with the ones CWQSearchBox gives its children. With unscaled sizes the offset is (60 - 30) /
    // 2 = 15, added to each part's own y.
    for (const char* name : { "m_lbe_searchbox", "m_lbe_search_ico", "m_edit_searchbox" }) {
        QWidget* child = m_searchBox->findChild<QWidget*>(QLatin1String(name));
        child->move(child->x(), child->y() + offset);
    }
    // The clear button moves 2 scaled pixels less than the bar, so 13 instead of 15 at unscaled
    // sizes.
    m_searchBox->clearButton()->move(
        m_searchBox->clearButton()->x(), m_searchBox->clearButton()->y() + offset - scaledPixels(2));
    m_left->addWidget(m_searchBox, 0, 0);

    m_orgTabButton = new QPushButton(tr("orgName"), this);
    // The int conversion cuts the fraction off: 125.5 gives 125 at scale 1 and 251 at scale 2.
    m_orgTabButton->setFixedSize(int(125.5 * g_uiScale), scaledPixels(30));
    m_contactsTabButton = new QPushButton(tr("contacterTabName"), this);
    m_contactsTabButton->setFixedSize(scaledPixels(125), scaledPixels(30));
    main->addLayout(m_left);

    m_right = new QHBoxLayout;
    m_right->setContentsMargins(0, 0, 0, 0);
    m_right->setSpacing(0);
    m_noAuthorizationImage
        = placeholder(this, QStringLiteral(":/images/org_card_no_authorization.png"), 324, 222);
    // Only this picture starts hidden. The other one stays visible as the resting state of the
    // right side until something is selected.
    m_noAuthorizationImage->hide();
    m_right->addWidget(m_noAuthorizationImage);
    m_noDepartmentImage = placeholder(this, QStringLiteral(":/images/non_department.png"), 126, 124);
    m_right->addWidget(m_noDepartmentImage);
    main->addLayout(m_right, 1);
    main->setAlignment(m_right, Qt::AlignHCenter);

    // Connected before the first page is opened below, because opening a page sends requests whose
    // answers are handled in onNotifyRefresh.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQContactFormViewEx::onNotifyRefresh);
    connect(m_orgTabButton, &QPushButton::clicked, this, &CWQContactFormViewEx::onOrgSelected);
    connect(m_contactsTabButton, &QPushButton::clicked, this, &CWQContactFormViewEx::onContactSelected);
    connect(m_searchBox, &CWQSearchBox::search, this, &CWQContactFormViewEx::onSearch);

    // A cloud organisation gets the contact list alone: no organisation browser is created, the
    // two tab buttons stay out of the layout and are hidden, and the form opens on contacts. Code
    // that touches m_orgBrowser therefore has to check it for null.
    const bool cloud = CWQBuilder::instance()->getOrgId(currentPlat()) == WQ::WQORGID_VOKARA_CLOUD;
    if (!cloud) {
        m_orgBrowser = new CWQOrgDepartmentWidget;
        m_left->addWidget(m_orgBrowser, 2, 0);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        buttons->addWidget(m_orgTabButton);
        buttons->addWidget(m_contactsTabButton);
        m_left->addLayout(buttons, 1, 0);
        connect(m_orgBrowser, &CWQOrgDepartmentWidget::orgTableClicked, this,
            &CWQContactFormViewEx::onDepartmentItemClicked);
        connect(m_orgBrowser, &CWQOrgDepartmentWidget::orgNavClicked, this,
            &CWQContactFormViewEx::onOrgNavClicked);
        // Runs last, since it works on the browser, the search box and both placeholder pictures
        // created above.
        onOrgSelected();
    } else {
        m_orgTabButton->hide();
        m_contactsTabButton->hide();
        onContactSelected();
    }
}

CWQContactFormViewEx::~CWQContactFormViewEx()
{
    if (m_chatStack) {
        // Conversation pages are only borrowed: they go back to the list that lent them. A
        // lender that went first took its pages with it.
        while (m_chatStack->count() > 0) {
            // Index 0 is taken each time because removing a page shifts the others down, which
            // also ends the loop. removeWidget leaves the page a child of the stack, so it must
            // get its new parent before the stack is deleted, or it would be destroyed with it.
            QWidget* page = m_chatStack->widget(0);
            m_chatStack->removeWidget(page);
            if (m_lender) {
                m_lender->removeLentPage(page);
                m_lender->pages()->addWidget(page);
            } else {
                delete page;
            }
        }
        delete m_chatStack;
    }
    delete m_memberCard;
    delete m_accountCard;
    delete m_invitationList;
    invitationsShown = contactCardShown = managerCardShown = false;
    contactListMode = 0;
}

// The selected tab is drawn flat with black text; the other one gets its unselected picture as
// border image and white text. Both buttons are restyled on every call, so the two cannot both
// look selected.
void CWQContactFormViewEx::applyTabLooks(bool orgPage)
{
    const QString plainBlack
        = QStringLiteral("QPushButton{border:none;background-color: rgb(221,223,235);color:rgb(0,0,0);}");
    if (orgPage) {
        m_orgTabButton->setStyleSheet(plainBlack
            + QStringLiteral(
                "QPushButton:hover{border:none;background-color: rgb(221,223,235);color:rgb(0,0,0);}"));
        m_contactsTabButton->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background-color: "
                           "rgb(221,223,235);color:rgb(255,255,255);border-image: url(")
            + QStringLiteral(":/images/org_tab_unselected_right.png")
            + QStringLiteral(
                ");}QPushButton:hover{background-color: rgb(221,223,235);border:none;color:rgb(255,255,"
                "255);}QPushButton:pressed{background-color: rgb(221,223,235);border:none;color:rgb(255,"
                "255,255);}"));
    } else {
        m_orgTabButton->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background-color: "
                           "rgb(221,223,235);color:rgb(255,255,255);border-image: url(")
            + QStringLiteral(":/images/org_tab_unselected_left.png")
            + QStringLiteral(");}QPushButton:pressed{color:rgb(255,255,255);background-color: "
                             "rgb(221,223,235);border:none;}"));
        m_contactsTabButton->setStyleSheet(plainBlack);
    }
}

// Does nothing when the organisation page is already open, so a second click on the tab neither
// repeats the structure query nor resets the right side.
void CWQContactFormViewEx::onOrgSelected()
{
    if (currentPage == 0)
        return;
    if (m_orgBrowser) {
        m_orgBrowser->show();
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->queryModifiedStruct(currentPlat());
        showWidget(m_contactListView, false);
        setPlaceholderText(m_searchBox->edit(), tr("Search OrgMembers"));
        m_searchBox->searchMode = 1;
        m_searchBox->edit()->setText(orgSearchText);
        currentPage = 0;
        updateRightPane();
        // Has to follow updateRightPane, which hides the member card and shows the neutral
        // picture. Replaying the last member before it would have its result hidden again.
        m_orgBrowser->onMemberItemClicked(m_orgBrowser->lastMemberIndex);
    }
    applyTabLooks(true);
}

// Gives the id of the contact whose card is open, or 0 when there is none, when another list mode
// is active or when the row is a category. It looks selectedRow up in the model, so it must be
// called before the list is refilled; afterwards the same number can mean another person.
quint64 CWQContactFormViewEx::shownContactId() const
{
    if (!contactCardShown || !m_contactListView || contactListMode != 0)
        return 0;
    const ContactRow* row = m_contactListView->listModel()->contactRow(selectedRow);
    return row && row->rowType == ContactRow::Contact ? row->contact.id : 0;
}

// Second half of the pair with shownContactId: called after the refill, it turns the id back into
// a row. A contact that moved from row 5 to row 2 gets selectedRow 2, its highlight and a card
// filled from the fresh record. A negative row means the contact is gone: contactCardShown drops
// to false and the caller decides what the right side shows. Off the contacts page only the state
// changes, and updateRightPane uses it on return.
void CWQContactFormViewEx::followShownContact(quint64 shownId)
{
    selectedRow = qint16(m_contactListView->rowOfContact(shownId));
    contactCardShown = selectedRow >= 0;
    if (!contactCardShown || currentPage != 1 || !m_memberCard)
        return;
    // The highlight goes with the card's person to their new row.
    m_contactListView->selectRow(selectedRow);
    if (const ContactRow* row = m_contactListView->listModel()->contactRow(selectedRow))
        showPersonResult(m_memberCard->showCard(&row->contact, 1));
}

// Returns before the data is there; the answer is handled as
// NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS. Searches pass the text in pinyin, while the full list
// is asked for with an empty key and isSearch false. The cast relies on the contact module's
// database being a CWQContactDB.
void CWQContactFormViewEx::askContacts(const QString& key, bool isSearch)
{
    auto* table = static_cast<CWQContactDB*>(CWQBuilder::instance()->module<CWQModuleReqContact>()->getDB());
    CWQContactDB::getContactDatasAsync(table, currentPlat(), key, isSearch);
}

void CWQContactFormViewEx::createContactList()
{
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->queryMyOrgManager(currentPlat());
    m_contactListView = new CWQContactListView;
    m_contactListView->refreshView();
    // The unread count may have been reported before this list existed. setUnreadInvitationCount
    // kept it in unreadInvitations, and the new delegate takes it over here.
    m_contactListView->listDelegate()->newContactCount = unreadInvitations;
    m_left->addWidget(m_contactListView, 2, 0);
    connect(m_contactListView, &QTableView::clicked, this, &CWQContactFormViewEx::onItemClicked);
    m_contactListView->listModel()->setContactList(QVariantList());
    m_contactListView->refreshView();
    // The list starts empty and is filled when this request is answered.
    askContacts(QString(), false);
}

void CWQContactFormViewEx::onContactSelected()
{
    if (currentPage == 1)
        return;
    showWidget(m_orgBrowser, false);
    // Set before the search box gets its text and before updateRightPane runs: onSearch uses
    // currentPage to decide which page's text it stores, and updateRightPane uses it to decide
    // whether contacts or invitations may be shown.
    currentPage = 1;
    // The list is created on the first visit. From here on, currentPage 1 implies that
    // m_contactListView exists, which updateRightPane relies on when it selects the invitation
    // row.
    if (!m_contactListView)
        createContactList();
    m_contactListView->show();
    setPlaceholderText(m_searchBox->edit(), tr("Search Members"));
    m_searchBox->searchMode = 0;
    m_searchBox->edit()->setText(contactsSearchText);
    updateRightPane();
    applyTabLooks(false);
}

void CWQContactFormViewEx::hideInvitations()
{
    if (m_invitationList)
        m_invitationList->hide();
}

// One card serves organisation members, contacts and managers. It is created and put in the layout
// once, then refilled for each person and deleted in the destructor.
void CWQContactFormViewEx::ensureMemberCard()
{
    if (!m_memberCard) {
        m_memberCard = new CWQContactDetailInfoViewEx;
        if (m_memberCard)
            m_right->addWidget(m_memberCard);
    }
}

// A card that refused the person gives way to the no-authorisation picture.
void CWQContactFormViewEx::showPersonResult(bool shown)
{
    showWidget(m_memberCard ? m_memberCard : nullptr, shown);
    m_noAuthorizationImage->setVisible(!shown);
}

// Rebuilds the right side from the state alone: it falls back to the neutral picture, then brings
// back the invitations or the card that the flags call for. Clicking the Managers category shows
// how they combine: managerCardShown is true but selectedRow is -1, so no card appears until a
// manager is clicked.
void CWQContactFormViewEx::updateRightPane()
{
    showWidget(m_chatStack, false);
    showWidget(m_accountCard ? m_accountCard : nullptr, false);
    m_noAuthorizationImage->hide();
    showWidget(m_memberCard ? m_memberCard : nullptr, false);
    m_noDepartmentImage->show();
    bool shown = false;
    if (m_invitationList) {
        if (invitationsShown && currentPage == 1) {
            // Row 0 is the entry that opens the invitations, so it carries the highlight while
            // they are shown.
            m_contactListView->selectRow(0);
            m_invitationList->show();
            m_noDepartmentImage->hide();
            shown = true;
        } else {
            hideInvitations();
        }
    }
    if (m_contactListView && currentPage == 1 && selectedRow >= 0 && (managerCardShown || contactCardShown)) {
        bool ok = false;
        if (m_memberCard && managerCardShown) {
            // selectedRow is only a number; which kind of row it means depends on the flag. The
            // manager flag reads it as a manager row, the contact flag as a contact row.
            if (const ManagerRow* row = m_contactListView->listModel()->managerRow(selectedRow)) {
                ok = m_memberCard->setUserUniId(row->userUniId, true);
                if (ok)
                    m_contactListView->selectManagerNear(selectedRow);
            }
        } else if (m_memberCard && contactCardShown) {
            if (const ContactRow* row = m_contactListView->listModel()->contactRow(selectedRow)) {
                ok = m_memberCard->showCard(&row->contact, 1);
                if (ok)
                    m_contactListView->selectNear(selectedRow, false);
            }
        }
        if (m_memberCard) {
            showPersonResult(ok);
            m_memberCard->setEmbeddedMode(false);
            hideInvitations();
            // The neutral picture goes even when the card refused the person, because
            // showPersonResult has then put the no-authorisation picture in its place.
            m_noDepartmentImage->hide();
            shown = true;
        }
    }
    // With nothing to show on the contacts page the old row is forgotten, so a later list refresh
    // cannot revive it. On the organisation page selectedRow is left alone, which lets the card
    // reopen when the user comes back.
    if (m_contactListView && currentPage == 1 && !shown) {
        selectedRow = -1;
        m_contactListView->refreshView();
        m_contactListView->clearSelection();
    }
}

// The count is kept even without a list, for createContactList to pick up. With a list, the
// delegate only holds the number, so the viewport is asked to repaint.
void CWQContactFormViewEx::setUnreadInvitationCount(int count)
{
    unreadInvitations = count;
    if (m_contactListView) {
        m_contactListView->listDelegate()->newContactCount = count;
        m_contactListView->viewport()->update();
    }
}

// Brings the user to the invitations from any page. onContactSelected returns early when contacts
// are already open but otherwise creates the list, so the lines after it can use
// m_contactListView. Another list mode is then replaced by the contact list, where row 0 matches
// the selectedRow that showInvitationList has set.
void CWQContactFormViewEx::refreshContactList()
{
    onContactSelected();
    showInvitationList();
    if (contactListMode != 0) {
        contactListMode = 0;
        m_contactListView->listModel()->reloadContactList();
        m_contactListView->refreshView();
    }
    m_contactListView->setCurrentIndex(m_contactListView->listModel()->index(0, 1));
}

void CWQContactFormViewEx::onDepartmentItemClicked(bool isMember, qulonglong memberId)
{
    // A department, or a member without an id, has no card: the right side returns to the neutral
    // picture.
    if (!isMember || memberId == 0) {
        m_noDepartmentImage->show();
        m_noAuthorizationImage->hide();
        hideInvitations();
        showWidget(m_memberCard ? m_memberCard : nullptr, false);
        return;
    }
    m_noDepartmentImage->hide();
    m_noAuthorizationImage->hide();
    hideInvitations();
    ensureMemberCard();
    // The record belongs to this method and is freed when it returns, so the pointer passed to
    // showCard is valid only during this call.
    std::unique_ptr<CKLModelOrgMember> member(
        CKLOrganizaionDB::GetOrgMember(currentPlat(), qint64(memberId)));
    if (!member || !m_memberCard) {
        // The card of whoever was shown before must not stay beside the image.
        showWidget(m_memberCard, false);
        m_noDepartmentImage->show();
        return;
    }
    m_memberCard->setEmbeddedMode(false);
    // 0 is the card's OrgMember source kind; rows of the contact list are shown with 1, Contact.
    showPersonResult(m_memberCard->showCard(member.get(), 0));
    m_memberCard->setEmbeddedMode(false);
}

// Moving through the organisation ends its search. The stored text is cleared along with the box,
// otherwise onOrgSelected would put the old search back on the next visit.
void CWQContactFormViewEx::onOrgNavClicked()
{
    if (orgSearchText.isEmpty())
        return;
    orgSearchText.clear();
    m_searchBox->edit()->clear();
}

void CWQContactFormViewEx::readInvitations()
{
    CWQContactListView::markInvitationsRead();
    // This form listens to the same signal, so its own onNotifyRefresh also receives the count of
    // 0 and resets the badge through setUnreadInvitationCount. The 0 fails the greater-than-zero
    // test there, which keeps the two methods from calling each other endlessly.
    emit CWQNotifyCenter::instance()->notifyRefresh(currentPlat(), WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST,
        0, QString(), QVariantMap { { QStringLiteral("uReadCount"), 0 } });
}

void CWQContactFormViewEx::showInvitationList()
{
    // The flags outlive this call: after a visit to the organisation page, updateRightPane sees
    // invitationsShown and brings the list back without marking anything read again.
    invitationsShown = true;
    contactCardShown = managerCardShown = false;
    readInvitations();
    if (!m_invitationList) {
        m_invitationList = new CWQNewContactTableviewEx;
        if (m_invitationList) {
            m_invitationList->hide();
            m_right->addWidget(m_invitationList);
        }
    }
    m_noAuthorizationImage->hide();
    showWidget(m_memberCard ? m_memberCard : nullptr, false);
    if (m_invitationList) {
        m_noDepartmentImage->hide();
        m_invitationList->show();
        m_invitationList->reloadInvitations();
    }
    selectedRow = 0;
}

// Leaves the manager or account list for the contacts. The mode is reset first because onSearch
// ignores requests in modes 3 and 4. If the box still holds a search it is asked again, otherwise
// the full list is reloaded.
void CWQContactFormViewEx::backToContacts()
{
    invitationsShown = contactCardShown = managerCardShown = false;
    contactListMode = 0;
    QString text;
    if (m_searchBox->getSearchText(text))
        onSearch(text);
    else
        m_contactListView->reloadContacts();
    updateRightPane();
    m_contactListView->clearSelection();
}

// The meaning of a click depends on contactListMode, since the same row number stands for a
// contact or category, a manager, or a public account. selectedRow is cleared first and set again
// only by a row that opens a card or the invitations, so a click on a category does not leave an
// old person selected.
void CWQContactFormViewEx::onItemClicked(QModelIndex index)
{
    selectedRow = -1;
    if (!index.isValid() || !m_contactListView) {
        updateRightPane();
        return;
    }
    CWQContactListModel* model = m_contactListView->listModel();
    const int row = index.row();
    if (contactListMode == 0) {
        const ContactRow* contact = model->contactRow(row);
        if (!contact)
            return;
        invitationsShown = contactCardShown = managerCardShown = false;
        if (contact->rowType == ContactRow::Category) {
            switch (contact->categoryKind) {
            case ContactRow::NewContact:
                showInvitationList();
                break;
            case ContactRow::Managers:
                managerCardShown = true;
                contactListMode = 1;
                // The reload for the managers is done once per form; later visits switch the mode
                // and redraw from what the model already has.
                if (!managersLoaded) {
                    managersLoaded = true;
                    m_contactListView->reloadContacts();
                }
                m_contactListView->refreshView();
                updateRightPane();
                break;
            case ContactRow::Subscriptions:
            case ContactRow::Broadcasts: {
                const bool subscriptions = contact->categoryKind == ContactRow::Subscriptions;
                if (!m_accountCard) {
                    m_accountCard = new CWQContactShowCardInfo(this);
                    if (m_accountCard) {
                        m_accountCard->hide();
                        m_right->addWidget(m_accountCard);
                    }
                }
                // List mode and operation type are separate numbers: subscriptions are mode 4 with
                // type 0, broadcasts are mode 3 with type 3.
                contactListMode = subscriptions ? 4 : 3;
                m_contactListView->refreshView();
                // A reference, so that setting it marks the right one of the two flags. Each
                // account kind is loaded and queried once per form; when the query is answered,
                // onNotifyRefresh runs the same load again to bring in the result.
                bool& requested = subscriptions ? subscriptionsRequested : broadcastsRequested;
                if (!requested) {
                    requested = true;
                    if (subscriptions)
                        model->loadSubscriptionAccounts();
                    else
                        model->loadBroadcastAccounts();
                    m_contactListView->refreshView();
                    CWQPublicAccounts::queryMySubscribeSpokespersons(
                        currentPlat(), subscriptions ? 0 : 3, QString(), 100);
                }
                updateRightPane();
                break;
            }
            default:
                break;
            }
        } else if (contact->rowType == ContactRow::Contact) {
            m_noDepartmentImage->hide();
            hideInvitations();
            ensureMemberCard();
            contactCardShown = true;
            if (m_memberCard) {
                showPersonResult(m_memberCard->showCard(&contact->contact, 1));
                m_memberCard->setEmbeddedMode(false);
            } else {
                m_noDepartmentImage->show();
            }
            // Remembered so that updateRightPane can reopen this card and shownContactId can name
            // its contact when the list is refilled.
            selectedRow = qint16(row);
        }
        return;
    }
    if (contactListMode == 1) {
        const ManagerRow* manager = model->managerRow(row);
        if (!manager)
            return;
        // The title row is the way back to the contacts; only manager rows open a card.
        if (manager->rowKind == ManagerRow::Title) {
            backToContacts();
        } else if (manager->rowKind == ManagerRow::Manager) {
            m_noDepartmentImage->hide();
            hideInvitations();
            ensureMemberCard();
            if (m_memberCard) {
                showPersonResult(m_memberCard->setUserUniId(manager->userUniId, true));
                m_memberCard->setEmbeddedMode(false);
            } else {
                m_noDepartmentImage->show();
            }
            selectedRow = qint16(row);
        }
        return;
    }
    if (contactListMode != 3 && contactListMode != 4)
        return;
    SpokespersonRow* account = model->spokespersonRow(row);
    if (!account)
        return;
    // Points at a row inside the model, so it holds only until the account rows are loaded again,
    // at which point onNotifyRefresh sets it to null. Until then it tells event and the
    // subscription answer which account is meant.
    selectedAccountRow = account;
    if (account->rowKind == 0) {
        backToContacts();
        return;
    }
    m_noDepartmentImage->hide();
    showWidget(m_accountCard ? m_accountCard : nullptr, false);
    m_noAuthorizationImage->hide();
    // A broadcast account opens its chat at once, a subscription account only when already
    // subscribed. Otherwise its card is shown, and the chat opens when the subscription is
    // confirmed in onNotifyRefresh.
    if (contactListMode == 3 || account->spokesperson.isSubscribed != 0) {
        openAccountChat(account);
    } else if (m_accountCard) {
        showWidget(m_chatStack, false);
        m_accountCard->show();
        m_accountCard->dingyue(account->spokesperson.photoResId, account->spokesperson.description, true,
            account->spokesperson.loginName);
    }
}

// Shows an account's conversation inside this form by borrowing its page from the lender. The page
// moves into m_chatStack and stays there for later openings; the destructor hands it back.
void CWQContactFormViewEx::openAccountChat(SpokespersonRow* row)
{
    m_noDepartmentImage->hide();
    m_noAuthorizationImage->hide();
    showWidget(m_accountCard ? m_accountCard : nullptr, false);
    if (!m_chatStack) {
        m_chatStack = new QStackedWidget(this);
        m_chatStack->setObjectName(QStringLiteral("chatStackedWidget"));
        m_right->addWidget(m_chatStack);
    }
    m_chatStack->show();
    if (!m_lender || !row)
        return;
    const CWQModelSpokesperson& account = row->spokesperson;
    // The account's type picks the dialog type: any value other than 0 opens a subscription
    // dialog, 0 a broadcast dialog.
    QWidget* page = m_lender->openChatByDialogId(account.userUniId,
        account.type != 0 ? WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION : WQ::WQDILAOG_TYPE_GONGHAO_BROADCAST,
        row->name, account.photoResId);
    if (!page || !page->parentWidget())
        return;
    // A page borrowed earlier may already be here and then only needs to become current. Otherwise
    // it leaves the stack holding it before addWidget makes it a child of this one.
    if (page->parentWidget() != m_chatStack) {
        if (auto* holder = qobject_cast<QStackedWidget*>(page->parentWidget()))
            holder->removeWidget(page);
        m_chatStack->addWidget(page);
    }
    m_chatStack->setCurrentWidget(page);
}

// Each page keeps its own text, so switching tabs restores that page's search. The organisation
// browser searches by the trimmed text, the contacts by its pinyin form. Account lists have no
// search: the text is dropped there without being stored.
void CWQContactFormViewEx::onSearch(QString searchText)
{
    if (currentPage == 0) {
        orgSearchText = searchText;
        if (m_orgBrowser)
            m_orgBrowser->search(searchText.trimmed());
        return;
    }
    if (contactListMode == 3 || contactListMode == 4)
        return;
    // The filter sends key presses to the list while a search is on. Qt does not install the same
    // filter twice, so repeating this for every changed text is harmless.
    if (searchText.isEmpty())
        m_searchBox->removeEventFilter(this);
    else
        m_searchBox->installEventFilter(this);
    // Stored before the request, because the answer's handler reads it to decide whether the list
    // is in search mode. An emptied box also asks with isSearch true, and the empty text then
    // switches search mode off.
    contactsSearchText = searchText;
    askContacts(CWQUtil::getPinyin(searchText), true);
}

// Watches the search box itself, not its line edit, so the edit gets typed keys first and those it
// leaves unaccepted propagate up to the box. Each key press that arrives here goes to the list and
// is consumed, whether or not the list has a use for it.
bool CWQContactFormViewEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchBox && event->type() == QEvent::KeyPress && m_contactListView) {
        m_contactListView->handleKeyPress(static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    }
    return CWQWidget::eventFilter(watched, event);
}

bool CWQContactFormViewEx::event(QEvent* event)
{
    // When the form is shown again with an account selected, its chat is opened anew:
    // openAccountChat takes the page back if it has meanwhile moved to another stack.
    if (event->type() == QEvent::Show && (contactListMode == 3 || contactListMode == 4) && selectedAccountRow
        && m_chatStack) {
        m_noDepartmentImage->hide();
        m_noAuthorizationImage->hide();
        openAccountChat(selectedAccountRow);
        return true;
    }
    return CWQWidget::event(event);
}

void CWQContactFormViewEx::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& mapData)
{
    // Answers for another platform are dropped; they would mix its contacts and counts into this
    // one's list.
    if (uPlatId != currentPlat())
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS: {
        const QVariantList items = mapData.value(QStringLiteral("items")).toList();
        if (!m_contactListView)
            return;
        // Read before setContactList, while selectedRow still refers to the old rows.
        const quint64 shownId = shownContactId();
        m_contactListView->listModel()->setContactList(items);
        m_contactListView->refreshView();
        const QModelIndex first = m_contactListView->listModel()->index(0, 1);
        if (mapData.value(QStringLiteral("isSearch")).toBool()) {
            m_contactListView->searchMode = !contactsSearchText.isEmpty();
            m_contactListView->selectRow(-1);
            // Row 0 becomes current for the arrow keys, unclicked: clicking it opened the
            // invitations and marked them read on every keystroke. A shown card stays while its
            // contact is among the answers (a sync asks the search again), and the highlight
            // with it on its new row; shown invitations stay.
            followShownContact(shownId);
            // Reached when no card was open or its contact is not among the answers.
            // updateRightPane may clear the selection, so row 0 is made current after it.
            if (!contactCardShown) {
                updateRightPane();
                m_contactListView->setCurrentIndex(first);
            }
        } else if (items.isEmpty()) {
            m_contactListView->setCurrentIndex(first);
            // A full list without contacts opens its first row as if clicked, so the right side is
            // not left empty.
            onItemClicked(first);
        }
        break;
    }
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER:
        // A sent invitation joins the invitation list where it is open. Opening the list
        // here would leave the page the user is on and mark the invitations they received
        // read; the invitation-sent notice's link opens it when the user asks.
        if (statCode == 0 && m_invitationList)
            m_invitationList->reloadInvitations();
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST:
        if (statCode != 0 || !m_contactListView)
            break;
        // A search on screen is asked again, not replaced by the whole list.
        if (!contactsSearchText.isEmpty()) {
            askContacts(CWQUtil::getPinyin(contactsSearchText), true);
        } else {
            const quint64 shownId = shownContactId();
            m_contactListView->reloadContacts();
            // Followed only when a card was open. Without one, selectedRow may be the invitation
            // row, and searching for contact 0 would overwrite it.
            if (shownId != 0) {
                followShownContact(shownId);
                if (!contactCardShown && currentPage == 1)
                    updateRightPane();
            }
        }
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST:
        // The invitation list follows the invitation notifications itself.
        if (statCode != 0)
            break;
        // One that arrives while the list is on screen is seen at once.
        if (mapData.value(QStringLiteral("uReadCount")).toInt() > 0 && invitationsShown && m_invitationList
            && m_invitationList->isVisible()) {
            // With a count of 3, the invitations are marked read and this handler is entered again
            // with 0, which sets the badge. Leaving straight after matters: going on would put the
            // outdated 3 back.
            readInvitations();
            break;
        }
        setUnreadInvitationCount(mapData.value(QStringLiteral("uReadCount")).toInt());
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT:
        if (statCode == 0 && m_invitationList) {
            CWQAsk::inform(this, tr("Add contact successfully!"));
        }
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_MESSAGE:
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_REPLY:
        // The reply dialog has closed: a refused message is told here.
        if (statCode != 0) {
            CWQAsk::inform(this, statDesc.isEmpty() ? tr("The message could not be sent.") : statDesc);
        }
        break;
    case WQNR::NOTIFY_REFRESH_DELETE_CONTACT: {
        if (statCode != 0 || !m_contactListView)
            break;
        // Taken before the removal, which shifts the rows, so that the selection can land near the
        // deleted one. In the manager list a deleted contact who is a manager keeps their row, and
        // only the selection is renewed.
        const int current = m_contactListView->currentIndex().row();
        if (currentPage == 1 && contactListMode == 1
            && m_contactListView->isManager(mapData.value(QStringLiteral("contactUniId")).toString())) {
            m_contactListView->selectManagerNear(current);
        } else {
            m_contactListView->removeContact(mapData.value(QStringLiteral("contactId")).toULongLong());
            if (currentPage == 1)
                m_contactListView->selectNear(current, false);
        }
        break;
    }
    case WQNR::NOTIFY_REFRESH_ADD_TOP_CONTACT: {
        if (statCode != 0 || !m_contactListView)
            break;
        const QString who = mapData.value(QStringLiteral("contactUniId")).toString();
        // Asked before the reload and again after it, because the reload can change who is a
        // manager. Someone who was one already is selected near the former row; a new one is
        // looked for from row 0.
        const bool wasManager = m_contactListView->isManager(who);
        const int before = m_contactListView->currentIndex().row();
        if (!(contactListMode == 1 && wasManager))
            m_contactListView->reloadContacts();
        if (m_contactListView->isManager(who))
            m_contactListView->selectManagerNear(wasManager ? before : 0);
        break;
    }
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_BEENREAD:
        unreadInvitations = 0;
        if (m_contactListView)
            m_contactListView->listDelegate()->newContactCount = 0;
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_MYSUBSCRIBE_SPOKESPERSONS:
        if (statCode != 0 || !m_contactListView)
            break;
        // The type sent with the query in onItemClicked comes back here: 0 reloads the
        // subscriptions, 3 the broadcasts.
        if (mapData.value(QStringLiteral("operationType")).toInt() == 0)
            m_contactListView->listModel()->loadSubscriptionAccounts();
        else if (mapData.value(QStringLiteral("operationType")).toInt() == 3)
            m_contactListView->listModel()->loadBroadcastAccounts();
        selectedAccountRow = nullptr; // the rows were rebuilt
        m_contactListView->refreshView();
        break;
    case WQNR::MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION:
        if (statCode != 0) {
            CWQAsk::inform(this, statDesc);
        } else if (selectedAccountRow) {
            m_noDepartmentImage->hide();
            m_noAuthorizationImage->hide();
            openAccountChat(selectedAccountRow);
            // Marks the row in the model itself, so the next click on this account opens the chat
            // directly instead of the subscription card, without the accounts being queried again.
            selectedAccountRow->spokesperson.isSubscribed = 1;
        }
        break;
    default:
        break;
    }
}
