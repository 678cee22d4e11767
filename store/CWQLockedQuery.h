#pragma once

#include "store/CWQDbContext.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <optional>

// One statement on a platform's database: finds the platform's holder, takes its lock for as long
// as the statement lives and prepares the text. Every table operation that runs one statement
// starts this way; a platform without a database gives a holder that tests false.
class CWQLockedQuery {
public:
    CWQLockedQuery(quint64 uPlatId, const QString& sql);

    explicit operator bool() const { return m_context != nullptr; }
    QSqlQuery* operator->() { return &*m_query; }
    QSqlQuery& query() { return *m_query; }
    const dbContextPtr& context() const { return m_context; }

    void bind(const QString& placeholder, const QVariant& value) { m_query->bindValue(placeholder, value); }
    // Runs the statement; a failure is logged as the text followed by the query's error.
    bool exec(const char* failureText);

private:
    dbContextPtr m_context;
    std::optional<QMutexLocker> m_lock;
    std::optional<QSqlQuery> m_query;
};
