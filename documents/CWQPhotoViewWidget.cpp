/*
 * Fits a picture into the view, lets the user drag a square over it and emits the pixels under
 * that square. setPixmap stores the picture and layOut fits it once the view has a size; from then
 * on the mouse handlers change only m_state and the drag points, and currentSquare turns these
 * into a rectangle. m_beginPoint and m_endPoint hold the settled square, the end point one past
 * its last pixel; the move points hold a drag in progress, which the release folds into them.
 * Coordinates are the view's own until reportSelection subtracts the picture's offset.
 */
#include "documents/CWQPhotoViewWidget.h"

#include "core/CWQSettingsGlobal.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

CWQPhotoViewWidget::CWQPhotoViewWidget(QWidget* parent)
    : QWidget(parent)
{
    m_sideLength = scaledPixels(150);
    setCursor(Qt::CrossCursor);
}

CWQPhotoViewWidget::~CWQPhotoViewWidget() = default;

void CWQPhotoViewWidget::setPixmap(const QPixmap& pixmap)
{
    m_source = pixmap;
    m_laidOut = false;
    m_beginPoint = QPoint((width() - m_sideLength) / 2, (height() - m_sideLength) / 2);
    m_endPoint = m_beginPoint + QPoint(m_sideLength, m_sideLength);
    m_state = Selected;
    layOut();
    update();
    setCursor(Qt::CrossCursor);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the corners.
    setMouseTracking(true);
}

void CWQPhotoViewWidget::layOut()
{
    const int w = width();
    const int h = height();
    // Runs once per picture: a call made before the view has a size is repeated by resizeEvent,
    // and a later resize leaves the fitted picture and the square as they are.
    if (m_laidOut || m_source.isNull() || w <= 0 || h <= 0)
        return;
    const double rw = double(w) / m_source.width();
    const double rh = double(h) / m_source.height();
    // The tighter side decides. A 600x400 picture in a 300x300 view has rw 0.5 and rh 0.75, so it
    // becomes 300x200, with bounds 0 to 300 across and 50 to 250 down.
    m_picture = rh > rw ? m_source.scaledToWidth(w, Qt::SmoothTransformation)
                        : m_source.scaledToHeight(h, Qt::SmoothTransformation);
    m_sideLength = qMin(m_sideLength, qMin(m_picture.width(), m_picture.height()));
    m_beginPoint = QPoint((w - m_sideLength) / 2, (h - m_sideLength) / 2);
    m_endPoint = m_beginPoint + QPoint(m_sideLength, m_sideLength);
    m_boundLeft = (w - m_picture.width()) / 2;
    m_boundTop = (h - m_picture.height()) / 2;
    m_boundRight = w - m_boundLeft;
    m_boundBottom = h - m_boundTop;
    m_pictureOffset = QPoint(m_boundLeft, m_boundTop);
    m_laidOut = true;
    m_selectionRect = currentSquare();
    reportSelection();
}

void CWQPhotoViewWidget::reportSelection()
{
    // Halving an odd margin can put the right or bottom bound one pixel past the picture, hence
    // the intersection. copy() wants the picture's own coordinates: with an offset of (0, 50), a
    // square at (75, 75) is read from (75, 25). The crop has the fitted picture's resolution, not
    // the source's.
    const QRect inside = m_selectionRect & QRect(m_pictureOffset, m_picture.size());
    if (inside.isEmpty())
        return;
    m_selectionPixmap = m_picture.copy(inside.translated(-m_pictureOffset));
    emit changedPixmap(m_selectionPixmap);
}

void CWQPhotoViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Takes two opposite corners in either order and lays the shorter span as the side from the
// upper-left point: (100, 120) and (225, 225) span 125 by 105 and give a side of 105 at (100,
// 120).
QRect CWQPhotoViewWidget::squareFrom(const QPoint& p, const QPoint& q) const
{
    int dx = std::abs(p.x() - q.x());
    int dy = std::abs(p.y() - q.y());
    // Raising left or top to the bound does not shorten the span, so a square moved past that edge
    // keeps its size; movingRect counts on this.
    const int left = qMax(qMin(p.x(), q.x()), m_boundLeft);
    const int top = qMax(qMin(p.y(), q.y()), m_boundTop);
    if (left + dx >= m_boundRight)
        dx = m_boundRight - left;
    if (top + dy >= m_boundBottom)
        dy = m_boundBottom - top;
    // A start beyond the right or bottom bound makes the span negative, which becomes an empty
    // square here.
    const int side = qMax(0, qMin(dx, dy));
    return QRect(left, top, side, side);
}

// Not const: movingRect pulls m_moveEndPoint back to the bounds, and resizingRect marks the resize
// as done.
QRect CWQPhotoViewWidget::currentSquare()
{
    switch (m_state) {
    case Moving:
    case Moved:
        return movingRect();
    case Resizing:
    case Resized:
        return resizingRect();
    default:
        return squareFrom(m_beginPoint, m_endPoint);
    }
}

QRect CWQPhotoViewWidget::movingRect()
{
    const QRect s = squareFrom(m_beginPoint, m_endPoint);
    const QPoint d = m_moveEndPoint - m_moveBeginPoint;
    // The press lies inside the square, so the difference is its distance from the left edge and
    // the shift becomes minus s.left(). The square lands at 0, and squareFrom lifts it to the
    // bound.
    if (s.left() + d.x() < m_boundLeft)
        m_moveEndPoint.setX(std::abs(s.left() - m_moveBeginPoint.x()));
    if (s.top() + d.y() < m_boundTop)
        m_moveEndPoint.setY(std::abs(s.top() - m_moveBeginPoint.y()));
    // Here the shift is cut so that the far edge meets the bound: with right() at 224 and a bound
    // of 300, it is 75 pixels.
    if (s.right() + 1 + d.x() > m_boundRight)
        m_moveEndPoint.setX(m_boundRight - (s.right() + 1) + m_moveBeginPoint.x());
    if (s.bottom() + 1 + d.y() > m_boundBottom)
        m_moveEndPoint.setY(m_boundBottom - (s.bottom() + 1) + m_moveBeginPoint.y());
    const QPoint moved = m_moveEndPoint - m_moveBeginPoint;
    return squareFrom(m_beginPoint + moved, m_endPoint + moved);
}

QRect CWQPhotoViewWidget::resizingRect()
{
    const QRect s = squareFrom(m_beginPoint, m_endPoint);
    // The first call after the release still works out the final square. From then on the stored
    // points hold it, and the cleared drag point must not be applied to it again.
    if (m_resizeDone)
        return s;
    if (m_state == Resized)
        m_resizeDone = true;
    QPoint anchor;
    switch (m_heldHandle) {
    // The corner opposite the held one is the fixed end of the new span. The +1 is needed because
    // QRect::right() and bottom() name the last pixel inside, not the edge.
    case TopLeft:
        anchor = QPoint(s.right() + 1, s.bottom() + 1);
        break;
    case TopRight:
        anchor = QPoint(s.left(), s.bottom() + 1);
        break;
    case BottomRight:
        anchor = QPoint(s.left(), s.top());
        break;
    case BottomLeft:
        anchor = QPoint(s.right() + 1, s.top());
        break;
    case None:
        return s;
    }
    return squareFrom(anchor, m_moveEndPoint);
}

void CWQPhotoViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(m_pictureOffset, m_picture);
    // The mask covers the whole view, so drawSelection paints the selected part again on top of
    // it.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_state == NoSelection)
        return;
    m_selectionRect = currentSquare();
    drawSelection(painter);
}

void CWQPhotoViewWidget::drawSelection(QPainter& painter)
{
    const QRect inside = m_selectionRect & QRect(m_pictureOffset, m_picture.size());
    if (!inside.isEmpty())
        painter.drawPixmap(inside.topLeft(), m_picture, inside.translated(-m_pictureOffset));
    QPen frame(QColor(QStringLiteral("#425a88")), 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_selectionRect);
    const QRect& r = m_selectionRect;
    const std::array<QPoint, 4> corners
        = { r.topLeft(), QPoint(r.right(), r.top()), r.bottomRight(), QPoint(r.left(), r.bottom()) };
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    // The corners must follow the order of the Handle enum, since handleAt casts the index. The
    // hit areas are 6 by 6 pixels: a corner at (75, 75) takes 72 to 77 both ways.
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPoint c = corners[i];
        m_handleRects[i] = QRect(QPoint(c.x() - 3, c.y() - 3), QPoint(c.x() + 2, c.y() + 2));
        painter.drawEllipse(c, 3, 3);
    }
}

CWQPhotoViewWidget::Handle CWQPhotoViewWidget::handleAt(const QPoint& pos) const
{
    if (m_state == NoSelection || m_state == Selecting)
        return None;
    for (int i = 0; i < 4; ++i) {
        if (m_handleRects[size_t(i)].contains(pos))
            return Handle(i);
    }
    return None;
}

void CWQPhotoViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->pos();
        if (m_state == NoSelection) {
            m_state = Selecting;
            m_beginPoint = pos;
        }
        // Handles come first because they overlap the square; otherwise pressing the inner part of
        // a corner would start a move.
        m_heldHandle = handleAt(pos);
        if (m_heldHandle != None) {
            m_resizeDone = false;
            m_state = Resizing;
            m_moveBeginPoint = pos;
        } else if (currentSquare().contains(pos)) {
            m_state = Moving;
            m_moveBeginPoint = pos;
        }
    }
    QWidget::mousePressEvent(event);
}

void CWQPhotoViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (m_state == Selecting) {
        m_endPoint = pos;
        update();
    } else if (m_state == Moving || m_state == Resizing) {
        m_moveEndPoint = pos;
        update();
    }
    updateCursor(pos);
}

void CWQPhotoViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->pos();
        if (m_state == Selecting) {
            m_state = Selected;
            m_endPoint = pos;
        } else if (m_state == Moving) {
            m_state = Moved;
            m_moveEndPoint = pos;
        } else if (m_state == Resizing) {
            m_state = Resized;
            m_moveEndPoint = pos;
        }
        // The square settles here, not at the next paint: what is reported is what the
        // frame shows from now on, however the user let go.
        if (m_state != NoSelection) {
            m_selectionRect = currentSquare();
            if (m_state == Moved || m_state == Resized) {
                m_beginPoint = m_selectionRect.topLeft();
                // With left 75 and right() 224 the +1 keeps the span at 150; without it each drag
                // would cost a pixel.
                m_endPoint = m_selectionRect.bottomRight() + QPoint(1, 1);
                // With both move points equal, later paints in state Moved shift the square by
                // nothing.
                m_moveBeginPoint = m_moveEndPoint = QPoint();
            }
            reportSelection();
            update();
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CWQPhotoViewWidget::updateCursor(const QPoint& pos)
{
    auto handleCursor = [](Handle handle) {
        return handle == TopLeft || handle == BottomRight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    };
    switch (m_state) {
    case NoSelection:
    case Selecting:
    case Moving:
        setCursor(Qt::CrossCursor);
        break;
    case Resizing:
        // The pointer may leave the small handle during a drag, so the held one decides.
        setCursor(handleCursor(m_heldHandle));
        break;
    case Selected:
    case Moved:
    case Resized: {
        const Handle over = handleAt(pos);
        if (over != None)
            setCursor(handleCursor(over));
        else
            setCursor(m_selectionRect.contains(pos) ? Qt::CrossCursor : Qt::ArrowCursor);
        break;
    }
    }
}
