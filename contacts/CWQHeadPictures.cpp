/*
 * Maps a photo id to its "_96" variant and looks it up in the shared picture cache for the current
 * platform.
 */
#include "contacts/CWQHeadPictures.h"

#include "core/CWQCommon.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQShownPictures.h"

CWQHeadPictures::CWQHeadPictures(QObject* parent)
    : QObject(parent)
{
    // Passed on unfiltered, so changed() may also come for pictures nobody asked for here.
    connect(CWQShownPictures::instance(), &CWQShownPictures::shown, this, &CWQHeadPictures::changed);
}

QString CWQHeadPictures::sizedId(const QString& photoResId)
{
    return CWQCommon::removeResIdSuffix(photoResId) + QStringLiteral("_96");
}

QPixmap CWQHeadPictures::picture(const QString& photoResId)
{
    if (photoResId.isEmpty())
        return QPixmap();
    return CWQShownPictures::instance()->head(
        CWQPlatformDirectory::instance()->getCurrentPlatId(), sizedId(photoResId));
}
