#pragma once

#include "documents/imageviewer/ImagePyramid.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QTransform>

#include <memory>

namespace ImageViewer {

// The one in-memory picture an image view shows, turned by EXIF orientation codes; it
// loads nothing and keeps no file name.
class Document : public QObject {
    Q_OBJECT

public:
    // With the picture's halved copies when they were made beforehand (off the GUI thread).
    explicit Document(const QImage& image, const ImagePyramid& halvedCopies = ImagePyramid());
    ~Document() override;

    QImage image() const;
    QSize size() const;
    // The copies for reductions of the current image; a turned image makes its own.
    ImagePyramid& halvedCopies();
    // Transforms the current image, so calls compose (code 6 four times is a full turn).
    void applyOrientation(int orientation);
    // The transform of an EXIF orientation code (1 to 8); identity for any other value.
    static QTransform orientationMatrix(int orientation);

signals:
    void imageRectUpdated(QRect rect);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
