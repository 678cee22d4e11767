/*
 * Asks whether closing the main window should hide it or end the program, and stores the answer.
 * The constructor preselects the stored choice, limited by whether a tray icon is docked.
 * onBtnOKClicked() saves both settings and then either queues the exit on the controller or emits
 * msgMainWindowHide().
 */
#include "shell/CWQCloseConfirmDlg.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabForms.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CWQCloseConfirmDlg::CWQCloseConfirmDlg()
    : CWQMovedDialog(nullptr)
    , ui(new Ui_CWQCloseConfirmDlg)
{
    setupFrameForm(ui);
    setFixedSize(scaledPixels(400), scaledPixels(190));
    m_lblTitle->show();
    m_btnMax->hide();
    m_btnMin->hide();
    setWindowTitle(tr("Vokara"));
    m_lblTitle->setText(windowTitle());
    m_frameWidget->setObjectName(QStringLiteral("CWQCloseConfirmDlgBg"));
    initButtonBar();
    m_btnCancel->show();
    m_chkNoPrompt->show();
    ui->hLayout->setContentsMargins(scaledPixels(10), scaledPixels(10), 0, 0);
    ui->vLayoutRadio->setContentsMargins(scaledPixels(8), 0, 0, 0);
    const bool tray = CWQDeamonWidget::isTrayIconDocked();
    ui->radioButtonMin->setVisible(tray);
    // Without a tray exit is selected whatever was stored, since the other button is hidden. With
    // a tray the stored setting decides.
    const bool exit = !tray || CWQSettingsGlobal::instance()->isExitWhenClose();
    ui->radioButtonExit->setChecked(exit);
    ui->radioButtonMin->setChecked(!exit);
}

CWQCloseConfirmDlg::~CWQCloseConfirmDlg()
{
    delete ui;
}

void CWQCloseConfirmDlg::onBtnOKClicked()
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    const bool exit = ui->radioButtonExit->isChecked();
    settings->setExitWhenClose(exit);
    // The box has the opposite sense of the setting: ticked means no more asking, so false is
    // stored.
    settings->setAlertWhenClose(!m_chkNoPrompt->isChecked());
    // The queued call belongs to the controller, not to this dialog, so it still runs after the
    // dialog is gone.
    if (exit) {
        close();
        // The exit deletes the main window, which is still running this dialog: it starts
        // once the dialog and the window's close handling have returned.
        QMetaObject::invokeMethod(
            CWQDeamonWidget::instance(), &CWQDeamonWidget::onMenuExit, Qt::QueuedConnection);
        return;
    }
    emit msgMainWindowHide();
    close();
}
