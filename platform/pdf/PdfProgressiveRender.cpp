#include "platform/pdf/PdfProgressiveRender.h"

#include <poppler-qt5.h>

#include <QMetaObject>
#include <QMutex>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>

namespace PdfKit {

namespace {

// The kit's own workers: renders of one document run one at a time (Poppler keeps one
// page's state per document), several documents in parallel.
QThreadPool* renderPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

} // namespace

struct ProgressiveRender::State {
    std::shared_ptr<SharedDocument> document;
    int pageIndex = 0;
    QTransform matrix;
    QSize size;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> failed { false };
    mutable QMutex lock;
    QImage image; // guarded by lock
    RenderRelay* relay = new RenderRelay;

    ~State() { relay->deleteLater(); }

    void report() { emit relay->progressed(); }

    void run()
    {
        if (cancelled)
            return finish(false);
        QMutexLocker documentLock(document->renderLock.get());
        std::unique_ptr<Poppler::Page> page(document->document->page(pageIndex));
        if (!page || cancelled)
            return finish(false);
        const double xres = matrix.m11() * 72.0;
        const double yres = matrix.m22() * 72.0;
        const int x = int(-matrix.dx());
        const int y = int(-matrix.dy());
        const QImage result
            = page->renderToImage(xres, yres, x, y, size.width(), size.height(), Poppler::Page::Rotate0,
                nullptr, nullptr, &State::abort, QVariant::fromValue(static_cast<void*>(this)));
        if (cancelled)
            return finish(false);
        if (result.isNull())
            return finish(false);
        {
            // Handed on as Poppler made it (opaque 0xffRRGGBB on our white paper): a conversion
            // would touch a second page-sized buffer per render, as much as the render's own fill.
            QMutexLocker locker(&lock);
            image = result;
        }
        finish(true);
    }

    void finish(bool ok)
    {
        failed = !ok;
        finished = true;
        report();
    }

    static State* of(const QVariant& payload) { return static_cast<State*>(payload.value<void*>()); }
    static bool abort(const QVariant& payload) { return of(payload)->cancelled; }
};

ProgressiveRender::ProgressiveRender(std::shared_ptr<SharedDocument> document, int pageIndex,
    const QTransform& matrix, const QSize& size, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->document = std::move(document);
    m_state->pageIndex = pageIndex;
    m_state->matrix = matrix;
    m_state->size = size;
    connect(
        m_state->relay, &RenderRelay::progressed, this, &ProgressiveRender::progressed, Qt::QueuedConnection);
}

ProgressiveRender::~ProgressiveRender()
{
    // The worker holds its own reference to the state and ends soon after this.
    m_state->cancelled = true;
}

ProgressiveRender::Status ProgressiveRender::status() const
{
    return m_status;
}

ProgressiveRender::Status ProgressiveRender::start(Pause* pause)
{
    if (m_status != Ready)
        return resume(pause);
    if (m_state->size.isEmpty() || !m_state->document) {
        m_status = Failed;
        return m_status;
    }
    std::shared_ptr<State> state = m_state;
    renderPool()->start([state] { state->run(); });
    m_status = ToBeContinued;
    return resume(pause);
}

ProgressiveRender::Status ProgressiveRender::resume(Pause*)
{
    if (m_status == ToBeContinued && m_state->finished)
        m_status = m_state->failed ? Failed : Done;
    return m_status;
}

QImage ProgressiveRender::image() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->image;
}

} // namespace PdfKit
