#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"

// Sizes the organisation table's rows and builds their widgets (four member cells or a
// department) at their first painting; passes the member rows' clicks on.
class CWQOrgStructDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT

public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    ~CWQOrgStructDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

signals:
    void itemClicked(QModelIndex index);
    void itemDoubleClicked(QModelIndex index);

public slots:
    void onMemberItemClicked(QModelIndex index);
    void onMemberItemDoubleClicked(QModelIndex index);
};
