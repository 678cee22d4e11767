// The favourites table on a temporary encrypted database.
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "InlineQueryDirectory.h"
#include "StoreTestDb.h"
#include "core/CWQNotifyCenter.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQModelUserMessage.h"
#include "store/CWQFavoriteDB.h"

#include <memory>

namespace {
// The only platform the test database is opened for. The tests use 4711 as a platform without one.
const quint64 kPlat = 24;
const qint64 kBigId = 6000000000123LL; // beyond 32 bits, as server ids are

// Builds a favourite whose title and content follow the given title. The cache is left unset,
// which the update test relies on, and the two times differ so that a mix-up between them shows.
CKLModelFavorite favorite(qint64 favId, const QString& title)
{
    CKLModelFavorite f;
    f.id = favId;
    f.qunId = 5000000000LL;
    f.title = title;
    f.authorName = QStringLiteral("author");
    f.authorResId = QStringLiteral("head");
    f.content = QStringLiteral("content of ") + title;
    f.resId = QStringLiteral("res");
    f.mimeType = QStringLiteral("image/png");
    f.attachmentName = QStringLiteral("a.png");
    f.sourceCategory = 2;
    f.sourceId = 7000000000LL;
    f.createTime = 1700000000000LL;
    f.sourceCreateTime = 1690000000000LL;
    f.contentType = 3;
    f.extraContent = QStringLiteral("{}");
    f.recordDomain = QStringLiteral("dom");
    return f;
}

using Favorite = std::unique_ptr<CKLModelFavorite>;
}

class TestFavoriteDB : public QObject {
    Q_OBJECT
private:
    // One database serves all the tests. It is opened in initTestCase() and released in
    // cleanupTestCase(), while init() empties the table before each test, so no test may count on
    // rows of another.
    std::unique_ptr<StoreTestDb> m_store;

    int count() const { return m_store->scalar(QStringLiteral("select count(*) from favorite")).toInt(); }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        // Has to run before the first init(), whose delete needs the favorite table.
        CWQFavoriteDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    void init() { QVERIFY(m_store->exec(QStringLiteral("delete from favorite"))); }

    void storesAndReadsBack()
    {
        const CKLModelFavorite f = favorite(kBigId, QStringLiteral("one"));
        // A stored favourite gives a row number above zero. A null record or a platform without a
        // database gives 0.
        QVERIFY(CWQFavoriteDB::addFavorite(kPlat, &f) > 0);
        QCOMPARE(CWQFavoriteDB::addFavorite(kPlat, nullptr), 0LL);
        QCOMPARE(CWQFavoriteDB::addFavorite(4711, &f), 0LL);
        // The caller owns the record returned, hence the Favorite wrapper around each call. An
        // unknown id gives null.
        const Favorite read(CWQFavoriteDB::getFavById(kPlat, quint64(kBigId)));
        QVERIFY(read);
        QCOMPARE(read->toMap(), f.toMap());
        QCOMPARE(read->id, kBigId);
        QCOMPARE(read->recordDomain, QStringLiteral("dom"));
        QVERIFY(!Favorite(CWQFavoriteDB::getFavById(kPlat, 1)));
    }

    // Each synchronisation lists the favourites again: the stored one is updated, its row and
    // its cached content kept.
    void synchronisedAgainIsUpdated()
    {
        CKLModelFavorite f = favorite(kBigId, QStringLiteral("one"));
        const qint64 row = CWQFavoriteDB::addFavorite(kPlat, &f);
        // Writes the cache straight to the row. The local f does not learn of it and still has
        // none when it is added again.
        CWQFavoriteDB::updateCache(kPlat, quint64(kBigId), QStringLiteral("[\"rich\"]"));
        f.title = QStringLiteral("renamed");
        // The same favId must lead back to the same row number, which shows an update in place and
        // not a delete with a new insert.
        QCOMPARE(CWQFavoriteDB::addFavorite(kPlat, &f), row);
        QCOMPARE(count(), 1);
        const Favorite read(CWQFavoriteDB::getFavById(kPlat, quint64(kBigId)));
        QCOMPARE(read->title, QStringLiteral("renamed"));
        // The second add came with no cache, and that must not wipe the stored one.
        QCOMPARE(read->cache, QStringLiteral("[\"rich\"]"));
        // A cache that is set does replace the stored one, so only a missing value is passed over.
        f.cache = QStringLiteral("new cache");
        CWQFavoriteDB::addFavorite(kPlat, &f);
        QCOMPARE(
            Favorite(CWQFavoriteDB::getFavById(kPlat, quint64(kBigId)))->cache, QStringLiteral("new cache"));
    }

    void infoOnTheCurrentPlatformByFullId()
    {
        const CKLModelFavorite big = favorite(kBigId, QStringLiteral("big"));
        // The low 32 bits of kBigId, 4225654907, are stored as a favourite of their own. A lookup
        // that cut the id to 32 bits would find "low" instead of "big".
        const CKLModelFavorite low = favorite(kBigId & 0xffffffffLL, QStringLiteral("low"));
        CWQFavoriteDB::addFavorite(kPlat, &big);
        CWQFavoriteDB::addFavorite(kPlat, &low);
        QVERIFY(CWQFavoriteDB::getInfo(quint64(kBigId)).isEmpty()); // no current platform
        // getInfo() takes no platform and works on the current one. This object supplies it and
        // has to live until the last lookup of the test.
        const InlineQueryDirectory directory(kPlat, QStringLiteral("dom"));
        const QVariantMap info = CWQFavoriteDB::getInfo(quint64(kBigId));
        QCOMPARE(info.value(QStringLiteral("title")).toString(), QStringLiteral("big"));
        QCOMPARE(info.value(QStringLiteral("favId")).toLongLong(), kBigId);
        QVERIFY(info.contains(QStringLiteral("cache")));
        // An unknown id gives an empty map even with a current platform.
        QVERIFY(CWQFavoriteDB::getInfo(1).isEmpty());
    }

    void removeOneOrAll()
    {
        for (qint64 id : { 1, 2, 3 }) {
            const CKLModelFavorite f = favorite(id, QString::number(id));
            CWQFavoriteDB::addFavorite(kPlat, &f);
        }
        // A real id removes just that favourite, so 1 and 3 remain.
        CWQFavoriteDB::removeFavorite(kPlat, 2);
        QCOMPARE(count(), 2);
        // The id 0 means the whole table, so a caller must not pass an unset id here by accident.
        CWQFavoriteDB::removeFavorite(kPlat, 0);
        QCOMPARE(count(), 0);
    }

    void queuedListArrivesAsMessages()
    {
        const CKLModelFavorite f = favorite(kBigId, QStringLiteral("one"));
        CWQFavoriteDB::addFavorite(kPlat, &f);
        const CKLModelFavorite older = favorite(10, QStringLiteral("older"));
        CWQFavoriteDB::addFavorite(kPlat, &older);
        // One row gets a NULL domain and the next an empty one. The two are treated differently
        // when the messages are built.
        QVERIFY(m_store->exec(QStringLiteral("update favorite set recordDomain=NULL where favId=10")));
        QVERIFY(m_store->exec(QStringLiteral("insert into favorite (favId, recordDomain) values (3, '')")));

        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        CWQFavoriteDB table;
        // Without a local-query thread the request is dropped and no notification is sent.
        CWQFavoriteDB::getFavMsgsAsync(&table, kPlat, QStringLiteral("fav"));
        QCOMPARE(spy.size(), 0); // no local-query thread
        const InlineQueryDirectory directory(kPlat, QStringLiteral("current"));
        CWQFavoriteDB::getFavMsgsAsync(&table, kPlat, QStringLiteral("fav"));
        // Checked without waiting: with the directory in place the query runs and announces its
        // result inside the call.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_FAV_QUERY);
        // Argument 1 of the signal is the type of the notification and argument 4 the map with the
        // results.
        const QVariantMap data = spy.at(0).at(4).toMap();
        QCOMPARE(data.value(QStringLiteral("reqCount")).toInt(), 0);
        QCOMPARE(data.value(QStringLiteral("dialogId")).toString(), QStringLiteral("fav"));
        const QVariantList msgs = data.value(QStringLiteral("msgs")).toList();
        QCOMPARE(msgs.size(), 3);

        // The rows come in the order kBigId, 10, 3, and each entry holds a whole message and not a
        // pointer, so nothing has to be freed.
        const CWQModelUserMessage first = msgs.at(0).value<CWQModelUserMessage>();
        QCOMPARE(first.id, kBigId);
        QCOMPARE(first.message, f.content);
        // The message takes the time of the source, 1690000000000, and not the 1700000000000 at
        // which the favourite was created.
        QCOMPARE(first.sendTime, f.sourceCreateTime);
        QCOMPARE(first.direction, 2);
        QCOMPARE(first.contentType, 3);
        QCOMPARE(first.category, 2);
        QCOMPARE(first.attachmentResId, f.resId);
        QCOMPARE(first.attachmentName, f.attachmentName);
        QCOMPARE(first.mimeType, f.mimeType);
        QCOMPARE(first.extraContent, f.extraContent);
        QCOMPARE(first.recordDomain, QStringLiteral("dom"));
        // The favourite's title and source id travel in extraValues next to the message's own
        // fields.
        QCOMPARE(first.extraValues.value(QStringLiteral("favId")).toLongLong(), kBigId);
        QCOMPARE(first.extraValues.value(QStringLiteral("title")).toString(), QStringLiteral("one"));
        QCOMPARE(first.extraValues.value(QStringLiteral("sourceId")).toLongLong(), f.sourceId);
        QCOMPARE(first.extraValues.value(QStringLiteral("recordDomain")).toString(), QStringLiteral("dom"));

        const CWQModelUserMessage nullDomain = msgs.at(1).value<CWQModelUserMessage>();
        QCOMPARE(nullDomain.id, 10LL);
        // A NULL domain is replaced by the one of the current directory.
        QCOMPARE(nullDomain.extraValues.value(QStringLiteral("recordDomain")).toString(),
            QStringLiteral("current"));
        const CWQModelUserMessage emptyDomain = msgs.at(2).value<CWQModelUserMessage>();
        // A domain stored as an empty string is kept as it is and gets no replacement.
        QCOMPARE(emptyDomain.extraValues.value(QStringLiteral("recordDomain")).toString(), QString());

        QVERIFY(m_store->exec(QStringLiteral("delete from favorite")));
        // An empty table is still announced, with an empty list, so a receiver waiting for the
        // answer gets one.
        CWQFavoriteDB::getFavMsgsAsync(&table, kPlat, QStringLiteral("fav"));
        QCOMPARE(spy.size(), 2);
        QVERIFY(spy.at(1).at(4).toMap().value(QStringLiteral("msgs")).toList().isEmpty());
    }
};

VK_TEST_MAIN(TestFavoriteDB)
#include "tst_favoritedb.moc"
