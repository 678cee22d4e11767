/*
 * Shows a PDF document under a toolbar for paging, zooming, downloading and opening. The resource
 * id must be set and refreshDownloadButtons run before showPdf, which relies on the download state
 * found there. When the file has to be fetched or deciphered first, showPdf records a pending view
 * and returns; onNotifyResource later calls it again. Zoom steps travel through the text of the
 * zoom box, whose change signal hands the number to the PDF view, and the view's own reports are
 * written back to the box.
 */
#include "documents/pdf/CWQDocViewPdfFormWidget.h"

#include "core/CWQCommonFile.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQViewerStyle.h"
#include "documents/DocumentsLog.h"
#include "documents/pdf/CWQPDFPackView.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQLabel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont pointFont(double points)
{
    QFont font;
    // The floating-point setter, since sizes such as 10.5 and 11.25 are asked for.
    font.setPointSizeF(points);
    return font;
}

QPushButton* squareButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(scaledPixels(24), scaledPixels(24));
    return button;
}

} // namespace

// Builds the widget tree: name row, toolbar row and progress bar on top, the view area below. The
// object names are not just labels, as connectSlotsByName at the end matches slots by them.
void Ui::CWQDocViewPdfFormWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("CWQDocViewPdfFormWidget"));
    verticalLayout_3 = new QVBoxLayout(form);
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    toobarLayout = new QVBoxLayout;
    docNameLayout = new QHBoxLayout;
    docNameLayout->setContentsMargins(scaledPixels(20), scaledPixels(5), 0, 0);
    name = new CWQLabel(form);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(pointFont(12));
    name->setMaximumHeight(scaledPixels(24));
    name->m_elideMode = Qt::ElideRight;
    docNameLayout->addWidget(name);
    toobarLayout->addLayout(docNameLayout);

    docToolbarLayout = new QHBoxLayout;
    docToolbarLayout->setContentsMargins(
        scaledPixels(20), scaledPixels(4), scaledPixels(20), scaledPixels(4));
    size = new QLabel(form);
    size->setObjectName(QStringLiteral("size"));
    size->setFont(pointFont(10.5));
    size->setMaximumHeight(scaledPixels(24));
    docToolbarLayout->addWidget(size);
    docToolbarLayout->addStretch();
    pdfToolBarGrid = new QGridLayout;
    pdfToolBarGrid->setHorizontalSpacing(scaledPixels(6));
    pdfToolBarGrid->setContentsMargins(0, 0, scaledPixels(6), 0);
    goPage = new QLineEdit(form);
    goPage->setObjectName(QStringLiteral("goPage"));
    goPage->setFont(pointFont(12));
    goPage->setAlignment(Qt::AlignCenter);
    goPage->setMaximumSize(scaledPixels(50), scaledPixels(24));
    pageCount = new QLabel(form);
    pageCount->setObjectName(QStringLiteral("pageCount"));
    pageCount->setFont(pointFont(12));
    btnZoomSub = squareButton(form, "btnZoomSub");
    btnZoomAdd = squareButton(form, "btnZoomAdd");
    cmbZoom = new QComboBox(form);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setFixedHeight(scaledPixels(24));
    cmbZoom->setMaximumWidth(scaledPixels(84));
    btnFitPage = squareButton(form, "btnFitPage");
    btnFitWidth = squareButton(form, "btnFitWidth");
    // The order of this list is the order of the controls from left to right.
    int column = 0;
    for (QWidget* widget : std::initializer_list<QWidget*> {
             goPage, pageCount, btnZoomSub, btnZoomAdd, cmbZoom, btnFitPage, btnFitWidth })
        pdfToolBarGrid->addWidget(widget, 0, column++);
    docToolbarLayout->addLayout(pdfToolBarGrid);
    btnOpen = squareButton(form, "btnOpen");
    btnDownload = squareButton(form, "btnDownload");
    docToolbarLayout->addWidget(btnOpen);
    docToolbarLayout->addWidget(btnDownload);
    toobarLayout->addLayout(docToolbarLayout);
    docViewProgressBar = new QProgressBar(form);
    docViewProgressBar->setObjectName(QStringLiteral("docViewProgressBar"));
    docViewProgressBar->setFixedHeight(scaledPixels(3));
    toobarLayout->addWidget(docViewProgressBar);
    verticalLayout_3->addLayout(toobarLayout);

    // Holds the notice page and the error text; showPdf inserts the PDF view above them. Its
    // stretch of 1 in the outer layout gives it the height that the toolbar leaves.
    viewLayout = new QVBoxLayout;
    docOtherWidget = new QWidget(form);
    docOtherWidget->setObjectName(QStringLiteral("docOtherWidget"));
    auto* centred = new QVBoxLayout(docOtherWidget);
    otherRow = new QHBoxLayout;
    fileDisable = new QLabel(docOtherWidget);
    fileDisable->setObjectName(QStringLiteral("fileDisable"));
    fileDisable->setFixedSize(scaledPixels(98), scaledPixels(123));
    auto* texts = new QVBoxLayout;
    txtCannotOpen = new QLabel(docOtherWidget);
    txtCannotOpen->setObjectName(QStringLiteral("txtCannotOpen"));
    txtCannotOpen->setFont(pointFont(13.5));
    btnOpenPcSoftware = new QPushButton(docOtherWidget);
    btnOpenPcSoftware->setObjectName(QStringLiteral("btnOpenPcSoftware"));
    btnOpenPcSoftware->setFont(pointFont(12));
    btnOpenPcSoftware->setFlat(true);
    btnOpenPcSoftware->setCursor(Qt::PointingHandCursor);
    // The stretches before and after keep the two texts together, centred beside the picture.
    texts->addStretch();
    texts->addWidget(txtCannotOpen);
    texts->addWidget(btnOpenPcSoftware, 0, Qt::AlignLeft);
    texts->addStretch();
    otherRow->addStretch();
    otherRow->addWidget(fileDisable);
    otherRow->addLayout(texts);
    otherRow->addStretch();
    centred->addStretch();
    centred->addLayout(otherRow);
    centred->addStretch();
    viewLayout->addWidget(docOtherWidget);
    txtDownloadError = new QLabel(form);
    txtDownloadError->setObjectName(QStringLiteral("txtDownloadError"));
    txtDownloadError->setFont(pointFont(11.25));
    txtDownloadError->setAlignment(Qt::AlignCenter);
    viewLayout->addWidget(txtDownloadError);
    verticalLayout_3->addLayout(viewLayout, 1);
    // Connects slots named on_<object name>_<signal>, such as on_btnDownload_clicked and
    // on_cmbZoom_activated, which the constructor does not connect. It has to come last, when the
    // children exist and have their names; renaming an object or a slot breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(form);
}

CWQDocViewPdfFormWidget::CWQDocViewPdfFormWidget(QWidget* parent)
    : CWQWidget(parent)
    , m_ui(new Ui::CWQDocViewPdfFormWidget)
{
    m_ui->setupUi(this);
    CWQViewerStyle::apply(this);
    m_ui->docViewProgressBar->setTextVisible(false);
    // Must stay in ascending order, and getNextZoom counts on 6400% being at index 13, the last
    // one.
    m_zoomList = QStringList { "10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%", "800%",
        "1600%", "2400%", "3200%", "6400%" };
    m_ui->cmbZoom->addItems(m_zoomList);
    m_ui->cmbZoom->setEditable(true);
    m_ui->txtDownloadError->hide();
    m_ui->docOtherWidget->hide();
    m_ui->btnOpenPcSoftware->hide();
    // Connected after the list is filled, so the text set by filling it is not taken for a zoom
    // request.
    connect(m_ui->cmbZoom, &QComboBox::editTextChanged, this,
        &CWQDocViewPdfFormWidget::on_cmbZoomEditTextChanged);
    connect(m_ui->goPage, &QLineEdit::editingFinished, this,
        &CWQDocViewPdfFormWidget::on_btnGoPageEditingFinished);
    // The handler names run against the buttons: the one for btnZoomAdd passes true and steps up,
    // the one for btnZoomSub passes false and steps down. Both are connected here because their
    // names match no object and signal.
    connect(m_ui->btnZoomAdd, &QPushButton::clicked, this, &CWQDocViewPdfFormWidget::on_btnZoomOut_cliked);
    connect(m_ui->btnZoomSub, &QPushButton::clicked, this, &CWQDocViewPdfFormWidget::on_btnZoomIn_cliked);
}

CWQDocViewPdfFormWidget::~CWQDocViewPdfFormWidget()
{
    // The base class closes the window after this part is gone; the page box and the zoom box
    // report their focus loss then, to a form that no longer exists.
    disconnect(m_ui->goPage, nullptr, this, nullptr);
    disconnect(m_ui->cmbZoom, nullptr, this, nullptr);
    // Needs m_ui for its layout, so it goes before the delete.
    clearPdfData();
    delete m_ui;
}

void CWQDocViewPdfFormWidget::setResId(const QString& resId)
{
    m_resId = resId;
}

void CWQDocViewPdfFormWidget::setFileSize(const QString& size)
{
    m_fileSize = size;
    m_ui->size->setText(size);
}

void CWQDocViewPdfFormWidget::setFileName(const QString& name)
{
    // Shown without characters that would turn one extension into another.
    m_ui->name->setText(CWQCommon::displayFileName(name));
}

// Looks on disk for the resource and sets the state the other methods test: 2 when the file is
// there, 0 when it is not. One of the two buttons is visible afterwards, Open for 2 and Download
// for 0.
void CWQDocViewPdfFormWidget::refreshDownloadButtons()
{
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    m_downloadState = resources->resFileExists(resources->currentPlatId(), m_resId) ? 2 : 0;
    m_ui->btnOpen->hide();
    m_ui->btnDownload->hide();
    m_ui->docViewProgressBar->setValue(0);
    if (m_downloadState == 2) {
        m_ui->btnOpen->show();
        m_ui->btnOpen->setToolTip(tr("Show in Finder"));
    } else {
        m_ui->btnDownload->show();
        m_ui->btnDownload->setToolTip(tr("Download"));
    }
}

// Starts afresh at each call, so it can be repeated when a download or a decipherment ends. With
// show false it removes the view and hides the page and zoom controls. With show true it ends in
// one of three ways: a document on display, an error text, or a wait for a notice.
void CWQDocViewPdfFormWidget::showPdf(bool show)
{
    clearPdfData();
    // An error of an earlier attempt must not stand over a new one.
    m_ui->txtDownloadError->hide();
    for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->pageCount, m_ui->goPage, m_ui->cmbZoom,
             m_ui->btnZoomAdd, m_ui->btnZoomSub, m_ui->btnFitPage, m_ui->btnFitWidth })
        widget->setVisible(show);
    if (!show)
        return;
    if (m_downloadState == 0) {
        // Tells onNotifyResource what to do when the file is ready: 2 calls showPdf again, 1 shows
        // the page for files that cannot be opened, 0 does nothing. It is set before the request,
        // so that a notice finds it in place.
        m_pendingView = 2;
        on_btnDownload_clicked();
        m_ui->pageCount->clear();
        m_ui->goPage->clear();
        m_ui->cmbZoom->setEditText(QString());
    }
    // Made even while the file is still on its way: the empty view fills the area until the next
    // showPdf replaces it.
    m_pdfView = new CWQPDFPackView;
    m_pdfView->setStyleSheet(QStringLiteral("border:0px"));
    m_pdfView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_ui->viewLayout->insertWidget(0, m_pdfView, 100);
    connect(m_pdfView, &CWQPDFPackView::pageNumChanged, this, &CWQDocViewPdfFormWidget::onpdf_pageNumChanged);
    connect(
        m_pdfView, &CWQPDFPackView::zoomValueChanged, this, &CWQDocViewPdfFormWidget::onpdf_zoomValueChanged);
    if (m_downloadState != 2)
        return;
    // Cleared first, so that a true value after the call means that this very call started a
    // decipherment.
    m_deciphering = false;
    const QString path = openDocViewFile();
    if (m_deciphering) {
        m_pendingView = 2; // its notice shows the document
        return;
    }
    const int result = m_pdfView->openDoc(path);
    // Unreadable or not a PDF: a damaged local copy of an enciphered document, fetched anew.
    if (result >= 1 && result <= 3 && fetchAgain())
        return;
    // The result less one is the index: 4 takes messages[3], the password text. Codes 4 to 6 come
    // here without a new fetch, and so do 1 to 3 when fetchAgain declines.
    if (result >= 1 && result <= 6) {
        // Marked, so that the catalogue holds them.
        static const char* const messages[]
            = { QT_TR_NOOP("An error has occurred."), QT_TR_NOOP("The file could not be opened"),
                  QT_TR_NOOP("The file format is not PDF."), QT_TR_NOOP("The file has a password"),
                  QT_TR_NOOP("The file is encrypted by some unsupported security handler."),
                  QT_TR_NOOP("The file is encrypted by digital certificate.") };
        m_ui->txtDownloadError->setText(tr(messages[result - 1]));
        m_ui->txtDownloadError->show();
        clearPdfData();
        // No document behind the toolbar: no zoom and no page to show.
        m_ui->cmbZoom->setEditText(QString());
        m_ui->pageCount->clear();
        m_ui->goPage->clear();
        return;
    }
    m_ui->pageCount->setText(QStringLiteral("/") + QString::number(m_pdfView->getPageCount()));
    m_ui->goPage->setText(QStringLiteral("1"));
    const QString zoom = QString::number(m_pdfView->getZoomValue());
    const int entry = m_ui->cmbZoom->findText(zoom);
    if (entry >= 0)
        m_ui->cmbZoom->setCurrentIndex(entry);
    m_ui->cmbZoom->setEditText(zoom);
    // Confines typing to the pages of this document; a document opened later sets its own range.
    m_ui->goPage->setValidator(new QIntValidator(1, m_pdfView->getPageCount(), m_ui->goPage));
}

// Finds the path to open by the resource's encryption status: 0 gives the stored file itself, -1
// the deciphered copy that already exists. For 1 it starts the decipherment and returns an empty
// path, with m_deciphering set to tell the caller to wait. A map without a status reads as 0.
QString CWQDocViewPdfFormWidget::openDocViewFile()
{
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    const quint64 plat = resources->currentPlatId();
    const QVariantMap status = resources->encryptionStatus(plat, m_resId);
    switch (status.value(QStringLiteral("status")).toInt()) {
    case 0:
        return resources->realResPath(plat, m_resId);
    case -1:
        return status.value(QStringLiteral("decFilePath")).toString();
    case 1:
        // The deciphered copy is announced by a resource notice; the form waits for it.
        m_deciphering = true;
        // Listening starts before the request, or a quick answer could be missed.
        listen(true);
        resources->cryptResource(plat, m_resId);
        return QString();
    default:
        return QString();
    }
}

void CWQDocViewPdfFormWidget::showCannotOpenPage()
{
    // After a download, onNotifyResource comes back here, and by then the state of 2 brings up the
    // button for the other program.
    m_pendingView = 1;
    m_ui->docOtherWidget->show();
    m_ui->txtCannotOpen->setText(tr("Sorry!") + QStringLiteral("\r\n") + tr("This file can not be opened"));
    m_ui->fileDisable->setPixmap(CWQUtil::getPixmap(
        QStringLiteral(":/images/file-disable.png"), true, scaledPixels(98), scaledPixels(123), false));
    m_ui->otherRow->setSpacing(scaledPixels(12));
    if (m_downloadState == 2) {
        m_ui->btnOpenPcSoftware->setText(tr("Open with PC software"));
        m_ui->btnOpenPcSoftware->show();
    }
}

void CWQDocViewPdfFormWidget::listen(bool on)
{
    // The flag makes repeated calls harmless, so callers switch listening on or off without asking
    // for the present state.
    if (on == m_listening)
        return;
    m_listening = on;
    if (on)
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
            &CWQDocViewPdfFormWidget::onNotifyResource, Qt::UniqueConnection);
    else
        disconnect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
            &CWQDocViewPdfFormWidget::onNotifyResource);
}

// Also called by showPdf when the file is not on disk. The result arrives through
// onNotifyResource, so listening is switched on before the request.
void CWQDocViewPdfFormWidget::on_btnDownload_clicked()
{
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    listen(true);
    resources->getResource(resources->currentPlatId(), m_resId, CWQSettingsGlobal::instance()->getDocPath());
}

// Handles progress, failure and completion for downloads and decipherments alike. The order of the
// tests matters: a failed decipherment is dealt with before the empty map is dropped, and a
// failure to be retried before a final one.
void CWQDocViewPdfFormWidget::onNotifyResource(
    qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData)
{
    // The notify centre reports on other resources too, and the user may have changed platform
    // since the request.
    if (uPlatId != CWQDocumentResources::instance()->currentPlatId() || resID != m_resId)
        return;
    // A failed decipherment says so with an empty map: the view would otherwise wait for good.
    if (statCode != 0 && m_deciphering) {
        // Reset before fetchAgain, which may start a download and listen again; done afterwards,
        // this would cut off the new request.
        m_deciphering = false;
        listen(false);
        if (fetchAgain())
            return;
        m_pendingView = 0;
        m_ui->txtDownloadError->setText(tr("The file could not be opened"));
        m_ui->txtDownloadError->show();
        return;
    }
    if (mapData.isEmpty())
        return;
    // A failed run the transfer keeps is tried again by it: only its last failure is the download's.
    // Leaving here would miss the run that succeeds, the view left blank.
    if (statCode != 0 && mapData.value(QStringLiteral("reqKeep")).toBool())
        return;
    if (statCode != 0) {
        m_ui->txtDownloadError->setText(tr("Download failed"));
        m_ui->txtDownloadError->show();
        // The pending view is kept, so a later click on Download that succeeds still brings up the
        // document.
        m_downloadState = 0;
        listen(false);
        return;
    }
    const QString decFilePath = mapData.value(QStringLiteral("decFilePath")).toString();
    const bool hasCurr = mapData.contains(QStringLiteral("currSize"));
    qint64 current = mapData.value(QStringLiteral("currSize")).toLongLong();
    const qint64 total = mapData.value(QStringLiteral("totalSize")).toLongLong();
    // A first report of 0 of N bytes is progress; the end is the whole size, the file on
    // disk, or a notice that carries no size at all.
    bool complete = !hasCurr || (current == 0 && total == 0) || mapData.contains(QStringLiteral("localPath"));
    if (current != 0) {
        current = qMin(current, total);
        if (total > 0) {
            // Per mille: a 2 GB file does not fit the bar's int range in bytes.
            m_ui->docViewProgressBar->setMaximum(1000);
            // 500 MB of 2000 MB gives 250. The product is formed in 64 bits, and the quotient is
            // at most 1000 because current was cut to total.
            m_ui->docViewProgressBar->setValue(int(current * 1000 / total));
        }
        complete = complete || current >= total;
    }
    if (!decFilePath.isEmpty()) {
        // Before showPdf, which may have to listen again for a request of its own.
        listen(false);
        m_deciphering = false;
        openDocViewFile();
        if (m_pendingView == 1)
            showCannotOpenPage();
        else if (m_pendingView == 2)
            showPdf(true);
        return;
    }
    if (!complete)
        return;
    listen(false);
    m_downloadState = 2;
    // Checks the disk again and overwrites the state, so a file reported as complete but not found
    // goes back to 0, and showPdf would request it once more.
    refreshDownloadButtons();
    if (m_pendingView == 1)
        showCannotOpenPage();
    else if (m_pendingView == 2)
        showPdf(true);
}

void CWQDocViewPdfFormWidget::on_btnOpen_clicked()
{
    if (m_downloadState != 2)
        return;
    // The file the user can open from there: an enciphered document's plain copy in the
    // documents folder, not its stored form nor the program's hidden working copy. Without
    // one, no folder: not the working folder that an empty path would open.
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    resources->findUserCopy(resources->currentPlatId(), m_resId, this, [](const QString& path) {
        if (!path.isEmpty())
            CWQDocumentResources::instance()->showInFolder(path);
    });
}

// Replaces a bad local copy by a new download and returns true when it has done so. The caller
// must then return at once, since showPdf has already run again and replaced the view.
bool CWQDocViewPdfFormWidget::fetchAgain()
{
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    const quint64 plat = resources->currentPlatId();
    // Once per view; a plain document is the user's own download, never dropped here.
    if (m_fetchedAgain
        || resources->encryptionStatus(plat, m_resId).value(QStringLiteral("status")).toInt() == 0)
        return false;
    // Set before showPdf, which can lead back here: a copy that fails again then ends in an error
    // text instead of an endless round of downloads.
    m_fetchedAgain = true;
    resources->discardLocalCopy(plat, m_resId);
    // Makes showPdf take its download path.
    m_downloadState = 0;
    showPdf(true);
    return true;
}

void CWQDocViewPdfFormWidget::on_btnOpenPcSoftware_clicked()
{
    CWQDocumentResources* resources = CWQDocumentResources::instance();
    const int result = resources->openResFile(resources->currentPlatId(), m_resId);
    if (result == 0) {
        CWQAsk::inform(this, tr("Failed to open this file!"));
    } else if (result == 2) {
        // Hidden while the answer is awaited. The notice goes through onNotifyResource, and a
        // pending view of 1 shows the page again together with the button.
        m_ui->btnOpenPcSoftware->hide();
        listen(true);
    }
}

// Reads "125%" and " 125 " as 125. Text that is not a whole number, such as "12.5%" or an empty
// box, gives 0, which the zoom slots take as no request.
int CWQDocViewPdfFormWidget::zoomNumber(const QString& text)
{
    const int percent = text.indexOf(QLatin1Char('%'));
    return (percent >= 0 ? text.left(percent) : text).trimmed().toInt();
}

// Selects the list entry if there is one and sets the text in any case, so a zoom such as 137% can
// be shown too. A changed text fires editTextChanged, which passes the number to the PDF view; an
// equal text fires nothing, which ends the exchange between box and view.
void CWQDocViewPdfFormWidget::setZoomText(const QString& text)
{
    const int entry = m_ui->cmbZoom->findText(text);
    if (entry >= 0)
        m_ui->cmbZoom->setCurrentIndex(entry);
    m_ui->cmbZoom->setEditText(text);
}

// Runs for each change of the text, whether typed or set by setZoomText, and not just when Enter
// is pressed.
void CWQDocViewPdfFormWidget::on_cmbZoomEditTextChanged(QString text)
{
    const int number = zoomNumber(text);
    if (m_pdfView && number != 0)
        m_pdfView->setZoomValue(number);
}

// Picking the entry that is already shown changes no text and so no editTextChanged; this slot
// applies the zoom in that case as well.
void CWQDocViewPdfFormWidget::on_cmbZoom_activated(int index)
{
    const QString text = m_ui->cmbZoom->currentText();
    if (m_pdfView && index >= 0 && !text.isEmpty() && zoomNumber(text) != 0)
        m_pdfView->setZoomValue(zoomNumber(text));
}

void CWQDocViewPdfFormWidget::onpdf_zoomValueChanged(int zoom)
{
    syncZoomEditText(zoom);
}

void CWQDocViewPdfFormWidget::syncZoomEditText(int zoom)
{
    setZoomText(QString::number(zoom) + QLatin1Char('%'));
}

// Does not call the PDF view: the new text in the box does that through its change signal. At
// either end of the list the next text equals the current one and nothing happens.
void CWQDocViewPdfFormWidget::onZoomClicked(bool zoomIn)
{
    const QString current = m_ui->cmbZoom->currentText();
    const QString next = getNextZoom(zoomNumber(current), zoomIn);
    if (next != current)
        setZoomText(next);
}

// Finds the first entry not below the present zoom and steps from there. At 110, up gives 125% and
// down gives 100%; at 100, an exact entry, up gives 125% and down gives 75%.
QString CWQDocViewPdfFormWidget::getNextZoom(int iZoom, bool bZoomIn)
{
    int i = 0;
    while (i < m_zoomList.size() && zoomNumber(m_zoomList.at(i)) < iZoom)
        ++i;
    if (bZoomIn) {
        // Covers a zoom above 3200 and one beyond the list, and keeps at(i + 1) below within
        // range.
        if (i >= 13)
            return QStringLiteral("6400%");
        return zoomNumber(m_zoomList.at(i)) == iZoom ? m_zoomList.at(i + 1) : m_zoomList.at(i);
    }
    if (i < 1)
        return QStringLiteral("10%");
    return m_zoomList.at(i - 1);
}

void CWQDocViewPdfFormWidget::on_btnZoomIn_cliked()
{
    onZoomClicked(false);
}

void CWQDocViewPdfFormWidget::on_btnZoomOut_cliked()
{
    onZoomClicked(true);
}

void CWQDocViewPdfFormWidget::on_btnFitPage_clicked()
{
    // Goes straight to the view instead of through the zoom box; the box follows when the view
    // reports zoomValueChanged.
    if (m_pdfView)
        m_pdfView->setZoomValue(-3);
}

void CWQDocViewPdfFormWidget::on_btnFitWidth_clicked()
{
    if (m_pdfView)
        m_pdfView->setZoomValue(-1);
}

void CWQDocViewPdfFormWidget::onpdf_pageNumChanged(int num)
{
    // Setting the text does not emit editingFinished, so the report does not come back to the view
    // as a page request.
    m_ui->goPage->setText(QString::number(num));
}

void CWQDocViewPdfFormWidget::on_btnGoPageEditingFinished()
{
    if (!m_pdfView)
        return;
    const int number = m_ui->goPage->text().toInt();
    // An empty box or text that is no number reads as 0: the box is put back to 1, but the view
    // stays on its page. A number beyond the last page is ignored and left in the box.
    if (number == 0) {
        m_ui->goPage->setText(QStringLiteral("1"));
        return;
    }
    if (number >= 1 && number <= m_pdfView->getPageCount())
        m_pdfView->gotoPage(number);
}

void CWQDocViewPdfFormWidget::clearPdfData()
{
    if (!m_pdfView)
        return;
    m_ui->viewLayout->removeWidget(m_pdfView);
    delete m_pdfView;
    // The toolbar slots test this pointer, so null is what keeps them from using the deleted view.
    m_pdfView = nullptr;
}
