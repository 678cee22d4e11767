/*
 * Pins down the server record: the platform id derived from identity and organisation, the choice
 * of the web address, and the way both pass through the map form. The id is computed on first use
 * and then kept, so a test sets the identity and organisation before it asks for the id. The
 * server attributes form a nested record with their own reader, which is tested alone for the
 * address rules and as part of the whole record for the round trip.
 */
#include "records/CWQModelRealServerInfo.h"
#include "support/VkTest.h"

class TestServerInfo : public QObject {
    Q_OBJECT
private slots:
    // The identifier names the platform's database files: these values must never change.
    void platIdVectors_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<quint64>("orgId");
        QTest::addColumn<quint64>("platId");
        QTest::newRow("abc@1") << "abc" << quint64(1) << quint64(2571559831u);
        // Even an empty identity with organisation 0 has a non-zero id; defaultRecordMap expects
        // the same 84080.
        QTest::newRow("@0") << QString() << quint64(0) << quint64(84080);
        QTest::newRow("plat@42") << "plat" << quint64(42) << quint64(635159639u);
        // narrowingAndSignedness reaches this vector again by reading an organisation of -1.
        QTest::newRow("all-ones org") << "srv" << ~quint64(0) << quint64(557977586u);
        QTest::newRow("marker in identity") << "x%2" << quint64(5) << quint64(1137070434u);
        QTest::newRow("non-Latin identity")
            << QString::fromUtf8("中文") << quint64(7) << quint64(3690385355u);
    }
    void platIdVectors()
    {
        QFETCH(QString, identity);
        QFETCH(quint64, orgId);
        QFETCH(quint64, platId);
        // A fresh record for each row, because a computed id would be kept for the next one.
        CWQModelRealServerInfo info;
        info.serverIdentity = identity;
        info.orgId = orgId;
        QCOMPARE(info.getUPlatId(), platId);
        // The getter, the static function and the map must agree on the id, since a difference
        // would point to other database files.
        QCOMPARE(CWQModelRealServerInfo::computePlatId(identity, orgId), platId);
        QCOMPARE(info.toMap().value("uPlatId").toULongLong(), platId);
    }

    // Once computed, the id ignores later changes to its inputs, whether assigned directly or read
    // by fromMap, and a copy takes it along. A record meant for another server must therefore be a
    // new one.
    void platIdIsCachedThroughChangesAndCopies()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = "abc";
        info.orgId = 1;
        QCOMPARE(info.getUPlatId(), quint64(2571559831u));
        info.orgId = 2;
        info.fromMap({ { "serverIdentity", "other" }, { "orgId", 9 } });
        QCOMPARE(info.getUPlatId(), quint64(2571559831u));
        const CWQModelRealServerInfo copy(info);
        QCOMPARE(copy.getUPlatId(), quint64(2571559831u));
    }

    void defaultRecordMap()
    {
        const QVariantMap map = CWQModelRealServerInfo().toMap();
        QCOMPARE(map.value("uPlatId").toULongLong(), quint64(84080));
        QCOMPARE(map.value("serverPort").toInt(), 0);
        QCOMPARE(map.value("userRegistered").toInt(), 0);
        QVERIFY(!map.contains("recordDomain"));
        // With no host and an encrypt type of 0, the computed address is just the scheme.
        QCOMPARE(map.value("serverAttr").toMap().value("vokaraWebServer").toString(), QString("http://"));
    }

    // An encrypt type above 1 selects https and 1 selects http, put in front of the base address.
    // An explicit web server is returned as it is, without a scheme: "w" stays "w".
    void webBaseUrl_data()
    {
        QTest::addColumn<int>("encryptType");
        QTest::addColumn<QString>("webServer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https above 1") << 2 << QString() << "https://host";
        QTest::newRow("http at 1") << 1 << QString() << "http://host";
        QTest::newRow("web server wins") << 2 << "w"
                                         << "w";
    }
    void webBaseUrl()
    {
        QFETCH(int, encryptType);
        QFETCH(QString, webServer);
        QFETCH(QString, expected);
        QVariantMap attr { { "encryptType", encryptType }, { "webBaseUrl", "host" } };
        // An empty column leaves the key out, so these rows also cover a missing web server.
        if (!webServer.isEmpty())
            attr.insert("vokaraWebServer", webServer);
        CWQServerAttr parsed;
        parsed.serverAttrFromMap(attr);
        QCOMPARE(parsed.getWebBaseUrl(), expected);
    }

    void narrowingAndSignedness()
    {
        CWQModelRealServerInfo info;
        info.fromMap({ { "serverPort", 70000 }, { "orgId", -1 }, { "serverIdentity", "srv" } });
        // The port keeps its low 16 bits: 70000 - 65536 = 4464. The organisation is unsigned, so
        // -1 turns into the value with all 64 bits set.
        QCOMPARE(info.serverPort, quint16(4464));
        QCOMPARE(info.orgId, ~quint64(0));
        QCOMPARE(info.toMap().value("orgId").toULongLong(), ~quint64(0));
        QCOMPARE(info.getUPlatId(), quint64(557977586u));
    }

    // A copy through the map keeps every field, the service addresses included.
    void roundTripKeepsEverything()
    {
        CWQModelRealServerInfo info;
        info.recordDomain = "dom";
        info.serverIdentity = "id1";
        info.vokaraDomain = "vk.dom";
        info.orgId = 77;
        info.orgName = "Org";
        info.userRegistered = 1;
        info.serverName = "Server";
        info.serverIp = "10.0.0.1";
        info.serverPort = 6000;
        CWQServerAttr& a = info.serverAttr;
        a.virtualOrganization = 1;
        a.advanceSelect = 2;
        a.EnableYunpanBase = 3;
        a.EnableKnowledgeBase = 4;
        a.encryptType = 2;
        a.clientWorkbenchVersion = 5;
        a.webBaseUrl = "web";
        a.yunpanBaseUrl = "yb";
        a.knowledgeBaseUrl = "kb";
        a.publicPlatformBaseUrl = "pb";
        a.yunpanServer = "ys";
        a.knowledgeBaseServer = "ks";
        // Set explicitly, because toMap would otherwise write the address computed from the
        // encrypt type and the base address.
        a.vokaraWebServer = "https://vw";
        a.openApiServer = "oa";
        a.publicPlatFormServer = "ps";
        a.downloadServer = "ds";
        a.resDownloadServer = "rds";
        a.statUrl = "su";
        a.pemtowareServer = "pw";

        CWQModelRealServerInfo back;
        back.fromMap(info.toMap());
        // Comparing whole maps covers the written fields at once, but a key that toMap left out
        // would go unnoticed. The checks below therefore look at some fields directly.
        QCOMPARE(back.toMap(), info.toMap());
        QCOMPARE(back.serverAttr.resDownloadServer, QString("rds"));
        QCOMPARE(back.serverAttr.EnableKnowledgeBase, 4);
        QCOMPARE(back.getVokaraDomain(), QString("vk.dom"));
        QCOMPARE(back.getUPlatId(), info.getUPlatId());
    }

    // toMap writes the computed address under the key of the explicit one. After a round trip it
    // counts as explicit and wins, so a later change of the base address or encrypt type no longer
    // affects it.
    void computedWebAddressIsStored()
    {
        CWQModelRealServerInfo info;
        info.serverAttr.encryptType = 2;
        info.serverAttr.webBaseUrl = "host";
        CWQModelRealServerInfo back;
        back.fromMap(info.toMap());
        QCOMPARE(back.serverAttr.vokaraWebServer, QString("https://host"));
    }

    void missingKeysReset()
    {
        CWQModelRealServerInfo info;
        info.serverIp = "x";
        info.serverPort = 5;
        info.serverAttr.statUrl = "s";
        // The nested attributes are missing as a whole here, and they are still reset.
        info.fromMap({});
        QVERIFY(info.serverIp.isEmpty());
        QCOMPARE(info.serverPort, quint16(0));
        QVERIFY(info.serverAttr.statUrl.isEmpty());
    }
};

VK_TEST_MAIN(TestServerInfo)
#include "tst_serverinfo.moc"
