#pragma once

#include "store/CWQBaseDB.h"

#include <QStringList>

// General typed rows (table commonData), each one item as JSON text with a server id and a keyword;
// the document module keeps the user's documents here (msgId 0 marks an upload not yet created).
class CWQCommonDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

public slots:
    void addMsg(
        qulonglong uPlatId, int type, qulonglong msgId, QString msg, QString keyword, QString recordDomain);
    // Deletes the rows of the type that carry a server id.
    void removeMsg(qulonglong uPlatId, int type);
    // Appends the non-empty contents of the rows with a server id, greatest id first.
    void getAllMsg(qulonglong uPlatId, int type, QStringList& listMsg);
    // Appends the non-empty contents of the rows without a server id.
    void getUnloadedMsg(qulonglong uPlatId, int type, QStringList& listMsg);
    // Sets msg to the content of the row with that server id; unchanged when there is none.
    void getMsg(qulonglong uPlatId, qulonglong docID, QString& msg, int type);
    // Appends the contents whose keyword contains key, taken literally.
    void getSearchResult(qulonglong uPlatId, int type, QStringList& listMsg, QString& key);
    // Replaces the content of the rows without a server id that carry the keyword.
    void setUnloadedMsg(qulonglong uPlatId, int type, const QString& keyword, const QString& msg);
    void removeMsgByKeyword(qulonglong uPlatId, int type, QString keyword);
    void removeMsgByDocID(qulonglong uPlatId, int type, qulonglong id);
};
