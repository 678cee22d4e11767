// The organisation directory: tree, members, sync marks, managers and personal cards.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "records/ConversationRecords.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQChatListDB.h"

#include <memory>

namespace {
// Exercises the organisation directory store on a real SQLite database for one platform id,
// checking results both through the static calls of CKLOrganizaionDB and by raw SQL on its tables.
// The database and the conversation table live for the whole run, while init drops and rebuilds
// the six directory tables, so a test starts without directory rows from the one before. Helpers
// fill in just the fields a test needs and turn returned lists into ids, freeing the records on
// the way. The refresh tests depend on an order of calls: mark the children, add again those in
// the reply, then remove what is still marked.
const quint64 kPlat = 21;

// Gives the same user for whatever id is asked, so me@d is the signed-in user as long as the
// object is installed. The installer gets a plain pointer, so uninstall it before the object goes
// out of scope.
class Directory : public CWQPlatformDirectory {
public:
    QString getUserUniId(quint64) const override { return self; }
    QString self = QStringLiteral("me@d");
};

// The code passed in is the path of the ancestors and leaves out the node's own id: node 100 under
// department 10 has code 0-1-10, and its child 1000 has 0-1-10-100. Type 0 is a department and
// type 1 a place held by the member in memberId.
CKLModelOrgStruct node(qint64 structId, qint64 parentId, const QString& code, qint64 type = 0,
    qint64 memberId = 0, qint64 seq = 0)
{
    CKLModelOrgStruct n;
    n.id = structId;
    n.parentId = parentId;
    n.code = code;
    // The level is the number of dashes: an empty code gives 0, 0-1 gives 1 and 0-1-2 gives 2. The
    // lookup of a user's topmost place depends on it.
    n.level = code.count(QLatin1Char('-'));
    n.type = type;
    n.orgMemberId = memberId;
    n.seq = seq;
    n.name = QStringLiteral("node %1").arg(structId);
    n.orgId = 7;
    return n;
}

// A failed QVERIFY in a helper records the failure but returns from the helper alone, so the
// calling test runs on with the node absent.
void addNode(qint64 structId, qint64 parentId, const QString& code, qint64 type = 0, qint64 memberId = 0,
    qint64 seq = 0)
{
    const CKLModelOrgStruct n = node(structId, parentId, code, type, memberId, seq);
    QVERIFY(CKLOrganizaionDB::AddOrgStruct(kPlat, &n) > 0);
}

// Leaves the pinyin unset, since the store derives it from the name. A visibleFlag of 2 keeps the
// member out of the lookups that go through a place in the tree.
void addMember(quint64 memberId, const QString& userUniId, const QString& name, int visibleFlag = 0,
    const QString& roleCode = QString())
{
    CKLModelOrgMember m;
    m.memberId = memberId;
    m.userUniId = userUniId;
    m.name = name;
    m.visibleFlag = visibleFlag;
    m.roleCode = roleCode;
    QVERIFY(CKLOrganizaionDB::AddOrgMember(kPlat, &m) > 0);
}

// Takes over the records: each one is deleted once its id is read, so the caller's list must not
// be used afterwards. The ids keep the order of the list, which lets a test compare sort order
// too.
template <class T> QList<qint64> idsOf(const QList<T*>& records, qint64 T::*field)
{
    QList<qint64> ids;
    for (T* r : records) {
        ids << qint64(r->*field);
        delete r;
    }
    return ids;
}

// memberId is unsigned, so it does not fit the qint64 member pointer that idsOf expects. Ownership
// is the same: the members are deleted here.
QList<qint64> memberIds(const QList<CKLModelOrgMember*>& members)
{
    QList<qint64> ids;
    for (CKLModelOrgMember* m : members) {
        ids << qint64(m->memberId);
        delete m;
    }
    return ids;
}
}

class TestOrganizaionDB : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that the database opens in initTestCase and closes in cleanupTestCase,
    // not with the test object itself.
    std::unique_ptr<StoreTestDb> m_store;
    CKLOrganizaionDB m_table;

    // Reads any single integer, not just counts: tests also fetch row ids and flags with it. A
    // null or non-numeric value turns into 0.
    int count(const QString& sql) const { return m_store->scalar(sql).toInt(); }
    // Asks for exactly one row, so a node stored twice would fail the check just like an absent
    // one.
    bool nodeStored(qint64 structId) const
    {
        return count(
                   QStringLiteral("select count(*) from organizationStruct where structId=%1").arg(structId))
            == 1;
    }

private slots:
    // The conversation table is created once and is not among those init drops, so its rows
    // outlive a test. The card tests need it, because storing a card also renames the matching
    // conversation.
    void initTestCase()
    {
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQChatListDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    // The results of the drops are ignored on purpose of order: a test may end with one of the
    // tables already gone, as the card test does with orgcard. Dropping a table in SQLite also
    // drops its indexes, so checkTable has to build both again.
    void init()
    {
        for (const char* table : { "organization", "organizationStruct", "organizationMember",
                 "organizationConfig", "orgManager", "orgcard" })
            m_store->exec(QStringLiteral("drop table ") + QLatin1String(table));
        m_table.checkTable(kPlat);
    }

    void checkTableCreatesWhatIsMissing()
    {
        const QString tables
            = QStringLiteral("select count(*) from sqlite_master where type='table' and name in "
                             "('organization','organizationStruct','organizationMember',"
                             "'organizationConfig','orgManager','orgcard')");
        QCOMPARE(count(tables), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from sqlite_master where type='index' and name in "
                                      "('organization_index','organizationStruct_index',"
                                      "'organizationMember_index','orgcard_index')")),
            4);
        addMember(1, QStringLiteral("u1"), QStringLiteral("Ann"));
        // With one table gone and a member stored, the second checkTable must add orgManager and
        // leave the others alone. The member count of 1 shows that existing tables are not
        // rebuilt.
        QVERIFY(m_store->exec(QStringLiteral("drop table orgManager")));
        m_table.checkTable(kPlat);
        QCOMPARE(count(tables), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember")), 1);
        m_table.checkTable(4711); // no such platform: nothing happens
    }

    // Adding a known node again replaces its data but treats its two marks differently: the dirty
    // flag keeps its stored value, while selected, the mark for pending deletion, goes back to 0.
    void nodeKeepsItsDirtyFlagAndIsConfirmed()
    {
        addNode(10, 0, QString());
        QVERIFY(CKLOrganizaionDB::isDirty(kPlat, 10)); // a node seen for the first time is stale
        // The last argument is the new value of the flag, so 0 declares the node up to date and 1
        // stale.
        CKLOrganizaionDB::markDirty(kPlat, 10, 0);
        QVERIFY(m_store->exec(QStringLiteral("update organizationStruct set selected=1 where structId=10")));
        CKLModelOrgStruct again = node(10, 0, QString());
        again.name = QStringLiteral("renamed");
        again.path = QStringLiteral("/a/b");
        again.status = 3;
        QVERIFY(CKLOrganizaionDB::AddOrgStruct(kPlat, &again) > 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationStruct")), 1);
        // If a second add made the node stale again, refreshing a parent would force all its
        // listed children to be loaded anew.
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 10));
        QCOMPARE(count(QStringLiteral("select selected from organizationStruct")), 0);
        std::unique_ptr<CKLModelOrgStruct> read(CKLOrganizaionDB::GetOrgStruct(kPlat, 10));
        QVERIFY(read);
        QCOMPARE(read->name, QStringLiteral("renamed"));
        QCOMPARE(read->path, QStringLiteral("/a/b"));
        QCOMPARE(read->status, 3LL);
        QCOMPARE(read->orgId, 7LL);
        QCOMPARE(read->level, 0LL);
        QVERIFY(!CKLOrganizaionDB::GetOrgStruct(kPlat, 11));
        // A node that is not stored counts as dirty, so callers can ask isDirty without first
        // checking that the node exists.
        QVERIFY(CKLOrganizaionDB::isDirty(kPlat, 11));
        QCOMPARE(CKLOrganizaionDB::AddOrgStruct(kPlat, nullptr), 0LL);
    }

    // Id 0 is no node of its own: markDirty applies it to the rows whose parentId is 0. With
    // another id it changes that one node, or stores a stub for it if there is none.
    void markDirtyTopLevelAndStubs()
    {
        CKLOrganizaionDB::markDirty(kPlat, 0, 1); // no top-level node yet: nothing inserted
        QCOMPARE(count(QStringLiteral("select count(*) from organizationStruct")), 0);
        addNode(1, 0, QString());
        addNode(2, 0, QString());
        addNode(3, 1, QStringLiteral("0-1"));
        // New nodes start out dirty, so all three flags are cleared first. Only then does a set
        // flag prove that the call with id 0 reached nodes 1 and 2 and passed over node 3, whose
        // parent is 1.
        for (qint64 id : { 1, 2, 3 })
            CKLOrganizaionDB::markDirty(kPlat, id, 0);
        CKLOrganizaionDB::markDirty(kPlat, 0, 1);
        QVERIFY(CKLOrganizaionDB::isDirty(kPlat, 1));
        QVERIFY(CKLOrganizaionDB::isDirty(kPlat, 2));
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 3));

        CKLOrganizaionDB::markDirty(kPlat, 50, 1); // absent: a stub that no listing returns
        QVERIFY(nodeStored(50));
        QCOMPARE(idsOf(CKLOrganizaionDB::getChildrenOfStruct(kPlat, 0), &CKLModelOrgStruct::id),
            (QList<qint64> { 1, 2 }));
        // Adding the real node fills in the stub and keeps the flag set before the node was known.
        addNode(50, 3, QStringLiteral("0-1-3"));
        QVERIFY(CKLOrganizaionDB::isDirty(kPlat, 50));
        // An absent node would read as dirty, so a clean answer here proves that a stub was stored
        // with flag 0.
        CKLOrganizaionDB::markDirty(kPlat, 51, 0);
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 51));
        // Unlike markDirty, this call does not take 0 as the top level: nodes 1 and 2 have
        // parentId 0 and still stay unmarked.
        CKLOrganizaionDB::markChildStructsToBeDeleted(kPlat, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationStruct where selected=1")), 0);
    }

    // The sequence numbers run against the ids, so the expected order 21, 22, 20 can only come
    // from seq 1, 2, 3. GetAllOrgStruct returns departments alone and drops node 21, which is a
    // member's place.
    void listingsBySequenceAndKind()
    {
        addNode(1, 0, QString());
        addNode(20, 1, QStringLiteral("0-1"), 0, 0, 3);
        addNode(21, 1, QStringLiteral("0-1"), 1, 500, 1);
        addNode(22, 1, QStringLiteral("0-1"), 0, 0, 2);
        QCOMPARE(idsOf(CKLOrganizaionDB::getChildrenOfStruct(kPlat, 1), &CKLModelOrgStruct::id),
            (QList<qint64> { 21, 22, 20 }));
        QCOMPARE(idsOf(CKLOrganizaionDB::GetAllOrgStruct(kPlat, 1), &CKLModelOrgStruct::id),
            (QList<qint64> { 22, 20 }));
        // No member record 500 exists, so the place is found from the tree table alone.
        std::unique_ptr<CKLModelOrgStruct> place(CKLOrganizaionDB::GetOrgStructByMemberID(kPlat, 500));
        QVERIFY(place);
        QCOMPARE(place->id, 21LL);
        QCOMPARE(place->type, 1LL);
    }

    // Follows one refresh of node 1. Marking touches its direct children 10, 11, 12 and 13; adding
    // 10 again clears its mark; the removal then handles the marked rest by kind. Department 11
    // goes with its subtree, member place 12 takes the member and its other places along, and type
    // 2 is left as it is.
    void contentsRefreshReplacesChildren()
    {
        // 1 > {10 (dept, own dirty 0) > {100 > {1000}}, 11 (dept) > {110}, 12 (member 7), 13 (type 2)}
        addNode(1, 0, QString());
        addNode(10, 1, QStringLiteral("0-1"));
        addNode(100, 10, QStringLiteral("0-1-10"));
        addNode(1000, 100, QStringLiteral("0-1-10-100"));
        addNode(11, 1, QStringLiteral("0-1"));
        addNode(110, 11, QStringLiteral("0-1-11"), 1, 8);
        addNode(12, 1, QStringLiteral("0-1"), 1, 7);
        addNode(13, 1, QStringLiteral("0-1"), 2);
        addNode(40, 2, QStringLiteral("0-2"), 1, 7); // member 7 is also placed elsewhere
        addMember(7, QStringLiteral("u7"), QStringLiteral("Seven"));
        addMember(8, QStringLiteral("u8"), QStringLiteral("Eight"));
        // A new node is dirty, so the flag is cleared here to show later that the refresh kept it
        // at 0.
        CKLOrganizaionDB::markDirty(kPlat, 10, 0);

        // The reply lists only department 10 under node 1.
        CWQBaseDB::beginTransaction(kPlat);
        // Node 1 is declared current in the same transaction that replaces its children, so the
        // flag and the contents are committed together.
        CKLOrganizaionDB::markDirty(kPlat, 1, 0);
        // Must come before the children are added. The add is what clears the mark, so marking
        // afterwards would select department 10 as well and the removal would take it with its
        // whole subtree.
        CKLOrganizaionDB::markChildStructsToBeDeleted(kPlat, 1);
        addNode(10, 1, QStringLiteral("0-1"));
        CKLOrganizaionDB::removeThoseToBeDeleted(kPlat);
        QVERIFY(CWQBaseDB::commitTransaction(kPlat));

        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 1));
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 10)); // confirmed child keeps its own flag
        // Marks are set on direct children only, so everything below the confirmed department 10
        // is untouched.
        QVERIFY(nodeStored(100) && nodeStored(1000));
        QVERIFY(!nodeStored(11) && !nodeStored(110) && !nodeStored(12) && !nodeStored(40));
        QVERIFY(nodeStored(13)); // a kind the refresh does not know stays, still marked
        QCOMPARE(count(QStringLiteral("select selected from organizationStruct where structId=13")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember where memberId=7")), 0);
        // Node 110 went as part of the subtree of department 11, and that path deletes tree rows
        // only. Member 7 lost its record because its own place was marked directly under the
        // refreshed node.
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember where memberId=8")), 1);

        // A reply without children empties the node.
        CKLOrganizaionDB::markChildStructsToBeDeleted(kPlat, 10);
        // Department 100 is marked with code 0-1-10, so its subtree starts with 0-1-10-100. That
        // is the code of node 1000, which goes with it.
        CKLOrganizaionDB::removeThoseToBeDeleted(kPlat);
        QVERIFY(!nodeStored(100) && !nodeStored(1000));
    }

    // Descendants are found by the text code-structId: code 1-7 and id 12 give 1-7-12. So
    // 1-7-12-30 goes, while 1-7-120-5 stays because its third part is 120. The other rows put
    // characters special to LIKE or to SQL strings into the code, which must match as plain text.
    void removeStructTakesLiteralCodes_data()
    {
        // Names and types must agree with the QFETCH lines of the test. Qt also checks the type of
        // each value in a row, hence the explicit qint64(12).
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("structId");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("subtree") << "1-7" << qint64(12) << QStringList { "1-7-12-30", "1-7-12-30-41" }
                                 << QStringList { "1-7-120-5", "1-7-13-12", "2-7-12-30" };
        QTest::newRow("empty code: node and children only")
            << "" << qint64(12) << QStringList {} << QStringList { "1-7-12-30", "1-7-12-30-41" };
        // As a wildcard, the pattern %-12- would also catch 1-7-12-30 and 9-12-3, so both are
        // listed as kept.
        QTest::newRow("percent") << "%" << qint64(12) << QStringList { "%-12-4" }
                                 << QStringList { "1-7-12-30", "9-12-3" };
        // In LIKE an underscore stands for any one character, so without escaping 1_7 would also
        // match 1a7 and 1-7.
        QTest::newRow("underscore") << "1_7" << qint64(12) << QStringList { "1_7-12-1" }
                                    << QStringList { "1a7-12-1", "1-7-12-30" };
        // After C++ escaping the code is 1\7 with a single backslash. The kept code with two
        // backslashes guards against an escape that doubles the character and then matches it
        // doubled.
        QTest::newRow("backslash") << "1\\7" << qint64(12) << QStringList { "1\\7-12-2" }
                                   << QStringList { "1-7-12-30", "1\\\\7-12-2" };
        QTest::newRow("quote") << "1'7" << qint64(12) << QStringList { "1'7-12-2" }
                               << QStringList { "1-7-12-30" };
    }
    // The codes under test hang below parent 999, which is not the removed node, so they can
    // disappear through their code alone. Node 900 has the removed node as its parent and must go
    // in every row, also when the code is empty.
    void removeStructTakesLiteralCodes()
    {
        QFETCH(QString, code);
        QFETCH(qint64, structId);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, kept);
        addNode(structId, 5, code);
        addNode(900, structId, code + QStringLiteral("-12")); // direct child
        // Ids are handed out from 1000 in the order gone, then kept. In the subtree row 1000 and
        // 1001 must go and 1002 to 1004 must stay.
        qint64 next = 1000;
        for (const QString& c : gone + kept)
            addNode(next++, 999, c);
        CKLOrganizaionDB::RemoveStruct(kPlat, structId, code);
        QVERIFY(!nodeStored(structId));
        QVERIFY(!nodeStored(900));
        next = 1000;
        for (int i = 0; i < gone.size(); ++i)
            QVERIFY2(!nodeStored(next++), qPrintable(gone.at(i)));
        // The counter runs on from the loop above, which leaves it at the first kept id. Resetting
        // it would check the wrong nodes.
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(nodeStored(next++), qPrintable(kept.at(i)));
        // Id 0 names no node, so nothing may be deleted, whatever code comes with it. The count
        // equals the kept rows, as the node and its child 900 are already gone.
        CKLOrganizaionDB::RemoveStruct(kPlat, 0, QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("select count(*) from organizationStruct")), kept.size());
    }

    // Member 3 has two places, node 31 in department 1 and node 34 in department 2. Lookups that
    // start from the tree can name the place; those that start from the member or user cannot.
    void membersInDepartments()
    {
        addNode(1, 0, QString());
        addNode(2, 1, QStringLiteral("0-1"));
        addNode(31, 1, QStringLiteral("0-1"), 1, 3, 5);
        addNode(32, 1, QStringLiteral("0-1"), 1, 4, 5);
        addNode(33, 1, QStringLiteral("0-1"), 1, 5, 5);
        addNode(34, 2, QStringLiteral("0-1-2"), 1, 3, 1);
        addMember(3, QStringLiteral("u3"), QStringLiteral("Zed"));
        addMember(4, QStringLiteral("u4"), QStringLiteral("amy"));
        addMember(5, QStringLiteral("u5"), QStringLiteral("Hidden"), 2);

        const QList<CKLModelOrgMember*> listed = CKLOrganizaionDB::GetOrgMembersByStructId(kPlat, 1);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0)->memberId, quint64(4)); // same code and seq: by pinyin
        // structId is the member's own place in the tree, node 32, and not the department 1 that
        // was asked for.
        QCOMPARE(listed.at(0)->structId, 32LL);
        QCOMPARE(listed.at(0)->namePinyin, QStringLiteral("AMY"));
        qDeleteAll(listed);
        std::unique_ptr<CKLModelOrgMember> atPlace(CKLOrganizaionDB::GetOrgMemberByStructId(kPlat, 31));
        QVERIFY(atPlace);
        QCOMPARE(atPlace->structId, 31LL);
        // Member 5 has visibleFlag 2 and is hidden here too, not just in the department listing.
        QVERIFY(!std::unique_ptr<CKLModelOrgMember>(CKLOrganizaionDB::GetOrgMemberByStructId(kPlat, 33)));

        std::unique_ptr<CKLModelOrgMember> byId(CKLOrganizaionDB::GetOrgMember(kPlat, 3));
        QVERIFY(byId);
        // No single place follows from a member id, so structId stays 0. Callers that need the
        // place have to look it up in the tree.
        QCOMPARE(byId->structId, 0LL);
        std::unique_ptr<CKLModelOrgMember> byUser(CKLOrganizaionDB::getOrgMemberByUserUniId(kPlat, "u3"));
        QVERIFY(byUser);
        QCOMPARE(byUser->structId, 0LL);
        // The column holds the pinyin in upper case, derived on writing: amy was stored without
        // any pinyin set.
        QCOMPARE(
            m_store->scalar(QStringLiteral("select english_name from organizationMember where memberId=4"))
                .toString(),
            QStringLiteral("AMY"));

        std::unique_ptr<CKLModelOrgStruct> top(CKLOrganizaionDB::getOrgStructByUserUniId(kPlat, "u3"));
        QVERIFY(top);
        // Node 34 has the lower seq, 1 against 5, so the result shows that level is compared
        // before seq.
        QCOMPARE(top->id, 31LL); // level 1 before level 2
        QVERIFY(!CKLOrganizaionDB::getOrgStructByUserUniId(kPlat, QString()));

        // Deletes the member record together with all of its places, in whatever department they
        // are.
        CKLOrganizaionDB::RemoveMember(kPlat, 3);
        QVERIFY(!nodeStored(31) && !nodeStored(34));
        QVERIFY(!CKLOrganizaionDB::GetOrgMember(kPlat, 3));
        // Department nodes carry orgMemberId 0, so 0 must not be treated as a member to remove.
        // Members 4 and 5 remain.
        CKLOrganizaionDB::RemoveMember(kPlat, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember")), 2);
    }

    void memberRecordRoundTrip()
    {
        CKLModelOrgMember m;
        // Wider than 32 bits, like orgId below, so the comparison fails if an id is cut to an int
        // on the way in or out.
        m.memberId = 1ULL << 40;
        m.userId = 9;
        m.userUniId = QStringLiteral("u@d");
        m.orgId = 1ULL << 35;
        m.name = QStringLiteral("Bob");
        m.photoResId = QStringLiteral("p");
        m.company = QStringLiteral("c");
        m.branchPath = QStringLiteral("/x");
        m.position = QStringLiteral("pos");
        m.mobile = QStringLiteral("13800000000");
        m.telephone = QStringLiteral("t");
        m.email = QStringLiteral("e");
        m.fax = QStringLiteral("f");
        m.address = QStringLiteral("a");
        m.roleCode = QStringLiteral("r");
        m.seq = 42;
        m.status = 1;
        m.registered = 1;
        m.busiTags = QStringLiteral("b");
        m.posiTags = QStringLiteral("pt");
        m.visibleFlag = 1;
        m.secondPosition = QStringLiteral("sp");
        m.serialNumber = QStringLiteral("sn");
        m.sendPrivateMessage = 1;
        QVERIFY(CKLOrganizaionDB::AddOrgMember(kPlat, &m) > 0);
        std::unique_ptr<CKLModelOrgMember> r(CKLOrganizaionDB::GetOrgMember(kPlat, qint64(1ULL << 40)));
        QVERIFY(r);
        QCOMPARE(r->memberId, m.memberId);
        QCOMPARE(r->orgId, m.orgId);
        QCOMPARE(r->userId, quint64(0)); // not read back
        QCOMPARE(r->branchPath, m.branchPath);
        QCOMPARE(r->roleCode, m.roleCode);
        QCOMPARE(r->seq, 42LL);
        QCOMPARE(r->visibleFlag, 1);
        QCOMPARE(r->serialNumber, m.serialNumber);
        QCOMPARE(r->sendPrivateMessage, 1);
        QCOMPARE(r->mobile, m.mobile);
        QCOMPARE(CKLOrganizaionDB::AddOrgMember(kPlat, nullptr), 0LL);
    }

    void writesIfChangedLeaveEqualRowsAlone()
    {
        // A replaced row gets a new id: an unchanged id shows the row was not written again.
        auto memberRowId
            = [this] { return count(QStringLiteral("select id from organizationMember where memberId=1")); };
        auto nodeRowId
            = [this] { return count(QStringLiteral("select id from organizationStruct where structId=10")); };
        CKLModelOrgMember m;
        m.memberId = 1;
        m.userUniId = QStringLiteral("u1");
        m.name = QStringLiteral("Ann");
        m.position = QStringLiteral("Engineer");
        // The return value is true both when a row is written and when an equal one is left alone.
        // Only the row id tells these two cases apart.
        QVERIFY(CKLOrganizaionDB::AddOrgMemberIfChanged(kPlat, &m)); // new: written
        const int stored = memberRowId();
        QVERIFY(stored > 0);
        QVERIFY(CKLOrganizaionDB::AddOrgMemberIfChanged(kPlat, &m));
        QCOMPARE(memberRowId(), stored);
        m.position = QStringLiteral("Manager");
        QVERIFY(CKLOrganizaionDB::AddOrgMemberIfChanged(kPlat, &m));
        // The changed position makes the stored row differ, so it is replaced and gets a new id.
        // The count below confirms that the old row is gone.
        QVERIFY(memberRowId() != stored);
        std::unique_ptr<CKLModelOrgMember> read(CKLOrganizaionDB::GetOrgMember(kPlat, 1));
        QVERIFY(read);
        QCOMPARE(read->position, QStringLiteral("Manager"));
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember")), 1);
        // A member marked as searched is written back unmarked, as the plain write does.
        QVERIFY(m_store->exec(QStringLiteral("update organizationMember set searched=1")));
        // All fields of m equal the stored ones at this point, so the searched mark alone has to
        // trigger the write.
        QVERIFY(CKLOrganizaionDB::AddOrgMemberIfChanged(kPlat, &m));
        QCOMPARE(count(QStringLiteral("select searched from organizationMember")), 0);

        const CKLModelOrgStruct n = node(10, 0, QStringLiteral("0-10"));
        addNode(10, 0, QStringLiteral("0-10"));
        CKLOrganizaionDB::markDirty(kPlat, 10, 0);
        // From here on this variable hides the helper function of the same name, which is why n is
        // built before it.
        const int node = nodeRowId();
        QVERIFY(CKLOrganizaionDB::AddOrgStructIfChanged(kPlat, &n));
        QCOMPARE(nodeRowId(), node);
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 10));
        // A node awaiting confirmation is confirmed by the write, changed or not.
        QVERIFY(m_store->exec(QStringLiteral("update organizationStruct set selected=1 where structId=10")));
        // The fields are equal, yet the row must be written. If it were skipped, the mark would
        // remain and the next removal would delete a node that the reply had just listed.
        QVERIFY(CKLOrganizaionDB::AddOrgStructIfChanged(kPlat, &n));
        QVERIFY(nodeRowId() != node);
        QCOMPARE(count(QStringLiteral("select selected from organizationStruct")), 0);
        QVERIFY(!CKLOrganizaionDB::isDirty(kPlat, 10));
        QVERIFY(!CKLOrganizaionDB::AddOrgStructIfChanged(kPlat, nullptr));
        QVERIFY(!CKLOrganizaionDB::AddOrgMemberIfChanged(kPlat, nullptr));
    }

    // Matching ignores case and finds the key anywhere in the name: bell finds both Anna Bell and
    // Bella. The last argument caps the number of hits. As wildcards, the percent sign and the
    // underscore would match all three names.
    void nameSearchTakesTheKeyLiterally()
    {
        addMember(1, QStringLiteral("u1"), QStringLiteral("Anna Bell"));
        addMember(2, QStringLiteral("u2"), QStringLiteral("Bella"));
        addMember(3, QStringLiteral("u3"), QStringLiteral("50% off"));
        QCOMPARE(memberIds(CKLOrganizaionDB::searchOrgMemberByName(kPlat, QStringLiteral("bell"), 10)),
            (QList<qint64> { 1, 2 }));
        QCOMPARE(memberIds(CKLOrganizaionDB::searchOrgMemberByName(kPlat, QStringLiteral("bell"), 1)),
            (QList<qint64> { 1 }));
        QCOMPARE(memberIds(CKLOrganizaionDB::searchOrgMemberByName(kPlat, QStringLiteral("%"), 10)),
            (QList<qint64> { 3 }));
        QVERIFY(CKLOrganizaionDB::searchOrgMemberByName(kPlat, QStringLiteral("_"), 10).isEmpty());
    }

    void managersEntityAndRoles()
    {
        addNode(2, 0, QString());
        addMember(3, QStringLiteral("u3"), QStringLiteral("Zed"), 0, QStringLiteral("ORG-MANAGER"));
        addMember(4, QStringLiteral("u4"), QStringLiteral("Amy"), 0, QStringLiteral("MEMBER"));
        // addMember sets neither field, so they are written directly. The manager list has to take
        // them from the member record, as a manager row is added from a department id and a member
        // id only.
        QVERIFY(m_store->exec(QStringLiteral("update organizationMember set photoResId='ph', registered=1")));
        QVERIFY(CKLOrganizaionDB::addOrgManager(kPlat, 2, 3) > 0);
        QVERIFY(CKLOrganizaionDB::addOrgManager(kPlat, 2, 3) > 0); // pairs are not unique
        QVERIFY(CKLOrganizaionDB::addOrgManager(kPlat, 99, 3) > 0); // department unknown: not listed
        const QList<OrgManagerItem*> managers = CKLOrganizaionDB::getOrgManagers(kPlat);
        // Three rows are stored and two come back: both copies of the pair 2 and 3 are listed,
        // while the row for 99 has no department to supply a name.
        QCOMPARE(managers.size(), 2);
        QCOMPARE(managers.at(0)->structId, quint64(2));
        QCOMPARE(managers.at(0)->structName, QStringLiteral("node 2"));
        QCOMPARE(managers.at(0)->name, QStringLiteral("Zed"));
        QCOMPARE(managers.at(0)->photoResId, QStringLiteral("ph"));
        QCOMPARE(managers.at(0)->userUniId, QStringLiteral("u3"));
        QCOMPARE(managers.at(0)->registered, quint64(1));
        qDeleteAll(managers);

        // Answers yes or no despite its name: true for u3 with the role ORG-MANAGER, false for u4
        // with the role MEMBER and for an unknown user.
        QVERIFY(CKLOrganizaionDB::GetMemberCount(kPlat, QStringLiteral("u3")));
        QVERIFY(!CKLOrganizaionDB::GetMemberCount(kPlat, QStringLiteral("u4")));
        QVERIFY(!CKLOrganizaionDB::GetMemberCount(kPlat, QStringLiteral("nobody")));

        CKLModelOrgEntity entity;
        entity.id = 7;
        entity.name = QStringLiteral("Org");
        entity.contactWay = QStringLiteral("555");
        QVERIFY(CKLOrganizaionDB::AddOrgEntity(kPlat, &entity) > 0);
        QVERIFY(CKLOrganizaionDB::AddOrgEntity(kPlat, &entity) > 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organization")), 1);
        // The contactWay field is stored in the column contact_mobile, which matters when writing
        // SQL by hand.
        QCOMPARE(m_store->scalar(QStringLiteral("select contact_mobile from organization")).toString(),
            QStringLiteral("555"));
        CWQModelCard card;
        card.id = 1;
        card.userUniId = QStringLiteral("u3");
        CKLOrganizaionDB::addCard(kPlat, &card);

        // Clears the organisation, the tree and the members, but neither managers nor cards. The
        // three manager rows include the one for department 99; a caller that wants them gone must
        // also call removeManagers.
        CKLOrganizaionDB::RemoveOrgEntity(kPlat);
        QCOMPARE(count(QStringLiteral("select count(*) from organization")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationStruct")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from organizationMember")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from orgManager")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from orgcard")), 1);
        CKLOrganizaionDB::removeManagers(kPlat);
        QCOMPARE(count(QStringLiteral("select count(*) from orgManager")), 0);
    }

    // A card and a conversation belong together when the card's userUniId equals the dialog id,
    // here u1. Storing the card copies its name to that conversation.
    void cardsReplaceAndRefreshTheConversation()
    {
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("u1"), 2, QStringLiteral("old"), QString());
        CWQModelCard card;
        card.userUniId = QStringLiteral("u1");
        card.name = QStringLiteral("Ann");
        // A card without an id must have no effect at all, so the conversation keeps its old name
        // as well.
        CKLOrganizaionDB::addCard(kPlat, &card); // id 0: ignored
        QCOMPARE(count(QStringLiteral("select count(*) from orgcard")), 0);
        std::unique_ptr<CWQModelChatItem> item(CWQChatListDB::getChatItemByDialogId(kPlat, "u1"));
        QCOMPARE(item->name, QStringLiteral("old"));

        card.id = 5;
        card.userId = 1LL << 33;
        card.orgId = 7;
        card.registered = 1;
        card.mobile = QStringLiteral("13800000001");
        card.remark = QStringLiteral("  spaced remark ");
        // The closing bracket is left out and the next value is no JSON at all: these fields are
        // kept as text and must come back character by character, without being parsed.
        card.careerList = QStringLiteral("[{\"a\":1}");
        card.educationList = QStringLiteral("not json");
        card.summary = QStringLiteral("{\"s\":\"x\"}");
        card.recordDomain = QStringLiteral("dom");
        CKLOrganizaionDB::addCard(kPlat, &card);
        // addCard changes the object it is given: the derived pinyin is written into the caller's
        // card.
        QCOMPARE(card.englishName, QStringLiteral("ANN"));
        card.name = QStringLiteral("Anne");
        CKLOrganizaionDB::addCard(kPlat, &card);
        QCOMPARE(count(QStringLiteral("select count(*) from orgcard")), 1);
        item.reset(CWQChatListDB::getChatItemByDialogId(kPlat, "u1"));
        QCOMPARE(item->name, QStringLiteral("Anne"));

        std::unique_ptr<CWQModelCard> read(CKLOrganizaionDB::getCard(kPlat, QStringLiteral("u1")));
        QVERIFY(read);
        QCOMPARE(read->name, QStringLiteral("Anne"));
        // The card was written with registered 1 and a pinyin, but getCard returns neither, so
        // callers cannot rely on these two fields after a read.
        QCOMPARE(read->registered, 0);
        QCOMPARE(read->englishName, QString());
        QCOMPARE(read->userId, 1LL << 33);
        QCOMPARE(read->remark, card.remark);
        QCOMPARE(read->careerList, card.careerList);
        QCOMPARE(read->educationList, card.educationList);
        QCOMPARE(read->summary, card.summary);
        QCOMPARE(read->recordDomain, QStringLiteral("dom"));
        QVERIFY(!CKLOrganizaionDB::getCard(kPlat, QStringLiteral("nobody")));

        // A failed write leaves the conversation as it was.
        QVERIFY(m_store->exec(QStringLiteral("drop table orgcard")));
        // With the table gone the write fails, and the conversation may be renamed only after a
        // successful write. The next init creates the table again.
        card.name = QStringLiteral("Failed");
        CKLOrganizaionDB::addCard(kPlat, &card);
        item.reset(CWQChatListDB::getChatItemByDialogId(kPlat, "u1"));
        QCOMPARE(item->name, QStringLiteral("Anne"));
    }

    void ownCardUpdates()
    {
        CWQModelCard own;
        own.id = 1;
        own.userUniId = QStringLiteral("me@d");
        own.mobile = QStringLiteral("13800000002");
        CWQModelCard other;
        other.id = 2;
        // Its mobile is empty just like the cleared login mobile, so comparing the two without a
        // check for empty would take this card for the user's own.
        other.userUniId = QStringLiteral("other@d"); // no mobile number
        // The settings object is shared by the whole process, so the test sets its starting value
        // and does not rely on what was left there.
        CWQSettingsGlobal::instance()->setLoginMobile(QString());
        CKLOrganizaionDB::updateCareerEducation(kPlat, QStringLiteral("[1]"), QStringLiteral("[2]"));
        CKLOrganizaionDB::addCard(kPlat, &own);
        CKLOrganizaionDB::addCard(kPlat, &other);

        // Without a login mobile or a signed-in user no card is the own card.
        CKLOrganizaionDB::updateCardSummary(kPlat, QStringLiteral("{}"));
        CKLOrganizaionDB::updatePhotoAndSign(kPlat, QStringLiteral("pic"), QStringLiteral("sig"));
        QCOMPARE(
            count(QStringLiteral("select count(*) from orgcard where summary='{}' or photoResId='pic'")), 0);

        Directory directory;
        // From here both ways of recognising the own card point to the same one: the directory
        // answers me@d and the login mobile equals that of the first card.
        CWQPlatformDirectory::install(&directory);
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000002"));
        CKLOrganizaionDB::updatePhotoAndSign(kPlat, QStringLiteral("pic"), QStringLiteral("sig"));
        CKLOrganizaionDB::updateCareerEducation(kPlat, QStringLiteral("[1]"), QStringLiteral("[2]"));
        CKLOrganizaionDB::updateCardSummary(kPlat, QStringLiteral("{\"s\":1}"));
        // Undone before any check, because a failed check returns from the test at once. The
        // installed pointer would then outlive the local object, and the login mobile would leak
        // into later tests.
        CWQPlatformDirectory::install(nullptr);
        CWQSettingsGlobal::instance()->setLoginMobile(QString());

        std::unique_ptr<CWQModelCard> read(CKLOrganizaionDB::getCard(kPlat, QStringLiteral("me@d")));
        QCOMPARE(read->photoResId, QStringLiteral("pic"));
        QCOMPARE(read->sign, QStringLiteral("sig"));
        QCOMPARE(read->careerList, QStringLiteral("[1]"));
        QCOMPARE(read->educationList, QStringLiteral("[2]"));
        QCOMPARE(read->summary, QStringLiteral("{\"s\":1}"));
        // The updates must reach one card only, so the other user's sign and career list are still
        // empty.
        read.reset(CKLOrganizaionDB::getCard(kPlat, QStringLiteral("other@d")));
        QCOMPARE(read->sign, QString());
        QCOMPARE(read->careerList, QString());
    }

    // A platform without a database looks like one without data: writes return 0, lists are empty
    // and lookups give null or false. isDirty is true, as it is for an unknown node.
    void noDatabaseGivesEmptyResults()
    {
        const quint64 none = 4711;
        const CKLModelOrgStruct n = node(1, 0, QString());
        QCOMPARE(CKLOrganizaionDB::AddOrgStruct(none, &n), 0LL);
        QVERIFY(CKLOrganizaionDB::isDirty(none, 1));
        QVERIFY(CKLOrganizaionDB::getChildrenOfStruct(none, 0).isEmpty());
        QVERIFY(CKLOrganizaionDB::getOrgManagers(none).isEmpty());
        QVERIFY(!CKLOrganizaionDB::GetMemberCount(none, QStringLiteral("u")));
        QVERIFY(!CKLOrganizaionDB::getCard(none, QStringLiteral("u")));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class. Without it the meta-object through which Qt Test finds the slots would not
// link.
VK_TEST_MAIN(TestOrganizaionDB)
#include "tst_organizaiondb.moc"
