#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QVariantMap>

// Pictures from outside as views draw them: decoded off the window thread on the picture
// gate's pool, scaled to the box they are drawn in (never above the file's own pixels), and
// kept only in the one picture cache, so what is kept stays within its budget whatever the
// count of people, groups or fresh ids. A view asks at each paint, draws its default picture
// while the answer is null, and paints again on shown(). Window thread only.
class CWQShownPictures : public QObject {
    Q_OBJECT

public:
    static CWQShownPictures* instance();

    // The largest side, in logical pixels, any view draws a head or group picture at.
    static constexpr int kHeadSide = 96;
    // What a head is decoded into: that side on the screen's own pixels.
    static QSize headBox();

    // The head or group picture of the resource (its "_96" id) of the platform; null while it
    // is fetched or decoded, and for as long as it cannot be shown (refused, unreadable, not
    // given by the server): the caller draws the default head.
    QPixmap head(quint64 uPlatId, const QString& resId);
    // The local picture file fitted into box (device pixels); null while it is decoded, and
    // until the file changes when it cannot be.
    QPixmap file(const QString& localPath, const QSize& box);
    // Whether the file, as it is now, was found not to be a picture that can be shown in box.
    bool isRefused(const QString& localPath, const QSize& box) const;

signals:
    // source: the resource id given to head(), or the path given to file().
    void shown(const QString& source);

private:
    explicit CWQShownPictures(QObject* parent = nullptr);
    QPixmap fileFor(const QString& source, const QString& localPath, const QSize& box);
    void onNotifyResource(qulonglong uPlatId, const QString& resId, int statCode, const QVariantMap& data);

    // Per cache key (file and box): the file's stamp its entry or refusal was made from.
    QHash<QString, QString> m_stamps;
    QSet<QString> m_refused;
    QSet<QString> m_decoding;
    // Heads by platform and resource id: their files once known, those asked, those refused.
    QHash<QString, QString> m_headFiles;
    QSet<QString> m_headsAsked;
    QSet<QString> m_headsRefused;
};
