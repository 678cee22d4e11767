#pragma once

#include <QByteArray>
#include <QString>

// Checks an INI file line by line before QSettings reads it. QSettings takes a stray quote
// as the start of a value that runs on to the end of the file, and its next write then
// drops every key it swallowed; a file that does not read cleanly is therefore kept aside
// and replaced by the lines that do.
class CWQIniSalvage {
public:
    // True when the line is blank, a comment, a whole section header or a key with a
    // value that ends on the same line.
    static bool lineReads(const QByteArray& line);
    // The lines of content that read, in their order; dropped counts the others.
    static QByteArray readableLines(const QByteArray& content, int* dropped = nullptr);
    // A file that does not read cleanly is renamed to "<name>.damaged-<yyyyMMdd-hhmmss>"
    // and a new file holding its readable lines takes its place. Returns the name the
    // damaged file was kept under, or an empty text when the file was sound or missing.
    static QString salvage(const QString& path);
};
