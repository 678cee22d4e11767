#pragma once

#include "store/CWQDbContext.h"

#include <QList>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

// Placeholder names and their values, bound in this order; an empty name binds the next "?".
using CWQBinds = std::vector<std::pair<QString, QVariant>>;

// The one way table operations reach a platform's database: finds the platform's holder and holds
// its lock for the session's life, then runs statements one after the other (prepared, bound,
// executed, each failure logged as the operation's text followed by the query's error and noted on
// the holder, so a damaged file is seen). Reads are forward-only. Without a database the session
// tests false and every statement fails without a log.
class CWQDbSession {
public:
    // Failure texts: an operation's own text, or one of these.
    static const char* const kSilent; // the failure is not logged
    static const char* const kErrorOnly; // only the query's error is logged

    explicit CWQDbSession(quint64 uPlatId);
    // On a database whose lock the caller already holds (the _unsafe operations).
    explicit CWQDbSession(const QSqlDatabase& db);
    ~CWQDbSession();
    CWQDbSession(const CWQDbSession&) = delete;
    CWQDbSession& operator=(const CWQDbSession&) = delete;

    explicit operator bool() const { return m_database.isValid(); }
    QSqlDatabase& database() { return m_database; }
    dbContext* context() const { return m_context.get(); }

    // One prepared statement with its values.
    bool exec(const QString& sql, const CWQBinds& binds, const char* failure);
    // One prepared statement whose values a binder sets on the query.
    template <class Binder> bool execWith(const QString& sql, Binder&& bind, const char* failure)
    {
        if (!start(sql))
            return false;
        bind(*m_query);
        return finish(failure);
    }
    // A statement run once per row of a large batch: prepared once per database and kept on the
    // holder. The binder sets every placeholder. Needs a session made from a uPlatId.
    template <class Binder> bool execKept(const QString& sql, Binder&& bind, const char* failure)
    {
        if (!startKept(sql, failure))
            return false;
        bind(*m_kept);
        return finish(failure);
    }
    // A complete text, not prepared (statements without values, pragmas, savepoints).
    bool execText(const QString& sql, const char* failure);

    // The statement last run, for its rows, last insert id or count of changed rows.
    QSqlQuery& query() { return m_kept ? *m_kept : *m_query; }
    bool next() { return query().next(); }
    QVariant value(int column) { return query().value(column); }
    QVariant value(const QString& column) { return query().value(column); }
    // The first column of the first row of the statement last run, or the fallback without a row.
    QVariant firstValue(const QVariant& fallback = QVariant());

    // The rows of the statement last run through a reader making a new record of a row.
    template <class T> QList<T*> readAll(T* (*reader)(const QSqlRecord&))
    {
        QList<T*> records;
        while (next())
            records.append(reader(query().record()));
        return records;
    }
    template <class T> T* readFirst(T* (*reader)(const QSqlRecord&))
    {
        return next() ? reader(query().record()) : nullptr;
    }

    // Savepoints: a transaction of their own when none runs, nested in the running one otherwise.
    // rollbackTo undoes the work since the savepoint, which release then ends.
    bool savepoint(const QString& name, const char* failure);
    bool release(const QString& name, const char* failure);
    void rollbackTo(const QString& name);

private:
    bool start(const QString& sql);
    bool startKept(const QString& sql, const char* failure);
    bool finish(const char* failure);
    void endStatement();
    void fail(const char* failure, const QSqlQuery& query);

    dbContextPtr m_context;
    std::optional<QMutexLocker> m_lock;
    QSqlDatabase m_database;
    std::optional<QSqlQuery> m_query;
    QSqlQuery* m_kept = nullptr;
};
