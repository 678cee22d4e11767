// The image view: orientation of the document, the scaler's pieces, the raster view's zoom,
// fit, scrolling and buffer, and the document view's zoom policy and container layout.
#include "DocumentsTestSupport.h"

#include "documents/imageviewer/Document.h"
#include "documents/imageviewer/DocumentView.h"
#include "documents/imageviewer/DocumentViewAdapter.h"
#include "documents/imageviewer/DocumentViewContainer.h"
#include "documents/imageviewer/ImageScaler.h"
#include "documents/imageviewer/RasterImageView.h"

#include "support/VkTest.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QPointer>

using namespace ImageViewer;

namespace {

// A raster view of the given size in a scene, holding a picture of the given size.
struct RasterRig {
    QGraphicsScene scene;
    // Not deleted here: addItem hands the view over to the scene, which deletes it when the rig
    // goes.
    RasterImageView* view = new RasterImageView;

    // The view gets its size before its document, so the first fit is worked out for viewSize and
    // the rig is ready to be checked without running the event loop.
    RasterRig(QSize viewSize, QSize picture, QImage::Format format = QImage::Format_RGB32)
    {
        scene.addItem(view);
        view->setGeometry(QRectF(QPointF(), viewSize));
        QImage image = DocTest::pattern(picture.width(), picture.height()).convertToFormat(format);
        view->setDocument(new Document(image));
    }

    // Sends the event to the scene and not to the view, so it takes the usual way through the
    // scene, which finds the item by the scene position. That is why the position is given in both
    // coordinate systems.
    void sendMouse(QEvent::Type type, Qt::MouseButton button, QPointF pos)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(button);
        // buttons() means those still held after the event, so a release of the single button
        // reports none.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
        event.setPos(pos);
        event.setScenePos(view->mapToScene(pos));
        QCoreApplication::sendEvent(&scene, &event);
    }
};

// Turns each entry into text such as "fit(true)" or "zoom(0.2)". An invalid variant becomes an
// empty string, which gives "scroll()" for a signal logged without a value.
QStringList signalNames(const QList<QPair<QString, QVariant>>& log)
{
    QStringList names;
    for (const auto& entry : log)
        names << entry.first + QLatin1Char('(') + entry.second.toString() + QLatin1Char(')');
    return names;
}

} // namespace

class TestImageViewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DocTest::loadSettings(); }

    // Each row lists the codes applied one after another, the size that results and the place
    // where the marked corner ends up. A quarter turn clockwise makes 400 x 300 into 300 x 400 and
    // moves the corner from (0, 0) to the top right, (299, 0).
    void orientationTurnsTheImage_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("greenCorner"); // where the marked top-left corner went
        QTest::newRow("none") << QList<int> { 1 } << QSize(400, 300) << QPoint(0, 0);
        // Codes outside 1 to 8 leave the picture as it is.
        QTest::newRow("unknown 0") << QList<int> { 0 } << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("unknown 9") << QList<int> { 9 } << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("quarter") << QList<int> { 6 } << QSize(300, 400) << QPoint(299, 0);
        QTest::newRow("half") << QList<int> { 3 } << QSize(400, 300) << QPoint(399, 299);
        QTest::newRow("three quarters") << QList<int> { 8 } << QSize(300, 400) << QPoint(0, 399);
        QTest::newRow("full turn") << QList<int> { 6, 6, 6, 6 } << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("mirror twice") << QList<int> { 2, 2 } << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("mirror") << QList<int> { 2 } << QSize(400, 300) << QPoint(399, 0);
        // Transposing keeps the top-left corner in place, so only the swapped size tells this row
        // from an unchanged picture.
        QTest::newRow("transpose") << QList<int> { 5 } << QSize(300, 400) << QPoint(0, 0);
        QTest::newRow("transverse") << QList<int> { 7 } << QSize(300, 400) << QPoint(299, 399);
    }
    void orientationTurnsTheImage()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QSize, size);
        QFETCH(QPoint, greenCorner);
        const QImage first = DocTest::pattern(400, 300);
        Document document(first);
        QCOMPARE(document.size(), QSize(400, 300));
        QSignalSpy updated(&document, &Document::imageRectUpdated);
        for (int code : codes)
            document.applyOrientation(code);
        // One signal is due for each code, even for one that changes nothing: the rows with 0 and
        // 9 expect a count of 1.
        QCOMPARE(updated.count(), codes.size());
        // The reported rectangle covers the whole picture in its new size, not in the size before
        // the turn.
        QCOMPARE(updated.last().first().toRect(), QRect(QPoint(), size));
        QCOMPARE(document.size(), size);
        QCOMPARE(document.image().size(), size);
        QCOMPARE(document.image().pixelColor(greenCorner), QColor(Qt::green));
        // True for the rows that end where they began: no turn, unknown codes, four quarter turns
        // and two mirrorings. There every pixel has to match, not just the corner.
        if (size == first.size() && greenCorner.isNull())
            QCOMPARE(document.image(), first);
    }

    // The rectangles are in zoomed coordinates: at 0.5 the 1000 x 800 picture covers 500 x 400. A
    // smooth piece comes with a margin of one pixel on each side that has picture left, so a 100 x
    // 100 request at (100, 50) returns 102 x 102 at (99, 49).
    void scalerCutsPieces_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("size");
        QTest::newRow("half, smooth")
            << 0.5 << true << QRect(100, 50, 100, 100) << QPoint(99, 49) << QSize(102, 102);
        QTest::newRow("half, fast") << 0.5 << false << QRect(100, 50, 100, 100) << QPoint(100, 50)
                                    << QSize(100, 100);
        // A piece is made of whole picture pixels. 100 zoomed pixels at zoom 3 touch 34 of them,
        // and 34 * 3 gives 102.
        QTest::newRow("three, fast") << 3.0 << false << QRect(0, 0, 100, 100) << QPoint(0, 0)
                                     << QSize(102, 102);
        // So near to 1 the pixels are copied unscaled, and even the smooth mode adds no margin.
        QTest::newRow("near one copies")
            << 1.0005 << true << QRect(10, 20, 30, 40) << QPoint(10, 20) << QSize(30, 40);
        QTest::newRow("corner: no left or top margin")
            << 0.5 << true << QRect(0, 0, 50, 50) << QPoint(0, 0) << QSize(51, 51);
        // The request ends at (500, 400), the edge of the zoomed picture, so the margin is added
        // at the left and top only: 50 + 1 = 51.
        QTest::newRow("last column and row: no right or bottom margin")
            << 0.5 << true << QRect(450, 350, 50, 50) << QPoint(449, 349) << QSize(51, 51);
        // The zoomed picture ends at x 500, so nothing is left of a request that starts at 600.
        // The empty size says that no piece is expected.
        QTest::newRow("outside the picture") << 0.5 << true << QRect(600, 0, 50, 50) << QPoint() << QSize();
    }
    void scalerCutsPieces()
    {
        QFETCH(double, zoom);
        QFETCH(bool, smooth);
        QFETCH(QRect, rect);
        QFETCH(QPoint, at);
        QFETCH(QSize, size);
        Document document(DocTest::pattern(1000, 800));
        ImageScaler scaler;
        QSignalSpy pieces(&scaler, &ImageScaler::scaledRect);
        scaler.setDocument(&document);
        scaler.setZoom(zoom);
        scaler.setScalingMode(smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaler.requestRegion(QRegion(rect));
        // Has to return here: with no piece recorded, reading pieces[0] below would be out of
        // range.
        if (size.isEmpty()) {
            QCOMPARE(pieces.count(), 0);
            return;
        }
        QCOMPARE(pieces.count(), 1);
        // The signal carries the left and top position of the piece, followed by its image.
        QCOMPARE(QPoint(pieces[0][0].toInt(), pieces[0][1].toInt()), at);
        QCOMPARE(pieces[0][2].value<QImage>().size(), size);
    }

    // A large reduction shows the picture as it is now: its colours where they are, and a picture
    // turned since the last reduction is not drawn from copies of the old one.
    void reductionsFollowThePicture()
    {
        QImage image(1600, 800, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The temporary painter is destroyed at the end of the statement, so the painting is
        // finished before the image goes into the document.
        QPainter(&image).fillRect(0, 0, 800, 800, Qt::red);
        Document document(image);
        ImageScaler scaler;
        QSignalSpy pieces(&scaler, &ImageScaler::scaledRect);
        scaler.setDocument(&document);
        // An eighth turns 1600 x 800 into 200 x 100, so the request below asks for the whole
        // reduced picture and the two colours meet at x 100.
        scaler.setZoom(0.125);
        scaler.setScalingMode(Qt::SmoothTransformation);
        scaler.requestRegion(QRegion(0, 0, 200, 100));
        QCOMPARE(pieces.count(), 1);
        // Taking the entry out of the spy lets the second request be checked for a count of 1
        // again.
        QImage piece = pieces.takeFirst().at(2).value<QImage>();
        // One pixel less than asked for is accepted in each direction.
        QVERIFY(piece.width() >= 199 && piece.height() >= 99);
        // Both probes stay 90 pixels away from the border between the colours, where smoothing
        // would mix them.
        QCOMPARE(piece.pixelColor(10, 50), QColor(Qt::red));
        QCOMPARE(piece.pixelColor(190, 50), QColor(Qt::blue));

        document.applyOrientation(6); // a quarter turn clockwise: the red half goes to the top
        // The document, zoom and scaler are the same as before and setDocument is not called
        // again, so the scaler itself has to notice the turn. The turned picture measures 100 x
        // 200 at this zoom.
        scaler.requestRegion(QRegion(0, 0, 100, 200));
        QCOMPARE(pieces.count(), 1);
        piece = pieces.takeFirst().at(2).value<QImage>();
        QVERIFY(piece.width() >= 99 && piece.height() >= 199);
        QCOMPARE(piece.pixelColor(50, 10), QColor(Qt::red));
        QCOMPARE(piece.pixelColor(50, 190), QColor(Qt::blue));
    }

    // Each of the first three requests lacks exactly one thing, the document, a zoom above 0 or a
    // region, and must pass without a piece. One count after them covers all three.
    void scalerNeedsDocumentZoomAndRegion()
    {
        Document document(DocTest::pattern(100, 100));
        ImageScaler scaler;
        QSignalSpy pieces(&scaler, &ImageScaler::scaledRect);
        scaler.setZoom(2);
        scaler.requestRegion(QRegion(0, 0, 10, 10)); // no document
        scaler.setDocument(&document);
        scaler.setZoom(0);
        scaler.requestRegion(QRegion(0, 0, 10, 10)); // zoom 0
        scaler.setZoom(2);
        scaler.requestRegion(QRegion()); // empty
        QCOMPARE(pieces.count(), 0);
        // Three separate squares, so one request has to yield a piece for each rectangle of the
        // region.
        const QRegion three = QRegion(0, 0, 10, 10) + QRegion(40, 40, 10, 10) + QRegion(80, 0, 10, 10);
        scaler.requestRegion(three);
        QCOMPARE(pieces.count(), three.rectCount());
        int i = 0;
        // Iterating the region gives its rectangles by rows, so (80, 0) comes before (40, 40)
        // although it was added later. The pieces must come in that order. At zoom 2 the corners
        // lie on whole picture pixels, so a piece starts exactly where its rectangle does.
        for (const QRect& r : three) {
            QCOMPARE(QPoint(pieces[i][0].toInt(), pieces[i][1].toInt()), r.topLeft());
            ++i;
        }
    }

    // The view is 800 x 600. The fit is the smaller of the two ratios but at most 1: 1000 x 500
    // gives 0.8 and 1.2, so 0.8. The picture is then 800 x 400, and half of the 200 rows left over
    // makes the offset (0, 100).
    void rasterViewFits_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("fit");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("large") << QSize(4000, 3000) << 0.2 << QPointF(0, 0);
        QTest::newRow("small is not enlarged") << QSize(400, 300) << 1.0 << QPointF(200, 150);
        QTest::newRow("wide") << QSize(1000, 500) << 0.8 << QPointF(0, 100);
    }
    void rasterViewFits()
    {
        QFETCH(QSize, picture);
        QFETCH(double, fit);
        QFETCH(QPointF, offset);
        RasterRig rig(QSize(800, 600), picture);
        QCOMPARE(rig.view->fitZoom(), fit);
        QCOMPARE(rig.view->zoom(), fit);
        QCOMPARE(rig.view->centringOffset(), offset);
        QCOMPARE(rig.view->scrollPos(), QPointF(0, 0));
        // The buffer is as large as the visible picture, not as the view: 800 x 400 for the wide
        // picture.
        QCOMPARE(rig.view->frontBuffer().size(), (QSizeF(picture) * fit).toSize());
        // The buffer holds the picture: its middle pixel is the picture's middle pixel.
        const QImage buffer = rig.view->frontBuffer().toImage();
        const QImage image = DocTest::pattern(picture.width(), picture.height());
        // Both images are read at 37 percent of their width and height. For the large picture this
        // compares (1480, 1110) with (296, 222) in the 800 x 600 buffer, the same spot at a fifth
        // of the size.
        const QColor expected = image.pixelColor(image.width() * 37 / 100, image.height() * 37 / 100);
        const QColor got = buffer.pixelColor(buffer.width() * 37 / 100, buffer.height() * 37 / 100);
        // Scaling blends neighbouring pixels, so red and blue may differ by up to 11 steps.
        QVERIFY2(qAbs(got.red() - expected.red()) < 12 && qAbs(got.blue() - expected.blue()) < 12,
            qPrintable(got.name() + QLatin1Char(' ') + expected.name()));
    }

    void rasterViewZoomsAroundTheCentre()
    {
        RasterRig rig(QSize(800, 600), QSize(4000, 3000));
        QSignalSpy scrolled(rig.view, &AbstractImageView::scrollPosChanged);
        QSignalSpy zoomed(rig.view, &AbstractImageView::zoomChanged);
        rig.view->setZoom(1.0);
        // At the fit of 0.2 the view's centre (400, 300) lies over picture point (2000, 1500). To
        // keep it there at zoom 1 the view scrolls to (2000 - 400, 1500 - 300).
        QCOMPARE(rig.view->scrollPos(), QPointF(1600, 1200));
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(zoomed.count(), 1);
        rig.view->setZoom(1.0); // same zoom, not forced
        QCOMPARE(zoomed.count(), 1);
        // The last argument forces the change, so the signal comes although the zoom is already 1.
        rig.view->setZoom(1.0, QPointF(-1, -1), true);
        QCOMPARE(zoomed.count(), 2);
        // Positions are held inside the picture: x stops at 4000 - 800 = 3200 and y at 0.
        rig.view->setScrollPos(QPointF(5000, -20));
        QCOMPARE(rig.view->scrollPos(), QPointF(3200, 0));
        // Zooming around a point keeps the picture point under it.
        rig.view->setScrollPos(QPointF(1000, 1000));
        const QPointF under = (rig.view->scrollPos() + QPointF(100, 200)) / rig.view->zoom();
        // The picture point (1100, 1200) sits under (100, 200). At zoom 2 it lies at (2200, 2400),
        // so the scroll position has to become (2100, 2200).
        rig.view->setZoom(2.0, QPointF(100, 200));
        QCOMPARE((rig.view->scrollPos() + QPointF(100, 200)) / rig.view->zoom(), under);
    }

    void middleClickTogglesFit()
    {
        RasterRig rig(QSize(800, 600), QSize(4000, 3000));
        // One log takes all three signals because their order is checked as well; separate spies
        // would only give the counts.
        QList<QPair<QString, QVariant>> log;
        connect(rig.view, &AbstractImageView::zoomToFitChanged, this,
            [&](bool on) { log << qMakePair(QStringLiteral("fit"), QVariant(on)); });
        connect(rig.view, &AbstractImageView::zoomChanged, this,
            [&](double z) { log << qMakePair(QStringLiteral("zoom"), QVariant(z)); });
        connect(rig.view, &AbstractImageView::scrollPosChanged, this,
            [&] { log << qMakePair(QStringLiteral("scroll"), QVariant()); });
        rig.sendMouse(QEvent::GraphicsSceneMousePress, Qt::MiddleButton, QPointF(400, 300));
        // Leaving the fit is announced first, and the zoom comes last, when the new scroll
        // position is already known.
        QCOMPARE(signalNames(log), QStringList({ "fit(false)", "scroll()", "zoom(1)" }));
        log.clear();
        rig.sendMouse(QEvent::GraphicsSceneMousePress, Qt::MiddleButton, QPointF(400, 300));
        // On the way back the fit is announced last, after the scroll position and the zoom have
        // changed.
        QCOMPARE(signalNames(log), QStringList({ "scroll()", "zoom(0.2)", "fit(true)" }));
        log.clear();
        // The view is fitted already, so neither zoom nor scroll position is announced again, but
        // the fit signal is still sent.
        rig.view->setZoomToFit(true);
        QCOMPARE(signalNames(log), QStringList({ "fit(true)" }));
    }

    void dragScrollsAndAsksOnlyForTheStrip()
    {
        RasterRig rig(QSize(800, 600), QSize(4000, 3000));
        // The fit is turned off before the zoom is set, so the view stands at zoom 1 with picture
        // left to scroll on every side.
        rig.view->setZoomToFit(false);
        rig.view->setZoom(1.0);
        const QPointF start = rig.view->scrollPos();
        // Created after the zoom, so the spy counts only the pieces that the drag asks for.
        QSignalSpy pieces(rig.view->scaler(), &ImageScaler::scaledRect);
        rig.sendMouse(QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(100, 100));
        QCOMPARE(rig.view->cursor().shape(), Qt::ClosedHandCursor);
        rig.sendMouse(QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(90, 100));
        rig.sendMouse(QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(90, 100));
        QCOMPARE(rig.view->cursor().shape(), Qt::OpenHandCursor);
        // The picture follows the hand: moving the pointer 10 to the left scrolls 10 to the right.
        QCOMPARE(rig.view->scrollPos(), start + QPointF(10, 0));
        QCOMPARE(pieces.count(), 1);
        const QPoint at(pieces[0][0].toInt(), pieces[0][1].toInt());
        // What was visible is shifted within the buffer, and only the uncovered strip is
        // requested: 10 x 600, starting 800 to the right of the old scroll position. At zoom 1 it
        // comes without a margin.
        QCOMPARE(at, (start + QPointF(800, 0)).toPoint());
        QCOMPARE(pieces[0][2].value<QImage>().size(), QSize(10, 600));
        // The shifted buffer shows the picture where it now stands.
        const QImage image = DocTest::pattern(4000, 3000);
        const QPoint probe(400, 300);
        // At zoom 1 with no centring offset, a view pixel shows the picture pixel at its own place
        // plus the scroll position, here (400 + 1610, 300 + 1200). An exact match proves that the
        // old content was moved by the right amount.
        QCOMPARE(rig.view->frontBuffer().toImage().pixelColor(probe),
            image.pixelColor(probe + rig.view->scrollPos().toPoint()));
    }

    void transparentPicturesShowTheCheckerboard()
    {
        QImage clear(200, 200, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QGraphicsScene scene;
        auto* view = new RasterImageView;
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 200, 200));
        view->setDocument(new Document(clear));
        const QImage buffer = view->frontBuffer().toImage();
        // The three probes catch the alternation: the shade changes from (5, 5) to (20, 5) and
        // changes back one row of squares further down at (20, 20).
        QCOMPARE(buffer.pixelColor(5, 5), QColor(192, 192, 192));
        QCOMPARE(buffer.pixelColor(20, 5), QColor(128, 128, 128));
        QCOMPARE(buffer.pixelColor(20, 20), QColor(192, 192, 192));
        // An opaque picture of the same size shows its own green corner at a place where the board
        // would be.
        RasterRig opaque(QSize(200, 200), QSize(200, 200));
        QCOMPARE(opaque.view->frontBuffer().toImage().pixelColor(5, 5), QColor(Qt::green));
    }

    void resizesOfAFittedViewRescaleOnce()
    {
        RasterRig rig(QSize(800, 600), QSize(4000, 3000));
        QSignalSpy pieces(rig.view->scaler(), &ImageScaler::scaledRect);
        for (int w : { 700, 600, 500 })
            rig.view->resize(w, 500);
        // Resizing alone must not scale anything; the work is put off until the event loop runs,
        // so three resizes cost one piece.
        QCOMPARE(pieces.count(), 0);
        QVERIFY(rig.view->rescalePending());
        QTRY_COMPARE_WITH_TIMEOUT(pieces.count(), 1, 60000);
        // The zoom follows the last size, 500 x 500: the smaller of 500 / 4000 and 500 / 3000.
        QCOMPARE(rig.view->zoom(), 500.0 / 4000);
    }

    void storedBeforeTheDocumentArrives()
    {
        QGraphicsScene scene;
        auto* view = new RasterImageView;
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 800, 600));
        QSignalSpy zoomed(view, &AbstractImageView::zoomChanged);
        QSignalSpy scrolled(view, &AbstractImageView::scrollPosChanged);
        // Without a document the three settings are only stored and no signal is sent. They must
        // take effect when the document comes, instead of the fit that would otherwise apply.
        view->setZoomToFit(false);
        view->setZoom(3.0);
        view->setScrollPos(QPointF(50, 50));
        QCOMPARE(zoomed.count(), 0);
        QCOMPARE(scrolled.count(), 0);
        view->setDocument(new Document(DocTest::pattern(400, 300)));
        QCOMPARE(view->zoom(), 3.0);
        // At zoom 3 the picture measures 1200 x 900, which leaves up to (400, 300) to scroll, so
        // the stored position is kept unchanged and needs no signal.
        QCOMPARE(view->scrollPos(), QPointF(50, 50));
        QCOMPARE(scrolled.count(), 0);
        // The zoomed picture is larger than the view, so the buffer holds just the visible 800 x
        // 600.
        QCOMPARE(view->frontBuffer().size(), QSize(800, 600));
    }

    void keysAndDoubleClicksChangeNothing()
    {
        RasterRig rig(QSize(800, 600), QSize(4000, 3000));
        // The scene hands key events to its focus item, so the view needs the focus to receive the
        // key.
        rig.view->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
        QCoreApplication::sendEvent(&rig.scene, &key);
        QVERIFY(key.isAccepted());
        // A middle press toggles the fit, but a middle double-click must not, so the view is still
        // fitted at 0.2 afterwards.
        rig.sendMouse(QEvent::GraphicsSceneMouseDoubleClick, Qt::MiddleButton, QPointF(10, 10));
        QVERIFY(rig.view->zoomToFit());
        QCOMPARE(rig.view->zoom(), 0.2);
    }

    // The list starts with the minimum zoom, goes on with those of 1/16, 1/8, 1/4 and 1/2 that lie
    // above it, and ends with the whole numbers 1 to 16. With a minimum of 0.3 just 0.5 remains of
    // the fractions.
    void zoomSteps_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QList<double>>("firstSteps");
        QList<double> wholes;
        for (int i = 1; i <= 16; ++i)
            wholes << i;
        // A 400 x 300 container: 1333 x 1000 fits at 0.3.
        QTest::newRow("fit 0.3") << QSize(1333, 1000) << (QList<double> { 0.3, 0.5 } + wholes);
        // A picture smaller than the container is not enlarged, so its minimum is 1 and no
        // fraction is listed.
        QTest::newRow("fit 1") << QSize(100, 100) << wholes;
        // 400 / 6400 and 300 / 4800 are both 0.0625. The minimum equals a fraction of the list
        // here and must appear once, not twice.
        QTest::newRow("fit 1/16") << QSize(6400, 4800)
                                  << (QList<double> { 0.0625, 0.125, 0.25, 0.5 } + wholes);
        // The fit would be 400 / 1000000 = 0.0004, which is raised to 0.001.
        QTest::newRow("fit below 0.001")
            << QSize(1000000, 1) << (QList<double> { 0.001, 0.0625, 0.125, 0.25, 0.5 } + wholes);
    }
    void zoomSteps()
    {
        QFETCH(QSize, picture);
        QFETCH(QList<double>, firstSteps);
        DocumentViewContainer container;
        container.resize(400, 300);
        container.show();
        DocumentView* view = container.newView();
        QSignalSpy minimum(view, &DocumentView::minimumZoomChanged);
        QSignalSpy completed(view, &DocumentView::completed);
        ViewSetup setup;
        setup.valid = true;
        // The pixels are left unset, since only the size of the picture decides the steps.
        view->openImage(QImage(picture, QImage::Format_RGB32), setup);
        // wait() notices only signals sent while it runs, so the count also accepts a completion
        // that came earlier.
        QVERIFY(completed.wait(60000) || completed.count() == 1);
        const QList<double> steps = view->zoomSteps();
        QCOMPARE(steps.size(), firstSteps.size());
        for (int i = 0; i < steps.size(); ++i)
            QVERIFY2(qAbs(steps[i] - firstSteps[i]) < 1e-3, qPrintable(QString::number(steps[i])));
        QVERIFY(qAbs(minimum.last().first().toDouble() - firstSteps.first()) < 1e-3);
    }

    void zoomPolicy()
    {
        DocumentViewContainer container;
        container.resize(400, 300);
        container.show();
        DocumentView* view = container.newView();
        QSignalSpy completed(view, &DocumentView::completed);
        ViewSetup setup;
        setup.valid = true;
        view->openImage(QImage(1333, 1000, QImage::Format_RGB32), setup);
        QVERIFY(completed.wait(60000));
        QVERIFY(view->zoomToFit());
        // Setting a zoom by hand ends the fit.
        view->setZoom(0.9995);
        QVERIFY(!view->zoomToFit());
        view->zoomIn();
        // 0.9995 is taken as 1, so the next step is 2. Otherwise zooming in would stop at 1 with
        // no visible change, and zooming out from 1.0005 would do the same.
        QCOMPARE(view->zoom(), 2.0);
        view->setZoom(1.0005);
        view->zoomOut();
        QCOMPARE(view->zoom(), 0.5);
        view->setZoom(40);
        // The largest zoom is 16; larger values are cut to it, and zooming in from there stays
        // there.
        QCOMPARE(view->zoom(), 16.0);
        view->zoomIn();
        QCOMPARE(view->zoom(), 16.0);
        view->setZoom(0);
        // A zoom of 0 is raised to the minimum, which is the fit of 0.3 for this picture, and
        // zooming out cannot go below it.
        QCOMPARE(view->zoom(), view->minimumZoom());
        view->zoomOut();
        QCOMPARE(view->zoom(), view->minimumZoom());
        view->setZoomToFit(false); // not fitting: the zoom stays
        QCOMPARE(view->zoom(), view->minimumZoom());
        view->setZoomToFit(true);
        view->setZoomToFit(false);
        // Leaving the fit goes to the actual size. This differs from the call before, which found
        // the view not fitted and kept the zoom.
        QCOMPARE(view->zoom(), 1.0);
        view->setZoomToFit(true);
        view->zoomActualSize();
        QCOMPARE(view->zoom(), 1.0);
        QVERIFY(!view->zoomToFit());
        // The wheel zooms at the pointer: away from the user in, 0 out.
        QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
        wheel.setDelta(120);
        wheel.setPos(QPointF(10, 10));
        // The event is given straight to the view, so no item has to be found under the pointer.
        view->scene()->sendEvent(view, &wheel);
        QCOMPARE(view->zoom(), 2.0);
        wheel.setDelta(0);
        view->scene()->sendEvent(view, &wheel);
        // A delta of 0 counts as zooming out, one step from 2 back to 1.
        QCOMPARE(view->zoom(), 1.0);
    }

    void setupBelowTheMinimumIsRaised()
    {
        DocumentViewContainer container;
        container.resize(400, 300);
        container.show();
        DocumentView* view = container.newView();
        QSignalSpy completed(view, &DocumentView::completed);
        ViewSetup setup;
        setup.valid = true;
        setup.zoomToFit = false;
        // Below the minimum: 800 x 600 in a 400 x 300 container fits at 0.5, and the stored zoom
        // has to be raised to that.
        setup.zoom = 0.2;
        view->openImage(DocTest::pattern(800, 600), setup); // fits at 0.5
        QVERIFY(completed.wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(view->zoom(), 0.5, 60000);
        // The same picture again changes nothing.
        Document* first = view->document();
        // The image is equal to the one shown, so the document object must stay the same one, and
        // the empty setup must not alter the view.
        view->openImage(DocTest::pattern(800, 600), ViewSetup());
        QCOMPARE(view->document(), first);
    }

    void openingTwiceOrDeletingBeforeTheHandOver()
    {
        DocumentViewContainer container;
        container.resize(400, 300);
        container.show();
        DocumentView* view = container.newView();
        ViewSetup setup;
        setup.valid = true;
        view->openImage(DocTest::pattern(300, 200), setup);
        // QPointer turns null when the object is deleted, which lets the test see the end of a
        // document it does not own.
        QPointer<Document> first = view->document();
        // Comes before the event loop has run, so the image view has not yet received the first
        // document, and the view has to delete that one itself.
        view->openImage(DocTest::pattern(200, 300), setup);
        QVERIFY(!first); // replaced before anyone took it
        // Created after both calls to openImage, so the completion has to come later, from the
        // event loop, for the wait to succeed.
        QSignalSpy completed(view, &DocumentView::completed);
        QVERIFY(completed.wait(60000));
        QCOMPARE(view->document()->size(), QSize(200, 300));
        auto* raster = qobject_cast<RasterImageViewAdapter*>(view->adapter());
        QVERIFY(raster);
        // The view and its raster view must hold the same, second document after the hand-over.
        QCOMPARE(raster->rasterView()->document(), view->document());

        DocumentView* second = container.newView();
        second->openImage(DocTest::pattern(50, 50), setup);
        QPointer<Document> orphan = second->document();
        container.deleteAllViews();
        // The document goes together with its view although nothing had taken it over yet.
        QVERIFY(!orphan);
        QCOMPARE(container.viewCount(), 0);
        QCoreApplication::processEvents(); // the queued hand-over finds no view
    }

    // The container is 600 high. Up to three views stand in one row, four make 2 x 2, five use 3
    // columns and 2 rows, and seven use 3 x 3. Cell sizes are rounded down: 1001 over two columns
    // gives 500, and one pixel is left over.
    void containerLaysOutAGrid_data()
    {
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("cell");
        QTest::newRow("one") << 1 << 900 << QSize(900, 600);
        QTest::newRow("two, odd width") << 2 << 1001 << QSize(500, 600);
        QTest::newRow("three in a row") << 3 << 900 << QSize(300, 600);
        QTest::newRow("four in two rows") << 4 << 900 << QSize(450, 300);
        QTest::newRow("five") << 5 << 900 << QSize(300, 300);
        QTest::newRow("seven") << 7 << 900 << QSize(300, 200);
    }
    void containerLaysOutAGrid()
    {
        QFETCH(int, views);
        QFETCH(int, width);
        QFETCH(QSize, cell);
        DocumentViewContainer container;
        container.resize(width, 600);
        container.show();
        QList<DocumentView*> made;
        for (int i = 0; i < views; ++i)
            made << container.newView();
        // The views are checked after the last one made has become fully opaque, which takes
        // running the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(made.last()->opacity(), 1.0, 60000);
        // Equal positions fall together in the set, so its size matches the number of views only
        // if no two views share a cell.
        QSet<QPair<int, int>> cells;
        for (DocumentView* view : made) {
            QCOMPARE(view->size().toSize(), cell);
            cells.insert({ int(view->pos().x()), int(view->pos().y()) });
            // The right edge may not pass the container: in the odd case the second cell ends at
            // 1000 of 1001.
            QVERIFY(view->pos().x() + cell.width() <= width);
        }
        QCOMPARE(cells.size(), views);
    }
};

VK_TEST_MAIN(TestImageViewer)
#include "tst_imageviewer.moc"
