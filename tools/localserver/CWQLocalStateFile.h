#pragma once

#include <QString>
#include <QVariantMap>

// The whole-object files of the state folder, each one JSON object rewritten at every change.
namespace CWQLocalStateFile {

// Reads the state kept at *path, false when it starts empty. A file there that cannot be read
// is moved aside ("<path>.unreadable", numbered when taken) so the next write keeps what it
// holds, and the log names it, what it held (`what`) and what the server does instead
// (`instead`). When it cannot be moved, *path is cleared: nothing is written there this run.
bool readOrMoveAside(QString* path, const QString& what, const QString& instead, QVariantMap* state);
// Replaces the file at once, readable by its owner only (what users keep is theirs alone);
// false when it could not be written.
bool write(const QString& path, const QVariantMap& state);

} // namespace CWQLocalStateFile
