#pragma once

#include "documents/imageviewer/AbstractImageView.h"

#include <QImage>
#include <QRegion>

namespace ImageViewer {

class ImageScaler;

// Paints the picture from an off-screen buffer of the visible part of the zoomed picture,
// which the scaler fills piece by piece; a scroll shifts the buffer and asks only for the
// strips that came into sight.
class RasterImageView : public AbstractImageView {
    Q_OBJECT

public:
    explicit RasterImageView(QGraphicsItem* parent = nullptr);
    ~RasterImageView() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // What the buffer holds now, for tests and the benchmark.
    QPixmap frontBuffer() const;
    ImageScaler* scaler() const;
    bool rescalePending() const;

public slots:
    void finishsetDocument();
    void updateFromScaler(int left, int top, const QImage& image);
    void updateImageRect(const QRect& imageRect);
    void updateBuffer(const QRegion& region);
    void updateBuffer();

protected:
    void applyDocument() override;
    void handleZoomChange() override;
    void handleCentringChange() override;
    void handleScrollPosChange(const QPointF& oldScrollPos) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    void fitBufferSize();
    void scaleVisibleArea();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
