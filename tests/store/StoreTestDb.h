#pragma once

#include "store/CWQDbContext.h"

#include <QSqlQuery>
#include <QTemporaryDir>

// A platform with an open, keyed account database in a temporary folder, removed with the object.
class StoreTestDb {
public:
    explicit StoreTestDb(quint64 uPlatId, const QString& key = QStringLiteral("test-key"))
        : m_plat(uPlatId)
    {
        m_path = m_dir.filePath(QStringLiteral("account.vk"));
        m_result = CWQDbContext::open(uPlatId, m_path, key);
    }
    ~StoreTestDb() { CWQDbContext::remove(m_plat); }

    bool ok() const { return m_result.ok(); }
    const CWQAccountDatabase::Result& result() const { return m_result; }
    quint64 plat() const { return m_plat; }
    QString path() const { return m_path; }
    QSqlDatabase db() const { return CWQDbContext::find(m_plat)->database; }

    // Runs one statement; for setting up and checking rows in tests.
    bool exec(const QString& sql) const
    {
        QSqlQuery query(db());
        return query.exec(sql);
    }
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery query(db());
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    quint64 m_plat;
    CWQAccountDatabase::Result m_result;
};
