#pragma once

#include "store/CWQBaseDB.h"

// Per-account values as text pairs (table settings), such as the synchronisation watermarks.
class CWQSettingsDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Writing a key replaces its value. Only the key is logged: values may be private.
    static void setValue(quint64 uPlatId, const QString& key, const QString& value);
    // Empty when the key was never written.
    static QString getValue(quint64 uPlatId, const QString& key);
    // The value as a signed decimal number; 0 when absent or not a number.
    static qint64 getInt64Value(quint64 uPlatId, const QString& key);
};
