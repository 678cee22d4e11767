#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QPersistentModelIndex>
#include <QVariantMap>

class CWQColTableModel;
class CWQGroupMediaPager;
class QListView;

// Gives every row with a file the document card (download, save, open, save as).
class CWQGroupDocumentItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// Every file sent in one group conversation, newest at the top, paged from the store and
// the server: scrolling to the bottom fetches older files, to the top newer ones.
// Owner: the group page, which holds it by QPointer and deletes it with itself; it deletes itself on close.
class CWQGroupDocumentDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQGroupDocumentDialog(const QString& dialogId, QWidget* parent = nullptr);
    ~CWQGroupDocumentDialog() override;

    CWQColTableModel* model() const { return m_model; }
    QListView* listView() const { return tVGroupDocument; }
    CWQGroupMediaPager* pager() const { return m_pager; }

public slots:
    virtual void onChooseItemIndex(const QModelIndex& index);
    virtual void onCloseDialog();
    virtual void onScrollBarMove(int value);

private:
    QString m_dialogId;
    QListView* tVGroupDocument;
    CWQColTableModel* m_model;
    CWQGroupMediaPager* m_pager;
    QPersistentModelIndex m_chosenIndex;
};

// Builds the frame of the group's media dialogs: title, fixed size, the list view between
// gaps, and a Close button; returns the list view.
QListView* buildGroupMediaFrame(CWQMovedDialog* dialog, const QString& title, const QString& background,
    const QString& listName, const QString& buttonName, double listPointSize);
