#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The group page's header: the group's name, its member count and the small toggle that
// opens the member grid. A click anywhere on the header flips the toggle as well.
class CWQGroupChatTopInfo : public CWQWidget {
    Q_OBJECT
public:
    explicit CWQGroupChatTopInfo(QWidget* parent = nullptr);

    void setGroupInfo(const QString& name, int count);
    // Switches the toggle off from outside, without a signal.
    void resetToggle();
    bool isChecked() const { return m_checked; }
    // The page's width and the room its tool buttons take, from which the name's width follows.
    void setPageRoom(int pageWidth, int reserve);

    CWQLabel* nameLabel() const { return lblGroupInfoName; }
    QLabel* countLabel() const { return lblGroupInfoCount; }
    QPushButton* toggleButton() const { return btnGroupInfoShowMembers; }

signals:
    void clicked(bool checked);

public slots:
    void on_btnGroupInfoShowMembers_clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CWQLabel* lblGroupInfoName;
    QLabel* lblGroupInfoCount;
    QPushButton* btnGroupInfoShowMembers;
    int m_pageWidth = 0;
    int m_reserve = 0;
    bool m_pressed = false;
    bool m_checked = false;
};
