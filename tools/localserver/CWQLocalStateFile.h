#pragma once

#include <QString>
#include <QVariantMap>

// The whole-object files of the state folder, each one JSON object rewritten at every change.
namespace CWQLocalStateFile {

// False when the path is empty or the file is missing or not a JSON object.
bool read(const QString& path, QVariantMap* state);
// Replaces the file at once, readable by its owner only (what users keep is theirs alone);
// false when it could not be written.
bool write(const QString& path, const QVariantMap& state);
// Moves a file that cannot be read out of the way ("<path>.unreadable", numbered when taken),
// so a new one does not write over what it holds; the new path, or empty when it stays.
QString moveAside(const QString& path);

} // namespace CWQLocalStateFile
