#pragma once

#include <QGraphicsView>

#include <memory>

namespace ImageViewer {

class DocumentView;

// A graphics view with its own scene that creates document views and lays them out in a
// grid over its whole area; layout of views made in one pass is coalesced.
class DocumentViewContainer : public QGraphicsView {
    Q_OBJECT

public:
    explicit DocumentViewContainer(QWidget* parent = nullptr);
    ~DocumentViewContainer() override;

    DocumentView* newView();
    void deleteAllViews();
    int viewCount() const;

public slots:
    void updateLayout();
    void slotFadeInFinished(ImageViewer::DocumentView* view);
    void pretendFadeInFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ImageViewer
