#pragma once

#include <QSqlDatabase>
#include <QString>

// The per-account encrypted database file: its name, opening with its key, schema version and upgrades.
class CWQAccountDatabase {
public:
    enum Mode { ReadWrite = 1, ReadOnly = 2 };
    enum class Status {
        Opened, // an existing file, now at the current version
        AlreadyOpen, // the handle was open; nothing was done
        Created, // no file was there; a new one has the current version
        Rebuilt, // the file was too old or failed its upgrade and was made anew, empty
        OpenFailed, // the file could not be opened
        WrongKey, // the key does not decipher the file; the file is kept untouched
        Unusable, // even a rebuilt file could not be used
    };
    struct Result {
        Status status = Status::OpenFailed;
        QString text; // what went wrong, empty on success
        bool ok() const { return status == Status::Opened || status == Status::AlreadyOpen || isNew(); }
        // A new, empty database: the tables are created and every watermark starts afresh.
        bool isNew() const { return status == Status::Created || status == Status::Rebuilt; }
    };

    static const int kSchemaVersion = 15;
    static const int kOldestUpgradable = 10;

    // "<orgId><uPlatId><loginName>_2.vk", without separators between the first three.
    static QString fileName(quint64 orgId, quint64 uPlatId, const QString& loginName);

    // Opens the file at path under the connection name into handle, keys it, and brings it to the
    // current schema version. A file the key does not decipher is never deleted unless the caller
    // asks for recreate, which closes the handle, deletes the file and makes it anew.
    static Result open(QSqlDatabase& handle, const QString& connectionName, const QString& path,
        const QString& key, int mode = ReadWrite, bool recreate = false);

    // PRAGMA user_version; -1 when it cannot be read.
    static int userVersion(const QSqlDatabase& db);
    // Runs the schema steps from the file's version up to the current one, each in its own
    // transaction that also writes the version it reaches. False (with the reason) when a step fails;
    // the file then stays at the version of the last step that succeeded.
    static bool upgrade(QSqlDatabase& db, QString* error = nullptr);

private:
    static Result openFile(QSqlDatabase& handle, const QString& connectionName, const QString& path,
        const QString& key, int mode, bool rebuild);
};
