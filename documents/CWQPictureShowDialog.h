#pragma once

#include "documents/imageviewer/ImagePyramid.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QVariantMap>

class QLabel;
class QPushButton;
class CWQImgLoaderThread;
class CWQRoundProgressBar;

namespace ImageViewer {
class DocumentView;
class DocumentViewContainer;
struct ViewSetup;
} // namespace ImageViewer

// The picture viewer: one picture at a time out of a list of references (resource ids,
// local paths, "file:" URLs), decoded off the GUI thread, downloaded first when needed,
// with a toolbar shown while the pointer is over the window.
// Owner: the controller for the shared viewer; a viewer opened for a card or a group deletes itself on close,
// its opener holding a QPointer.
class CWQPictureShowDialog : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQPictureShowDialog();
    ~CWQPictureShowDialog() override;

    // Writes the picture as shown (turned as the user turned it) as a PNG, replacing a
    // file of that name; false when it could not be written.
    bool savePictureAs(const QString& target);

    int currentIndex() const { return m_currentIndex; }
    QString currentPath() const { return m_currentPath; }
    bool isLoading() const { return m_loading; }
    ImageViewer::DocumentView* currentView() const { return m_currentView; }
    ImageViewer::DocumentViewContainer* viewContainer() const { return m_viewContainer; }
    CWQRoundProgressBar* progressBar() const { return m_progressBar; }
    QLabel* loadingLabel() const { return m_loadingLabel; }
    QLabel* failureLabel() const { return m_failureLabel; }
    QWidget* toolbar() const { return m_toolbar; }

public slots:
    void setResIDList(QString currResid, QStringList listResID);
    void zoomChanged1(double);
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);
    void onWheelScaleChanged(double scaleValue);
    void on_btnOrgPic_clicked();
    void on_btnFullScreenPic_clicked();
    void on_btnRotatePic_clicked();
    void on_btnPicturePreview_clicked();
    void on_btnPictureNext_clicked();
    void on_btnSavePic_clicked();
    void on_btnPictureClose_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomIn_clicked();
    void onImgLoaded(
        QImage pixmap, QString path, ImageViewer::ImagePyramid halvedCopies = ImageViewer::ImagePyramid());
    // A reduced copy shown fitted while the whole picture decodes.
    void onPreviewLoaded(QImage preview, QString path);

protected:
    // A press beside the picture (the picture itself takes its own) moves the window too.
    bool isMoveArea(const QPoint&) const override { return true; }
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadPicture(const QString& reference);
    void startLoader(const QString& reference);
    void onLoaderFinished();
    void fitViewContainer(bool applyZoom);
    void placeFailureLabel();
    void showPicture(const QImage& picture, const ImageViewer::ViewSetup& setup, bool newView,
        const ImageViewer::ImagePyramid& halvedCopies = ImageViewer::ImagePyramid());
    void setFullScreenStatus(int status);

    int m_currentIndex = 0;
    QStringList m_resIdList;
    QString m_currentPath;
    QWidget* m_toolbar = nullptr;
    QPushButton* m_closeButton = nullptr;
    ImageViewer::DocumentViewContainer* m_viewContainer = nullptr;
    ImageViewer::DocumentView* m_currentView = nullptr;
    CWQRoundProgressBar* m_progressBar = nullptr;
    QPushButton* m_toolBtnPrev = nullptr;
    QPushButton* m_toolBtnNext = nullptr;
    QPushButton* m_toolBtnZoomOut = nullptr;
    QPushButton* m_toolBtnZoomIn = nullptr;
    QPushButton* m_btnFullScreenPic = nullptr;
    QPushButton* m_btnOrgPic = nullptr;
    QLabel* m_loadingLabel = nullptr;
    // Says that the picture's download failed, over the default picture shown in its place.
    QLabel* m_failureLabel = nullptr;
    CWQImgLoaderThread* m_loader = nullptr;
    // A reference asked for while the loader was busy: it starts when the loader ends,
    // and the busy load's picture, stale by then, is dropped.
    QString m_pendingReference;
    bool m_hasPending = false;
    bool m_failedWhileLoading = false;
    bool m_downloadFailed = false;
    bool m_tooLarge = false; // the picture loaded was refused by its header
    QRect m_lastGeometry;
    bool m_loading = false;
    // The current view shows a reduced copy; the whole picture replaces it in the same view.
    bool m_previewShown = false;
};
