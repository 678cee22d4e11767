#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"

#include <QHash>
#include <QList>
#include <QPointer>

class CWQOrgMemberItemWidget;
class CWQOrgOrgItemWidget;

// Sizes the organisation table's rows and builds their widgets (four member cells or a
// department) at their first painting; passes the member rows' clicks on.
//
// Row widgets are costly to make, and a department of thousands would keep one per row ever
// seen: rows far from the visible ones are handed back (releaseRowsOutside), and the widgets a
// reset or a release hands back are kept, hidden, to show the next rows, up to kPoolSize of each
// kind.
class CWQOrgStructDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT

public:
    static constexpr int kPoolSize = 16;

    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    ~CWQOrgStructDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Hands back the row widgets of the rows before first and after last, except keepRow's.
    void releaseRowsOutside(int first, int last, int keepRow);
    // The rows that have a widget now.
    int builtRowCount() const { return m_rowOf.size(); }

signals:
    void itemClicked(QModelIndex index);
    void itemDoubleClicked(QModelIndex index);

public slots:
    void onMemberItemClicked(QModelIndex index);
    void onMemberItemDoubleClicked(QModelIndex index);

private:
    CWQOrgMemberItemWidget* memberRow() const;
    CWQOrgOrgItemWidget* departmentRow() const;
    void forgetWhenDestroyed(QWidget* row) const;

    // The row each widget in the view shows; the widgets kept for reuse.
    mutable QHash<QWidget*, int> m_rowOf;
    mutable QList<QPointer<CWQOrgMemberItemWidget>> m_memberPool;
    mutable QList<QPointer<CWQOrgOrgItemWidget>> m_departmentPool;
};
