/*
 * Puts one interface between a document view and the widget that draws its picture. The base class
 * answers with neutral values and ignores its setters, so an adapter that cannot zoom or scroll
 * overrides just setDocument. The raster adapter passes calls down to its RasterImageView and
 * passes that view's signals up as its own, so a listener can connect to the adapter alone.
 */
#include "documents/imageviewer/DocumentViewAdapter.h"

#include "documents/imageviewer/RasterImageView.h"

#include <QGraphicsWidget>

namespace ImageViewer {

AbstractDocumentViewAdapter::AbstractDocumentViewAdapter() = default;

AbstractDocumentViewAdapter::~AbstractDocumentViewAdapter()
{
    // The guard is null when the widget has already been destroyed, and then nothing is scheduled.
    if (m_viewWidget)
        m_viewWidget->deleteLater();
}

bool AbstractDocumentViewAdapter::isZoomable() const
{
    return false;
}

void AbstractDocumentViewAdapter::setZoomToFit(bool) { }

bool AbstractDocumentViewAdapter::zoomToFit() const
{
    return false;
}

double AbstractDocumentViewAdapter::zoom() const
{
    return 0;
}

void AbstractDocumentViewAdapter::setZoom(double, const QPointF&) { }

double AbstractDocumentViewAdapter::fitZoom() const
{
    // A neutral factor of 1, whereas zoom() above answers 0: a caller has to ask isZoomable()
    // before it divides by the zoom.
    return 1.0;
}

QPointF AbstractDocumentViewAdapter::scrollPos() const
{
    return QPointF();
}

void AbstractDocumentViewAdapter::setScrollPos(const QPointF&) { }

EmptyAdapter::EmptyAdapter()
{
    m_viewWidget = new QGraphicsWidget;
}

void EmptyAdapter::setDocument(Document*) { }

RasterImageViewAdapter::RasterImageViewAdapter()
    : m_view(new RasterImageView)
{
    // Signals are connected to signals and re-emitted with the same arguments. A signal added to
    // the view does not come out of the adapter until it is connected here too.
    connect(m_view, &RasterImageView::zoomChanged, this, &AbstractDocumentViewAdapter::zoomChanged);
    connect(m_view, &RasterImageView::zoomToFitChanged, this, &AbstractDocumentViewAdapter::zoomToFitChanged);
    connect(m_view, &RasterImageView::zoomInRequested, this, &AbstractDocumentViewAdapter::zoomInRequested);
    connect(m_view, &RasterImageView::zoomOutRequested, this, &AbstractDocumentViewAdapter::zoomOutRequested);
    connect(m_view, &RasterImageView::scrollPosChanged, this, &AbstractDocumentViewAdapter::scrollPosChanged);
    connect(m_view, &RasterImageView::completed, this, &AbstractDocumentViewAdapter::completed);
    connect(m_view, &RasterImageView::previousImageRequested, this,
        &AbstractDocumentViewAdapter::previousImageRequested);
    connect(
        m_view, &RasterImageView::nextImageRequested, this, &AbstractDocumentViewAdapter::nextImageRequested);
    connect(m_view, &RasterImageView::toggleFullScreenRequested, this,
        &AbstractDocumentViewAdapter::toggleFullScreenRequested);
    // Both pointers name the same object. The base class deletes it through the guarded one, so
    // this class must not delete m_view itself.
    m_viewWidget = m_view;
}

RasterImageViewAdapter::~RasterImageViewAdapter() = default;

bool RasterImageViewAdapter::isZoomable() const
{
    return true;
}

void RasterImageViewAdapter::setZoomToFit(bool on)
{
    m_view->setZoomToFit(on);
}

bool RasterImageViewAdapter::zoomToFit() const
{
    return m_view->zoomToFit();
}

double RasterImageViewAdapter::zoom() const
{
    return m_view->zoom();
}

void RasterImageViewAdapter::setZoom(double zoom, const QPointF& centre)
{
    m_view->setZoom(zoom, centre, false);
}

double RasterImageViewAdapter::fitZoom() const
{
    return m_view->fitZoom();
}

void RasterImageViewAdapter::setDocument(Document* document)
{
    m_view->setDocument(document);
}

QPointF RasterImageViewAdapter::scrollPos() const
{
    return m_view->scrollPos();
}

void RasterImageViewAdapter::setScrollPos(const QPointF& pos)
{
    m_view->setScrollPos(pos);
}

} // namespace ImageViewer
