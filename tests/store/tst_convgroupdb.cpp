// Group conversations and their members.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "core/CWQPlatformDirectory.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"

#include <QDateTime>

#include <memory>

namespace {
// The id under which StoreTestDb opens the store. Calls that pass it reach the test database,
// while the cases about a missing database pass 4711, which is not opened here.
const quint64 kPlat = 31;
const QString kGroup = QStringLiteral("Qun-1@d");

// Names "me@d" as the signed-in user whatever id is asked for. CKLConvGroupDB::updatePhotoAndSign
// finds its own user through the installed directory, so the case that tests it installs an
// instance of this class.
class Directory : public CWQPlatformDirectory {
public:
    QString getUserUniId(quint64) const override { return QStringLiteral("me@d"); }
};

// Builds a member record in which a case overrides just what it tests. As the cases use it, status
// 0 is an active member, 1 one who has left and 2 one who is invited. The default sequence is
// large, so such a member sorts behind those given a small or negative one.
CKLModelConvGroupMember member(const QString& userUniId, int status = 0, const QString& roleCode = QString(),
    int sequence = 99999999, const QString& dialogId = kGroup)
{
    CKLModelConvGroupMember m;
    m.dialogId = dialogId;
    m.userUniId = userUniId;
    m.name = userUniId;
    // A record with id 0 is not stored, as visibleMembersInOrder shows. Adding 1 keeps a user
    // whose hash is 0 from being dropped that way.
    m.id = qHash(userUniId) + 1;
    m.status = status;
    m.roleCode = roleCode;
    m.sequence = sequence;
    return m;
}

void addMember(const CKLModelConvGroupMember& m)
{
    CKLConvGroupDB::addMember(kPlat, &m);
}

// Takes over the records: each one is deleted once its user id is copied, so the list passed in
// must not be used afterwards. The order is kept, which lets a single comparison check both the
// selection and the sorting.
QStringList users(const QList<CKLModelConvGroupMember*>& members)
{
    QStringList out;
    for (CKLModelConvGroupMember* m : members) {
        out << m->userUniId;
        delete m;
    }
    return out;
}

// Reduces the rows of a search in kGroup to their user ids, in the order the search returned them,
// so the expected lists check the sorting too.
QStringList searched(const QString& key)
{
    QStringList out;
    for (const QVariant& row : CKLConvGroupDB::searchMemberByGroupID(kPlat, kGroup, key))
        out << row.toMap().value(QStringLiteral("userUniId")).toString();
    return out;
}
}

// Runs the group operations against one database that stays open for the whole class. initTestCase
// opens it, and init gives each case empty group tables and clears what earlier cases left in the
// shared ones. The cases therefore do not depend on the order they run in. Most of them write
// through CKLConvGroupDB and then check either through its readers or by plain SQL through
// m_store, where a reader would hide a column or a row.
class TestConvGroupDB : public QObject {
    Q_OBJECT
private:
    // Owns the test database. It is made in initTestCase and released in cleanupTestCase, so it is
    // closed when the last case is done and not when the test object is destroyed.
    std::unique_ptr<StoreTestDb> m_store;
    // Needed for checkTable, which is called on an object here; the other group operations in
    // these cases are called as static functions.
    CKLConvGroupDB m_table;

    int count(const QString& sql) const { return m_store->scalar(sql).toInt(); }
    // The fixed create time is positive, so addConvGroup stores it as it is and does not take the
    // current time.
    void addGroup(const QString& dialogId, const QString& name = QStringLiteral("Team"))
    {
        CKLModelConvGroup g;
        g.dialogId = dialogId;
        g.name = name;
        g.createTime = 1000;
        CKLConvGroupDB::addConvGroup(kPlat, &g);
    }

private slots:
    // Opens the store before any table is checked. Groups also have rows in the chat list and
    // among the messages, and init empties those tables without making them again, so they have to
    // exist from here on.
    void initTestCase()
    {
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQChatListDB().checkTable(kPlat);
        CKLUserMessageDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    // Drops the two group tables instead of emptying them, so checkTable has to build them from
    // nothing before each case. The other tables belong to other classes and are just emptied. The
    // drops come first, since checkTable at the end is what puts the group tables back.
    void init()
    {
        m_store->exec(QStringLiteral("drop table conv_group"));
        m_store->exec(QStringLiteral("drop table conv_group_member"));
        // Rows of dialogType -3 stay from case to case. The chat list is checked once, in
        // initTestCase, so nothing in this function would bring them back.
        m_store->exec(QStringLiteral("delete from chatList where dialogType<>-3"));
        m_store->exec(QStringLiteral("delete from userMessage"));
        m_store->exec(QStringLiteral("delete from convGroupFiles"));
        m_table.checkTable(kPlat);
    }

    // Removes one of the two tables while the other holds a row. checkTable has to make the
    // missing one and leave the existing one with its row, so the group count is still 1
    // afterwards.
    void checkTableCreatesWhatIsMissing()
    {
        addGroup(kGroup);
        QVERIFY(m_store->exec(QStringLiteral("drop table conv_group_member")));
        m_table.checkTable(kPlat);
        // sqlite_master lists tables and indexes alike, so a count of 3 means that both tables and
        // the index exist.
        QCOMPARE(count(QStringLiteral("select count(*) from sqlite_master where name in "
                                      "('conv_group','conv_group_member','conv_group_index')")),
            3);
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group")), 1);
    }

    // A create time of zero or less is replaced by the current time. An update time that is not
    // given follows the create time that was chosen, so 1000 and 0 are stored as 1000 and 1000.
    // One that is given is kept even when the create time is not, so 0 and 2500 become the current
    // time and 2500.
    void addConvGroupKeepsUpdateApartFromCreate_data()
    {
        QTest::addColumn<qint64>("createTime");
        QTest::addColumn<qint64>("updateTime");
        QTest::addColumn<qint64>("storedCreate"); // -1: the current time
        QTest::addColumn<qint64>("storedUpdate"); // -1: the current time
        QTest::newRow("neither") << 0LL << 0LL << -1LL << -1LL;
        QTest::newRow("negative create") << -5LL << 0LL << -1LL << -1LL;
        QTest::newRow("create only") << 1000LL << 0LL << 1000LL << 1000LL;
        QTest::newRow("both") << 1000LL << 2500LL << 1000LL << 2500LL;
        QTest::newRow("update only") << 0LL << 2500LL << -1LL << 2500LL;
    }
    void addConvGroupKeepsUpdateApartFromCreate()
    {
        QFETCH(qint64, createTime);
        QFETCH(qint64, updateTime);
        QFETCH(qint64, storedCreate);
        QFETCH(qint64, storedUpdate);
        CKLModelConvGroup g;
        g.dialogId = kGroup;
        g.name = QStringLiteral("Team");
        g.createTime = createTime;
        g.updateTime = updateTime;
        // The time taken inside addConvGroup cannot be known exactly, so it is bracketed: a stored
        // "current time" has to lie between the clock read before the call and the one read after
        // it, both ends included.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        CKLConvGroupDB::addConvGroup(kPlat, &g);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        std::unique_ptr<CKLModelConvGroup> read(CKLConvGroupDB::getGroupInfoOnly(kPlat, kGroup));
        QVERIFY(read);
        for (const auto& pair : { std::make_pair(storedCreate, read->createTime),
                 std::make_pair(storedUpdate, read->updateTime) }) {
            if (pair.first == -1)
                QVERIFY(pair.second >= before && pair.second <= after);
            else
                QCOMPARE(pair.second, pair.first);
        }
        // addConvGroup writes the times it chose back into the caller's record. For the row
        // "neither", g held two zeros before the call and holds the stored times here.
        QCOMPARE(g.createTime, read->createTime);
        QCOMPARE(g.updateTime, read->updateTime);
        QCOMPARE(CKLConvGroupDB::GetConvGroupCreateTime(kPlat, kGroup), read->createTime);
    }

    // Adds the same dialogId twice with a changed name. The second call has to replace the row, so
    // one row with the second name remains and the other values come back as they were given.
    void groupRowReplacedAndListed()
    {
        CKLModelConvGroup g;
        g.dialogId = kGroup;
        g.recordDomain = QStringLiteral("d");
        // An id above 32 bits, as is the creator's below. If either were narrowed on the way into
        // the table or out of it, the value read back would differ.
        g.id = qint64(1) << 40;
        g.name = QStringLiteral("team a");
        // This value does not reach the reader. The English name is derived from the name, so
        // "team b" is read back as "TEAM B".
        g.englishName = QStringLiteral("ignored");
        g.spNumber = QStringLiteral("sp");
        g.createTime = 1000;
        g.creatorUserId = qint64(1) << 36;
        g.creatorName = QStringLiteral("Boss");
        g.mode = 3;
        g.inviteEnterFlag = 1;
        g.introduction = QStringLiteral("intro");
        CKLConvGroupDB::addConvGroup(kPlat, &g);
        g.name = QStringLiteral("team b");
        CKLConvGroupDB::addConvGroup(kPlat, &g);
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group")), 1);
        std::unique_ptr<CKLModelConvGroup> read(CKLConvGroupDB::getGroupInfoOnly(kPlat, kGroup));
        QCOMPARE(read->name, QStringLiteral("team b"));
        QCOMPARE(read->englishName, QStringLiteral("TEAM B"));
        QCOMPARE(read->id, qint64(1) << 40);
        QCOMPARE(read->creatorUserId, qint64(1) << 36);
        QCOMPARE(read->creatorName, QStringLiteral("Boss"));
        QCOMPARE(read->mode, 3);
        QCOMPARE(read->inviteEnterFlag, 1);
        QCOMPARE(read->introduction, QStringLiteral("intro"));
        // Both fields were set on the record, yet getGroupInfoOnly gives them back empty. A caller
        // cannot rely on this reader for them.
        QCOMPARE(read->recordDomain, QString());
        QCOMPARE(read->spNumber, QString());
        // addConvGroup also writes the group's entry in the chat list, and the second call has
        // renamed that entry as well.
        std::unique_ptr<CWQModelChatItem> item(CWQChatListDB::getChatItemByDialogId(kPlat, kGroup));
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("team b"));
        // An unknown group gives a null record, and its create time is 0. Callers have to test the
        // pointer before they use it.
        QVERIFY(!CKLConvGroupDB::getGroupInfo(kPlat, QStringLiteral("none")));
        QCOMPARE(CKLConvGroupDB::GetConvGroupCreateTime(kPlat, QStringLiteral("none")), 0LL);
        // A null record is accepted and ignored.
        CKLConvGroupDB::addConvGroup(kPlat, nullptr);
    }

    // Covers an update first without and then with a stored group. Without a row none is added,
    // but the chat list entry still takes the new name and picture. With a row its name and times
    // change.
    void updateNeverAddsButRefreshesTheList()
    {
        CWQChatListDB::addChatItem(kPlat, kGroup, 0, QStringLiteral("old"), QString());
        CKLModelConvGroup g;
        g.dialogId = kGroup;
        g.name = QStringLiteral("New name");
        g.photoResId = QStringLiteral("pic");
        CKLConvGroupDB::updateConvGroup(kPlat, &g);
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group")), 0);
        std::unique_ptr<CWQModelChatItem> item(CWQChatListDB::getChatItemByDialogId(kPlat, kGroup));
        QCOMPARE(item->name, QStringLiteral("New name"));
        QCOMPARE(item->headerResId, QStringLiteral("pic"));

        addGroup(kGroup);
        // Plants two values that the record passed to updateConvGroup does not carry. Finding them
        // unchanged afterwards shows that the update leaves these columns alone and does not
        // rewrite the whole row.
        QVERIFY(m_store->exec(QStringLiteral("update conv_group set recordDomain='d', id=9")));
        g.createTime = 5;
        g.updateTime = 6;
        CKLConvGroupDB::updateConvGroup(kPlat, &g);
        std::unique_ptr<CKLModelConvGroup> read(CKLConvGroupDB::getGroupInfoOnly(kPlat, kGroup));
        QCOMPARE(read->name, QStringLiteral("New name"));
        QCOMPARE(read->createTime, 5LL);
        QCOMPARE(read->updateTime, 6LL);
        QCOMPARE(read->id, 9LL);
        // Read by plain SQL because getGroupInfoOnly returns this field empty even when it was
        // set.
        QCOMPARE(m_store->scalar(QStringLiteral("select recordDomain from conv_group")).toString(),
            QStringLiteral("d"));
    }

    // Gives two groups the same kinds of rows and removes one. The second group shows that the
    // removal is limited to the dialogId passed in.
    void removeConvGroupRemovesEverythingOfTheGroup()
    {
        const QString other = QStringLiteral("Qun-2@d");
        for (const QString& id : { kGroup, other }) {
            addGroup(id);
            addMember(member(QStringLiteral("a"), 0, QString(), 1, id));
            CWQModelUserMessage m;
            m.dialogId = id;
            m.serverId = 1;
            m.messageType = 2;
            CKLUserMessageDB::addMessage(kPlat, &m);
            CKLUserMessageDB::AddMedia(kPlat, &m, QStringLiteral("file"));
        }
        // Adds up the group's rows in five tables. The setup puts one row in each, hence 5 before
        // the removal. Counts cannot be negative, so 0 afterwards means that all five are empty
        // for that group.
        const QString rowsOf = QStringLiteral(
            "select (select count(*) from conv_group where dialogId='%1') + (select count(*) from "
            "conv_group_member "
            "where dialogId='%1') + (select count(*) from userMessage where dialogId='%1') + (select "
            "count(*) from "
            "convGroupFiles where dialogId='%1') + (select count(*) from chatList where dialogId='%1')");
        QCOMPARE(count(rowsOf.arg(kGroup)), 5);

        CKLConvGroupDB::removeConvGroup(kPlat, kGroup);
        QCOMPARE(count(rowsOf.arg(kGroup)), 0);
        QCOMPARE(count(rowsOf.arg(other)), 5);

        // Inside the synchronisation's transaction it is part of that transaction.
        QVERIFY(CWQBaseDB::beginTransaction(kPlat));
        addGroup(kGroup);
        CKLConvGroupDB::removeConvGroup(kPlat, other);
        // The commit succeeds only if the removal has not ended the outer transaction. Had it
        // begun and committed one of its own, there would be nothing left to commit here.
        QVERIFY(CWQBaseDB::commitTransaction(kPlat));
        QCOMPARE(count(rowsOf.arg(other)), 0);
        // The group added in the same transaction is there as well, so both changes were committed
        // together. Its members and messages were not added again, which is why this looks at
        // conv_group alone.
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group where dialogId='%1'").arg(kGroup)), 1);
    }

    // Makes one of the tables a removal writes to unavailable and checks that the rows in the
    // others survive. Renaming the table keeps its contents, so it can be put back afterwards.
    void removeConvGroupIsAllOrNothing()
    {
        addGroup(kGroup);
        addMember(member(QStringLiteral("a")));
        // The conversation list cannot be written: nothing of the group goes.
        QVERIFY(m_store->exec(QStringLiteral("alter table chatList rename to chatListAway")));
        CKLConvGroupDB::removeConvGroup(kPlat, kGroup);
        // The table gets its name back before the first comparison. A failed comparison leaves the
        // function, and init of the next case needs chatList.
        QVERIFY(m_store->exec(QStringLiteral("alter table chatListAway rename to chatList")));
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group_member")), 1);
        QVERIFY(CWQBaseDB::beginTransaction(kPlat)); // no transaction was left open
        QVERIFY(CWQBaseDB::commitTransaction(kPlat));
    }

    // Members are listed by rising sequence: creator -998, manager -997, invited 5, z-other
    // 99999999. They are added in another order, so the result cannot be mere insertion order. One
    // who left, one of another group and one without an id must not appear; invited members do.
    void visibleMembersInOrder()
    {
        addMember(member(QStringLiteral("z-other"), 0, QString(), 99999999));
        addMember(member(QStringLiteral("creator"), 0, QStringLiteral("QUN-CREATOR"), -998));
        addMember(member(QStringLiteral("invited"), 2, QString(), 5));
        addMember(member(QStringLiteral("left"), 1, QString(), 1));
        addMember(member(QStringLiteral("manager"), 0, QStringLiteral("QUN-MANAGER"), -997));
        addMember(member(QStringLiteral("elsewhere"), 0, QString(), 1, QStringLiteral("Qun-9@d")));
        CKLModelConvGroupMember none = member(QStringLiteral("no-id"));
        none.id = 0;
        addMember(none);
        // A null member is ignored, as a null group is in addConvGroup.
        CKLConvGroupDB::addMember(kPlat, nullptr);

        QCOMPARE(users(CKLConvGroupDB::getGroupMembers(kPlat, kGroup)),
            (QStringList { "creator", "manager", "invited", "z-other" }));
        // The count follows the same rule as the list. Seven records were passed in, and four of
        // them are visible members of this group.
        QCOMPARE(CKLConvGroupDB::getGroupMemberCount(kPlat, kGroup), 4);
        addGroup(kGroup);
        // getGroupInfo fills the member list of the record it returns. getGroupInfoOnly, used just
        // below, leaves it empty.
        std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfo(kPlat, kGroup));
        QCOMPARE(group->members.size(), 4);
        std::unique_ptr<CKLModelConvGroup> only(CKLConvGroupDB::getGroupInfoOnly(kPlat, kGroup));
        QVERIFY(only->members.isEmpty());

        // A second write of the same group and user replaces the row.
        CKLModelConvGroupMember again = member(QStringLiteral("z-other"), 0, QString(), 2);
        again.name = QStringLiteral("Zoe");
        // Both ids lie above 32 bits, so reading them back shows that they are stored at full
        // width.
        again.id = (quint64(1) << 40) + 3;
        again.userId = quint64(1) << 45;
        addMember(again);
        QCOMPARE(CKLConvGroupDB::getGroupMemberCount(kPlat, kGroup), 4);
        std::unique_ptr<CKLModelConvGroupMember> read(
            CKLConvGroupDB::getMemberByUserUniId(kPlat, QStringLiteral("z-other"), kGroup));
        QCOMPARE(read->name, QStringLiteral("Zoe"));
        QCOMPARE(read->englishName, QStringLiteral("ZOE"));
        QCOMPARE(read->id, again.id);
        QCOMPARE(read->userId, again.userId);
        QCOMPARE(read->recordDomain, QString());
        // This function takes the user first and the group second, while removeMemberByUserUniId
        // and isGroupManager take the group first. Both are strings, so the compiler cannot tell
        // them apart; swapped arguments simply find nothing.
        QVERIFY(!CKLConvGroupDB::getMemberByUserUniId(kPlat, kGroup, QStringLiteral("z-other")));
    }

    // Manager rights need a matching role code and active membership. Both the creator and the
    // manager role count. The code is compared with its case, so "qun-manager" gives no rights,
    // and neither does a user without a row.
    void leftMembersHaveNoRights()
    {
        addMember(member(QStringLiteral("creator"), 0, QStringLiteral("QUN-CREATOR")));
        addMember(member(QStringLiteral("manager"), 0, QStringLiteral("QUN-MANAGER")));
        addMember(member(QStringLiteral("plain"), 0, QStringLiteral("qun-manager")));
        QVERIFY(CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("creator")));
        QVERIFY(CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("manager")));
        QVERIFY(!CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("plain")));
        QVERIFY(!CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("nobody")));

        // Removing a member keeps the row and sets its status to 1. The role stays stored, which
        // is why a status of 0 is enough to restore the rights at the end of this case.
        CKLConvGroupDB::removeMemberByUserUniId(kPlat, kGroup, QStringLiteral("manager"));
        CKLConvGroupDB::removeMemberByUserUniId(kPlat, kGroup, QStringLiteral("creator"));
        QVERIFY(!CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("manager")));
        QVERIFY(!CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("creator")));
        std::unique_ptr<CKLModelConvGroupMember> row(
            CKLConvGroupDB::getMemberByUserUniId(kPlat, QStringLiteral("manager"), kGroup));
        QVERIFY(row);
        QCOMPARE(row->status, 1);
        QCOMPARE(users(CKLConvGroupDB::getGroupMembers(kPlat, kGroup)), QStringList { "plain" });

        // Accepting again restores the rights of the stored role.
        CKLConvGroupDB::updateMemberStatus(kPlat, kGroup, QStringLiteral("manager"), 0);
        QVERIFY(CKLConvGroupDB::isGroupManager(kPlat, kGroup, QStringLiteral("manager")));
    }

    // Takes the conditions one at a time: active and unmuted counts, muted does not, left does
    // not. A user without a row in the group does not count either, nor does one on a platform
    // without a database.
    void unreadCountsOnlyActiveUnmutedMembership()
    {
        addMember(member(QStringLiteral("me@d")));
        QVERIFY(CKLConvGroupDB::countsForUnread(kPlat, QStringLiteral("me@d"), kGroup));
        CKLConvGroupDB::updateForbidSmsDown(kPlat, kGroup, QStringLiteral("me@d"), 1);
        QVERIFY(!CKLConvGroupDB::countsForUnread(kPlat, QStringLiteral("me@d"), kGroup));
        // The mute is lifted before the member is removed, so the next result can come only from
        // the membership status.
        CKLConvGroupDB::updateForbidSmsDown(kPlat, kGroup, QStringLiteral("me@d"), 0);
        CKLConvGroupDB::removeMemberByUserUniId(kPlat, kGroup, QStringLiteral("me@d"));
        QVERIFY(!CKLConvGroupDB::countsForUnread(kPlat, QStringLiteral("me@d"), kGroup));
        QVERIFY(!CKLConvGroupDB::countsForUnread(kPlat, QStringLiteral("me@d"), QStringLiteral("Qun-9@d")));
        QVERIFY(!CKLConvGroupDB::countsForUnread(4711, QStringLiteral("me@d"), kGroup));
    }

    // The characters % and _ are wildcards in SQL LIKE, and a quote ends an SQL string, so the
    // search has to treat them as plain text. A key may match anywhere in the name: "ann" finds
    // "joanna" too.
    void searchTakesTheKeyLiterally_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("lower case") << "ann" << QStringList { "ann", "joanna" };
        // An empty key finds all active members. The order fits a comparison of upper-case names:
        // in "ANN" and "A_B" the N (78) comes before the underscore (95). In lower case the
        // underscore would come before n (110), and a_b would be first.
        QTest::newRow("empty") << "" << QStringList { "100%", "ann", "a_b", "joanna", "o'neil" };
        // Taken as a wildcard this key would find all five members; taken literally it finds one.
        QTest::newRow("percent") << "%" << QStringList { "100%" };
        QTest::newRow("underscore") << "_" << QStringList { "a_b" };
        QTest::newRow("quote") << "o'n" << QStringList { "o'neil" };
        QTest::newRow("backslash") << "\\" << QStringList {};
    }
    // The last three members contain "ann" but must not be found: one is invited, one has left and
    // one belongs to another group. The search is thus narrower than getGroupMembers, which does
    // list invited members.
    void searchTakesTheKeyLiterally()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, found);
        for (const char* user : { "ann", "joanna", "100%", "a_b", "o'neil" })
            addMember(member(QString::fromLatin1(user)));
        addMember(member(QStringLiteral("annex-invited"), 2));
        addMember(member(QStringLiteral("annex-left"), 1));
        addMember(member(QStringLiteral("annex-elsewhere"), 0, QString(), 1, QStringLiteral("Qun-9@d")));
        QCOMPARE(searched(key), found);
        // On an empty result value(0) gives an invalid variant and so an empty map; the comparison
        // then fails without an index out of range.
        const QVariantMap first
            = CKLConvGroupDB::searchMemberByGroupID(kPlat, kGroup, QStringLiteral("ann")).value(0).toMap();
        QCOMPARE(first.value(QStringLiteral("english_name")).toString(), QStringLiteral("ANN"));
        // The company was not set on these members, but its key has to be in the row all the same.
        QVERIFY(first.contains(QStringLiteral("company")));
    }

    // Updates the signed-in user's own rows in all groups at once. The user is in two groups, so
    // two rows change, and the row of "other" must keep its old signature.
    void ownPhotoAndSignInEveryGroup()
    {
        addMember(member(QStringLiteral("me@d")));
        addMember(member(QStringLiteral("me@d"), 0, QString(), 1, QStringLiteral("Qun-9@d")));
        addMember(member(QStringLiteral("other")));
        CWQModelCard card;
        card.photoResId = QStringLiteral("pic");
        card.sign = QStringLiteral("sig");
        CKLConvGroupDB::updatePhotoAndSign(kPlat, card); // nobody signed in: nothing
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group_member where sign='sig'")), 0);
        Directory directory;
        CWQPlatformDirectory::install(&directory);
        CKLConvGroupDB::updatePhotoAndSign(kPlat, card);
        // The directory is a local object and the store keeps a pointer to it, so it is taken out
        // again before the comparisons, any of which may leave the function.
        CWQPlatformDirectory::install(nullptr);
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from conv_group_member where sign='sig' and photoResId='pic' "
                     "and userUniId='me@d'")),
            2);
        // The same count without the user condition. It is 2 again, so no row of another user was
        // changed.
        QCOMPARE(count(QStringLiteral("select count(*) from conv_group_member where sign='sig'")), 2);
    }

    // These readers are called with a context whose mutex the caller holds. The rows are written
    // before the lock is taken, and the reads then run under it.
    void unsafeReaders()
    {
        CKLModelConvGroup g;
        g.dialogId = kGroup;
        g.creatorName = QStringLiteral("Boss");
        CKLConvGroupDB::addConvGroup(kPlat, &g);
        addMember(member(QStringLiteral("left"), 1));
        // Declared before the lock, so it is released after it: the mutex still exists when the
        // locker unlocks it.
        const dbContextPtr context = CWQDbContext::find(kPlat);
        QMutexLocker lock(&context->mutex);
        QCOMPARE(CKLConvGroupDB::getCreatorName_unsafe(context.get(), kGroup), QStringLiteral("Boss"));
        QCOMPARE(CKLConvGroupDB::getCreatorName_unsafe(context.get(), QStringLiteral("none")), QString());
        std::unique_ptr<CKLModelConvGroupMember> m(
            CKLConvGroupDB::getMemberByUserUniId_unsafe(context.get(), QStringLiteral("left"), kGroup));
        // Reading one member does not filter by status, so a member who left is still returned,
        // with status 1. Callers that mean active members have to check the status themselves.
        QVERIFY(m);
        QCOMPARE(m->status, 1);
    }

    // Without an open database the readers give empty lists, 0 or false, and the removal returns
    // without doing anything. Callers need no check of their own before they ask.
    void noDatabaseGivesEmptyResults()
    {
        const quint64 none = 4711;
        QVERIFY(CKLConvGroupDB::getGroupMembers(none, kGroup).isEmpty());
        QCOMPARE(CKLConvGroupDB::getGroupMemberCount(none, kGroup), 0);
        QVERIFY(!CKLConvGroupDB::isGroupManager(none, kGroup, QStringLiteral("a")));
        QVERIFY(CKLConvGroupDB::searchMemberByGroupID(none, kGroup, QString()).isEmpty());
        CKLConvGroupDB::removeConvGroup(none, kGroup);
    }
};

VK_TEST_MAIN(TestConvGroupDB)
#include "tst_convgroupdb.moc"
