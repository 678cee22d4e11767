#pragma once

#include <QString>

// The mark a clean close leaves beside a database file ("<file>-closed": the file's size and
// modification time at the close). An open that finds it matching trusts the file without reading
// it whole; after a crash, a statement that found damage, or any later change to the file there is
// no matching mark, and the open checks every page.
class CWQCleanCloseStamp {
public:
    static QString pathFor(const QString& file);
    // After the file is closed; a file whose log still holds pages gets no mark.
    static void write(const QString& file);
    // Whether the file is as its last clean close left it.
    static bool matches(const QString& file);
    static void remove(const QString& file);
};
