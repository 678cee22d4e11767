#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QVariantMap>

class CWQColTableModel;
class QTableView;

// The type badge of an activity row: notice, activity, vote, survey or location report.
class CWQGroupNoticeItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// The activities the server reports for one group: type, name, promoter and time; a click
// opens the activity's page of the service's web site.
// Owner: the group page, which holds it by QPointer and deletes it with itself; it deletes itself on close.
class CWQGroupNoticeDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQGroupNoticeDialog(const QString& groupDialogId, QWidget* parent = nullptr);
    ~CWQGroupNoticeDialog() override;

    QVariantList makeActivityRow(const QVariantMap& activity) const;
    // The record domain that the activity pages of this group's id belong to, with its "@".
    QString recordDomain() const;

    CWQColTableModel* model() const { return m_activityModel; }
    QTableView* table() const { return m_table; }

public slots:
    virtual void onChooseRowIndex(const QModelIndex& index);
    virtual void onCloseDialog();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    QString m_groupDialogId;
    QTableView* m_table;
    CWQColTableModel* m_activityModel;
};
