/*
 * Pins how the CWQCommon helpers treat ids, text cuts, JSON maps and big-endian binary fields,
 * malformed input included. Table-driven cases pair a _data function with the test of the same
 * name, which runs once per row; the others call the helpers directly. Several out parameters
 * start with a marker value, so that a test can tell a written result from an untouched one. Apart
 * from the dictionary behind supplementMap(), which mapStrings() fills and clears, the cases share
 * no data.
 */
#include "core/CWQCommonText.h"
#include "support/VkTest.h"

#include <QDateTime>
#include <QRegularExpression>

class TestCommonText : public QObject {
    Q_OBJECT
private slots:
    void makeGroupDialogId_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("id");
        QTest::newRow("zero") << qint64(0) << "d.vk" << QString();
        QTest::newRow("negative") << qint64(-5) << "d.vk" << QString();
        QTest::newRow("no domain") << qint64(42) << QString() << "Qun-42";
        QTest::newRow("domain") << qint64(42) << "x"
                                << "Qun-42@x";
        // 2^53 + 1 has no exact double, so a detour through floating point would change the last
        // digit.
        QTest::newRow("large") << qint64(9007199254740993) << QString() << "Qun-9007199254740993";
    }
    void makeGroupDialogId()
    {
        QFETCH(qint64, number);
        QFETCH(QString, domain);
        QFETCH(QString, id);
        QCOMPARE(CWQCommon::makeGroupDialogId(number, domain), id);
    }

    void parseGroupDialogId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("domain");
        QTest::newRow("plain") << "Qun-42" << qint64(42) << QString();
        QTest::newRow("domain") << "Qun-42@x" << qint64(42) << "x";
        // The prefix need not be Qun, and the domain begins after the first @, so a later @ stays
        // in it.
        QTest::newRow("any prefix") << "Grp-7@a@b" << qint64(7) << "a@b";
        QTest::newRow("three characters") << "Q-1" << qint64(0) << QString();
        // Without a dash the domain is not returned either, whereas the bad number in the next row
        // still yields its domain.
        QTest::newRow("no dash") << "Qun42@x" << qint64(0) << QString();
        QTest::newRow("not a number") << "Qun-abc@x" << qint64(0) << "x";
        // A dash after the @ is enough for the domain to be read, but it leaves no number between
        // dash and @, so the result is 0.
        QTest::newRow("at before dash") << "a@b-5" << qint64(0) << "b-5";
        QTest::newRow("empty") << QString() << qint64(0) << QString();
    }
    void parseGroupDialogId()
    {
        QFETCH(QString, id);
        QFETCH(qint64, number);
        QFETCH(QString, domain);
        // Rows without a domain expect this marker to be overwritten with an empty string, even
        // when parsing fails.
        QString parsedDomain = QStringLiteral("stale");
        QCOMPARE(CWQCommon::parseGroupDialogId(id, parsedDomain), number);
        QCOMPARE(parsedDomain, domain);
    }

    void uniIds_data()
    {
        QTest::addColumn<QString>("uniId");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("domain");
        QTest::newRow("with domain") << "1001@corp.vk" << qint64(1001) << "corp.vk";
        QTest::newRow("without domain") << "1001" << qint64(1001) << QString();
        QTest::newRow("not numeric") << "abc@corp.vk" << qint64(0) << "corp.vk";
        QTest::newRow("two at signs") << "5@a@b" << qint64(5) << "a@b";
    }
    void uniIds()
    {
        QFETCH(QString, uniId);
        QFETCH(qint64, number);
        QFETCH(QString, domain);
        QString parsedDomain = QStringLiteral("stale");
        QCOMPARE(CWQCommon::splitUniId(uniId, parsedDomain), number);
        QCOMPARE(parsedDomain, domain);
        // An id without @ splits into an empty domain, while domainEquals() then compares the
        // whole id, as its own test shows.
        if (uniId.contains(QLatin1Char('@')))
            QVERIFY(CWQCommon::domainEquals(domain, uniId));
    }

    void domainEquals()
    {
        QVERIFY(CWQCommon::domainEquals(QStringLiteral("corp.vk"), QStringLiteral("1@corp.vk")));
        QVERIFY(!CWQCommon::domainEquals(QStringLiteral("Corp.vk"), QStringLiteral("1@corp.vk")));
        QVERIFY(!CWQCommon::domainEquals(QStringLiteral("corp.vk"), QStringLiteral("1001")));
        // With no @, the whole id stands in for the domain.
        QVERIFY(CWQCommon::domainEquals(QStringLiteral("1001"), QStringLiteral("1001")));
    }

    void uuidsAndNativeIds()
    {
        const QString uuid = CWQCommon::createUuid();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$"))
                     .match(uuid)
                     .hasMatch(),
            qPrintable(uuid));
        QVERIFY(CWQCommon::createUuid() != uuid);
        const QString nativeId = CWQCommon::createClientNativeId();
        QVERIFY2(QRegularExpression(QStringLiteral("^PCWIN_[0-9a-f]{32}$")).match(nativeId).hasMatch(),
            qPrintable(nativeId));
        QVERIFY(CWQCommon::createClientNativeId() != nativeId);
    }

    void textCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The right part starts two places after the last comma, which skips the comma and the
        // blank. In the next row, ab,c, that start is 2 + 2 = 4, the end of the text, so nothing
        // is left.
        QTest::newRow("attachment") << "report, final.doc, 1.50KB"
                                    << "report, final.doc"
                                    << "1.50KB";
        QTest::newRow("comma second to last") << "ab,c"
                                              << "ab" << QString();
        // The start, 3 + 2 = 5, lies past the length of 4, and the whole text comes back instead
        // of an empty one.
        QTest::newRow("comma last") << "abc,"
                                    << "abc"
                                    << "abc,";
        // A search without a hit gives -1, so the right part starts at index 1 and loses the first
        // character.
        QTest::newRow("no comma") << "abc"
                                  << "abc"
                                  << "bc";
    }
    void textCuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(CWQCommon::leftOfLastComma(text), left);
        QCOMPARE(CWQCommon::rightOfLastComma(text), right);
    }

    void prefixesAndSuffixes()
    {
        QCOMPARE(CWQCommon::removeResIdSuffix(QStringLiteral("a_b_res42_200")), QStringLiteral("a_b_res42"));
        QCOMPARE(CWQCommon::removeResIdSuffix(QStringLiteral("res42")), QStringLiteral("res42"));
        // The character after the prefix is removed with it, whatever it is: the empty prefix
        // below takes the x off xabc. A prefix that differs in case does not match, and the text
        // stays whole.
        QCOMPARE(CWQCommon::removePrefix(QStringLiteral("http"), QStringLiteral("http")), QString());
        QCOMPARE(CWQCommon::removePrefix(QStringLiteral("http:"), QStringLiteral("http")), QString());
        QCOMPARE(CWQCommon::removePrefix(QStringLiteral("user:abc"), QStringLiteral("user")),
            QStringLiteral("abc"));
        QCOMPARE(CWQCommon::removePrefix(QStringLiteral("User:abc"), QStringLiteral("user")),
            QStringLiteral("User:abc"));
        QCOMPARE(CWQCommon::removePrefix(QStringLiteral("xabc"), QString()), QStringLiteral("abc"));
    }

    void formatDateTime()
    {
        const QString format = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");
        // 0 is treated as no time, while -1 is a real moment, one millisecond before the epoch.
        // Time zone offsets are whole seconds, so it ends in .999 in any zone.
        QVERIFY(CWQCommon::formatDateTime(0, format).isEmpty());
        QCOMPARE(CWQCommon::formatDateTime(-1, format), QDateTime::fromMSecsSinceEpoch(-1).toString(format));
        QVERIFY(CWQCommon::formatDateTime(-1, format).endsWith(QStringLiteral(".999")));
    }

    void loadJsonFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The QFile closes as the lambda returns, so the content is flushed before loadJsonFile()
        // opens the path.
        const auto write = [&dir](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
            return file.fileName();
        };
        QVariantMap map { { QStringLiteral("kept"), 1 } };
        // A file that cannot be opened gives false and leaves the map as it was.
        QVERIFY(!CWQCommon::loadJsonFile(dir.filePath(QStringLiteral("missing.json")), map));
        QCOMPARE(map.value(QStringLiteral("kept")).toInt(), 1);

        QVERIFY(CWQCommon::loadJsonFile(
            write(QStringLiteral("object.json"), "{\"Notice\": \"\xe9\x80\x9a\xe7\x9f\xa5\", \"n\": 3}"),
            map));
        // Loading replaces the map instead of merging into it: the two keys of the file remain and
        // kept is gone.
        QCOMPARE(map.size(), 2);
        QCOMPARE(
            map.value(QStringLiteral("Notice")).toString(), QString::fromUtf8("\xe9\x80\x9a\xe7\x9f\xa5"));

        // True does not mean that the file held an object: an array or broken JSON also gives
        // true, with the map emptied.
        QVERIFY(CWQCommon::loadJsonFile(write(QStringLiteral("array.json"), "[1, 2]"), map));
        QVERIFY(map.isEmpty());
        map.insert(QStringLiteral("kept"), 1);
        QVERIFY(CWQCommon::loadJsonFile(write(QStringLiteral("broken.json"), "{\"a\": "), map));
        QVERIFY(map.isEmpty());
    }

    void mapStrings()
    {
        const QVariantMap map { { QStringLiteral("Voice"), QStringLiteral("V") },
            { QStringLiteral("Empty"), QString() }, { QStringLiteral("Number"), 7 } };
        QCOMPARE(CWQCommon::getMapString(map, QStringLiteral("Voice")), QStringLiteral("V"));
        // An empty value is treated like a missing one: the key itself comes back.
        QCOMPARE(CWQCommon::getMapString(map, QStringLiteral("Empty")), QStringLiteral("Empty"));
        QCOMPARE(CWQCommon::getMapString(map, QStringLiteral("Missing")), QStringLiteral("Missing"));
        QCOMPARE(CWQCommon::getMapString(map, QStringLiteral("Number")), QStringLiteral("7"));

        QVariantMap* dictionary = CWQCommon::supplementMap();
        QVERIFY(dictionary);
        // Both calls hand out one shared map, so the entry added below is visible through a new
        // call and would stay for later users in this process if it were not cleared.
        QCOMPARE(CWQCommon::supplementMap(), dictionary);
        dictionary->insert(QStringLiteral("You are offline"), QStringLiteral("offline!"));
        QCOMPARE(CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("You are offline")),
            QStringLiteral("offline!"));
        dictionary->clear();
    }

    void intReaders_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("pos");
        QTest::addColumn<quint16>("u16");
        QTest::addColumn<int>("u32");
        QTest::addColumn<quint64>("u64");
        const QByteArray eight = QByteArray::fromHex("0102030405060708");
        QTest::newRow("start") << eight << 0 << quint16(0x0102) << 0x01020304 << quint64(0x0102030405060708);
        // Each reader needs its full width inside the data and otherwise gives 0. From position 4
        // there are four bytes left, enough for 16 and 32 bits but not for 64.
        QTest::newRow("end of 32") << eight << 4 << quint16(0x0506) << 0x05060708 << quint64(0);
        QTest::newRow("last two") << eight << 6 << quint16(0x0708) << 0 << quint64(0);
        QTest::newRow("past end") << eight << 8 << quint16(0) << 0 << quint64(0);
        // Adding even 2 to this position overflows an int, so a bounds check written as pos +
        // width would fail here.
        QTest::newRow("far past end") << eight << 0x7ffffffe << quint16(0) << 0 << quint64(0);
        QTest::newRow("negative") << eight << -1 << quint16(0) << 0 << quint64(0);
        QTest::newRow("three bytes") << QByteArray::fromHex("010203") << 0 << quint16(0x0102) << 0
                                     << quint64(0);
        QTest::newRow("empty") << QByteArray() << 0 << quint16(0) << 0 << quint64(0);
        // readUInt32() returns an int despite its name, so fffffffe comes out as -2.
        QTest::newRow("top bit") << QByteArray::fromHex("fffffffe000000ff") << 0 << quint16(0xffff) << -2
                                 << quint64(0xfffffffe000000ffULL);
    }
    void intReaders()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, pos);
        QFETCH(quint16, u16);
        QFETCH(int, u32);
        QFETCH(quint64, u64);
        QCOMPARE(CWQCommon::readUInt16(data, pos), u16);
        QCOMPARE(CWQCommon::readUInt32(data, pos), u32);
        QCOMPARE(CWQCommon::readUInt64(data, pos), u64);
    }

    void popString()
    {
        // A frame is 32 filler bytes, a big-endian 32-bit byte count at position 32 and then the
        // text.
        const auto frame = [](const QByteArray& lengthField, const QByteArray& tail) {
            return QByteArray(32, 'h') + QByteArray::fromHex(lengthField) + tail;
        };
        int length = -7;
        // A count of 0, or one that is negative as an int such as 80000000, gives an empty string
        // and leaves length untouched.
        QVERIFY(CWQCommon::PopString(frame("00000000", ""), 32, &length).isEmpty());
        QCOMPARE(length, -7);
        QVERIFY(CWQCommon::PopString(frame("80000000", "abcd"), 32, &length).isEmpty());
        QCOMPARE(length, -7);

        // The count is in bytes: five of them hold h, the two bytes of the accented letter and two
        // l, so four characters return while length is 5.
        QCOMPARE(CWQCommon::PopString(frame("00000005", "h\xc3\xa9llo"), 32, &length),
            QString::fromUtf8("h\xc3\xa9ll"));
        QCOMPARE(length, 5);
        // The text ends at the NUL, but length still reports the 4 bytes of the field.
        QCOMPARE(CWQCommon::PopString(frame("00000004", QByteArray("ab\0d", 4)), 32, &length),
            QStringLiteral("ab"));
        QCOMPARE(length, 4);

        // ignoreMessage() has to come before the call that logs, and the test fails if the message
        // does not appear. Five bytes are declared but four follow, in 32 + 4 + 4 = 40 bytes.
        QTest::ignoreMessage(QtDebugMsg, "CWQCommon::PopString error  length is too long!");
        QTest::ignoreMessage(QtDebugMsg,
            QRegularExpression(
                QStringLiteral("^CWQCommon::PopString strDataLength: 5 +startPos: 32 +baData len: 40$")));
        QVERIFY(CWQCommon::PopString(frame("00000005", "abcd"), 32, &length).isEmpty());
        QCOMPARE(length, 0);

        // A short frame or a bad position never reads outside the data.
        QVERIFY(CWQCommon::PopString(QByteArray(34, 'h'), 32, &length).isEmpty());
        QVERIFY(CWQCommon::PopString(frame("00000001", "a"), -4, nullptr).isEmpty());
    }

    void popBytes()
    {
        const QByteArray ten("0123456789");
        // Unlike PopString(), which refuses a count larger than the data, popBytes() cuts it to
        // what is there: 0x64 asks for 100 bytes and gets ten.
        QCOMPARE(CWQCommon::popBytes(QByteArray::fromHex("00000064") + ten, 0), ten);
        QCOMPARE(CWQCommon::popBytes(QByteArray("xx") + QByteArray::fromHex("00000004") + ten, 2),
            QByteArray("0123"));
        QVERIFY(CWQCommon::popBytes(QByteArray::fromHex("00000000") + ten, 0).isEmpty());
        QVERIFY(CWQCommon::popBytes(QByteArray::fromHex("ffffffff") + ten, 0).isEmpty());
        QVERIFY(CWQCommon::popBytes(QByteArray::fromHex("000000"), 0).isEmpty());
        QVERIFY(CWQCommon::popBytes(ten, 20).isEmpty());
    }
};

VK_TEST_MAIN(TestCommonText)
#include "tst_commontext.moc"
