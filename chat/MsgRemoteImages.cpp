/*
 * Gives the page an image source at once and leaves the slow fetch to CWQFetchGate. An http or
 * https address is brought to one encoded form, from which the img class, the cache path and the
 * gate's key are all derived. A cached file passes the picture gate before the page gets it;
 * otherwise a fetch starts, and its outcome returns as a queued signal carrying the same class, by
 * which the views find the img elements to update.
 */
#include "chat/MsgRemoteImages.h"

#include "chat/MsgHtml.h"

#include "core/CWQCommonFile.h"
#include "core/CWQFetchGate.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString kPlaceholder = QStringLiteral("qrc:/images/picview_default.png");

QString fetchToFile(const QString& url, const QString& path, bool* tooLarge)
{
    // An empty body counts as no answer. This exit leaves tooLarge as the caller set it (false),
    // since the flag speaks only of the picture gate's verdict.
    QByteArray body = CWQWebFetch::instance()->getBytes(url, MsgRemoteImages::kMaxBytes);
    if (body.isEmpty() || body.size() > MsgRemoteImages::kMaxBytes)
        return QString();
    // Only a picture the gate lets through is kept, judged by its header alone: a few kilobytes
    // can name a picture of gigabytes. It reaches the page through the gate too.
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    const CWQPictureGate::Verdict verdict = CWQPictureGate::judge(CWQPictureHeader::read(&buffer));
    *tooLarge = verdict == CWQPictureGate::Verdict::TooLarge;
    if (verdict != CWQPictureGate::Verdict::Fits)
        return QString();
    // QSaveFile writes to a temporary file and renames it on commit, so source(), which takes any
    // file at this path as complete, never meets half a picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return QString();
    CWQPrivateFolder::makePrivate(path);
    return path;
}

} // namespace

MsgRemoteImages::MsgRemoteImages(QObject* parent)
    : QObject(parent)
{
}

MsgRemoteImages* MsgRemoteImages::instance()
{
    // Never deleted, so the fetch callbacks that capture this stay valid until the process ends.
    static MsgRemoteImages* images = new MsgRemoteImages();
    return images;
}

QString MsgRemoteImages::classFor(const QString& url)
{
    return QStringLiteral("webimg_")
        + QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString MsgRemoteImages::source(const QString& url, QString* imageClass)
{
    // Cleared first, so an address that is turned down leaves no class for a later update to find.
    imageClass->clear();
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return kPlaceholder;
    const QString address = parsed.toString(QUrl::FullyEncoded);
    *imageClass = classFor(address);
    const QString path = CWQUtil::getUrlImageCachePath(address);
    if (QFileInfo(path).isFile()) {
        CWQPictureGate::Form form;
        const QString shown = CWQPictureGate::instance()->shownPath(*imageClass, path, &form);
        return form == CWQPictureGate::Form::Picture ? MsgHtml::urlForPath(shown) : kPlaceholder;
    }
    // The gate runs one fetch per address at a time, and none for an address refused lately.
    if (CWQFetchGate::instance()->isRefused(address))
        return CWQCommon::getFileIconUrl(QStringLiteral("image/png"));
    // A failed fetch is noted with the gate before the views are told, so a page rendered again on
    // that signal gets the file icon instead of starting another fetch.
    CWQFetchGate::instance()->start(
        address,
        [this, address, path] {
            bool tooLarge = false;
            const QString done = fetchToFile(address, path, &tooLarge);
            if (done.isEmpty()) {
                CWQFetchGate::instance()->refuse(address);
                tellRefused(address, tooLarge);
                return;
            }
            // Queued, so the signal is emitted from the event loop of this object's thread and not
            // from inside the fetch.
            QMetaObject::invokeMethod(
                this, [this, address, done] { emit imageReady(classFor(address), done); },
                Qt::QueuedConnection);
        },
        [this, address] { tellRefused(address, false); });
    return kPlaceholder;
}

void MsgRemoteImages::tellRefused(const QString& address, bool tooLarge)
{
    QMetaObject::invokeMethod(
        this, [this, address, tooLarge] { emit imageRefused(classFor(address), tooLarge); },
        Qt::QueuedConnection);
}
