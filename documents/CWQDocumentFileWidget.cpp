/*
 * Shows a document attachment as a card with which the user can download, open, save to their
 * documents or save under another name. The buttons start work in CWQDocumentResources or
 * CWQMyDocuments, and the results come back through CWQNotifyCenter to onNotifyResource and
 * onNotifyRefresh. Flags for the transfer, the download, a waiting open and a waiting save-as
 * target carry each task from its start to its notification. Notifications are broadcast, so each
 * handler first checks that its resource is the card's own.
 */
#include "documents/CWQDocumentFileWidget.h"

#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQMyDocuments.h"
#include "documents/CWQViewerStyle.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQLabel.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Progress that arrives this soon after a download starts is not drawn (the bar would only
// flicker); a completion always counts.
constexpr qint64 kProgressQuietMs = 100;
// The bar counts in steps of its own: byte counts of files above 2 GB do not fit its int range.
constexpr int kProgressSteps = 1000;

CWQDocumentResources* resources()
{
    return CWQDocumentResources::instance();
}

// Looked up at each use instead of being stored in the card, so requests and notification filters
// follow the current value.
quint64 currentPlatId()
{
    return resources()->currentPlatId();
}

// Changes a copy of the widget's font, so the family and style are kept and only the size differs.
QFont pointFont(const QWidget* widget, double points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    return font;
}

} // namespace

// Builds three columns: the icon, the name above size and time, and on the right the percentage
// above a row that holds both the progress bar and the buttons. refreshProgressView later swaps
// the bar and the buttons within that row.
CWQDocumentFileWidget::CWQDocumentFileWidget()
{
    CWQViewerStyle::apply(this);
    setFixedHeight(60);
    auto* vlMain = new QVBoxLayout(this);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->addSpacing(scaledPixels(10));

    auto* horizontalLayout_4 = new QHBoxLayout;
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->addSpacing(scaledPixels(14));
    lblDocIcon = new QLabel(this);
    lblDocIcon->setObjectName(QStringLiteral("lblDocIcon"));
    lblDocIcon->setFixedSize(scaledPixels(31), scaledPixels(39));
    horizontalLayout_4->addWidget(lblDocIcon);

    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(scaledPixels(12), 0, 0, 0);
    lblDocName = new CWQLabel(this);
    lblDocName->setObjectName(QStringLiteral("lblDocName"));
    lblDocName->setFont(pointFont(this, 11.25));
    lblDocName->setFixedWidth(scaledPixels(190));
    lblDocName->m_elideMode = Qt::ElideRight;
    verticalLayout->addWidget(lblDocName);
    verticalLayout->addStretch(1);
    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(scaledPixels(6));
    lblDocSize = new QLabel(this);
    lblDocSize->setObjectName(QStringLiteral("lblDocSize"));
    // The size comes from the sender's attachment text: shown as it is, never as markup.
    lblDocSize->setTextFormat(Qt::PlainText);
    lblDocTime = new QLabel(this);
    lblDocTime->setObjectName(QStringLiteral("lblDocTime"));
    for (QLabel* label : { lblDocSize, lblDocTime }) {
        label->setFont(pointFont(this, 9));
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        horizontalLayout_3->addWidget(label);
    }
    horizontalLayout_3->addStretch(1);
    verticalLayout->addLayout(horizontalLayout_3);
    horizontalLayout_4->addLayout(verticalLayout);
    horizontalLayout_4->addStretch(1);

    auto* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->addStretch(1);
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, scaledPixels(10), 0);
    horizontalLayout_2->addStretch(1);
    lblProgessValue = new QLabel(QStringLiteral("0%"), this);
    lblProgessValue->setObjectName(QStringLiteral("lblProgessValue"));
    lblProgessValue->setFont(pointFont(this, 9));
    lblProgessValue->setFixedWidth(scaledPixels(50));
    lblProgessValue->setAlignment(Qt::AlignRight);
    horizontalLayout_2->addWidget(lblProgessValue);
    verticalLayout_2->addLayout(horizontalLayout_2);

    // Kept as a member because its right margin changes with the open button and the progress bar.
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(scaledPixels(10));
    horizontalLayout->setContentsMargins(0, 0, scaledPixels(16), 0);
    progressDocDownload = new QProgressBar(this);
    progressDocDownload->setObjectName(QStringLiteral("progressDocDownload"));
    progressDocDownload->setFixedHeight(scaledPixels(5));
    progressDocDownload->setTextVisible(false);
    progressDocDownload->setOrientation(Qt::Horizontal);
    progressDocDownload->setRange(0, kProgressSteps);
    progressDocDownload->setValue(0);
    horizontalLayout->addWidget(progressDocDownload);
    btnDocDownload = new QPushButton(tr("Download"), this);
    btnDocDownload->setObjectName(QStringLiteral("btnDocDownload"));
    btnDocDownload->setMaximumWidth(scaledPixels(80));
    btnDocSave = new QPushButton(tr("Save"), this);
    btnDocSave->setObjectName(QStringLiteral("btnDocSave"));
    for (QPushButton* button : { btnDocDownload, btnDocSave }) {
        button->setFont(pointFont(this, 9));
        button->setCursor(Qt::PointingHandCursor);
        horizontalLayout->addWidget(button);
    }
    auto* verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->addStretch(1);
    btnDocOpenFile = new QPushButton(QStringLiteral(">"), this);
    btnDocOpenFile->setObjectName(QStringLiteral("btnDocOpenFile"));
    btnDocOpenFile->setFixedSize(scaledPixels(16), scaledPixels(16));
    verticalLayout_3->addWidget(btnDocOpenFile);
    horizontalLayout->addLayout(verticalLayout_3);
    verticalLayout_2->addLayout(horizontalLayout);
    horizontalLayout_4->addLayout(verticalLayout_2);
    horizontalLayout_4->addSpacing(scaledPixels(14));
    vlMain->addLayout(horizontalLayout_4);

    vlMain->addSpacing(scaledPixels(10));
    hlineBottom = new QFrame(this);
    hlineBottom->setObjectName(QStringLiteral("hlineBottom"));
    hlineBottom->setFrameShape(QFrame::HLine);
    hlineBottom->setFrameShadow(QFrame::Plain);
    hlineBottom->setMaximumHeight(1);
    vlMain->addWidget(hlineBottom);

    // A new card is neither downloaded nor transferring; setDocumentInfo corrects this once the
    // resource is known.
    btnDocOpenFile->hide();
    lblProgessValue->hide();
    progressDocDownload->hide();

    connect(btnDocDownload, &QPushButton::clicked, this, &CWQDocumentFileWidget::onBtnDownloadDoc);
    connect(btnDocSave, &QPushButton::clicked, this, &CWQDocumentFileWidget::onBtnSaveDoc);
    connect(btnDocOpenFile, &QPushButton::clicked, this, &CWQDocumentFileWidget::onBtnOpenDocFile);
    CWQNotifyCenter* notify = CWQNotifyCenter::instance();
    // Qt drops both connections when the card is destroyed, so a late notification cannot reach a
    // deleted card.
    connect(notify, &CWQNotifyCenter::notifyRefresh, this, &CWQDocumentFileWidget::onNotifyRefresh);
    connect(notify, &CWQNotifyCenter::notifyResource, this, &CWQDocumentFileWidget::onNotifyResource);
}

CWQDocumentFileWidget::~CWQDocumentFileWidget() = default;

void CWQDocumentFileWidget::setDocumentInfo(const QString& attachmentName, qint64 sendTime,
    const QString& resId, const QString& mimeType, int sendingState)
{
    // The attachment text carries the name and the size, split at the last comma so that a name
    // may contain commas itself: "a,b.pdf,12KB" gives "a,b.pdf" and "12KB".
    m_documentName = CWQCommon::leftOfLastComma(attachmentName);
    lblDocName->setText(CWQCommon::displayFileName(m_documentName));
    lblDocSize->setText(CWQCommon::rightOfLastComma(attachmentName));
    lblDocTime->setText(CWQCommon::formatDateTime(sendTime, QStringLiteral("yyyy.MM.dd hh:mm")));
    lblDocIcon->setStyleSheet(
        QStringLiteral("border-image: url(%1);").arg(CWQCommon::fileIconPathOfName(m_documentName)));
    m_resId = resId;
    m_mimeType = mimeType;
    m_sendingState = sendingState;
    // A file already on disk takes precedence over the sending state. With state 1 and no file,
    // the card shows progress for a transfer it did not start itself, and waits for notifications
    // to move and end it.
    if (resources()->resFileExists(currentPlatId(), m_resId)) {
        m_downloaded = true;
        refreshDownloadButton();
    } else if (sendingState == 1) {
        m_transferring = true;
        refreshProgressView();
    }
}

void CWQDocumentFileWidget::refreshDownloadButton()
{
    // One button serves both stages: onBtnDownloadDoc tests the same flag to choose between
    // downloading and showing the folder.
    btnDocDownload->setText(m_downloaded ? tr("OpenDir") : tr("Download"));
    showOpenButton(m_downloaded);
}

void CWQDocumentFileWidget::showOpenButton(bool shown)
{
    btnDocOpenFile->setVisible(shown);
    // The margin stands in for the open button, which has the same width of 16, and is dropped
    // when the button is shown.
    horizontalLayout->setContentsMargins(0, 0, shown ? 0 : scaledPixels(16), 0);
}

void CWQDocumentFileWidget::refreshProgressView()
{
    lblProgessValue->setVisible(m_transferring);
    progressDocDownload->setVisible(m_transferring);
    // The margin is only removed here. showOpenButton restores it after the transfer, which is why
    // endTransfer refreshes the download button too.
    if (m_transferring)
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
    btnDocDownload->setVisible(!m_transferring);
    btnDocSave->setVisible(!m_transferring);
}

void CWQDocumentFileWidget::startDownload()
{
    // The flag, the display and the start time are set before the request, so that a notification
    // arriving at once finds the card in its transferring state.
    m_transferring = true;
    lblProgessValue->setText(QStringLiteral("0%"));
    progressDocDownload->setValue(0);
    refreshProgressView();
    m_transferStartMs = QDateTime::currentMSecsSinceEpoch();
    resources()->getResource(currentPlatId(), m_resId, CWQSettingsGlobal::instance()->getDocPath());
}

void CWQDocumentFileWidget::endTransfer()
{
    // Leaves m_downloaded as it is: completeIfPresent sets it beforehand, while after a failed
    // first download it is still false and the button offers "Download" again.
    m_transferring = false;
    refreshProgressView();
    refreshDownloadButton();
}

bool CWQDocumentFileWidget::completeIfPresent()
{
    // The file on disk decides, not the reported byte count. A card that did not ask for the
    // download is updated in the same way when another one fetched the resource.
    if (!resources()->resFileExists(currentPlatId(), m_resId))
        return false;
    m_downloaded = true;
    endTransfer();
    return true;
}

void CWQDocumentFileWidget::onBtnDownloadDoc()
{
    if (!m_downloaded) {
        startDownload();
        return;
    }
    // Made when asked: the plain copy the user can open, not an enciphered file's stored form.
    resources()->findUserCopy(currentPlatId(), m_resId, this, [](const QString& shown) {
        if (!shown.isEmpty())
            resources()->showInFolder(shown);
    });
}

void CWQDocumentFileWidget::onBtnOpenDocFile()
{
    const quint64 uPlatId = currentPlatId();
    // A missing file counts as 0, nothing opened; 2 means that the deciphered copy is still being
    // made. The file is looked up again below because the attempt to open can itself change
    // whether it exists.
    const int opening
        = resources()->resFileExists(uPlatId, m_resId) ? resources()->openResFile(uPlatId, m_resId) : 0;
    // The file went away since it was downloaded, or an enciphered one's stored form did (or
    // was damaged): fetch it again.
    if (opening == 0 && !resources()->resFileExists(uPlatId, m_resId)) {
        // Cleared before the download starts, so that a failure leaves the card offering
        // "Download" and not "OpenDir".
        m_downloaded = false;
        refreshDownloadButton();
        startDownload();
        return;
    }
    if (opening == 2) {
        // Remembers that this card asked. The button stays hidden until onNotifyResource reports
        // the deciphered copy or a failure.
        m_openWhenDeciphered = true;
        showOpenButton(false);
    }
}

void CWQDocumentFileWidget::onBtnSaveDoc()
{
    // m_saving blocks a second request until the answer comes, and m_saved blocks further ones for
    // good, although the button is enabled again after a success.
    if (m_saved || m_saving)
        return;
    m_saving = true;
    btnDocSave->setEnabled(false);
    // A request already on its way (from the picker or another card) answers this one too.
    CWQMyDocuments::instance()->createDocument(currentPlatId(), m_resId, m_documentName, m_mimeType);
}

void CWQDocumentFileWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The whole set of pressed buttons is compared, so a double click with another button held
    // down is ignored.
    if (event->buttons() != Qt::LeftButton)
        return;
    // During a first download neither branch applies, so a double click does not request the file
    // twice.
    if (m_downloaded)
        onBtnOpenDocFile();
    else if (!m_transferring)
        startDownload();
}

void CWQDocumentFileWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // Not the card's child: the card may go while the menu or the file dialog is up.
    auto* menu = new QMenu;
    // With the card as context object, the connection goes when the card does, and a menu still
    // open then triggers nothing.
    connect(menu->addAction(tr("Save As")), &QAction::triggered, this, [this] {
        CWQDeamonWidget::instance()->saveFile(
            m_documentName, true, false, this, [this](const QString& target) { saveAs(target); });
    });
    CWQAsk::popup(menu, event->globalPos());
}

void CWQDocumentFileWidget::saveAs(const QString& target)
{
    if (target.isEmpty() || m_resId.isEmpty())
        return;
    // A non-empty target marks a save as waiting. A newer choice replaces one that has not
    // finished yet.
    m_saveAsTarget = target;
    continueSaveAs();
}

// Takes the waiting save as far as it can go now and returns when it must wait. A missing file is
// downloaded first, and onNotifyResource calls this again on arrival; an enciphered one is then
// deciphered, and the save is finished from the notification that brings the copy's path.
void CWQDocumentFileWidget::continueSaveAs()
{
    if (m_saveAsTarget.isEmpty())
        return;
    const quint64 uPlatId = currentPlatId();
    if (!resources()->resFileExists(uPlatId, m_resId)) {
        // A transfer already under way will resume the save too, so no second one is started.
        if (!m_transferring)
            startDownload();
        return;
    }
    // An enciphered file is saved from its deciphered copy, which is made first.
    const QVariantMap status = resources()->encryptionStatus(uPlatId, m_resId);
    if (status.value(QStringLiteral("status")).toInt() == 1) {
        // Nothing is saved yet: the target stays set until the decipherment is reported.
        resources()->cryptResource(uPlatId, m_resId);
        return;
    }
    finishSaveAs(resources()->saveResource(uPlatId, m_resId, m_saveAsTarget));
}

void CWQDocumentFileWidget::finishSaveAs(bool ok)
{
    const QString target = m_saveAsTarget;
    // Cleared before the signal, so a slot that starts another save in response does not have its
    // new target wiped.
    m_saveAsTarget.clear();
    emit savedAs(target, ok);
    if (ok)
        return;
    CWQAsk::inform(this, tr("The file could not be saved."));
}

void CWQDocumentFileWidget::onNotifyResource(
    qulonglong uPlatId, QString resID, int statCode, QVariantMap retData)
{
    // An empty id is refused explicitly, since a card without a resource would otherwise match a
    // notification without one.
    if (uPlatId != currentPlatId() || resID != m_resId || m_resId.isEmpty())
        return;
    if (statCode != 0) {
        // A failed transfer or decipherment: the buttons come back, and whatever waited fails.
        if (m_openWhenDeciphered) {
            m_openWhenDeciphered = false;
            showOpenButton(true);
            CWQAsk::inform(this, tr("The file could not be opened"));
        }
        // A decipherment can fail with no transfer running, and the download display is then left
        // alone.
        if (m_transferring)
            endTransfer();
        if (!m_saveAsTarget.isEmpty())
            finishSaveAs(false);
        return;
    }
    // A notification without usable sizes counts as complete. Missing sizes read as 0 of 0, which
    // is complete as well, so one that carries only decFilePath gets through to the code below.
    bool complete = true;
    if (!retData.isEmpty() && retData.value(QStringLiteral("currSize")).toLongLong() >= 0) {
        qint64 curr = retData.value(QStringLiteral("currSize")).toLongLong();
        const qint64 total = retData.value(QStringLiteral("totalSize")).toLongLong();
        // Keeps the display within its range: 1500 of 1000 is shown as 100%.
        if (curr > total)
            curr = total;
        complete = curr >= total;
        if (!complete && QDateTime::currentMSecsSinceEpoch() - m_transferStartMs <= kProgressQuietMs)
            return;
        // Guards the divisions against a total of 0. For 300 of 1200 bytes the label shows 25% and
        // the bar stands at 250 of 1000; the products are 64-bit, so large files do not overflow
        // them.
        if (total > 0) {
            lblProgessValue->setText(QString::number(curr * 100 / total) + QLatin1Char('%'));
            progressDocDownload->setValue(int(curr * kProgressSteps / total));
        }
    }
    // A full count does not end the transfer by itself: while the file is not found, the card goes
    // on showing progress.
    const bool arrived = complete && completeIfPresent();
    const QString deciphered = retData.value(QStringLiteral("decFilePath")).toString();
    if (!deciphered.isEmpty()) {
        showOpenButton(true);
        // Only the card that asked opens the copy; the others merely get their button back.
        if (m_openWhenDeciphered)
            resources()->openLocalFile(deciphered);
        // Cleared after use, so a later decipherment for another purpose does not open the file
        // again.
        m_openWhenDeciphered = false;
        // A copy that did not come out whole is refused by the save, which then reports it.
        if (!m_saveAsTarget.isEmpty())
            finishSaveAs(resources()->saveResource(currentPlatId(), m_resId, m_saveAsTarget));
        return;
    }
    // Resumes a save that was waiting for the download, and returns at once if there is none.
    if (arrived)
        continueSaveAs();
}

void CWQDocumentFileWidget::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap retData)
{
    if (uPlatId != currentPlatId() || type != WQNR::NOTIFY_REFRESH_DOC_CREATE
        || retData.value(QStringLiteral("resId")).toString() != m_resId)
        return;
    // Done for success and failure alike, and also on cards that did not ask, provided they show
    // the same resource.
    m_saving = false;
    btnDocSave->setEnabled(true);
    // Status 101 is handled like success: the card counts as saved and further clicks do nothing.
    if (statCode == 0 || statCode == 101) {
        m_saved = true;
        btnDocSave->setText(tr("Allready saved"));
        btnDocSave->setStyleSheet(QStringLiteral("color:#D3D7DA;"));
    } else {
        // m_saved stays false, so the enabled button can be used to try again.
        btnDocSave->setText(tr("Failed."));
    }
}
