/*
 * Lets the user pick a picture file, uploads it and shows it once the upload is reported as done.
 * A press opens the file dialog, whose callback posts the file, disables the picture button and
 * remembers the resource id. onNotifyResource ends that wait when the id and the platform match,
 * then either shows the file or offers a retry through uploadPhoto. The button stays disabled only
 * while a notification is awaited, so paths that post nothing must leave it enabled.
 */
#include "shell/widgets/CWQPhotoWithClose.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQWidgetServices.h"

#include <QPointer>

namespace {
quint64 currentPlatId()
{
    return CWQPlatformDirectory::instance()->getCurrentPlatId();
}
} // namespace

CWQPhotoWithClose::CWQPhotoWithClose()
    : CWQPictureWithClose(56, 50, CWQButtonImage::OverlayReplace)
{
    connect(getImageButton(), &QPushButton::pressed, this, &CWQPhotoWithClose::onBtnPhotoClicked);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQPhotoWithClose::onNotifyResource);
}

CWQPhotoWithClose::~CWQPhotoWithClose() = default;

void CWQPhotoWithClose::onbtnClose_Pressed()
{
    emit btnClosePressed(this);
}

// The animation is made on first use and then reused. It is centred only at that moment, from the
// sizes the button and the animation have then.
void CWQPhotoWithClose::showLoading(bool on)
{
    if (!on) {
        if (m_animate)
            m_animate->hide();
        return;
    }
    CWQButtonResImage* image = getImageButton();
    if (!m_animate) {
        m_animate = new CWQAnimate(image);
        m_animate->move(
            (image->width() - m_animate->width()) / 2, (image->height() - m_animate->height()) / 2);
    }
    m_animate->show();
}

void CWQPhotoWithClose::onBtnPhotoClicked()
{
    // The call returns before a file is chosen. Passing this as the context keeps the callback
    // from running once the widget is gone.
    CWQWidgetServices::instance()->getOpenFilePath(this, 1, this, [this](const QString& path) {
        const QString resId = CWQWidgetServices::instance()->postResourceFile(currentPlatId(), path);
        // Without a resource record nothing was posted and no notification will come, so
        // the picture stays as it was and can be pressed again.
        if (resId.isEmpty())
            return;
        getImageButton()->setEnabled(false);
        showLoading(true);
        // The path is stored before the upload has finished, because the notification handler
        // needs it to show the picture; until then filePath() already names the new file.
        m_filePath = path;
        m_resId = resId;
    });
}

// Reuses the stored m_filePath, as only the resource id is needed to post again.
void CWQPhotoWithClose::uploadPhoto(const QString& resId)
{
    if (resId.isEmpty())
        return;
    CWQButtonResImage* image = getImageButton();
    image->setEnabled(false);
    if (!CWQWidgetServices::instance()->retryPostResource(currentPlatId(), resId)) {
        image->setEnabled(true); // nothing posted: no notification will end the wait
        return;
    }
    showLoading(true);
    m_resId = resId;
}

void CWQPhotoWithClose::onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap)
{
    // Every resource notification arrives here, so those of other uploads, or of another platform
    // than the current one, are dropped.
    if (uPlatId != currentPlatId() || resID.isEmpty() || resID != m_resId)
        return;
    CWQButtonResImage* image = getImageButton();
    image->setEnabled(true);
    showLoading(false);
    // Any status but 0 counts as a failure. The button is already enabled again, and the old
    // picture stays in place because setLocalImage has not run.
    if (statCode != 0) {
        CWQMessageBoxDialog* box = CWQAsk::makeBox(this, tr("Failed to upload, if you want to try again?"));
        box->setTitle(tr("Hint"));
        box->setOkText(tr("retry"));
        box->setCancelVisible(true);
        CWQAsk::open(box, this, [this, resID] { uploadPhoto(resID); });
        return;
    }
    image->setLocalImage(m_filePath);
    emit btnChangePhoto(resID, m_filePath, this);
}
