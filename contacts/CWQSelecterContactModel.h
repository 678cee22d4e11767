#pragma once

#include "records/ContactRecords.h"

#include <QAbstractTableModel>
#include <QVariantList>

class QTableView;

// One row of the picker's contact list: a contact, or the header of a letter group.
struct SelecterContactItem {
    enum Type { Contact = 1, GroupHeader = 2 };

    QString groupKey; // first character of the name's pinyin
    CWQModelContact contact; // a header carries its group's first contact
    int itemType = Contact;
};

// The member picker's personal contacts grouped by the first letter of their pinyin, each
// with a check flag. Column 0 carries the check state, column 1 the row record's address.
class CWQSelecterContactModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The role under which column 0 answers Qt::Checked or Qt::Unchecked.
    static constexpr int CheckRole = Qt::UserRole + 1;

    // The view becomes the parent, so the rows go with it.
    explicit CWQSelecterContactModel(QTableView* view);
    ~CWQSelecterContactModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Accepts only Qt::CheckStateRole with a bool.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends the grouped rows of contacts (addresses of CWQModelContact, which this takes
    // over and deletes) with one check flag each; announces nothing until refresh.
    void setContactList(const QVariantList& contacts, const QVariantList& checked);
    void clear();
    // Resets the views and gives the rows of its own view their heights.
    void refresh();

    const SelecterContactItem* item(int row) const;

signals:
    void updateCount(int count);

private:
    QVariantList m_items; // addresses of SelecterContactItem
    QVariantList m_checkStates;
};
