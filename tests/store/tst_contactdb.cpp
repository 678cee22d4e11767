// The contact and invitation tables on a temporary encrypted database.
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "InlineQueryDirectory.h"
#include "StoreTestDb.h"
#include "core/CWQNotifyCenter.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"
#include "store/CWQContactDB.h"

#include <memory>

namespace {
const quint64 kPlat = 23;

CWQModelContact contact(quint64 id, const QString& name, const QString& mobile)
{
    CWQModelContact c;
    c.id = id;
    c.name = name;
    c.mobile = mobile;
    c.userUniId = QStringLiteral("u%1@dom").arg(id);
    c.userId = 9000000000000000000ULL + id;
    c.memberId = 77;
    c.orgId = 5;
    c.ownerUserId = 6;
    c.sourceType = 2;
    c.marked = 1;
    c.registered = 1;
    c.status = 3;
    c.createTime = 1700000000000ULL;
    c.modifyTime = 1700000000001ULL;
    c.contactDomain = QStringLiteral("dom");
    c.remarks = QStringLiteral("note");
    c.recordDomain = QStringLiteral("dom");
    return c;
}

CWQModelContactInvitation invitation(quint64 id, int status, quint64 modifyTime)
{
    CWQModelContactInvitation i;
    i.id = id;
    i.userId = 42;
    i.status = status;
    i.direction = 2;
    i.modifyTime = modifyTime;
    i.inviterName = QStringLiteral("inviter %1").arg(id);
    i.conversation = QStringLiteral("[{\"t\":1}]");
    return i;
}

QStringList names(const QVariantList& list)
{
    QStringList result;
    for (const QVariant& entry : list) {
        const std::unique_ptr<CWQModelContact> c(
            reinterpret_cast<CWQModelContact*>(quintptr(entry.toULongLong())));
        result << c->name;
    }
    result.sort();
    return result;
}

// The names of an announced list: counted handles, which the reader neither frees nor owns.
QStringList handleNames(const QVariantList& list)
{
    QStringList result;
    for (const QVariant& entry : list) {
        const CWQModelContact* c = entry.value<CWQVariantRef>().as<CWQModelContact>();
        result << (c ? c->name : QStringLiteral("<not a contact handle>"));
    }
    result.sort();
    return result;
}

using Contact = std::unique_ptr<CWQModelContact>;
using Invitation = std::unique_ptr<CWQModelContactInvitation>;
}

class TestContactDB : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;

    void addAll(const QList<CWQModelContact>& contacts)
    {
        for (const CWQModelContact& c : contacts)
            CWQContactDB::addContact(kPlat, &c);
    }
    QVariant scalar(const QString& sql) const { return m_store->scalar(sql); }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQContactDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    void init()
    {
        QVERIFY(m_store->exec(QStringLiteral("delete from contact")));
        QVERIFY(m_store->exec(QStringLiteral("delete from invitation")));
    }

    void storesOnePersonOnce()
    {
        const CWQModelContact none = contact(0, QStringLiteral("zero"), QStringLiteral("1"));
        CWQContactDB::addContact(kPlat, &none);
        CWQContactDB::addContact(kPlat, nullptr);
        QCOMPARE(scalar(QStringLiteral("select count(*) from contact")).toInt(), 0);

        const CWQModelContact first = contact(1, QStringLiteral("Zhang's"), QStringLiteral("13800000001"));
        CWQContactDB::addContact(kPlat, &first);
        CWQModelContact again = contact(2, QStringLiteral("new"), QStringLiteral("13800000002"));
        again.userUniId = first.userUniId;
        CWQContactDB::addContact(kPlat, &again);
        QCOMPARE(scalar(QStringLiteral("select count(*) from contact")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select id from contact")).toInt(), 2);

        const Contact read(CWQContactDB::getContactById(kPlat, 2));
        QVERIFY(read);
        QCOMPARE(read->toMap(), again.toMap());
        QCOMPARE(read->namepy, QStringLiteral("NEW"));
        const Contact byUniId(CWQContactDB::getContactByUniId(kPlat, first.userUniId));
        QCOMPARE(byUniId ? byUniId->id : 0, 2ULL);
        QVERIFY(!Contact(CWQContactDB::getContactById(kPlat, 1)));
        QVERIFY(!Contact(CWQContactDB::getContactById(4711, 2)));
    }

    void searchesPinyinAndMobile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty key lists all") << "" << QStringList { "100%", "a_b", "wang", "张三" };
        QTest::newRow("pinyin of a part") << "SAN" << QStringList { "张三" };
        QTest::newRow("pinyin run together") << "ZHANGSAN" << QStringList { "张三" };
        QTest::newRow("digits of the mobile") << "0007" << QStringList { "wang" };
        QTest::newRow("no match") << "XYZ" << QStringList();
        QTest::newRow("percent literal") << "%" << QStringList { "100%" };
        QTest::newRow("underscore literal") << "_" << QStringList { "a_b" };
        QTest::newRow("quote") << "'" << QStringList();
    }
    void searchesPinyinAndMobile()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, found);
        addAll({ contact(1, QStringLiteral("张三"), QStringLiteral("13811112222")),
            contact(2, QStringLiteral("wang"), QStringLiteral("13900007777")),
            contact(3, QStringLiteral("100%"), QStringLiteral("1")),
            contact(4, QStringLiteral("a_b"), QStringLiteral("2")) });
        QCOMPARE(names(CWQContactDB::getContacts(kPlat, key)), found);
    }

    void updateChangesOnlyWhatIsGiven_data()
    {
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<int>("storedMarked");
        QTest::addColumn<QString>("storedRemarks");
        QTest::newRow("nothing") << -1 << "" << 1 << "note";
        QTest::newRow("mark only") << 0 << "" << 0 << "note";
        QTest::newRow("remarks only") << -1 << "it's mine" << 1 << "it's mine";
        QTest::newRow("both") << 5 << "both" << 5 << "both";
    }
    void updateChangesOnlyWhatIsGiven()
    {
        QFETCH(int, marked);
        QFETCH(QString, remarks);
        QFETCH(int, storedMarked);
        QFETCH(QString, storedRemarks);
        addAll({ contact(1, QStringLiteral("a"), QStringLiteral("1")) });
        CWQContactDB::updateContact(kPlat, 1, marked, remarks);
        QCOMPARE(scalar(QStringLiteral("select marked from contact")).toInt(), storedMarked);
        QCOMPARE(scalar(QStringLiteral("select remarks from contact")).toString(), storedRemarks);
    }

    void photoAndRemoval()
    {
        addAll({ contact(1, QStringLiteral("a"), QStringLiteral("1")),
            contact(2, QStringLiteral("b"), QStringLiteral("2")) });
        CWQContactDB::updateContactPhoto(kPlat, QStringLiteral("u1@dom"), QStringLiteral("p'1"));
        CWQContactDB::updateContactPhoto(kPlat, QStringLiteral("nobody"), QStringLiteral("x"));
        QCOMPARE(scalar(QStringLiteral("select photoResId from contact where id=1")).toString(),
            QStringLiteral("p'1"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from contact where photoResId='x'")).toInt(), 0);
        CWQContactDB::removeContact(kPlat, 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from contact")).toInt(), 1);
        CWQContactDB::removeContact(kPlat, 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from contact")).toInt(), 0);
    }

    // Only a look-up that worked may say "not a contact"; a failure must not ask the user to add
    // someone who may well be one.
    void notAContactOnlyWhenKnown()
    {
        addAll({ contact(1, QStringLiteral("a"), QStringLiteral("1")) });
        QVERIFY(!CWQContactDB::isNotContact(kPlat, QStringLiteral("u1@dom")));
        QVERIFY(CWQContactDB::isNotContact(kPlat, QStringLiteral("u2@dom")));
        QVERIFY(CWQContactDB::isNotContact(kPlat, QString()));
        QVERIFY(!CWQContactDB::isNotContact(4711, QStringLiteral("u2@dom")));
        QVERIFY(m_store->exec(QStringLiteral("alter table contact rename to contactAside")));
        const bool failed = CWQContactDB::isNotContact(kPlat, QStringLiteral("u2@dom"));
        QVERIFY(m_store->exec(QStringLiteral("alter table contactAside rename to contact")));
        QVERIFY(!failed);
    }

    void invitations()
    {
        CWQContactDB::addInvitation(kPlat, nullptr);
        for (const auto& i : { invitation(0, 0, 10), invitation(1, 0, 30), invitation(2, 1, 90),
                 invitation(3, 2, 50), invitation(4, 0, 20) }) {
            CWQContactDB::addInvitation(kPlat, &i);
        }
        QCOMPARE(CWQContactDB::getInvitationMaxModifyTime(kPlat), 90ULL);
        QList<quint64> pending;
        for (CWQModelContactInvitation* raw : CWQContactDB::getPendingInvitations(kPlat)) {
            const Invitation i(raw);
            QCOMPARE(i->userId, 0ULL);
            QCOMPARE(i->status, 0);
            pending << i->id;
        }
        QCOMPARE(pending, (QList<quint64> { 1, 4, 0 }));
        const Invitation one(CWQContactDB::getInvitationById(kPlat, 1));
        QVERIFY(one);
        QCOMPARE(one->inviterName, QStringLiteral("inviter 1"));
        QCOMPARE(one->conversation, QStringLiteral("[{\"t\":1}]"));
        QCOMPARE(one->direction, 2U);
        QVERIFY(!Invitation(CWQContactDB::getInvitationById(kPlat, 2)));
        QVERIFY(!Invitation(CWQContactDB::getInvitationById(kPlat, 3)));
        CWQContactDB::removeInvitation(kPlat, 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from invitation")).toInt(), 4);
        CWQContactDB::removeInvitation(kPlat, 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from invitation")).toInt(), 0);
        QCOMPARE(CWQContactDB::getInvitationMaxModifyTime(kPlat), 0ULL);
    }

    void queuedListIsAnnounced()
    {
        const InlineQueryDirectory directory(kPlat, QStringLiteral("dom"));
        addAll({ contact(1, QStringLiteral("a"), QStringLiteral("1")) });
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        CWQContactDB table;
        CWQContactDB::getContactDatasAsync(&table, kPlat, QString(), false);
        CWQContactDB::getContactDatasAsync(&table, kPlat, QStringLiteral("NOMATCH"), true);
        CWQContactDB::getContactDatasAsync(nullptr, kPlat, QString(), false);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS);
        QCOMPARE(handleNames(spy.at(0).at(4).toMap().value(QStringLiteral("items")).toList()),
            QStringList { "a" });
        QCOMPARE(spy.at(0).at(4).toMap().value(QStringLiteral("isSearch")).toBool(), false);
        QVERIFY(spy.at(1).at(4).toMap().value(QStringLiteral("items")).toList().isEmpty());
        QCOMPARE(spy.at(1).at(4).toMap().value(QStringLiteral("isSearch")).toBool(), true);
    }
};

VK_TEST_MAIN(TestContactDB)
#include "tst_contactdb.moc"
