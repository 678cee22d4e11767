/*
 * Builds the list for switching between organisations and acts on the choice. The constructor
 * makes one row per platform and stores the platform's id both in the list item and, for a
 * platform that needs a sign-in, in the row's login button. A click on either reads that id back
 * and ends in openPlatform, which closes the parent, selects the platform or opens a login window.
 * The rows show the state found at construction; nothing here refreshes them later.
 */
#include "contacts/CWQOrgSwitch.h"

#include "contacts/CWQContactsResources.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQListWidget.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void Ui::CWQOrgSwitchWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQOrgSwitchWidget"));
    row->resize(scaledPixels(300), scaledPixels(36));
    horizontalLayout = new QHBoxLayout(row);
    horizontalLayout->setContentsMargins(scaledPixels(20), 0, scaledPixels(10), 0);
    switchOrgName = new QLabel(row);
    switchOrgName->setObjectName(QStringLiteral("switchOrgName"));
    switchOrgName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // By default QLabel guesses the format, so a name containing tags would be drawn as rich text.
    switchOrgName->setTextFormat(Qt::PlainText); // the name comes from the server
    QFont nameFont = switchOrgName->font();
    nameFont.setPointSizeF(10.5);
    switchOrgName->setFont(nameFont);
    horizontalLayout->addWidget(switchOrgName);
    switchOrgUnread = new CWQUnReadLabel(row);
    switchOrgUnread->setObjectName(QStringLiteral("switchOrgUnread"));
    horizontalLayout->addWidget(switchOrgUnread);
    // The stretch takes the spare width, which keeps the name and count at the left and pushes the
    // line and button to the right edge.
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    line = new QFrame(row);
    line->setObjectName(QStringLiteral("line"));
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    horizontalLayout->addWidget(line);
    // The first string is the context the translation is looked up under; changing it loses the
    // translated text.
    switchOrgLogin = new QPushButton(QCoreApplication::translate("CWQOrgSwitchWidget", "Login"), row);
    switchOrgLogin->setObjectName(QStringLiteral("switchOrgLogin"));
    switchOrgLogin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont loginFont = switchOrgLogin->font();
    loginFont.setPointSize(9);
    switchOrgLogin->setFont(loginFont);
    horizontalLayout->addWidget(switchOrgLogin);
}

CWQOrgSwitchWidget::CWQOrgSwitchWidget(QWidget* parent)
    : CWQWidget(parent)
{
    setupUi(this);
    line->setFixedHeight(scaledPixels(24));
    horizontalLayout->setSpacing(scaledPixels(6));
}

void Ui::CWQOrgSwitch::setupUi(QWidget* switcher)
{
    switcher->setObjectName(QStringLiteral("CWQOrgSwitch"));
    switcher->resize(scaledPixels(318), scaledPixels(81));
    // 372 is ten rows of 36 plus the bottom margin of 12, the greatest height the constructor asks
    // for.
    switcher->setMaximumHeight(scaledPixels(372));
    verticalLayout = new QVBoxLayout(switcher);
    verticalLayout->setSpacing(0);
    // Side margins of 9 leave 300 of the 318 for a row.
    verticalLayout->setContentsMargins(scaledPixels(9), 0, scaledPixels(9), scaledPixels(12));
    switchListWidget = new CWQListWidget(switcher);
    switchListWidget->setObjectName(QStringLiteral("switchListWidget"));
    switchListWidget->setFrameShape(QFrame::NoFrame);
    switchListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    switchListWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalLayout->addWidget(switchListWidget);
    // Ties itemClicked of the list to on_switchListWidget_itemClicked through the object name, so
    // the name must be set before this call and renaming either side breaks the link.
    // onswitchOrgLogin_clicked does not fit the on_object_signal pattern, so the constructor
    // connects it by hand.
    QMetaObject::connectSlotsByName(switcher);
}

CWQOrgSwitch::CWQOrgSwitch(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQOrgSwitch)
{
    CWQContactsResources::init();
    ui->setupUi(this);
    CWQBuilder* builder = CWQBuilder::instance();
    const QList<CWQUniPlatManager*> platforms = builder->getRealPlatManagers();
    // Limits the height, not the list: the loop below adds a row for each platform, and those past
    // the tenth are reached by scrolling. Three platforms give 36 * 3 + 12 = 120 before scaling,
    // twelve give 372.
    const int shown = std::min<int>(platforms.size(), 10);
    setFixedWidth(scaledPixels(318));
    setFixedHeight(int((36 * shown + 12) * g_uiScale));
    const quint64 current = builder->getCurrentUPlatId();
    for (CWQUniPlatManager* platform : platforms) {
        const quint64 uPlatId = platform->uPlatId();
        auto* row = new CWQOrgSwitchWidget(ui->switchListWidget);
        CWQLabel::showName(row->switchOrgName, platform->serverInfo().orgName);
        auto* item = new QListWidgetItem(ui->switchListWidget);
        // on_switchListWidget_itemClicked reads the id back from this role as a quint64.
        item->setData(Qt::UserRole, QVariant::fromValue(uPlatId));
        item->setSizeHint(QSize(scaledPixels(300), scaledPixels(36)));
        ui->switchListWidget->setItemWidget(item, row);
        // The current platform gets no login button and a count of 0, even if messages are
        // waiting; its white name goes with the selected row.
        if (uPlatId == current) {
            row->switchOrgLogin->hide();
            row->line->hide();
            row->switchOrgName->setStyleSheet(QStringLiteral("color:#ffffff"));
            item->setSelected(true);
            row->switchOrgUnread->setUnreadCount(0);
            continue;
        }
        if (platform->userStatus() == WQ::WQUserOnline) {
            row->switchOrgLogin->hide();
            row->line->hide();
            // Read once, while the row is built.
            row->switchOrgUnread->setUnreadCount(platform->_platUnreadCount.load());
        } else {
            row->switchOrgUnread->setUnreadCount(0);
            // Each such button shares one slot, which tells the platforms apart by this property.
            row->switchOrgLogin->setProperty("uPlatId", QVariant::fromValue(uPlatId));
            connect(
                row->switchOrgLogin, &QPushButton::clicked, this, &CWQOrgSwitch::onswitchOrgLogin_clicked);
        }
        row->switchOrgName->setStyleSheet(QStringLiteral("color:#333333"));
    }
}

CWQOrgSwitch::~CWQOrgSwitch()
{
    // Frees the struct of pointers; the widgets themselves are children of this one and go with
    // it.
    delete ui;
}

void CWQOrgSwitch::on_switchListWidget_itemClicked(QListWidgetItem* item)
{
    if (item)
        openPlatform(item->data(Qt::UserRole).toULongLong());
}

// Relies on sender(), which is set while a signal is being delivered; called directly, the slot
// finds no button and does nothing.
void CWQOrgSwitch::onswitchOrgLogin_clicked()
{
    // The button names its own platform, so a click needs no row under the pointer.
    if (QObject* button = sender())
        openPlatform(button->property("uPlatId").toULongLong());
}

void CWQOrgSwitch::openPlatform(quint64 uPlatId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (uPlatId == builder->getCurrentUPlatId()) {
        // It is the parent that closes, since the choice changes nothing; without a parent the
        // list stays as it is. The other paths leave the parent alone.
        if (parentWidget())
            parentWidget()->close();
        return;
    }
    if (!builder->getUniPlatManager(uPlatId))
        return; // gone while the pop-up was open
    if (builder->getUserStatus(uPlatId) == WQ::WQUserOnline) {
        builder->setSelectedServer(uPlatId, false);
        return;
    }
    CWQDeamonWidget* controller = CWQDeamonWidget::instance();
    // Before there is a main window, the new window hangs on the login window instead.
    QWidget* parent = controller->mainWindow();
    if (!parent)
        parent = controller->loginWindow();
    auto* login = new CWQLogin(parent, uPlatId);
    // No pointer to the window is kept here, so closing it has to delete it.
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->quietClose = true; // a second sign-in window: closing it does not end the program
    login->switchLoginPage(false);
    login->showNormal();
}
