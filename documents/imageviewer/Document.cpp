/*
 * Holds one picture with its size and halved copies, and turns it in place by EXIF orientation
 * codes, announcing the new rectangle after each turn.
 */
#include "documents/imageviewer/Document.h"

namespace ImageViewer {

struct Document::Private {
    QImage image;
    QSize size;
    ImagePyramid halvedCopies;
};

Document::Document(const QImage& image, const ImagePyramid& halvedCopies)
    : d(new Private { image, image.size(), halvedCopies })
{
}

Document::~Document() = default;

QImage Document::image() const
{
    return d->image;
}

QSize Document::size() const
{
    return d->size;
}

ImagePyramid& Document::halvedCopies()
{
    return d->halvedCopies;
}

// QTransform applies the last added operation to a point first. Code 5 therefore rotates (x, y) to
// (-y, x) and then mirrors it to (y, x), so swapping the two calls would give a different result.
QTransform Document::orientationMatrix(int orientation)
{
    QTransform matrix;
    switch (orientation) {
    case 2:
        matrix.scale(-1, 1);
        break;
    case 3:
        matrix.rotate(180);
        break;
    case 4:
        matrix.scale(1, -1);
        break;
    case 5:
        matrix.scale(-1, 1);
        matrix.rotate(90);
        break;
    case 6:
        matrix.rotate(90);
        break;
    case 7:
        matrix.scale(1, -1);
        matrix.rotate(90);
        break;
    case 8:
        matrix.rotate(270);
        break;
    default:
        break;
    }
    return matrix;
}

// A 40x30 picture becomes 30x40 with code 6, so the size is refreshed before the signal goes out.
// The signal is sent even for an identity transform.
void Document::applyOrientation(int orientation)
{
    const QImage copy = d->image;
    d->image = copy.transformed(orientationMatrix(orientation), Qt::FastTransformation);
    if (d->image.size() != d->size)
        d->size = d->image.size();
    emit imageRectUpdated(d->image.rect());
}

} // namespace ImageViewer
