/*
 * Keeps a picture's zoom, centring and scroll position consistent while the view is resized,
 * dragged or zoomed, and leaves drawing to subclasses through the handle hooks. Changes go through
 * setZoom, updateCentring and updateScrollPos, which compare, store, then notify. A resize either
 * follows the fit zoom or re-clamps the current position. Until a document is set, zoom and scroll
 * position are only stored, without clamping or signals.
 */
#include "documents/imageviewer/AbstractImageView.h"

#include "documents/imageviewer/Document.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include <cmath>

namespace ImageViewer {

namespace {
constexpr double kEpsilon = 1e-12;

bool differs(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) > kEpsilon || std::abs(a.y() - b.y()) > kEpsilon;
}
} // namespace

// The view owns document through this raw pointer; setDocument and the destructor delete it. A
// null dragAnchor stands for no drag, which is what updateCursor tests.
struct AbstractImageView::Private {
    Document* document = nullptr;
    double zoom = 1.0;
    bool zoomToFit = true;
    QPointF centringOffset;
    QPointF scrollPos;
    QPointF dragAnchor;
};

AbstractImageView::AbstractImageView(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , d(new Private)
{
    setFocusPolicy(Qt::WheelFocus);
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    updateCursor();
}

AbstractImageView::~AbstractImageView()
{
    delete d->document;
}

Document* AbstractImageView::document() const
{
    return d->document;
}

double AbstractImageView::zoom() const
{
    return d->zoom;
}

bool AbstractImageView::zoomToFit() const
{
    return d->zoomToFit;
}

QPointF AbstractImageView::scrollPos() const
{
    return d->scrollPos;
}

QPointF AbstractImageView::centringOffset() const
{
    return d->centringOffset;
}

QSizeF AbstractImageView::documentSize() const
{
    return d->document ? QSizeF(d->document->size()) : QSizeF(-1, -1);
}

// Never enlarges: a 2000x1000 picture in an 800x600 view gives min(0.4, 0.6) = 0.4, while a
// 200x100 one gives 1.0. An empty or absent picture also gives 1.0, which avoids dividing by zero.
double AbstractImageView::fitZoom() const
{
    const QSizeF size = documentSize();
    if (size.width() <= 0 || size.height() <= 0)
        return 1.0;
    const QSizeF view = boundingRect().size();
    return qMin(qMin(view.width() / size.width(), view.height() / size.height()), 1.0);
}

QSizeF AbstractImageView::visibleAreaSize() const
{
    if (!d->document)
        return QSizeF(-1, -1);
    const QSizeF size = documentSize() * d->zoom;
    const QSizeF view = boundingRect().size();
    return QSizeF(qMin(size.width(), view.width()), qMin(size.height(), view.height()));
}

void AbstractImageView::updateCentring(bool withHook)
{
    const QSizeF zoomed = documentSize() * d->zoom;
    const QSizeF view = boundingRect().size();
    // Half the spare room on each axis: a 500-wide zoomed picture in an 800-wide view gets 150,
    // and one wider than the view gets 0.
    const QPointF candidate(
        qMax(0.0, (view.width() - zoomed.width()) / 2), qMax(0.0, (view.height() - zoomed.height()) / 2));
    if (!differs(candidate, d->centringOffset))
        return;
    d->centringOffset = candidate;
    if (withHook)
        handleCentringChange();
}

void AbstractImageView::updateScrollPos(const QPointF& pos, bool withHook)
{
    if (!d->document) {
        d->scrollPos = pos;
        return;
    }
    const QSizeF zoomed = documentSize() * d->zoom;
    const QSizeF view = boundingRect().size();
    // With 1000 zoomed in a view of 400, x stays within 0 to 600. With 300 zoomed the upper limit
    // is -100, so the outer qMax must come last to give 0.
    const QPointF clamped(qMax(0.0, qMin(pos.x(), zoomed.width() - view.width())),
        qMax(0.0, qMin(pos.y(), zoomed.height() - view.height())));
    if (!differs(clamped, d->scrollPos))
        return;
    const QPointF old = d->scrollPos;
    d->scrollPos = clamped;
    if (withHook)
        handleScrollPosChange(old);
    emit scrollPosChanged();
}

void AbstractImageView::setScrollPos(const QPointF& pos)
{
    updateScrollPos(pos, true);
}

void AbstractImageView::setZoom(double zoom, const QPointF& centre, bool force)
{
    if (!d->document) {
        d->zoom = zoom;
        return;
    }
    if (!force && qFuzzyCompare(zoom, d->zoom))
        return;
    const double old = d->zoom;
    d->zoom = zoom;
    QPointF c = centre;
    if (!differs(c, QPointF(-1, -1)))
        c = boundingRect().center();
    // Keeps the picture point under c in place, so it needs the old centring offset and must
    // precede updateCentring. With scroll 50, offset 0 and c 200, going from 0.5 to 1.0 gives (50
    // + 200) * 2 - 200 = 300.
    const QPointF next = (d->scrollPos - d->centringOffset + c) * (zoom / old) - c;
    // Both hooks are held back so that the subclass gets the single handleZoomChange, once zoom,
    // offset and position all agree.
    updateCentring(false);
    updateScrollPos(next, false);
    handleZoomChange();
    emit zoomChanged(zoom);
}

// Switching off only clears the flag and keeps the current zoom; the caller picks the next one.
void AbstractImageView::setZoomToFit(bool on)
{
    d->zoomToFit = on;
    if (on)
        setZoom(fitZoom());
    emit zoomToFitChanged(d->zoomToFit);
}

// Takes ownership and deletes the previous document. Passing the current one again must return
// early, or it would be deleted while still in use.
void AbstractImageView::setDocument(Document* document)
{
    if (document == d->document)
        return;
    delete d->document;
    d->document = document;
    applyDocument();
}

void AbstractImageView::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (d->zoomToFit) {
        const double fit = fitZoom();
        // setZoom returns early on an unchanged zoom, so the centring has to be updated here for
        // the new view size.
        if (qFuzzyCompare(fit, d->zoom))
            updateCentring(true);
        else
            setZoom(fit);
    } else {
        updateCentring(true);
        setScrollPos(d->scrollPos);
    }
}

void AbstractImageView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void AbstractImageView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

void AbstractImageView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWidget::mousePressEvent(event);
    if (event->button() == Qt::MiddleButton) {
        const bool fit = !d->zoomToFit;
        setZoomToFit(fit);
        if (!fit)
            setZoom(1.0);
        return;
    }
    d->dragAnchor = event->pos();
    updateCursor();
}

void AbstractImageView::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWidget::mouseMoveEvent(event);
    // Dragging 10 to the left adds 10 to the scroll x. The anchor then moves to the pointer, so
    // each event adds only its own step.
    const QPointF next = d->scrollPos + d->dragAnchor - event->pos();
    d->dragAnchor = event->pos();
    setScrollPos(next);
}

void AbstractImageView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWidget::mouseReleaseEvent(event);
    if (!d->dragAnchor.isNull())
        d->dragAnchor = QPointF();
    updateCursor();
}

// The base handler would call mousePressEvent, and a middle double click would then toggle the fit
// twice.
void AbstractImageView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) { }

void AbstractImageView::updateCursor()
{
    setCursor(d->dragAnchor.isNull() ? Qt::OpenHandCursor : Qt::ClosedHandCursor);
}

} // namespace ImageViewer
