#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QItemSelection>
#include <QStringList>
#include <QVariantMap>

class CKLModelConvGroupMember;
class CWQColTableModel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// Role badge and head of a member row; the other cells are plain text.
class CWQGroupMemberItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// The visible members of one group in a table (badge, head, name, department, position):
// the user first, then the creator, the managers and the others by name. Members the user
// may remove are removed after a confirmation; "Add Member" opens the member picker.
// Owner: the group page, which holds it by QPointer and deletes it with itself; it deletes itself on close.
class CWQGroupMemberDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQGroupMemberDialog(const QString& groupDialogId, QWidget* parent = nullptr);
    ~CWQGroupMemberDialog() override;

    // The six cells of a member's row; isMe marks the signed-in user's own row.
    static QVariantList makeMemberRow(const CKLModelConvGroupMember& member, bool isMe);
    static QString departmentOf(const QString& branchPath);

    CWQColTableModel* memberModel() const { return m_memberModel; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }
    QTableView* table() const { return m_table; }
    QPushButton* deleteButton() const { return btnDeleteMember; }
    QPushButton* addButton() const { return btnAddMember; }
    QPushButton* okButton() const { return btnGroupMemberOk; }
    int findMemberRow(const QString& userUniId) const;

public slots:
    void onBtnCancelClicked() override;
    virtual void onBtnOkClicked();
    virtual void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    virtual void onBtnAddMember();
    virtual void onBtnDeleteMember();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    void loadMembers();
    bool canRemoveMember(const QVariantMap& cell) const;
    QStringList selectedRemovable() const;
    void saveSelection();
    void restoreSelection();
    QString selfUniId() const;

    QString m_groupDialogId;
    QTableView* m_table;
    CWQColTableModel* m_memberModel;
    QSortFilterProxyModel* m_proxy;
    QPushButton* btnDeleteMember;
    QPushButton* btnAddMember;
    QPushButton* btnGroupMemberCancel;
    QPushButton* btnGroupMemberOk;
    bool m_isCreator = false;
    bool m_membersLocked = false;
    QStringList m_savedSelection;
};
