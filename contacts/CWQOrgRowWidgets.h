#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QModelIndex>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class CWQButtonResImage;
class CWQLabel;
class CWQOrgMemberCellWidget;

namespace Ui {
// One member: photo over name over position.
class CWQOrgMemberCellWidget {
public:
    void setupUi(QWidget* cell);

    CWQButtonResImage* btnOrgMemberImg = nullptr;
    CWQLabel* lblOrgMemberName = nullptr;
    CWQLabel* lblOrgMemberPostion = nullptr;
};

// Up to four member cells side by side over a bottom line.
class CWQOrgMemberItemWidget {
public:
    void setupUi(QWidget* row);

    QWidget* layoutWidget = nullptr;
    QVBoxLayout* vlMain = nullptr;
    QHBoxLayout* hlOrgMemberContent = nullptr;
    ::CWQOrgMemberCellWidget* orgMemberWidget[4] = {};
    QFrame* hlineBottom = nullptr;
};

// A sub-department: icon and name over a line.
class CWQOrgOrgItemWidget {
public:
    void setupUi(QWidget* row);

    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* vlMain = nullptr;
    QPushButton* btnOrgIcon = nullptr;
    CWQLabel* lblOrgStructName = nullptr;
    QFrame* hlineBottom = nullptr;
};
} // namespace Ui

// One member of the organisation browser, with a pressed look for the member last chosen.
class CWQOrgMemberCellWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQOrgMemberCellWidget(QWidget* parent = nullptr);
    ~CWQOrgMemberCellWidget() override;

    void setMemberInfo(quint64 memberId, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void setPressedStyle(bool pressed);
    // No member, hidden; the row clears the pressed look of its selected cell.
    void clearMemberInfo();
    quint64 memberId() const { return m_memberId; }

    Ui::CWQOrgMemberCellWidget* ui;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    quint64 m_memberId = 0;
    CWQButtonResImage* m_pressedFrame = nullptr;
};

// A row of up to four members; it keeps which cell is selected and reports clicks with its
// model index, never the cell: the receiver asks selectedMemberId().
class CWQOrgMemberItemWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQOrgMemberItemWidget(QWidget* parent = nullptr);
    ~CWQOrgMemberItemWidget() override;

    void setMember0(quint64 id, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void setMember1(quint64 id, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void setMember2(quint64 id, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void setMember3(quint64 id, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void clearSelection();
    // Before the row is filled again: no member ids, no selection, no line. The cells keep
    // showing until they are filled again or hidden by hideCellsFrom.
    void clearMembers();
    void hideCellsFrom(int count);
    quint64 selectedMemberId() const;
    int selectedCell() const { return m_selected; }

    Ui::CWQOrgMemberItemWidget* ui;
    QModelIndex index;

signals:
    void clicked(QModelIndex index);
    void doubleClicked(QModelIndex index);

public slots:
    void onbtnImg0_clicked() { cellClicked(0); }
    void onbtnImg1_clicked() { cellClicked(1); }
    void onbtnImg2_clicked() { cellClicked(2); }
    void onbtnImg3_clicked() { cellClicked(3); }
    void onbtnImg0_doubleClicked() { cellDoubleClicked(0); }
    void onbtnImg1_doubleClicked() { cellDoubleClicked(1); }
    void onbtnImg2_doubleClicked() { cellDoubleClicked(2); }
    void onbtnImg3_doubleClicked() { cellDoubleClicked(3); }

private:
    void setMember(int cell, quint64 id, const QString& photoResId, qint64 registered, const QString& name,
        const QString& position);
    void select(int cell);
    void cellClicked(int cell);
    void cellDoubleClicked(int cell);

    int m_selected = -1;
    quint64 m_memberIds[4] = {};
};

// A sub-department row with a hover look; its clicks go to the view.
class CWQOrgOrgItemWidget : public CWQWidget {
    Q_OBJECT

public:
    CWQOrgOrgItemWidget();
    ~CWQOrgOrgItemWidget() override;

    void setName(const QString& name);
    void setHoverStyle(bool hover);
    bool isHoverStyle() const { return m_hover; }
    void setIcon(const QString& path);

    Ui::CWQOrgOrgItemWidget* ui;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};
