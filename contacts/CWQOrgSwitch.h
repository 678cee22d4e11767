#pragma once

#include "shell/widgets/CWQWidget.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;
class CWQListWidget;
class CWQUnReadLabel;

namespace Ui {
// One organisation: name, unread badge, separator and "Login" button.
class CWQOrgSwitchWidget {
public:
    void setupUi(QWidget* row);

    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* switchOrgName = nullptr;
    CWQUnReadLabel* switchOrgUnread = nullptr;
    QFrame* line = nullptr;
    QPushButton* switchOrgLogin = nullptr;
};

class CWQOrgSwitch {
public:
    void setupUi(QWidget* switcher);

    QVBoxLayout* verticalLayout = nullptr;
    CWQListWidget* switchListWidget = nullptr;
};
} // namespace Ui

class CWQOrgSwitchWidget : public CWQWidget, public Ui::CWQOrgSwitchWidget {
    Q_OBJECT

public:
    explicit CWQOrgSwitchWidget(QWidget* parent = nullptr);
};

// The pop-up list of the user's organisations with their unread counts: the current one
// closes the pop-up, another online one becomes current, one not signed in opens a sign-in
// window. A snapshot taken at construction; rows name their platform by id, so a platform
// that goes while the pop-up is open is simply not found.
class CWQOrgSwitch : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQOrgSwitch(QWidget* parent = nullptr);
    ~CWQOrgSwitch() override;

    CWQListWidget* list() const { return ui->switchListWidget; }

public slots:
    void on_switchListWidget_itemClicked(QListWidgetItem* item);
    void onswitchOrgLogin_clicked();

private:
    void openPlatform(quint64 uPlatId);

    Ui::CWQOrgSwitch* ui;
};
