#pragma once

#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "store/CKLOrganizaionDB.h"

#include <QAbstractTableModel>
#include <QVariantList>

// What the contacts list shows: 0 contacts (with the category rows), 1 organisation managers,
// 3 broadcast accounts, 4 subscription accounts; other values nothing. Written by the contacts
// tab only, read by the list's model, view and painter on every call.
extern int contactListMode;

// A row of the contacts list: a category, a letter header or a contact.
struct ContactRow {
    enum RowType { Category = 0, Contact = 1, LetterHeader = 2 };
    enum CategoryKind { NewContact = 0, Managers = 1, ContactKind = 2, Subscriptions = 3, Broadcasts = 4 };

    QString sectionKey;
    QString title;
    CWQModelContact contact;
    int rowType = Category;
    int categoryKind = NewContact;
    bool isOuter = false;
};

// A row of the managers list: the title, a department header or a manager.
struct ManagerRow : OrgManagerItem {
    enum RowKind { Title = 0, Manager = 1, DepartmentHeader = 2 };
    int rowKind = Title;
};

// A row of an account list: the title or a public account.
struct SpokespersonRow {
    QString name;
    int rowKind = 0; // 0 title row, 1 account row
    CWQModelSpokesperson spokesperson;
};

// The model of the contacts list: four lists of row records, one served at a time by
// contactListMode. Rows are handed out as record addresses in the display role of column 1.
class CWQContactListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CWQContactListModel();
    ~CWQContactListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int activeRowCount() const;
    void refreshList();
    // Both from the store, with a reset.
    void reloadContactList();
    // From CWQVariantRef handles of CWQModelContact (the rows take copies); no reset.
    void setContactList(const QVariantList& contacts);
    void loadSubscriptionAccounts();
    void loadBroadcastAccounts();
    void removeContact(quint64 contactId);
    // True when a manager of the list has this user id; an empty id names nobody.
    bool containsManager(const QString& userUniId) const;

    const ContactRow* contactRow(int row) const;
    const ManagerRow* managerRow(int row) const;
    SpokespersonRow* spokespersonRow(int row) const;

signals:
    void updateCount(int count);

public slots:
    void changeLayerVisibility(QModelIndex) { }

private:
    const QVariantList* activeList() const;
    void fillContacts(const QList<const CWQModelContact*>& contacts);
    void loadManagers();
    void loadAccounts(QVariantList& rows, bool subscriptions);
    void freeContacts();
    void freeManagers();
    static void freeAccounts(QVariantList& rows);

    QVariantList contactRows;
    QVariantList managerRows;
    QVariantList subscriptionRows;
    QVariantList broadcastRows;
};
