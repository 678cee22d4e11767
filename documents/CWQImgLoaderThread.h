#pragma once

#include "core/CWQPictureHeader.h"
#include "documents/imageviewer/ImagePyramid.h"

#include <QImage>
#include <QThread>

// Resolves one picture reference (a "file:" URL, a local path or a resource id) to its
// local file and decodes it off the GUI thread. The owner sets the path and the preview box
// only while the thread is not running; a resource not yet on disk has its download requested
// and emits nothing. A picture that fitting into the box reduces by half or more, in a format
// that decodes reduced (JPEG), first comes as a reduced copy still as large as the fitted
// picture, in a fraction of the whole decode; the whole picture follows with its halved copies
// for that fit, so the GUI thread does not make them while the user looks at the preview. A
// picture whose header names more than it may cost is refused before any decode.
class CWQImgLoaderThread : public QThread {
    Q_OBJECT

public:
    explicit CWQImgLoaderThread(QObject* parent = nullptr);
    ~CWQImgLoaderThread() override;

    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }
    // The largest area the picture will be fitted into; empty for no preview.
    void setPreviewBox(const QSize& box) { m_previewBox = box; }

    // The picture's size divided by the largest power of two up to 8 (what the JPEG decoder
    // reduces by cheaply) that keeps it as large as the picture fitted into the box; empty
    // when that would not halve it.
    static QSize previewSize(const QSize& picture, const QSize& box);
    // Waits for every loader that still runs, those a viewer that went left to end on their
    // own included: the exit, before the registry and the caches they read go.
    static void waitForAll();

signals:
    void previewLoaded(QImage preview, QString path);
    void loaded(QImage pixmap, QString path, ImageViewer::ImagePyramid halvedCopies);
    // Before loaded with a null picture, when the picture's header names more than it may cost.
    void refusedAsTooLarge(QString path);

protected:
    void run() override;

private:
    // True when the preview went out.
    bool emitPreview(QIODevice* file, const CWQPictureHeader& header, const QString& local);

    QString m_path;
    QSize m_previewBox;
};
