#pragma once

#include <QCache>
#include <QMutex>
#include <QPixmap>
#include <QString>

// The process-wide cache of decoded pictures, bounded by their total size in bytes
// and shared by the GUI thread and the picture loader thread under one lock. Every decoded
// head and picture a view keeps beyond its own paint lives here, so this is what the
// client keeps of them, however many people, groups or ids it has seen.
class QPMCache {
public:
    static constexpr int kCostLimit = 48 * 1024 * 1024;

    static QPMCache* instance();
    // Width × height × colour depth / 8.
    static int cost(const QPixmap& pixmap);

    // Copies the picture out, so it stays valid whatever another thread evicts; a
    // found entry becomes the most recently used. A cached null picture counts as found.
    bool find(const QString& key, QPixmap* pixmap);
    // Replaces any entry of the key and evicts the least recently used entries until the
    // total fits; false, and nothing stored, for a picture that alone exceeds the limit.
    bool insert(const QString& key, const QPixmap& pixmap, int cost);
    void clear();

    int totalCost() const;
    int count() const;

private:
    mutable QMutex m_mutex;
    QCache<QString, QPixmap> m_entries { kCostLimit };
};
