#pragma once

class QFile;

// The append-only files of the state folder: one JSON object a line.
namespace CWQLocalJournal {

// Opens the file for appending; a last line cut short by a crash gets its line break, so
// the next line stays readable. False when it cannot be opened.
bool openForAppend(QFile& file);

} // namespace CWQLocalJournal
