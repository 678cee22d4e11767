/*
 * Declares a scene item that shows one picture at a time and the setup record that says how it
 * opens. A caller creates the view in a scene, calls openImage, and hears completed once the
 * adapter has finished; the zoom steps exist only from then on. Slots change zoom and position
 * through the current adapter, and the signals report the results.
 */
#pragma once

#include "documents/imageviewer/ImagePyramid.h"

#include <QGraphicsWidget>
#include <QImage>
#include <QList>
#include <QPointF>

#include <memory>

class QGraphicsScene;

namespace ImageViewer {

class AbstractDocumentViewAdapter;
class Document;

// How a picture is shown when it opens.
struct ViewSetup {
    // While false, the other fields are ignored and the adapter's defaults stand.
    bool valid : 1;
    bool zoomToFit : 1;
    // Used, like position, only when zoomToFit is off.
    double zoom;
    QPointF position;

    ViewSetup()
        : valid(false)
        , zoomToFit(true)
        , zoom(0)
    {
    }
};

// Shows one document through an adapter and owns the zoom policy: the zoom steps, the
// lowest and highest zoom, fit, actual size and zooming with the wheel.
class DocumentView : public QGraphicsWidget {
    Q_OBJECT
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool zoomToFit READ zoomToFit WRITE setZoomToFit NOTIFY zoomToFitChanged)
    Q_PROPERTY(QPoint position READ position WRITE setPosition NOTIFY positionChanged)

public:
    // Also ends the list of whole-number zoom steps, which is built by casting it to int.
    static constexpr double kMaximumZoom = 16.0;

    explicit DocumentView(QGraphicsScene* scene);
    ~DocumentView() override;

    // With the picture's halved copies when the loader made them.
    void openImage(
        const QImage& image, const ViewSetup& setup, const ImagePyramid& halvedCopies = ImagePyramid());
    // Null before the first openImage, then the newest picture at once, even while the adapter
    // still shows the previous one.
    Document* document() const;
    AbstractDocumentViewAdapter* adapter() const;
    double minimumZoom() const;
    // In ascending order, and empty until a picture has completed.
    QList<double> zoomSteps() const;

    double zoom() const;
    bool zoomToFit() const;
    QPoint position() const;

    void setGeometry(const QRectF& rect) override;

public slots:
    void setZoom(double zoom);
    void setZoomToFit(bool on);
    void setPosition(const QPoint& pos);
    void zoomIn(const QPointF& center);
    void zoomIn();
    void zoomOut(const QPointF& center);
    void zoomOut();
    void zoomActualSize();
    // Runs from the event loop after openImage and does nothing when no document is pending.
    void finishOpenUrl();
    void slotCompleted();
    void slotZoomChanged(double zoom);
    void emitFocused();
    void slotFadeInFinished();
    void hideAndDeleteLater();

signals:
    void completed();
    void previousImageRequested();
    void nextImageRequested();
    void toggleFullScreenRequested();
    // Sent at every rebuild of the steps, even if the value is the same.
    void minimumZoomChanged(double);
    void zoomChanged(double);
    void adapterChanged();
    void focused(ImageViewer::DocumentView*);
    void zoomToFitChanged(bool);
    void positionChanged();
    void fadeInFinished(ImageViewer::DocumentView*);
    void contextMenuRequested();

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    // Takes ownership of the adapter and deletes the one before it.
    void installAdapter(AbstractDocumentViewAdapter* adapter);
    void setZoomAround(double zoom, const QPointF& centre);
    void rebuildZoomSteps();
    void applyZoomLimits();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
