/*
 * Keeps pixmaps by key under one mutex, leaving eviction by byte cost to QCache.
 */
#include "core/QPMCache.h"

#include <QGlobalStatic>

#include <limits>

Q_GLOBAL_STATIC(QPMCache, g_pixmapCache)

QPMCache* QPMCache::instance()
{
    // Created on first use; null once static destruction has run at exit.
    return g_pixmapCache();
}

int QPMCache::cost(const QPixmap& pixmap)
{
    // Widened to 64 bits before multiplying, so large dimensions cannot overflow int; 100 × 100 at
    // depth 32 costs 40000.
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

bool QPMCache::find(const QString& key, QPixmap* pixmap)
{
    QMutexLocker locker(&m_mutex);
    const QPixmap* entry = m_entries.object(key);
    if (!entry)
        return false;
    if (pixmap)
        *pixmap = *entry;
    return true;
}

bool QPMCache::insert(const QString& key, const QPixmap& pixmap, int cost)
{
    QMutexLocker locker(&m_mutex);
    // QCache owns the new copy and deletes it even when it refuses the insert.
    return m_entries.insert(key, new QPixmap(pixmap), qMax(0, cost));
}

void QPMCache::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

int QPMCache::totalCost() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.totalCost();
}

int QPMCache::count() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.count();
}
