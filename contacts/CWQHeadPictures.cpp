#include "contacts/CWQHeadPictures.h"

#include "core/CWQCommon.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"

CWQHeadPictures::CWQHeadPictures(QObject* parent)
    : QObject(parent)
{
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQHeadPictures::onNotifyResource);
}

QString CWQHeadPictures::sizedId(const QString& photoResId)
{
    return CWQCommon::removeResIdSuffix(photoResId) + QStringLiteral("_96");
}

QPixmap CWQHeadPictures::picture(const QString& photoResId)
{
    if (photoResId.isEmpty())
        return QPixmap();
    const QString id = sizedId(photoResId);
    const auto found = m_pictures.constFind(id);
    if (found != m_pictures.constEnd())
        return *found;
    if (!m_asked.contains(id) && !m_failed.contains(id)) {
        m_asked.insert(id);
        CWQUtil::getResPixmap(CWQPlatformDirectory::instance()->getCurrentPlatId(), id, nullptr, false, false,
            QString(), true, true, false);
    }
    return QPixmap();
}

void CWQHeadPictures::onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData)
{
    if (uPlatId != CWQPlatformDirectory::instance()->getCurrentPlatId() || !m_asked.contains(resID))
        return;
    m_asked.remove(resID);
    if (statCode != 0) {
        // A picture the server cannot give keeps the default head instead of being asked at each paint.
        m_failed.insert(resID);
        return;
    }
    const QPixmap pixmap = mapData.value(QStringLiteral("lpixmap")).value<QPixmap>();
    if (!pixmap.isNull())
        m_pictures.insert(resID, pixmap);
    // Without a picture the download has just finished: the next paint asks the loader again.
    emit changed();
}
