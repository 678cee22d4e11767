#pragma once

#include <QByteArray>
#include <QString>

// A shared module checked as a file before it is loaded, so that none of its code (not even its
// static constructors) runs unless it is whole and of this build: every part the loader maps
// lies inside the file (a file cut short would fault with a bus error once touched), and its
// build stamp, the contents of its section kStampSection, equals the program's.
namespace ModuleFile {

// The section the module carries its stamp in.
extern const char* const kStampSection;

// Empty when the module at `path` may be loaded; otherwise why not, in a few words for the log.
QString check(const QString& path, const QByteArray& stamp);

} // namespace ModuleFile
