/*
 * Downloads an update and leads the user from the progress display to starting the installer. A
 * finished download first has its signature fetched, then the confirmation box takes the place of
 * the progress window. Pressing Install verifies and starts the file and runs the exit routine; if
 * that fails, the file is deleted and the download begins again. The download window and the
 * downloader hang on the controller and are reused, while each confirmation box lives until it is
 * closed. The url has to be set before a download starts, since the start, the retry and the
 * signature fetch read it.
 */
#include "shell/CWQDownloadUpdateDlg.h"

#include "core/CWQSettingsGlobal.h"
#include "protocol/MTDownloader.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQUpdateInstall.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

// A function-local static holds the routine, so it exists from first use and setExitRoutine can
// replace it through the reference. The default looks up the controller only when it runs.
std::function<void()>& exitRoutine()
{
    static std::function<void()> routine = [] { CWQDeamonWidget::instance()->onMenuExit(); };
    return routine;
}

// Title row holder shared by both frames: the form's main layout on the body, title hidden.
QVBoxLayout* frameLayout(CWQMovedDialogWin* dialog, const QString& bodyName)
{
    auto* vlMain = new QVBoxLayout(dialog->m_frameWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->setSpacing(0);
    vlMain->addWidget(dialog->m_lblTitle);
    dialog->m_lblTitle->hide();
    dialog->m_frameWidget->setObjectName(bodyName);
    dialog->m_frameWidget->raise();
    return vlMain;
}

} // namespace

CWQDownloadUpdateDlg::CWQDownloadUpdateDlg()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQDownloadUpdateDlg"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(360), scaledPixels(137));
    QVBoxLayout* vlMain = frameLayout(this, QStringLiteral("CWQDownloadUpdateDlgBg"));
    vlMain->addSpacing(scaledPixels(28));
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(0);
    labelRow->addSpacing(scaledPixels(20));
    label = new QLabel(m_frameWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(pointFont(10.5));
    labelRow->addWidget(label);
    labelRow->addStretch();
    vlMain->addLayout(labelRow);
    vlMain->addSpacing(scaledPixels(10));
    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(0);
    barRow->addSpacing(scaledPixels(20));
    progressBar = new QProgressBar(m_frameWidget);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // The bar and the spacings beside it add up to the window's width before scaling: 20 + 320 +
    // 20 = 360. Change them together.
    progressBar->setMinimumSize(scaledPixels(320), scaledPixels(14));
    progressBar->setRange(0, 100);
    progressBar->setAlignment(Qt::AlignCenter);
    barRow->addWidget(progressBar);
    barRow->addSpacing(scaledPixels(20));
    vlMain->addLayout(barRow);
    vlMain->addStretch();

    initButtonBar();
    m_btnOK->hide();
    m_btnCancel->show();
    // Escape and the frame only hide the dialog: the download goes on.
    m_escapeCloses = false;

    progressBar->setValue(0);
    label->setText(tr("Downloading..."));
    connect(label, &QLabel::linkActivated, this, &CWQDownloadUpdateDlg::on_label_linkActivated);
    MTDownloader* downloader = sharedDownloader();
    connect(
        downloader, &MTDownloader::progressChanged, this, &CWQDownloadUpdateDlg::onProgressBarValueChanged);
    connect(downloader, &MTDownloader::done, this, &CWQDownloadUpdateDlg::onDownloadDone);
    m_install = new CWQUpdateInstall(this);
}

CWQDownloadUpdateDlg::~CWQDownloadUpdateDlg() = default;

// The pointer lives in the controller, so every caller gets the same window and sees the url and
// progress already set on it. sharedDownloader works the same way.
CWQDownloadUpdateDlg* CWQDownloadUpdateDlg::shared()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::instance();
    if (!controller->downloadUpdateDlg)
        controller->downloadUpdateDlg = new CWQDownloadUpdateDlg;
    return controller->downloadUpdateDlg;
}

MTDownloader* CWQDownloadUpdateDlg::sharedDownloader()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::instance();
    if (!controller->downloader)
        controller->downloader = new MTDownloader;
    return controller->downloader;
}

void CWQDownloadUpdateDlg::startDownload()
{
    label->setText(tr("Downloading..."));
    sharedDownloader()->begin(QUrl::fromUserInput(url));
}

void CWQDownloadUpdateDlg::on_label_linkActivated(const QString&)
{
    sharedDownloader()->begin(QUrl::fromUserInput(url));
    label->setText(tr("Downloading..."));
}

void CWQDownloadUpdateDlg::onProgressBarValueChanged(int nValue)
{
    progressBar->setValue(nValue);
}

void CWQDownloadUpdateDlg::onDownloadDone(bool bFinished, const QString& filePath)
{
    if (!bFinished) {
        // The link's target is only a marker: on_label_linkActivated ignores it and begins again
        // with the current url.
        label->setText(tr("Download failed, please ")
            + QStringLiteral("<style>a {text-decoration: underline;line-height:20; color: #0000FF } </style>"
                             "<a href=\"RETRY_DOWNLOADING_UPDATE\">")
            + tr("retry") + QStringLiteral("</a>!"));
        progressBar->setValue(0);
        return;
    }
    progressBar->setValue(100);
    // The installer's signature comes from beside it before anything is offered to run.
    disconnect(m_install, nullptr, this, nullptr);
    // The flag from the signature fetch is not looked at here; the check itself runs in
    // verifyAndStart once Install is pressed.
    connect(m_install, &CWQUpdateInstall::signatureFetched, this,
        [this, filePath](bool) { showConfirmation(filePath); });
    m_install->fetchSignature(QUrl::fromUserInput(url), filePath);
}

void CWQDownloadUpdateDlg::showConfirmation(const QString& filePath)
{
    if (!confirmDlg) {
        confirmDlg = new CWQConfirmDownloadDlg;
        confirmDlg->setAttribute(Qt::WA_DeleteOnClose);
        // The box deletes itself on close. Resetting the pointer then makes the next finished
        // download create a new box instead of touching a deleted one.
        connect(confirmDlg, &QObject::destroyed, this, &CWQDownloadUpdateDlg::closeConfirmDownloadDlg);
    }
    confirmDlg->showNormal();
    confirmDlg->raise();
    confirmDlg->filePath = filePath;
    confirmDlg->url = url;
    hide();
}

void CWQDownloadUpdateDlg::closeConfirmDownloadDlg()
{
    confirmDlg = nullptr;
}

// Cancel pauses the shared downloader as well as hiding the window, unlike Escape, which leaves
// the download running.
void CWQDownloadUpdateDlg::onBtnCancelClicked()
{
    sharedDownloader()->pause();
    hide();
}

CWQConfirmDownloadDlg::CWQConfirmDownloadDlg()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQConfirmDownloadDlg"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(380), scaledPixels(150));
    QVBoxLayout* vlMain = frameLayout(this, QStringLiteral("CWQConfirmDownloadDlgBg"));
    vlMain->addSpacing(scaledPixels(20));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addSpacing(scaledPixels(20));
    auto* image = new QLabel(m_frameWidget);
    image->setObjectName(QStringLiteral("lblImgConfirm"));
    image->setFixedSize(scaledPixels(38), scaledPixels(38));
    row->addWidget(image);
    row->addSpacing(scaledPixels(8));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* lblInstall = new QLabel(tr("Install Update"), m_frameWidget);
    lblInstall->setObjectName(QStringLiteral("lblInstall"));
    lblInstall->setFont(pointFont(12));
    texts->addWidget(lblInstall);
    texts->addSpacing(2);
    auto* lblRestall
        = new QLabel(tr("The program will be terminated and removed during installing."), m_frameWidget);
    lblRestall->setObjectName(QStringLiteral("lblRestall"));
    lblRestall->setFont(pointFont(10.5));
    lblRestall->setWordWrap(true);
    texts->addWidget(lblRestall);
    // The text column takes whatever width is left. The fixed parts use 20 + 38 + 8 + 20 = 86 of
    // 380, leaving 294 before scaling, and the longer label wraps within that.
    row->addLayout(texts, 1);
    row->addSpacing(scaledPixels(20));
    vlMain->addLayout(row);
    vlMain->addStretch();
    initButtonBar();
    m_btnCancel->show();
    m_btnOK->setText(tr("Install"));
}

CWQConfirmDownloadDlg::~CWQConfirmDownloadDlg() = default;

void CWQConfirmDownloadDlg::setExitRoutine(const std::function<void()>& routine)
{
    exitRoutine() = routine;
}

void CWQConfirmDownloadDlg::onBtnOKClicked()
{
    // Closing a WA_DeleteOnClose widget only schedules its deletion for the event loop, so
    // filePath and url can still be read below.
    close();
    QString error;
    if (!CWQUpdateInstall::verifyAndStart(filePath, &error)) {
        qCWarning(lcShell) << "update installer not started:" << error;
        // An unverified file is not kept where it might be run later.
        QFile::remove(filePath);
        QFile::remove(CWQUpdateInstall::signaturePath(filePath));
        CWQDownloadUpdateDlg* download = CWQDownloadUpdateDlg::shared();
        download->showNormal();
        download->raise();
        // startDownload reads the url from the download window, so it is set before the call. The
        // return that follows keeps the exit routine from running when no installer was started.
        download->url = url;
        download->startDownload();
        return;
    }
    qCDebug(lcShell) << "update installer started:" << filePath;
    exitRoutine()();
}
