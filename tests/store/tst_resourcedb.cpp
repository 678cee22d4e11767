// The resource table on a temporary encrypted database.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "records/CWQModelResourceInfo.h"
#include "store/CWQResourceDB.h"

#include <memory>

namespace {
// 4711, used further down, is a platform this program opens no store for, so calls with it show
// what happens without a database.
const quint64 kPlat = 21;

// Builds a fully filled record whose texts are derived from the id, so two records never share a
// path, uri or key. resource("r1", 640) gets a height of 320, the path "/tmp/res/r1.png" and the
// key "key-r1"; without a width both picture sizes are 0.
CWQModelResourceInfo resource(const QString& id, int width = 0)
{
    CWQModelResourceInfo r;
    r.resourceId = id;
    r.imgWidth = width;
    r.imgHeight = width / 2;
    r.status = 1;
    r.localPath = QStringLiteral("/tmp/res/%1.png").arg(id);
    r.mimeType = QStringLiteral("image/png");
    r.uri = QStringLiteral("uri-") + id;
    r.fileName = id + QStringLiteral(".png");
    r.systemFileName = QStringLiteral("sys-") + id;
    r.filePath = QStringLiteral("/srv/") + id;
    // Above 4294967296, so a column written or read as 32 bits would not give the same number
    // back.
    r.size = 5000000000LL;
    r.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    r.createTime = 1700000000123LL;
    r.modifyTime = 1700000000456LL;
    r.isEncrypted = 1;
    r.cipherAlgorithm = 3;
    r.cipherKey = QStringLiteral("key-") + id;
    r.resUrl = QStringLiteral("/dl/") + id;
    // 16 more than size, and fileMd5 differs from md5 in the same way: if the two sizes or the two
    // sums were swapped between columns, the comparison would show it.
    r.fileSize = 5000000016LL;
    r.fileMd5 = QStringLiteral("fedcba9876543210fedcba9876543210");
    r.recordDomain = QStringLiteral("dom");
    return r;
}

using Owned = std::unique_ptr<CWQModelResourceInfo>;
}

// One store serves the whole class: initTestCase opens it and makes the table, init empties the
// table before each test function and each data row. Tests may therefore count the whole table,
// and must not rely on rows of an earlier test. Results are checked either through the getters or
// with plain SQL on the same database.
class TestResourceDB : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;

    // Counts with SQL of its own, so the answer does not depend on the class under test. The id is
    // pasted between single quotes, so it must not contain one.
    int rows(const QString& id) const
    {
        return m_store->scalar(QStringLiteral("select count(*) from resource where resourceId='%1'").arg(id))
            .toInt();
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        // Has to come before the first init(), whose delete needs the table to exist.
        CWQResourceDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    // Qt Test runs this before every data row too, so the rows stored for one prefix are gone when
    // the next prefix is tried.
    void init() { QVERIFY(m_store->exec(QStringLiteral("delete from resource"))); }

    void storesAndReadsEveryColumn()
    {
        const CWQModelResourceInfo r = resource(QStringLiteral("r1"), 640);
        CWQResourceDB::addResource(kPlat, &r);
        // The getter hands out a raw pointer that the caller has to delete; Owned does that, also
        // when a check below returns early.
        const Owned read(CWQResourceDB::getResource(kPlat, QStringLiteral("r1")));
        QVERIFY(read);
        // The maps compare what toMap() writes out. The fields checked one by one below are tested
        // whatever the map covers.
        QCOMPARE(read->toMap(), r.toMap());
        QCOMPARE(read->recordDomain, r.recordDomain);
        QCOMPARE(read->localPath, r.localPath);
        QCOMPARE(read->cipherKey, r.cipherKey);
        QCOMPARE(read->fileMd5, r.fileMd5);
        QCOMPARE(read->status, 1);
        QCOMPARE(read->imgWidth, 640);
        QCOMPARE(read->imgHeight, 320);
    }

    // Storing a known resource again (every transfer does) updates it instead of adding a row.
    void storingAgainUpdatesTheRow()
    {
        CWQModelResourceInfo r = resource(QStringLiteral("r1"));
        CWQResourceDB::addResource(kPlat, &r);
        r.localPath = QStringLiteral("/tmp/res/moved.png");
        r.status = 2;
        // addResource on a known id rewrites the domain as well; updateResource, in the next test,
        // leaves it alone.
        r.recordDomain = QStringLiteral("other");
        CWQResourceDB::addResource(kPlat, &r);
        QCOMPARE(rows(QStringLiteral("r1")), 1);
        const Owned read(CWQResourceDB::getResource(kPlat, QStringLiteral("r1")));
        QCOMPARE(read->localPath, QStringLiteral("/tmp/res/moved.png"));
        QCOMPARE(read->status, 2);
        QCOMPARE(read->recordDomain, QStringLiteral("other"));
    }

    // Older files may hold several rows of one id: updates reach all of them, none is added.
    void duplicatesOfOlderFilesAreAllUpdated()
    {
        CWQModelResourceInfo r = resource(QStringLiteral("dup"));
        CWQResourceDB::addResource(kPlat, &r);
        // Written with SQL because addResource would update the existing row instead of making a
        // second one.
        QVERIFY(m_store->exec(QStringLiteral("insert into resource (resourceId, localPath, recordDomain) "
                                             "values ('dup', 'old', 'keep')")));
        r.localPath = QStringLiteral("new");
        CWQResourceDB::updateResource(kPlat, &r);
        QCOMPARE(
            m_store->scalar(QStringLiteral("select count(*) from resource where localPath='new'")).toInt(),
            2);
        // The record carries the domain "dom", yet the hand-made row still says "keep":
        // updateResource reaches both rows without touching their domain.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from resource where recordDomain='keep'"))
                     .toInt(),
            1);
        // With two rows of the id present, adding again still inserts nothing.
        CWQResourceDB::addResource(kPlat, &r);
        QCOMPARE(rows(QStringLiteral("dup")), 2);
        CWQResourceDB::updateCipherKey(kPlat, QStringLiteral("dup"), QStringLiteral("k2"));
        QCOMPARE(
            m_store->scalar(QStringLiteral("select count(*) from resource where cipherKey='k2'")).toInt(), 2);
    }

    void updateOfUnknownIdAddsNothing()
    {
        const CWQModelResourceInfo r = resource(QStringLiteral("ghost"));
        CWQResourceDB::updateResource(kPlat, &r);
        CWQResourceDB::updateCipherKey(kPlat, QStringLiteral("ghost"), QStringLiteral("k"));
        // The table was emptied before the test, so a total of 0 covers both calls above.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from resource")).toInt(), 0);
    }

    void emptyInputsAndMissingPlatformTouchNothing()
    {
        const CWQModelResourceInfo r = resource(QStringLiteral("r1"));
        CWQResourceDB::addResource(kPlat, &r);
        CWQResourceDB::addResource(kPlat, nullptr);
        CWQResourceDB::updateResource(kPlat, nullptr);
        // The key "k" differs from the stored "key-r1", so the last check of this test would
        // notice if an empty id had matched the row.
        CWQResourceDB::updateCipherKey(kPlat, QString(), QStringLiteral("k"));
        QVERIFY(!Owned(CWQResourceDB::getResource(kPlat, QString())));
        QVERIFY(!Owned(CWQResourceDB::getResourcesLike(kPlat, QString())));
        QVERIFY(!Owned(CWQResourceDB::getLikedResource(kPlat, QString())));
        QVERIFY(!Owned(CWQResourceDB::getResource(4711, QStringLiteral("r1"))));
        CWQResourceDB::addResource(4711, &r);
        // One row means that neither the null record nor the unknown platform added anything. The
        // next query can therefore do without a where clause.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from resource")).toInt(), 1);
        QCOMPARE(m_store->scalar(QStringLiteral("select cipherKey from resource")).toString(), r.cipherKey);
    }

    void pictureVariantsByPrefix()
    {
        // "pica" is no variant of "pic" but the widest picture of the four. It is the bait: it
        // wins as soon as the underscore in "pic_" is taken as a wildcard.
        for (const auto& v : { resource(QStringLiteral("pic"), 800), resource(QStringLiteral("pic_200"), 200),
                 resource(QStringLiteral("pic_96"), 96), resource(QStringLiteral("pica"), 2000) }) {
            CWQResourceDB::addResource(kPlat, &v);
        }
        // "pic_" fits pic_200 and pic_96; the wider one, 200 against 96, is returned.
        const Owned widest(CWQResourceDB::getResourcesLike(kPlat, QStringLiteral("pic_")));
        QVERIFY(widest);
        QCOMPARE(widest->resourceId, QStringLiteral("pic_200"));
        // All four ids begin with "pic", and this lookup gives the bare id, not the widest
        // picture.
        const Owned bare(CWQResourceDB::getLikedResource(kPlat, QStringLiteral("pic")));
        QCOMPARE(bare->resourceId, QStringLiteral("pic"));
        // The same prefix in the other lookup picks by width among 800, 200, 96 and 2000, so
        // "pica" comes out.
        const Owned all(CWQResourceDB::getResourcesLike(kPlat, QStringLiteral("pic")));
        QCOMPARE(all->resourceId, QStringLiteral("pica"));
    }

    // Prefixes come from server ids: wildcards and quotes in them are ordinary characters.
    void prefixIsTakenLiterally_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("found");
        QTest::newRow("plain") << "abc"
                               << "abc_1";
        // No stored id begins with a percent sign. As a wildcard it would match all five.
        QTest::newRow("percent alone") << "%"
                                       << "";
        QTest::newRow("underscore alone") << "_"
                                          << "";
        QTest::newRow("literal percent") << "50%"
                                         << "50%off";
        // "50%off" begins with "50", not with "5%", so nothing fits; a wildcard would have found
        // it.
        QTest::newRow("percent not a wildcard") << "5%"
                                                << "";
        // As a wildcard the underscore would fit both "abXd" and "abc_1".
        QTest::newRow("underscore not a wildcard") << "ab_"
                                                   << "";
        QTest::newRow("literal underscore") << "abc_"
                                            << "abc_1";
        // The prefix is the complete id here: an id counts as beginning with itself, and the quote
        // must not end the SQL text.
        QTest::newRow("quote") << "it's"
                               << "it's";
        QTest::newRow("backslash") << "back\\"
                                   << "back\\slash";
        // In C++ this is one backslash and one percent sign. No stored id begins with a backslash,
        // so nothing may be found.
        QTest::newRow("escape char then wildcard") << "\\%"
                                                   << "";
    }
    void prefixIsTakenLiterally()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, found);
        for (const char* id : { "abc_1", "abXd", "50%off", "it's", "back\\slash" }) {
            const CWQModelResourceInfo r = resource(QString::fromLatin1(id));
            CWQResourceDB::addResource(kPlat, &r);
        }
        const Owned liked(CWQResourceDB::getLikedResource(kPlat, prefix));
        // Every record has width 0 and no prefix of the table fits more than one id, so both
        // lookups have to name the same one.
        const Owned widest(CWQResourceDB::getResourcesLike(kPlat, prefix));
        // Nothing found is turned into a null QString, which Qt compares as equal to the empty
        // text in the data table.
        QCOMPARE(liked ? liked->resourceId : QString(), found);
        QCOMPARE(widest ? widest->resourceId : QString(), found);
        // The five ids went in as five rows, the quote and the backslash included.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from resource")).toInt(), 5);
    }
};

VK_TEST_MAIN(TestResourceDB)
#include "tst_resourcedb.moc"
