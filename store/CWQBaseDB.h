#pragma once

#include "store/CWQDbContext.h"
#include "store/CWQDbSession.h"

#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

class CWQModelBase;

// Base of the table classes: the schema check of a class and the static database access they share.
class CWQBaseDB : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes sure the class's tables exist in the platform's database.
    virtual void checkTable(quint64 uPlatId) = 0;
    // Creates the class's tables and indexes; the caller holds the context's mutex.
    virtual void createTable(dbContext* context) = 0;
    virtual void dropTable(dbContext* context) = 0;

    // Locks the platform's mutex and starts a transaction, a savepoint when one is open (see
    // dbContext::begin); the mutex stays held until commitTransaction or rollbackTransaction.
    static bool beginTransaction(quint64 uPlatId);
    // Commits (rolling back when that fails) and releases the mutex taken by beginTransaction.
    static bool commitTransaction(quint64 uPlatId);
    static void rollbackTransaction(quint64 uPlatId);

    // Run a caller's complete SQL text unchanged. Not for outside input: only the registry's own
    // maintenance calls reach them, and they are no slots or invokables on purpose.
    static QVariant executeSql(quint64 uPlatId, const QString& sql);
    static QVariantList querySql(quint64 uPlatId, const QString& sql);

    // Whether a table of that name exists; the caller holds the mutex.
    static bool tableExists(const QString& name, const QSqlDatabase& db);
    static void readRecordDomain(const QSqlRecord& row, CWQModelBase* record);
    // Whether a statement on the platform's database met a damaged file since it was opened.
    static bool isDamaged(quint64 uPlatId);

    // A LIKE pattern "%text%" that matches the text literally; use with likeEscapeClause().
    static QString containsPattern(const QString& text);
    static QString likeEscapeClause() { return QStringLiteral(" escape '\\'"); }

    // What a class owns: its tables (the first one is its sentinel), the statements that create them
    // with their indexes, and the statements that drop them, each list in its order.
    struct Schema {
        QStringList tables;
        QStringList create;
        QStringList drop;
    };
    // The query path of every table operation (see CWQDbSession): one statement under the
    // platform's lock, false without a database or when it fails; the records of every row, or of
    // the first, through the class's row reader; the first column of the first row.
    static bool run(quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure);
    template <class T>
    static QList<T*> readAll(quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure,
        T* (*reader)(const QSqlRecord&))
    {
        CWQDbSession session(uPlatId);
        return session.exec(sql, binds, failure) ? session.readAll(reader) : QList<T*>();
    }
    template <class T>
    static T* readOne(quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure,
        T* (*reader)(const QSqlRecord&))
    {
        CWQDbSession session(uPlatId);
        return session.exec(sql, binds, failure) ? session.readFirst(reader) : nullptr;
    }
    static QVariant readValue(quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure,
        const QVariant& fallback = QVariant());

protected:
    // The checkTable pattern: when any table of the schema is missing, createTable runs (its
    // statements ignore what already exists), optionally in one transaction.
    void checkTables(quint64 uPlatId, const Schema& schema, bool inTransaction = false);
    // createTable and dropTable: the statements run in order, unprepared, their results ignored.
    static void createTables(dbContext* context, const Schema& schema);
    static void dropTables(dbContext* context, const Schema& schema);
    // Every column of a row, by column name.
    static QVariantMap rowMap(const QSqlRecord& row);
};
