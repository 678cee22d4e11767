/*
 * Keeps a process-wide list of seams and answers for those with nothing installed. CWQSeamList
 * constructors fill the list and the name queries read it under the same mutex, while get() relies
 * on the slot's atomics alone.
 */
#include "core/CWQSeam.h"

#include <QMutex>
#include <QVector>

namespace {

struct Listing {
    QMutex lock;
    QVector<CWQSeamSlot*> entries;
};

Listing& listing()
{
    // Built on first use, so static CWQSeamList objects may register in any order across sources.
    static Listing list;
    return list;
}

QStringList names(bool emptyOnly)
{
    Listing& list = listing();
    QMutexLocker locker(&list.lock);
    QStringList result;
    for (CWQSeamSlot* slot : qAsConst(list.entries))
        if (!emptyOnly || !slot->installed())
            result << QString::fromLatin1(slot->name());
    result.sort();
    return result;
}

} // namespace

void* CWQSeamSlot::get()
{
    if (void* implementation = installed())
        return implementation;
    // exchange() lets exactly one caller see false, so concurrent calls log once.
    if (!m_reported.exchange(true))
        qCWarning(m_category) << m_name << "is used but nothing is installed: its defaults answer";
    return m_fallback();
}

CWQSeamList::CWQSeamList(CWQSeamSlot& slot)
{
    Listing& list = listing();
    QMutexLocker locker(&list.lock);
    list.entries.append(&slot);
}

QStringList CWQSeamList::emptySeams()
{
    return names(true);
}

QStringList CWQSeamList::allSeams()
{
    return names(false);
}

void CWQHookBase::reportEmpty() const
{
    if (!m_reported.exchange(true))
        qCWarning(m_category) << "hook" << m_name << "is called but nothing is installed";
}
