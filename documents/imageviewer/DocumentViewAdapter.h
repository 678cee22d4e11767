#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <QGraphicsWidget>

namespace ImageViewer {

class Document;
class RasterImageView;

// The one face a document view talks to, whatever shows its picture. The adapter's
// destructor schedules the deletion of its widget through the event loop.
class AbstractDocumentViewAdapter : public QObject {
    Q_OBJECT

public:
    AbstractDocumentViewAdapter();
    ~AbstractDocumentViewAdapter() override;

    QGraphicsWidget* viewWidget() const { return m_viewWidget; }

    virtual bool isZoomable() const;
    virtual void setZoomToFit(bool on);
    virtual bool zoomToFit() const;
    virtual double zoom() const;
    virtual void setZoom(double zoom, const QPointF& centre = QPointF(-1, -1));
    virtual double fitZoom() const;
    virtual void setDocument(Document* document) = 0;
    virtual QPointF scrollPos() const;
    virtual void setScrollPos(const QPointF& pos);

signals:
    void zoomChanged(double);
    void zoomToFitChanged(bool);
    void zoomInRequested(QPointF);
    void zoomOutRequested(QPointF);
    void scrollPosChanged();
    void completed();
    void previousImageRequested();
    void nextImageRequested();
    void toggleFullScreenRequested();

protected:
    // Guarded: the widget may go first, with the document view whose child item it is.
    QPointer<QGraphicsWidget> m_viewWidget;
};

// Stands in while a document view has no picture: an empty widget that cannot zoom.
class EmptyAdapter : public AbstractDocumentViewAdapter {
    Q_OBJECT

public:
    EmptyAdapter();
    void setDocument(Document* document) override;
};

// Shows the picture in a raster image view, which owns the document once handed over.
class RasterImageViewAdapter : public AbstractDocumentViewAdapter {
    Q_OBJECT

public:
    RasterImageViewAdapter();
    ~RasterImageViewAdapter() override;

    RasterImageView* rasterView() const { return m_view; }

    bool isZoomable() const override;
    void setZoomToFit(bool on) override;
    bool zoomToFit() const override;
    double zoom() const override;
    void setZoom(double zoom, const QPointF& centre = QPointF(-1, -1)) override;
    double fitZoom() const override;
    void setDocument(Document* document) override;
    QPointF scrollPos() const override;
    void setScrollPos(const QPointF& pos) override;

private:
    RasterImageView* m_view;
};

} // namespace ImageViewer
