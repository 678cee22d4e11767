#pragma once

#include "store/CWQBaseDB.h"

#include <QList>
#include <QVariantList>

class CWQModelContact;
class CWQModelContactInvitation;

// The user's personal contacts (table contact, one row per contactUniId) and the contact
// invitations (table invitation), with the search by pinyin or mobile. Records returned are new and
// owned by the caller.
class CWQContactDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Replaces the rows of the same id and of the same contactUniId; id 0 is not stored.
    static void addContact(quint64 uPlatId, const CWQModelContact* contact);
    // id 0 removes every contact.
    static void removeContact(quint64 uPlatId, quint64 id);
    static void updateContactPhoto(quint64 uPlatId, const QString& contactUniId, const QString& photoResId);
    // A negative marked and an empty remarks each leave their column as it is.
    static void updateContact(quint64 uPlatId, quint64 id, int marked, const QString& remarks);
    static CWQModelContact* getContactById(quint64 uPlatId, quint64 id);
    static CWQModelContact* getContactByUniId(quint64 uPlatId, const QString& contactUniId);
    // True only when the store answered and holds no such contact: a failed or impossible
    // look-up never asks the user to add someone who may well be a contact.
    static bool isNotContact(quint64 uPlatId, const QString& contactUniId);
    // Contacts whose pinyin name or mobile contains the key (taken literally; empty: all); each entry
    // holds a new record's address as qulonglong.
    static QVariantList getContacts(quint64 uPlatId, const QString& key);
    // The contacts on the platform's local-query thread, announced as
    // NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS, whose "items" are CWQVariantRef handles.
    static void getContactDatasAsync(CWQContactDB* table, quint64 uPlatId, const QString& key, bool isSearch);
    static void notifyContactDatas(
        CWQContactDB* table, quint64 uPlatId, const QString& key, bool isSearch, int);

    // Any id, 0 included, is stored.
    static void addInvitation(quint64 uPlatId, const CWQModelContactInvitation* invitation);
    // id 0 removes every invitation.
    static void removeInvitation(quint64 uPlatId, quint64 id);
    // Only a pending invitation.
    static CWQModelContactInvitation* getInvitationById(quint64 uPlatId, quint64 id);
    // Pending invitations, newest first.
    static QList<CWQModelContactInvitation*> getPendingInvitations(quint64 uPlatId);
    // Over all invitations whatever their state; 0 when there is none.
    static quint64 getInvitationMaxModifyTime(quint64 uPlatId);

    static CWQModelContact* readContact(const QSqlRecord& row);
    static CWQModelContactInvitation* readInvitation(const QSqlRecord& row);

private:
    // New records, the caller's to free.
    static QList<CWQModelContact*> readContacts(quint64 uPlatId, const QString& key);
};
