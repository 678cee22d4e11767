#pragma once

#include "shell/widgets/CWQButtonImage.h"

#include <QElapsedTimer>
#include <QVariantMap>

class CWQAnimate;

// The head-image and picture button: shows a server resource, a web picture or a
// local file, loaded in the background and refreshed when the resource arrives.
//
// A missing picture is asked for once; while that request is open, and for a while
// after it failed, painting does not ask again, so a picture that keeps failing is
// not fetched on every repaint.
class CWQButtonResImage : public CWQButtonImage {
    Q_OBJECT

public:
    // How long a failed picture rests before a paint asks for it again.
    static constexpr int kRetryAfterMs = 60 * 1000;

    explicit CWQButtonResImage(QWidget* parent = nullptr);
    ~CWQButtonResImage() override;

    // Shows the resource's size variant; false when the id is empty or unchanged.
    bool setResId(const QString& resId, const QString& sizeSuffix);
    void setLocalImage(const QString& path);
    void clearImage();

    QString resId() const { return m_resId; }
    QString localPath() const { return m_localPath; }
    CWQAnimate* loadingAnimation() const { return m_animate; }

public slots:
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void listen(bool on);
    void loadMissingPicture();
    QSize decodeBox() const;
    // The local picture from the one cache, or its decode started (onPictureShown follows).
    void showLocalPicture();
    void onPictureShown(const QString& source);
    void showLoading();
    void endLoading();
    void resetRequests();
    bool mayRequest() const;
    void requestFailed();

    CWQAnimate* m_animate = nullptr;
    QString m_resId;
    QString m_localPath;
    bool m_requestOpen = false;
    QElapsedTimer m_failedAt; // invalid while nothing failed
};
