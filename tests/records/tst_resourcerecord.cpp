/*
 * Checks the map form of a resource record: which keys it writes, their integer types, and which
 * fields it keeps to itself. The round trip rows send a map through fromMap and toMap and compare
 * the outcome with an expected map. localFieldsStayLocal contrasts the two ways of duplicating a
 * record, since a map drops the local fields and a C++ copy keeps them.
 */
#include "records/CWQModelResourceInfo.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
QVariantMap fullMap()
{
    return { { "recordDomain", "d1" }, { "mimeType", "image/png" }, { "uri", "u" }, { "fileName", "a.png" },
        { "size", qint64(10) }, { "createTime", 100 }, { "modifyTime", 200 }, { "resourceId", "r1" },
        { "filePath", "/tmp/a.png" }, { "systemFileName", "s" }, { "md5", "abc" }, { "isEncrypted", 1 },
        { "cipherAlgorithm", 2 }, { "resUrl", "/files/r1" }, { "fileSize", qint64(12) },
        { "fileMd5", "def" } };
}
}

class TestResourceRecord : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");
        QTest::newRow("full") << fullMap() << fullMap();
        // Without a "resourceId" the record uses its file path as the id, so "/tmp/a.png" comes
        // back under both keys.
        QVariantMap noId = fullMap();
        noId.remove("resourceId");
        QVariantMap pathAsId = fullMap();
        pathAsId.insert("resourceId", "/tmp/a.png");
        QTest::newRow("path stands in for the id") << noId << pathAsId;
        // Missing keys are written back as empty text or 0 instead of being left out.
        // "recordDomain" is the exception and stays absent while it is empty. The id is empty too,
        // as there is no path to stand in for it.
        const QVariantMap empty { { "mimeType", "" }, { "uri", "" }, { "fileName", "" }, { "size", 0 },
            { "createTime", 0 }, { "modifyTime", 0 }, { "resourceId", "" }, { "filePath", "" },
            { "systemFileName", "" }, { "md5", "" }, { "isEncrypted", 0 }, { "cipherAlgorithm", 0 },
            { "resUrl", "" }, { "fileSize", 0 }, { "fileMd5", "" } };
        QTest::newRow("missing keys") << QVariantMap() << empty;
    }
    void roundTrip()
    {
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        QCOMPARE(RecordMaps::difference(RecordMaps::roundTrip<CWQModelResourceInfo>(in), out), QString());
    }

    void writtenTypes()
    {
        const QVariantMap map = CWQModelResourceInfo().toMap();
        QCOMPARE(map.value("size").userType(), int(QMetaType::LongLong));
        QCOMPARE(map.value("createTime").userType(), int(QMetaType::ULongLong));
        QCOMPARE(map.value("isEncrypted").userType(), int(QMetaType::Int));
    }

    // The key, the local copy and the picture size never leave through the map form,
    // but a copy of the record carries them.
    void localFieldsStayLocal()
    {
        CWQModelResourceInfo record;
        record.fromMap(fullMap());
        record.cipherKey = "secret";
        record.localPath = "/tmp/plain.png";
        record.status = 2;
        record.imgWidth = 640;
        record.imgHeight = 480;
        record.appId = "app";

        const QVariantMap map = record.toMap();
        // Searches the written values and not the key names, so a local field would be caught
        // under any key. This works only while fullMap contains none of these three texts.
        for (const QString& value : { "secret", "/tmp/plain.png", "app" })
            for (const QVariant& written : map)
                QVERIFY(written.toString() != value);

        // The map carries neither the key nor the picture size, so a record filled from it stays
        // at its defaults.
        CWQModelResourceInfo back;
        back.fromMap(map);
        QCOMPARE(back.cipherKey, QString());
        QCOMPARE(back.imgWidth, 0);

        // Code that still needs the key or the local path has to pass the record itself on, not
        // its map.
        const CWQModelResourceInfo copy(record);
        QCOMPARE(copy.cipherKey, QString("secret"));
        QCOMPARE(copy.localPath, QString("/tmp/plain.png"));
        QCOMPARE(copy.imgHeight, 480);
        QCOMPARE(copy.appId, QString("app"));
        QCOMPARE(copy.recordDomain, QString("d1"));
    }
};

VK_TEST_MAIN(TestResourceRecord)
#include "tst_resourcerecord.moc"
