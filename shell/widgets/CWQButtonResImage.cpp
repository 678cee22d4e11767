/*
 * Loads its picture lazily: setting an id or a path only records the source, and the next paint
 * without a pixmap starts the work. An id is turned into a local path by a cached file or by the
 * answer in onNotifyResource, which may also bring a pixmap directly; showLocalPicture then gets
 * the decoded file from CWQShownPictures. m_requestOpen covers both the fetch and the decode, and
 * m_failedAt times the pause after a failure. A change of source has to go through resetRequests,
 * or the old state would hold back the new picture.
 */
#include "shell/widgets/CWQButtonResImage.h"

#include "core/CWQCommon.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQShownPictures.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQWidgetServices.h"

#include <QDebug>
#include <QFileInfo>

namespace {
quint64 currentPlatId()
{
    return CWQPlatformDirectory::instance()->getCurrentPlatId();
}
} // namespace

CWQButtonResImage::CWQButtonResImage(QWidget* parent)
    : CWQButtonImage(parent)
{
}

CWQButtonResImage::~CWQButtonResImage() = default;

void CWQButtonResImage::listen(bool on)
{
    CWQNotifyCenter* hub = CWQNotifyCenter::instance();
    // Each new source calls this again; the unique connection keeps one notification from being
    // handled twice.
    if (on)
        connect(hub, &CWQNotifyCenter::notifyResource, this, &CWQButtonResImage::onNotifyResource,
            Qt::UniqueConnection);
    else
        disconnect(hub, &CWQNotifyCenter::notifyResource, this, &CWQButtonResImage::onNotifyResource);
}

void CWQButtonResImage::resetRequests()
{
    m_requestOpen = false;
    m_failedAt.invalidate();
    // The answer for the old source will be ignored, so it cannot end the animation.
    endLoading();
}

bool CWQButtonResImage::mayRequest() const
{
    // An invalid timer means nothing has failed. After a failure, 20 seconds later is still
    // refused, as kRetryAfterMs is 60000.
    return !m_requestOpen && (!m_failedAt.isValid() || m_failedAt.hasExpired(kRetryAfterMs));
}

void CWQButtonResImage::requestFailed()
{
    m_requestOpen = false;
    m_failedAt.start();
    endLoading();
}

bool CWQButtonResImage::setResId(const QString& resId, const QString& sizeSuffix)
{
    if (resId.isEmpty())
        return false;
    // OptUrl has to be set before this call, as it decides whether the id loses its old suffix.
    // The comparison uses the finished id, so the same resource with another size suffix counts as
    // new.
    const QString id = (hasOption(OptUrl) ? resId : CWQCommon::removeResIdSuffix(resId)) + sizeSuffix;
    if (id == m_resId)
        return false;
    m_resId = id;
    setOption(OptLoaded, false);
    m_pixmap = QPixmap();
    m_localPath.clear();
    resetRequests();
    listen(true);
    return true;
}

void CWQButtonResImage::setLocalImage(const QString& path)
{
    m_resId = path;
    // The source is settled from the start, so loadMissingPicture goes straight to the file.
    setOption(OptLoaded, true);
    m_localPath = path;
    m_pixmap = QPixmap();
    resetRequests();
    listen(true);
}

void CWQButtonResImage::clearImage()
{
    m_resId.clear();
    setOption(OptLoaded, false);
    // OptUrl goes too; an owner that shows a URL next has to set it again before setResId.
    setOption(OptUrl, false);
    m_pixmap = QPixmap();
    m_localPath.clear();
    resetRequests();
    listen(false);
}

void CWQButtonResImage::showLoading()
{
    if (!m_animate)
        m_animate = new CWQAnimate(this);
    m_animate->move((width() - m_animate->width()) / 2, (height() - m_animate->height()) / 2);
    m_animate->show();
}

void CWQButtonResImage::endLoading()
{
    delete m_animate;
    m_animate = nullptr;
}

QSize CWQButtonResImage::decodeBox() const
{
    // What the button draws on the screen's pixels; a picture filling it is cut from one
    // fitted into twice its box, so one of another shape still covers it.
    const QSize box = size() * devicePixelRatioF() * (m_scaleMode == ScaleFill ? 2 : 1);
    // A 40 x 40 button at pixel ratio 2 asks for 80 x 80, or 160 x 160 when filling. The lower
    // bound keeps a button without a size from asking for an empty box.
    return box.expandedTo(QSize(1, 1));
}

void CWQButtonResImage::loadMissingPicture()
{
    if (!hasOption(OptLoaded) && !m_resId.isEmpty() && mayRequest()) {
        if (hasOption(OptUrl)) {
            const QString cached = CWQUtil::getUrlImageCachePath(m_resId);
            if (QFileInfo(cached).isFile()) {
                setOption(OptLoaded, true);
                m_localPath = cached;
            } else {
                // Set before the call: an answer that came during it would clear the flag, and
                // setting it afterwards would leave the request open.
                m_requestOpen = true;
                CWQWidgetServices::instance()->getHttpResource(currentPlatId(), m_resId);
            }
        } else {
            // Only its path: the picture is decoded at the button's size off the window thread.
            m_requestOpen = true;
            CWQUtil::getResPixmap(
                currentPlatId(), m_resId, nullptr, true, false, QString(), hasOption(OptCache), true, true);
        }
    }
    // A cached file found above is shown in the same paint, while a request just opened makes
    // mayRequest() false and ends the work here.
    if (m_pixmap.isNull() && !m_localPath.isEmpty() && mayRequest())
        showLocalPicture();
}

void CWQButtonResImage::showLocalPicture()
{
    CWQShownPictures* pictures = CWQShownPictures::instance();
    const QSize box = decodeBox();
    m_pixmap = pictures->file(m_localPath, box);
    if (!m_pixmap.isNull()) {
        m_requestOpen = false;
        endLoading();
    } else if (pictures->isRefused(m_localPath, box) || !QFileInfo(m_localPath).isFile()) {
        requestFailed(); // not read again at every paint
    } else {
        m_requestOpen = true;
        if (hasOption(OptSized))
            showLoading();
        connect(pictures, &CWQShownPictures::shown, this, &CWQButtonResImage::onPictureShown,
            Qt::UniqueConnection);
    }
}

void CWQButtonResImage::onPictureShown(const QString& source)
{
    // The signal names its source, and other buttons' pictures are reported through it as well.
    if (source != m_localPath || !m_requestOpen)
        return;
    // Disconnected before showLocalPicture, which may connect again for another decode; the
    // reverse order would cut that new connection.
    disconnect(
        CWQShownPictures::instance(), &CWQShownPictures::shown, this, &CWQButtonResImage::onPictureShown);
    m_requestOpen = false;
    m_pixmap = QPixmap();
    showLocalPicture();
    if (isVisible())
        update();
}

void CWQButtonResImage::paintEvent(QPaintEvent* event)
{
    // Runs before the base class, which would otherwise put the default picture into m_pixmap and
    // so keep the load from starting.
    if (m_pixmap.isNull())
        loadMissingPicture();
    CWQButtonImage::paintEvent(event);
}

void CWQButtonResImage::onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData)
{
    // Drops answers for another platform or for an id this button no longer shows.
    if (uPlatId != currentPlatId() || resID != m_resId)
        return;
    if (statCode != 0) {
        // The button keeps listening after a failure, so a later successful notification for the
        // id is still taken.
        requestFailed();
        return;
    }
    endLoading();
    m_requestOpen = false;
    const QPixmap pixmap = mapData.value(QStringLiteral("lpixmap")).value<QPixmap>();
    const QString localPath = mapData.value(QStringLiteral("localPath")).toString();
    // The file when it is named: its decode is scaled to the button and kept in the one cache.
    if (!localPath.isEmpty()) {
        if (hasOption(OptSized)) {
            setLocalImage(localPath);
        } else {
            setOption(OptLoaded, true);
            listen(false);
            m_localPath = localPath;
            // Clears a default picture that may have filled m_pixmap meanwhile; only a null pixmap
            // makes the next paint load the file.
            m_pixmap = QPixmap();
        }
    } else if (!pixmap.isNull()) {
        setOption(OptLoaded, true);
        m_pixmap = pixmap;
        listen(false);
    } else {
        requestFailed(); // a picture that would not decode
        return;
    }
    if (isVisible())
        update();
}

void CWQButtonResImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    CWQButtonImage::mouseDoubleClickEvent(event);
    qDebug() << "resId:" << m_resId;
}
