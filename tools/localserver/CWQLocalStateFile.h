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

} // namespace CWQLocalStateFile
