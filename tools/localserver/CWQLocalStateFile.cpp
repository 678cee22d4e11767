#include "tools/localserver/CWQLocalStateFile.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace CWQLocalStateFile {

bool read(const QString& path, QVariantMap* state)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly)
        && CWQJsonReader::parseObject(file.readAll(), state, nullptr);
}

bool write(const QString& path, const QVariantMap& state)
{
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly)
        && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && out.write(CWQJsonWriter::toJson(state)) >= 0 && out.commit();
}

QString moveAside(const QString& path)
{
    for (int n = 1; n < 100; ++n) {
        const QString target
            = path + QStringLiteral(".unreadable") + (n > 1 ? QString::number(n) : QString());
        if (!QFileInfo::exists(target))
            return QFile::rename(path, target) ? target : QString();
    }
    return QString();
}

} // namespace CWQLocalStateFile
