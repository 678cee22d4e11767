// The resource packets: request bodies, replies, the binary part of a part reply and the bind
// token.
#include "PacketCases.h"
#include "core/CWQCommonCrypto.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/packets/ResourcePackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// The flags that the request rows expect: this bit alone, so a packet that also asked to be resent
// would fail its row.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// An unchecked cast. Packet must be the very type that was handed to addReply in the same row, for
// nothing here would notice a mismatch.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// A reply frame as the server sends it: body block, then (when given) a binary block whose
// declared length may differ from the bytes that follow.
QByteArray replyFrame(const QByteArray& json, const QByteArray* binary, qint64 declared = -1)
{
    // Builds the body part with the codec and appends the binary block by hand, so that a row can
    // give a length that does not match the bytes.
    PackageHeader header;
    header.msgAction = 2;
    header.ptclType = PTCL_RESOURCE_GET_PART;
    QByteArray frame = CWQFrameCodec::buildFrame(header, json, QByteArray());
    // A null pointer leaves the whole block out, while a pointer to an empty array still writes
    // the length field. Two rows of partReply_data rest on that difference.
    if (binary) {
        char length[4];
        // A negative declared, the default, stands for the true size. Nine bytes give 00 00 00 09,
        // and a declared 1000 gives 00 00 03 e8 whatever follows.
        qToBigEndian(quint32(declared < 0 ? binary->size() : declared), length);
        // The count is given because the length holds zero bytes and no terminator; read as a C
        // string it would stop at the first zero.
        frame.append(length, 4);
        frame.append(*binary);
    }
    return frame;
}

} // namespace

// Requests and replies are tables: the _data slots fill them through the PacketCases helpers, and
// verifyRequest or verifyReply checks each row. What does not fit a table has its own slot:
// malformed bodies, the binary tail of a part reply, and the bind token.
class TestResourcePackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests() { verifyRequest(); }
    void replies_data();
    void replies() { verifyReply(); }
    void hostileBodies();
    void partReply_data();
    void partReply();
    void bindToken();
};

// Each row sets up a packet and states its command, flags, action and body. Packets with optional
// values come once bare and once filled, which shows what is left out when empty and what is
// always sent.
void TestResourcePackets::requests_data()
{
    requestColumns();
    auto* bare = new CKLPtclResourcePost;
    bare->resourceId = QStringLiteral("r1");
    addRequest("post, nothing optional", bare, 8101, kPlain, 1, R"({"resourceId":"r1"})");
    auto* full = new CKLPtclResourcePost;
    full->resourceId = QStringLiteral("r1");
    full->fileName = QStringLiteral("a.png");
    full->mimeType = QStringLiteral("image/png");
    full->appId = QStringLiteral("chat");
    addRequest("post, all", full, 8101, kPlain, 1,
        R"({"resourceId":"r1","fileName":"a.png","mimeType":"image/png","appId":"chat"})");

    auto* query = new CKLPtclQueryResourceInfo;
    query->resourceId = QStringLiteral("r2");
    // Unlike the post, this request keeps md5 in the body even when it is empty.
    addRequest("query info, empty md5", query, 8103, kPlain, 1, R"({"resourceId":"r2","md5":""})");

    auto* start = new CWQPtclResourceGetPart;
    start->resourceId = QStringLiteral("r3");
    // A length of 0 is left out, but a position of 0 is sent.
    addRequest("get part, length 0", start, 8104, kPlain, 1, R"({"resourceId":"r3","position":0})");
    auto* range = new CWQPtclResourceGetPart;
    range->resourceId = QStringLiteral("r3");
    // Beyond 32 bits, where the largest value is 4294967295, so a position cut to an int would
    // change the body.
    range->position = 5000000000LL;
    range->length = 1048576;
    addRequest("get part, range", range, 8104, kPlain, 1,
        R"({"resourceId":"r3","position":5000000000,"length":1048576})");

    auto* bareComplete = new CWQPtclResourceCompletePart;
    bareComplete->resourceId = QStringLiteral("r4");
    addRequest("complete, nothing optional", bareComplete, 8105, kPlain, 1, R"({"resourceId":"r4"})");
    auto* complete = new CWQPtclResourceCompletePart;
    complete->resourceId = QStringLiteral("r4");
    // Name and type are set in the nested resourceInfo, yet the body has them at its top level,
    // beside resourceId.
    complete->resourceInfo.fileName = QStringLiteral("f.bin");
    complete->resourceInfo.mimeType = QStringLiteral("application/x");
    complete->partResourceIdList = QStringList { QStringLiteral("r4@0"), QStringLiteral("r4@1") };
    complete->md5 = QStringLiteral("abc");
    complete->storePath = QStringLiteral("/docs");
    addRequest("complete, all", complete, 8105, kPlain, 1,
        R"({"resourceId":"r4","fileName":"f.bin","mimeType":"application/x",
                   "partResourceIdList":["r4@0","r4@1"],"md5":"abc","storePath":"/docs"})");

    auto* parts = new CWQPtclResourceQueryPartsInfo;
    parts->resourceId = QStringLiteral("r5");
    addRequest("parts info", parts, 8106, kPlain, 1, R"({"resourceId":"r5"})");
    auto* saveAs = new CKLPtclSaveAsResource;
    saveAs->fromResourceId = QStringLiteral("a");
    saveAs->toResourceId = QStringLiteral("b");
    // Nothing is dropped here: the two values that were not set are sent as empty strings.
    addRequest("save as, empty values kept", saveAs, 8107, kPlain, 1,
        R"({"fromResourceId":"a","toResourceId":"b","toFileName":"","toAppId":""})");
    auto* key = new CWQPtclResourceQueryKey;
    key->resourceId = QStringLiteral("r6");
    addRequest("query key", key, 8108, kPlain, 1, R"({"resourceId":"r6"})");
    // What this packet puts in its body is looked at in bindToken.
    addRequest("bind", new CKLPtclBindSession, 3105, kPlain, 1, "");
}

// Each row gives a packet, the reply it parses and a function that looks at the fields afterwards.
void TestResourcePackets::replies_data()
{
    replyColumns();
    auto* post = new CKLPtclResourcePost;
    // The reply carries no file name, so the record must end up with the one the packet was posted
    // with, not with an empty one.
    post->fileName = QStringLiteral("mine.txt");
    addReply("post keeps its file name", post,
        R"({"stateCode":0,"resourceInfo":{"resourceId":"s1","size":7}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclResourcePost>(p)->resourceInfo.resourceId, QStringLiteral("s1"));
            QCOMPARE(as<CKLPtclResourcePost>(p)->resourceInfo.fileName, QStringLiteral("mine.txt"));
            QCOMPARE(as<CKLPtclResourcePost>(p)->resourceInfo.size, 7);
        });
    // The record is read even though the state code reports a failure.
    addReply("query info", new CKLPtclQueryResourceInfo,
        R"({"stateCode":3,"stateDesc":"no","resourceInfo":{"resourceId":"s2","md5":"m"}})",
        [](CWQPtclBase* p) {
            QCOMPARE(p->stateCode, 3);
            QCOMPARE(as<CKLPtclQueryResourceInfo>(p)->resourceInfo.md5, QStringLiteral("m"));
        });
    addReply("get part md5", new CWQPtclResourceGetPart, R"({"md5":"x1"})",
        [](CWQPtclBase* p) { QCOMPARE(as<CWQPtclResourceGetPart>(p)->md5, QStringLiteral("x1")); });
    // Four entries give three ids. The empty object keeps its place with an empty id, while the 7,
    // which is no object, is dropped; an index in the result is therefore not always the index in
    // the reply.
    addReply("parts info, entry without id", new CWQPtclResourceQueryPartsInfo,
        R"({"resourceInfoList":[{"resourceId":"r@0"},{},7,{"resourceId":"r@2"}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclResourceQueryPartsInfo>(p)->storedPartIds,
                QStringList({ QStringLiteral("r@0"), QString(), QStringLiteral("r@2") }));
        });
    addReply("key absent", new CWQPtclResourceQueryKey, R"({"stateCode":0})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclResourceQueryKey>(p)->cipherKey.isEmpty()); });
    addReply(
        "save as", new CKLPtclSaveAsResource, R"({"resourceInfo":{"resourceId":"n"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclSaveAsResource>(p)->resourceInfo.resourceId, QStringLiteral("n"));
        });
}

// Names, for each packet, the keys whose values parseHostile is to spoil. The main demand is that
// parsing comes through.
void TestResourcePackets::hostileBodies()
{
    CKLPtclResourcePost post;
    parseHostile(post, { QStringLiteral("resourceInfo"), QStringLiteral("stateCode") });
    CWQPtclResourceQueryPartsInfo parts;
    parseHostile(parts, { QStringLiteral("resourceInfoList") });
    CWQPtclResourceQueryKey key;
    parseHostile(key, { QStringLiteral("cipherKey") });
    // The key may stay empty or become the text "12"; any other content fails.
    QVERIFY(key.cipherKey.isEmpty() || key.cipherKey == QStringLiteral("12"));
}

void TestResourcePackets::partReply_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray json = R"({"stateCode":0,"md5":"m"})";
    const QByteArray bytes = "partbytes";
    // Passed by address, so replyFrame writes a length field of 0 and ends the frame right there.
    const QByteArray none;
    QTest::newRow("part") << replyFrame(json, &bytes) << bytes;
    QTest::newRow("no part") << replyFrame(json, nullptr) << QByteArray();
    QTest::newRow("ends after the length field") << replyFrame(json, &none, 0) << QByteArray();
    // The length promises 1000 bytes and nine follow. The decoder must hand over the nine that
    // came and not read past the frame.
    QTest::newRow("declared longer than sent") << replyFrame(json, &bytes, 1000) << bytes;
}

// Decodes a whole frame, not just a body, since the part lies behind the JSON. State code and md5
// must be read in every row, whatever the state of the binary block.
void TestResourcePackets::partReply()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    CWQPtclResourceGetPart part;
    part.decode(frame, nullptr);
    QCOMPARE(part.stateCode, 0);
    QCOMPARE(part.md5, QStringLiteral("m"));
    // A null and an empty QByteArray compare equal, so a missing block and an empty one look the
    // same to this check.
    QCOMPARE(part.partData, expected);
}

void TestResourcePackets::bindToken()
{
    const QString token = CKLPtclBindSession::makeAuthToken(QStringLiteral("r"), 12, QByteArray("k"));
    // The token is the MD5 digest, in Base64, of random, timestamp and the Base64 form of the key,
    // joined by semicolons. Here the text is "r;12;aw==".
    QCOMPARE(token,
        CWQCommon::md5Base64(QStringLiteral("r;12;") + QString::fromLatin1(QByteArray("k").toBase64())));
    // A digest of 16 bytes makes five full groups of three and one byte over: 5 * 4 + 4 = 24
    // characters, the last two of them padding.
    QCOMPARE(token.size(), 24);
    QVERIFY(token.endsWith(QLatin1String("==")));
    CKLPtclBindSession bind;
    bind.random = QStringLiteral("r");
    bind.timestamp = 12;
    // The caller fills in the token together with the random and timestamp it was made from; the
    // packet must send it on unchanged.
    bind.authToken = token;
    const QJsonObject own = ownKeys(bind);
    QCOMPARE(own.value(QStringLiteral("timestamp")).toInt(), 12);
    QCOMPARE(own.value(QStringLiteral("authToken")).toString(), token);
    // Nothing above sets clientInfo, so the packet has to add it itself, as a nested object and
    // not as text.
    QVERIFY(own.value(QStringLiteral("clientInfo")).isObject());
}

VK_TEST_MAIN(TestResourcePackets)
#include "tst_resourcepackets.moc"
