#pragma once

#include <QString>

// A per-user named lock: an flock on a file in the user's runtime folder. The kernel
// drops it when the holder ends, so a crashed client never blocks the next start.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock of that name; false when another
    // process holds it or the lock file cannot be opened (see errorString()).
    bool tryLock(const QString& name);
    bool isLocked() const { return m_fd >= 0; }
    void release();
    QString errorString() const { return m_error; }
    // True when the last tryLock failed only because another process holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // True when another process holds the lock of that name right now.
    static bool isHeldElsewhere(const QString& name);
    // The lock file of a name: "<runtime folder>/<name>.lock".
    static QString lockPath(const QString& name);

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
    QString m_error;
};
