/*
 * Stores each row as a QVariant holding the record's address, and adds moving, searching and bulk
 * appending to the table model. The address is that of the CWQModelRoot base, so readers must cast
 * back through that type before going on to CWQChatListItem.
 */
#include "chat/CWQChatItemModel.h"

#include "chat/ChatLog.h"

QVariant CWQChatItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.model() != this)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return CWQTableModel::data(index, role);
}

void CWQChatItemModel::moveItem(int from, int to, int count)
{
    if (from == to)
        return;
    const int rows = rowCount();
    if (from < 0 || to < 0 || count < 0 || from + count > rows || to + count > rows) {
        qCDebug(lcChat) << "move: out of range";
        return;
    }
    // Qt counts the destination in the list before the move.
    beginMoveRows(QModelIndex(), from, from + count - 1, QModelIndex(), to <= from ? to : to + count);
    QList<QVariant>& values = rowValues();
    QList<QVariant> moved = values.mid(from, count);
    // After the erase, to is already the final index. Moving B in A B C D from 1 to 3 announces 4
    // to Qt, leaves A C D here and inserts at 3, giving A C D B.
    values.erase(values.begin() + from, values.begin() + from + count);
    for (int i = 0; i < count; ++i)
        values.insert(to + i, moved.at(i));
    endMoveRows();
}

int CWQChatItemModel::rowOf(const QString& dialogId, CWQChatListItem** record)
{
    *record = nullptr;
    const QList<QVariant>& values = rowValues();
    for (int row = 0, n = values.size(); row < n; ++row) {
        const QVariant& value = values.at(row);
        // Reads the number in place when the type matches, which spares a conversion per row;
        // other types are converted.
        const qulonglong address = value.userType() == QMetaType::ULongLong
            ? *static_cast<const qulonglong*>(value.constData())
            : value.toULongLong();
        auto* item = static_cast<CWQChatListItem*>(reinterpret_cast<CWQModelRoot*>(address));
        if (item && item->dialogId == dialogId) {
            *record = item;
            return row;
        }
    }
    return -1;
}

void CWQChatItemModel::appendItems(const QList<CWQChatListItem*>& items)
{
    QList<QVariant> entries;
    entries.reserve(items.size());
    for (CWQChatListItem* item : items)
        entries.append(
            QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(static_cast<CWQModelRoot*>(item))));
    insertItems(rowCount(), entries);
}
