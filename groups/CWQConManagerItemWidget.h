#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQWidget.h"

#include <QPersistentModelIndex>

class CWQButtonResImage;
class CWQLabel;
class QLabel;
class QPushButton;
class QTimer;

// One member of a running conference: head picture, name, moderator mark, call state and
// two buttons (call control, member control). A click only reports its kind and row; the
// window chooses the command from the member's record.
class CWQConManagerItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQConManagerItemWidget();
    ~CWQConManagerItemWidget() override;

    void setIndex(const QModelIndex& index) { m_index = index; }
    void setBaseInfo(const QString& name, const QString& position, const QString& photoResId, int moderator);
    void setMemberStatus(int status, int muteStatus, int hangs);

    QPushButton* callControl() const { return btnConManCallControl; }
    QPushButton* memberControl() const { return btnConManMemControl; }
    CWQLabel* nameLabel() const { return lblConManName; }
    CWQLabel* markLabel() const { return lblConManPostion; }
    QLabel* statusFlag() const { return lblConManStatusFlag; }
    QLabel* statusText() const { return lblConManStatus; }
    bool isBlinking() const;

signals:
    // type 0 call control, 1 member control.
    void clicked(int type, QModelIndex index);

public slots:
    void on_btnConManCallControl_clicked();
    void on_btnConManMemControl_clicked();
    void onTimeOut();

private:
    static void setStatus(QWidget* widget, int status);

    CWQButtonResImage* btnConManHeadImage;
    CWQLabel* lblConManName;
    CWQLabel* lblConManPostion;
    QLabel* lblConManStatusFlag;
    QLabel* lblConManStatus;
    QPushButton* btnConManCallControl;
    QPushButton* btnConManMemControl;
    QTimer* m_blinkTimer;
    QPersistentModelIndex m_index;
    bool m_blinkOn = false;
    int m_isModerator = 0;
    int m_memberStatus = -1;
};

// The conference window's row delegate.
class CWQConManagerItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    explicit CWQConManagerItemDelegate(QAbstractItemView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

signals:
    void clicked(int type, QModelIndex index);

public slots:
    void onClicked(int type, QModelIndex index);
};
