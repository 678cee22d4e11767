#pragma once

#include "platform/pdf/PdfProgressiveRender.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVector>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class CWQPDFPackView;
class CWQPDFPage;
class CWQ_PDFView;

// One page in the column: where its image lies and its slot for hit tests, in content pixels.
struct CWQ_PDFPageItem {
    CWQ_PDFView* view = nullptr;
    CWQPDFPage* page = nullptr;
    QRect pageRect;
    QRect cellRect;
    // The page's last finished render and the part of the page it shows, in fractions of the
    // page's size: drawn, scaled to the page as it lies now, until the next render arrives.
    QImage lastPixels;
    QRectF lastArea;
    QSize pixelSize(float scale) const;
};

// Lets a render slice end after its time; the kit's worker renders the page meanwhile.
class CWQ_Pause : public PdfKit::Pause {
public:
    bool needToPauseNow() override;
    void restart(int sliceMs);

private:
    int m_slice = 0;
    QElapsedTimer m_clock;
};

// One visible page part, rendered into a bitmap the size of its clip and copied into the
// view's bitmap at the clip's corner.
struct CWQ_PDFRenderJob {
    std::unique_ptr<PdfKit::ProgressiveRender> renderer;
    CWQPDFPage* page = nullptr;
    QRect clip; // device pixels of the view bitmap
    QRect pageRect; // the whole page, in the same pixels
    int state = 0; // 0 new, 1 rendering, 2 done, 3 failed
    QTransform matrix;
    CWQ_PDFPageItem* item = nullptr;

    void prepare(CWQ_PDFView* view);
    void step(CWQ_Pause* pause, QImage& target);
    void release();

private:
    void paintStandIn(QImage& target) const;
    void keepPixels(const QImage& drawn);
};

// The layout, zoom, scrolling, dragging and painting of one open file in the pack view.
class CWQ_PDFView : public QObject {
    Q_OBJECT

public:
    explicit CWQ_PDFView(CWQPDFPackView* packView);
    ~CWQ_PDFView() override;

    void addPage(CWQPDFPage* page);
    void setZoom(int zoomCode);
    QSize relayout(bool keepAnchor);
    bool scrollToPage(CWQ_PDFPageItem* item);
    bool scrollBy(int dx, int dy);
    bool keyPress(QKeyEvent* event);
    bool mousePress(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    void paint(QPainter* painter);
    void dropBitmap();
    // A resize: relayout keeping the anchor, shielded from the nested resizes that
    // appearing scroll bars cause.
    bool relayoutDepthActive() const { return m_relayoutDepth >= 1; }
    void relayoutGuarded();
    // A worker drew more of a visible part.
    void scheduleRender();
    // A scroll bar moved.
    void scrollBarChanged(Qt::Orientation orientation, int value);

    int pageCount() const { return m_items.size(); }
    CWQ_PDFPageItem* item(int index) const { return m_items.value(index); }
    int currentPageNumber() const;
    float scale() const { return m_scale; }
    int zoomCode() const { return m_zoomCode; }
    QSize contentSize() const { return QSize(m_contentWidth, m_contentHeight); }
    QPoint offset() const { return QPoint(m_offsetX, m_offsetY); }
    QPoint maxOffset() const { return QPoint(m_maxOffsetX, m_maxOffsetY); }
    bool renderTimerRunning() const { return m_renderTimer != 0; }
    int unfinishedJobs() const { return m_unfinishedJobs; }
    bool glideRunning() const { return m_glideTimer != 0; }
    QPoint glideSpeed() const { return QPoint(m_glideX, m_glideY); }
    const QImage& viewBitmap() const { return m_viewBitmap; }
    double devicePixelRatio() const { return m_dpr; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void computeScale();
    void layoutPages();
    void setRanges();
    void updateCurrentPage(Qt::Orientation orientation, int newOffset);
    void setOffset(Qt::Orientation orientation, int value);
    void startRender();
    void renderPass();
    void clearJobs();
    QRect viewportRect() const;

    CWQPDFPackView* m_packView;
    int m_zoomCode = -1;
    float m_scale = 100;
    QVector<CWQ_PDFPageItem*> m_items;
    CWQ_PDFPageItem* m_current = nullptr;
    int m_relayoutDepth = 0;
    bool m_needsRender = false;
    bool m_trackCurrentPage = true;
    bool m_dragging = false;
    QPointF m_pressPos, m_lastPos;
    QElapsedTimer m_pressTime, m_lastMoveTime;
    int m_glideX = 0, m_glideY = 0;
    int m_glideTimer = 0;
    int m_contentWidth = 0, m_contentHeight = 0;
    int m_maxOffsetX = 0, m_maxOffsetY = 0;
    int m_pageStepX = 0, m_pageStepY = 0;
    int m_lineStepX = 0, m_lineStepY = 0;
    int m_offsetX = 0, m_offsetY = 0;
    // Render state.
    int m_unfinishedJobs = 0;
    QImage m_viewBitmap;
    QVector<CWQ_PDFRenderJob*> m_jobs;
    CWQ_Pause m_pause;
    int m_renderTimer = 0;
    double m_dpr = 1.0;
};
