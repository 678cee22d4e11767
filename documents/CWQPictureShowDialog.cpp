/*
 * Shows the pictures of a list one at a time, decoded by a loader thread, in a window with a
 * toolbar. setResIDList and the previous and next buttons lead to loadPicture, which clears the
 * old picture and starts the loader; a preview may come first, then onImgLoaded puts up the whole
 * picture through showPicture, and fitViewContainer centres it. A download notice for the current
 * entry moves the progress bar, loads the entry again when complete, or ends in a placeholder.
 * m_loading holds back the picture tools meanwhile, and m_hasPending marks what the loader still
 * delivers as outdated.
 */
#include "documents/CWQPictureShowDialog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQImgLoaderThread.h"
#include "documents/CWQRoundProgressBar.h"
#include "documents/CWQViewerStyle.h"
#include "documents/DocumentsLog.h"
#include "documents/imageviewer/Document.h"
#include "documents/imageviewer/DocumentView.h"
#include "documents/imageviewer/DocumentViewAdapter.h"
#include "documents/imageviewer/DocumentViewContainer.h"
#include "modules/CWQBuilder.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQWidget.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton* toolButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(scaledPixels(20), scaledPixels(20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CWQPictureShowDialog::CWQPictureShowDialog()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQPictureShowDialog"));
    setMouseTracking(true);
    setSizeGripEnabled(true);
    m_lblTitle->hide();
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_lblTitle);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    body->addLayout(row);
    // QWidget::setLayout refuses a second layout, so the old one has to go first. Deleting a
    // layout leaves its widgets alive.
    delete m_frameWidget->layout();
    m_frameWidget->setLayout(body);
    m_frameWidget->setObjectName(QStringLiteral("CWQPictureShowDialogBg"));
    m_frameWidget->raise();
    setWindowTitle(tr("Image viewer"));
    CWQViewerStyle::apply(this);

    m_viewContainer = new ImageViewer::DocumentViewContainer(this);
    m_viewContainer->setStyleSheet(QStringLiteral("background:transparent;"));

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolbarWidgetPic"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setFixedSize(scaledPixels(270), scaledPixels(40));
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(scaledPixels(20), 0, scaledPixels(20), 0);
    tools->setSpacing(scaledPixels(10));
    m_toolBtnPrev = toolButton(m_toolbar, "toolBtnPrev");
    m_toolBtnNext = toolButton(m_toolbar, "toolBtnNext");
    m_btnFullScreenPic = toolButton(m_toolbar, "btnFullScreenPic");
    m_toolBtnZoomOut = toolButton(m_toolbar, "toolBtnZoomOut");
    m_toolBtnZoomIn = toolButton(m_toolbar, "toolBtnZoomIn");
    m_btnOrgPic = toolButton(m_toolbar, "btnOrgPic");
    QPushButton* rotate = toolButton(m_toolbar, "btnRotatePic");
    QPushButton* save = toolButton(m_toolbar, "btnSavePic");
    for (QPushButton* button : { m_toolBtnPrev, m_toolBtnNext, m_btnFullScreenPic, m_toolBtnZoomOut,
             m_toolBtnZoomIn, m_btnOrgPic, rotate, save })
        tools->addWidget(button);
    setFullScreenStatus(0);
    // enterEvent shows it while the pointer is over the window, and leaveEvent hides it again.
    m_toolbar->hide();
    connect(m_toolBtnPrev, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnPicturePreview_clicked);
    connect(m_toolBtnNext, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnPictureNext_clicked);
    connect(
        m_btnFullScreenPic, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnFullScreenPic_clicked);
    connect(m_toolBtnZoomOut, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnZoomOut_clicked);
    connect(m_toolBtnZoomIn, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnZoomIn_clicked);
    connect(m_btnOrgPic, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnOrgPic_clicked);
    connect(rotate, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnRotatePic_clicked);
    connect(save, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnSavePic_clicked);

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("btnPictureClose"));
    m_closeButton->setFixedSize(scaledPixels(30), scaledPixels(30));
    connect(m_closeButton, &QPushButton::clicked, this, &CWQPictureShowDialog::on_btnPictureClose_clicked);

    m_progressBar = new CWQRoundProgressBar(this);
    m_progressBar->setFixedSize(scaledPixels(50), scaledPixels(50));
    m_progressBar->setValue(0);
    m_progressBar->hide();

    m_loadingLabel = new QLabel(tr("Loading..."), this);
    m_loadingLabel->setObjectName(QStringLiteral("lblPictureLoading"));
    m_loadingLabel->setFixedSize(scaledPixels(100), scaledPixels(100));
    m_loadingLabel->hide();

    m_failureLabel = new QLabel(tr("The picture could not be downloaded."), this);
    m_failureLabel->setObjectName(QStringLiteral("lblPictureFailed"));
    m_failureLabel->setAlignment(Qt::AlignCenter);
    // Clicks and drags pass through the label to what lies under it.
    m_failureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failureLabel->setStyleSheet(
        QStringLiteral("color:#ffffff;background:rgba(0,0,0,150);padding:%1px;").arg(scaledPixels(8)));
    m_failureLabel->hide();

    m_loader = new CWQImgLoaderThread(this);
    connect(m_loader, &CWQImgLoaderThread::previewLoaded, this, &CWQPictureShowDialog::onPreviewLoaded);
    connect(m_loader, &CWQImgLoaderThread::loaded, this, &CWQPictureShowDialog::onImgLoaded);
    // Comes before the loaded picture it speaks of, from the same loader.
    connect(m_loader, &CWQImgLoaderThread::refusedAsTooLarge, this, [this] {
        // With another reference waiting, the refusal is about a picture no longer wanted, and
        // loadPicture has already cleared the flag for the next one.
        if (!m_hasPending)
            m_tooLarge = true;
    });
    // A waiting reference and a postponed failure are both dealt with only once the thread has
    // ended.
    connect(m_loader, &QThread::finished, this, &CWQPictureShowDialog::onLoaderFinished);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQPictureShowDialog::onNotifyResource);
}

CWQPictureShowDialog::~CWQPictureShowDialog()
{
    // A decode cannot be cut short, and the window's thread never waits for one: a loader
    // still running is left to end on its own and goes then. Only the exit, when no window is
    // left on screen, waits for it (CWQImgLoaderThread::waitForAll), so it never outlives
    // what it reads.
    disconnect(m_loader, nullptr, this, nullptr);
    // As a child the loader would be deleted with the window, and destroying a QThread that still
    // runs ends the program.
    m_loader->setParent(nullptr);
    connect(m_loader, &QThread::finished, m_loader, &QObject::deleteLater);
    // One that ended before the connection was made (or never ran); a second deleteLater is harmless.
    if (!m_loader->isRunning())
        m_loader->deleteLater();
}

void CWQPictureShowDialog::setResIDList(QString currResid, QStringList listResID)
{
    QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = current ? current->availableGeometry() : QRect(0, 0, 1024, 768);
    // The first opening takes 0.618 of the available screen each way and that share again as the
    // minimum: on 1920x1080 this gives 1186x667 and at least 733x412. Later openings use the place
    // kept by closeEvent.
    if (m_lastGeometry.isNull()) {
        resize(int(available.width() * 0.618), int(available.height() * 0.618));
        setMinimumSize(int(available.width() * 0.618 * 0.618), int(available.height() * 0.618 * 0.618));
    } else {
        // The old place is shifted, its size unchanged, because the screen may be another one by
        // now.
        QRect placed = m_lastGeometry;
        if (placed.left() < 0)
            placed.moveLeft(0);
        else if (placed.right() > available.right())
            placed.moveRight(available.right());
        if (placed.bottom() > available.bottom())
            placed.moveBottom(available.bottom());
        setGeometry(placed);
    }
    // An empty list only places the window: the former list stays, and nothing is loaded or
    // raised.
    if (listResID.isEmpty())
        return;
    m_resIdList = listResID;
    // indexOf gives -1 for a reference that is not in the list, which then opens at its first
    // picture.
    m_currentIndex = qMax(0, m_resIdList.indexOf(currResid));
    // The geometry has to be set before this, because startLoader hands the window's size to the
    // loader as the preview box.
    loadPicture(m_resIdList.at(m_currentIndex));
    showNormal();
    raise();
}

// Also runs for the same entry once its download is complete, so messages, path and flags are
// reset each time and describe one attempt only.
void CWQPictureShowDialog::loadPicture(const QString& reference)
{
    m_failedWhileLoading = false;
    m_downloadFailed = false;
    m_tooLarge = false;
    m_failureLabel->hide();
    m_currentPath.clear();
    m_loadingLabel->hide();
    // With three pictures, index 0 enables only next, index 1 both, and index 2 only previous.
    m_toolBtnNext->setEnabled(m_resIdList.size() > 1 && m_currentIndex < m_resIdList.size() - 1);
    m_toolBtnPrev->setEnabled(m_currentIndex != 0);
    m_viewContainer->deleteAllViews();
    // deleteAllViews has ended the view; the toolbar slots and fitViewContainer test this pointer
    // before they use it.
    m_currentView = nullptr;
    // Set before the loader starts, since onPreviewLoaded drops a preview that comes while it is
    // false.
    m_loading = true;
    m_previewShown = false;
    startLoader(reference);
    m_loadingLabel->show();
}

void CWQPictureShowDialog::startLoader(const QString& reference)
{
    // The loader's path may not change while it runs: a later reference waits its turn.
    if (m_loader->isRunning()) {
        // One place is enough: pressing next twice during a decode overwrites the first reference,
        // so the picture in between is skipped.
        m_pendingReference = reference;
        m_hasPending = true;
        return;
    }
    m_loader->setPath(reference);
    m_loader->setPreviewBox(size());
    m_loader->start();
}

void CWQPictureShowDialog::onLoaderFinished()
{
    // Taken and cleared first, so that a failure belongs to one run of the loader. It is shown
    // only if no other picture waits and this one is still unsettled.
    const bool failed = m_failedWhileLoading;
    m_failedWhileLoading = false;
    if (!m_hasPending) {
        if (failed && m_loading)
            onImgLoaded(QImage(), QString());
        return;
    }
    m_hasPending = false;
    startLoader(m_pendingReference);
}

void CWQPictureShowDialog::onPreviewLoaded(QImage preview, QString)
{
    // Dropped when another picture is wanted, when this one is already settled, or when the window
    // was closed meanwhile.
    if (m_hasPending || !m_loading || !isVisible())
        return;
    m_loadingLabel->hide();
    ImageViewer::ViewSetup setup;
    setup.valid = true;
    setup.zoomToFit = true;
    showPicture(preview, setup, true);
    // Still loading: what turns, saves or zooms by the toolbar waits for the whole picture.
    m_previewShown = true;
}

// Takes the loader's result, and is also called directly with a null image and an empty path to
// show a failure.
void CWQPictureShowDialog::onImgLoaded(QImage pixmap, QString path, ImageViewer::ImagePyramid halvedCopies)
{
    if (m_hasPending)
        return; // another picture was asked for meanwhile
    m_currentPath = path;
    m_loadingLabel->hide();
    // m_loading is left as it is for a closed window; the next opening with a list goes through
    // loadPicture, which sets the state anew.
    if (!isVisible())
        return;
    ImageViewer::ViewSetup setup;
    setup.valid = true;
    setup.zoomToFit = true;
    // A null picture is left out because its width is a divisor below, and its placeholder gets a
    // view of its own.
    const bool overPreview = m_previewShown && m_currentView && m_currentView->document() && !pixmap.isNull();
    m_previewShown = false;
    // A preview not yet handed to its image view has no zoom of its own: the picture fits.
    if (overPreview && m_currentView->adapter()->isZoomable() && !m_currentView->zoomToFit()) {
        // The same part of the picture at the same size on screen: the zoomed picture, and so
        // the scroll position in it, keeps its size.
        setup.zoomToFit = false;
        // A preview 800 wide at zoom 1.5 covers 1200 pixels on screen; a whole picture 4000 wide
        // needs zoom 1200 / 4000 = 0.3 to cover the same.
        setup.zoom = m_currentView->zoom() * m_currentView->document()->size().width() / pixmap.width();
        setup.position = m_currentView->position();
    }
    if (pixmap.isNull())
        pixmap = QImage(QStringLiteral(":/images/picview_default.png"));
    // Over a preview the view is kept, and with it the zoomChanged connection made when it was
    // created.
    showPicture(pixmap, setup, !overPreview, halvedCopies);
    m_loading = false;
    if (m_downloadFailed || m_tooLarge) {
        // A failed download is named before the size limit if both flags are set. The label takes
        // the size of its text first, because placeFailureLabel centres it by its width and
        // height.
        m_failureLabel->setText(m_downloadFailed ? tr("The picture could not be downloaded.")
                                                 : tr("The picture is too large to show."));
        m_failureLabel->adjustSize();
        placeFailureLabel();
        m_failureLabel->show();
        m_failureLabel->raise();
    }
}

void CWQPictureShowDialog::showPicture(const QImage& picture, const ImageViewer::ViewSetup& setup,
    bool newView, const ImageViewer::ImagePyramid& halvedCopies)
{
    // Each new view needs its own connection, since the former one ended with its view.
    if (newView) {
        m_viewContainer->deleteAllViews();
        m_currentView = m_viewContainer->newView();
        connect(m_currentView, &ImageViewer::DocumentView::zoomChanged, this,
            &CWQPictureShowDialog::zoomChanged1);
    }
    // Comes before the fitting, which reads the document's size and the zoom from the view.
    m_currentView->openImage(picture, setup, halvedCopies);
    fitViewContainer(true);
    m_viewContainer->update();
}

// Sizes the view area to the zoomed picture, cuts it to the window and centres it. A 4000x3000
// picture at 0.25 takes 1000x750; in a 1200x700 window the area becomes 1000x700 at (100, 0).
void CWQPictureShowDialog::fitViewContainer(bool applyZoom)
{
    if (!m_currentView) {
        // Reached when the window is resized with no picture up; the next view then has the whole
        // window to fit into.
        m_viewContainer->setGeometry(0, 0, width(), height());
        return;
    }
    if (!m_currentView->document())
        return;
    QSize size = m_currentView->document()->size();
    const double zoom = m_currentView->zoom();
    if (applyZoom && zoom > 0)
        size = QSize(qRound(size.width() * zoom), qRound(size.height() * zoom));
    size = size.boundedTo(this->size());
    m_viewContainer->setGeometry(
        (width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void CWQPictureShowDialog::zoomChanged1(double)
{
    // The area follows the zoom: going from 0.25 to 0.5 doubles its width and height until the
    // window's edges stop it.
    fitViewContainer(true);
}

void CWQPictureShowDialog::onNotifyResource(
    qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData)
{
    // The empty list is ruled out before at() is reached. Notices for another uPlatId or another
    // entry are left alone.
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId() || m_resIdList.isEmpty()
        || resID != m_resIdList.at(m_currentIndex))
        return;
    if (statCode != 0) {
        // A failed download would otherwise leave "Loading..." up for good.
        if (m_loading && !m_hasPending) {
            qCWarning(lcDocuments) << "picture download failed:" << resID << statCode;
            // Set before onImgLoaded runs, now or after the loader has ended, because the message
            // is chosen by it.
            m_downloadFailed = true;
            m_progressBar->hide();
            // A loader still resolving the reference ends first; the failure is shown then.
            if (m_loader->isRunning())
                m_failedWhileLoading = true;
            else
                onImgLoaded(QImage(), QString());
        }
        return;
    }
    const qint64 total = mapData.value(QStringLiteral("totalSize")).toLongLong();
    qint64 current = mapData.value(QStringLiteral("currSize")).toLongLong();
    if (current != 0) {
        // Held to total, so the bar stops at 100; 300 of 1200 gives 25. Without a total there is
        // nothing to divide by, and the bar is left alone.
        current = qMin(current, total);
        if (total > 0) {
            m_progressBar->show();
            m_progressBar->setValue(int(current * 100 / total));
            m_progressBar->update();
        }
    }
    // Sizes missing from mapData read as 0, and 0 >= 0 counts as complete. The entry is then
    // loaded again from the start.
    if (current >= total) {
        m_progressBar->hide();
        loadPicture(m_resIdList.at(m_currentIndex));
    }
}

void CWQPictureShowDialog::onWheelScaleChanged(double)
{
    m_btnOrgPic->setEnabled(true);
}

void CWQPictureShowDialog::on_btnOrgPic_clicked()
{
    if (m_loading || !m_currentView)
        return;
    // The area is enlarged first and the picture fitted into it afterwards: 400x300 in a 1200x700
    // window becomes 933x700 at (133, 0). In the other order the fit would be measured in the
    // smaller area.
    const QSize size = m_viewContainer->size().scaled(this->size(), Qt::KeepAspectRatio);
    m_viewContainer->setGeometry(
        (width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    m_currentView->setZoomToFit(true);
    m_btnOrgPic->setEnabled(true);
}

void CWQPictureShowDialog::setFullScreenStatus(int status)
{
    m_btnFullScreenPic->setProperty("status", status);
    // Style sheet rules that depend on a property are not evaluated again when it changes;
    // unpolishing and polishing the button applies them.
    m_btnFullScreenPic->style()->unpolish(m_btnFullScreenPic);
    m_btnFullScreenPic->style()->polish(m_btnFullScreenPic);
}

void CWQPictureShowDialog::on_btnFullScreenPic_clicked()
{
    if (m_loading)
        return;
    if (isFullScreen()) {
        setFullScreenStatus(0);
        showNormal();
    } else {
        setFullScreenStatus(1);
        showFullScreen();
    }
    // Fits the area to the size the window has now; a resize that arrives later is handled by
    // resizeEvent.
    fitViewContainer(true);
}

void CWQPictureShowDialog::on_btnRotatePic_clicked()
{
    if (m_loading || !m_currentView || !m_currentView->document())
        return;
    // While blocked, a zoom change caused by the turn does not reach zoomChanged1, so the area is
    // sized once, after the turn. The former blocking state is put back at the end, whatever it
    // was.
    const bool blocked = m_currentView->blockSignals(true);
    m_currentView->document()->applyOrientation(6);
    // The zoom stays: the area takes the turned picture at that zoom. Sized without it, the
    // area was the unzoomed picture's box, a corner of the zoomed one. A fitted picture is
    // fitted into the window in its new shape, not into the box of the old one.
    if (m_currentView->zoomToFit())
        m_viewContainer->setGeometry(rect());
    fitViewContainer(true);
    m_currentView->blockSignals(blocked);
}

void CWQPictureShowDialog::on_btnPicturePreview_clicked()
{
    // At the first picture the index stays at 0 and nothing is loaded again.
    if (m_currentIndex - 1 < 0) {
        m_currentIndex = 0;
        return;
    }
    --m_currentIndex;
    loadPicture(m_resIdList.at(m_currentIndex));
}

void CWQPictureShowDialog::on_btnPictureNext_clicked()
{
    if (m_currentIndex + 1 > m_resIdList.size() - 1) {
        // For an empty list size() - 1 is -1, and qMax keeps the index at 0.
        m_currentIndex = qMax(0, m_resIdList.size() - 1);
        return;
    }
    ++m_currentIndex;
    loadPicture(m_resIdList.at(m_currentIndex));
}

// Writes the picture the document holds, not a copy of the file at m_currentPath, and writes PNG
// whatever the target's ending.
bool CWQPictureShowDialog::savePictureAs(const QString& target)
{
    if (!m_currentView || !m_currentView->document())
        return false;
    const QImage picture = m_currentView->document()->image();
    // QSaveFile replaces the target only in commit(), so a failed save leaves an existing file as
    // it was.
    QSaveFile file(target);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        qCWarning(lcDocuments) << "picture save failed:" << target << writer.errorString();
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CWQPictureShowDialog::on_btnSavePic_clicked()
{
    // The path is empty when a failed download put up the placeholder, which is thereby kept from
    // being saved.
    if (m_loading || m_currentPath.isEmpty())
        return;
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
        + QStringLiteral("/vk_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".png");
    // The viewer may go with its group while the dialog is up: the dialog goes with it.
    CWQAsk::saveFile(this, tr("Save As"), proposed, tr("PNG (*.png)"), this, [this](const QString& target) {
        // A missing picture, a file that cannot be opened, a failed write and a failed commit all
        // arrive here as false and give the same message.
        if (!savePictureAs(target))
            CWQAsk::inform(this, tr("The picture could not be saved."));
    });
}

void CWQPictureShowDialog::on_btnPictureClose_clicked()
{
    close();
}

void CWQPictureShowDialog::on_btnZoomOut_clicked()
{
    if (!m_loading && m_currentView)
        m_currentView->zoomIn(QPointF(-1, -1));
}

void CWQPictureShowDialog::on_btnZoomIn_clicked()
{
    if (!m_loading && m_currentView)
        m_currentView->zoomOut(QPointF(-1, -1));
}

void CWQPictureShowDialog::mouseMoveEvent(QMouseEvent* event)
{
    CWQMovedDialog::mouseMoveEvent(event);
}

// A wheel turn that no child takes ends here, without the base class's handling.
void CWQPictureShowDialog::wheelEvent(QWheelEvent*) { }

void CWQPictureShowDialog::enterEvent(QEvent* event)
{
    CWQMovedDialog::enterEvent(event);
    m_toolbar->show();
    // Raised each time because the failure label may have been put on top since.
    m_toolbar->raise();
}

void CWQPictureShowDialog::leaveEvent(QEvent* event)
{
    CWQMovedDialog::leaveEvent(event);
    m_toolbar->hide();
}

void CWQPictureShowDialog::resizeEvent(QResizeEvent* event)
{
    CWQMovedDialog::resizeEvent(event);
    const double s = g_uiScale;
    const int w = width();
    const int h = height();
    // These children are in no layout, so their places are worked out at each resize. At scale 1
    // in a window 1200 wide, the 30-pixel close button goes to x = 1200 - 30 - 20 = 1150.
    m_closeButton->move(int(w - m_closeButton->width() - 20 * s), int(20 * s));
    m_toolbar->move((w - m_toolbar->width()) / 2, int(h - m_toolbar->height() - 20 * s));
    m_progressBar->move(int((w - 20 * s) * 0.5), int((h - 20 * s) * 0.5));
    m_loadingLabel->move(int((w - 50 * s) * 0.5), int((h - 50 * s) * 0.5));
    placeFailureLabel();
    fitViewContainer(true);
}

void CWQPictureShowDialog::placeFailureLabel()
{
    m_failureLabel->move((width() - m_failureLabel->width()) / 2, (height() - m_failureLabel->height()) / 2);
}

void CWQPictureShowDialog::closeEvent(QCloseEvent* event)
{
    // A loader still running is not stopped; the visibility tests in onPreviewLoaded and
    // onImgLoaded drop what it delivers to a closed window.
    m_viewContainer->deleteAllViews();
    m_currentView = nullptr;
    // Makes m_lastGeometry non-null, so the next setResIDList restores this place instead of the
    // first-time size.
    m_lastGeometry = geometry();
    CWQMovedDialog::closeEvent(event);
}
