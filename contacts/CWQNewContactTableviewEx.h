#pragma once

#include "core/WQNR.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QMutex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariantMap>

class CWQModelContactInvitation;
class QHBoxLayout;

// The pending invitations of the current platform, newest first; owns their records.
class CWQNewContactItemModelEx : public QAbstractTableModel {
    Q_OBJECT
public:
    CWQNewContactItemModelEx();
    ~CWQNewContactItemModelEx() override;

    void loadInvitations();
    // Re-reads one invitation in place (its row widget keeps the same record).
    void refreshInvitation(quint64 invitationId);
    void removeInvitation(quint64 invitationId);
    bool holds(quint64 invitationId) const { return rowOf(invitationId) >= 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static CWQModelContactInvitation* recordOf(const QVariant& value);

private:
    int rowOf(quint64 invitationId) const;
    void clearRows();

    QList<quintptr> m_rows;
    QMutex m_mutex;
};

// Puts a row widget on each invitation row at its first paint.
class CWQNewContactItemDelegateEx : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CWQNewContactItemDelegateEx(QAbstractItemView* view);
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A row the view releases (an invitation accepted on another device resets the model)
    // goes by the retire way: a drag may run from its text.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    QAbstractItemView* m_view;
};

// The invitations list of the contacts tab. It follows the invitation notifications of the
// current platform itself: a new list reloads it, an acceptance or deletion removes a row,
// a message refreshes one.
class CWQNewContactTableviewEx : public QTableView {
    Q_OBJECT
public:
    CWQNewContactTableviewEx();
    ~CWQNewContactTableviewEx() override;

    void reloadInvitations();
    void refreshView();

    CWQNewContactItemModelEx* model() const { return m_model; }
    QLabel* emptyLabel() { return &m_emptyLabel; }
    quint64 pendingDeleteId() const { return m_pendingDeleteId; }

public slots:
    void onRemoveContact();
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap retData);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CWQNewContactItemModelEx* m_model = nullptr;
    CWQNewContactItemDelegateEx* m_delegate = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QLabel m_emptyLabel;
    quint64 m_pendingDeleteId = 0;
    bool m_attached = false;
};
