/*
 * Remembers, per platform, which instance took each unanswered message. An answer removes its
 * entry, and a new instance collects the entries of the others.
 */
#include "modules/CWQUnansweredSends.h"

#include <algorithm>

void CWQUnansweredSends::handed(quint64 uPlatId, quint64 msgId, const QString& instance)
{
    QMutexLocker lock(&m_mutex);
    // Handing a message over again replaces its instance, so it then counts as held by the newer
    // one.
    m_byPlatform[uPlatId].insert(msgId, instance);
}

void CWQUnansweredSends::answered(quint64 uPlatId, quint64 msgId)
{
    QMutexLocker lock(&m_mutex);
    auto platform = m_byPlatform.find(uPlatId);
    if (platform == m_byPlatform.end())
        return;
    platform->remove(msgId);
    if (platform->isEmpty())
        m_byPlatform.erase(platform);
}

QList<quint64> CWQUnansweredSends::takeLeftBehind(quint64 uPlatId, const QString& instance)
{
    QList<quint64> left;
    QMutexLocker lock(&m_mutex);
    auto platform = m_byPlatform.find(uPlatId);
    if (platform == m_byPlatform.end())
        return left;
    for (auto it = platform->begin(); it != platform->end();) {
        if (it.value() == instance) {
            ++it;
            continue;
        }
        left.append(it.key());
        // erase() returns the next entry, so only the kept ones need the increment.
        it = platform->erase(it);
    }
    if (platform->isEmpty())
        m_byPlatform.erase(platform);
    // QHash has no useful order; sorting returns the ids ascending.
    std::sort(left.begin(), left.end());
    return left;
}
