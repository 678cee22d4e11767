#pragma once

#include "modules/CWQDatabaseStatus.h"

#include <QString>

// Which file a platform's database opens and what happens to a file it cannot use. The store
// opens, keys and upgrades; this decides before it does, so that no file is ever deleted: a
// file the key does not open, one too old to upgrade and one whose upgrade fails are moved
// aside under a time-stamped name, and only then is a fresh file started.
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

    // What a file is, read through a connection of its own.
    struct Probe {
        enum Kind { Missing, Unopenable, WrongKey, Readable };
        Kind kind = Missing;
        int version = -1; // PRAGMA user_version; -1 when it cannot be read
        QString text;
    };
    // With upgrade, a readable file of an upgradable version is upgraded on the spot;
    // version then is what it reached.
    static Probe probe(
        const QString& path, const QString& key, bool upgrade, QString* upgradeError = nullptr);

    // Renames the file (with its -wal and -shm companions) to
    // "<name>.aside-<yyyyMMdd-HHmmss-zzz>.vk" beside it; empty when it cannot be moved.
    static QString moveAside(const QString& path);
};
