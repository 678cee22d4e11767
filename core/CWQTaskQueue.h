#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <utility>

// A first-in, first-out hand-over between threads: any thread pushes, one worker takes and
// waits while the queue is empty. A stop wakes the worker, and from then on take() answers
// false even while items remain: what is left is never handed out.
template <typename T> class CWQTaskQueue {
public:
    void push(T item)
    {
        QMutexLocker locker(&m_lock);
        m_items.push_back(Entry { std::move(item), QString(), false });
        m_wakeUp.wakeOne();
    }

    // Queues the item unless one pushed under the same key still waits; false then, and the
    // item is dropped. The key is free again once its item has been taken.
    bool pushUnique(const QString& key, T item)
    {
        QMutexLocker locker(&m_lock);
        if (m_keys.contains(key))
            return false;
        m_keys.insert(key);
        m_items.push_back(Entry { std::move(item), key, true });
        m_wakeUp.wakeOne();
        return true;
    }

    // Waits for the next item; false once the queue is stopped.
    bool take(T& out)
    {
        QMutexLocker locker(&m_lock);
        while (m_items.empty() && !m_stopped)
            m_wakeUp.wait(&m_lock);
        return !m_stopped && takeFirst(out);
    }

    // The next item without waiting; false when there is none.
    bool tryTake(T& out)
    {
        QMutexLocker locker(&m_lock);
        return takeFirst(out);
    }

    // Drops every waiting item.
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_items.clear();
        m_keys.clear();
    }

    void stop()
    {
        QMutexLocker locker(&m_lock);
        m_stopped = true;
        m_wakeUp.wakeAll();
    }

    bool isStopped() const
    {
        QMutexLocker locker(&m_lock);
        return m_stopped;
    }

    int size() const
    {
        QMutexLocker locker(&m_lock);
        return int(m_items.size());
    }

private:
    struct Entry {
        T item;
        QString key;
        bool keyed;
    };

    bool takeFirst(T& out)
    {
        if (m_items.empty())
            return false;
        Entry& first = m_items.front();
        if (first.keyed)
            m_keys.remove(first.key);
        out = std::move(first.item);
        m_items.pop_front();
        return true;
    }

    mutable QMutex m_lock;
    QWaitCondition m_wakeUp;
    std::deque<Entry> m_items;
    QSet<QString> m_keys;
    bool m_stopped = false;
};
