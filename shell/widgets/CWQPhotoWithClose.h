#pragma once

#include "shell/widgets/CWQPictureWithClose.h"

#include <QVariantMap>

class CWQAnimate;

// A card photo that the user replaces by uploading a picture file ("Replace" on
// hover) or removes with its close button.
class CWQPhotoWithClose : public CWQPictureWithClose {
    Q_OBJECT

public:
    CWQPhotoWithClose();
    ~CWQPhotoWithClose() override;

    // Posts the resource again (a retry after a failed upload).
    void uploadPhoto(const QString& resId);

    QString filePath() const { return m_filePath; }
    QString resId() const { return m_resId; }
    CWQAnimate* loadingAnimation() const { return m_animate; }

signals:
    void btnClosePressed(CWQPhotoWithClose* widget);
    void btnChangePhoto(QString resId, QString filePath, CWQPhotoWithClose* widget);

public slots:
    void onbtnClose_Pressed() override;
    void onBtnPhotoClicked();
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

private:
    void showLoading(bool on);

    QString m_filePath;
    QString m_resId;
    CWQAnimate* m_animate = nullptr;
};
