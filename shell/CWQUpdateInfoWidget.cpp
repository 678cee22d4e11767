/*
 * Builds the update notice and carries out its two answers. The fields are filled first, directly
 * or through the dialog's setters, and updateInfoText() then brings version and description on
 * screen; the setters alone change nothing visible. Accepting hands the address to the shared
 * download dialog and starts it, while cancelling emits declined(); both then close the notice and
 * emit widgetClose(). The framed dialog holds the notice as a child and closes on that signal,
 * because closing the child alone would leave the frame open.
 */
#include "shell/CWQUpdateInfoWidget.h"

#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQDownloadUpdateDlg.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/widgets/CWQImageRectDlg.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Takes fractional sizes such as 13.5, which setPointSize() with its whole points could not
// express.
QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

} // namespace

CWQUpdateInfoWidget::CWQUpdateInfoWidget(QWidget* parent)
    : CWQWidget(parent)
{
    setFixedSize(scaledPixels(300), scaledPixels(360));
    setWindowFlags(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("CWQUpdateInfoDlgBg"));
    // Its rules are the update road's, in the settings' style sheet: shown in the main
    // window, outside the update dialog, it carries them itself.
    CWQSettingsStyle::apply(this);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    auto* vlMain = new QVBoxLayout;
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->setSpacing(0);
    verticalLayout->addLayout(vlMain);

    auto* banner = new CWQImageRectDlg(this);
    banner->setObjectName(QStringLiteral("updateTopLogBk"));
    // The banner fixes itself wider than this notice; at its own width it would push the
    // rows, and the buttons at their right end, past the notice's border.
    banner->setFixedSize(scaledPixels(300), scaledPixels(100));
    vlMain->addWidget(banner);
    vlMain->addSpacing(scaledPixels(20));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->addSpacing(scaledPixels(20));
    lblVerNew = new QLabel(this);
    lblVerNew->setObjectName(QStringLiteral("lblVerNew"));
    lblVerNew->setFont(pointFont(13.5));
    lblVerNew->setMinimumSize(scaledPixels(250), scaledPixels(30));
    lblVerNew->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(lblVerNew);
    titleRow->addStretch();
    vlMain->addLayout(titleRow);
    vlMain->addSpacing(scaledPixels(13));

    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(0);
    textRow->addSpacing(scaledPixels(20));
    txtUpdateInfo = new QTextEdit(this);
    txtUpdateInfo->setObjectName(QStringLiteral("txtUpdateInfo"));
    txtUpdateInfo->setFont(pointFont(9));
    txtUpdateInfo->setReadOnly(true);
    textRow->addWidget(txtUpdateInfo);
    textRow->addSpacing(scaledPixels(20));
    vlMain->addLayout(textRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scaledPixels(10));
    buttons->setContentsMargins(0, 0, scaledPixels(10), scaledPixels(10));
    buttons->addStretch();
    auto makeButton = [this, buttons](const char* name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(scaledPixels(80), scaledPixels(30));
        button->setFont(pointFont(10.5));
        // Inside a QDialog an auto-default button can be pressed by Enter; this turns that off for
        // both answers.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    btnUpdateInfoOK = makeButton("btnUpdateInfoOK", tr("Update"));
    btnUpdateInfoCancel = makeButton("btnUpdateInfoCancel", tr("Cancel"));
    vlMain->addLayout(buttons);
    // Binds the on_..._clicked slots by the buttons' object names, so it has to run after both
    // buttons exist as children, and a renamed button loses its slot.
    QMetaObject::connectSlotsByName(this);
}

CWQUpdateInfoWidget::~CWQUpdateInfoWidget() = default;

// Reads versionMajor and desc at the moment of the call; a later change to either field shows only
// after another call.
void CWQUpdateInfoWidget::updateInfoText()
{
    CWQLabel::showName(lblVerNew, tr("New version found ") + versionMajor);
    // The server's text is shown as it stands, never as mark-up, and no invisible character
    // reorders or hides a part of any of its lines.
    QStringList lines = desc.split(QLatin1Char('\n'));
    // Filtering line by line keeps the breaks out of the filter: "a\nb" becomes two lines, each is
    // filtered, and the join puts the break back.
    for (QString& line : lines)
        line = CWQGlobal::withoutInvisibles(line);
    txtUpdateInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void CWQUpdateInfoWidget::on_btnUpdateInfoOK_clicked()
{
    // Every Linux the client runs on is past the old Windows releases the original checked for.
    CWQDownloadUpdateDlg* download = CWQDownloadUpdateDlg::shared();
    download->showNormal();
    download->raise();
    // startDownload() takes no argument, so the address has to be in the dialog before the call.
    download->url = url;
    download->startDownload();
    close();
    emit widgetClose();
}

void CWQUpdateInfoWidget::on_btnUpdateInfoCancel_clicked()
{
    // The receiver gets versionMin, not the versionMajor shown in the title, so an offer needs
    // both fields set.
    emit declined(versionMin);
    close();
    emit widgetClose();
}

CWQUpdateInfoDlg::CWQUpdateInfoDlg()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQUpdateInfoDlg"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(300), scaledPixels(360));
    auto* verticalLayout = new QVBoxLayout(m_frameWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    verticalLayout->addWidget(m_lblTitle);
    updateInfoWidget = new CWQUpdateInfoWidget(m_frameWidget);
    updateInfoWidget->setObjectName(QStringLiteral("CWQUpdateInfoDlgBg"));
    verticalLayout->addWidget(updateInfoWidget);
    // The title label stays in the layout, but a hidden widget takes no room there, which leaves
    // the frame's height to the notice; that has the same fixed size as the dialog.
    m_lblTitle->hide();
    m_btnMin->hide();
    m_btnMax->hide();
    connect(updateInfoWidget, &CWQUpdateInfoWidget::widgetClose, this, &QWidget::close);
}

CWQUpdateInfoDlg::~CWQUpdateInfoDlg() = default;

void CWQUpdateInfoDlg::setDesc(const QString& desc)
{
    updateInfoWidget->desc = desc;
}

void CWQUpdateInfoDlg::setVersionMajor(const QString& versionMajor)
{
    updateInfoWidget->versionMajor = versionMajor;
}

void CWQUpdateInfoDlg::setVersionMin(const QString& versionMin)
{
    updateInfoWidget->versionMin = versionMin;
}

void CWQUpdateInfoDlg::setUrl(const QString& url)
{
    updateInfoWidget->url = url;
}
