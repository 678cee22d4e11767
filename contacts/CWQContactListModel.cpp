/*
 * Keeps the four row lists behind the contacts list and serves whichever one contactListMode
 * selects. Each list holds heap records as plain integer addresses, so the loaders allocate them,
 * data() hands the addresses out and the free functions delete them by their right type. Loading
 * copies what the store or a search returned into new rows, with title, category and header rows
 * put in between. reloadContactList() and removeContact() reset the model themselves, whereas
 * after setContactList() and the account loaders a call of refreshList() is needed before a view
 * follows the new rows.
 */
#include "contacts/CWQContactListModel.h"

#include "core/CWQCommon.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
// Complete where its records are deleted: a delete through a declaration alone frees them
// without their destructors, and the linker may pick that qDeleteAll for the whole program.
#include "records/CKLModelOrg.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"
#include "store/CWQChatListDB.h"
#include "store/CWQContactDB.h"

#include <QMap>
#include <QSize>

#include <memory>

// Writing it swaps the list that rowCount() and data() serve but emits nothing, so a view keeps
// its old idea of the rows until the model is reset, as refreshList() does.
int contactListMode = 0;

namespace {

// The address travels as a quint64, so the QVariant neither owns nor frees the record; whoever
// takes the entry out of its list must delete the record too.
template <typename Row> QVariant address(Row* row)
{
    return QVariant::fromValue(quint64(reinterpret_cast<quintptr>(row)));
}

// Row must be the type the list was filled with, since the cast cannot check it. A row out of
// range, such as the -1 of an invalid index, gives null.
template <typename Row> Row* rowAt(const QVariantList& list, int row)
{
    if (row < 0 || row >= list.size())
        return nullptr;
    return reinterpret_cast<Row*>(quintptr(list.at(row).toULongLong()));
}

quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

// The key does not identify a category, as three of the four rows share "0"; categoryKind tells
// them apart.
ContactRow* category(const QString& key, const QString& title, int kind)
{
    auto* row = new ContactRow;
    row->sectionKey = key;
    row->title = title;
    row->rowType = ContactRow::Category;
    row->categoryKind = kind;
    return row;
}

} // namespace

CWQContactListModel::CWQContactListModel() = default;

CWQContactListModel::~CWQContactListModel()
{
    // The lists hold only numbers, so destroying them would leave the records allocated; each is
    // emptied with the record type it was filled with.
    freeContacts();
    freeManagers();
    freeAccounts(subscriptionRows);
    freeAccounts(broadcastRows);
}

// Mode 2 and unknown values give null, which the callers turn into zero rows or an empty QVariant.
const QVariantList* CWQContactListModel::activeList() const
{
    switch (contactListMode) {
    case 0:
        return &contactRows;
    case 1:
        return &managerRows;
    case 3:
        return &broadcastRows;
    case 4:
        return &subscriptionRows;
    default:
        return nullptr;
    }
}

int CWQContactListModel::activeRowCount() const
{
    const QVariantList* list = activeList();
    return list ? list->size() : 0;
}

int CWQContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : activeRowCount();
}

int CWQContactListModel::columnCount(const QModelIndex&) const
{
    return 2;
}

const ContactRow* CWQContactListModel::contactRow(int row) const
{
    return rowAt<ContactRow>(contactRows, row);
}

const ManagerRow* CWQContactListModel::managerRow(int row) const
{
    return rowAt<ManagerRow>(managerRows, row);
}

// Any mode but 3 reads the subscription rows, so the answer belongs to the list on show only in
// modes 3 and 4.
SpokespersonRow* CWQContactListModel::spokespersonRow(int row) const
{
    return rowAt<SpokespersonRow>(contactListMode == 3 ? broadcastRows : subscriptionRows, row);
}

QVariant CWQContactListModel::data(const QModelIndex& index, int role) const
{
    const QVariantList* list = activeList();
    if (!index.isValid() || index.column() != 1 || !list || index.row() >= list->size())
        return QVariant();
    const QVariant row = list->at(index.row());
    // Modes 0 and 1 give the record address for the decoration and edit roles as well; the account
    // lists give it for the display role only.
    if (role == Qt::DisplayRole
        || ((role == Qt::DecorationRole || role == Qt::EditRole) && contactListMode <= 1))
        return row;
    if (role == Qt::SizeHintRole) {
        // Every row's height is given here, so the painter never relayouts the view.
        int height = 60;
        // In mode 0 row 0 is New contact and keeps 60, while in the other modes row 0 is the title
        // and gets 40. A managers list thus measures 40 for its title, 22 for a department header
        // and 60 for a manager, before scaling.
        if (contactListMode == 0 && contactRow(index.row())->rowType == ContactRow::LetterHeader)
            height = 22;
        else if (contactListMode == 1 && managerRow(index.row())->rowKind == ManagerRow::DepartmentHeader)
            height = 22;
        else if (contactListMode != 0 && index.row() == 0)
            height = 40; // the title row
        return QSize(scaledPixels(250), scaledPixels(height));
    }
    if (role == Qt::TextAlignmentRole && contactListMode == 0)
        return int(Qt::AlignVCenter);
    return QVariant();
}

// Stores nothing: a bool sent with the check-state role only makes the views refresh that cell
// through dataChanged, and other calls are refused.
bool CWQContactListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || value.type() != QVariant::Bool)
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant CWQContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return QString::number(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CWQContactListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Loads nothing; the reset makes attached views ask again for the row count and the records. It
// also drops their current index, which is why the list view puts its place back afterwards.
void CWQContactListModel::refreshList()
{
    beginResetModel();
    endResetModel();
    emit updateCount(rowCount());
}

// Addresses handed out earlier through data() or contactRow() dangle once this has run.
void CWQContactListModel::freeContacts()
{
    for (const QVariant& row : qAsConst(contactRows))
        delete reinterpret_cast<ContactRow*>(quintptr(row.toULongLong()));
    contactRows.clear();
}

void CWQContactListModel::freeManagers()
{
    for (const QVariant& row : qAsConst(managerRows))
        delete reinterpret_cast<ManagerRow*>(quintptr(row.toULongLong()));
    managerRows.clear();
}

void CWQContactListModel::freeAccounts(QVariantList& rows)
{
    for (const QVariant& row : qAsConst(rows))
        delete reinterpret_cast<SpokespersonRow*>(quintptr(row.toULongLong()));
    rows.clear();
}

// Appends to contactRows, which the caller must have emptied, and copies each contact, so the
// records passed in still belong to the caller.
void CWQContactListModel::fillContacts(const QList<const CWQModelContact*>& contacts)
{
    const quint64 uPlatId = currentPlat();
    CWQBuilder* builder = CWQBuilder::instance();
    contactRows.append(address(category(QStringLiteral("0"), tr("New contact"), ContactRow::NewContact)));
    {
        const QList<CKLModelOrgStruct*> tops = CKLOrganizaionDB::GetAllOrgStruct(uPlatId, 0);
        // The count serves as a yes or no: a non-zero value leaves the managers row out. The row
        // also needs a non-empty structure list and an organisation other than the cloud one, so
        // there are three or four category rows.
        const bool isManager = CKLOrganizaionDB::GetMemberCount(uPlatId, builder->getCurrentUserUniId());
        if (!isManager && !tops.isEmpty() && builder->getOrgId(uPlatId) != WQ::WQORGID_VOKARA_CLOUD)
            contactRows.append(address(category(QStringLiteral("1"), tr("manager"), ContactRow::Managers)));
        qDeleteAll(tops);
    }
    // One title whether the list came from the store or from a search.
    contactRows.append(address(category(QStringLiteral("0"), tr("pSpokenData"), ContactRow::Subscriptions)));
    contactRows.append(address(category(QStringLiteral("0"), tr("Subcription"), ContactRow::Broadcasts)));

    // QMap iterates in key order and a group keeps the order of the input, so contacts with namepy
    // "bo", "al" and "ann" give header a, al, ann, header b, bo. The key is case-sensitive, and an
    // empty namepy falls under the empty key, which sorts first.
    QMap<QString, QList<const CWQModelContact*>> groups;
    for (const CWQModelContact* contact : contacts)
        groups[contact->namepy.left(1)].append(contact);
    const QString domain = builder->getCurrentRecordDomain();
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        auto* header = new ContactRow;
        header->sectionKey = group.key();
        // A group comes into being only when a contact is appended to it, so first() has something
        // to return.
        header->contact = *group->first();
        header->rowType = ContactRow::LetterHeader;
        contactRows.append(address(header));
        for (const CWQModelContact* contact : *group) {
            auto* row = new ContactRow;
            row->sectionKey = group.key();
            row->contact = *contact;
            row->rowType = ContactRow::Contact;
            row->categoryKind = ContactRow::ContactKind;
            row->isOuter = !CWQCommon::domainEquals(domain, contact->userUniId);
            contactRows.append(address(row));
        }
    }
}

// Appends to managerRows, so the callers free that list first. Without the CWQModuleReqOrg module
// the list stays wholly empty, without even its title row.
void CWQContactListModel::loadManagers()
{
    if (!CWQBuilder::instance()->module<CWQModuleReqOrg>())
        return;
    auto* title = new ManagerRow;
    title->rowKind = ManagerRow::Title;
    title->name = tr("manager");
    managerRows.append(address(title));
    const QList<OrgManagerItem*> managers = CKLOrganizaionDB::getOrgManagers(currentPlat());
    // Departments come out by ascending structId, not by name, and managers keep the store's order
    // within theirs.
    QMap<quint64, QList<const OrgManagerItem*>> departments;
    for (const OrgManagerItem* manager : managers)
        departments[manager->structId].append(manager);
    for (const QList<const OrgManagerItem*>& department : qAsConst(departments)) {
        auto* header = new ManagerRow;
        // Assigning through the base reference copies the OrgManagerItem part alone; rowKind is
        // set separately.
        static_cast<OrgManagerItem&>(*header) = *department.first();
        header->structName = department.first()->structName + tr("manager");
        header->rowKind = ManagerRow::DepartmentHeader;
        managerRows.append(address(header));
        for (const OrgManagerItem* manager : department) {
            auto* row = new ManagerRow;
            static_cast<OrgManagerItem&>(*row) = *manager;
            row->rowKind = ManagerRow::Manager;
            managerRows.append(address(row));
        }
    }
    // departments points into these records, so they can go only after the rows have taken their
    // copies.
    qDeleteAll(managers);
}

void CWQContactListModel::reloadContactList()
{
    freeManagers();
    freeContacts();
    loadManagers();
    const QVariantList stored = CWQContactDB::getContacts(currentPlat(), QString());
    QList<const CWQModelContact*> contacts;
    for (const QVariant& entry : stored)
        contacts.append(reinterpret_cast<const CWQModelContact*>(quintptr(entry.toULongLong())));
    beginResetModel();
    fillContacts(contacts);
    endResetModel();
    // The records from getContacts() are this method's to delete, and the rows hold copies by now.
    qDeleteAll(contacts);
    // The count is that of the active list, category and header rows included, not the number of
    // contacts.
    emit updateCount(rowCount());
}

// The managers are read from the store again although the contacts come from the caller. Entries
// for which as() gives null are passed over, and the records are not deleted here.
void CWQContactListModel::setContactList(const QVariantList& contacts)
{
    freeManagers();
    freeContacts();
    loadManagers();
    QList<const CWQModelContact*> records;
    for (const QVariant& entry : contacts)
        if (const auto* contact = entry.value<CWQVariantRef>().as<CWQModelContact>())
            records.append(contact);
    fillContacts(records);
}

// The title row goes in even when the store returns no accounts, so a list of one row is an empty
// one.
void CWQContactListModel::loadAccounts(QVariantList& rows, bool subscriptions)
{
    freeAccounts(rows);
    const QVariantList stored = CWQChatListDB::getSpokespersons(currentPlat(), subscriptions);
    auto* title = new SpokespersonRow;
    title->name = subscriptions ? tr("pSpokenData") : tr("Subcription");
    rows.append(address(title));
    for (const QVariant& entry : stored) {
        // Frees the store's record at the end of each pass, once the row has its copy.
        std::unique_ptr<CWQModelSpokesperson> account(
            reinterpret_cast<CWQModelSpokesperson*>(quintptr(entry.toULongLong())));
        if (!account)
            continue;
        auto* row = new SpokespersonRow;
        row->name = account->name;
        row->rowKind = 1;
        row->spokesperson = *account;
        rows.append(address(row));
    }
}

void CWQContactListModel::loadSubscriptionAccounts()
{
    loadAccounts(subscriptionRows, true);
}

void CWQContactListModel::loadBroadcastAccounts()
{
    loadAccounts(broadcastRows, false);
}

// An unknown id changes nothing and emits nothing.
void CWQContactListModel::removeContact(quint64 contactId)
{
    int found = -1;
    for (int i = 0; i < contactRows.size() && found < 0; ++i) {
        const ContactRow* row = contactRow(i);
        // A letter header holds a copy of its group's first contact, id included, so without the
        // type check the header would be found before the contact.
        if (row->rowType != ContactRow::LetterHeader && row->rowType != ContactRow::Category
            && row->contact.id == contactId)
            found = i;
    }
    if (found < 0)
        return;
    // The key is copied because the record that holds it is deleted next.
    const QString key = contactRow(found)->sectionKey;
    delete contactRow(found);
    contactRows.removeAt(found);
    // A letter group whose last contact went loses its header; category rows share the keys
    // "0" and "1" and do not count.
    int header = -1;
    int members = 0;
    // With header a on row 4 and its only contact on row 5, row 5 is gone by now; the scan finds
    // the header at 4 and no members, so row 4 goes as well.
    for (int i = 0; i < contactRows.size(); ++i) {
        const ContactRow* row = contactRow(i);
        if (row->sectionKey != key || row->rowType == ContactRow::Category)
            continue;
        if (row->rowType == ContactRow::LetterHeader)
            header = i;
        else
            ++members;
    }
    if (header >= 0 && members == 0) {
        delete contactRow(header);
        contactRows.removeAt(header);
    }
    beginResetModel();
    endResetModel();
    emit updateCount(rowCount());
}

// Searches the managers loaded last, whatever the mode. A department header can match too, which
// does not alter the answer, as it copies a manager of the same list.
bool CWQContactListModel::containsManager(const QString& userUniId) const
{
    // The title row is never given a user id, so an empty one would match it.
    if (userUniId.isEmpty())
        return false;
    for (int i = 0; i < managerRows.size(); ++i)
        if (managerRow(i)->userUniId == userUniId)
            return true;
    return false;
}
