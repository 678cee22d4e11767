// The body writer: the same bytes as Qt's compact writer wherever Qt is exact, and
// exact integers where Qt rounds them through a double.
#include "core/CWQJsonWriter.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclLog.h"
#include "support/VkTest.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantHash>

#include <limits>

// Feeds QVariant trees to CWQJsonWriter::toJson and checks the bytes that come back. For most
// values QJsonDocument supplies the expected text at run time; for integers beyond 2^53 in
// magnitude it is spelled out by hand. Each _data function fills the table from which QtTest runs
// the function of the same name, once per row. The last test follows one large id through a
// packet's encode(), the frame codec and the trace log.
class TestJsonWriter : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsQt_data();
    void sameBytesAsQt();
    void exactIntegers_data();
    void exactIntegers();
    void unsignedMaxIsWrittenExactly();
    void topLevelList();
    void packetBodiesKeepLargeIds();
};

void TestJsonWriter::sameBytesAsQt_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::newRow("empty map") << QVariantMap();
    QTest::newRow("empty containers") << QVariantMap { { "m", QVariantMap() }, { "l", QVariantList() },
        { "s", QStringList() }, { "h", QVariantHash() } };
    // 2^53 = 9007199254740992 is the limit up to which every integer has a double of its own, so
    // Qt's text can still serve as the measure here; larger ones belong in exactIntegers_data().
    // fromValue keeps the short and the ushort as such, where a plain constructor call would
    // promote them to int.
    QTest::newRow("scalars") << QVariantMap { { "t", true }, { "f", false }, { "n", QVariant() },
        { "np", QVariant::fromValue(nullptr) }, { "i", -42 }, { "u", 4000000000u },
        { "ll", qint64(9007199254740992LL) }, { "nll", qint64(-9007199254740992LL) },
        { "ull", quint64(1767225600000ULL) }, { "s16", QVariant::fromValue<short>(-3) },
        { "u16", QVariant::fromValue<ushort>(7) } };
    // The edges of the double range: 5e-324 is the smallest positive value and 1.79e308 the
    // largest. 2^63 and 2^64 are whole numbers just past the 64-bit integer types, so they cannot
    // be printed by way of a cast. JSON has no NaN or infinity, for which Qt writes null, and 0.1f
    // widened to double is 0.10000000149011612.
    QTest::newRow("doubles") << QVariantMap { { "a", 1.0 }, { "b", -0.0 }, { "c", 0.1 }, { "d", 1.0 / 3 },
        { "e", 1e20 }, { "f", 1e21 }, { "g", 1.5e-7 }, { "h", 1e-4 }, { "i", 5e-324 },
        { "j", 1.7976931348623157e308 }, { "k", -2.5 }, { "l", 18446744073709551616.0 },
        { "m", 9223372036854775808.0 }, { "n", 12345678901234567890.0 }, { "o", 1e15 + 0.5 },
        { "p", std::numeric_limits<double>::quiet_NaN() }, { "q", std::numeric_limits<double>::infinity() },
        { "r", -std::numeric_limits<double>::infinity() }, { "s", 0.1f }, { "t", 123456.789 } };
    QString controls;
    for (ushort c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("escapes") << QVariantMap { { "controls", controls },
        { "quotes", QStringLiteral("say \"hi\" \\ back/slash") }, { "del", QStringLiteral("\x7f<>&'") } };
    // Surrogates in good and bad shape: a proper pair, a high half before 'x', a low half with
    // nothing before it, and a high half as the last unit, where a look ahead for its partner must
    // stop at the end of the string.
    QTest::newRow("unicode") << QVariantMap { { QStringLiteral("n\u00e4me"),
                                                  QStringLiteral("\u00e9\u4e2d\u6587") },
        { "emoji", QString::fromUtf16(u"\U0001F600 ok") },
        { "noncharacters", QString(QChar(0xfffe)) + QChar(0xffff) + QChar(0xe000) },
        { "lone", QString(QChar(0xd800)) + QChar('x') + QChar(0xdc00) + QChar(0xdbff) },
        { "trailing high", QStringLiteral("a") + QChar(0xd83d) } };
    // QString keys sort by UTF-16 unit, not by code point: the emoji begins with 0xD83D and so
    // comes before U+E000, though its code point is larger.
    QTest::newRow("key order") << QVariantMap { { QString(QChar(0xe000)), 1 },
        { QString::fromUtf16(u"\U0001F600"), 2 }, { "B", 3 }, { "a", 4 }, { "", 5 }, { "aa", 6 } };
    QTest::newRow("bytes") << QVariantMap { { "utf8", QByteArray("h\xc3\xa9\x01") },
        { "broken", QByteArray("\xff\xfe") }, { "null", QByteArray() }, { "empty", QByteArray("") } };
    // A QVariantHash iterates in no fixed order, while Qt's JSON objects keep their keys sorted,
    // so the writer has to sort: z, b, m must come out as b, m, z.
    QTest::newRow("nested") << QVariantMap {
        { "list",
            QVariantList { 1, "two",
                QVariantList { 3.5, QVariantMap { { "k", QStringList { "x", "y\n" } } } }, QVariant() } },
        { "map", QVariantMap { { "inner", QVariantMap { { "deep", QVariantList() } } } } },
        { "hash",
            QVariantHash { { "z", 1 }, { "b", 2 }, { "m", QVariantHash { { "y", 0 }, { "c", true } } } } }
    };
    QTest::newRow("other types") << QVariantMap { { "url", QUrl("http://x/y?a=1") },
        { "date", QDate(2020, 1, 2) }, { "uchar", QVariant::fromValue<uchar>(200) },
        { "long", QVariant::fromValue<long>(5) }, { "char", QVariant::fromValue<char>('x') } };
}

void TestJsonWriter::sameBytesAsQt()
{
    QFETCH(QVariantMap, map);
    QCOMPARE(CWQJsonWriter::toJson(map), QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
}

void TestJsonWriter::exactIntegers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("text");
    // The first integer without a double of its own: rounded through one, it would end in 992
    // instead of 993.
    QTest::newRow("2^53+1") << QVariant(qint64(9007199254740993LL)) << QByteArray("9007199254740993");
    QTest::newRow("-(2^53+1)") << QVariant(qint64(-9007199254740993LL)) << QByteArray("-9007199254740993");
    QTest::newRow("qint64 max") << QVariant(std::numeric_limits<qint64>::max())
                                << QByteArray("9223372036854775807");
    // The magnitude 2^63 does not fit a qint64, so a writer that negates the value before printing
    // its digits would overflow.
    QTest::newRow("qint64 min") << QVariant(std::numeric_limits<qint64>::min())
                                << QByteArray("-9223372036854775808");
    QTest::newRow("quint64 2^63-1") << QVariant(quint64(9223372036854775807ULL))
                                    << QByteArray("9223372036854775807");
}

// Written exactly, and read back exactly by Qt's reader.
void TestJsonWriter::exactIntegers()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, text);
    const QByteArray json
        = CWQJsonWriter::toJson(QVariantMap { { "id", value }, { "list", QVariantList { value } } });
    QCOMPARE(json, "{\"id\":" + text + ",\"list\":[" + text + "]}");
    const QVariantMap back = QJsonDocument::fromJson(json).toVariant().toMap();
    QCOMPARE(back.value("id").toLongLong(), value.toLongLong());
    QCOMPARE(back.value("list").toList().value(0).toLongLong(), value.toLongLong());
}

// Qt's reader takes integers above qint64 max as doubles; the text itself is exact.
void TestJsonWriter::unsignedMaxIsWrittenExactly()
{
    const QVariantMap map { { "u", std::numeric_limits<quint64>::max() } };
    QCOMPARE(CWQJsonWriter::toJson(map), QByteArray("{\"u\":18446744073709551615}"));
    // Just the syntax is checked here, since a double would turn the value into 2^64.
    QVERIFY(QJsonDocument::fromJson(CWQJsonWriter::toJson(map)).isObject());
}

void TestJsonWriter::topLevelList()
{
    const QVariantList list { 1, QVariantMap { { "a", "b" } }, QStringList { "c" } };
    QCOMPARE(CWQJsonWriter::toJson(list), QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact));
    QCOMPARE(CWQJsonWriter::toJson(QVariantList()), QByteArray("[]"));
}

// The request body on the wire, and its trace entry, carry the id as it is.
void TestJsonWriter::packetBodiesKeepLargeIds()
{
    QTemporaryDir dir;
    // Set before encode(), which writes the trace entry looked for below.
    CWQPtclLog::setLogPath(dir.filePath("ptcl.log"));
    CWQPtclBase packet;
    packet.orgId = 9007199254740993ULL;
    const QByteArray frame = packet.encode();
    int status = 0;
    const QByteArray body = CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status);
    QCOMPARE(status, int(PTCL_CODEC_OK));
    QVERIFY2(body.contains("\"orgId\":9007199254740993"), body.constData());
    // Entries may still be buffered, so they are flushed before the file is read.
    CWQPtclLog::flush();
    QFile log(dir.filePath("ptcl.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(" orgId:9007199254740993 "));
    // The path is static state and would otherwise go on pointing into the folder removed with
    // dir.
    CWQPtclLog::setLogPath(QString());
}

VK_TEST_MAIN(TestJsonWriter)
#include "tst_jsonwriter.moc"
