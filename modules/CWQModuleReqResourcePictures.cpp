// Pictures of the resource module: thumbnails of uploaded pictures and the clipboard form
// of a message with its pictures.
#include "modules/CWQModuleReqResource.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "store/CWQResourceDB.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <cmath>
#include <memory>

// Puts one scaled PNG copy of localPath on disk and a record for it under resourceId. An
// undecodable picture, a refused path or a failed write gives false before any record is added.
bool CWQModuleReqResource::saveThumbnail(quint64 uPlatId, const QString& resourceId, const QString& localPath, int box)
{
    // Scaled while it decodes, and never past the picture bounds: a pasted picture may come from
    // anywhere.
    const QImage image = CWQPictureGate::decodeFile(localPath, [box](const QSize& full) {
        // A picture already within the box both ways keeps its size, so nothing is enlarged.
        if (full.width() <= box && full.height() <= box)
            return full;
        const double ratio = double(full.width()) / double(full.height());
        // The longer side becomes box and the other is rounded to the nearest pixel: 4000 x 3000
        // in 200 gives 200 x 150, and 3000 x 4000 in 96 gives 72 x 96.
        const QSize scaled = ratio >= 1 ? QSize(box, int(std::floor(box / ratio + 0.5)))
                                        : QSize(int(std::floor(ratio * box + 0.5)), box);
        // A very thin strip can round to nothing: 5000 x 10 in 200 gives a height of floor(0.9) =
        // 0, raised here to 1.
        return scaled.expandedTo(QSize(1, 1));
    });
    if (image.isNull())
        return false;
    CWQModelResourceInfo record;
    record.resourceId = resourceId;
    record.mimeType = QStringLiteral("image/png");
    const QString path = getResLocalPath(record, CWQSettingsGlobal::instance()->getResPath());
    if (path.isEmpty())
        return false;
    record.localPath = CWQUtil::getUniqueFileName(path);
    // PNG is lossless, so quality 0 means the strongest compression, not a poorer picture.
    if (!image.save(record.localPath, "PNG", 0))
        return false;
    CWQPrivateFolder::makePrivate(record.localPath);
    // Measured after the write, because pictureTag compares the recorded size with the file's
    // length before it names the file.
    record.size = QFileInfo(record.localPath).size();
    record.fileSize = record.size;
    record.imgWidth = image.width();
    record.imgHeight = image.height();
    CWQResourceDB::addResource(uPlatId, &record);
    return true;
}

// The larger thumbnail comes first, and a failure ends the work: when "_200" fails, "_96" is
// neither tried nor announced.
void CWQModuleReqResource::makeThumbnails(quint64 uPlatId, const QString& resourceId, const QString& localPath)
{
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    for (int box : { 200, 96 }) {
        const QString id = QStringLiteral("%1_%2").arg(resourceId).arg(box);
        if (!saveThumbnail(uPlatId, id, localPath, box)) {
            emit center->notifyResource(uPlatId, id, -1, QVariantMap());
            return;
        }
        // saveThumbnail picks the path itself and returns only a bool, so the path is read back
        // from the stored record.
        const std::unique_ptr<CWQModelResourceInfo> stored(CWQResourceDB::getResource(uPlatId, id));
        emit center->notifyResource(uPlatId, id, 0,
            QVariantMap { { QStringLiteral("localPath"), stored ? stored->localPath : QString() } });
    }
}

// A missing file or one of another length, such as a partial one, leaves src out; the tag then
// carries the id alone.
QString CWQModuleReqResource::pictureTag(quint64 uPlatId, const QString& resourceId)
{
    const std::unique_ptr<CWQModelResourceInfo> picture(CWQResourceDB::getResourcesLike(uPlatId, resourceId));
    QString src;
    if (picture && QFileInfo(picture->localPath).isFile() && QFileInfo(picture->localPath).size() == picture->size)
        src = QStringLiteral("src=\"file://%1\"").arg(picture->localPath.toHtmlEscaped());
    // One arg call fills both places, so a "%2" within a path is not taken for a placeholder.
    return QStringLiteral("<img %1 %2>").arg(src, QStringLiteral("WQRESID=\"%1\"").arg(resourceId.toHtmlEscaped()));
}

// attachmentResId counts only when extraContent is empty. Text that is not a JSON array yields no
// pictures.
void CWQModuleReqResource::setDataToClipboard(
    quint64 uPlatId, const QString& message, const QString& extraContent, const QString& attachmentResId)
{
    QString pictures;
    if (!extraContent.isEmpty()) {
        const QJsonArray entries = QJsonDocument::fromJson(extraContent.toUtf8()).array();
        for (const QJsonValue& entry : entries) {
            const QString id = entry.toObject().value(QStringLiteral("resourceId")).toString();
            if (!id.isEmpty())
                pictures += pictureTag(uPlatId, id);
        }
    } else if (!attachmentResId.isEmpty()) {
        pictures = pictureTag(uPlatId, attachmentResId);
    }
    // Only a program with a display has a clipboard (the headless client has none).
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui)
        return;
    auto* data = new QMimeData;
    if (!pictures.isEmpty())
        data->setHtml(QStringLiteral("<html><body>%1%2</body></html>").arg(message, pictures));
    data->setText(message);
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
}
