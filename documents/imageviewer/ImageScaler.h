#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>

#include <memory>

namespace ImageViewer {

class Document;

// Produces the zoomed pixels of a region of the picture for its view, one piece per
// rectangle of the region, synchronously inside the call that asks for them. Coordinates
// are those of the zoomed picture, (0, 0) at its top-left corner.
class ImageScaler : public QObject {
    Q_OBJECT

public:
    explicit ImageScaler(QObject* parent = nullptr);
    ~ImageScaler() override;

    void setDocument(Document* document);
    void setZoom(double zoom);
    void setScalingMode(Qt::TransformationMode mode);
    // Stores the region and produces it at once when there is something to scale.
    void requestRegion(const QRegion& region);

public slots:
    void doScale();

signals:
    void scaledRect(int left, int top, QImage image);

private:
    void scaleRect(const QRect& rect);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
