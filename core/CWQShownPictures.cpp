/*
 * Turns head ids and local picture paths into pixmaps scaled for a box, without making a paint
 * wait. head() learns an id's file through getResPixmap and onNotifyResource, then shares
 * fileFor() with file(). fileFor() answers from QPMCache, or starts one decode per key and returns
 * null; when that decode ends, shown() tells the view to ask again. The maps and sets have no
 * lock, so calls must stay on one thread.
 */
#include "core/CWQShownPictures.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/QPMCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

#include <cmath>

namespace {

QString keyOf(const QString& localFile, const QSize& box)
{
    // A 96 by 96 box and /a/b.png give "shown|96x96|/a/b.png", so each box size has its own
    // pixmap, stamp and refusal.
    return QStringLiteral("shown|%1x%2|").arg(box.width()).arg(box.height()) + localFile;
}

QString headKey(quint64 uPlatId, const QString& resId)
{
    return QString::number(uPlatId) + QLatin1Char('/') + resId;
}

} // namespace

CWQShownPictures::CWQShownPictures(QObject* parent)
    : QObject(parent)
{
    // With this object as receiver, a signal from another thread is queued to this object's
    // thread, where the sets may be changed.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQShownPictures::onNotifyResource);
}

CWQShownPictures* CWQShownPictures::instance()
{
    static CWQShownPictures* pictures = new CWQShownPictures();
    return pictures;
}

QSize CWQShownPictures::headBox()
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Rounded up so the picture is not smaller than its place: scale 1.1 and ratio 1 give 105.6,
    // so 106.
    const int side = int(std::ceil(kHeadSide * g_uiScale * ratio));
    return QSize(side, side);
}

QPixmap CWQShownPictures::head(quint64 uPlatId, const QString& resId)
{
    if (resId.isEmpty())
        return QPixmap();
    const QString id = headKey(uPlatId, resId);
    const auto known = m_headFiles.constFind(id);
    if (known != m_headFiles.constEnd()) {
        if (QFileInfo::exists(*known))
            return fileFor(resId, *known, headBox());
        m_headFiles.remove(id); // its file was removed: asked for again
    }
    if (!m_headsAsked.contains(id) && !m_headsRefused.contains(id)) {
        // Marked before the request, so repeated paints send one request and an early answer is
        // recognised.
        m_headsAsked.insert(id);
        // Only its path: the resource thread finds, deciphers or fetches the file, and the
        // decode runs on the gate's pool once it is known.
        CWQUtil::getResPixmap(uPlatId, resId, nullptr, true, false, QString(), false, true, false);
    }
    return QPixmap();
}

void CWQShownPictures::onNotifyResource(
    qulonglong uPlatId, const QString& resId, int statCode, const QVariantMap& data)
{
    const QString id = headKey(uPlatId, resId);
    if (!m_headsAsked.contains(id))
        return;
    const QString path = data.value(QStringLiteral("localPath")).toString();
    if (statCode != 0) {
        // A fetch that will be tried again answers again.
        if (data.value(QStringLiteral("reqKeep")).toBool())
            return;
        m_headsAsked.remove(id);
        // Nothing here takes an id out of this set, so a refused head is not asked for again while
        // this object lives.
        m_headsRefused.insert(id);
        emit shown(resId);
        return;
    }
    if (path.isEmpty()) {
        // Progress of its fetch; or a picture decoded for another asker, which is not what
        // this one keeps: the next paint asks for its file.
        if (data.contains(QStringLiteral("lpixmap"))) {
            m_headsAsked.remove(id);
            emit shown(resId);
        }
        return;
    }
    m_headsAsked.remove(id);
    m_headFiles.insert(id, CWQPictureGate::localFileOf(path));
    fileFor(resId, CWQPictureGate::localFileOf(path), headBox());
}

QPixmap CWQShownPictures::file(const QString& localPath, const QSize& box)
{
    return fileFor(localPath, CWQPictureGate::localFileOf(localPath), box);
}

bool CWQShownPictures::isRefused(const QString& localPath, const QSize& box) const
{
    const QString key = keyOf(CWQPictureGate::localFileOf(localPath), box);
    return m_refused.contains(key)
        && m_stamps.value(key) == CWQPictureGate::stampOf(QFileInfo(CWQPictureGate::localFileOf(localPath)));
}

QPixmap CWQShownPictures::fileFor(const QString& source, const QString& localFile, const QSize& box)
{
    const QString key = keyOf(localFile, box);
    // Taken before the decode: if the file changes meanwhile, the result is kept under the old
    // stamp, and the next call sees the mismatch and decodes again.
    const QString stamp = CWQPictureGate::stampOf(QFileInfo(localFile));
    if (stamp.isEmpty() || box.isEmpty())
        return QPixmap();
    QPixmap pixmap;
    // A matching stamp is not enough by itself: when the cache no longer finds the pixmap, the
    // call goes on to decode again.
    if (m_stamps.value(key) == stamp) {
        if (m_refused.contains(key) || QPMCache::instance()->find(key, &pixmap))
            return pixmap;
    }
    if (m_decoding.contains(key))
        return QPixmap();
    m_decoding.insert(key);
    CWQPictureGate::instance()->decodeLater(localFile, CWQPictureGate::inside(box), this,
        [this, source, key, stamp](const QImage& image, CWQPictureGate::Verdict) {
            m_decoding.remove(key);
            // Under its one key: a file written again replaces its entry.
            m_stamps.insert(key, stamp);
            if (image.isNull()) {
                m_refused.insert(key);
            } else {
                m_refused.remove(key);
                const QPixmap decoded = QPixmap::fromImage(image);
                QPMCache::instance()->insert(key, decoded, QPMCache::cost(decoded));
            }
            // Comes last, so a view that asks again at once finds the finished state.
            emit shown(source);
        });
    return QPixmap();
}
