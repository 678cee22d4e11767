#pragma once

#include <QImage>
#include <QMetaType>

#include <vector>

namespace ImageViewer {

// A picture's halved copies, down to a side of about a screen's: a zoom below 1 is scaled from
// the smallest copy at least as large as the result, which costs a fraction of scaling from the
// whole picture at every step. Each copy is made at the first zoom that needs it and kept while
// the picture stays the same; a value of QImages, so it can be made on one thread and used on
// another.
class ImagePyramid {
public:
    // The copy for a zoom below 1 and the zoom that remains to apply to it.
    const QImage& levelFor(const QImage& image, double zoom, double* remaining);

private:
    qint64 m_key = 0;
    std::vector<QImage> m_levels;
};

} // namespace ImageViewer

Q_DECLARE_METATYPE(ImageViewer::ImagePyramid)
