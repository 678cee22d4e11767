#pragma once

#include "store/CWQAccountDatabase.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <map>
#include <memory>

// A platform's database holder: the open connection and the recursive mutex that every use of it holds.
struct dbContext {
    QSqlDatabase database;
    QMutex mutex { QMutex::Recursive };
    // The file a read-write open holds: its clean close is marked beside it.
    QString writtenFile;

    // A query kept prepared for a statement that runs in bulk (one per stored message of a
    // synchronisation); null when it does not prepare. The caller holds the mutex, binds every
    // placeholder, and does not run the same text again before it is done with the result.
    QSqlQuery* preparedQuery(const QString& sql);
    // Drops the kept queries; before the database closes or is replaced.
    void clearPreparedQueries();

    // Called with every failed statement: one that shows the file damaged marks the database so
    // (logged once), until it is opened again. The next open checks the file and keeps it aside.
    void noteFailure(const QSqlError& error);
    bool isDamaged() const { return m_damaged; }
    void clearDamaged() { m_damaged = false; }

    // The one transaction path. begin locks the mutex and opens a transaction, or a savepoint
    // nested in the one already open, so a batch that calls helpers with transactions of their
    // own stays one batch. commit ends the innermost level (a commit failure is logged and
    // rolled back), rollback undoes it; both release the mutex taken by begin.
    bool begin();
    bool commit();
    void rollback();

private:
    // Ends the innermost level; the caller holds the mutex.
    bool end(bool keep);

    int m_depth = 0;
    bool m_outerOpen = false;
    std::map<QString, QSqlQuery> m_prepared;
    std::atomic<bool> m_damaged { false };
};
using dbContextPtr = std::shared_ptr<dbContext>;

// The per-platform database holders, looked up by uPlatId. The platform manager creates, opens and
// removes its platform's entry here; table classes only find it. A holder found stays valid while
// the caller keeps the returned pointer, even when the platform is removed meanwhile.
class CWQDbContext {
public:
    // The holder of the platform, or null when the platform has none.
    static dbContextPtr find(quint64 uPlatId);
    // The holder of the platform a connection name was made for, or null.
    static dbContextPtr findByConnection(const QString& connectionName);
    // The platform's holder, made empty (no open database) when it has none yet.
    static dbContextPtr create(quint64 uPlatId);
    // Opens the platform's encrypted file with its key (creating the holder when needed), brings its
    // schema to the current version and keeps it open in the holder.
    // With recreate the file is moved aside and made anew (for a file the key no longer opens).
    static CWQAccountDatabase::Result open(quint64 uPlatId, const QString& path, const QString& key,
        int mode = CWQAccountDatabase::ReadWrite, bool recreate = false);
    // Closes the platform's database and forgets its holder; waits for a running transaction.
    static void remove(quint64 uPlatId);
    // The Qt connection name of a platform's database in a mode.
    static QString connectionName(quint64 uPlatId, int mode);
};
