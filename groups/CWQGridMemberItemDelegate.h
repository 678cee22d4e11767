#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQWidget.h"

#include <QPersistentModelIndex>

class CWQButtonResImage;
class CWQLabel;
class CKLModelConvGroupMember;
class QLabel;
class QPushButton;

// The text of the member grid's first entry that stands for the add cell.
extern const char* const kAddMemberMark;

// One member of the member grid: head picture, name and department path. It only reports
// clicks and hovering, with its row; the grid decides what they mean.
class CWQGridItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQGridItemWidget();

    void setIndex(const QModelIndex& index);
    CWQButtonResImage* headButton() const { return btnGridHeadImg; }
    CWQLabel* nameLabel() const { return lblGridMemberName; }
    CWQLabel* pathLabel() const { return lblGridMemberPath; }

    // The department path shown for a member: the path without its company prefix.
    static QString departmentOf(const QString& branchPath, const QString& company);
    // 1 unregistered, 2 invited and not yet joined, 0 none.
    static int statusMarkOf(int registered, int status);

signals:
    void doubleClicked(int row);
    void setHoverRow(int row);
    void memberClicked(int row);

public slots:
    void onBtnHeadImgDoubleClicked();
    void onBtnHeadImgMouseEnter();
    void onBtnHeadImgMouseLeave();
    void on_btnGridHeadImg_clicked();

private:
    CWQButtonResImage* btnGridHeadImg;
    CWQLabel* lblGridMemberName;
    CWQLabel* lblGridMemberPath;
    QPersistentModelIndex m_index;
};

// The "Add Member" cell that the grid puts first.
class CWQGridItemAddWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQGridItemAddWidget();

signals:
    void memberAddClicked();

public slots:
    void onBtnMemberAddClicked();

protected:
    // A click on the words or beside the picture adds as well.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* m_button;
    QLabel* m_label;
};

// The member grid's delegate: a cell widget per grid position, the add cell for a first
// entry marked so.
class CWQGridMemberItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    explicit CWQGridMemberItemDelegate(QAbstractItemView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

signals:
    void addMemberClicked();
    void memberHeadDoubleClicked(int row);
    void setHoverRow(int row);
    void memberHeadClicked(int row);

public slots:
    void onBtnAddMemberClicked();
    void onBtnMemberHeadDoubleClicked(int row);
    void onSetHoverRow(int row);
    void onBtnMemberHeadClicked(int row);
};
