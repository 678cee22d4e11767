/*
 * Creates document views in its own scene and tiles them over the widget. A new view waits in one
 * set until it is reported as faded in, then moves to the other; the layout and the count cover
 * both. Creation starts a zero-interval timer, so several views made in one pass share one layout,
 * while a resize or a show lays out at once.
 */
#include "documents/imageviewer/DocumentViewContainer.h"

#include "documents/imageviewer/DocumentView.h"

#include <QGraphicsScene>
#include <QSet>
#include <QTimer>

namespace ImageViewer {

struct DocumentViewContainer::Private {
    QGraphicsScene* scene = nullptr;
    // A view is in one of these two sets at a time, or viewCount() would count it twice.
    QSet<DocumentView*> currentViews;
    QSet<DocumentView*> addedViews;
    QTimer* layoutTimer = nullptr;
};

DocumentViewContainer::DocumentViewContainer(QWidget* parent)
    : QGraphicsView(parent)
    , d(new Private)
{
    d->scene = new QGraphicsScene(this);
    setScene(d->scene);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without a frame and scroll bars the viewport fills the widget, so rect() can serve as the
    // area to tile.
    setFrameStyle(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->layoutTimer = new QTimer(this);
    d->layoutTimer->setInterval(0);
    d->layoutTimer->setSingleShot(true);
    connect(d->layoutTimer, &QTimer::timeout, this, &DocumentViewContainer::updateLayout);
}

DocumentViewContainer::~DocumentViewContainer() = default;

DocumentView* DocumentViewContainer::newView()
{
    auto* view = new DocumentView(d->scene);
    // Until the coalesced layout places it, a view covers the container: a picture that
    // completes before then fits the area it will have, not a stray default size.
    view->setGeometry(QRectF(rect()));
    d->addedViews.insert(view);
    view->show();
    connect(view, &DocumentView::fadeInFinished, this, &DocumentViewContainer::slotFadeInFinished);
    d->layoutTimer->start();
    return view;
}

void DocumentViewContainer::deleteAllViews()
{
    for (DocumentView* view : qAsConst(d->currentViews))
        delete view;
    for (DocumentView* view : qAsConst(d->addedViews))
        delete view;
    // The sets still hold the deleted pointers here; cleared, they leave nothing for a layout or a
    // queued pretendFadeInFinished to touch.
    d->currentViews.clear();
    d->addedViews.clear();
}

int DocumentViewContainer::viewCount() const
{
    return d->currentViews.size() + d->addedViews.size();
}

void DocumentViewContainer::updateLayout()
{
    // A direct call does the work of a pending timer run, which is therefore cancelled.
    d->layoutTimer->stop();
    const QList<DocumentView*> views = d->currentViews.values() + d->addedViews.values();
    if (!views.isEmpty()) {
        const int n = views.size();
        // Up to three views share one row, four make 2 x 2, more use three columns. Seven views
        // give (7 + 2) / 3 = 3 rows, the last with one view.
        const int columns = n <= 3 ? n : (n == 4 ? 2 : 3);
        const int rows = (n + columns - 1) / columns;
        const int cellWidth = width() / columns;
        const int cellHeight = height() / rows;
        for (int i = 0; i < n; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            views.at(i)->setGeometry(QRectF(column * cellWidth, row * cellHeight, cellWidth, cellHeight));
            views.at(i)->setOpacity(1.0);
        }
    }
    // Queued, so the views move to the current set after this call returns, whether or not a fade
    // ran. It is found by name and must stay a slot.
    QMetaObject::invokeMethod(this, "pretendFadeInFinished", Qt::QueuedConnection);
}

void DocumentViewContainer::slotFadeInFinished(DocumentView* view)
{
    // A second notice for the same view finds it gone from the added set and changes nothing.
    if (d->addedViews.remove(view))
        d->currentViews.insert(view);
}

void DocumentViewContainer::pretendFadeInFinished()
{
    // A copy, because slotFadeInFinished removes from the original set during the loop.
    const QSet<DocumentView*> added = d->addedViews;
    for (DocumentView* view : added)
        slotFadeInFinished(view);
}

void DocumentViewContainer::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Keeps scene coordinates equal to widget pixels, which the cell geometry in updateLayout
    // assumes.
    d->scene->setSceneRect(rect());
    updateLayout();
}

void DocumentViewContainer::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    updateLayout();
}

} // namespace ImageViewer
