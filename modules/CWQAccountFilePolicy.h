#pragma once

#include "modules/CWQDatabaseStatus.h"

#include <QString>

// Which file a platform's database opens and what happens to a file it cannot use. The store
// opens, keys, checks and upgrades, and never deletes a file; an account still needs a database
// to work with, so a file the key does not open, one too old to upgrade, a damaged one and one
// whose upgrade fails are kept aside under a time-stamped name, and only then is a fresh file
// started.
class CWQAccountFilePolicy {
public:
    struct Request {
        quint64 uPlatId = 0;
        QString path; // the name new files get
        QString legacyPath; // the name earlier versions gave; opened when it is ours
        QString key;
        int mode = 1;
        bool fresh = false; // start a new file, the current one kept aside
    };

    // Opens the platform's database (through the store's holder); *usedPath gets the file.
    static CWQDatabaseStatus open(const Request& request, QString* usedPath);

    // True when the key opens the file (read-only: nothing is written or moved).
    static bool keyOpens(const QString& path, const QString& key);
};
