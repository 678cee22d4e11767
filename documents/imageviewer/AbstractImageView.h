#pragma once

#include <QGraphicsWidget>

#include <memory>

namespace ImageViewer {

class Document;

// Zoom, fit, centring, scrolling and mouse dragging of a picture view, whatever produces
// its pixels. The view point p shows the zoomed-picture point p - centringOffset + scrollPos.
// The view owns its document.
class AbstractImageView : public QGraphicsWidget {
    Q_OBJECT

public:
    explicit AbstractImageView(QGraphicsItem* parent = nullptr);
    ~AbstractImageView() override;

    Document* document() const;
    double zoom() const;
    bool zoomToFit() const;
    QPointF scrollPos() const;
    QPointF centringOffset() const;
    double fitZoom() const;
    QSizeF visibleAreaSize() const;

    // centre in view coordinates; (-1, -1) is the middle of the view.
    virtual void setZoom(double zoom, const QPointF& centre = QPointF(-1, -1), bool force = false);
    virtual void setZoomToFit(bool on);
    virtual void setDocument(Document* document);
    void setScrollPos(const QPointF& pos);

public slots:
    void updateCursor();

signals:
    void zoomToFitChanged(bool);
    void zoomChanged(double);
    void zoomInRequested(QPointF);
    void zoomOutRequested(QPointF);
    void scrollPosChanged();
    void completed();
    void previousImageRequested();
    void nextImageRequested();
    void toggleFullScreenRequested();

protected:
    virtual void applyDocument() = 0;
    virtual void handleZoomChange() = 0;
    virtual void handleCentringChange() = 0;
    virtual void handleScrollPosChange(const QPointF& oldScrollPos) = 0;

    // The picture's size, (-1, -1) without a document.
    QSizeF documentSize() const;
    void updateCentring(bool withHook);
    void updateScrollPos(const QPointF& pos, bool withHook);

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
