/*
 * Checks the map forms of four service records: favourites, update packages, activities and system
 * messages. Each data row names its record with a "kind" string, which the test turns into a class
 * for the round trip. Full maps must come back unchanged, and empty maps show which keys are
 * written regardless of content. The closing tests cover what a round trip of ordinary values
 * would not reveal: a field kept out of the maps, and numbers too large for 32 bits.
 */
#include "records/CKLModelActivityInfo.h"
#include "records/CKLModelFavorite.h"
#include "records/CKLModelSysMessage.h"
#include "records/CKLModelUpdatePackageInfo.h"
#include "support/VkTest.h"
#include "tests/records/RecordMaps.h"

namespace {
QVariantMap favoriteMap()
{
    return { { "recordDomain", "d1" }, { "id", 1 }, { "qunId", 2 }, { "sourceCategory", 3 },
        { "sourceId", 4 }, { "contentType", 5 }, { "createTime", 6 }, { "sourceCreateTime", 7 },
        { "title", "t" }, { "authorName", "a" }, { "authorResId", "ar" }, { "content", "c" },
        { "resId", "r" }, { "mimeType", "m" }, { "attachmentName", "n" }, { "extraContent", "x" } };
}

QVariantMap activityMap()
{
    // The values also probe the number types: -1 needs a signed vote limit, and the end time, 2 to
    // the power of 40, does not fit into 32 bits.
    return { { "id", 1 }, { "title", "Vote" }, { "content", "c" }, { "category", 3 }, { "resourceId", "r" },
        { "creatorLoginName", "cl" }, { "creatorUniId", "1@d1" }, { "qunId", 5 }, { "overt", 1 },
        { "resultType", 2 }, { "voteLimit", -1 }, { "status", 1 }, { "createTime", 100 },
        { "startTime", 200 }, { "endTime", qint64(1) << 40 } };
}
}

class TestServiceRecords : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("in");
        QTest::addColumn<QVariantMap>("out");
        QTest::newRow("favourite") << "favorite" << favoriteMap() << favoriteMap();
        QVariantMap plain = favoriteMap();
        // An absent "extraContent" must stay absent and not come back as an empty string.
        plain.remove("extraContent");
        QTest::newRow("favourite without extra content") << "favorite" << plain << plain;
        const QVariantMap package { { "updateType", 2 }, { "osName", "Windows" }, { "osVersion", "10" },
            { "platformVendor", "v" }, { "platformModel", "m" }, { "versionMin", "1" },
            { "versionMajor", "3" }, { "packageUrl", "https://example.invalid/p.exe" },
            { "packageDesc", "fixes" } };
        QTest::newRow("update package") << "package" << package << package;
        QTest::newRow("activity") << "activity" << activityMap() << activityMap();
        const QVariantMap message { { "recordDomain", "d1" }, { "id", 9 }, { "createTime", 100 },
            { "type", 2 }, { "message", "hello" } };
        QTest::newRow("system message") << "sysmessage" << message << message;
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, in);
        QFETCH(QVariantMap, out);
        // The last branch takes any other name as a system message, here and in missingKeys, so a
        // new kind needs a branch of its own in both.
        QVariantMap written;
        if (kind == QLatin1String("favorite"))
            written = RecordMaps::roundTrip<CKLModelFavorite>(in);
        else if (kind == QLatin1String("package"))
            written = RecordMaps::roundTrip<CKLModelUpdatePackageInfo>(in);
        else if (kind == QLatin1String("activity"))
            written = RecordMaps::roundTrip<CKLModelActivityInfo>(in);
        else
            written = RecordMaps::roundTrip<CKLModelSysMessage>(in);
        QCOMPARE(RecordMaps::difference(written, out), QString());
    }

    void missingKeys_data()
    {
        QTest::addColumn<QString>("kind");
        // These numbers change whenever a record gains or loses a key. The favourite map above has
        // 16 keys; without "extraContent" and "recordDomain", which an empty record does not
        // write, 14 remain. The system message likewise drops from 5 to 4 without its domain.
        QTest::addColumn<int>("keys");
        // Every key but "extraContent" is written even when empty.
        QTest::newRow("favourite") << "favorite" << 14;
        QTest::newRow("update package") << "package" << 9;
        QTest::newRow("activity") << "activity" << 15;
        QTest::newRow("system message") << "sysmessage" << 4;
    }
    void missingKeys()
    {
        QFETCH(QString, kind);
        QVariantMap written;
        if (kind == QLatin1String("favorite"))
            written = RecordMaps::roundTrip<CKLModelFavorite>({});
        else if (kind == QLatin1String("package"))
            written = RecordMaps::roundTrip<CKLModelUpdatePackageInfo>({});
        else if (kind == QLatin1String("activity"))
            written = RecordMaps::roundTrip<CKLModelActivityInfo>({});
        else
            written = RecordMaps::roundTrip<CKLModelSysMessage>({});
        QTEST(written.size(), "keys");
        // Besides being present, each value has to be a plain default: empty text or a number that
        // prints as "0".
        for (const QVariant& value : written)
            QVERIFY(value.toString().isEmpty() || value.toString() == QLatin1String("0"));
    }

    void favoriteKeepsCacheOutOfMaps()
    {
        CKLModelFavorite favorite;
        favorite.cache = "<html>";
        QVERIFY(!favorite.toMap().contains("cache"));
        // The cache is ignored when reading too, so a "cache" key in a map neither replaces nor
        // resets the text held by the record.
        favorite.fromMap({ { "cache", "other" } });
        QCOMPARE(favorite.cache, QString("<html>"));
        QCOMPARE(favorite.toMap().value("id").userType(), int(QMetaType::ULongLong));
    }

    // The category is a 32-bit value on the wire; the times keep 64 bits.
    void activityWidths()
    {
        CKLModelActivityInfo activity;
        activity.fromMap(
            { { "category", qint64(0x100000003LL) }, { "endTime", qint64(1) << 40 }, { "voteLimit", -1 } });
        // The input is 2 to the power of 32, plus 3, so only 3 is left once the upper half is cut
        // off. The field itself is 64 bits wide; the narrowing happens while reading.
        QCOMPARE(activity.category, qint64(3));
        QCOMPARE(activity.endTime, qint64(1) << 40);
        QCOMPARE(activity.toMap().value("voteLimit").userType(), int(QMetaType::LongLong));
    }

    // Here the field is 32 bits wide as well. 0x100000002 loses its upper half and becomes 2,
    // which is written as an unsigned int.
    void updateTypeKeepsLow32Bits()
    {
        CKLModelUpdatePackageInfo package;
        package.fromMap({ { "updateType", qint64(0x100000002LL) } });
        QCOMPARE(package.updateType, quint32(2));
        QCOMPARE(package.toMap().value("updateType").userType(), int(QMetaType::UInt));
    }
};

VK_TEST_MAIN(TestServiceRecords)
#include "tst_servicerecords.moc"
