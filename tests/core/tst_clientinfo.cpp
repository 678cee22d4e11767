/*
 * Checks the client description record: the defaults it is built with, and its passage through a
 * QVariantMap with toMap() and fromMap(). Reading a map replaces the fields even where keys are
 * absent, with the platform model as the exception, since it is written to the map but not read
 * back.
 */
#include "core/CWQClientInfo.h"
#include "support/VkTest.h"

class TestClientInfo : public QObject {
    Q_OBJECT

private slots:
    void freshRecord()
    {
        const CWQClientInfo info;
        QVERIFY(info.clientNativeId.startsWith(QLatin1String("PCWIN_")));
        // The prefix takes 6 characters, which leaves 32 for the part that differs from record to
        // record, as the last check shows.
        QCOMPARE(info.clientNativeId.size(), 38);
        QCOMPARE(info.clientType, 3);
        QCOMPARE(info.osName, QStringLiteral("Windows PC"));
        QVERIFY(!info.osVersion.isEmpty());
        QCOMPARE(info.platformVendor, QStringLiteral("Microsoft"));
        QCOMPARE(info.platformModel, QStringLiteral("Windows PC"));
        QCOMPARE(info.compressType, 0);
        QCOMPARE(info.locale, QStringLiteral("zh_CN"));
        QVERIFY(info.clientNativeId != CWQClientInfo().clientNativeId);
    }

    void mapHasThirteenKeys()
    {
        const QVariantMap map = CWQClientInfo().toMap();
        QCOMPARE(map.size(), 13);
        // The types matter as well as the keys: clientType must stay a number in the map and not
        // become text.
        QCOMPARE(map.value(QStringLiteral("clientType")).type(), QVariant::Int);
        QCOMPARE(map.value(QStringLiteral("osVersion")).type(), QVariant::String);
        QCOMPARE(map.value(QStringLiteral("platformModel")).toString(), QStringLiteral("Windows PC"));
    }

    void roundTrip()
    {
        CWQClientInfo info;
        info.screenWidth = 1920;
        info.screenHeight = 1080;
        info.versionMajor = QStringLiteral("3.9.7");
        info.versionMin = 503908;
        info.compressType = 3;
        // The target starts with an id of its own and the default sizes, so these have to be
        // overwritten by the map.
        CWQClientInfo back;
        back.fromMap(info.toMap());
        QCOMPARE(back, info);
    }

    void emptyMapKeepsOnlyTheModel()
    {
        CWQClientInfo info;
        info.fromMap(QVariantMap());
        QVERIFY(info.clientNativeId.isEmpty());
        QVERIFY(info.osName.isEmpty());
        QVERIFY(info.locale.isEmpty());
        // A missing number becomes 0, not the default 3 the record was built with.
        QCOMPARE(info.clientType, 0);
        QCOMPARE(info.platformModel, QStringLiteral("Windows PC"));
    }

    void modelIsNotRead()
    {
        QVariantMap map = CWQClientInfo().toMap();
        map.insert(QStringLiteral("platformModel"), QStringLiteral("other"));
        CWQClientInfo info;
        info.fromMap(map);
        QCOMPARE(info.platformModel, QStringLiteral("Windows PC"));
    }
};

VK_TEST_MAIN(TestClientInfo)
#include "tst_clientinfo.moc"
