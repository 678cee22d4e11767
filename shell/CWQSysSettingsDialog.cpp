/*
 * Builds the settings window: a column of exclusive tab buttons, a dividing line and a stack of
 * pages. A click reaches its slot through the button's object name, and the slot hands showPage
 * the tab number, the button and the page pointer to fill. A page is created on its first visit
 * and kept until the window goes. One window at a time is shared through a guarded pointer.
 */
#include "shell/CWQSysSettingsDialog.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQAboutDialog.h"
#include "shell/CWQAccountSettingsDlg.h"
#include "shell/CWQHotkeyMessageDlg.h"
#include "shell/CWQNormalSettingsDlg.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQLine.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

namespace {

QPointer<CWQSysSettingsDialog>& sharedWindow()
{
    // QPointer becomes null when the window is destroyed, so the next showShared builds a new one
    // instead of using a dangling pointer.
    static QPointer<CWQSysSettingsDialog> window;
    return window;
}

} // namespace

CWQSysSettingsDialog::CWQSysSettingsDialog()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQSysSettingsDialog"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(570), scaledPixels(440));

    auto* vlMain = new QVBoxLayout(m_frameWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->insertWidget(0, m_lblTitle);
    vlMain->addSpacing(scaledPixels(40));
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    auto* vlSettingTab = new QVBoxLayout;
    vlSettingTab->setObjectName(QStringLiteral("vlSettingTab"));
    QFont font;
    font.setPointSize(9);
    auto makeButton = [&](const char* name, const QString& text) {
        auto* button = new CWQButtonText(m_frameWidget);
        // The name must match its on_<name>_clicked slot, or connectSlotsByName leaves the button
        // unconnected.
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setFont(font);
        button->setCheckable(true);
        // Auto-exclusion works among buttons with the same parent, here m_frameWidget: checking
        // one unchecks the others.
        button->setAutoExclusive(true);
        vlSettingTab->addWidget(button);
        return button;
    };
    btnAccountSetting = makeButton("btnAccountSetting", tr("Account setting"));
    btnNormalSetting = makeButton("btnNormalSetting", tr("Normal setting"));
    btnHotkeySetting = makeButton("btnHotkeySetting", tr("Hotkey setting"));
    btnAboutVokara = makeButton("btnAboutVokara", tr("About Vokara"));
    vlSettingTab->addStretch();
    horizontalLayout->addLayout(vlSettingTab);
    line = new CWQLine(m_frameWidget);
    line->setObjectName(QStringLiteral("widget"));
    line->setFixedWidth(1);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    horizontalLayout->addWidget(line);
    stackedWidget = new QStackedWidget(m_frameWidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    horizontalLayout->addWidget(stackedWidget);
    vlMain->addLayout(horizontalLayout);
    m_frameWidget->raise();

    m_lblTitle->show();
    m_btnMax->hide();
    m_btnMin->hide();
    m_lblTitle->setText(tr("Settings"));
    m_frameWidget->setObjectName(QStringLiteral("CWQSysSettingsDialogBg"));
    vlSettingTab->setContentsMargins(scaledPixels(20), 0, scaledPixels(20), scaledPixels(200));
    vlSettingTab->setSpacing(scaledPixels(20));
    // Searches the existing children by name, so it must come after the buttons are created and
    // named.
    QMetaObject::connectSlotsByName(this);

    btnAccountSetting->setChecked(true);
    // setChecked does not emit clicked, so the slot is called directly to show the first page.
    on_btnAccountSetting_clicked();
}

CWQSysSettingsDialog::~CWQSysSettingsDialog() = default;

CWQSysSettingsDialog* CWQSysSettingsDialog::shared()
{
    // Null while no window is open; unlike showShared, this never creates one.
    return sharedWindow();
}

CWQSysSettingsDialog* CWQSysSettingsDialog::showShared()
{
    QPointer<CWQSysSettingsDialog>& window = sharedWindow();
    if (!window) {
        window = new CWQSysSettingsDialog;
        // The window has no parent to delete it; closing it destroys it and so clears the shared
        // pointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
        CWQAccountWindows::add(window);
    }
    // Also brings back a window that was already open but minimised.
    window->showNormal();
    window->raise();
    return window;
}

template <class Page>
void CWQSysSettingsDialog::showPage(int number, CWQButtonText* button, Page*& page, int leftMargin)
{
    line->setTabIndex(number);
    line->update();
    button->setChecked(true);
    if (!page) {
        // page refers to the dialog's own member, so the next visit finds it set and reuses the
        // page, which the stack owns from addWidget on.
        page = new Page;
        stackedWidget->addWidget(page);
    }
    // The margin belongs to the stack, not to the page, so each switch sets it again: 0 for the
    // account page, 60 before scaling for the others.
    stackedWidget->setContentsMargins(scaledPixels(leftMargin), 0, 0, 0);
    stackedWidget->setCurrentWidget(page);
}

void CWQSysSettingsDialog::on_btnAccountSetting_clicked()
{
    showPage(0, btnAccountSetting, accountPage, 0);
}

void CWQSysSettingsDialog::on_btnNormalSetting_clicked()
{
    showPage(1, btnNormalSetting, normalPage, 60);
}

void CWQSysSettingsDialog::on_btnHotkeySetting_clicked()
{
    showPage(2, btnHotkeySetting, hotkeyPage, 60);
}

void CWQSysSettingsDialog::on_btnAboutVokara_clicked()
{
    showPage(3, btnAboutVokara, aboutPage, 60);
}
