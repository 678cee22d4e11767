#pragma once

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class CWQWalCheckpointer;

// Qt SQL driver "QSQLCIPHER": SQLite with SQLCipher encryption, opened through Qt's public driver API.
class CWQSqlCipherDriver : public QSqlDriver {
    Q_OBJECT
public:
    explicit CWQSqlCipherDriver(QObject* parent = nullptr);
    ~CWQSqlCipherDriver() override;

    // Registers the driver under kDriverName once per process; safe to call from several places.
    static void registerDriver();
    static const char kDriverName[];

    bool hasFeature(DriverFeature feature) const override;
    // Connect options: QSQLITE_BUSY_TIMEOUT=<ms>, QSQLITE_OPEN_READONLY, QSQLITE_OPEN_URI.
    // A non-empty password keys the database before anything is read (same as "PRAGMA key").
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
        const QString& connOpts) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3* connection() const { return m_db; }

    // For a database in WAL mode: the log is copied back into the file by a connection of its own
    // (keyed with key) once it holds a thousand pages, instead of by the commit that reached them.
    void checkpointInBackground(const QString& key);

    // Prepared statements are kept per SQL text and handed out again, since preparing costs far more
    // than running. takeStatement gives a reset statement for the text, or null; giveBack keeps one.
    sqlite3_stmt* takeStatement(const QString& sql) const;
    void giveBack(const QString& sql, sqlite3_stmt* statement) const;

private:
    bool execSimple(const char* sql, const QString& what, QSqlError::ErrorType type);
    void dropStatements();
    static int afterCommit(void* driver, sqlite3* db, const char* name, int pages);

    sqlite3* m_db = nullptr;
    std::unique_ptr<CWQWalCheckpointer> m_checkpointer;
    mutable QMutex m_cacheMutex;
    mutable QHash<QString, sqlite3_stmt*> m_statements;
    mutable QStringList m_statementOrder; // oldest first, for eviction
};
