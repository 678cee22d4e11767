// The store's answers to the core utilities, through the installed lookup.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "core/CWQStoreLookup.h"
#include "records/CWQModelResourceInfo.h"
#include "records/ContactRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQContactDB.h"
#include "store/CWQFavoriteDB.h"
#include "store/CWQResourceDB.h"
#include "store/CWQStoreLookupImpl.h"

#include <memory>

namespace {
// The one platform with a store here; 4711 below has none.
const quint64 kPlat = 25;
}

// Rows are put in with SQL or through the table classes, and read or changed through the installed
// lookup, the way code that only knows CWQStoreLookup does it. The store is shared and not emptied
// between tests, so each test works with ids or tables of its own.
class TestStoreLookup : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;
    // Not owned: it points at the installed instance and is valid only between install() in
    // initTestCase and its removal in cleanupTestCase.
    CWQStoreLookup* m_lookup = nullptr;

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQResourceDB().checkTable(kPlat);
        CWQContactDB().checkTable(kPlat);
        CWQFavoriteDB().checkTable(kPlat);
        CKLUserMessageDB().checkTable(kPlat);
        CKLOrganizaionDB().checkTable(kPlat);
        CKLConvGroupDB().checkTable(kPlat);
        // Must come before instance() is asked, which hands out what was installed.
        CWQStoreLookupImpl::install();
        m_lookup = CWQStoreLookup::instance();
    }
    void cleanupTestCase()
    {
        // The lookup is taken out before the store is released, the reverse of the set-up, so
        // nothing can ask it about a database that is already gone.
        CWQStoreLookup::install(nullptr);
        m_store.reset();
    }

    void resourceCarriesItsLocalFields()
    {
        // An unknown resource gives an empty map. Asked before the row exists, this also shows
        // that the answer below comes from the row just added.
        QVERIFY(m_lookup->getResource(kPlat, QStringLiteral("r1")).isEmpty());
        CWQModelResourceInfo r;
        r.resourceId = QStringLiteral("r1");
        r.localPath = QStringLiteral("/tmp/r1.png");
        r.cipherKey = QStringLiteral("secret");
        r.size = 12;
        r.isEncrypted = 1;
        CWQResourceDB::addResource(kPlat, &r);
        const QVariantMap map = m_lookup->getResource(kPlat, QStringLiteral("r1"));
        QCOMPARE(map.value(QStringLiteral("localPath")).toString(), r.localPath);
        // The map carries the key and the local path as well, so whoever gets it holds what
        // belongs to this device and not only the description of the file.
        QCOMPARE(map.value(QStringLiteral("cipherKey")).toString(), r.cipherKey);
        QCOMPARE(map.value(QStringLiteral("size")).toLongLong(), 12LL);
        QCOMPARE(map.value(QStringLiteral("isEncrypted")).toInt(), 1);
        // "r1" exists by now, but under another platform.
        QVERIFY(m_lookup->getResource(4711, QStringLiteral("r1")).isEmpty());
    }

    void cardGroupAndContact()
    {
        // Written directly into the tables, so the lookup is tested without the code that normally
        // stores cards and groups.
        QVERIFY(m_store->exec(
            QStringLiteral("insert into orgcard (id, userUniId, name) values (1, 'me@dom', 'Me')")));
        QVERIFY(m_store->exec(QStringLiteral(
            "insert into conv_group (dialogId, createTime) values ('Qun-5@dom', 1700000000000)")));
        QCOMPARE(
            m_lookup->getOrgCard(kPlat, QStringLiteral("me@dom")).value(QStringLiteral("name")).toString(),
            QStringLiteral("Me"));
        QVERIFY(m_lookup->getOrgCard(kPlat, QStringLiteral("other@dom")).isEmpty());
        // Milliseconds, far beyond 32 bits. An unknown group answers 0, so 0 means that no time is
        // known.
        QCOMPARE(m_lookup->getConvGroupCreateTime(kPlat, QStringLiteral("Qun-5@dom")), 1700000000000LL);
        QCOMPARE(m_lookup->getConvGroupCreateTime(kPlat, QStringLiteral("Qun-6@dom")), 0LL);

        QVERIFY(m_lookup->getContactByUniId(kPlat, QStringLiteral("c@dom")).isEmpty());
        CWQModelContact c;
        c.id = 3;
        c.userUniId = QStringLiteral("c@dom");
        c.name = QStringLiteral("Contact");
        CWQContactDB::addContact(kPlat, &c);
        const QVariantMap contact = m_lookup->getContactByUniId(kPlat, QStringLiteral("c@dom"));
        QCOMPARE(contact.value(QStringLiteral("name")).toString(), QStringLiteral("Contact"));
        // The record's userUniId comes out under the key contactUniId; a caller that asks the map
        // for "userUniId" would be using the wrong name.
        QCOMPARE(contact.value(QStringLiteral("contactUniId")).toString(), QStringLiteral("c@dom"));
    }

    void cachesAreWritten()
    {
        // The id is above 4294967296, so it would miss its row if it were cut to 32 bits on the
        // way. The row is put in first, and the call then fills its cache column.
        QVERIFY(m_store->exec(QStringLiteral("insert into favorite (favId) values (6000000000123)")));
        m_lookup->updateFavoriteCache(kPlat, 6000000000123ULL, QStringLiteral("fav cache"));
        QCOMPARE(m_store->scalar(QStringLiteral("select cache from favorite")).toString(),
            QStringLiteral("fav cache"));
        // The id is set by hand because the lookup addresses a message by its row id, not by its
        // server id.
        QVERIFY(m_store->exec(QStringLiteral("insert into userMessage (id, dialogId) values (9, 'd')")));
        m_lookup->updateMessageCache(kPlat, 9, QStringLiteral("msg cache"));
        QCOMPARE(m_store->scalar(QStringLiteral("select cache from userMessage where id=9")).toString(),
            QStringLiteral("msg cache"));
    }
};

VK_TEST_MAIN(TestStoreLookup)
#include "tst_storelookup.moc"
