#pragma once

#include "platform/pdf/PdfKit.h"

#include <QImage>
#include <QObject>
#include <QTransform>

#include <memory>

namespace PdfKit {

// Carries a worker's reports to the thread the render lives on; it outlives the render as
// long as the worker runs, so a late report finds no deleted receiver.
class RenderRelay : public QObject {
    Q_OBJECT
signals:
    void progressed();
};

// Asked between slices whether a render should give the thread back.
class Pause {
public:
    virtual ~Pause() = default;
    virtual bool needToPauseNow() = 0;
};

// Renders one page under a matrix (page points to bitmap pixels) into an opaque 32-bit bitmap
// on a worker thread. The owner's thread never waits: start and resume report the status at
// once, image() is null until the page is drawn (the owner shows paper meanwhile), and
// progressed() arrives on the owner's thread when the render ends. Deleting the render cancels
// it. (Poppler's partial updates would show a page growing, but they cost the render two to
// three times its time.)
class ProgressiveRender : public QObject {
    Q_OBJECT

public:
    enum Status { Ready, ToBeContinued, Done, Failed };

    ProgressiveRender(std::shared_ptr<SharedDocument> document, int pageIndex, const QTransform& matrix,
        const QSize& size, QObject* parent = nullptr);
    ~ProgressiveRender() override;

    Status status() const;
    // Starts the render on the worker (the first call) and reports where it stands.
    Status start(Pause* pause);
    Status resume(Pause* pause);
    // The drawn page once the render is done; null before and after a failure.
    QImage image() const;

signals:
    void progressed();

private:
    struct State;
    std::shared_ptr<State> m_state;
    Status m_status = Ready;
};

} // namespace PdfKit
