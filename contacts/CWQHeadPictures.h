#pragma once

#include <QObject>
#include <QPixmap>

// Head pictures for delegates that paint rows themselves: the "_96" variant of a person's
// photo, decoded off the window thread and kept in the one picture cache (CWQShownPictures).
// A paint only looks; changed() tells the view to repaint when a picture is ready.
class CWQHeadPictures : public QObject {
    Q_OBJECT

public:
    explicit CWQHeadPictures(QObject* parent = nullptr);

    // The picture for the current platform, or null while it loads or when it cannot be shown.
    QPixmap picture(const QString& photoResId);
    static QString sizedId(const QString& photoResId);

signals:
    void changed();
};
