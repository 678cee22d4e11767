#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"

// Builds the picker's organisation rows from their maps: a department row when "memberID"
// is 0, a member row otherwise; passes the rows' clicks on to the picker.
class CWQOrgMemberSelecterDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT

public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    ~CWQOrgMemberSelecterDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

signals:
    void selectCurrentStruct(qulonglong structID);
    void checkedCurrentStruct(QModelIndex index);
    void checkedCurrentMember(QModelIndex index);

public slots:
    void onEnterSpecialStruct(qulonglong structID);
    void onStructCheckedChange(QModelIndex index);
    void onMemberCheckedChange(QModelIndex index);
};

// Builds the rows of the picker's chosen list and passes their removal on.
class CWQSelecterResultDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT

public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    ~CWQSelecterResultDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

signals:
    void removeSelecter(qulonglong structId, QString userUniId);

public slots:
    void onRemoveCurrentSelecter(qulonglong structId, QString userUniId);
};
