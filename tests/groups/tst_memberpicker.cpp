// The member picker's counting against the capacity the server grants, its automatic group
// name, and the replies it takes: the capacity of its own mode and group only, a person
// chosen twice counted once, no authority closing it; its browsing of a small organisation
// with the check states of departments, people and contacts, removals from the chosen list
// while a level, search results or the contacts page show.
#include "GroupsTestSupport.h"

#include "../store/StoreTestDb.h"

#include "contacts/CWQColTableModel.h"
#include "contacts/CWQSelecterContactModel.h"
#include "core/CWQNotifyCenter.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "records/CKLModelOrg.h"
#include "records/ContactRecords.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"
#include "support/VkTest.h"

#include <QLabel>
#include <QPushButton>

using GroupsTest::ScriptedServices;

namespace {

CKLModelOrgMember person(int n)
{
    CKLModelOrgMember member;
    member.userUniId = QStringLiteral("%1@local.vokara").arg(n);
    member.name = QStringLiteral("P%1").arg(n);
    return member;
}

// Plays the server's authority reply through the notify center. The value travels as text, so 5 is
// sent as "5", and the picker has to parse it and match both the dialog id and the item name.
void grant(const QString& dialogId, const QString& item, int value)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(1, WQNR::NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY, 0,
        QString(),
        { { QStringLiteral("dialogId"), dialogId },
            { QStringLiteral("authorityItems"),
                QVariantList { QVariantMap { { QStringLiteral("itemName"), item },
                    { QStringLiteral("itemValue"), QString::number(value) } } } } });
}

// Wraps each name in a map that holds just the "name" key, the shape automaticName reads, and
// keeps the order given.
QVariantList named(const QStringList& names)
{
    QVariantList rows;
    for (const QString& name : names)
        rows.append(QVariantMap { { QStringLiteral("name"), name } });
    return rows;
}

// The organisation the browsing cases walk: Acme > Sales (the user, Ann, Bob) > East (Cid, Dan);
// a member node's code names its ancestors.
struct Organisation {
    // The store every write below goes to. It has to be the platform the picker reads, so the case
    // fills it from m_services.platId.
    quint64 plat;
    // A department whose level the store holds, so the picker needs no server for it.
    void department(qint64 id, qint64 parent, const QString& code, const QString& name, qint64 seq)
    {
        // Type 0 and member id 0 mark the node as a department; run() later tells departments from
        // people by that zero member id.
        node(id, parent, code, name, 0, 0, seq);
        CKLOrganizaionDB::markDirty(plat, id, 0);
    }
    // Writes two linked records: a type 1 node that places the person in the tree, and a member
    // record that carries the user id. They join on the member id, not the node id: Ann is node
    // 102 but member 1002.
    void member(qint64 nodeId, qint64 parent, const QString& code, qint64 memberId, const QString& name,
        qint64 seq, const QString& userUniId)
    {
        node(nodeId, parent, code, name, 1, memberId, seq);
        CKLModelOrgMember m;
        m.memberId = quint64(memberId);
        m.userUniId = userUniId;
        m.name = name;
        m.registered = 1;
        CKLOrganizaionDB::AddOrgMember(plat, &m);
    }
    void node(qint64 id, qint64 parent, const QString& code, const QString& name, qint64 type,
        qint64 memberId, qint64 seq)
    {
        CKLModelOrgStruct n;
        n.id = id;
        n.parentId = parent;
        n.code = code;
        // The depth is the number of dashes in the code: "0" gives 0 for Acme, "0-1" gives 1 for
        // Sales, "0-1-10-20" gives 3 for Cid. The code lists ancestors only, so a node's own id
        // first appears in its children's codes.
        n.level = code.count(QLatin1Char('-'));
        n.type = type;
        n.orgMemberId = memberId;
        n.seq = seq;
        n.name = name;
        // One organisation id for all nodes keeps the tree in a single organisation.
        n.orgId = 7;
        CKLOrganizaionDB::AddOrgStruct(plat, &n);
    }
    void contact(quint64 id, const QString& name)
    {
        CWQModelContact c;
        c.id = id;
        c.userUniId = QStringLiteral("c%1@other.example").arg(id);
        c.name = name;
        c.namepy = name.toLower();
        CWQContactDB::addContact(plat, &c);
    }
};

} // namespace

// Drives the real dialog through its slots and models, with scripted services in place of message
// boxes and broadcasts in place of server replies. The browsing cases are written as step strings
// that run() carries out.
class TestMemberPicker : public QObject {
    Q_OBJECT

private slots:
    // The services are installed before init() builds the first picker and stay in place for all
    // cases; only the picker is renewed.
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        CWQGroupServices::install(&m_services);
    }

    // Takes the pointer to m_services out again before the test object, which owns it, is
    // destroyed.
    void cleanupTestCase() { CWQGroupServices::install(nullptr); }

    // Qt Test calls this before each test function and each data row, so no choice or message box
    // carries over from the case before.
    void init()
    {
        m_picker = std::make_unique<CWQConvGroupCreateDialog>(QStringList(), QString(), QVariantMap());
        m_services.boxes.clear();
    }

    void automaticName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::newRow("two") << QStringList { "Anna", "Wei" } << "Anna,Wei";
        QTest::newRow("one") << QStringList { "Anna" } << "Anna";
        // The cap counts the separator: 20 letters, 1 comma and 9 of the second name's 20 letters
        // make 30.
        QTest::newRow("capped at 30")
            << QStringList { QString(20, 'a'), QString(20, 'b') } << QString(20, 'a') + "," + QString(9, 'b');
        // A comma after 29 letters would fill the last place and leave a dangling separator, so it
        // is dropped and "b" becomes character 30.
        QTest::newRow("29 takes no separator")
            << QStringList { QString(29, 'a'), "b" } << QString(29, 'a') + "b";
    }

    void automaticName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QCOMPARE(CWQConvGroupCreateDialog::automaticName(named(names), QStringLiteral(",")), name);
    }

    // The capacity is 5 in each row. 2 present and 3 chosen make 5, which is allowed; 2 and 4 make
    // 6, which is not; with nobody chosen the button stays off although 2 is under the limit.
    void capacityIsInclusive_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("at the capacity") << 2 << 3 << true;
        QTest::newRow("over it") << 2 << 4 << false;
        QTest::newRow("only present people") << 2 << 0 << false;
    }

    void capacityIsInclusive()
    {
        QFETCH(int, existing);
        QFETCH(int, chosen);
        QFETCH(bool, enabled);
        // The group's id must be set before the grant, because a reply for another group is
        // ignored.
        m_picker->init(2, {}, QStringLiteral("Qun-7@local.vokara"), {});
        // Stands for people already in the group without adding rows for them.
        m_picker->existingCount = existing;
        grant(QStringLiteral("Qun-7@local.vokara"), QStringLiteral("qunChatCapacity"), 5);
        QCOMPARE(m_picker->capacity(), 5);
        // Each pass uses a new number, as repeated people would be counted once and the total
        // would fall short.
        for (int i = 0; i < chosen; ++i)
            m_picker->addSelecterOrgMember(person(i), false);
        m_picker->updateSelectedCount();
        QCOMPARE(m_picker->confirmButton()->isEnabled(), enabled);
        // The total shown includes the people already present, so the row over the limit reads 6,
        // not 4.
        QCOMPARE(m_picker->countLabel()->text(),
            QStringLiteral("max member count:5,  already count:") + QString::number(existing + chosen));
    }

    // Both refused replies carry 3, a value that would show at once if it were taken in place of
    // the 150 in force before any matching reply.
    void theCapacityOfAnotherGroupOrModeIsNotTaken()
    {
        m_picker->init(2, {}, QStringLiteral("Qun-7@local.vokara"), {});
        // Right item, wrong group.
        grant(QStringLiteral("Qun-8@local.vokara"), QStringLiteral("qunChatCapacity"), 3);
        QCOMPARE(m_picker->capacity(), 150);
        // Right group, but an item that mode 2 does not use.
        grant(QStringLiteral("Qun-7@local.vokara"), QStringLiteral("audioConCapacity"), 3);
        QCOMPARE(m_picker->capacity(), 150);
        // The same picker is set up again in mode 5, which does take audioConCapacity, so the item
        // refused above now sets the capacity.
        m_picker->init(5, {}, QString(), {});
        grant(QString(), QStringLiteral("audioConCapacity"), 8);
        QCOMPARE(m_picker->capacity(), 8);
    }

    void aPersonChosenTwiceCountsOnce()
    {
        m_picker->init(1, {}, QString(), {});
        m_picker->addSelecterOrgMember(person(1), false);
        m_picker->addSelecterOrgMember(person(1), false);
        // The contact shares nothing but the user id with the member, which shows that people are
        // matched by that id across both sources.
        CWQModelContact contact;
        contact.userUniId = person(1).userUniId;
        m_picker->addSelecterContact(contact, false);
        m_picker->addSelecterOrgMember(person(2), true); // already present
        m_picker->updateSelectedCount();
        // Rows and people differ on purpose: four rows were added, but three of them are person 1
        // and the fourth is already present, which leaves one person to count.
        QCOMPARE(m_picker->chosenModel()->rowCount(), 4);
        QCOMPARE(m_picker->chosenPersonCount(), 1);
    }

    void noAuthorityClosesThePicker()
    {
        // Drops the fixture's picker so that the one under test is the only one to hear the
        // broadcast; init() builds a new one for the next case.
        m_picker.reset();
        auto* picker = new CWQConvGroupCreateDialog(QStringList(), QString(), QVariantMap());
        // The dialog deletes itself on closing, so it is held by a raw pointer; a unique_ptr would
        // delete it a second time.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CWQConvGroupCreateDialog> alive(picker);
        picker->init(1, {}, QString(), {});
        picker->show();
        // A granted capacity of 0 is taken as having no authority: the picker shows one box and
        // closes.
        grant(QString(), QStringLiteral("qunChatCapacity"), 0);
        QCOMPARE(m_services.boxes.size(), 1);
        QCOMPARE(m_services.boxes.first().text, QStringLiteral("No authority"));
        // The QPointer turns null once the dialog is gone. Deletion may need the event loop, which
        // this macro keeps running while it waits, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 60000);
    }

    void theCloseQuestionFollowsTheMode()
    {
        m_picker->init(5, {}, QString(), {});
        // The scripted answer turns the question down, so the picker must still be visible at the
        // end.
        m_services.answers = { 0 };
        m_picker->show();
        m_picker->onBtnCloseClicked();
        QCOMPARE(m_services.boxes.last().text, QStringLiteral("Are you sure to cancel creating conference?"));
        QVERIFY(m_picker->isVisible());
    }

    // Each case runs steps on the picker over the small organisation and compares the chosen
    // list, the rows of the organisation page (* checked) and the contacts page's checks.
    void browsingAndCheckStates_data()
    {
        // An empty "contacts" column means the contacts page is not compared, whereas an empty
        // "chosen" means that nothing may be left in the chosen list.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("contacts");
        // The first row is the level's own department and the others follow by their seq, so East,
        // with 4, comes last.
        const QString sales = QStringLiteral("Sales,Me,Ann,Bob,East");
        QTest::newRow("opens on the user's department") << QStringList {} << "" << sales << "Carl,Dora";
        QTest::newRow("a member") << QStringList { "check:Ann" } << "Ann"
                                  << "Sales,Me,Ann*,Bob,East"
                                  << "";
        QTest::newRow("a member clicked twice")
            << QStringList { "click:Ann", "click:Ann" } << "" << sales << "";
        // Checking the first row chooses the department as one entry; its rows show as checked
        // because it covers them, without entries of their own.
        QTest::newRow("the whole level") << QStringList { "check:Sales" } << "Sales"
                                         << "Sales*,Me*,Ann*,Bob*,East*"
                                         << "";
        // Cid is chosen first, then East, which contains Cid: his entry goes, and East alone
        // accounts for both checked rows.
        QTest::newRow("a department takes the place of its rows")
            << QStringList { "enter:East", "check:Cid", "back", "check:East", "enter:East" } << "East"
            << "East*,Cid*,Dan*"
            << "";
        // An entry for Sales cannot leave Ann out, so it is replaced by entries for the other
        // rows: Me, Bob and East.
        QTest::newRow("unchecking a member splits the department")
            << QStringList { "check:Sales", "check:Ann" } << "Me,Bob,East"
            << "Sales,Me*,Ann,Bob*,East*"
            << "";
        QTest::newRow("the split department's parts stay chosen below")
            << QStringList { "check:Sales", "check:Ann", "enter:East" } << "Me,Bob,East"
            << "East*,Cid*,Dan*"
            << "";
        // The split runs down the tree: Sales gives way to Me, Ann, Bob and East, and East in turn
        // gives way to Dan, the one left after Cid is taken out.
        QTest::newRow("unchecking two levels down")
            << QStringList { "check:Sales", "enter:East", "check:Cid" } << "Me,Ann,Bob,Dan"
            << "East*,Cid,Dan*"
            << "";
        // Unchecking East from inside its own level still has to split Sales above it, which
        // leaves Me, Ann and Bob.
        QTest::newRow("unchecking a covered level")
            << QStringList { "check:Sales", "enter:East", "check:East" } << "Me,Ann,Bob"
            << "East,Cid,Dan"
            << "";
        QTest::newRow("back to the root") << QStringList { "check:Ann", "back" } << "Ann"
                                          << "Acme,Sales"
                                          << "";
        QTest::newRow("removing the shown department")
            << QStringList { "check:Sales", "remove:Sales" } << "" << sales << "";
        QTest::newRow("removing a department of the level")
            << QStringList { "check:East", "remove:East" } << "" << sales << "";
        QTest::newRow("removing a member") << QStringList { "check:Ann", "remove:Ann" } << "" << sales << "";
        // Cid sits in East, one level below the shown Sales, so his result does not count as
        // covered; checking it adds him beside Sales. Compare the last row, where Ann is directly
        // in the shown department.
        QTest::newRow("a result under a chosen department is offered unchecked")
            << QStringList { "check:Sales", "search:Cid:Cid", "check:Cid" } << "Sales,Cid"
            << "Cid*"
            << "";
        // The removal happens while the Sales rows are not on screen, so their checks must be
        // found cleared when the search ends.
        QTest::newRow("removing the shown department while results show") << QStringList { "check:Sales",
            "search:Cid:Cid", "remove:Sales", "search::" } << "" << sales << "";
        // Ending a search goes to Sales, the user's own department, and not back to East, where
        // the search began.
        QTest::newRow("an empty search returns to the user's department")
            << QStringList { "enter:East", "search:Cid:Cid", "search::" } << "" << sales << "";
        QTest::newRow("removing while the contacts page shows")
            << QStringList { "check:East", "contacts", "remove:East", "org" } << "" << sales << "";
        QTest::newRow("pages keep their checks")
            << QStringList { "check:Ann", "contacts", "contact:Carl", "org" } << "Ann,Carl"
            << "Sales,Me,Ann*,Bob,East"
            << "Carl*,Dora";
        QTest::newRow("a contact clicked twice")
            << QStringList { "contacts", "contact:Carl", "contact:Carl" } << "" << sales << "Carl,Dora";
        QTest::newRow("removing a contact unchecks it")
            << QStringList { "contacts", "contact:Carl", "remove:Carl" } << "" << sales << "Carl,Dora";
        // With East marked as not fetched, entering it leaves the Sales rows in place until a
        // reply comes.
        QTest::newRow("a level the store lacks waits for its reply")
            << QStringList { "dirty:East", "enter:East" } << "" << sales << "";
        // The store is marked as filled before the reply, since the reply names only the
        // department and its rows are read from the store.
        QTest::newRow("the reply shows the level asked for")
            << QStringList { "dirty:East", "enter:East", "stored:East", "reply:East" } << ""
            << "East,Cid,Dan"
            << "";
        // Going back gives up the wait for East, so its late reply must not replace the level now
        // shown.
        QTest::newRow("a reply for a level left is not shown")
            << QStringList { "dirty:East", "enter:East", "back", "stored:East", "reply:East" } << ""
            << "Acme,Sales"
            << "";
        // Ann is a row of the shown Sales, so her result is already checked and the step unchecks
        // it, which splits Sales.
        QTest::newRow("unchecking a result the shown department covers splits it")
            << QStringList { "check:Sales", "search:Ann:Ann", "check:Ann", "search::" } << "Me,Bob,East"
            << "Sales,Me*,Ann,Bob*,East*"
            << "";
    }

    void browsingAndCheckStates()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, chosen);
        QFETCH(QString, rows);
        QFETCH(QString, contacts);
        // A store of its own for each data row, so marks and nodes changed by one row's steps do
        // not reach the next.
        StoreTestDb store(m_services.platId);
        QVERIFY(store.ok());
        CKLOrganizaionDB().checkTable(m_services.platId);
        CWQContactDB().checkTable(m_services.platId);
        Organisation org { m_services.platId };
        org.department(1, 0, QStringLiteral("0"), QStringLiteral("Acme"), 1);
        org.department(10, 1, QStringLiteral("0-1"), QStringLiteral("Sales"), 1);
        // This member has the user's own id, which makes Sales the department the picker opens on.
        org.member(101, 10, QStringLiteral("0-1-10"), 1001, QStringLiteral("Me"), 1, m_services.self);
        org.member(102, 10, QStringLiteral("0-1-10"), 1002, QStringLiteral("Ann"), 2, person(2).userUniId);
        org.member(103, 10, QStringLiteral("0-1-10"), 1003, QStringLiteral("Bob"), 3, person(3).userUniId);
        org.department(20, 10, QStringLiteral("0-1-10"), QStringLiteral("East"), 4);
        org.member(201, 20, QStringLiteral("0-1-10-20"), 2001, QStringLiteral("Cid"), 1, person(4).userUniId);
        org.member(202, 20, QStringLiteral("0-1-10-20"), 2002, QStringLiteral("Dan"), 2, person(5).userUniId);
        org.contact(1, QStringLiteral("Carl"));
        org.contact(2, QStringLiteral("Dora"));
        // Must follow the filling of the store: the picker loads its first level here, as the row
        // without steps shows.
        m_picker->init(1, {}, QString(), {});
        // Steps run in order and the first that fails ends the case, with its text as the message.
        for (const QString& step : steps)
            QVERIFY2(run(step), qPrintable(step));
        QCOMPARE(chosenNames(), chosen);
        QCOMPARE(orgRows(), rows);
        // Compared last because it switches the picker to the contacts page.
        if (!contacts.isEmpty()) {
            m_picker->on_btnCreateOrgContact_clicked(true);
            QCOMPARE(contactRows(), contacts);
        }
    }

private:
    // Returns the first row with this name, or -1 when the page shown has none. The names in the
    // small organisation are unique, so the first match is enough.
    int orgRow(const QString& name) const
    {
        for (int row = 0; row < m_picker->orgModel()->rowCount(); ++row)
            if (m_picker->orgModel()->index(row, 0).data().toMap().value(QStringLiteral("name")) == name)
                return row;
        return -1;
    }

    // Joins the rows in display order, with a star on checked ones: Ann checked gives
    // "Sales,Me,Ann*,Bob,East".
    QString orgRows() const
    {
        QStringList out;
        for (int row = 0; row < m_picker->orgModel()->rowCount(); ++row) {
            const QVariantMap map = m_picker->orgModel()->index(row, 0).data().toMap();
            out << map.value(QStringLiteral("name")).toString()
                    + (map.value(QStringLiteral("isChecked")).toBool() ? QStringLiteral("*") : QString());
        }
        return out.join(QLatin1Char(','));
    }

    // Keeps the order of the chosen list, so the expected strings also fix where the parts of a
    // split department land.
    QString chosenNames() const
    {
        QStringList out;
        for (int row = 0; row < m_picker->chosenModel()->rowCount(); ++row)
            out << m_picker->chosenModel()
                       ->index(row, 0)
                       .data()
                       .toMap()
                       .value(QStringLiteral("name"))
                       .toString();
        return out.join(QLatin1Char(','));
    }

    // Rows that are not contacts are skipped, so the result holds names only. The check is read
    // through the model's own role, not from a map as on the organisation page.
    QString contactRows() const
    {
        QStringList out;
        CWQSelecterContactModel* model = m_picker->contactModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const SelecterContactItem* item = model->item(row);
            if (item && item->itemType == SelecterContactItem::Contact)
                out << item->contact.name
                        + (model->index(row, 0).data(CWQSelecterContactModel::CheckRole).toInt()
                                    == Qt::Checked
                                ? QStringLiteral("*")
                                : QString());
        }
        return out.join(QLatin1Char(','));
    }

    // The ids must agree with those given to the departments in browsingAndCheckStates(). Any name
    // other than Acme or Sales yields East's 20.
    static qint64 departmentId(const QString& name)
    {
        return name == QLatin1String("Acme") ? 1 : name == QLatin1String("Sales") ? 10 : 20;
    }

    // One user action: "check:NAME" (its check box), "click:NAME" or "enter:NAME" (the row),
    // "back", "remove:NAME" (its chosen row's remove button), "search:TEXT:NAME|NAME" (the
    // search and the server's answer), "contacts" and "org" (the page buttons), "contact:NAME";
    // or the store and server: "dirty:NAME" and "stored:NAME" (a department to fetch, or
    // fetched), "reply:NAME" (the server's answer for that department).
    bool run(const QString& step)
    {
        const QStringList parts = step.split(QLatin1Char(':'));
        const QString& verb = parts.first();
        // value() gives an empty string when the part is absent, so "back" needs no colon, and
        // "search::" yields an empty text.
        const QString name = parts.value(1);
        if (verb == QLatin1String("check") || verb == QLatin1String("click")
            || verb == QLatin1String("enter")) {
            // A name that is not on the page fails the step, so each such step also proves that
            // its row is shown.
            const int row = orgRow(name);
            if (row < 0)
                return false;
            const QModelIndex index = m_picker->orgModel()->index(row, 0);
            // "click" and "enter" are the same action; the row decides the effect: a person is
            // toggled, a department is opened.
            if (verb != QLatin1String("check"))
                m_picker->on_tvOrganizationSelect_clicked(index);
            else if (index.data().toMap().value(QStringLiteral("memberID")).toULongLong() != 0)
                m_picker->onCheckedCurrentMember(index);
            else
                m_picker->onCheckedCurrentStruct(index);
        } else if (verb == QLatin1String("back")) {
            // The first row is the shown level's department, so its parent is the level to go back
            // to: from Sales that is 1, Acme.
            m_picker->onReturnFrontStruct(m_picker->orgModel()
                                              ->index(0, 0)
                                              .data()
                                              .toMap()
                                              .value(QStringLiteral("parentID"))
                                              .toULongLong());
        } else if (verb == QLatin1String("remove")) {
            for (int row = 0; row < m_picker->chosenModel()->rowCount(); ++row) {
                const QVariantMap map = m_picker->chosenModel()->index(row, 0).data().toMap();
                if (map.value(QStringLiteral("name")) != name)
                    continue;
                // A type 1 row is removed by its structId alone; for other rows the user id is
                // passed too.
                m_picker->onRemoveSelecter(map.value(QStringLiteral("structId")).toULongLong(),
                    map.value(QStringLiteral("type")).toInt() == 1
                        ? QString()
                        : map.value(QStringLiteral("userUniId")).toString());
                // Returns at once, because the removal changes the model this loop is walking.
                return true;
            }
            return false;
        } else if (verb == QLatin1String("search")) {
            // The search is started before the answer is sent, as with a real server, and the
            // answer carries the same keyword.
            m_picker->onMemberSearch(name);
            // An empty text ends the search, so there is no answer to play.
            if (name.isEmpty())
                return true;
            QVariantList found;
            for (const QString& person : parts.value(2).split(QLatin1Char('|'))) {
                // The results come from the test store, so they carry the same ids as the rows on
                // the organisation page. At most 10 are asked for per name.
                const QList<CKLModelOrgMember*> members
                    = CKLOrganizaionDB::searchOrgMemberByName(m_services.platId, person, 10);
                for (CKLModelOrgMember* member : members) {
                    // The map is made before the member is freed; the caller owns the pointers the
                    // search returns.
                    found << member->toMap();
                    delete member;
                }
            }
            CWQNotifyCenter::instance()->wqNotifyRefresh(m_services.platId,
                WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER, 0, QString(),
                { { QStringLiteral("keyword"), name }, { QStringLiteral("type"), 1 },
                    { QStringLiteral("memberIdList"), found } });
        } else if (verb == QLatin1String("dirty") || verb == QLatin1String("stored")) {
            // One call serves both verbs: "dirty" sets the mark and "stored" clears it.
            CKLOrganizaionDB::markDirty(
                m_services.platId, departmentId(name), verb == QLatin1String("dirty"));
        } else if (verb == QLatin1String("reply")) {
            CWQNotifyCenter::instance()->wqNotifyRefresh(m_services.platId,
                WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL, 0, QString(),
                { { QStringLiteral("listStructId"), QVariantList { departmentId(name) } } });
        } else if (verb == QLatin1String("contacts")) {
            m_picker->on_btnCreateOrgContact_clicked(true);
        } else if (verb == QLatin1String("org")) {
            m_picker->on_btnCreateOrgMember_clicked(true);
        } else if (verb == QLatin1String("contact")) {
            CWQSelecterContactModel* model = m_picker->contactModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                const SelecterContactItem* item = model->item(row);
                if (item && item->itemType == SelecterContactItem::Contact && item->contact.name == name) {
                    // The click lands on column 1 while contactRows() reads the check from column
                    // 0, so the click must act on the whole row.
                    m_picker->on_tvContactSelect_clicked(model->index(row, 1));
                    return true;
                }
            }
            return false;
        } else {
            // An unknown verb fails the case, so a misspelt step cannot pass unnoticed.
            return false;
        }
        return true;
    }

private:
    // Declared before m_picker, so it is destroyed after it and outlives the last dialog.
    ScriptedServices m_services;
    // Null from the reset in noAuthorityClosesThePicker() until the next init().
    std::unique_ptr<CWQConvGroupCreateDialog> m_picker;
};

VK_TEST_MAIN(TestMemberPicker)
#include "tst_memberpicker.moc"
