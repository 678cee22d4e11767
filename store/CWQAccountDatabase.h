#pragma once

#include <QSqlDatabase>
#include <QString>

// The per-account encrypted database file: its name, opening with its key, schema version and upgrades.
// No open ever deletes a file: one that cannot be used stays where it is or is moved aside under a
// time-stamped name, and the result says which.
class CWQAccountDatabase {
public:
    enum Mode { ReadWrite = 1, ReadOnly = 2 };
    enum class Status {
        Opened, // an existing file, now at the current version (a read-only open does not upgrade)
        AlreadyOpen, // the handle was open; nothing was done
        Created, // no file was there; a new one has the current version
        Rebuilt, // the file was too old to upgrade (or recreate was asked): moved aside, a new one made
        OpenFailed, // the file could not be opened or read
        WrongKey, // the key does not decipher the file; the file is kept untouched
        Unusable, // a new file could not be made or could not take its version
        UpgradeFailed, // a schema step failed; the file is left exactly as it was
        NotADatabase, // the file is no database (too short, cut off, damaged first page); kept untouched
        Damaged, // the file fails its check; moved aside (read-write) or left in place (read-only)
        FolderReadOnly, // the file could not be opened or read because its folder cannot be written
    };
    struct Result {
        Status status = Status::OpenFailed;
        // What went wrong or what was done with the old file, on one line (long details, such as
        // the check's findings, go to the log); empty on a plain success.
        QString text;
        QString keptAs; // where the old file was moved, empty when it was not moved
        bool ok() const { return status == Status::Opened || status == Status::AlreadyOpen || isNew(); }
        // A new, empty database: the tables are created and every watermark starts afresh.
        bool isNew() const { return status == Status::Created || status == Status::Rebuilt; }
    };

    static const int kSchemaVersion = 15;
    static const int kOldestUpgradable = 10;

    // "<orgId><uPlatId><loginName>_2.vk", without separators between the first three.
    static QString fileName(quint64 orgId, quint64 uPlatId, const QString& loginName);

    // Opens the file at path under the connection name into handle, keys it, checks it and brings it
    // to the current schema version. With recreate the handle is closed and the file moved aside
    // first, so a new one is made (for a file the key no longer opens, once the user agreed).
    static Result open(QSqlDatabase& handle, const QString& connectionName, const QString& path,
        const QString& key, int mode = ReadWrite, bool recreate = false);

    // Renames the file (with its -wal and -shm companions) to "<path>.<yyyyMMdd-HHmmss>" (a number
    // is added when that name is taken). The new path, or an empty text when nothing was moved.
    // The file must not be open.
    static QString moveAside(const QString& path);

    // PRAGMA user_version; -1 when it cannot be read.
    static int userVersion(const QSqlDatabase& db);
    // Runs the schema steps from the file's version up to the current one, each in its own
    // savepoint that also writes the version it reaches. False (with the reason) when a step fails;
    // the file then stays at the version of the last step that succeeded. Inside a transaction of the
    // caller nothing is kept until the caller commits.
    static bool upgrade(QSqlDatabase& db, QString* error = nullptr);

private:
    static Result openFile(QSqlDatabase& handle, const QString& connectionName, const QString& path,
        const QString& key, int mode);
    static Result checkAndUpgrade(QSqlDatabase& handle, const QString& path, int mode);
    static Result makeNew(QSqlDatabase& handle, const QString& connectionName, const QString& path,
        const QString& key, int mode, const QString& keptAs, const QString& why);
};
