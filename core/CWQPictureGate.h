#pragma once

#include "core/CWQPictureHeader.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>

class QFileInfo;
class QIODevice;

// The one way a picture from outside reaches the screen or a page. Its header is read first
// and judged against the bounds below: a few kilobytes can name a picture of gigabytes, or
// ten thousand frames. What its decode holds at its peak is reckoned from the header by format
// and mode (decodeCost), and a picture whose decode would pass kDecodeBudget is never decoded.
// It is only ever decoded scaled to what is shown, never past its own pixels, at most
// kMaxDecodes at a time within kDecodeBudget bytes together (one more on the window thread,
// which never waits). A page is handed the original only when what the page's own decoder
// takes is no more than what is shown; otherwise a bounded copy the gate made (off the window
// thread), or nothing. A file's judgement is kept by its path, size and time, so a page drawn
// again reads no header; a picture whose data fails to decode is told so, once, until its file
// changes.
class CWQPictureGate : public QObject {
    Q_OBJECT

public:
    static CWQPictureGate* instance();

    // The most pixels a picture is decoded at before it is scaled: 160 MB as 32-bit colour.
    static constexpr qint64 kMaxPixels = 40 * 1024 * 1024;
    // JPEG decodes reduced by up to eight a side, so it may be larger; reduced, it still holds
    // a quarter of what a whole decode may, and its decoder still walks every block.
    static constexpr qint64 kMaxJpegPixels = 16 * kMaxPixels;
    // What a page decodes itself: a side, the frames it animates, and their pixels together.
    static constexpr int kShownSide = 1024;
    static constexpr int kMaxShownFrames = 300;
    static constexpr qint64 kMaxShownFramePixels = 16 * 1024 * 1024;
    // Decodes in flight, and the memory they hold together at their peak.
    static constexpr int kMaxDecodes = 2;
    static constexpr qint64 kDecodeBudget = 256 * 1024 * 1024;
    // The files whose judgement is kept.
    static constexpr int kJudgedFiles = 1024;

    enum class Verdict {
        Fits, // may be decoded, scaled to what is shown
        TooLarge, // its header names more than it may cost
        Unreadable, // no picture of a format we and the page both read
    };
    static Verdict judge(const CWQPictureHeader& header);
    // The local file a path or a file: address names.
    static QString localFileOf(const QString& path);
    // The file as it is now (its size and time); empty when it is not a file.
    static QString stampOf(const QFileInfo& file);
    // Whether the page may decode the picture whole itself.
    static bool fitsPage(const CWQPictureHeader& header);
    // What Qt's decoder holds at its peak to make the picture at target: what it decodes at
    // (a JPEG reduced by its decoder, with every coefficient when it comes in passes; other
    // formats whole), and the copy scaled from that.
    static qint64 decodeCost(const CWQPictureHeader& header, const QSize& target);
    // The size a decode asked for wanted is made at: no larger than the picture either way,
    // within kMaxPixels, and reduced further until decodeCost is within kDecodeBudget.
    static QSize boundedTarget(const CWQPictureHeader& header, const QSize& wanted);

    // The decoded size for the picture's own size.
    using SizeFor = std::function<QSize(const QSize&)>;
    // The picture on the device decoded at the size sizeFor gives (its own when that gives none),
    // bounded by boundedTarget; a null image, with no pixel decoded, unless it fits. verdict,
    // when given, gets the judgement: Unreadable too when the data behind a good header fails.
    // decodeFile keeps that failure for the file until it changes, and decodes it no more.
    static QImage decode(QIODevice* device, const SizeFor& sizeFor, Verdict* verdict = nullptr);
    static QImage decodeFile(const QString& path, const SizeFor& sizeFor, Verdict* verdict = nullptr);
    // sizeFor for a picture drawn inside a box: fitted into it, never enlarged.
    static SizeFor inside(const QSize& box);
    // decodeFile run on the gate's pool; done gets the image and the judgement on the window
    // thread (where context lives), and never runs once context is gone. It is handed values
    // only: what it shows it finds again by the ids it holds.
    using Decoded = std::function<void(const QImage& image, Verdict verdict)>;
    void decodeLater(const QString& path, const SizeFor& sizeFor, QObject* context, const Decoded& done);
    // Work that decodes pictures through decode() and keeps what it makes (an upload's
    // thumbnails), run on the gate's pool beside its other decodes.
    void startDecoding(const std::function<void()>& work);

    enum class Form {
        Picture, // the path returned is what the page shows
        Pending, // the copy is being made; copyReady follows
        TooLarge, // shown as a file, never decoded
        Unreadable, // no picture the page may be given
    };
    // The file a page shows for the picture at path (a local path or "file:" address) that the
    // page's elements of imageId show: path itself, or its finished copy. GUI thread; reads the
    // header only.
    QString shownPath(const QString& imageId, const QString& path, Form* form);
    // Whether a page may load the local file: one shownPath answered with, as it was then.
    bool isCleared(const QString& localPath) const;

signals:
    // GUI thread; one of the two for each image shownPath answered Pending. copyFailed: the
    // picture's data could not be decoded (or its copy not written), "The picture cannot be
    // shown".
    void copyReady(const QString& imageId, const QString& copyPath);
    void copyFailed(const QString& imageId);

private:
    explicit CWQPictureGate(QObject* parent = nullptr);
    void finished(const QString& copyPath, bool made);
    void clear(const QString& localPath);

    QThreadPool m_copies;
    // Copies being made, with the images that wait for each.
    QHash<QString, QStringList> m_pending;
    // Files handed to pages, with their size and time then.
    mutable QMutex m_clearedLock;
    QHash<QString, QString> m_cleared;
};
