/*
 * Builds a message box by putting a designer form into the inherited frame and adding the frame's
 * button bar below it. Texts and buttons are set before the box is shown, because showEvent fits
 * the height to the message. OK accepts and Cancel rejects; a clicked link may open and close the
 * box.
 */
#include "shell/widgets/CWQMessageBoxDialog.h"

#include "core/CWQSettingsGlobal.h"
#include "platform/DesktopShell.h"
#include "shell/widgets/CWQWidget.h"
#include "ui_CWQMessageBoxDialog.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QUrl>

CWQMessageBoxDialog::CWQMessageBoxDialog()
    : CWQMovedDialog(nullptr)
    , m_ui(new Ui::CWQMessageBoxDialog)
{
    // Null unless the form's top layout is a box layout; main is used below without a check.
    QBoxLayout* main = setupFrameForm(m_ui);
    // The form's sizes are before scaling.
    setMaximumSize(scaledPixels(300), scaledPixels(200));
    resize(scaledPixels(300), scaledPixels(157));
    const int margin = scaledPixels(20);
    m_ui->horizontalLayout->setContentsMargins(margin, margin, margin, margin);
    m_lblTitle->setText(tr("Vokara"));
    m_btnMax->hide();
    m_btnMin->hide();
    main->setSpacing(0);

    initButtonBar();
    m_btnCancel->hide();

    m_ui->lblMessageContent->setWordWrap(true);
    m_frameWidget->setObjectName(QStringLiteral("CWQMessageBoxDialogBg"));
    // Above every other window, without taking the focus from it until shown.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

CWQMessageBoxDialog::~CWQMessageBoxDialog()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents.
    delete m_ui;
}

QLabel* CWQMessageBoxDialog::messageLabel() const
{
    return m_ui->lblMessageContent;
}

void CWQMessageBoxDialog::setMessage(const QString& text)
{
    m_ui->lblMessageContent->setTextFormat(Qt::PlainText);
    m_ui->lblMessageContent->setText(text);
}

void CWQMessageBoxDialog::setRichMessage(const QString& html)
{
    m_ui->lblMessageContent->setTextFormat(Qt::RichText);
    m_ui->lblMessageContent->setText(html);
}

void CWQMessageBoxDialog::setTitle(const QString& title)
{
    m_lblTitle->setText(title);
}

void CWQMessageBoxDialog::setCancelVisible(bool visible)
{
    m_btnCancel->setVisible(visible);
}

void CWQMessageBoxDialog::setOkText(const QString& text)
{
    m_btnOK->setText(text);
}

// The height never shrinks: at scale 1, a 157-high box needing 190 becomes 190, one needing 260
// stops at 200.
void CWQMessageBoxDialog::showEvent(QShowEvent* event)
{
    // A wrapped message needs more height than the form's; the box grows up to its
    // maximum height.
    if (QLayout* outer = layout())
        resize(width(), qBound(height(), outer->totalHeightForWidth(width()), maximumHeight()));
    CWQMovedDialog::showEvent(event);
}

void CWQMessageBoxDialog::onBtnOKClicked()
{
    // Stored before accept(), so whatever accept() notifies already reads the right answer.
    m_dontPrompt = m_chkNoPrompt->isChecked();
    accept();
}

void CWQMessageBoxDialog::onBtnCancelClicked()
{
    reject();
}

void CWQMessageBoxDialog::on_lblMessageContent_linkActivated(const QString& link)
{
    if (!m_openLinks)
        return;
    DesktopShell::openUrl(QUrl(link, QUrl::TolerantMode));
    close();
}
