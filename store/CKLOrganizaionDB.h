#pragma once

#include "store/CWQBaseDB.h"

#include <QList>
#include <QString>

class CKLModelOrgEntity;
class CKLModelOrgMember;
class CKLModelOrgStruct;
class CWQModelCard;

// One row of the department-manager list: a department and a member who manages it.
struct OrgManagerItem {
    quint64 structId = 0;
    quint64 memberId = 0;
    QString structName;
    QString name;
    QString photoResId;
    QString userUniId;
    quint64 registered = 0;
};

// A platform's organisation directory: the entity, the department tree with the places of members
// in it and its incremental-sync marks, the members, the department managers and the personal
// cards. Records returned are new and owned by the caller.
class CKLOrganizaionDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Writers return the new row id, 0 on failure. A node keeps its stored dirty flag (a new one
    // is stored dirty) and is confirmed (selected 0).
    static qint64 AddOrgEntity(quint64 uPlatId, const CKLModelOrgEntity* entity);
    static qint64 AddOrgStruct(quint64 uPlatId, const CKLModelOrgStruct* node);
    static qint64 AddOrgMember(quint64 uPlatId, const CKLModelOrgMember* member);
    // The same writes, skipped when the stored row already holds every value (and, for a node, is
    // confirmed): an answer repeating what the directory holds, as a member search over a
    // synchronised organisation does, then costs no page writes. False only on failure.
    static bool AddOrgStructIfChanged(quint64 uPlatId, const CKLModelOrgStruct* node);
    static bool AddOrgMemberIfChanged(quint64 uPlatId, const CKLModelOrgMember* member);
    static qint64 addOrgManager(quint64 uPlatId, qint64 structId, qint64 memberId);
    // Empties the entity, tree and member tables; cards and managers stay.
    static void RemoveOrgEntity(quint64 uPlatId);
    // The node, its direct children and, with its code, every node below it.
    static void RemoveStruct(quint64 uPlatId, qint64 structId, const QString& code);
    // The member and all of its places in the tree.
    static void RemoveMember(quint64 uPlatId, qint64 memberId);
    static void removeManagers(quint64 uPlatId);

    static QList<CKLModelOrgStruct*> getChildrenOfStruct(quint64 uPlatId, qint64 parentId);
    static QList<CKLModelOrgStruct*> GetAllOrgStruct(quint64 uPlatId, qint64 parentId);
    static CKLModelOrgStruct* GetOrgStruct(quint64 uPlatId, qint64 structId);
    static CKLModelOrgStruct* GetOrgStructByMemberID(quint64 uPlatId, qint64 memberId);
    // The user's member place nearest the top of the tree.
    static CKLModelOrgStruct* getOrgStructByUserUniId(quint64 uPlatId, const QString& userUniId);
    static CKLModelOrgMember* GetOrgMemberByStructId(quint64 uPlatId, qint64 structId);
    // The visible members placed directly in a department, each with the structId of its place.
    static QList<CKLModelOrgMember*> GetOrgMembersByStructId(quint64 uPlatId, qint64 parentId);
    static CKLModelOrgMember* GetOrgMember(quint64 uPlatId, qint64 memberId);
    static CKLModelOrgMember* getOrgMemberByUserUniId(quint64 uPlatId, const QString& userUniId);
    // Members whose name's pinyin contains the key's (taken literally), by pinyin; at most limit.
    static QList<CKLModelOrgMember*> searchOrgMemberByName(quint64 uPlatId, const QString& key, int limit);
    static QList<OrgManagerItem*> getOrgManagers(quint64 uPlatId);
    // Whether the user is an organisation manager (role "ORG-MANAGER").
    static bool GetMemberCount(quint64 uPlatId, const QString& userUniId);

    // Incremental sync: whether a node's contents must be fetched (true for an unknown node and on
    // error); marking a node (0: every top-level node) stale or current; marking a node's children
    // as awaiting confirmation; removing the children that a refresh did not confirm.
    static bool isDirty(quint64 uPlatId, qint64 structId);
    static void markDirty(quint64 uPlatId, qint64 structId, qint64 dirty);
    static void markChildStructsToBeDeleted(quint64 uPlatId, qint64 structId);
    static void removeThoseToBeDeleted(quint64 uPlatId);

    // Personal cards. addCard sets the card's englishName and refreshes the user's conversation.
    static void addCard(quint64 uPlatId, CWQModelCard* card);
    // The own card, found by the account's userUniId (photo and sign) or by the login mobile.
    static void updatePhotoAndSign(quint64 uPlatId, const QString& photoResId, const QString& sign);
    static void updateCareerEducation(
        quint64 uPlatId, const QString& careerList, const QString& educationList);
    static void updateCardSummary(quint64 uPlatId, const QString& summary);
    static CWQModelCard* getCard(quint64 uPlatId, const QString& userUniId);

    static CKLModelOrgStruct* readOrgStruct(const QSqlRecord& row);
    static CKLModelOrgMember* readOrgMember(const QSqlRecord& row);
    static CWQModelCard* readCard(const QSqlRecord& row);

private:
    // One write of a node or member, always or only when changed; the new row id when asked.
    static bool writeOrgStruct(
        quint64 uPlatId, const CKLModelOrgStruct* node, bool onlyChanged, qint64* rowId);
    static bool writeOrgMember(
        quint64 uPlatId, const CKLModelOrgMember* member, bool onlyChanged, qint64* rowId);
};
