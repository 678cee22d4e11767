/*
 * Holds CWQJsonReader::parseObject against QJsonDocument. Accepted documents go through both
 * parsers, and describe turns the two variant trees into text for comparison, so a different type,
 * sign of zero or single code unit fails the row. Other tests cover where the two differ: integers
 * between the maximum of qint64 and that of quint64, and rejected input, which must leave an empty
 * map and a message with an offset. The last test passes a sink that receives array elements
 * during the parse, and takes a parse without a sink as its reference.
 */
#include "core/CWQJsonReader.h"
#include "support/VkTest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

// Type and value of a variant tree, exact to the bit for doubles and to the code unit for
// strings, so two trees compare equal only if every consumer would see the same thing.
QString describe(const QVariant& value)
{
    // An invalid variant has no type name, so it gets the word invalid. The type name goes in
    // front of the value, which keeps an integer 1 apart from a double 1.0.
    QString text = QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") + QLatin1Char('(');
    switch (value.userType()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            text += describe(it.key()) + QLatin1Char(':') + describe(it.value()) + QLatin1Char(',');
        break;
    }
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            text += describe(item) + QLatin1Char(',');
        break;
    case QMetaType::QString:
        // Hex code units keep a NUL or a lone surrogate visible: a, NUL, b gives 61 0 62.
        for (QChar c : value.toString())
            text += QString::number(c.unicode(), 16) + QLatin1Char(' ');
        break;
    case QMetaType::Double:
        // %a writes the binary value without rounding and with its sign: -0.0 gives -0x0p+0 where
        // 0.0 gives 0x0p+0.
        text += QString::asprintf("%a", value.toDouble());
        break;
    default:
        text += value.toString();
    }
    return text + QLatin1Char(')');
}

QVariant ours(const QByteArray& json)
{
    QVariantMap map;
    QString error;
    // A failure comes back as a string, whose type name cannot match the map Qt yields, so a
    // failed parse does not pass for an empty document.
    if (!CWQJsonReader::parseObject(json, &map, &error))
        return QStringLiteral("failed: ") + error;
    return map;
}

QByteArray nested(int depth)
{
    // The object counts as the first level and the arrays make up the rest: depth 3 gives
    // {"a":[[]]}. Depth must be at least 2, since 1 would leave the key without a value.
    return QByteArray("{\"a\":") + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + '}';
}

} // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private slots:
    // Whatever Qt accepts and represents exactly must come out identical in type and value.
    void sameAsQt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("spaced") << QByteArray(" \t\r\n{ \"a\" : [ 1 , { } , [ ] ] } \n");
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
        QTest::newRow("nested") << QByteArray(
            "{\"list\":[{\"id\":1,\"tags\":[\"x\",[null,true,false]]},{}],\"o\":{\"p\":{\"q\":{}}}}");
        QTest::newRow("literals") << QByteArray("{\"t\":true,\"f\":false,\"n\":null,\"e\":\"\"}");
        QTest::newRow("duplicate key") << QByteArray("{\"a\":1,\"b\":2,\"a\":\"last\"}");
        QTest::newRow("unsorted keys") << QByteArray("{\"z\":1,\"b\":2,\"m\":3,\"a\":4,\"\":5}");
        QTest::newRow("escapes") << QByteArray("{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\\u4e2D\"}");
        QTest::newRow("nul escape") << QByteArray("{\"s\":\"a\\u0000b\"}");
        QTest::newRow("surrogate pair") << QByteArray("{\"s\":\"\\ud83d\\ude00 \\uDBFF\\uDFFF\"}");
        QTest::newRow("lone surrogates")
            << QByteArray("{\"s\":\"\\ud83d\",\"t\":\"\\ude00x\",\"u\":\"\\ud83d\\u0041\"}");
        QTest::newRow("utf8") << QByteArray(
            "{\"\xE4\xB8\xAD\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"}");
        // The literal is split after \xA9 because a hex escape takes in all hex digits that
        // follow, and the letters abcdef would become part of it.
        QTest::newRow("long strings")
            << QByteArray("{\"s\":\"abcdefghijklmnopqrstuvwxyz0123456789\\n\xC3\xA9"
                          "abcdefghijklmnopqrstuvwxyz\\\"\",\"t\":\"0123456789abcdef\"}");
        QTest::newRow("noncharacter") << QByteArray("{\"s\":\"\xEF\xBF\xBE\xEF\xBF\xBF\"}");
        QTest::newRow("escaped key") << QByteArray("{\"k\\u00e9y\\n\":1}");
        QTest::newRow("raw control characters")
            << QByteArray("{\"a\":\"x\ty\nz\x01\",\"k\\u00e9\ty\":\"\xC3\xA9\t\"}");
        // 0e-400 is exactly zero in spite of its exponent and has to pass, while 1e-400 in
        // malformed_data is refused, as a nonzero value would be lost.
        QTest::newRow("zero") << QByteArray("{\"a\":0,\"b\":-0,\"c\":0.0,\"d\":-0.0,\"e\":0e-400}");
        QTest::newRow("exponents") << QByteArray(
            "{\"a\":1e3,\"b\":1E+2,\"c\":0.5e1,\"d\":1.25e1,\"e\":1e-2}");
        QTest::newRow("fractions") << QByteArray("{\"a\":1.5E-7,\"b\":0.1,\"c\":-3.25,\"d\":1.0,\"e\":2.50}");
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour
        // through double would give 9007199254740992.
        QTest::newRow("qint64 limits") << QByteArray(
            "{\"max\":9223372036854775807,\"min\":-9223372036854775808,\"big\":9007199254740993}");
        // Literals c and d both round to a magnitude of 2^63. The negative one just fits qint64,
        // the positive one is one past its maximum.
        QTest::newRow("whole doubles") << QByteArray("{\"a\":1e18,\"b\":9.223372036854775e18,\"c\":-9."
                                                     "2233720368547758e18,\"d\":9.2233720368547758e18}");
        QTest::newRow("past qint64 min")
            << QByteArray("{\"a\":-9223372036854775809,\"b\":-18446744073709551616}");
        QTest::newRow("past quint64")
            << QByteArray("{\"a\":18446744073709551616,\"b\":100000000000000000000}");
        QTest::newRow("long mantissa") << QByteArray(
            "{\"a\":123456789012345678901234567890e-10,\"b\":100000000000000000000000000000000000000e-38}");
        QTest::newRow("double limits") << QByteArray(
            "{\"a\":1.7976931348623157e308,\"b\":4.9e-324,\"c\":2.2250738585072014e-308,\"d\":1e-320}");
        QTest::newRow("deep") << nested(CWQJsonReader::kMaxDepth);
    }
    void sameAsQt()
    {
        QFETCH(QByteArray, json);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Text is compared because QVariant's own equality converts between number types and would
        // let 1 equal 1.0.
        QCOMPARE(describe(ours(json)), describe(document.toVariant()));
    }

    // Integers above qint64 stay exact where Qt would round them through a double.
    void exactUnsigned_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("qint64 max + 1")
            << QByteArray("9223372036854775808") << quint64(9223372036854775808ULL);
        // Doubles of this size lie 2048 apart, so an odd value shows at once if it went through
        // one: it would end as 9223372036854775808.
        QTest::newRow("odd") << QByteArray("9223372036854775809") << quint64(9223372036854775809ULL);
        QTest::newRow("quint64 max") << QByteArray("18446744073709551615")
                                     << std::numeric_limits<quint64>::max();
    }
    void exactUnsigned()
    {
        QFETCH(QByteArray, literal);
        QFETCH(quint64, expected);
        const QByteArray json = "{\"id\":" + literal + "}";
        const QVariant value = ours(json).toMap().value(QStringLiteral("id"));
        QCOMPARE(value.userType(), int(QMetaType::ULongLong));
        QCOMPARE(value.toULongLong(), expected);
        QCOMPARE(value.toString(), QString::fromLatin1(literal));
        // Readers that take a double see what they saw with Qt.
        QCOMPARE(value.toDouble(), QJsonDocument::fromJson(json).object().value("id").toDouble());
    }

    // Broken documents fail with a message and an empty map. Where Qt is lax (unknown escapes,
    // bare fractions) we keep to RFC 8259; raw control characters in strings are kept as Qt does.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Records Qt's verdict on the same bytes, so a row marks where the reader is stricter than
        // Qt, and a change in Qt's own behaviour fails the test as well.
        QTest::addColumn<bool>("qtAccepts");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only space") << QByteArray(" \n") << false;
        QTest::newRow("top-level array") << QByteArray("[1,2]") << true;
        QTest::newRow("top-level string") << QByteArray("\"x\"") << false;
        QTest::newRow("top-level number") << QByteArray("1") << false;
        QTest::newRow("truncated object") << QByteArray("{\"a\":1") << false;
        QTest::newRow("truncated key") << QByteArray("{\"a") << false;
        QTest::newRow("truncated string") << QByteArray("{\"a\":\"abc") << false;
        QTest::newRow("truncated escape") << QByteArray("{\"a\":\"\\") << false;
        QTest::newRow("truncated unicode escape") << QByteArray("{\"a\":\"\\u12") << false;
        QTest::newRow("truncated literal") << QByteArray("{\"a\":tru") << false;
        QTest::newRow("truncated utf8") << QByteArray("{\"a\":\"\xE2\x82") << false;
        QTest::newRow("truncated exponent") << QByteArray("{\"a\":1e") << false;
        QTest::newRow("bad escape") << QByteArray("{\"a\":\"\\x\"}") << true;
        QTest::newRow("bad unicode escape") << QByteArray("{\"a\":\"\\u12g4\"}") << false;
        QTest::newRow("leading zero") << QByteArray("{\"a\":01}") << false;
        QTest::newRow("negative leading zero") << QByteArray("{\"a\":-01}") << false;
        QTest::newRow("plus sign") << QByteArray("{\"a\":+1}") << false;
        QTest::newRow("bare fraction") << QByteArray("{\"a\":.5}") << true;
        QTest::newRow("bare point") << QByteArray("{\"a\":1.}") << true;
        QTest::newRow("lone minus") << QByteArray("{\"a\":-}") << false;
        QTest::newRow("hex") << QByteArray("{\"a\":0x10}") << false;
        QTest::newRow("nan") << QByteArray("{\"a\":NaN}") << false;
        QTest::newRow("overflow") << QByteArray("{\"a\":1e400}") << false;
        QTest::newRow("underflow") << QByteArray("{\"a\":1e-400}") << false;
        QTest::newRow("trailing comma object") << QByteArray("{\"a\":1,}") << false;
        QTest::newRow("trailing comma array") << QByteArray("{\"a\":[1,]}") << false;
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << false;
        QTest::newRow("missing comma") << QByteArray("{\"a\":1 \"b\":2}") << false;
        QTest::newRow("unquoted key") << QByteArray("{a:1}") << false;
        QTest::newRow("single quotes") << QByteArray("{'a':1}") << false;
        QTest::newRow("form feed as space") << QByteArray("{\"a\":\x0C1}") << false;
        QTest::newRow("invalid utf8 byte") << QByteArray("{\"a\":\"\xFF\"}") << false;
        // C0 AF would be the slash, 2F, spread over two bytes; UTF-8 allows only the shortest
        // form.
        QTest::newRow("overlong utf8") << QByteArray("{\"a\":\"\xC0\xAF\"}") << false;
        QTest::newRow("encoded surrogate") << QByteArray("{\"a\":\"\xED\xA0\x80\"}") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\":\"\xF4\x90\x80\x80\"}") << false;
        QTest::newRow("stray continuation") << QByteArray("{\"a\":\"\x80\"}") << false;
        QTest::newRow("trailing garbage") << QByteArray("{\"a\":1}x") << false;
        // The explicit size of 8 takes in the literal's terminating NUL after seven characters;
        // without it the QByteArray would end at the brace.
        QTest::newRow("trailing nul") << QByteArray("{\"a\":1}", 8) << false;
        QTest::newRow("second document") << QByteArray("{}{}") << false;
        QTest::newRow("one level too deep") << nested(CWQJsonReader::kMaxDepth + 1) << true;
        // Input this deep must end in an error, not in a recursion that uses up the stack.
        QTest::newRow("depth bomb") << QByteArray("{\"a\":") + QByteArray(100000, '[') << false;
        QTest::newRow("object bomb") << QByteArray(100000, '{') << false;
    }
    void malformed()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, qtAccepts);
        QJsonParseError qtError;
        QJsonDocument::fromJson(json, &qtError);
        QCOMPARE(qtError.error == QJsonParseError::NoError, qtAccepts);

        // Filled beforehand, so the check below proves that a failure clears the caller's map and
        // does not merely leave it alone.
        QVariantMap map { { QStringLiteral("stale"), 1 } };
        QString error;
        QVERIFY(!CWQJsonReader::parseObject(json, &map, &error));
        QVERIFY(map.isEmpty());
        QVERIFY2(error.contains(QLatin1String(" at offset ")), qPrintable(error));
    }

    // Every cut of a valid document fails cleanly, and the error points inside the bytes.
    void everyTruncationFails()
    {
        const QByteArray json("{\"a\":[1,-2.5e-3,true,false,null,{\"b\":\"\\u00e9\\ud83d\\ude00\xC3\xA9\"}],"
                              "\"c\":18446744073709551615}");
        QVariantMap map;
        QVERIFY(CWQJsonReader::parseObject(json, &map, nullptr));
        // Runs from the empty input to the document without its closing brace; the full length is
        // left out because it parses.
        for (int length = 0; length < json.size(); ++length) {
            QString error;
            QVERIFY2(
                !CWQJsonReader::parseObject(json.left(length), &map, &error), json.left(length).constData());
            // The offset is the last word of the message. It may equal length, since input that
            // ran out has its fault just past the last byte.
            const int offset = error.section(QLatin1Char(' '), -1).toInt();
            QVERIFY2(offset >= 0 && offset <= length, qPrintable(error));
        }
    }

    // Elements of the chosen top-level arrays go to the sink in order, each as the map would
    // have held it; everything else, deeper arrays of the same key too, stays in the result.
    void sinkTakesChosenTopLevelArrays()
    {
        struct Sink : CWQJsonReader::ElementSink {
            bool streams(const QString& key) const override { return key == QLatin1String("list"); }
            void take(const QString& key, QVariant&& element) override
            {
                taken.append(key + QLatin1Char('=') + describe(element));
            }
            QStringList taken;
        } sink;
        // The key list also occurs inside b, and the word list is c's value; neither may reach the
        // sink.
        const QByteArray json(R"({"a":1,"list":[{"id":1},2,[3],"x"],"b":{"list":[4]},"c":"list"})");
        QVariantMap map;
        QVERIFY(CWQJsonReader::parseObject(json, &map, nullptr, &sink));
        const QVariantMap whole = ours(json).toMap();
        QStringList expected;
        for (const QVariant& element : whole.value(QStringLiteral("list")).toList())
            expected.append(QStringLiteral("list=") + describe(element));
        QCOMPARE(sink.taken, expected);
        QVariantMap rest = whole;
        rest.remove(QStringLiteral("list"));
        // The streamed key must be missing altogether; an empty list left under it would fail
        // here.
        QCOMPARE(describe(map), describe(rest));

        // A chosen key that holds no array stays in the result.
        sink.taken.clear();
        QVERIFY(CWQJsonReader::parseObject(R"({"list":{"id":1}})", &map, nullptr, &sink));
        QVERIFY(sink.taken.isEmpty());
        QCOMPARE(map.value(QStringLiteral("list")).toMap().value(QStringLiteral("id")).toInt(), 1);

        // A broken document fails as without a sink, after handing over what came before the fault.
        sink.taken.clear();
        QString error;
        QVERIFY(!CWQJsonReader::parseObject(R"({"list":[1,2,}])", &map, &error, &sink));
        QVERIFY(map.isEmpty());
        // Both 1 and 2 were handed over before the trailing comma was found, so a caller must not
        // treat taken elements as part of a valid document until parseObject returns true.
        QCOMPARE(sink.taken.size(), 2);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
VK_TEST_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
