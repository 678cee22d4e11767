/*
 * Keeps contact rows, grouped under letter headers, in two parallel lists: record addresses and
 * check flags. setContactList copies the contacts it receives into records owned here, data serves
 * them to the view, and clear deletes them. To replace the content, call clear, then
 * setContactList, then refresh, since the first two tell the views nothing. Both lists must keep
 * the same length, as one row number indexes both.
 */
#include "contacts/CWQSelecterContactModel.h"

#include "core/CWQSettingsGlobal.h"

#include <QHeaderView>
#include <QMap>
#include <QSize>
#include <QTableView>

CWQSelecterContactModel::CWQSelecterContactModel(QTableView* view)
    : QAbstractTableModel(view)
{
}

CWQSelecterContactModel::~CWQSelecterContactModel()
{
    clear();
}

// Gives null for a row out of range; otherwise the pointer is valid until clear.
const SelecterContactItem* CWQSelecterContactModel::item(int row) const
{
    if (row < 0 || row >= m_items.size())
        return nullptr;
    return reinterpret_cast<const SelecterContactItem*>(m_items.at(row).toULongLong());
}

int CWQSelecterContactModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

int CWQSelecterContactModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant CWQSelecterContactModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return QVariant();
    const bool header = item(index.row()) && item(index.row())->itemType == SelecterContactItem::GroupHeader;
    // Header bands are 20 high, contacts 40: the view takes its row heights from here.
    const int height = header ? 20 : 40;
    if (role == Qt::TextAlignmentRole && index.column() <= 1)
        return int(Qt::AlignVCenter);
    if (index.column() == 0) {
        // Qt::CheckStateRole gets an empty answer, so Qt's standard delegate would draw no check
        // box of its own.
        if (role == CheckRole)
            return m_checkStates.at(index.row()).toBool() ? int(Qt::Checked) : int(Qt::Unchecked);
        if (role == Qt::SizeHintRole)
            return QSize(scaledPixels(40), scaledPixels(height));
    } else if (index.column() == 1) {
        // The display value is an address as a number, of use only to code that casts it back to
        // the record.
        if (role == Qt::DisplayRole)
            return m_items.at(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(scaledPixels(340), scaledPixels(height));
    }
    return QVariant();
}

bool CWQSelecterContactModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An int such as Qt::Checked is refused and changes nothing; the value must be a real bool.
    if (!index.isValid() || index.row() >= m_items.size() || role != Qt::CheckStateRole
        || value.type() != QVariant::Bool)
        return false;
    m_checkStates[index.row()] = value.toBool();
    emit dataChanged(index, index);
    return true;
}

QVariant CWQSelecterContactModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return QString::number(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CWQSelecterContactModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CWQSelecterContactModel::setContactList(const QVariantList& contacts, const QVariantList& checked)
{
    struct Entry {
        SelecterContactItem* item;
        bool checked;
    };
    // The map sorts the groups by key, while contacts within a group keep their incoming order.
    // Keys are case sensitive, and a contact without pinyin falls under the empty key, which sorts
    // first.
    QMap<QString, QList<Entry>> groups;
    for (int i = 0; i < contacts.size(); ++i) {
        auto* contact = reinterpret_cast<CWQModelContact*>(contacts.at(i).toULongLong());
        if (!contact)
            continue;
        auto* row = new SelecterContactItem;
        row->groupKey = contact->namepy.left(1);
        row->contact = *contact;
        // A flag list that is too short is accepted: value(i) past its end reads as unchecked.
        groups[row->groupKey].append({ row, checked.value(i).toBool() });
        // The record now holds its own copy. Each address must therefore come from new and appear
        // once in the list, or it would be deleted twice.
        delete contact;
    }
    // Pinyin "bo", "an", "bi" become five rows: header a, an, header b, bo, bi.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        auto* header = new SelecterContactItem;
        header->groupKey = group.key();
        // A group comes into being through an append, so first() has an entry to return.
        header->contact = group->first().item->contact;
        header->itemType = SelecterContactItem::GroupHeader;
        m_items.append(quint64(reinterpret_cast<quintptr>(header)));
        // A header takes an unchecked flag to keep the two lists aligned.
        m_checkStates.append(false);
        for (const Entry& entry : *group) {
            m_items.append(quint64(reinterpret_cast<quintptr>(entry.item)));
            m_checkStates.append(entry.checked);
        }
    }
}

void CWQSelecterContactModel::clear()
{
    for (const QVariant& address : qAsConst(m_items))
        delete reinterpret_cast<SelecterContactItem*>(address.toULongLong());
    m_items.clear();
    m_checkStates.clear();
}

void CWQSelecterContactModel::refresh()
{
    // The lists have already changed; the reset makes attached views read them again.
    beginResetModel();
    endResetModel();
    // Bands and contacts differ in height; the view learns it here rather than while painting.
    auto* view = qobject_cast<QTableView*>(QObject::parent());
    // Heights are set just when the parent view shows this model directly, not through a proxy.
    if (view && view->model() == this) {
        // The header's default minimum could otherwise hold the 20 high bands taller than asked.
        view->verticalHeader()->setMinimumSectionSize(0);
        for (int row = 0; row < rowCount(); ++row)
            view->setRowHeight(row, index(row, 1).data(Qt::SizeHintRole).toSize().height());
    }
    // The count includes the headers, so three contacts in two groups report 5.
    emit updateCount(rowCount());
}
