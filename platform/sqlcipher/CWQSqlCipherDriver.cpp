/*
 * Connects Qt's SQL classes to an SQLCipher database through one sqlite3 handle, m_db, which
 * open() creates and keys and close() releases. Queries run through the result objects of
 * createResult(), which borrow prepared statements with takeStatement() and return them with
 * giveBack(); m_cacheMutex guards that cache. Transactions go straight to the handle through
 * execSimple(). After checkpointInBackground(), a commit hook hands a large log to the
 * checkpointer, and close() stops that before it drops the cached statements and the handle.
 */
#include "platform/sqlcipher/CWQSqlCipherDriver.h"

#include "platform/sqlcipher/CWQSqlCipherResult.h"
#include "platform/sqlcipher/CWQWalCheckpointer.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <mutex>

#include <sqlcipher/sqlite3.h>

const char CWQSqlCipherDriver::kDriverName[] = "QSQLCIPHER";

namespace {
const int kDefaultBusyTimeoutMs = 5000;
// Counts idle statements only: takeStatement() removes one from the cache while a query uses it.
const int kCachedStatements = 48;
// SQLite's own automatic checkpoint size.
const int kCheckpointPages = 1000;

QString errorText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}
}

CWQSqlCipherDriver::CWQSqlCipherDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

CWQSqlCipherDriver::~CWQSqlCipherDriver()
{
    close();
}

void CWQSqlCipherDriver::registerDriver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QSqlDatabase::registerSqlDriver(
            QString::fromLatin1(kDriverName), new QSqlDriverCreator<CWQSqlCipherDriver>);
    });
}

bool CWQSqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool CWQSqlCipherDriver::open(
    const QString& db, const QString&, const QString& password, const QString&, int, const QString& connOpts)
{
    if (isOpen())
        close();

    int busyTimeout = kDefaultBusyTimeoutMs;
    bool readOnly = false;
    bool uri = false;
    // Unknown names are ignored and a later repeat wins. "QSQLITE_BUSY_TIMEOUT=250" gives 250,
    // while "=abc" or "=-1" keeps the value so far. A switch counts as on when it has no value or
    // any value but "0".
    for (const QString& raw : connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString option = raw.trimmed();
        const QString name = option.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = option.section(QLatin1Char('='), 1).trimmed();
        if (name == QLatin1String("QSQLITE_BUSY_TIMEOUT")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            if (ok && ms >= 0)
                busyTimeout = ms;
        } else if (name == QLatin1String("QSQLITE_OPEN_READONLY")) {
            readOnly = value.isEmpty() || value != QLatin1String("0");
        } else if (name == QLatin1String("QSQLITE_OPEN_URI")) {
            uri = value.isEmpty() || value != QLatin1String("0");
        }
    }

    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (uri)
        flags |= SQLITE_OPEN_URI;

    const int rc = sqlite3_open_v2(db.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails: it carries the message and
        // must still be closed, in that order.
        setLastError(QSqlError(
            tr("Error opening database"), errorText(m_db), QSqlError::ConnectionError, QString::number(rc)));
        sqlite3_close(m_db);
        m_db = nullptr;
        setOpenError(true);
        return false;
    }
    // Set before the key is tried, so that first read also waits for a lock held by another
    // connection.
    sqlite3_busy_timeout(m_db, busyTimeout);

    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        int keyed = sqlite3_key(m_db, key.constData(), key.size());
        // The key is only tried on the first read: read now so a wrong key fails the open itself.
        if (keyed == SQLITE_OK)
            keyed = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        // A wrong key and a foreign file look the same here, both SQLITE_NOTADB, so the message
        // names both; other codes use SQLite's own text, copied before the handle closes.
        if (keyed != SQLITE_OK) {
            const QString detail = keyed == SQLITE_NOTADB
                ? tr("the key does not match the database file, or the file is not a database")
                : errorText(m_db);
            setLastError(QSqlError(
                tr("Error opening database"), detail, QSqlError::ConnectionError, QString::number(keyed)));
            sqlite3_close(m_db);
            m_db = nullptr;
            setOpenError(true);
            return false;
        }
    }

    setOpen(true);
    setOpenError(false);
    return true;
}

sqlite3_stmt* CWQSqlCipherDriver::takeStatement(const QString& sql) const
{
    QMutexLocker lock(&m_cacheMutex);
    // Taking removes the entry, so two live queries with the same text never share one statement;
    // the second finds nothing and prepares its own.
    sqlite3_stmt* statement = m_statements.take(sql);
    if (statement)
        m_statementOrder.removeOne(sql);
    return statement;
}

void CWQSqlCipherDriver::giveBack(const QString& sql, sqlite3_stmt* statement) const
{
    if (!statement)
        return;
    sqlite3_reset(statement);
    // sqlite3_reset() keeps bound values, so they are cleared apart; otherwise an idle statement
    // would hold on to the last query's values.
    sqlite3_clear_bindings(statement);
    // Pragmas are not kept: they run once, and "PRAGMA key" carries the key in its text.
    const bool pragma = sql.midRef(0).trimmed().startsWith(QLatin1String("pragma"), Qt::CaseInsensitive);
    QMutexLocker lock(&m_cacheMutex);
    // Kept only if it belongs to the current connection and its text is not cached yet. A query
    // that outlives close() brings a statement of the old connection, and of two queries with the
    // same text the second to finish finds the place taken.
    if (pragma || !m_db || sqlite3_db_handle(statement) != m_db || m_statements.contains(sql)) {
        sqlite3_finalize(statement);
        return;
    }
    m_statements.insert(sql, statement);
    m_statementOrder.append(sql);
    // With 48 entries kept, a 49th pushes out the text at the front, the one returned longest ago.
    while (m_statementOrder.size() > kCachedStatements)
        sqlite3_finalize(m_statements.take(m_statementOrder.takeFirst()));
}

void CWQSqlCipherDriver::dropStatements()
{
    QMutexLocker lock(&m_cacheMutex);
    for (sqlite3_stmt* statement : qAsConst(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    m_statementOrder.clear();
}

void CWQSqlCipherDriver::checkpointInBackground(const QString& key)
{
    if (!m_db || m_checkpointer)
        return;
    // Empty for an in-memory or temporary database, which no second connection could open by path.
    const char* path = sqlite3_db_filename(m_db, "main");
    if (!path || !*path)
        return;
    // Must exist before the hook is set, since afterCommit() uses it without a check. Nothing is
    // opened until the first request.
    m_checkpointer = std::make_unique<CWQWalCheckpointer>(QByteArray(path), key.toUtf8());
    // Replaces the automatic checkpoint, which would run inside the commit.
    sqlite3_wal_hook(m_db, &CWQSqlCipherDriver::afterCommit, this);
}

// Called by SQLite after a commit in WAL mode, on the committing thread, with the log's size in
// pages. 999 pages do nothing, 1000 send a request; while the log stays that long, each further
// commit asks again.
int CWQSqlCipherDriver::afterCommit(void* driver, sqlite3* db, const char* name, int pages)
{
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    if (!static_cast<CWQSqlCipherDriver*>(driver)->m_checkpointer->request())
        sqlite3_wal_checkpoint(db, name); // no second connection: the commit copies the log itself
    // Any other code would make the statement that committed report an error although its changes
    // are stored.
    return SQLITE_OK;
}

void CWQSqlCipherDriver::close()
{
    if (!m_db)
        return;
    // First, so the closing connection is the last one and folds the log into the file.
    m_checkpointer.reset();
    dropStatements();
    // Statements still held by live queries keep the connection until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* CWQSqlCipherDriver::createResult() const
{
    return new CWQSqlCipherResult(this);
}

bool CWQSqlCipherDriver::execSimple(const char* sql, const QString& what, QSqlError::ErrorType type)
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setLastError(QSqlError(what, errorText(m_db), type, QString::number(rc)));
        return false;
    }
    return true;
}

bool CWQSqlCipherDriver::beginTransaction()
{
    return execSimple("BEGIN", tr("Unable to begin transaction"), QSqlError::TransactionError);
}

bool CWQSqlCipherDriver::commitTransaction()
{
    return execSimple("COMMIT", tr("Unable to commit transaction"), QSqlError::TransactionError);
}

bool CWQSqlCipherDriver::rollbackTransaction()
{
    // A commit that failed on a full disk or an I/O error may have ended the transaction
    // itself, and one that never began has nothing to undo: no ROLLBACK, no error for it.
    if (m_db && sqlite3_get_autocommit(m_db))
        return true;
    return execSimple("ROLLBACK", tr("Unable to roll back transaction"), QSqlError::TransactionError);
}

QStringList CWQSqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("'table'");
    if (type & QSql::Views)
        kinds << QStringLiteral("'view'");
    if (!kinds.isEmpty()) {
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        // An underscore matches any character in LIKE, so it is escaped: sqlite_sequence is left
        // out, a table named sqliteX stays. Both flags together give IN ('table','view').
        if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN (%1) AND name NOT LIKE "
                                      "'sqlite\\_%' ESCAPE '\\'")
                           .arg(kinds.join(QLatin1Char(',')))))
            while (query.next())
                names << query.value(0).toString();
    }
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QSqlRecord CWQSqlCipherDriver::record(const QString& tableName) const
{
    QSqlRecord columns;
    if (!isOpen() || tableName.isEmpty())
        return columns;
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName))))
        return columns;
    while (query.next()) {
        const QByteArray declared = query.value(2).toString().toLower().toUtf8();
        QVariant::Type kind = QVariant::String;
        // The order of the tests matters: "FLOATING POINT" contains "int" and becomes LongLong, as
        // in SQLite's affinity rules. VARCHAR(20), NUMERIC or no type at all stay String.
        if (declared.contains("int"))
            kind = QVariant::LongLong;
        else if (declared.contains("real") || declared.contains("floa") || declared.contains("doub"))
            kind = QVariant::Double;
        else if (declared.contains("blob"))
            kind = QVariant::ByteArray;
        QSqlField field(query.value(1).toString(), kind, tableName);
        field.setRequiredStatus(query.value(3).toInt() ? QSqlField::Required : QSqlField::Optional);
        field.setDefaultValue(query.value(4));
        columns.append(field);
    }
    return columns;
}

QSqlIndex CWQSqlCipherDriver::primaryIndex(const QString& tableName) const
{
    QSqlIndex index(tableName);
    if (!isOpen() || tableName.isEmpty())
        return index;
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName))))
        return index;
    while (query.next()) {
        // Column 5 is the column's place in the key counted from 1, and 0 for a column outside it;
        // a table without a declared key gives an empty index.
        if (query.value(5).toInt() > 0)
            index.append(QSqlField(query.value(1).toString(), QVariant::String, tableName));
    }
    return index;
}

QString CWQSqlCipherDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    // Already quoted names pass unchanged, so quoting twice does no harm; the size test keeps a
    // lone quote from counting as a quoted name. Otherwise a"b becomes "a""b".
    if (identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"'))
        && identifier.size() > 1)
        return identifier;
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QVariant CWQSqlCipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_db));
}
