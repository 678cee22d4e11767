// The favourite packets: request bodies, and the favourites list made only by a successful reply.
#include "PacketCases.h"
#include "protocol/packets/FavoritePackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

const quint16 kPlain = CWQPtclBase::MayEncrypt;

// The cast is unchecked: only rows built with CKLPtclFavoriteQueryPre may use it in their check.
CKLPtclFavoriteQueryPre* list(CWQPtclBase* packet)
{
    return static_cast<CKLPtclFavoriteQueryPre*>(packet);
}

} // namespace

class TestFavoritePackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
    void hostileBodies();
};

void TestFavoritePackets::requests_data()
{
    requestColumns();

    auto* create = new CKLPtclFavoriteCreate;
    // Too large for 32 bits (2^32 is 4294967296), so a sourceId narrowed on its way into the body
    // would fail this row.
    create->sourceId = 123456789012LL;
    create->sourceCategory = 2;
    create->reqTag = QStringLiteral("caller-7"); // kept for the module, never sent
    addRequest("create", create, 11101, kPlain, 1, R"({"sourceId":123456789012,"sourceCategory":2})");
    auto* remove = new CKLPtclFavoriteRemove;
    remove->favoriteId = 31;
    addRequest("remove", remove, 11102, kPlain, 1, R"({"favoriteId":31})");
    // An untouched packet asks with favoriteId 0 and count 0; both keys are still written.
    addRequest("list, as the module sends it", new CKLPtclFavoriteQueryPre, 11103, kPlain, 1,
        R"({"favoriteId":0,"count":0})");
    auto* page = new CKLPtclFavoriteQueryPre;
    page->favoriteId = 8;
    page->count = 20;
    addRequest("list page", page, 11103, kPlain, 1, R"({"favoriteId":8,"count":20})");
}

void TestFavoritePackets::replies_data()
{
    replyColumns();

    // "x" is skipped, and {"id":2} is kept although it has no title or sourceId, so three elements
    // give two favourites.
    addReply("list", new CKLPtclFavoriteQueryPre,
        R"({"stateCode":0,"favorites":[{"id":1,"title":"a","sourceId":9},"x",{"id":2}]})",
        [](CWQPtclBase* p) {
            // favorites may be null, so it is tested before it is dereferenced; a failed QVERIFY
            // leaves the lambda.
            QVERIFY(list(p)->favorites);
            const auto& favorites = *list(p)->favorites;
            QCOMPARE(favorites.size(), 2);
            QCOMPARE(favorites.at(0)->title, QStringLiteral("a"));
            QCOMPARE(favorites.at(0)->sourceId, 9LL);
            QCOMPARE(favorites.at(1)->id, 2LL);
        });
    addReply("list empty gives an empty list", new CKLPtclFavoriteQueryPre,
        R"({"stateCode":0,"favorites":[]})", [](CWQPtclBase* p) {
            QVERIFY(list(p)->favorites);
            QVERIFY(list(p)->favorites->isEmpty());
        });
    // A successful reply makes the list even when its key is absent, so a null pointer does not
    // stand for "no favourites".
    addReply("list missing gives an empty list", new CKLPtclFavoriteQueryPre, R"({"stateCode":0})",
        [](CWQPtclBase* p) {
            QVERIFY(list(p)->favorites);
            QVERIFY(list(p)->favorites->isEmpty());
        });
    // One favourite is in the reply, yet stateCode 3 keeps the pointer null: callers can tell a
    // failure from an empty list by it.
    addReply("list failed stays null", new CKLPtclFavoriteQueryPre,
        R"({"stateCode":3,"favorites":[{"id":1}]})", [](CWQPtclBase* p) { QVERIFY(!list(p)->favorites); });
    addReply("create reads the base keys", new CKLPtclFavoriteCreate, R"({"stateCode":0,"stateDesc":"ok"})",
        [](CWQPtclBase* p) { QCOMPARE(p->stateDesc, QStringLiteral("ok")); });
    addReply("remove reads the base keys", new CKLPtclFavoriteRemove, R"({"stateCode":6})",
        [](CWQPtclBase* p) { QCOMPARE(p->stateCode, 6); });
}

void TestFavoritePackets::hostileBodies()
{
    // One packet takes the hostile bodies and then two good replies, so it also shows that earlier
    // garbage does not hinder a later parse.
    CKLPtclFavoriteQueryPre query;
    PacketCases::parseHostile(query, { "stateCode", "favorites" });
    // A second successful reply replaces the list the first one made.
    query.parseResponse(json(R"({"stateCode":0,"favorites":[{"id":4}]})"));
    query.parseResponse(json(R"({"stateCode":0,"favorites":[{"id":5},{"id":6}]})"));
    QVERIFY(query.favorites);
    // Appending would give three entries with id 4 first; replacing gives just 5 and 6.
    QCOMPARE(query.favorites->size(), 2);
    QCOMPARE(query.favorites->at(0)->id, 5LL);
}

VK_TEST_MAIN(TestFavoritePackets)
#include "tst_favoritepackets.moc"
