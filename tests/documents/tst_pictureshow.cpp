// The picture viewer window: opening at the clicked picture, paging, the picture area
// around the zoomed picture, turning and saving, downloads and their progress, and loads
// that overtake each other.
#include "DocumentsTestSupport.h"

#include "core/CWQNotifyCenter.h"
#include "documents/CWQImgLoaderThread.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/CWQRoundProgressBar.h"
#include "documents/imageviewer/Document.h"
#include "documents/imageviewer/DocumentView.h"
#include "documents/imageviewer/DocumentViewContainer.h"
#include "modules/CWQBuilder.h"
#include "support/PeakMemory.h"
#include "support/PictureBombs.h"

#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DocTest;

class TestPictureShow : public QObject {
    Q_OBJECT

    QString m_folder;
    QStringList m_pictures;

    QPushButton* button(CWQPictureShowDialog& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

    // Waits until the window shows a picture and its view has completed.
    bool shown(CWQPictureShowDialog& dialog)
    {
        return VkTest::waitUntil(
            [&] {
                return !dialog.isLoading() && dialog.currentView() && dialog.currentView()->document()
                    && !dialog.currentView()->zoomSteps().isEmpty();
            },
            60000);
    }

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        m_folder = VkTest::homePath() + QStringLiteral("/pictures");
        QDir().mkpath(m_folder);
        m_pictures << writePattern(m_folder + QStringLiteral("/a.png"), 1600, 1200)
                   << QUrl::fromLocalFile(writePattern(m_folder + QStringLiteral("/b.jpg"), 300, 200, "JPEG"))
                          .toString()
                   << writePattern(m_folder + QStringLiteral("/c.png"), 200, 400);
    }

    void opensAtTheClickedPictureAndPages()
    {
        CWQPictureShowDialog dialog;
        dialog.setResIDList(m_pictures.at(1), m_pictures);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.currentIndex(), 1);
        QVERIFY(shown(dialog));
        QCOMPARE(dialog.currentPath(), m_folder + QStringLiteral("/b.jpg"));
        QVERIFY(button(dialog, "toolBtnPrev")->isEnabled());
        QVERIFY(button(dialog, "toolBtnNext")->isEnabled());
        button(dialog, "toolBtnNext")->click();
        QVERIFY(shown(dialog));
        QCOMPARE(dialog.currentIndex(), 2);
        QVERIFY(!button(dialog, "toolBtnNext")->isEnabled());
        dialog.on_btnPictureNext_clicked(); // no wrap-around
        QCOMPARE(dialog.currentIndex(), 2);
        QVERIFY(!dialog.isLoading());
        dialog.on_btnPicturePreview_clicked();
        dialog.on_btnPicturePreview_clicked(); // overtakes the first load
        QVERIFY(shown(dialog));
        QCOMPARE(dialog.currentIndex(), 0);
        QCOMPARE(dialog.currentPath(), m_pictures.at(0));
        QCOMPARE(dialog.currentView()->document()->size(), QSize(1600, 1200));
        QVERIFY(!button(dialog, "toolBtnPrev")->isEnabled());

        // A reference not in the list opens the first; a one-entry list pages nowhere.
        dialog.setResIDList(QStringLiteral("elsewhere"), { m_pictures.at(2) });
        QVERIFY(shown(dialog));
        QCOMPARE(dialog.currentIndex(), 0);
        QVERIFY(!button(dialog, "toolBtnPrev")->isEnabled());
        QVERIFY(!button(dialog, "toolBtnNext")->isEnabled());
        shot(&dialog, QStringLiteral("pictureshow-portrait"));
    }

    void firstOpeningSizeAndRestoredGeometry()
    {
        CWQPictureShowDialog dialog;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        dialog.setResIDList(QString(), {}); // an empty list sizes but does not show
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.size(), QSize(int(available.width() * 0.618), int(available.height() * 0.618)));
        QCOMPARE(dialog.minimumSize(),
            QSize(int(available.width() * 0.618 * 0.618), int(available.height() * 0.618 * 0.618)));
        dialog.setResIDList(m_pictures.at(0), m_pictures);
        QVERIFY(shown(dialog));
        dialog.move(-50, available.bottom() - 10);
        const QSize size = dialog.size();
        dialog.close();
        QVERIFY(!dialog.currentView());
        dialog.setResIDList(m_pictures.at(0), m_pictures);
        QCOMPARE(dialog.size(), size);
        QCOMPARE(dialog.geometry().left(), 0);
        QCOMPARE(dialog.geometry().bottom(), available.bottom());
    }

    void pictureAreaHugsTheZoomedPicture()
    {
        CWQPictureShowDialog dialog;
        dialog.setResIDList(m_pictures.at(0), m_pictures);
        QVERIFY(shown(dialog));
        ImageViewer::DocumentView* view = dialog.currentView();
        const QSize window = dialog.size();
        auto area = [&] { return dialog.viewContainer()->geometry(); };
        const double fit = view->zoom();
        QVERIFY(fit < 1.0);
        QCOMPARE(area().size(), QSize(qRound(1600 * fit), qRound(1200 * fit)).boundedTo(window));
        QCOMPARE(area().center().x(), dialog.rect().center().x());
        // Enlarge: the area grows to the window; reduce back; fit again.
        button(dialog, "toolBtnZoomOut")->click();
        QVERIFY(view->zoom() > fit);
        QCOMPARE(
            area().size(), QSize(qRound(1600 * view->zoom()), qRound(1200 * view->zoom())).boundedTo(window));
        button(dialog, "toolBtnZoomIn")->click();
        QVERIFY(qAbs(view->zoom() - fit) < 0.001);
        button(dialog, "toolBtnZoomOut")->click();
        button(dialog, "btnOrgPic")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->zoomToFit(), 60000);
        QVERIFY(qAbs(view->zoom() - fit) < 0.001);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&dialog, &enter);
        QVERIFY(dialog.toolbar()->isVisible());
        shot(&dialog, QStringLiteral("pictureshow-fitted"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&dialog, &leave);
        QVERIFY(!dialog.toolbar()->isVisible());
        // Full screen and back.
        button(dialog, "btnFullScreenPic")->click();
        QVERIFY(dialog.isFullScreen());
        QCOMPARE(button(dialog, "btnFullScreenPic")->property("status").toInt(), 1);
        button(dialog, "btnFullScreenPic")->click();
        QVERIFY(!dialog.isFullScreen());
        QCOMPARE(button(dialog, "btnFullScreenPic")->property("status").toInt(), 0);
    }

    void turnsAndSavesAsPngOverAnExistingFile()
    {
        CWQPictureShowDialog dialog;
        dialog.setResIDList(m_pictures.at(1), m_pictures); // a JPEG
        QVERIFY(shown(dialog));
        ImageViewer::Document* document = dialog.currentView()->document();
        const QImage first = document->image();
        for (int i = 0; i < 4; ++i)
            button(dialog, "btnRotatePic")->click();
        QCOMPARE(document->image(), first);
        button(dialog, "btnRotatePic")->click();
        QCOMPARE(document->size(), QSize(200, 300));
        QCOMPARE(dialog.viewContainer()->size(), QSize(200, 300));

        const QString target = m_folder + QStringLiteral("/saved.png");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file the user agreed to replace");
        old.close();
        QVERIFY(dialog.savePictureAs(target));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
        saved.close();
        const QImage written(target);
        QCOMPARE(written.size(), QSize(200, 300));
        QCOMPARE(written.pixelColor(written.width() - 1, 0), first.pixelColor(0, 0)); // the turned corner
        QVERIFY(!dialog.savePictureAs(m_folder + QStringLiteral("/no/such/folder/x.png")));
    }

    // A quarter turn keeps the zoom: the picture area takes the turned picture at that zoom
    // (bounded by the window) and the view shows the whole of it there, not a corner; a fitted
    // picture is fitted again into the window in its new shape.
    void turnedAfterZoomingShowsTheWholePicture_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("enlargements");
        QTest::newRow("zoomed") << 1 << 1;
        QTest::newRow("fitted") << 0 << 0;
    }

    void turnedAfterZoomingShowsTheWholePicture()
    {
        QFETCH(int, picture);
        QFETCH(int, enlargements);
        CWQPictureShowDialog dialog;
        dialog.setResIDList(m_pictures.at(picture), m_pictures);
        QVERIFY(shown(dialog));
        ImageViewer::DocumentView* view = dialog.currentView();
        for (int i = 0; i < enlargements; ++i)
            button(dialog, "toolBtnZoomOut")->click();
        const double zoom = view->zoom();
        const QSize turned = view->document()->size().transposed();
        button(dialog, "btnRotatePic")->click();
        QCOMPARE(view->document()->size(), turned);
        const QSize window = dialog.size();
        const double expectedZoom = enlargements
            ? zoom
            : qMin(1.0,
                qMin(double(window.width()) / turned.width(), double(window.height()) / turned.height()));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view->zoom() - expectedZoom) < 0.001, 60000);
        const QSize zoomed(qRound(turned.width() * view->zoom()), qRound(turned.height() * view->zoom()));
        QCOMPARE(dialog.viewContainer()->size(), zoomed.boundedTo(window));
        // The scene shows the view over the whole area.
        QCOMPARE(view->geometry().size().toSize(), dialog.viewContainer()->viewport()->size());
        shot(&dialog, QStringLiteral("pictureshow-turned-%1").arg(QLatin1String(QTest::currentDataTag())));
    }

    void downloadsFollowTheirProgress()
    {
        CWQPictureShowDialog dialog;
        const quint64 plat = CWQBuilder::instance()->getCurrentUPlatId();
        const QString resId = QStringLiteral("res-not-on-disk");
        dialog.setResIDList(resId, { resId });
        QVERIFY(dialog.isLoading());
        QVERIFY(dialog.loadingLabel()->isVisible());
        // While loading, the tools do nothing.
        for (const char* name :
            { "btnOrgPic", "btnFullScreenPic", "btnRotatePic", "toolBtnZoomOut", "btnSavePic" })
            button(dialog, name)->click();
        QVERIFY(!dialog.isFullScreen());
        auto progress = [&](int status, qint64 current, qint64 total, const QString& id) {
            CWQNotifyCenter::instance()->wqNotifyResource(plat, id, status,
                { { QStringLiteral("currSize"), current }, { QStringLiteral("totalSize"), total } });
            QCoreApplication::processEvents();
        };
        progress(0, 1500000, 3000000, QStringLiteral("another-picture"));
        QVERIFY(dialog.progressBar()->isHidden());
        progress(0, 1500000, 3000000, resId);
        QVERIFY(dialog.progressBar()->isVisible());
        QCOMPARE(dialog.progressBar()->value(), 50.0);
        // A failed download ends the wait with the default picture and says so.
        QVERIFY(dialog.failureLabel()->isHidden());
        progress(-1, 0, 0, resId);
        QVERIFY(shown(dialog));
        QVERIFY(!dialog.loadingLabel()->isVisible());
        QVERIFY(dialog.progressBar()->isHidden());
        QVERIFY(dialog.currentPath().isEmpty());
        QVERIFY(dialog.failureLabel()->isVisible());
        QCOMPARE(dialog.failureLabel()->text(), QStringLiteral("The picture could not be downloaded."));
        QVERIFY(dialog.rect().contains(dialog.failureLabel()->geometry()));
        QVERIFY(dialog.failureLabel()->width() >= dialog.failureLabel()->sizeHint().width());
        shot(&dialog, QStringLiteral("pictureshow-download-failed"));
        // A report above the total counts as complete: the load runs again.
        progress(0, 4000000, 3000000, resId);
        QVERIFY(dialog.isLoading());
        QVERIFY(dialog.progressBar()->isHidden());
        QVERIFY(dialog.failureLabel()->isHidden());
    }

    // A file that is no picture, and one whose decode would hold more than may be held (never
    // decoded: a few kilobytes would take gigabytes), show the default picture, at no cost; the
    // one past the bound says why.
    void unreadablePictureShowsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("word");
        QTest::newRow("not a picture") << QByteArray("not a picture") << QString();
        QTest::newRow("16000 x 16000")
            << PictureBombs::png(16000, 16000) << QStringLiteral("The picture is too large to show.");
        QTest::newRow("webp of 11000 x 11000")
            << PictureBombs::webp(11000, 11000) << QStringLiteral("The picture is too large to show.");
        // Their decoders would hold every coefficient of the whole, however small it is shown.
        QTest::newRow("progressive header naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000, true) << QStringLiteral("The picture is too large to show.");
        QTest::newRow("real progressive 25000 x 25000") << PictureBombs::progressiveJpeg(25000, 25000)
                                                        << QStringLiteral("The picture is too large to show.");
    }
    void unreadablePictureShowsTheDefault()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, word);
        const QString junk = m_folder + QStringLiteral("/junk%1.png").arg(content.size());
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        CWQPictureShowDialog dialog;
        const PeakMemory peak;
        dialog.setResIDList(junk, { junk });
        QVERIFY(shown(dialog));
        QVERIFY2(peak.aboveStart() < 96 * 1024 * 1024, qPrintable(QString::number(peak.aboveStart() >> 20)));
        QCOMPARE(dialog.currentView()->document()->image(),
            QImage(QStringLiteral(":/images/picview_default.png")));
        QCOMPARE(dialog.currentPath(), junk);
        QCOMPARE(dialog.failureLabel()->isVisible(), !word.isEmpty());
        if (word.isEmpty())
            return;
        QCOMPARE(dialog.failureLabel()->text(), word);
        QVERIFY(dialog.rect().contains(dialog.failureLabel()->geometry()));
        shot(&dialog, QStringLiteral("pictureshow-too-large"));
    }

    void pictureDecodedAfterClosingIsDropped()
    {
        auto dialog = std::make_unique<CWQPictureShowDialog>();
        dialog->setResIDList(m_pictures.at(0), m_pictures);
        dialog->close();
        QTest::qWait(0);
        QVERIFY(VkTest::waitUntil([&] { return !dialog->currentPath().isEmpty(); }, 60000));
        QVERIFY(!dialog->currentView());
        dialog.reset(); // a load still running ends on its own
    }

    // A picture whose file cannot be read yet (a pipe no one writes to): the viewer goes while
    // its loader is stuck, without the window's thread waiting for it; the loader goes on its
    // own once it ends.
    void viewerGoesWithoutWaitingForItsLoader()
    {
        const QString pipe = m_folder + QStringLiteral("/slow.png");
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        auto* dialog = new CWQPictureShowDialog;
        dialog->setResIDList(pipe, { pipe });
        QPointer<CWQImgLoaderThread> loader = dialog->findChild<CWQImgLoaderThread*>();
        QVERIFY(loader && loader->isRunning());
        // Once the viewer went, the writer opens the pipe, puts a picture in its place and
        // closes it, which lets the loader end; should the viewer wait for its loader, the
        // writer gives up waiting first and the case fails.
        const QString picture = writePattern(m_folder + QStringLiteral("/slow-source.png"), 40, 30);
        QSemaphore viewerGone;
        std::atomic<bool> waited { false };
        std::thread writer([&] {
            waited = !viewerGone.tryAcquire(1, VkTest::kWaitLimitMs);
            const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            ::rename(QFile::encodeName(picture).constData(), QFile::encodeName(pipe).constData());
            ::close(end);
        });
        delete dialog;
        viewerGone.release();
        writer.join();
        QVERIFY(!waited);
        QVERIFY(VkTest::waitUntil([&] { return loader.isNull(); }));
        QFile::remove(pipe);
    }

    // The exit waits for a loader that a viewer retired before it left running: it reads the
    // registry and the caches the exit removes next.
    void exitWaitsForALoaderLeftRunning()
    {
        const QString pipe = m_folder + QStringLiteral("/slow-at-exit.png");
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        auto* dialog = new CWQPictureShowDialog;
        dialog->setResIDList(pipe, { pipe });
        QPointer<CWQImgLoaderThread> loader = dialog->findChild<CWQImgLoaderThread*>();
        QVERIFY(loader && loader->isRunning());
        delete dialog;
        QVERIFY(loader && loader->isRunning());
        // The writer lets the loader end only once the exit waits for it.
        const QString picture = writePattern(m_folder + QStringLiteral("/slow-at-exit-source.png"), 40, 30);
        QSemaphore exitWaits;
        std::thread writer([&] {
            exitWaits.acquire();
            const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            ::rename(QFile::encodeName(picture).constData(), QFile::encodeName(pipe).constData());
            ::close(end);
        });
        exitWaits.release();
        CWQImgLoaderThread::waitForAll();
        const bool ended = loader && loader->isFinished();
        writer.join();
        QVERIFY(ended);
        QVERIFY(VkTest::waitUntil([&] { return loader.isNull(); }));
        QFile::remove(pipe);
    }

    void previewSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("an eighth at most") << QSize(6000, 4000) << QSize(500, 400) << QSize(750, 500);
        QTest::newRow("a quarter still as large as the fitted picture")
            << QSize(6000, 4000) << QSize(1200, 900) << QSize(1500, 1000);
        QTest::newRow("a panorama is fitted by its width")
            << QSize(6000, 1000) << QSize(900, 700) << QSize(1500, 250);
        QTest::newRow("less than halved: none") << QSize(1600, 1200) << QSize(900, 700) << QSize();
        QTest::newRow("smaller than the box: none") << QSize(300, 200) << QSize(900, 700) << QSize();
        QTest::newRow("no box: none") << QSize(6000, 4000) << QSize() << QSize();
    }
    void previewSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, preview);
        QCOMPARE(CWQImgLoaderThread::previewSize(picture, box), preview);
    }

    // A large JPEG shows a reduced copy fitted at once, while the tools wait; the whole picture
    // then takes its place in the same view, with the halved copies for the fit that the loader
    // made.
    void largeJpegShowsAReducedCopyFirst()
    {
        const QString jpeg = writePattern(m_folder + QStringLiteral("/large.jpg"), 4000, 3000, "JPEG");
        CWQPictureShowDialog dialog;
        auto* loader = dialog.findChild<CWQImgLoaderThread*>();
        QVERIFY(loader);
        QSize previewSize;
        bool loadingAtPreview = false;
        ImageViewer::DocumentView* previewView = nullptr;
        // Queued after the window's own slot: this sees the window as the preview left it.
        connect(loader, &CWQImgLoaderThread::previewLoaded, this, [&](QImage preview) {
            previewSize = preview.size();
            loadingAtPreview = dialog.isLoading();
            previewView = dialog.currentView();
        });
        ImageViewer::ImagePyramid loaderCopies;
        connect(loader, &CWQImgLoaderThread::loaded, this,
            [&](QImage, QString, ImageViewer::ImagePyramid copies) { loaderCopies = copies; });
        dialog.setResIDList(jpeg, { jpeg });
        QVERIFY(shown(dialog));
        QVERIFY(previewView);
        QVERIFY(loadingAtPreview);
        QCOMPARE(previewSize, CWQImgLoaderThread::previewSize(QSize(4000, 3000), dialog.size()));
        QCOMPARE(dialog.currentView(), previewView);
        QCOMPARE(dialog.currentView()->document()->size(), QSize(4000, 3000));
        QVERIFY(dialog.currentView()->zoomToFit());
        // The copy the fit is scaled from is the loader's, not one made again.
        ImageViewer::Document* document = dialog.currentView()->document();
        const double fit = dialog.currentView()->zoom();
        double remaining = 0;
        const qint64 loaderLevel = loaderCopies.levelFor(document->image(), fit, &remaining).cacheKey();
        QVERIFY(remaining > fit);
        QCOMPARE(
            document->halvedCopies().levelFor(document->image(), fit, &remaining).cacheKey(), loaderLevel);
        QVERIFY(dialog.viewContainer()->width() <= dialog.width());
        QVERIFY(dialog.viewContainer()->height() <= dialog.height());
        DocTest::shot(&dialog, QStringLiteral("pictureshow-large-jpeg"));
    }

    // A reduced copy zoomed by the wheel before the whole picture arrives: the whole picture
    // comes at the same size on screen and the same place.
    void wholePictureKeepsTheZoomOfTheReducedCopy()
    {
        CWQPictureShowDialog dialog;
        const QString resId = QStringLiteral("res-not-on-disk-either");
        dialog.setResIDList(resId, { resId });
        QVERIFY(dialog.isLoading());
        const QImage whole = pattern(4000, 3000);
        dialog.onPreviewLoaded(whole.scaled(1000, 750), QString());
        ImageViewer::DocumentView* view = dialog.currentView();
        QVERIFY(view);
        QVERIFY(VkTest::waitUntil([&] { return !view->zoomSteps().isEmpty(); }, 60000));
        QVERIFY(dialog.isLoading());
        QVERIFY(!dialog.loadingLabel()->isVisible());
        dialog.on_btnRotatePic_clicked(); // waits for the whole picture
        QCOMPARE(view->document()->size(), QSize(1000, 750));
        view->setZoom(1.0);
        view->setPosition(QPoint(200, 100));
        const QPoint position = view->position();
        QSignalSpy completed(view, &ImageViewer::DocumentView::completed);
        dialog.onImgLoaded(whole, QStringLiteral("whole.png"));
        QVERIFY(!dialog.isLoading());
        QVERIFY(completed.wait(60000));
        QCOMPARE(dialog.currentView(), view);
        QCOMPARE(view->document()->size(), QSize(4000, 3000));
        QVERIFY(!view->zoomToFit());
        QCOMPARE(view->zoom(), 0.25);
        QCOMPARE(view->position(), position);
    }
};

VK_TEST_MAIN(TestPictureShow)
#include "tst_pictureshow.moc"
