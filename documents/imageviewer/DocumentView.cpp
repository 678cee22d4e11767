/*
 * Opens pictures in two stages and turns zoom requests into bounded calls on an adapter. openImage
 * stores the new document as pending and queues finishOpenUrl, which installs a fresh raster
 * adapter and hands the document over. The adapter's signals are passed on as the view's own. When
 * the adapter reports completion, the zoom steps are rebuilt from the fit zoom, and later geometry
 * changes rebuild them again.
 */
#include "documents/imageviewer/DocumentView.h"

#include "documents/imageviewer/Document.h"
#include "documents/imageviewer/DocumentViewAdapter.h"

#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneWheelEvent>

namespace ImageViewer {

struct DocumentView::Private {
    std::unique_ptr<AbstractDocumentViewAdapter> adapter;
    QList<double> zoomSteps;
    // Does not own: it points at the pending document, and after the hand-over at the one given to
    // the adapter.
    Document* document = nullptr;
    // A document opened but not yet handed to an adapter is the view's own: a second open
    // before the hand-over replaces it, and a view deleted before it frees it.
    std::unique_ptr<Document> pending;
    // Kept from openImage because installAdapter applies it later, from the queued call.
    ViewSetup setup;
};

DocumentView::DocumentView(QGraphicsScene* scene)
    : d(new Private)
{
    setFlag(ItemIsFocusable);
    setFlag(ItemIsSelectable);
    setFlag(ItemClipsChildrenToShape);
    setOpacity(0);
    // The view must be in a scene before installAdapter, since scene event filters work only
    // between items of the same scene.
    scene->addItem(this);
    installAdapter(new EmptyAdapter);
}

DocumentView::~DocumentView()
{
    // Frees the adapter while the rest of the private data still exists, and before the base
    // destructor deletes the remaining child items.
    d->adapter.reset();
}

Document* DocumentView::document() const
{
    return d->document;
}

AbstractDocumentViewAdapter* DocumentView::adapter() const
{
    return d->adapter.get();
}

QList<double> DocumentView::zoomSteps() const
{
    return d->zoomSteps;
}

void DocumentView::openImage(const QImage& image, const ViewSetup& setup, const ImagePyramid& halvedCopies)
{
    // QImage compares contents, so opening an equal picture again changes nothing, not even the
    // setup.
    if (d->document && d->document->image() == image)
        return;
    // Has to come before pending is replaced, because d->document may be the very object that the
    // reset deletes.
    if (d->document)
        disconnect(d->document, nullptr, this, nullptr);
    d->setup = setup;
    d->pending.reset(new Document(image, halvedCopies));
    d->document = d->pending.get();
    // Invoked by name, so finishOpenUrl must remain a slot.
    QMetaObject::invokeMethod(this, "finishOpenUrl", Qt::QueuedConnection);
}

void DocumentView::finishOpenUrl()
{
    // Two opens before the event loop runs queue two calls; the first takes the latest document
    // and the second finds nothing pending.
    if (!d->pending)
        return;
    // The adapter is connected and set up before it gets the document, so a completion reported
    // from within setDocument is still heard.
    installAdapter(new RasterImageViewAdapter);
    d->adapter->setDocument(d->pending.release());
}

void DocumentView::installAdapter(AbstractDocumentViewAdapter* adapter)
{
    // Takes ownership and deletes the former adapter, which also drops its connections. The test
    // matters because resetting a unique_ptr to its own pointer would delete the object.
    if (adapter != d->adapter.get())
        d->adapter.reset(adapter);
    QGraphicsWidget* widget = adapter->viewWidget();
    widget->setParentItem(this);
    widget->setGeometry(boundingRect());
    if (adapter->isZoomable()) {
        connect(adapter, &AbstractDocumentViewAdapter::zoomChanged, this, &DocumentView::slotZoomChanged);
        connect(adapter, &AbstractDocumentViewAdapter::zoomInRequested, this,
            qOverload<const QPointF&>(&DocumentView::zoomIn));
        connect(adapter, &AbstractDocumentViewAdapter::zoomOutRequested, this,
            qOverload<const QPointF&>(&DocumentView::zoomOut));
        connect(
            adapter, &AbstractDocumentViewAdapter::zoomToFitChanged, this, &DocumentView::zoomToFitChanged);
    }
    connect(adapter, &AbstractDocumentViewAdapter::scrollPosChanged, this, &DocumentView::positionChanged);
    connect(adapter, &AbstractDocumentViewAdapter::previousImageRequested, this,
        &DocumentView::previousImageRequested);
    connect(
        adapter, &AbstractDocumentViewAdapter::nextImageRequested, this, &DocumentView::nextImageRequested);
    connect(adapter, &AbstractDocumentViewAdapter::toggleFullScreenRequested, this,
        &DocumentView::toggleFullScreenRequested);
    connect(adapter, &AbstractDocumentViewAdapter::completed, this, &DocumentView::slotCompleted);
    widget->installSceneEventFilter(this);
    // Without a valid setup the adapter keeps its own defaults. The position is counted in the
    // zoomed picture, so it is set after the zoom.
    if (d->setup.valid && adapter->isZoomable()) {
        adapter->setZoomToFit(d->setup.zoomToFit);
        if (!d->setup.zoomToFit) {
            adapter->setZoom(d->setup.zoom);
            adapter->setScrollPos(d->setup.position);
        }
    }
    // Announces the new adapter's whole state, so listeners can refresh without waiting for a
    // change.
    emit adapterChanged();
    emit positionChanged();
    if (adapter->isZoomable()) {
        if (adapter->zoomToFit())
            emit zoomToFitChanged(true);
        else
            emit zoomChanged(adapter->zoom());
    }
}

// The fit zoom, but at least 0.001 and at most 1.0.
double DocumentView::minimumZoom() const
{
    return qBound(0.001, d->adapter->fitZoom(), 1.0);
}

void DocumentView::rebuildZoomSteps()
{
    const double minimum = minimumZoom();
    d->zoomSteps.clear();
    if (minimum < 1.0)
        d->zoomSteps << minimum;
    for (int divisor = 16; divisor > 1; divisor /= 2) {
        if (1.0 / divisor > minimum)
            d->zoomSteps << 1.0 / divisor;
    }
    for (int factor = 1; factor <= int(kMaximumZoom); ++factor)
        d->zoomSteps << factor;
    emit minimumZoomChanged(minimum);
}

// Lifts a manual zoom that has fallen below the new minimum; in fit mode the zoom is left to the
// adapter.
void DocumentView::applyZoomLimits()
{
    rebuildZoomSteps();
    if (!d->adapter->zoomToFit() && d->adapter->zoom() < minimumZoom())
        d->adapter->setZoom(minimumZoom());
}

void DocumentView::slotCompleted()
{
    applyZoomLimits();
    emit completed();
}

double DocumentView::zoom() const
{
    return d->adapter->zoom();
}

bool DocumentView::zoomToFit() const
{
    return d->adapter->zoomToFit();
}

QPoint DocumentView::position() const
{
    return d->adapter->scrollPos().toPoint();
}

// Leaves fit mode first, so that a later resize does not replace the chosen zoom. With a minimum
// of 0.2, a request for 40 becomes 16 and one for 0.1 becomes 0.2.
void DocumentView::setZoomAround(double zoom, const QPointF& centre)
{
    if (d->adapter->zoomToFit())
        d->adapter->setZoomToFit(false);
    d->adapter->setZoom(qBound(minimumZoom(), zoom, kMaximumZoom), centre);
}

void DocumentView::setZoom(double zoom)
{
    setZoomAround(zoom, QPointF(-1, -1));
}

void DocumentView::setZoomToFit(bool on)
{
    if (on == d->adapter->zoomToFit())
        return;
    d->adapter->setZoomToFit(on);
    if (!on)
        d->adapter->setZoom(1.0);
}

void DocumentView::setPosition(const QPoint& pos)
{
    d->adapter->setScrollPos(QPointF(pos));
}

void DocumentView::zoomIn(const QPointF& center)
{
    const double current = d->adapter->zoom();
    for (double step : qAsConst(d->zoomSteps)) {
        // The margin of 0.001 keeps a zoom that is a rounding error below a step from choosing
        // that same step. At the highest step, or before the steps are built, nothing happens.
        if (step > current + 0.001) {
            setZoomAround(step, center);
            return;
        }
    }
}

void DocumentView::zoomIn()
{
    zoomIn(QPointF(-1, -1));
}

void DocumentView::zoomOut(const QPointF& center)
{
    const double current = d->adapter->zoom();
    for (int i = d->zoomSteps.size() - 1; i >= 0; --i) {
        if (d->zoomSteps.at(i) < current - 0.001) {
            setZoomAround(d->zoomSteps.at(i), center);
            return;
        }
    }
}

void DocumentView::zoomOut()
{
    zoomOut(QPointF(-1, -1));
}

// Needs no bounding, since the minimum zoom never exceeds 1.0. Unlike setZoomToFit(false), it also
// acts when fit is already off.
void DocumentView::zoomActualSize()
{
    if (d->adapter->zoomToFit())
        d->adapter->setZoomToFit(false);
    d->adapter->setZoom(1.0);
}

void DocumentView::slotZoomChanged(double zoom)
{
    emit zoomChanged(zoom);
}

void DocumentView::emitFocused()
{
    emit focused(this);
}

void DocumentView::slotFadeInFinished()
{
    emit fadeInFinished(this);
}

// Deletion waits for the event loop, so this can be called from a handler of the view's own
// signals.
void DocumentView::hideAndDeleteLater()
{
    hide();
    deleteLater();
}

// Sees presses meant for the adapter's widget. The signal is queued so that the press is handled
// first, and false lets the event through.
bool DocumentView::sceneEventFilter(QGraphicsItem*, QEvent* event)
{
    if (event->type() == QEvent::GraphicsSceneMousePress)
        QMetaObject::invokeMethod(this, "emitFocused", Qt::QueuedConnection);
    return false;
}

void DocumentView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier)
        return;
    emit contextMenuRequested();
}

void DocumentView::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (!d->adapter->isZoomable())
        return;
    // The adapter's widget fills the view from its origin, so the pointer position serves
    // unchanged as the zoom centre.
    if (event->delta() > 0)
        zoomIn(event->pos());
    else
        zoomOut(event->pos());
}

void DocumentView::setGeometry(const QRectF& rect)
{
    // The base call comes first because boundingRect below reads the size it stores.
    QGraphicsWidget::setGeometry(rect);
    if (!d->adapter)
        return;
    d->adapter->viewWidget()->setGeometry(boundingRect());
    // The picture may complete before the container lays the view out; the lowest zoom
    // follows the size the view ends up with.
    if (!d->zoomSteps.isEmpty())
        applyZoomLimits();
}

} // namespace ImageViewer
