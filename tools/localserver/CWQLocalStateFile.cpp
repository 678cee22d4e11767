/*
 * Reads and rewrites JSON state files so that content which cannot be parsed is set aside before
 * new state is written. A caller reads first and hands the same path string to write(), since a
 * failed read may have emptied it.
 */
#include "tools/localserver/CWQLocalStateFile.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQUtil.h"
#include "tools/localserver/CWQLocalLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace CWQLocalStateFile {

namespace {

// False when the path is empty or the file is missing or not a JSON object.
bool read(const QString& path, QVariantMap* state)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly)
        && CWQJsonReader::parseObject(file.readAll(), state, nullptr);
}

// The new path, or empty when the file stays where it is.
QString moveAside(const QString& path)
{
    // QFile::rename does not replace an existing file, so a copy set aside earlier survives.
    const QString target = CWQUtil::getUniqueFileName(path + QStringLiteral(".unreadable"));
    return QFile::rename(path, target) ? target : QString();
}

} // namespace

bool readOrMoveAside(QString* path, const QString& what, const QString& instead, QVariantMap* state)
{
    if (read(*path, state))
        return true;
    // An absent file is the ordinary first start and gives no warning.
    if (path->isEmpty() || !QFileInfo::exists(*path))
        return false;
    state->clear();
    const QString aside = moveAside(*path);
    qCWarning(lcLocalServer).noquote()
        << QStringLiteral("localserver: cannot read the %1 in %2; %3, and %4")
               .arg(what, *path,
                   aside.isEmpty() ? QStringLiteral("it could not be moved aside, so no change is kept")
                                   : QStringLiteral("it is kept as %1").arg(aside),
                   instead);
    if (aside.isEmpty())
        path->clear();
    return false;
}

bool write(const QString& path, const QVariantMap& state)
{
    QSaveFile out(path);
    // The chain stops at the first failure, and without commit() the old file stays as it was.
    // Permissions are narrowed before the content goes in.
    return out.open(QIODevice::WriteOnly)
        && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && out.write(CWQJsonWriter::toJson(state)) >= 0 && out.commit();
}

} // namespace CWQLocalStateFile
