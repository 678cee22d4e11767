// The PDF kit wrapper's open codes and page slots, and the page view: fit and typed zoom,
// paging by keys and numbers, dragging and gliding, and the progressive render that paints
// the visible page parts without the GUI thread waiting.
#include "DocumentsTestSupport.h"
#include "PdfFixtures.h"

#include "documents/pdf/CWQPDFDocument.h"
#include "documents/pdf/CWQPDFPackView.h"
#include "documents/pdf/CWQ_PDFView.h"
#include "platform/pdf/PdfKit.h"

#include "support/VkTest.h"

#include <QKeyEvent>
#include <QMutexLocker>
#include <QScrollBar>

// Checks the PDF document wrapper on its own and then the page view built on it, using small
// documents written into the test's home folder. Most view tests get an opened view from
// openedView(), act on it through keys, mouse events or zoom calls, and read back offsets, page
// rectangles and the view bitmap. Rendering runs beside the GUI thread, so a test that looks at
// finished pixels first waits in rendered(). The page rectangles lie in scrolled document
// coordinates and the bitmap in device pixels, so reading a pixel means converting with the offset
// and the device pixel ratio.
class TestPdfView : public QObject {
    Q_OBJECT

    QString m_folder;
    // Path of the five-page document written once in initTestCase(). Its third page is landscape,
    // which makes it the widest.
    QString m_document;

    // Returns null when the window is not exposed or the opening gives a code other than 0.
    // QVERIFY returns without a value and cannot be used in here, so callers check the pointer
    // themselves.
    std::unique_ptr<CWQPDFPackView> openedView(QSize size = QSize(600, 420))
    {
        auto view = std::make_unique<CWQPDFPackView>();
        view->resize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()) || view->openDoc(m_document) != 0)
            return nullptr;
        return view;
    }

    static bool rendered(CWQPDFPackView& view)
    {
        // Painting is what asks for the missing parts, so each poll repaints before it looks. The
        // view counts as finished only with a bitmap in place, no job open and the render timer
        // stopped.
        return VkTest::waitUntil(
            [&] {
                CWQ_PDFView* pdf = view.pdfView();
                view.viewport()->repaint();
                return pdf && !pdf->viewBitmap().isNull() && pdf->unfinishedJobs() == 0
                    && !pdf->renderTimerRunning();
            },
            60000);
    }

    // Dark (text) pixels of a page as the view bitmap holds it, within the viewport.
    static int darkPixels(CWQPDFPackView& view, int page)
    {
        CWQ_PDFView* pdf = view.pdfView();
        // The bitmap has dpr pixels for each widget unit: at a ratio of 2, the point (10, 20) is
        // read at pixel (20, 40).
        const double dpr = pdf->devicePixelRatio();
        // Taking off the offset turns document coordinates into viewport ones. The intersection
        // then keeps the reads inside the bitmap when the page is partly scrolled away.
        const QRect shown = pdf->item(page)->pageRect.translated(-pdf->offset())
            & QRect(QPoint(0, 0), view.viewport()->size());
        const QImage& bitmap = pdf->viewBitmap();
        int dark = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence the <=. For a
        // page wholly out of sight the rectangle is empty, the loops do not run and the count is
        // 0.
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                dark += QColor(bitmap.pixel(int(x * dpr), int(y * dpr))).lightness() < 100;
        return dark;
    }

private slots:
    void initTestCase()
    {
        DocTest::loadSettings();
        m_folder = VkTest::homePath() + QStringLiteral("/pdf");
        QDir().mkpath(m_folder);
        m_document = PdfFixtures::writeDocument(m_folder + QStringLiteral("/five.pdf"), 5);
    }

    void openReportsCodes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("valid") << QStringLiteral("five.pdf") << QList<int> { 0 };
        QTest::newRow("missing") << QStringLiteral("absent.pdf") << QList<int> { 2 };
        QTest::newRow("text named .pdf") << QStringLiteral("text.pdf") << QList<int> { 3 };
        // Cut short, the file may be refused with one of several codes. What matters is that it
        // does not open.
        QTest::newRow("damaged") << QStringLiteral("damaged.pdf") << QList<int> { 1, 2, 3 };
        QTest::newRow("encrypted") << QStringLiteral("locked.pdf") << QList<int> { 4 };
    }
    void openReportsCodes()
    {
        QFETCH(QString, path);
        QFETCH(QList<int>, codes);
        // The bad files are written anew for each row, so a row also works when run alone.
        PdfFixtures::writeBytes(m_folder + QStringLiteral("/text.pdf"), "just some words\n");
        QFile source(m_document);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The first 300 bytes of a valid document: it begins as a PDF but breaks off before its
        // end.
        PdfFixtures::writeBytes(m_folder + QStringLiteral("/damaged.pdf"), source.read(300));
        PdfFixtures::writeEncrypted(m_folder + QStringLiteral("/locked.pdf"));
        CWQPDFDocument document;
        const int code = document.open(m_folder + QLatin1Char('/') + path);
        QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
        if (code != 0) {
            // After a failed opening the document acts as an empty one, and the view must pass on
            // the same code, keep its zoom at 100 and refuse to go to a page.
            QCOMPARE(document.pageCount(), 0);
            QVERIFY(!document.getPage(0));
            CWQPDFPackView view;
            QCOMPARE(view.openDoc(m_folder + QLatin1Char('/') + path), code);
            QCOMPARE(view.getPageCount(), 0);
            QCOMPARE(view.getZoomValue(), 100);
            QVERIFY(!view.gotoPage(1));
            return;
        }
        QCOMPARE(document.pageCount(), 5);
        // The wrapper counts pages from 0, so 0 to 4 are valid here, while the view's gotoPage()
        // counts from 1.
        QVERIFY(!document.getPage(-1));
        QVERIFY(!document.getPage(5));
        // Asking twice for a page must give the same object, not a second copy of it.
        QCOMPARE(document.getPage(2), document.getPage(2));
        QCOMPARE(document.getPage(2)->pageBox().size().toSize(), QSize(842, 595)); // landscape A4
        QCOMPARE(document.getPage(0)->pageBox().size().toSize(), QSize(595, 842));
        QVERIFY(document.close());
        // Closing again is harmless and still reports success.
        QVERIFY(document.close());
        QCOMPARE(document.pageCount(), 0);
    }

    void opensInFitWidthAndKeepsItWhenTheBoxEchoes()
    {
        auto view = std::make_unique<CWQPDFPackView>();
        view->resize(600, 420);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The spies are set up before openDoc(), because the first page number and zoom are
        // announced while the document is being opened.
        QSignalSpy pages(view.get(), &CWQPDFPackView::pageNumChanged);
        QSignalSpy zooms(view.get(), &CWQPDFPackView::zoomValueChanged);
        QCOMPARE(view->openDoc(m_document), 0);
        QCOMPARE(view->getPageCount(), 5);
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages.last().first().toInt(), 1);
        CWQ_PDFView* pdf = view->pdfView();
        QCOMPARE(pdf->zoomCode(), -1);
        QCOMPARE(pdf->offset(), QPoint(0, 0));
        // The widest page (landscape) fills the width less its margins.
        const int widest = pdf->item(2)->pageRect.width();
        // The percent is taken whole, so the page may fall a little short of the margins.
        QVERIFY(widest <= view->viewport()->width() - 32);
        // The 32 is a margin of 16 on both sides. In a viewport 600 wide that leaves 568, so the
        // page must be 551 to 568 wide.
        QVERIFY(widest >= (view->viewport()->width() - 32) * 0.97);
        QVERIFY(pdf->item(2)->pageRect.left() >= 16);
        // The space lost to the whole percent may move the page right, but by no more than that
        // space: a page 560 wide out of 568 may start anywhere from 16 to 24.
        QVERIFY(pdf->item(2)->pageRect.left() <= 16 + view->viewport()->width() - 32 - widest);
        QVERIFY(pdf->item(0)->pageRect.left() > 16); // narrower pages are centred
        QCOMPARE(zooms.last().first().toInt(), view->getZoomValue());
        // Taking this echo as a typed zoom would end fit width, and the page would no longer
        // follow the window's width.
        view->setZoomValue(view->getZoomValue()); // the zoom box echoing the percent
        QCOMPARE(pdf->zoomCode(), -1);
        // One percent more is a real change, so the code becomes the percent itself.
        view->setZoomValue(view->getZoomValue() + 1);
        QCOMPARE(pdf->zoomCode(), zooms.last().first().toInt());
        // Too large a value is cut to the highest zoom instead of being refused.
        view->setZoomValue(90000);
        QCOMPARE(view->getZoomValue(), 6400);
    }

    void everyZoomCodeGivesAUsableScale_data()
    {
        QTest::addColumn<int>("code");
        // Zero and negative values are codes, not percents; 1 is a very small percent, where page
        // sizes could round down to nothing.
        for (int code : { -4, -3, -2, -1, 0, 1, 250 })
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void everyZoomCodeGivesAUsableScale()
    {
        QFETCH(int, code);
        auto view = openedView();
        QVERIFY(view);
        // The view opens with code -1, so setting -1 straight away would change nothing. Going to
        // 100 first makes that row test a real switch; for the other codes the second call repeats
        // the first.
        view->setZoomValue(code == -1 ? 100 : code);
        view->setZoomValue(code);
        CWQ_PDFView* pdf = view->pdfView();
        QVERIFY(pdf->scale() >= 1);
        for (int i = 0; i < pdf->pageCount(); ++i)
            QVERIFY(!pdf->item(i)->pageRect.isEmpty());
        // These two codes fit whole pages, so height and width are both bounded, with one pixel
        // left for rounding.
        if (code == -3 || code == -4) {
            // The whole widest and tallest page is visible.
            QVERIFY(pdf->item(0)->pageRect.height() <= view->viewport()->height() - 32 + 1);
            QVERIFY(pdf->item(2)->pageRect.width() <= view->viewport()->width() - 32 + 1);
        }
        QVERIFY(rendered(*view));
    }

    void pagesByKeysAndNumbers()
    {
        auto view = openedView();
        QVERIFY(view);
        CWQ_PDFView* pdf = view->pdfView();
        QSignalSpy pages(view.get(), &CWQPDFPackView::pageNumChanged);
        // Pages 1 to 5 exist. A refused number must leave the offset alone.
        QVERIFY(!view->gotoPage(0));
        QVERIFY(!view->gotoPage(6));
        QCOMPARE(pdf->offset().y(), 0);
        QVERIFY(view->gotoPage(3));
        // The view goes to the top of the page's cell, not to the top of the page itself.
        QCOMPARE(pdf->offset().y(), pdf->item(2)->cellRect.top());
        QCOMPARE(pages.last().first().toInt(), 3);
        QVERIFY(view->gotoPage(5));
        // The last page cannot always reach the top of the viewport, so the offset stops at the
        // largest one allowed.
        QCOMPARE(pdf->offset().y(), qMin(pdf->item(4)->cellRect.top(), pdf->maxOffset().y()));
        // Already at or near the end, PageDown must stop there and not run past it.
        QTest::keyClick(view.get(), Qt::Key_PageDown);
        QCOMPARE(pdf->offset().y(), pdf->maxOffset().y());
        QTest::keyClick(view.get(), Qt::Key_Home);
        QCOMPARE(pdf->offset().y(), 0);
        QCOMPARE(pages.last().first().toInt(), 1);
        // An arrow key moves a fifth of the viewport's height and PageDown nine tenths. In a
        // viewport 420 high that is 84 and 378, so after both the offset is 462.
        const int line = view->viewport()->height() / 5;
        QTest::keyClick(view.get(), Qt::Key_Down);
        QCOMPARE(pdf->offset().y(), line);
        QTest::keyClick(view.get(), Qt::Key_PageDown);
        QCOMPARE(pdf->offset().y(), line + 9 * view->viewport()->height() / 10);
        QTest::keyClick(view.get(), Qt::Key_End);
        QCOMPARE(pdf->offset().y(), pdf->maxOffset().y());
        QCOMPARE(pages.last().first().toInt(), 5);
    }

    void dragsAndGlides()
    {
        auto view = openedView();
        QVERIFY(view);
        CWQ_PDFView* pdf = view->pdfView();
        QWidget* port = view->viewport();
        // A slow drag: the content follows the hand, no glide.
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
        // Built by hand so that it says plainly that the left button is held during the move. From
        // 300 up to 200 the content follows by 100.
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &move);
        QCOMPARE(pdf->offset().y(), 100);
        // Resting before the release lets the speed of the drag die away; released at once, it
        // would count as a flick.
        QTest::qWait(150);
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(!pdf->glideRunning());
        // A flick glides on and slows to a stop.
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(300, 300));
        // A short pause gives the move a measurable time, and with no rest before the release the
        // speed is still there.
        QTest::qWait(20);
        QMouseEvent flick(QEvent::MouseMove, QPointF(300, 250), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &flick);
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(300, 250));
        QVERIFY(pdf->glideRunning());
        const int released = pdf->offset().y();
        QTRY_VERIFY_WITH_TIMEOUT(!pdf->glideRunning(), 60000);
        QVERIFY(pdf->offset().y() > released);
        // The glide ends once it is slow enough, so a small speed may remain; it need not be 0.
        QVERIFY(qAbs(pdf->glideSpeed().y()) < 10);
    }

    // While a page is rendered anew it shows its last pixels, moved and scaled to where it
    // lies now, not blank paper until the worker is done.
    void aPageKeepsItsPixelsUntilTheNewRender_data()
    {
        QTest::addColumn<QString>("step");
        for (const char* step : { "zoom in", "zoom out", "scroll", "drag", "resize" })
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void aPageKeepsItsPixelsUntilTheNewRender()
    {
        QFETCH(QString, step);
        auto view = openedView(QSize(640, 480));
        QVERIFY(view);
        QVERIFY(rendered(*view));
        CWQ_PDFView* pdf = view->pdfView();
        QVERIFY(darkPixels(*view, 0) > 200);
        QWidget* port = view->viewport();
        {
            // The document's renders wait for this lock: none can arrive while the test holds it.
            QMutexLocker noRender(pdf->item(0)->page->document()->shared()->renderLock.get());
            if (step == QLatin1String("zoom in")) {
                // In whole percents, 80 becomes 100 here, and the step below takes 100 back to 80.
                view->setZoomValue(view->getZoomValue() * 5 / 4);
            } else if (step == QLatin1String("zoom out")) {
                view->setZoomValue(view->getZoomValue() * 4 / 5);
            } else if (step == QLatin1String("scroll")) {
                QTest::keyClick(view.get(), Qt::Key_Down);
            } else if (step == QLatin1String("drag")) {
                // The button stays down through the checks, so the pixels are counted in the
                // middle of a drag. It is released after the lock is gone.
                QTest::mousePress(port, Qt::LeftButton, {}, QPoint(300, 300));
                QMouseEvent move(
                    QEvent::MouseMove, QPointF(300, 260), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(port, &move);
            } else {
                view->resize(view->width() + 60, view->height());
            }
            port->repaint();
            // Open jobs show that a new render was asked for and has not arrived. The dark pixels
            // counted next can therefore only come from the earlier render.
            QVERIFY(pdf->unfinishedJobs() > 0);
            QVERIFY2(darkPixels(*view, 0) > 200, qPrintable(QString::number(darkPixels(*view, 0))));
            DocTest::shot(view.get(), QStringLiteral("pdfview-standin-") + QString(step).replace(' ', '-'));
        }
        if (step == QLatin1String("drag"))
            QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(300, 260));
        QVERIFY(rendered(*view));
    }

    void rendersTheVisibleParts()
    {
        auto view = openedView(QSize(640, 480));
        QVERIFY(view);
        QVERIFY(rendered(*view));
        CWQ_PDFView* pdf = view->pdfView();
        const double dpr = pdf->devicePixelRatio();
        const QImage bitmap = pdf->viewBitmap();
        // The bitmap covers the viewport in device pixels, not the whole document.
        QCOMPARE(bitmap.size(), view->viewport()->size() * dpr);
        QCOMPARE(bitmap.pixel(2, 2), 0xFF66696Du); // the grey around the pages
        const QRect page = pdf->item(0)->pageRect;
        // Three units inside the corner lies on the page but before its text. The offset is still
        // 0, so the rectangle needs no shift here.
        QCOMPARE(QColor(bitmap.pixel(int((page.left() + 3) * dpr), int((page.top() + 3) * dpr))),
            QColor(Qt::white));
        // The first line of text, Chinese included, is drawn in dark pixels.
        int dark = 0;
        // Only the top sixth of the page is searched, so text further down cannot make up for a
        // missing first line.
        for (int y = page.top(); y < page.top() + page.height() / 6; ++y)
            for (int x = page.left(); x < page.right(); ++x)
                dark += QColor(bitmap.pixel(int(x * dpr), int(y * dpr))).lightness() < 100;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
        DocTest::shot(view.get(), QStringLiteral("pdfview-fitwidth"));

        // Scrolling while rendering starts over for the new area; afterwards no timer runs.
        view->gotoPage(2);
        // This paint asks for the parts of page 2. Moving on at once leaves that work unfinished
        // when the parts of page 4 are wanted.
        view->viewport()->repaint();
        view->gotoPage(4);
        view->viewport()->repaint();
        // A part the worker has not handed over yet shows paper, not the grey around the pages.
        const QRect fourth = pdf->item(3)->pageRect.translated(-pdf->offset());
        const QPoint margin(int((fourth.left() + 3) * dpr), int((fourth.top() + 3) * dpr));
        QCOMPARE(QColor(pdf->viewBitmap().pixel(margin)), QColor(Qt::white));
        QVERIFY(rendered(*view));
        QVERIFY(!pdf->renderTimerRunning());
        // At twice the size the parts in view have to be rendered anew, and that must come to an
        // end as well.
        view->setZoomValue(200);
        QVERIFY(rendered(*view));
        DocTest::shot(view.get(), QStringLiteral("pdfview-200"));
    }
};

VK_TEST_MAIN(TestPdfView)
#include "tst_pdfview.moc"
