#include "protocol/resource/CWQResourceFiles.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/ProtocolLog.h"

#include <QDir>
#include <QIODevice>

namespace CWQResourceFiles {

QString joinInside(const QString& folder, const QString& name)
{
    const QString safe = CWQCommon::safeFileName(name);
    if (folder.isEmpty() || safe.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(safe);
    if (!CWQUtil::isInsideFolder(folder, path)) {
        qCDebug(lcProtocol) << "resource path leaves its folder:" << name;
        return QString();
    }
    return path;
}

QString tempFilePath(const QString& resId)
{
    return joinInside(CWQSettingsGlobal::instance()->getResPath(), resId + QStringLiteral("_tmp"));
}

QString resLocalPath(const CWQModelResourceInfo& record, const QString& folder)
{
    const bool voice = record.mimeType.contains(QLatin1String("amr"), Qt::CaseInsensitive);
    if (voice || record.fileName.isEmpty())
        return joinInside(folder, voice ? record.resourceId + QStringLiteral(".amr") : record.resourceId);
    return joinInside(folder, record.fileName);
}

QString decFilePath(const QString& resId, const QString& fileName)
{
    return joinInside(
        CWQSettingsGlobal::instance()->getDecPath(), QStringLiteral("%1_%2").arg(resId, fileName));
}

QByteArray applyStoredCipher(const QByteArray& data, const QByteArray& key)
{
    QByteArray out;
    out.reserve(data.size());
    for (qint64 at = 0; at < data.size(); at += kCipherBlock) {
        QByteArray block = data.mid(int(at), int(kCipherBlock));
        CWQCommon::StreamCipherState state;
        if (!CWQCommon::streamCipherSetKey(&state, key))
            return QByteArray();
        CWQCommon::streamCipherApply(&state, block);
        out.append(block);
    }
    return out;
}

bool applyStoredCipher(QIODevice* in, QIODevice* out, qint64 size, const QByteArray& key)
{
    if (!in || !out || key.isEmpty())
        return false;
    for (qint64 remaining = size; remaining > 0;) {
        QByteArray block = in->read(qMin(kCipherBlock, remaining));
        if (block.isEmpty())
            return false;
        CWQCommon::StreamCipherState state;
        CWQCommon::streamCipherSetKey(&state, key);
        CWQCommon::streamCipherApply(&state, block);
        if (out->write(block) != block.size())
            return false;
        remaining -= block.size();
    }
    return true;
}

} // namespace CWQResourceFiles
