#pragma once

#include "store/CWQBaseDB.h"

class CKLModelSysMessage;

// System messages as the server sends them (table systemMessage), one row per server id.
class CKLSysMessageDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Replaces the whole row of the message's id.
    static void AddSysMessage(quint64 uPlatId, const CKLModelSysMessage* message);
};
