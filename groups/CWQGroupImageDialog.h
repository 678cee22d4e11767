#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QPointer>
#include <QStringList>

class CWQColTableModel;
class CWQGroupMediaPager;
class CWQModelUserMessage;
class QListView;

class CWQGroupImageItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// Every picture sent in one group conversation as a grid of thumbnails, newest at the top,
// paged like the group's files; a click opens the picture viewer on that picture with all
// pictures of the grid to browse.
// Owner: the group page, which holds it by QPointer and retires it with itself; it deletes itself on close.
class CWQGroupImageDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQGroupImageDialog(const QString& dialogId, QWidget* parent = nullptr);
    ~CWQGroupImageDialog() override;

    // The cells of one message: each picture of its list, or its one attachment.
    static QVariantList cellsOf(const CWQModelUserMessage& message);

    CWQColTableModel* model() const { return m_model; }
    QListView* listView() const { return tVGroupImage; }
    CWQGroupMediaPager* pager() const { return m_pager; }
    const QStringList& resIdList() const { return m_resIdList; }
    QWidget* pictureViewer() const { return m_pictureShowDialog; }

public slots:
    virtual void onChooseItemIndex(const QModelIndex& index);
    virtual void onCloseDialog();
    virtual void closePictureShowDialog();
    virtual void onScrollBarMove(int value);

private:
    QString m_dialogId;
    QListView* tVGroupImage;
    CWQColTableModel* m_model;
    CWQGroupMediaPager* m_pager;
    QPointer<QWidget> m_pictureShowDialog;
    QStringList m_resIdList;
};
