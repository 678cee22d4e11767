#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QVariantMap>

// Head pictures for delegates that paint rows themselves. A paint only looks here: a missing
// picture is asked once from the pixmap loader thread (which deciphers it or has it
// downloaded), and changed() tells the view to repaint when it arrives, so nothing is read
// or deciphered on the GUI thread while painting.
class CWQHeadPictures : public QObject {
    Q_OBJECT

public:
    explicit CWQHeadPictures(QObject* parent = nullptr);

    // The "_96" variant of the resource for the current platform, or null while it loads.
    QPixmap picture(const QString& photoResId);
    static QString sizedId(const QString& photoResId);

signals:
    void changed();

private slots:
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

private:
    QHash<QString, QPixmap> m_pictures;
    QSet<QString> m_asked;
    QSet<QString> m_failed;
};
