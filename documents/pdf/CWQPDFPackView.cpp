/*
 * Scroll area that owns one document and the view laid over it, and passes painting, input and
 * scroll bar movement on to that view. The view exists after a file with pages has opened; until
 * then the widget paints nothing, reports zero pages and 100 percent, and leaves mouse and key
 * events to the base class. A bar's change arrives through valueChanged and goes to
 * scrollBarChanged(), which stores the new offset.
 */
#include "documents/pdf/CWQPDFPackView.h"

#include "documents/pdf/CWQPDFDocument.h"
#include "documents/pdf/CWQ_PDFView.h"

#include <QPainter>
#include <QScrollBar>

CWQPDFPackView::CWQPDFPackView()
{
    viewport()->setCursor(Qt::OpenHandCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CWQPDFPackView::onScrollVertValueChange);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_view)
            m_view->scrollBarChanged(Qt::Horizontal, value);
    });
}

CWQPDFPackView::~CWQPDFPackView()
{
    // The view goes before the document, because its items and render jobs point at the document's
    // pages.
    delete m_view;
    m_view = nullptr;
    if (m_document)
        m_document->close();
    delete m_document;
}

QSize CWQPDFPackView::sizeHint() const
{
    return m_view ? m_view->contentSize() : QSize(0, 0);
}

QSize CWQPDFPackView::minimumSizeHint() const
{
    // The column scrolls: asking for all of it as the least size would stretch the window
    // around the whole document.
    return QSize(0, 0);
}

int CWQPDFPackView::openDoc(QString filePath)
{
    // The old view is gone before the new file is tried, so after an error the widget shows no
    // document.
    delete m_view;
    m_view = nullptr;
    if (m_document)
        m_document->close();
    else
        m_document = new CWQPDFDocument;
    const int result = m_document->open(filePath);
    if (result != 0)
        return result;
    if (m_document->pageCount() == 0) {
        m_document->close();
        return 1;
    }
    // The bars are reset while m_view is null, so the old position does not reach the new view.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_view = new CWQ_PDFView(this);
    for (int i = 0; i < m_document->pageCount(); ++i)
        m_view->addPage(m_document->getPage(i));
    m_view->relayout(false);
    viewport()->update();
    return 0;
}

int CWQPDFPackView::getPageCount()
{
    return m_view ? m_view->pageCount() : 0;
}

int CWQPDFPackView::getZoomValue()
{
    // The fraction is cut off: a fit of 87.6 percent reports 87.
    return m_view ? int(m_view->scale()) : 100;
}

void CWQPDFPackView::setZoomValue(int zoom)
{
    if (m_view)
        m_view->setZoom(zoom);
}

bool CWQPDFPackView::gotoPage(int num)
{
    if (!m_view || num < 1 || num > m_view->pageCount())
        return false;
    // Page numbers start at 1 and items at 0.
    return m_view->scrollToPage(m_view->item(num - 1));
}

void CWQPDFPackView::onHorzScroll(int horzOffset, int)
{
    if (m_view)
        m_view->scrollBarChanged(Qt::Horizontal, horzOffset);
    else
        viewport()->update();
}

void CWQPDFPackView::onVertScroll(int, int vertOffset)
{
    onScrollVertValueChange(vertOffset);
}

void CWQPDFPackView::onScrollVertValueChange(int value)
{
    if (m_view)
        m_view->scrollBarChanged(Qt::Vertical, value);
    else
        viewport()->update();
}

void CWQPDFPackView::mousePressEvent(QMouseEvent* event)
{
    if (!m_view || !m_view->mousePress(event))
        QAbstractScrollArea::mousePressEvent(event);
}

void CWQPDFPackView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_view || !m_view->mouseRelease(event))
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void CWQPDFPackView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_view)
        m_view->mouseMove(event);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CWQPDFPackView::keyPressEvent(QKeyEvent* event)
{
    if (!m_view || !m_view->keyPress(event))
        QAbstractScrollArea::keyPressEvent(event);
}

void CWQPDFPackView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (m_view)
        m_view->paint(&painter);
}

void CWQPDFPackView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // New bar ranges can show or hide a bar and so resize the viewport again; the depth check ends
    // that nested call.
    if (!m_view || m_view->relayoutDepthActive())
        return;
    // startRender() reuses a bitmap that still exists, so one of the old size has to go first.
    m_view->dropBitmap();
    m_view->relayoutGuarded();
}
