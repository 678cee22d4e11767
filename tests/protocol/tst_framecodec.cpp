// The frame codec and the packet base: header bytes, bodies, failures, the trace.
#include "core/CWQCommonCompress.h"
#include "core/CWQCommonCrypto.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQFrameArrival.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclLog.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/PacketFields.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/VkTest.h"

#include <QJsonDocument>

#include <sys/stat.h>

namespace {

// The one platform id the test directory knows; any other id, such as the 8 used further down,
// counts as unknown.
const quint64 kPlat = 7;
// 32 hex digits, so a key of 16 bytes.
const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// A platform that enciphers (or not) under a fixed key.
class CodecDirectory : public CWQPlatformDirectory {
public:
    // Tests set this before they encode or decode. Of the values used here only 2 leads to
    // enciphered frames; 0 and 1 leave them clear.
    int encryptType = 0;
    // Replaced with an empty or a five-byte key where a test wants the sealing to fail.
    QByteArray key = kKey;
    bool hasPlatform(quint64 id) const override { return id == kPlat; }
    // The type and the key are given for any id, so for an unknown platform only hasPlatform can
    // keep a frame in clear.
    int getEncryptType(quint64) const override { return encryptType; }
    QByteArray getCryptKey(quint64) const override { return key; }
    QString getRecordDomain(quint64) const override { return QStringLiteral("plat.domain"); }
};

// A packet whose body is exactly the given map.
class FixedPacket : public CWQPtclBase {
public:
    // A type of 0 makes an untyped packet, which takes its type from the first frame it decodes.
    explicit FixedPacket(quint32 type, const QVariantMap& map = {})
        : m_map(map)
    {
        header.ptclType = type;
    }
    // The common keys of the base class are not merged in, so a test can predict the encoded body
    // byte for byte.
    QVariantMap buildRequest() override { return m_map; }
    // Holds the last reply handed to parseResponse; still empty after a decode that failed, which
    // is how tests see that no reply got through.
    QVariantMap parsed;
    void parseResponse(const QVariantMap& reply) override
    {
        // The base runs first, as it fills the common fields such as stateCode and orgId that the
        // tests read afterwards.
        CWQPtclBase::parseResponse(reply);
        parsed = reply;
    }

private:
    QVariantMap m_map;
};

// Compact form, with keys in QVariantMap's sorted order, so that sizes and bytes can be compared
// with what a packet encodes.
QByteArray json(const QVariantMap& map)
{
    return QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A received frame with the given header marks and raw body block (length added).
QByteArray frameOf(const QByteArray& block, quint8 encrypt = 0, quint8 compress = 0, quint8 action = 2,
    quint16 version = 2, bool withLength = true)
{
    // seq 99 and type 6103 are fixed so that tests can recognise them in a decoded packet and in
    // the trace. The encrypt and compress arguments only set the marks: the caller must pass a
    // block that is already sealed to match, or mismatch them on purpose.
    PackageHeader h;
    h.encrypt = encrypt;
    h.compress = compress;
    h.msgAction = action;
    h.version = version;
    h.seq = 99;
    h.ptclType = 6103;
    // Without the length word the frame ends right after its header, which is how a missing body
    // block is made.
    QByteArray body = withLength ? be32(quint32(block.size())) + block : block;
    // pkgLen does not count its own four bytes: the 32-byte header adds 28. An 8-byte block gives
    // a body of 12, a pkgLen of 40 and a frame of 44 bytes.
    h.pkgLen = quint32(28 + body.size());
    QByteArray f;
    CWQFrameCodec::appendHeader(f, h);
    return f + body;
}

} // namespace

// Tests of encoding, decoding, stream splitting, arrival timing and the trace. The directory and
// the log path are process-wide, so init sets both anew before each test and each data row, and
// tests that need a cipher or a different key change m_directory after that.
class TestFrameCodec : public QObject {
    Q_OBJECT
    CodecDirectory m_directory;
    // Named after the test function, so tests do not read each other's entries; the rows of one
    // data-driven test share the file.
    QString m_log;

private slots:
    void init()
    {
        // Assigning a fresh directory undoes an encryptType or key that the previous test or row
        // left behind.
        m_directory = CodecDirectory();
        CWQPlatformDirectory::install(&m_directory);
        m_log = VkTest::homePath() + QStringLiteral("/ptcl-%1.log").arg(QTest::currentTestFunction());
        CWQPtclLog::setLogPath(m_log);
    }
    // The installed directory is a member of this object, so the global pointer is taken back
    // after each test.
    void cleanup() { CWQPlatformDirectory::install(nullptr); }

    void headerBytesFollowTheTable()
    {
        FixedPacket packet(6103, { { QStringLiteral("a"), QStringLiteral("b") } });
        // The sequence number comes from a process-wide counter and depends on the tests run
        // before, so it is read from the packet and spliced into the expected bytes.
        const quint16 seq = packet.header.seq;
        // The two clock readings enclose encode, as the time in the header cannot be known
        // exactly.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QByteArray frame = packet.encode();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        // The first word is 0x29 = 41: 28 header bytes after that word, 4 for the body's length
        // and 9 of JSON. Further on, 17d7 is type 6103 and the last word is the 9 again. The time
        // is written as zeros here.
        QByteArray expected = QByteArray::fromHex("00000029"
                                                  "4b4c5652"
                                                  "0002"
                                                  "00"
                                                  "00"
                                                  "01");
        expected += char(seq >> 8);
        expected += char(seq & 0xff);
        expected += QByteArray::fromHex("01"
                                        "0002"
                                        "0000000000000000"
                                        "0000"
                                        "000017d7"
                                        "00000009");
        expected += "{\"a\":\"b\"}";
        QCOMPARE(frame.size(), expected.size());
        // The time is the eight bytes at offset 18, in big-endian order.
        const quint64 time = qFromBigEndian<quint64>(frame.constData() + 18);
        QVERIFY(qint64(time) >= before && qint64(time) <= after);
        // With the time blanked, everything else in the frame can be compared exactly.
        QByteArray withoutTime = frame;
        withoutTime.replace(18, 8, QByteArray(8, '\0'));
        QCOMPARE(withoutTime.toHex(), expected.toHex());
        // bodyLength includes the block's length word: 4 + 9.
        QCOMPARE(packet.bodyLength, 13u);

        // Reading the same frame back checks that parseHeader agrees with the writer on offsets
        // and byte order.
        const PackageHeader parsed = CWQPtclBase::parseHeader(frame);
        QCOMPARE(parsed.pkgLen, 41u);
        QCOMPARE(QByteArray(parsed.magic, 4), QByteArray("KLVR"));
        QCOMPARE(parsed.seq, seq);
        QCOMPARE(parsed.time, time);
        QCOMPARE(parsed.ptclType, 6103u);
    }

    void bodyLengthCountsTheBlock()
    {
        // 38 bytes of JSON: pkgLen 28 + 4 + 38.
        FixedPacket packet(1, { { QStringLiteral("k"), QString(30, QLatin1Char('x')) } });
        const QByteArray frame = packet.encode();
        QCOMPARE(qFromBigEndian<quint32>(frame.constData()), 70u);
        // Four more than pkgLen, which leaves out its own word.
        QCOMPARE(frame.size(), 74);
    }

    // The rows sit on both sides of the limit: a body is compressed only when its JSON is longer
    // than 256 bytes.
    void compressesAbove256_data()
    {
        QTest::addColumn<int>("jsonLength");
        QTest::addColumn<int>("compress");
        QTest::newRow("256 stays clear") << 256 << 0;
        QTest::newRow("257 is compressed") << 257 << 3;
        QTest::newRow("64 KiB is compressed") << 65536 << 3;
    }
    void compressesAbove256()
    {
        QFETCH(int, jsonLength);
        QFETCH(int, compress);
        // {"k":""} takes 8 bytes, so a value of jsonLength - 8 characters gives exactly the wanted
        // size; for 257 that is 249 characters.
        const QVariantMap map { { QStringLiteral("k"), QString(jsonLength - 8, QLatin1Char('y')) } };
        QCOMPARE(json(map).size(), jsonLength);
        FixedPacket packet(1, map);
        const QByteArray frame = packet.encode();
        // Byte 11 is the compress mark: 3 when the block is compressed, 0 when it is not.
        QCOMPARE(int(quint8(frame.at(11))), compress);
        int status = 0;
        // 32 is the header's size, where the body's length word begins. readBlock returns the
        // block as it travels, still compressed.
        const QByteArray block = CWQFrameCodec::readBlock(frame, 32, &status);
        QCOMPARE(status, int(PTCL_CODEC_OK));
        QCOMPARE(compress ? CWQCommon::uncompress(block) : block, json(map));
    }

    // The first row meets the three conditions together: type 2, the MayEncrypt flag and a known
    // platform. Each other row breaks exactly one of them and must give a clear frame.
    void enciphersOnlyWhenTheConditionHolds_data()
    {
        QTest::addColumn<int>("encryptType");
        QTest::addColumn<bool>("mayEncrypt");
        QTest::addColumn<quint64>("plat");
        QTest::addColumn<bool>("enciphered");
        QTest::newRow("encryptType 2") << 2 << true << kPlat << true;
        QTest::newRow("encryptType 1") << 1 << true << kPlat << false;
        QTest::newRow("flag cleared") << 2 << false << kPlat << false;
        QTest::newRow("unknown platform") << 2 << true << quint64(8) << false;
    }
    void enciphersOnlyWhenTheConditionHolds()
    {
        QFETCH(int, encryptType);
        QFETCH(bool, mayEncrypt);
        QFETCH(quint64, plat);
        QFETCH(bool, enciphered);
        m_directory.encryptType = encryptType;
        const QVariantMap map { { QStringLiteral("stateCode"), 0 },
            { QStringLiteral("x"), QStringLiteral("secretish") } };
        FixedPacket packet(2, map);
        packet.uPlatId = plat;
        // The flag is on by default, so it only has to be cleared.
        if (!mayEncrypt)
            packet.ptclFlags &= ~CWQPtclBase::MayEncrypt;
        const QByteArray frame = packet.encode();
        // Byte 10 is the encrypt mark: 3 for enciphered, 0 for clear.
        QCOMPARE(quint8(frame.at(10)), quint8(enciphered ? 3 : 0));
        int status = 0;
        const QByteArray block = CWQFrameCodec::readBlock(frame, 32, &status);
        QCOMPARE(enciphered ? CWQCommon::symmetricDecrypt(kKey, block) : block, json(map));

        // The reply comes back the same way and is read into the packet.
        QByteArray sealed;
        // An empty key leaves the block in clear, so one call builds the reply for both kinds of
        // row.
        QCOMPARE(CWQFrameCodec::sealBlock(json({ { QStringLiteral("stateCode"), 5 } }), false,
                     enciphered ? kKey : QByteArray(), &sealed),
            int(PTCL_CODEC_OK));
        packet.decode(frameOf(sealed, enciphered ? 3 : 0), nullptr);
        QCOMPARE(packet.stateCode, 5);
    }

    void binaryPartFollowsTheBody()
    {
        // 292 characters and 8 bytes of JSON around them make 300, past the compression limit, so
        // both parts come out compressed.
        const QVariantMap map { { QStringLiteral("k"), QString(292, QLatin1Char('z')) } };
        FixedPacket packet(8103, map);
        packet.binary = QByteArray(1000, '\x5a');
        const QByteArray frame = packet.encode();
        QCOMPARE(quint8(frame.at(11)), quint8(3));
        int status = 0;
        const QByteArray body = CWQFrameCodec::readBlock(frame, 32, &status);
        // The binary block follows the body: 32 header bytes, the body's 4-byte length word, then
        // the body as it was sent, that is, at its compressed size.
        const QByteArray binary = CWQFrameCodec::readBlock(frame, 32 + 4 + body.size(), &status);
        QCOMPARE(status, int(PTCL_CODEC_OK));
        QCOMPARE(CWQCommon::uncompress(body), json(map));
        // The single compress mark at byte 11 covers both blocks; there is no separate one for the
        // binary part.
        QCOMPARE(CWQCommon::uncompress(binary), packet.binary);
        // pkgLen counts both blocks with their length words, so a receiver can find the frame's
        // end without reading the body.
        QCOMPARE(
            qFromBigEndian<quint32>(frame.constData()), quint32(28 + 4 + body.size() + 4 + binary.size()));
        QCOMPARE(frame.size(), 32 + 4 + body.size() + 4 + binary.size());
    }

    void heartbeatIsFourZeroBytes()
    {
        // Constructing a packet is what takes a sequence number, so this is read before beat
        // exists.
        const quint16 last = CWQPtclBase::lastSequence();
        CKLPtclHeartBeat beat;
        QCOMPARE(beat.header.seq, quint16(last + 1));
        QCOMPARE(beat.header.msgAction, quint8(2));
        // A heartbeat has no header on the wire: its four zero bytes stand where a frame would
        // have its length.
        QCOMPARE(beat.encode(), QByteArray(4, '\0'));
        CWQPtclLog::flush();
        // The flush comes first, so a missing file means that the heartbeat wrote no entry, not
        // that one is still waiting.
        QVERIFY(!QFile::exists(m_log));
    }

    void sequenceWrapsToZero()
    {
        // Each temporary heartbeat uses up one number. The loop runs until 65535 has been given
        // out, wherever the earlier tests left the counter.
        while (CWQPtclBase::lastSequence() != 65535)
            CKLPtclHeartBeat();
        CKLPtclHeartBeat next;
        // 65535 + 1 wraps in 16 bits, and 0 is used like any other number, not skipped.
        QCOMPARE(next.header.seq, quint16(0));
        CKLPtclHeartBeat after;
        QCOMPARE(after.header.seq, quint16(1));
    }

    void decodeStatus_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("stateCode");
        const QByteArray reply = json(
            { { QStringLiteral("stateCode"), 4 }, { QStringLiteral("stateDesc"), QStringLiteral("busy") } });
        QByteArray sealed;
        // Compressed and enciphered, so its frame below carries both marks.
        CWQFrameCodec::sealBlock(reply, true, kKey, &sealed);
        QByteArray wrongKey;
        // Also 16 bytes long, so sealing succeeds and only the decipher under kKey can fail.
        CWQFrameCodec::sealBlock(reply, false, QByteArray(16, 'w'), &wrongKey);
        QTest::newRow("clear reply") << frameOf(reply) << 4;
        // Decoding stops at the first zero byte, so the junk after it does not spoil the JSON.
        QTest::newRow("clear, text ends at a zero byte")
            << frameOf(reply + QByteArray(3, '\0') + "junk") << 4;
        QTest::newRow("compressed") << frameOf(CWQCommon::compress(reply), 0, 3) << 4;
        QTest::newRow("compressed and enciphered") << frameOf(sealed, 3, 3) << 4;
        QTest::newRow("no body block") << frameOf(QByteArray(), 0, 0, 2, 2, false) << int(PTCL_BODY_MISSING);
        QTest::newRow("zero body length") << frameOf(QByteArray()) << int(PTCL_BODY_MISSING);
        // The 34-byte reply is announced in full, but 40 bytes leave only 4 of it after the header
        // and the length word.
        QTest::newRow("length past the frame") << frameOf(reply).left(40) << int(PTCL_BODY_TRUNCATED);
        QTest::newRow("garbage that says compressed")
            << frameOf("not deflate data", 0, 3) << int(PTCL_BODY_INFLATE_FAILED);
        QTest::newRow("wrong key") << frameOf(wrongKey, 3) << int(PTCL_BODY_DECIPHER_FAILED);
        QTest::newRow("not JSON") << frameOf("hello") << int(PTCL_BODY_NOT_JSON);
        QTest::newRow("JSON but not an object") << frameOf("[1,2]") << int(PTCL_BODY_NOT_JSON);
    }
    void decodeStatus()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, stateCode);
        // The platform enciphers in every row, yet frames marked 0 are still read as clear: a
        // reply is deciphered only when its own mark says so as well.
        m_directory.encryptType = 2;
        FixedPacket packet(6103);
        packet.uPlatId = kPlat;
        packet.decode(frame, nullptr);
        QCOMPARE(packet.stateCode, stateCode);
        // The codec's failures are negative, which keeps them apart from the state codes the
        // replies in this table carry.
        if (stateCode < 0) {
            QCOMPARE(packet.stateDesc, CWQFrameCodec::statusText(stateCode));
            QVERIFY(packet.parsed.isEmpty());
        } else {
            QCOMPARE(packet.stateDesc, QStringLiteral("busy"));
        }
        // A push echoes what it carried; one the client could not read answers as an empty map.
        CKLPtclSystemMessage push;
        push.uPlatId = kPlat;
        push.decode(frame, nullptr);
        const QVariantMap ack = push.buildRequest();
        // toInt and toString of an absent key give 0 and an empty string, which is what an empty
        // answer looks like here; the negative status is not echoed to the server.
        QCOMPARE(ack.value(QStringLiteral("stateCode")).toInt(), stateCode < 0 ? 0 : stateCode);
        QCOMPARE(ack.value(QStringLiteral("stateDesc")).toString(),
            stateCode < 0 ? QString() : QStringLiteral("busy"));
    }

    // Numbers past what any field holds arrive clamped to the signed 64-bit range, at any depth,
    // and the typed reads clamp to their own type: no conversion is undefined.
    void outOfRangeNumbersAreClamped()
    {
        m_directory.encryptType = 1;
        FixedPacket packet(6103);
        packet.uPlatId = kPlat;
        // The numbers lie past the signed 64-bit limit of about 9.22e18 at the top level and
        // inside a list; u is 2^64 - 1, d is past int only, and small is in range to show that
        // ordinary values stay as they are.
        packet.decode(frameOf("{\"id\":1.5e300,\"low\":-1.5e300,\"list\":[{\"n\":9.3e18}],"
                              "\"u\":18446744073709551615,\"d\":1e10,\"small\":2.5}"),
            nullptr);
        QCOMPARE(packet.stateCode, 0);
        const qint64 max = std::numeric_limits<qint64>::max();
        QCOMPARE(packet.parsed.value("id").toLongLong(), max);
        QCOMPARE(packet.parsed.value("low").toLongLong(), std::numeric_limits<qint64>::min());
        QCOMPARE(packet.parsed.value("list").toList().at(0).toMap().value("n").toLongLong(), max);
        QCOMPARE(packet.parsed.value("small").toDouble(), 2.5);
        // u fits an unsigned 64-bit field but not a signed one: the unsigned read returns it
        // whole, the signed read stops at the maximum.
        QCOMPARE(PacketFields::toLongLong(packet.parsed.value("u")), max);
        QCOMPARE(PacketFields::toULongLong(packet.parsed.value("u")), std::numeric_limits<quint64>::max());
        // 10000000000 becomes 2147483647 instead of keeping just its low 32 bits.
        QCOMPARE(PacketFields::toInt(packet.parsed.value("d")), std::numeric_limits<int>::max());
        QCOMPARE(PacketFields::toInt(packet.parsed.value("low")), std::numeric_limits<int>::min());
    }

    void encipheredFrameForAClearPlatformIsReadInClear()
    {
        m_directory.encryptType = 1;
        FixedPacket packet(6103);
        packet.uPlatId = kPlat;
        // The mark says enciphered but the block is plain JSON. With encryptType 1 the mark is
        // disregarded, so deciphering depends on the platform as well as on the mark.
        packet.decode(frameOf(json({ { QStringLiteral("stateCode"), 3 } }), 3), nullptr);
        QCOMPARE(packet.stateCode, 3);
    }

    void commonReplyKeys()
    {
        FixedPacket packet(6103);
        packet.uPlatId = kPlat;
        packet.orgId = 55;
        // An orgId of 0 in a reply does not overwrite the one the packet has, and an absent
        // recordDomain is filled in from the directory.
        packet.decode(frameOf(json({ { QStringLiteral("orgId"), 0 } })), nullptr);
        QCOMPARE(packet.orgId, 55ull);
        QCOMPARE(packet.recordDomain, QStringLiteral("plat.domain"));
        // Values that are present and not zero do replace the earlier ones, here on a second
        // decode of the same packet.
        packet.decode(frameOf(json({ { QStringLiteral("orgId"), 9 },
                          { QStringLiteral("recordDomain"), QStringLiteral("r") } })),
            nullptr);
        QCOMPARE(packet.orgId, 9ull);
        QCOMPARE(packet.recordDomain, QStringLiteral("r"));
        QCOMPARE(packet.header.ptclType, 6103u);
        // decode takes the frame's sequence number, so the one given at construction is gone
        // afterwards.
        QCOMPARE(packet.header.seq, quint16(99));

        // A packet of type 0 adopts the type in the frame's header.
        FixedPacket untyped(0);
        untyped.decode(frameOf(json({})), nullptr);
        QCOMPARE(untyped.header.ptclType, 6103u);
    }

    void commonRequestKeys()
    {
        FixedPacket packet(1);
        packet.uPlatId = kPlat;
        // The qualified call goes round FixedPacket's override, which would return only its own
        // map.
        QVariantMap base = packet.CWQPtclBase::buildRequest();
        // An empty sessionId is left out of the request altogether, not sent as an empty string.
        QVERIFY(!base.contains(QStringLiteral("sessionId")));
        QCOMPARE(base.value(QStringLiteral("orgId")).toULongLong(), 0ull);
        QCOMPARE(base.value(QStringLiteral("recordDomain")).toString(), QStringLiteral("plat.domain"));
        // Building the request also stores the directory's domain in the packet, so buildRequest
        // changes the object it is called on.
        QCOMPARE(packet.recordDomain, QStringLiteral("plat.domain"));
        packet.sessionId = QStringLiteral("s");
        QCOMPARE(packet.CWQPtclBase::buildRequest().value(QStringLiteral("sessionId")).toString(),
            QStringLiteral("s"));
    }

    void newerVersionIsOnlyLogged()
    {
        // Must stand before decode. The test also fails if this message does not appear, so it
        // checks the logging as well as hiding the output.
        QTest::ignoreMessage(QtDebugMsg, "ptcl is not support!");
        FixedPacket packet(6103);
        // The last argument is version 3, one above the 2 that encode writes; the body is parsed
        // all the same.
        packet.decode(frameOf(json({ { QStringLiteral("stateCode"), 6 } }), 0, 0, 2, 3), nullptr);
        QCOMPARE(packet.stateCode, 6);
    }

    void unsealableBodyIsNotSent_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("no key") << QByteArray();
        QTest::newRow("short key") << QByteArray("short");
    }
    void unsealableBodyIsNotSent()
    {
        QFETCH(QByteArray, key);
        m_directory.encryptType = 2;
        m_directory.key = key;
        FixedPacket packet(6103, { { QStringLiteral("a"), 1 } });
        packet.uPlatId = kPlat;
        // A body that should be enciphered but cannot be gives an empty frame. It does not fall
        // back to clear text; callers must check for an empty result or a negative stateCode.
        QVERIFY(packet.encode().isEmpty());
        QVERIFY(packet.frame.isEmpty());
        QCOMPARE(packet.stateCode, int(PTCL_BODY_ENCIPHER_FAILED));
    }

    // The trace shows a packet's header fields, status and body size; nothing of the body's
    // text: no secret, no name, no message.
    void traceHoldsNoBodyText()
    {
        CWQPtclLoginWithToken login;
        login.uPlatId = kPlat;
        login.orgId = 7;
        login.sessionId = QStringLiteral("SESSION-SECRET-1");
        login.authToken = QStringLiteral("TOKEN-SECRET-2");
        login.loginName = QStringLiteral("13800138000");
        // Both are saved now because decode overwrites the header: the second entry below already
        // shows seq 99 and the reply's own time.
        const quint16 seq = login.header.seq;
        const quint64 stamped = login.header.time;
        // The pack entry counts the bytes of the request's JSON, so the request is built once more
        // here to learn its size.
        const int packed = CWQJsonWriter::toJson(login.buildRequest()).size();
        login.encode();
        const QByteArray reply = json({ { QStringLiteral("stateCode"), 0 },
            { QStringLiteral("sessionId"), QStringLiteral("SESSION-SECRET-3") },
            { QStringLiteral("message"), QStringLiteral("TEXT-OF-A-MESSAGE") },
            { QStringLiteral("nested"),
                QVariantMap { { QStringLiteral("fileName"), QStringLiteral("NAME-OF-A-FILE") } } } });
        login.decode(frameOf(reply), nullptr);
        CWQPtclLog::flush();
        QFile file(m_log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        // The whole file is compared, so a single value leaking from the request or the reply, at
        // any depth, would fail the test.
        QCOMPARE(log,
            QStringLiteral("\npack type:3106 orgId:7 seq:%1 action:1 uPlatId:7 time:%2 bytes:%3\n"
                           "\nparse type:3106 orgId:7 seq:99 action:2 uPlatId:7 time:%4 stateCode:0 "
                           "stateDesc: bytes:%5\n")
                .arg(seq)
                .arg(stamped)
                .arg(packed)
                .arg(login.header.time)
                .arg(reply.size())
                .toUtf8());
    }

    // The redacted form of a body that the local server logs.
    void redactedJsonHidesSecretsAndCuts()
    {
        // A secret is found by its key at any depth, as in the map inside the list, and its whole
        // value goes: the two-element userPassword becomes one marker. Keys come out in sorted
        // order.
        const QVariantMap map { { QStringLiteral("sessionId"), QStringLiteral("S") },
            { QStringLiteral("list"),
                QVariantList { QVariantMap { { QStringLiteral("cipherKey"), QStringLiteral("K") } }, 3 } },
            { QStringLiteral("userPassword"), QVariantList { 1, 2 } }, { QStringLiteral("orgId"), 7 } };
        const QByteArray whole = "{\"list\":[{\"cipherKey\":\"<redacted>\"},3],\"orgId\":7,"
                                 "\"sessionId\":\"<redacted>\",\"userPassword\":\"<redacted>\"}";
        QCOMPARE(CWQPtclLog::redactedJson(map), whole);
        // The second argument limits the kept bytes. The cut is made after the redaction, and the
        // note gives the size of the redacted text.
        QCOMPARE(CWQPtclLog::redactedJson(map, 10),
            whole.left(10) + "...(" + QByteArray::number(whole.size()) + " bytes)");
    }

    void splitterCutsTheStream_data()
    {
        // The numbers are offsets into the stream, not sizes: { 10, 30 } gives bytes 0 to 9, 10 to
        // 29 and the rest. An empty list means one piece, and -1 asks for single bytes.
        QTest::addColumn<QList<int>>("chunks");
        QTest::newRow("whole") << QList<int> {};
        // Cuts of 1 to 3 fall inside the leading heartbeat, and 4 falls exactly between it and the
        // first frame.
        for (int n = 1; n <= 4; ++n)
            QTest::newRow(qPrintable(QStringLiteral("first %1 bytes apart").arg(n))) << QList<int> { n };
        QTest::newRow("three pieces") << QList<int> { 10, 30 };
        QTest::newRow("byte by byte") << QList<int> { -1 };
    }
    void splitterCutsTheStream()
    {
        QFETCH(QList<int>, chunks);
        FixedPacket a(1, { { QStringLiteral("a"), 1 } });
        FixedPacket b(2, { { QStringLiteral("b"), 2 } });
        // A heartbeat in front and one between the frames.
        const QByteArray stream = QByteArray(4, '\0') + a.encode() + QByteArray(4, '\0') + b.encode();
        CWQFrameCodec::Splitter splitter;
        QList<QByteArray> frames;
        // One append may complete several frames, so next is called until it gives something other
        // than a frame.
        auto drain = [&] {
            QByteArray f;
            while (splitter.next(&f) == CWQFrameCodec::Splitter::Frame)
                frames << f;
        };
        int pos = 0;
        if (chunks == QList<int> { -1 }) {
            for (char c : stream) {
                splitter.append(QByteArray(1, c));
                drain();
            }
            // The stream is used up, so the shared append below adds nothing.
            pos = stream.size();
        }
        for (int cut : chunks) {
            // The -1 was handled above and is no offset.
            if (cut < 0)
                continue;
            splitter.append(stream.mid(pos, cut - pos));
            drain();
            pos = cut;
        }
        splitter.append(stream.mid(pos));
        drain();
        QCOMPARE(frames.size(), 2);
        // encode also leaves its result in the packet's frame, so each piece can be checked
        // against the original bytes.
        QCOMPARE(frames.at(0), a.frame);
        QCOMPARE(frames.at(1), b.frame);
        // Heartbeats are counted instead of being returned as frames; both are found, the one in
        // front and the one between.
        QCOMPARE(splitter.takeHeartbeats(), 2);
        // No bytes may be left waiting after the last frame.
        QCOMPARE(splitter.buffered(), 0);
    }

    // What one read brings, judged while a frame is incomplete: only what starts anew cannot
    // continue it. A body's bytes, zeros among them, can.
    void readBeginsAnew_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("anew");
        PackageHeader header;
        const QByteArray frame = CWQFrameCodec::buildFrame(header, QByteArray(40, 'b'), QByteArray());
        const QByteArray withBinary = CWQFrameCodec::buildFrame(header, "{}", QByteArray(9, '\0'));
        const QByteArray heartbeat(4, '\0');
        // Zero words may as well be the frame's own: a header's unused words, a compressed body.
        QTest::newRow("a heartbeat alone") << heartbeat << false;
        QTest::newRow("two heartbeats alone") << heartbeat + heartbeat << false;
        QTest::newRow("a frame") << frame << true;
        // Only the first frame has to be complete; what follows it may be cut anywhere.
        QTest::newRow("a frame and more") << frame + frame.left(7) << true;
        QTest::newRow("a heartbeat, then a frame") << heartbeat + frame << true;
        QTest::newRow("a frame with a binary part") << withBinary << true;
        // Without the body's length word there is nothing to check pkgLen against, so a bare
        // header proves nothing.
        QTest::newRow("a header alone") << frame.left(CWQFrameCodec::kHeaderSize) << false;
        // The first word gives the frame's full size where pkgLen should be four less, so it no
        // longer agrees with the body's length.
        QTest::newRow("lengths that disagree") << be32(quint32(frame.size())) + frame.mid(4) << false;
        QTest::newRow("body text") << QByteArray(300, 'v') << false;
        QTest::newRow("zeros, then body bytes") << heartbeat + QByteArray(60, 'v') << false;
        QTest::newRow("zeros short of a heartbeat") << QByteArray(3, '\0') << false;
    }
    void readBeginsAnew()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, anew);
        QCOMPARE(CWQFrameCodec::Splitter::beginsAnew(bytes), anew);
    }

    // A frame that arrives over several reads, judged by its progress in each window: however
    // large, it keeps coming while its bytes keep a slow link's pace; a trickle, a stall, or a
    // link that slows to one after a good start is cut. Windows of 10 s, at least 512 B/s.
    void frameArrivalJudgesTheProgress_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<int>>("bytesPerSecond"); // one rate for each second
        QTest::addColumn<int>("cutAfterS"); // -1: never
        // Builds n seconds at one steady rate; lists are joined with + to change the rate midway.
        const auto seconds = [](int n, int rate) { return QVector<int>(n, rate).toList(); };
        QTest::newRow("a reply of 2 MB at 8 KB/s") << qint64(2000000) << seconds(40, 8000) << -1;
        // 20 B/s brings 200 bytes in the first window where 5120 are needed, so the cut comes as
        // soon as that window ends.
        QTest::newRow("a trickle of 20 B/s") << qint64(8000) << seconds(40, 20) << 10;
        QTest::newRow("a stall") << qint64(8000) << seconds(40, 0) << 10;
        // The first window receives 80000 bytes and passes. The second gets 1000, below 5120, so
        // the cut is at 20 s: a good start earns no credit for later windows.
        QTest::newRow("a good start, then a trickle")
            << qint64(2000000) << seconds(10, 8000) + seconds(30, 100) << 20;
        // 20000 bytes arrive every fifth second and none in between. Each 10 s window holds two
        // bursts, so the silent seconds do no harm.
        QList<int> bursts;
        for (int i = 0; i < 40; ++i)
            bursts << (i % 5 == 0 ? 20000 : 0);
        QTest::newRow("bursts with pauses between") << qint64(2000000) << bursts << -1;
    }
    void frameArrivalJudgesTheProgress()
    {
        QFETCH(qint64, total);
        QFETCH(QList<int>, bytesPerSecond);
        QFETCH(int, cutAfterS);
        const qint64 start = 1000000;
        CWQFrameArrival arrival;
        int buffered = 100;
        // The second argument tells whether this read completed a frame; buffered is what the
        // unfinished one has so far, and total its full size.
        arrival.afterRead(start, false, buffered, total);
        QVERIFY(arrival.arriving());
        int cut = -1;
        for (int second = 1; second <= bytesPerSecond.size() && cut < 0; ++second) {
            // buffered is a running sum, not the size of the latest read, so progress is the
            // difference between two calls.
            buffered += bytesPerSecond.at(second - 1);
            const qint64 now = start + second * 1000;
            arrival.afterRead(now, false, buffered, total);
            // Asked once for each second, with the window in milliseconds and the least rate in
            // bytes per second.
            if (arrival.tooSlow(now, 10000, 512))
                cut = second;
        }
        QCOMPARE(cut, cutAfterS);
    }

    void frameArrivalHoldsTheRequestsBehindIt()
    {
        CWQFrameArrival arrival;
        // ageFrom gives the time before which a waiting request does not age; 0 means that nothing
        // holds it back.
        QCOMPARE(arrival.ageFrom(100), qint64(0));
        // A frame of one read holds nothing back.
        arrival.afterRead(100, true, 0, 0);
        QCOMPARE(arrival.ageFrom(200), qint64(0));
        arrival.afterRead(300, false, 50, 5000);
        // While a frame is arriving the answer is the time asked about, so requests behind it do
        // not age at all.
        QCOMPARE(arrival.ageFrom(400), qint64(400));
        // Whole, and the next one begun in the same read: ages count from the end of the first.
        arrival.afterRead(900, true, 10, 5000);
        QVERIFY(arrival.arriving());
        arrival.afterRead(950, true, 0, 0);
        QVERIFY(!arrival.arriving());
        // The frame that ended at 950 does not move the mark: it still stands at 900, where the
        // first one ended.
        QCOMPARE(arrival.ageFrom(1000), qint64(900));
        arrival.clear();
        QCOMPARE(arrival.ageFrom(1000), qint64(0));
    }

    // A frame let trickle is bounded from its start by its size at the least rate, never less
    // than the floor; the requests behind it age from when it was let; and a frame that came
    // whole at the least rate or faster says the link keeps pace, one that trickled does not.
    void frameLetTrickleIsBounded_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("boundMs"); // from the frame's first bytes
        QTest::addColumn<bool>("atPace"); // when whole right at its bound
        // 2000 bytes at 512 B/s need about 3.9 s, so the 45 s floor applies. Taking the full 45 s
        // means some 44 B/s, well under the pace.
        QTest::newRow("small: the floor") << qint64(2000) << qint64(45000) << false;
        // 1900000 * 1000 / 512 is 3710937 ms, rounded down, so finishing right at the bound is
        // just fast enough. The product is worked out in int, where 1900000000 still fits; a much
        // larger size would need a 64-bit operand.
        QTest::newRow("1.9 MB: its size at 512 B/s")
            << qint64(1900000) << qint64(1900000 * 1000 / 512) << true;
    }
    void frameLetTrickleIsBounded()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, boundMs);
        QFETCH(bool, atPace);
        const qint64 start = 1000000;
        CWQFrameArrival arrival;
        arrival.afterRead(start, false, 100, total);
        // 200 more bytes in 10 s is 20 B/s, which makes the frame too slow; letting it trickle is
        // the alternative to cutting it.
        arrival.afterRead(start + 10000, false, 300, total);
        QVERIFY(arrival.tooSlow(start + 10000, 10000, 512));
        arrival.letTrickle(start + 10000, 512, 45000);
        QVERIFY(arrival.trickling());
        // A trickling frame no longer stops the clock: the answer stays at the moment it was let,
        // although the question is about 10 s later.
        QCOMPARE(arrival.ageFrom(start + 20000), start + 10000);
        // The bound itself is still allowed; one millisecond more is past it.
        QVERIFY(!arrival.pastTrickleBound(start + boundMs));
        QVERIFY(arrival.pastTrickleBound(start + boundMs + 1));
        // Whole right at its bound; the next frame is judged afresh.
        arrival.afterRead(start + boundMs, true, 0, 0);
        QVERIFY(!arrival.trickling());
        QCOMPARE(arrival.takeFinishedAtPace(512), atPace);
        // Once the frame is whole, ages count from its end instead of from the moment it was let
        // trickle.
        QCOMPARE(arrival.ageFrom(start + boundMs + 10), start + boundMs);
    }
    void frameFinishedAtPaceIsTold()
    {
        CWQFrameArrival arrival;
        // One read holds a whole frame: nothing is learnt of the link.
        arrival.afterRead(0, true, 0, 0);
        QVERIFY(!arrival.takeFinishedAtPace(512));
        arrival.afterRead(1000, false, 1000, 20000);
        arrival.afterRead(3000, true, 0, 0); // 20 000 bytes in 2 s
        QVERIFY(arrival.takeFinishedAtPace(512));
        QVERIFY(!arrival.takeFinishedAtPace(512)); // told once
        arrival.afterRead(4000, false, 1000, 20000);
        arrival.afterRead(64000, true, 0, 0); // in 60 s
        // 20000 bytes in 60 s is about 333 B/s, below the 512 asked for.
        QVERIFY(!arrival.takeFinishedAtPace(512));
    }

    void splitterRefusesOversizedLengths()
    {
        CWQFrameCodec::Splitter splitter;
        // Four bytes are enough: the length is judged as soon as it is known, before any of the
        // body is buffered.
        splitter.append(be32(CWQFrameCodec::kMaxFrameLength + 1));
        QByteArray frame;
        quint32 declared = 0;
        QCOMPARE(splitter.next(&frame, &declared), CWQFrameCodec::Splitter::Oversized);
        QCOMPARE(declared, CWQFrameCodec::kMaxFrameLength + 1);
        CWQFrameCodec::Splitter atLimit;
        atLimit.append(be32(CWQFrameCodec::kMaxFrameLength));
        // The limit itself is accepted; the splitter merely waits for the rest.
        QCOMPARE(atLimit.next(&frame), CWQFrameCodec::Splitter::NeedMore);
    }
    // A body is parsed from its bytes; what it gives must be what its text form gave: the text
    // ends at a zero byte, loses a byte order mark, has broken UTF-8 replaced, and is trimmed
    // when it was only enciphered.
    void bodyParsesAsItsTextWould_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("path"); // 0 clear, 1 compressed, 2 enciphered only
        // Bodies with a zero byte inside give their length explicitly, since a plain literal would
        // end at the zero. The broken UTF-8 literal is split in two because a b right after \xff
        // would be read as part of the hex escape.
        const QList<QPair<const char*, QByteArray>> bodies {
            { "plain", "{\"stateCode\":3,\"t\":\"\xe4\xbd\xa0\"}" },
            { "zero after the object", QByteArray("{\"stateCode\":3}\0tail", 20) },
            { "zero inside a string", QByteArray("{\"stateCode\":3,\"t\":\"a\0b\"}", 26) },
            { "byte order mark", "\xef\xbb\xbf{\"stateCode\":3}" },
            { "broken UTF-8 in a string",
                "{\"stateCode\":3,\"t\":\"a\xff"
                "b\"}" },
            { "cut UTF-8 in a string", "{\"stateCode\":3,\"t\":\"a\xe4\xbd\"}" },
            { "spaces around", "  {\"stateCode\":3}\r\n" },
            { "wide spaces around", "\xc2\xa0{\"stateCode\":3}\xe3\x80\x80" },
            { "not JSON", "stateCode=3" },
        };
        // Indexed by the path column, so the order must match 0, 1 and 2.
        const char* paths[] = { "clear", "compressed", "enciphered" };
        for (int path = 0; path < 3; ++path) {
            for (const auto& body : bodies)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(paths[path], body.first)))
                    << body.second << path;
        }
    }
    void bodyParsesAsItsTextWould()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, path);
        QByteArray frame;
        if (path == 0) {
            frame = frameOf(bytes);
        } else {
            // Only the enciphered path needs a platform that enciphers; for the compressed one the
            // mark in the frame is enough.
            m_directory.encryptType = path == 2 ? 2 : 0;
            QByteArray sealed;
            // Exactly one step is applied for each path, so a difference can be traced to
            // compression or to the cipher alone.
            QCOMPARE(CWQFrameCodec::sealBlock(bytes, path == 1, path == 2 ? kKey : QByteArray(), &sealed),
                int(PTCL_CODEC_OK));
            frame = path == 1 ? frameOf(sealed, 0, 3) : frameOf(sealed, 3, 0);
        }
        FixedPacket packet(6103);
        packet.uPlatId = kPlat;
        packet.decode(frame, nullptr);

        // The text form: QString of the bytes up to a zero byte, trimmed on the enciphered path.
        QString text = QString::fromUtf8(bytes);
        // trimmed also removes U+00A0 and U+3000, the wide spaces of one row, so on this path they
        // are gone before the parse.
        if (path == 2)
            text = text.trimmed();
        QVariantMap expected;
        // The expected result comes from the same reader given the text form, so the test compares
        // the two ways in and not the reader's own rules.
        const bool parses = CWQJsonReader::parseObject(text.toUtf8(), &expected, nullptr);
        // The packet's body holds the decoded text even when it is not JSON.
        QCOMPARE(QString::fromUtf8(packet.body), text);
        QCOMPARE(packet.parsed, expected);
        QCOMPARE(packet.stateCode,
            parses ? expected.value(QStringLiteral("stateCode")).toInt() : int(PTCL_BODY_NOT_JSON));
    }

    // Numbers in the entry's first line are decimal as they stand: unsigned ids past 2^63
    // and negative state codes alike.
    void traceLineNumbers()
    {
        FixedPacket packet(6103);
        // 2^64 - 16 here and 2^63 below: printed through a signed type, both would come out
        // negative.
        packet.uPlatId = Q_UINT64_C(18446744073709551600);
        packet.orgId = Q_UINT64_C(9223372036854775808);
        packet.decode(frameOf("not json"), nullptr);
        CWQPtclLog::flush();
        QFile file(m_log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        // The body is 8 bytes of non-JSON, so the entry also shows a negative stateCode with its
        // text, and only the size of what was received.
        const QByteArray expected = QStringLiteral(
            "\nparse type:6103 orgId:9223372036854775808 seq:99 action:2 uPlatId:18446744073709551600 "
            "time:%1 stateCode:%2 stateDesc:%3 bytes:8\n")
                                        .arg(packet.header.time)
                                        .arg(int(PTCL_BODY_NOT_JSON))
                                        .arg(CWQFrameCodec::statusText(PTCL_BODY_NOT_JSON))
                                        .toUtf8();
        QCOMPARE(log, expected);
    }

    // A trace that reaches its bound becomes its one previous copy ("ptcl.log.1") and a new
    // file starts: whole entries, the newest last, both files private to the user.
    void traceRotatesAtItsBound()
    {
        constexpr qint64 kBound = 2000;
        // The bound is in bytes and applies to each of the two files.
        CWQPtclLog::setLogPath(m_log, kBound);
        // An entry is 10 characters between two newlines, 12 bytes in all. 1000 of them make 12000
        // bytes, so the 2000-byte bound is met several times over.
        for (int i = 0; i < 1000; ++i)
            CWQPtclLog::writeEntry(QStringLiteral("entry %1").arg(i, 4, 10, QLatin1Char('0')).toUtf8());
        CWQPtclLog::flush();
        CWQPtclLog::setLogPath(m_log);
        const QString previous = m_log + QStringLiteral(".1");
        QVERIFY(!QFile::exists(m_log + QStringLiteral(".2")));
        QByteArray kept;
        // The previous file comes first, so the joined bytes run from older to newer entries.
        for (const QString& path : { previous, m_log }) {
            // The word struct is needed, as a function of the same name hides the type.
            struct stat info { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY(info.st_size <= kBound);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Rotation happens between entries: neither file may begin or end in the middle of
            // one.
            QVERIFY(bytes.startsWith("\nentry ") && bytes.endsWith("\n"));
            kept += bytes;
        }
        const int count = kept.count("entry ");
        // Some entries must have been dropped, or nothing has shown that older copies are thrown
        // away.
        QVERIFY(count > 0 && count < 1000);
        QByteArray expected;
        // The kept entries must be exactly the last count numbers, without a gap where one file
        // gives way to the next.
        for (int i = 1000 - count; i < 1000; ++i)
            expected += QStringLiteral("\nentry %1\n").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(kept, expected);
    }

    // Entries written by several threads at once each arrive whole, each thread's in its order.
    void traceEntriesOfManyThreadsArriveWholeAndInOrder()
    {
        constexpr int kThreads = 4;
        constexpr int kEntries = 2000;
        QList<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([t] {
                // The filler runs from 0 to 49 characters, so entries differ in length and a
                // mixed-up pair would show in the checks below.
                for (int i = 0; i < kEntries; ++i)
                    CWQPtclLog::writeEntry(
                        QStringLiteral("entry %1 %2 %3").arg(t).arg(i).arg(QString(i % 50, 'x')).toUtf8());
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // A thread still running after 60 s fails the test instead of hanging it.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        // A path set now takes the next entries; the ones before stay with the old file.
        const QString other = m_log + QStringLiteral(".other");
        // There is no flush before the switch, so entries still waiting have to find their way to
        // the old file by themselves.
        CWQPtclLog::setLogPath(other);
        CWQPtclLog::writeEntry("elsewhere");
        CWQPtclLog::flush();
        QFile file(m_log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each entry is an empty line and its own: "\nA\n\nB\n".
        QCOMPARE(lines.size(), kThreads * kEntries * 2 + 1);
        QVERIFY(lines.last().isEmpty());
        // The next number expected from each thread. Entries of different threads may interleave
        // freely; only the order within one thread is fixed.
        int next[kThreads] = {};
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            QVERIFY(lines.at(i).isEmpty());
            const QList<QByteArray> parts = lines.at(i + 1).split(' ');
            // An entry without filler ends in a space, so it still splits into four parts, with an
            // empty last one.
            QCOMPARE(parts.size(), 4);
            const int t = parts.at(1).toInt();
            QCOMPARE(parts.at(2).toInt(), next[t]);
            QCOMPARE(parts.at(3), QByteArray(next[t] % 50, 'x'));
            ++next[t];
        }
        QFile moved(other);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("\nelsewhere\n"));
    }
};

VK_TEST_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
