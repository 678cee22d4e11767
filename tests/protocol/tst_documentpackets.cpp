// The cloud document packets: request bodies, reply records on success only.
#include "PacketCases.h"
#include "protocol/packets/DocumentPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// MayEncrypt with no other flag bit; each request row below passes it right after the packet's
// type number.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// The cast is unchecked, so a row's check must name the same packet class that the row
// constructed; naming another is undefined behaviour.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

} // namespace

class TestDocumentPackets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the data functions build their packets.
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
    void hostileBodies();
};

void TestDocumentPackets::requests_data()
{
    requestColumns();

    auto* create = new CKLPtclDocumentCreate;
    create->resourceId = QStringLiteral("r1");
    create->documentName = QStringLiteral("plan.pdf");
    create->mimeType = QStringLiteral("application/pdf");
    create->descr = QStringLiteral("the plan");
    addRequest("create", create, 13101, kPlain, 1,
        R"({"documentName":"plan.pdf","mimeType":"application/pdf","descr":"the plan","resourceId":"r1"})");
    // Nothing is set on this packet: the expected body shows that a zero documentId and count are
    // sent as 0, not left out.
    addRequest("list, as the module sends it", new CKLPtclDocumentQueryPre, 13102, kPlain, 1,
        R"({"documentId":0,"count":0})");
    auto* page = new CKLPtclDocumentQueryPre;
    page->documentId = 5;
    page->count = 30;
    addRequest("list page", page, 13102, kPlain, 1, R"({"documentId":5,"count":30})");
    auto* remove = new CKLPtclDocumentDelete;
    remove->documentId = 77;
    addRequest("delete", remove, 13103, kPlain, 1, R"({"documentId":77})");
}

void TestDocumentPackets::replies_data()
{
    replyColumns();

    addReply("created", new CKLPtclDocumentCreate,
        R"({"stateCode":0,"document":{"id":5,"documentName":"plan.pdf","resourceId":"r1"}})",
        [](CWQPtclBase* p) {
            auto* d = as<CKLPtclDocumentCreate>(p)->document;
            // A failed QVERIFY leaves the lambda, so the reads below never go through a null
            // document.
            QVERIFY(d);
            QCOMPARE(d->id, 5LL);
            QCOMPARE(d->documentName, QStringLiteral("plan.pdf"));
            QCOMPARE(d->resourceId, QStringLiteral("r1"));
        });
    // The reply does carry a document, but stateCode 2 marks a failure, so no record is made from
    // it.
    addReply("create failed", new CKLPtclDocumentCreate, R"({"stateCode":2,"document":{"id":5}})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclDocumentCreate>(p)->document); });
    // stateCode 0 alone does not promise a record: code that uses document must test it for null
    // even after success.
    addReply("created without a document", new CKLPtclDocumentCreate, R"({"stateCode":0})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclDocumentCreate>(p)->document); });
    addReply("created, document not an object", new CKLPtclDocumentCreate,
        R"({"stateCode":0,"document":"5"})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclDocumentCreate>(p)->document); });

    // The bare 7 is skipped rather than kept as an empty record, so three elements give two
    // documents and id 2 moves to index 1.
    addReply("list", new CKLPtclDocumentQueryPre,
        R"({"stateCode":0,"documents":[{"id":1,"documentName":"a"},7,{"id":2,"documentName":"b"}]})",
        [](CWQPtclBase* p) {
            const auto& documents = as<CKLPtclDocumentQueryPre>(p)->documents;
            QCOMPARE(documents.size(), 2);
            QCOMPARE(documents.at(0)->documentName, QStringLiteral("a"));
            QCOMPARE(documents.at(1)->id, 2LL);
        });
    addReply("list empty", new CKLPtclDocumentQueryPre, R"({"stateCode":0,"documents":[]})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclDocumentQueryPre>(p)->documents.isEmpty()); });
    // documents looks the same after a failure and after an empty success; only stateCode tells
    // the two apart.
    addReply("list failed", new CKLPtclDocumentQueryPre, R"({"stateCode":1,"documents":[{"id":1}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclDocumentQueryPre>(p)->documents.isEmpty()); });
    addReply("list not a list", new CKLPtclDocumentQueryPre, R"({"stateCode":0,"documents":{"id":1}})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclDocumentQueryPre>(p)->documents.isEmpty()); });

    // No cast is needed in this check: stateCode and stateDesc belong to the base class.
    addReply("delete reads the base keys", new CKLPtclDocumentDelete, R"({"stateCode":4,"stateDesc":"gone"})",
        [](CWQPtclBase* p) {
            QCOMPARE(p->stateCode, 4);
            QCOMPARE(p->stateDesc, QStringLiteral("gone"));
        });
}

void TestDocumentPackets::hostileBodies()
{
    const QStringList keys { "stateCode", "document", "documents" };
    CKLPtclDocumentCreate create;
    CKLPtclDocumentQueryPre page;
    CKLPtclDocumentDelete remove;
    // The list's type is spelled out because three different pointer types in bare braces would
    // not deduce to one.
    for (CWQPtclBase* packet : std::initializer_list<CWQPtclBase*> { &create, &page, &remove })
        parseHostile(*packet, keys);
    QVERIFY(page.documents.isEmpty());
}

VK_TEST_MAIN(TestDocumentPackets)
#include "tst_documentpackets.moc"
