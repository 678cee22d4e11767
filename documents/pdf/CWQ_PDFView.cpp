/*
 * Lays the pages out in one scrolling column and paints the visible part from a bitmap that
 * progressive renders fill. A change of zoom, offset or size sets m_needsRender; the next paint()
 * then runs startRender(), which makes a job for each page in sight, and renderPass() steps those
 * jobs. Their progress signal arms a timer for another pass while jobs are unfinished. Layout is
 * in content pixels, the offsets shift it to the viewport, and the bitmap and jobs use device
 * pixels. While m_relayoutDepth is above zero, bar changes store offsets but leave m_needsRender
 * to the caller.
 */
#include "documents/pdf/CWQ_PDFView.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/pdf/CWQPDFDocument.h"
#include "documents/pdf/CWQPDFPackView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Blank pixels on each side of a page. The 32 in the fit and layout code is this margin twice and
// has to change with it.
constexpr int kMargin = 16;
constexpr int kSliceMs = 100;

// Physical dots per inch, so 100 percent comes close to the printed size when the screen reports
// its dimensions correctly.
QPointF screenDpi()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPointF(96, 96);
    return QPointF(screen->physicalDotsPerInchX(), screen->physicalDotsPerInchY());
}

// If high is below low, the result is low.
int clampTo(int value, int low, int high)
{
    return qMax(low, qMin(value, high));
}

} // namespace

// PDF points are 1/72 inch: at 96 dots per inch and 100 percent, a page 612 points wide gives 816
// pixels. The scale loses its fraction first, so 87.6 percent counts as 87 and gives 709. A
// missing page gives an empty size.
QSize CWQ_PDFPageItem::pixelSize(float scale) const
{
    const QRectF box = page ? page->pageBox() : QRectF();
    const double s = int(scale) / 100.0;
    const QPointF dpi = screenDpi();
    return QSize(int(box.width() * s * dpi.x() / 72), int(box.height() * s * dpi.y() / 72));
}

bool CWQ_Pause::needToPauseNow()
{
    if (m_clock.elapsed() <= m_slice)
        return false;
    // Restarting with the answer gives the work that next uses this pause a full slice.
    m_clock.restart();
    return true;
}

void CWQ_Pause::restart(int sliceMs)
{
    m_slice = sliceMs;
    m_clock.restart();
}

// The renderer draws the clip and not the whole page, so its image has the clip's size and the
// matrix is already shifted to the clip's corner. A progress signal from another thread is queued
// to the view's thread, where its timers have to be started.
void CWQ_PDFRenderJob::prepare(CWQ_PDFView* view)
{
    page->parse();
    renderer.reset(
        new PdfKit::ProgressiveRender(page->document()->shared(), page->index(), matrix, clip.size()));
    QObject::connect(
        renderer.get(), &PdfKit::ProgressiveRender::progressed, view, &CWQ_PDFView::scheduleRender);
}

// Takes one job a step further: start() on the first visit, resume() while work is left. The state
// becomes 1 while unfinished, 2 when drawn and 3 when failed; the last two are final, and a new
// render needs a new job.
void CWQ_PDFRenderJob::step(CWQ_Pause* pause, QImage& target)
{
    if (state == 2 || state == 3)
        return;
    PdfKit::ProgressiveRender::Status status = renderer->status();
    if (status == PdfKit::ProgressiveRender::Ready) {
        status = renderer->start(pause);
        if (status != PdfKit::ProgressiveRender::Failed)
            paintStandIn(target);
    } else if (status == PdfKit::ProgressiveRender::ToBeContinued) {
        status = renderer->resume(pause);
    }
    if (status == PdfKit::ProgressiveRender::Done) {
        const QImage drawn = renderer->image();
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(clip.topLeft(), drawn);
        keepPixels(drawn);
    }
    switch (status) {
    case PdfKit::ProgressiveRender::Ready:
    case PdfKit::ProgressiveRender::ToBeContinued:
        state = 1;
        break;
    case PdfKit::ProgressiveRender::Done:
        state = 2;
        break;
    case PdfKit::ProgressiveRender::Failed:
        state = 3;
        break;
    }
}

void CWQ_PDFRenderJob::paintStandIn(QImage& target) const
{
    // Until the worker hands the new render over: the page's previous pixels, moved and scaled
    // to where the page lies now, on paper where there were none. Painting only paper made the
    // page flash white at every scroll, drag and zoom step.
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(clip, Qt::white);
    const QImage& old = item->lastPixels;
    if (old.isNull() || pageRect.isEmpty())
        return;
    const QRectF& area = item->lastArea;
    // lastArea holds fractions of the page, so it fits a new zoom. With left 0.25 and width 0.5, a
    // page now 1600 pixels wide at -500 puts the old pixels at -100, 800 wide.
    const QRectF placed(pageRect.left() + area.left() * pageRect.width(),
        pageRect.top() + area.top() * pageRect.height(), area.width() * pageRect.width(),
        area.height() * pageRect.height());
    const QRectF shown = placed & QRectF(clip);
    if (shown.isEmpty())
        return;
    // Only the part that lands in the clip is scaled, however far the page is zoomed in.
    const double sx = old.width() / placed.width();
    const double sy = old.height() / placed.height();
    // Continuing with those numbers, an old image 400 pixels wide has sx 0.5. A clip starting at 0
    // lies 100 pixels into the placed area, so reading starts 50 pixels into the image.
    const QRectF source((shown.left() - placed.left()) * sx, (shown.top() - placed.top()) * sy,
        shown.width() * sx, shown.height() * sy);
    painter.drawImage(shown, old, source);
}

// Saves the finished image with its place on the page as fractions. For a page 800 wide at -200
// and a clip from 0 to 400, left is 200 / 800 = 0.25 and width is 0.5.
void CWQ_PDFRenderJob::keepPixels(const QImage& drawn)
{
    if (drawn.isNull() || pageRect.isEmpty())
        return;
    item->lastPixels = drawn;
    item->lastArea = QRectF((clip.left() - pageRect.left()) / double(pageRect.width()),
        (clip.top() - pageRect.top()) / double(pageRect.height()), clip.width() / double(pageRect.width()),
        clip.height() / double(pageRect.height()));
}

void CWQ_PDFRenderJob::release()
{
    renderer.reset();
}

CWQ_PDFView::CWQ_PDFView(CWQPDFPackView* packView)
    : m_packView(packView)
{
}

CWQ_PDFView::~CWQ_PDFView()
{
    // The jobs still point at these items, but clearJobs() only releases their renderers and does
    // not read the items.
    qDeleteAll(m_items);
    m_items.clear();
    clearJobs();
    if (m_glideTimer)
        killTimer(m_glideTimer);
    if (m_renderTimer)
        killTimer(m_renderTimer);
}

// The item borrows the page, which the document deletes. The first item added becomes the current
// page.
void CWQ_PDFView::addPage(CWQPDFPage* page)
{
    auto* item = new CWQ_PDFPageItem;
    item->view = this;
    item->page = page;
    m_items.append(item);
    if (!m_current)
        m_current = item;
    m_needsRender = true;
}

int CWQ_PDFView::currentPageNumber() const
{
    // Without a current item indexOf() gives -1, so the page number is 0.
    return m_items.indexOf(m_current) + 1;
}

QRect CWQ_PDFView::viewportRect() const
{
    return QRect(QPoint(0, 0), m_packView->viewport()->size());
}

// Turns the zoom code into a percentage. Codes above zero are the percentage itself; the fit modes
// measure the widest and the highest page, which can be two different pages. In a viewport 1000
// wide with a widest page of 816 pixels, fit width is (1000 - 32) * 100 / 816, about 118.6.
void CWQ_PDFView::computeScale()
{
    m_scale = float(m_zoomCode);
    double mw = 0, mh = 0;
    for (const CWQ_PDFPageItem* item : qAsConst(m_items)) {
        const QSize size = item->pixelSize(100);
        mw = qMax(mw, double(size.width()));
        mh = qMax(mh, double(size.height()));
    }
    const QSize viewport = m_packView->viewport()->size();
    // Pages without a size would divide by zero: the fit modes then keep 100 percent.
    const double fitWidth = mw > 0 ? (viewport.width() - 32) * 100.0 / mw : 100;
    const double fitHeight = mh > 0 ? (viewport.height() - 32) * 100.0 / mh : 100;
    switch (m_zoomCode) {
    case 0:
        m_scale = 100;
        break;
    case -1:
        m_scale = float(fitWidth);
        break;
    case -2:
        m_scale = float(fitHeight);
        break;
    case -3:
    case -4: // no rule of its own: the whole page, like fit page
        m_scale = float(qMin(fitWidth, fitHeight));
        break;
    default:
        break;
    }
    // A viewport narrower than the margins gives no positive fit; keep the pages visible.
    if (m_scale < 1)
        m_scale = 1;
}

// Stacks the cells from y = 0, each a page with its margins, and centres the pages. For one page
// of 800 by 1000 in a viewport 1000 wide, left is (800 - 832) / 2 + 16 = 0, plus (1000 - 800) / 2
// = 100. The page starts at (100, 16), and the next cell at y = 1032. Other methods stop their
// searches early because cells run from top to bottom.
void CWQ_PDFView::layoutPages()
{
    double mw = 0;
    for (const CWQ_PDFPageItem* item : qAsConst(m_items))
        mw = qMax(mw, double(item->pixelSize(100).width()));
    const int widest = int(m_scale / 100 * mw);
    const int viewportWidth = m_packView->viewport()->width();
    int y = 0;
    m_contentWidth = 0;
    for (CWQ_PDFPageItem* item : qAsConst(m_items)) {
        const QSize size = item->pixelSize(m_scale);
        m_contentWidth = qMax(m_contentWidth, size.width() + 32);
        int left = (widest - (size.width() + 32)) / 2 + kMargin;
        if (widest < viewportWidth)
            left += (viewportWidth - widest) / 2;
        const int right = left + size.width();
        // A QRect made from two points includes both, so the rectangle is one pixel wider and
        // higher than size.
        item->pageRect = QRect(QPoint(left, y + kMargin), QPoint(right, y + kMargin + size.height()));
        item->cellRect = QRect(QPoint(0, y), QPoint(right, y + size.height() + 32));
        y += size.height() + 32;
    }
    m_contentHeight = y;
}

// Sets the bars and keeps the limits and steps that keys and dragging use. Content of 2000 in a
// view of 500 gives a range of 0 to 1500, a bar step of 50, a key line step of 100 and a key page
// step of 450. Content that fits gives zeros, so keys and drags cannot move that axis.
void CWQ_PDFView::setRanges()
{
    const QSize viewport = m_packView->viewport()->size();
    auto apply = [](QScrollBar* bar, int content, int view, int& maxOffset, int& pageStep, int& lineStep) {
        if (content > view) {
            // A smaller range can move the bar's value, which calls scrollBarChanged() from inside
            // this line.
            bar->setRange(0, content - view);
            bar->setPageStep(view);
            bar->setSingleStep(view / 10);
            maxOffset = content - view;
            pageStep = 9 * view / 10;
            lineStep = view / 5;
        } else {
            bar->setRange(0, 0);
            bar->setPageStep(0);
            bar->setSingleStep(0);
            maxOffset = pageStep = lineStep = 0;
        }
    };
    apply(m_packView->horizontalScrollBar(), m_contentWidth, viewport.width(), m_maxOffsetX, m_pageStepX,
        m_lineStepX);
    apply(m_packView->verticalScrollBar(), m_contentHeight, viewport.height(), m_maxOffsetY, m_pageStepY,
        m_lineStepY);
}

// Recomputes scale, cells and bar ranges. With keepAnchor it first finds the page point at the
// viewport's top left corner in the old layout, and afterwards scrolls so that this point is there
// again, as far as the ranges allow.
QSize CWQ_PDFView::relayout(bool keepAnchor)
{
    CWQ_PDFPageItem* anchorItem = nullptr;
    QPointF anchorPoint;
    if (keepAnchor && !m_items.isEmpty()) {
        const int height = m_packView->viewport()->height();
        for (CWQ_PDFPageItem* item : qAsConst(m_items)) {
            const QRect cell = item->cellRect.translated(-m_offsetX, -m_offsetY);
            // Cells wholly above the viewport cannot hold the anchor.
            if (cell.bottom() + 1 <= 0)
                continue;
            if (cell.top() > height)
                break;
            if (cell.contains(0, 0) || (cell.right() + 1 >= 0 && cell.bottom() + 1 >= 0)) {
                anchorItem = item;
                break;
            }
        }
        // No cell reaches the corner, for example when the pages end left of it; the current page
        // then serves.
        if (!anchorItem)
            anchorItem = m_current;
        const QRect page = anchorItem->pageRect.translated(-m_offsetX, -m_offsetY);
        // This has to be read before layoutPages() overwrites pageRect.
        anchorPoint = anchorItem->page->displayMatrix(page, 0).inverted().map(QPointF(0, 0));
    }
    computeScale();
    layoutPages();
    setRanges();
    if (anchorItem) {
        ++m_relayoutDepth;
        // Margins do not scale, so doubling the offset would miss the place. At 100 percent,
        // offset 400 on the first page is 384 pixels below its top edge; at 200 percent that point
        // lies at 16 + 768 = 784.
        const QPointF mapped = anchorItem->page->displayMatrix(anchorItem->pageRect, 0).map(anchorPoint);
        int px = int(mapped.x() + 0.5);
        int py = int(mapped.y() + 0.5);
        px = clampTo(px, anchorItem->cellRect.left(), anchorItem->cellRect.right() + 1);
        py = clampTo(py, anchorItem->cellRect.top(), anchorItem->cellRect.bottom() + 1);
        QScrollBar* h = m_packView->horizontalScrollBar();
        QScrollBar* v = m_packView->verticalScrollBar();
        // scrollBarChanged() stores the offsets from these calls. With the depth raised it does
        // not set m_needsRender; the callers do that themselves.
        h->setValue(clampTo(px, 0, h->maximum()));
        v->setValue(clampTo(py, 0, v->maximum()));
        --m_relayoutDepth;
        if (m_relayoutDepth < 1)
            m_packView->viewport()->update();
    }
    // Both signals go out on each relayout, even with unchanged values, so receivers have to
    // accept repeats.
    emit m_packView->pageNumChanged(currentPageNumber());
    emit m_packView->zoomValueChanged(int(m_scale));
    return contentSize();
}

void CWQ_PDFView::setZoom(int zoomCode)
{
    const int code = clampTo(zoomCode, -4, 6400);
    // The percentage sent with zoomValueChanged can come back here without a new layout, and a fit
    // mode stays in force.
    if (code == m_zoomCode || code == int(m_scale))
        return;
    m_zoomCode = code;
    m_needsRender = true;
    relayout(true);
}

// Makes the page under the viewport's centre the current one. It runs before the offset is stored,
// so the new value is passed in for its axis. When no cell covers the centre, the current page
// stays.
void CWQ_PDFView::updateCurrentPage(Qt::Orientation orientation, int newOffset)
{
    if (!m_trackCurrentPage)
        return;
    const int ox = orientation == Qt::Horizontal ? newOffset : m_offsetX;
    const int oy = orientation == Qt::Vertical ? newOffset : m_offsetY;
    const QSize viewport = m_packView->viewport()->size();
    const int cx = viewport.width() / 2;
    const int cy = viewport.height() / 2;
    CWQ_PDFPageItem* candidate = nullptr;
    for (CWQ_PDFPageItem* item : qAsConst(m_items)) {
        const QRect cell = item->cellRect.translated(-ox, -oy);
        if (cell.top() > cy)
            break;
        if (cell.left() <= cx && cx < cell.right() + 1 && cell.top() <= cy && cy < cell.bottom() + 1)
            candidate = item;
    }
    if (candidate && candidate != m_current) {
        m_current = candidate;
        emit m_packView->pageNumChanged(currentPageNumber());
    }
}

void CWQ_PDFView::scrollBarChanged(Qt::Orientation orientation, int value)
{
    int& offset = orientation == Qt::Horizontal ? m_offsetX : m_offsetY;
    if (value != offset) {
        updateCurrentPage(orientation, value);
        // Stored before the bar is set, so the bar's echo finds the same value and the calls end
        // there.
        offset = value;
        QScrollBar* bar = orientation == Qt::Horizontal ? m_packView->horizontalScrollBar()
                                                        : m_packView->verticalScrollBar();
        bar->setValue(clampTo(value, bar->minimum(), bar->maximum()));
        if (m_relayoutDepth < 1)
            m_needsRender = true;
    }
    m_packView->viewport()->update();
}

bool CWQ_PDFView::scrollToPage(CWQ_PDFPageItem* item)
{
    if (m_items.isEmpty() || !m_current || !item)
        return false;
    if (item != m_current) {
        m_current = item;
        emit m_packView->pageNumChanged(currentPageNumber());
    }
    // Near the end of the document the requested page may not reach the top, and the centre can
    // lie on another page. Tracking would then replace the page just asked for.
    m_trackCurrentPage = false;
    QScrollBar* v = m_packView->verticalScrollBar();
    v->setValue(clampTo(item->cellRect.top(), 0, v->maximum()));
    m_trackCurrentPage = true;
    return true;
}

// Moves both axes as one step. The bars' signals store the offsets, and the raised depth leaves
// one mark and one repaint for the end. It returns true even when the limits allow no movement.
bool CWQ_PDFView::scrollBy(int dx, int dy)
{
    const int oldX = m_offsetX;
    const int oldY = m_offsetY;
    const int newX = clampTo(m_offsetX + dx, 0, m_maxOffsetX);
    const int newY = clampTo(m_offsetY + dy, 0, m_maxOffsetY);
    ++m_relayoutDepth;
    QScrollBar* h = m_packView->horizontalScrollBar();
    QScrollBar* v = m_packView->verticalScrollBar();
    h->setValue(clampTo(newX, h->minimum(), h->maximum()));
    v->setValue(clampTo(newY, v->minimum(), v->maximum()));
    --m_relayoutDepth;
    if (m_relayoutDepth < 1 && (newX != oldX || newY != oldY)) {
        m_needsRender = true;
        m_packView->viewport()->update();
    }
    return true;
}

void CWQ_PDFView::setOffset(Qt::Orientation orientation, int value)
{
    int& offset = orientation == Qt::Horizontal ? m_offsetX : m_offsetY;
    if (value == offset)
        return;
    updateCurrentPage(orientation, value);
    offset = value;
    QScrollBar* bar
        = orientation == Qt::Horizontal ? m_packView->horizontalScrollBar() : m_packView->verticalScrollBar();
    ++m_relayoutDepth; // the bar's echo must not count twice
    bar->setValue(clampTo(value, bar->minimum(), bar->maximum()));
    --m_relayoutDepth;
    if (m_relayoutDepth < 1)
        m_needsRender = true;
}

// A handled key returns true even at the end of its range, so it does not go on to the base class.
bool CWQ_PDFView::keyPress(QKeyEvent* event)
{
    if (m_items.isEmpty())
        return false;
    switch (event->key()) {
    case Qt::Key_Home:
        setOffset(Qt::Vertical, 0);
        break;
    case Qt::Key_End:
        setOffset(Qt::Vertical, m_maxOffsetY);
        break;
    case Qt::Key_Up:
        setOffset(Qt::Vertical, qMax(0, m_offsetY - m_lineStepY));
        break;
    case Qt::Key_Down:
        setOffset(Qt::Vertical, qMin(m_maxOffsetY, m_offsetY + m_lineStepY));
        break;
    case Qt::Key_PageUp:
        setOffset(Qt::Vertical, qMax(0, m_offsetY - m_pageStepY));
        break;
    case Qt::Key_PageDown:
        setOffset(Qt::Vertical, qMin(m_maxOffsetY, m_offsetY + m_pageStepY));
        break;
    case Qt::Key_Left:
        setOffset(Qt::Horizontal, qMax(0, m_offsetX - m_lineStepX));
        break;
    case Qt::Key_Right:
        setOffset(Qt::Horizontal, qMin(m_maxOffsetX, m_offsetX + m_lineStepX));
        break;
    default:
        return false;
    }
    m_packView->viewport()->update();
    return true;
}

bool CWQ_PDFView::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_packView->viewport()->setCursor(Qt::ClosedHandCursor);
    m_dragging = true;
    m_pressPos = m_lastPos = event->localPos();
    // This clock measures the whole drag for its speed; m_lastMoveTime tells whether the hand was
    // still moving at the release.
    m_pressTime.start();
    m_lastMoveTime.start();
    return true;
}

bool CWQ_PDFView::mouseMove(QMouseEvent* event)
{
    if (!m_dragging)
        return false;
    const QPointF pos = event->localPos();
    auto same = [](const QPointF& a, const QPointF& b) {
        return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y());
    };
    // A move that lands exactly on the press position is passed over, but m_lastPos stays, so the
    // next move makes up the distance.
    if (!same(pos, m_pressPos) && !same(pos, m_lastPos)) {
        // The page follows the hand: 30 pixels up raises the vertical offset by 30.
        scrollBy(int(m_lastPos.x() - pos.x()), int(m_lastPos.y() - pos.y()));
        m_lastPos = pos;
        m_lastMoveTime.restart();
    }
    return false;
}

bool CWQ_PDFView::mouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return false;
    const QPointF pos = event->localPos();
    // A hand that rested for 100 ms before letting go starts no glide.
    if (m_current && pos != m_pressPos && m_lastMoveTime.elapsed() < 100) {
        // A release within the press's millisecond has no speed to measure.
        const qint64 t = m_pressTime.elapsed();
        if (t > 0) {
            // Average speed over the whole press in pixels per second: 120 pixels in 200 ms gives
            // 600.
            m_glideX = int(1000.0 / t * (m_pressPos.x() - pos.x()));
            m_glideY = int(1000.0 / t * (m_pressPos.y() - pos.y()));
            if (std::abs(m_glideX) > 10 || std::abs(m_glideY) > 10) {
                if (m_glideTimer)
                    killTimer(m_glideTimer);
                m_glideTimer = startTimer(0, Qt::CoarseTimer);
            }
        }
    }
    m_packView->viewport()->setCursor(Qt::OpenHandCursor);
    m_dragging = false;
    return true;
}

// The raised depth makes resizeEvent() turn away resizes caused by the new bar ranges. It also
// keeps bar changes from marking a render, so the mark is set at the end.
void CWQ_PDFView::relayoutGuarded()
{
    ++m_relayoutDepth;
    relayout(true);
    --m_relayoutDepth;
    m_needsRender = true;
}

void CWQ_PDFView::dropBitmap()
{
    m_viewBitmap = QImage();
}

void CWQ_PDFView::clearJobs()
{
    for (CWQ_PDFRenderJob* job : qAsConst(m_jobs)) {
        job->release();
        delete job;
    }
    m_jobs.clear();
    // With the count at zero, a late progress signal arms no timer in scheduleRender().
    m_unfinishedJobs = 0;
}

// Starts the visible picture afresh from the current offsets: old jobs go, each page in sight gets
// a new one, the bitmap is cleared and a first pass runs. Unfinished parts follow through the
// timer.
void CWQ_PDFView::startRender()
{
    const QRect r = viewportRect();
    m_dpr = CWQSettingsGlobal::instance()->pixelRatio();
    clearJobs();
    for (CWQ_PDFPageItem* item : qAsConst(m_items)) {
        const QRect p = item->pageRect.translated(-m_offsetX, -m_offsetY);
        if (p.bottom() + 1 <= 0)
            continue;
        // Pages are ordered from top to bottom, so the rest lie below the viewport too.
        if (p.top() >= r.bottom() + 1)
            break;
        const QRect clip = p & r;
        if (clip.isEmpty())
            continue;
        auto* job = new CWQ_PDFRenderJob;
        job->page = item->page;
        job->item = item;
        // Layout pixels become device pixels: at a ratio of 1.5, a clip 1000 wide becomes 1500.
        job->clip = QRect(QPoint(int(clip.left() * m_dpr), int(clip.top() * m_dpr)),
            QSize(int(clip.width() * m_dpr), int(clip.height() * m_dpr)));
        const QRect scaled(QPoint(int(p.left() * m_dpr), int(p.top() * m_dpr)),
            QSize(int(p.width() * m_dpr), int(p.height() * m_dpr)));
        job->pageRect = scaled;
        // The matrix maps the page into the viewport, then moves the clip's corner to (0, 0),
        // where the job's own image begins.
        job->matrix = item->page->displayMatrix(scaled, 0)
            * QTransform::fromTranslate(-job->clip.left(), -job->clip.top());
        job->prepare(this);
        m_jobs.append(job);
        ++m_unfinishedJobs;
    }
    // Pages out of sight give their last pixels up: only the visible pages keep theirs.
    for (CWQ_PDFPageItem* item : qAsConst(m_items)) {
        const bool shown = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
            [item](const CWQ_PDFRenderJob* job) { return job->item == item; });
        if (!shown)
            item->lastPixels = QImage();
    }
    if (m_viewBitmap.isNull()) {
        const QSize size(int(r.width() * m_dpr), int(r.height() * m_dpr));
        // An empty viewport leaves the bitmap null, and renderPass() and paint() then return at
        // once.
        if (!size.isEmpty())
            m_viewBitmap = QImage(size, QImage::Format_ARGB32);
    }
    // This colour stays visible around the pages and where a render failed to start.
    if (!m_viewBitmap.isNull())
        m_viewBitmap.fill(0xFF66696D);
    m_needsRender = false;
    m_pause.restart(kSliceMs);
    renderPass();
    // A timer armed for the previous jobs has nothing left to do.
    if (m_unfinishedJobs == 0 && m_renderTimer) {
        killTimer(m_renderTimer);
        m_renderTimer = 0;
    }
}

// Steps each unfinished job once. Finished jobs are skipped, so each lowers m_unfinishedJobs a
// single time.
void CWQ_PDFView::renderPass()
{
    if (m_viewBitmap.isNull())
        return;
    for (CWQ_PDFRenderJob* job : qAsConst(m_jobs)) {
        if (job->state == 2 || job->state == 3)
            continue;
        job->step(&m_pause, m_viewBitmap);
        // A failed part is finished too: nothing more will come of it.
        if (job->state == 2 || job->state == 3)
            --m_unfinishedJobs;
    }
}

void CWQ_PDFView::scheduleRender()
{
    // A worker drew more: one pass soon, however many parts report at once. Nothing polls
    // while the workers render.
    if (!m_renderTimer && m_unfinishedJobs > 0)
        m_renderTimer = startTimer(0, Qt::CoarseTimer);
}

void CWQ_PDFView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_renderTimer) {
        // Qt timers repeat until killed. Clearing the id before the pass also lets a progress
        // signal during it arm the next one.
        killTimer(m_renderTimer);
        m_renderTimer = 0;
        renderPass();
        m_packView->viewport()->update();
        return;
    }
    if (event->timerId() == m_glideTimer) {
        killTimer(m_glideTimer);
        m_glideTimer = 0;
        if (m_offsetY >= m_maxOffsetY && m_offsetX >= m_maxOffsetX)
            return;
        // Each tick moves a tenth of the speed, then keeps 70 percent of it: 600 moves 60 pixels,
        // the next tick 42 at speed 420. The glide ends when both speeds are below 10.
        const int newY = clampTo(int(m_offsetY + m_glideY * 0.1), 0, m_maxOffsetY);
        const int newX = clampTo(int(m_offsetX + m_glideX * 0.1), 0, m_maxOffsetX);
        scrollBy(newX - m_offsetX, newY - m_offsetY);
        m_glideY = int(m_glideY * 0.7);
        m_glideX = int(m_glideX * 0.7);
        if (std::abs(m_glideX) >= 10 || std::abs(m_glideY) >= 10)
            m_glideTimer = startTimer(0, Qt::CoarseTimer);
        return;
    }
    QObject::timerEvent(event);
}

// Rendering starts here and not where the change happens, so several changes between two paints
// cost one startRender().
void CWQ_PDFView::paint(QPainter* painter)
{
    if (m_needsRender)
        startRender();
    if (m_items.isEmpty() || m_viewBitmap.isNull())
        return;
    // The bitmap is in device pixels and is fitted to the viewport's logical rectangle.
    painter->drawImage(viewportRect(), m_viewBitmap);
}
