/*
 * Keeps the visible part of the zoomed picture in a pixmap and paints the item from it. A change
 * of document, zoom, scroll position or size leads to a request to the scaler, whose pieces come
 * back through updateFromScaler and are drawn into the front buffer. While zoom-to-fit follows a
 * resize, the old buffer is painted stretched and the exact scaling waits for a timer.
 */
#include "documents/imageviewer/RasterImageView.h"

#include "documents/imageviewer/Document.h"
#include "documents/imageviewer/ImageScaler.h"

#include <QPainter>
#include <QTimer>

namespace ImageViewer {

namespace {

// One tile with two light squares on a diagonal, so that copies join into an even pattern. Its
// side of 32 is also the modulus used in updateFromScaler; change both together.
QPixmap makeCheckerboard()
{
    QPixmap board(32, 32);
    board.fill(QColor(128, 128, 128));
    QPainter painter(&board);
    const QColor light(192, 192, 192);
    painter.fillRect(0, 0, 16, 16, light);
    painter.fillRect(16, 16, 16, 16, light);
    return board;
}

} // namespace

struct RasterImageView::Private {
    ImageScaler* scaler = nullptr;
    QPixmap frontBuffer;
    QPixmap backBuffer;
    QTimer* rescaleTimer = nullptr;
    QPixmap checkerboard = makeCheckerboard();
    // Set once a piece has arrived: before that there is nothing to stretch, and resizeEvent does
    // not put the scaling off.
    bool bufferPainted = false;
    bool completedSent = false;
};

RasterImageView::RasterImageView(QGraphicsItem* parent)
    : AbstractImageView(parent)
    , d(new Private)
{
    d->scaler = new ImageScaler(this);
    connect(d->scaler, &ImageScaler::scaledRect, this, &RasterImageView::updateFromScaler);
    d->rescaleTimer = new QTimer(this);
    // Each start() begins the half second anew, so a continuous resize is scaled once, after its
    // last step.
    d->rescaleTimer->setInterval(500);
    d->rescaleTimer->setSingleShot(true);
    connect(d->rescaleTimer, &QTimer::timeout, this, qOverload<>(&RasterImageView::updateBuffer));
}

RasterImageView::~RasterImageView() = default;

QPixmap RasterImageView::frontBuffer() const
{
    return d->frontBuffer;
}

ImageScaler* RasterImageView::scaler() const
{
    return d->scaler;
}

bool RasterImageView::rescalePending() const
{
    return d->rescaleTimer->isActive();
}

void RasterImageView::applyDocument()
{
    finishsetDocument();
}

void RasterImageView::finishsetDocument()
{
    Document* doc = document();
    // A default QSize is -1 x -1: a document without a size yet is left alone, and the scaler is
    // not given it.
    if (!doc || doc->size().width() < 0 || doc->size().height() < 0)
        return;
    d->scaler->setDocument(doc);
    d->scaler->doScale();
    fitBufferSize();
    updateCentring(true);
    setScrollPos(scrollPos());
    // Unique, because this method can run more than once for the same document.
    connect(doc, &Document::imageRectUpdated, this, &RasterImageView::updateImageRect, Qt::UniqueConnection);
    if (zoomToFit())
        setZoom(fitZoom(), QPointF(-1, -1), true);
    else
        updateBuffer();
    update();
}

void RasterImageView::fitBufferSize()
{
    const QSize size = visibleAreaSize().toSize();
    if (size == d->frontBuffer.size())
        return;
    if (size.width() < 0 || size.height() < 0) {
        d->frontBuffer = QPixmap();
        d->backBuffer = QPixmap();
        return;
    }
    // The old pixels are kept at the top-left corner until the scaler replaces them. Growing from
    // 800 to 1000 wide leaves the right 200 columns transparent for that time.
    d->backBuffer = QPixmap(size);
    d->backBuffer.fill(Qt::transparent);
    if (!d->frontBuffer.isNull()) {
        QPainter painter(&d->backBuffer);
        painter.drawPixmap(0, 0, d->frontBuffer);
    }
    std::swap(d->frontBuffer, d->backBuffer);
    // The spare buffer is released here; handleScrollPosChange makes a new one when it needs it.
    d->backBuffer = QPixmap();
}

void RasterImageView::updateBuffer()
{
    updateBuffer(QRegion());
}

void RasterImageView::updateBuffer(const QRegion& region)
{
    d->rescaleTimer->stop();
    d->scaler->setZoom(zoom());
    // An empty region stands for the whole visible area, not for nothing to do.
    if (region.isEmpty())
        scaleVisibleArea();
    else
        d->scaler->requestRegion(region);
}

void RasterImageView::scaleVisibleArea()
{
    const QRectF r = boundingRect();
    // Turns the item's area into coordinates of the zoomed picture. With no scroll, an offset of
    // 200 and an item 800 wide, the region starts at -200 and still covers a 400 wide picture.
    const QRectF visible(scrollPos() + r.topLeft() - centringOffset(), r.size());
    d->scaler->requestRegion(QRegion(visible.toRect()));
}

void RasterImageView::updateFromScaler(int left, int top, const QImage& image)
{
    fitBufferSize();
    // The buffer's origin lies at the scroll position: a piece at 500 with the scroll at 480 goes
    // to 20.
    const int x = int(left - scrollPos().x());
    const int y = int(top - scrollPos().y());
    d->bufferPainted = true;
    if (!d->frontBuffer.isNull()) {
        QPainter painter(&d->frontBuffer);
        const QImage whole = document() ? document()->image() : QImage();
        if (!whole.isNull() && whole.hasAlphaChannel()) {
            // Anchored to the zoomed picture, so the pattern moves with it and joins
            // across pieces.
            painter.drawTiledPixmap(
                QRect(x, y, image.width(), image.height()), d->checkerboard, QPoint(left % 32, top % 32));
            painter.drawImage(x, y, image);
        } else {
            // An opaque picture replaces the buffer's pixels; no blending with the old content is
            // needed.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(x, y, image);
        }
    }
    update();
    // The flag is not reset, so completed() is sent once in the view's life, even if further
    // documents follow.
    if (!d->completedSent) {
        d->completedSent = true;
        emit completed();
    }
}

void RasterImageView::handleZoomChange()
{
    // From a zoom of 2 upwards the picture's pixels are shown as plain blocks instead of being
    // blurred.
    d->scaler->setScalingMode(zoom() < 2.0 ? Qt::SmoothTransformation : Qt::FastTransformation);
    // While the timer runs, scaling is left to it; it reads the zoom afresh when it fires.
    if (!d->rescaleTimer->isActive())
        updateBuffer();
}

void RasterImageView::handleCentringChange()
{
    // A repaint is enough: the buffer does not contain the offset, which paint() adds.
    update();
}

void RasterImageView::handleScrollPosChange(const QPointF& oldScrollPos)
{
    const QPointF delta = scrollPos() - oldScrollPos;
    if (d->backBuffer.size() != d->frontBuffer.size())
        d->backBuffer = QPixmap(d->frontBuffer.size());
    if (!d->frontBuffer.isNull()) {
        d->backBuffer.fill(Qt::transparent);
        QPainter painter(&d->backBuffer);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // What stays in sight is moved, not scaled again. Scrolling down by 30 draws the old
        // buffer 30 higher.
        painter.drawPixmap(QPointF(-delta.x(), -delta.y()), d->frontBuffer);
    }
    std::swap(d->frontBuffer, d->backBuffer);
    const QRect visible = QRect(d->frontBuffer.rect()).translated(scrollPos().toPoint());
    // For a 600 high buffer scrolled from 0 to 30, rows 30 to 629 less 0 to 599 leave 600 to 629.
    // A shift that rounds to zero leaves an empty region, and updateBuffer then scales the whole
    // visible area.
    const QRegion exposed = QRegion(visible) - QRegion(visible.translated(-delta.toPoint()));
    updateBuffer(exposed);
    update();
}

void RasterImageView::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    // Started before the base class handles the resize, so that a zoom change made there finds the
    // timer active and does not scale at each step.
    if (zoomToFit() && d->bufferPainted)
        d->rescaleTimer->start();
    AbstractImageView::resizeEvent(event);
    if (!zoomToFit())
        updateBuffer();
}

void RasterImageView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QPointF offset = centringOffset();
    if (zoomToFit()) {
        const QSizeF size = documentSize();
        const QRect target(
            int(offset.x()), int(offset.y()), int(size.width() * zoom()), int(size.height() * zoom()));
        // Stretched to the picture's present size, so a buffer made for an earlier zoom fills the
        // right area until the timer has it scaled again.
        painter->drawPixmap(target, d->frontBuffer);
    } else {
        painter->drawPixmap(offset, d->frontBuffer);
    }
}

void RasterImageView::updateImageRect(const QRect& imageRect)
{
    // From picture pixels to item coordinates: x = 100 at zoom 0.5 with an offset of 20 and no
    // scroll gives 70. A change out of sight needs no scaling.
    const QPointF topLeft = QPointF(imageRect.topLeft()) * zoom() + centringOffset() - scrollPos();
    const QRect mapped(topLeft.toPoint(), (QSizeF(imageRect.size()) * zoom()).toSize());
    if (!mapped.intersects(boundingRect().toRect()))
        return;
    if (zoomToFit())
        setZoom(fitZoom());
    // A quarter turn changes the picture's shape at the same zoom: centre it again.
    updateCentring(true);
    setScrollPos(scrollPos());
    fitBufferSize();
    scaleVisibleArea();
    update();
}

} // namespace ImageViewer
