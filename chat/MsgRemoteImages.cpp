#include "chat/MsgRemoteImages.h"

#include "chat/MsgHtml.h"

#include "core/CWQFetchGate.h"
#include "core/CWQPictureBounds.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString kPlaceholder = QStringLiteral("qrc:/images/picview_default.png");

QString fetchToFile(const QString& url, const QString& path)
{
    QByteArray body = CWQWebFetch::instance()->getBytes(url, MsgRemoteImages::kMaxBytes);
    if (body.isEmpty() || body.size() > MsgRemoteImages::kMaxBytes)
        return QString();
    // Only a decodable picture is kept: the page shows the file as an image, nothing else. Its
    // header is read first: a few kilobytes can name a picture of gigabytes.
    QBuffer buffer(&body);
    QImageReader reader(&buffer);
    if (!CWQPictureBounds::canDecode(reader) || reader.read().isNull())
        return QString();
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
    imageClass->clear();
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return kPlaceholder;
    const QString address = parsed.toString(QUrl::FullyEncoded);
    *imageClass = classFor(address);
    const QString path = CWQUtil::getUrlImageCachePath(address);
    if (QFileInfo(path).isFile())
        return MsgHtml::urlForPath(path);
    // The gate runs one fetch per address at a time, and none for an address refused lately.
    CWQFetchGate::instance()->start(address, [this, address, path] {
        const QString done = fetchToFile(address, path);
        if (done.isEmpty()) {
            CWQFetchGate::instance()->refuse(address);
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, address, done] { emit imageReady(classFor(address), done); }, Qt::QueuedConnection);
    });
    return kPlaceholder;
}
