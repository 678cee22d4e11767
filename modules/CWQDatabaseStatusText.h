#pragma once

#include "modules/CWQDatabaseStatus.h"

#include <QString>

// The one sentence a platform's database status shows the user: what was wrong with the file and
// what this open did about it (a new file started, where the old one is kept, what stays as it
// was). What the store found in detail goes to the log, not here.
class CWQDatabaseStatusText {
public:
    // Empty for a database that opened or was made as it should; path is the database file.
    static QString sentence(const CWQDatabaseStatus& status, const QString& path);
};
