#include "tools/localserver/CWQLocalStateFile.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"

#include <QFile>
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

} // namespace CWQLocalStateFile
