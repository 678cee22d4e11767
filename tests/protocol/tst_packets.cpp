// The account and system-message packets: ids, option bits, request keys, reply reading.
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <functional>
#include <memory>

using PacketFactory = std::function<CWQPtclBase*()>;
// Lets the factory type travel inside a QVariant, which is how QTest::addColumn, the row stream
// and QFETCH carry it. The macro has to stand at global scope and before the first use in
// commandsAndRequests_data.
Q_DECLARE_METATYPE(PacketFactory)

namespace {

// Rows hold a way to build the packet, not a packet, so commandsAndRequests creates a fresh one
// per row and owns it alone. The T* that the lambda returns is converted to CWQPtclBase* by the
// std::function.
template <class T> PacketFactory make()
{
    return [] { return new T; };
}

// Gives the keys that belong to the packet itself, by building the request and taking out the
// three session keys shared by requests. removeAll does nothing for a key that is not there, so
// this comparison does not tell whether the three were present.
QStringList keysOf(CWQPtclBase* packet)
{
    QStringList keys = packet->buildRequest().keys();
    for (const char* base : { "orgId", "recordDomain", "sessionId" })
        keys.removeAll(QLatin1String(base));
    // List comparison depends on order, so both sides are sorted: this one here, the expected one
    // in the row lambda.
    keys.sort();
    return keys;
}

} // namespace

// The table test pins id, action, flags and body keys for a newly built packet of each kind. The
// other slots feed replies or pushes through parseResponse and look at the fields, or at the
// acknowledgement that buildRequest gives afterwards. A new packet needs a row in
// commandsAndRequests_data, and a slot of its own only when its reply has rules worth holding.
class TestPackets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        // Set after load, so the fixture's key is the one in force. It must be the fixture's,
        // because initSeqTravelsUnderRsa opens the sealed seed with the demo server's data.
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
    }

    void commandsAndRequests_data()
    {
        QTest::addColumn<PacketFactory>("factory");
        // The types named here must be exactly those streamed by the row lambda and fetched by
        // QFETCH; Qt Test does not convert between, say, int and quint32.
        QTest::addColumn<quint32>("command");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("keys");
        const QString ci = QStringLiteral("clientInfo");
        // Flags are compared whole, so a bit too many fails a row just as a missing one does.
        // GetRandom, for instance, must have e | r and nothing else.
        const int e = CWQPtclBase::MayEncrypt, r = CWQPtclBase::ResendOnTimeout,
                  q = CWQPtclBase::NoQueueExpiry, d = CWQPtclBase::DropOnReconnect;
        // The typed parameters turn plain literals into the column types: 7101 is an int until it
        // becomes the quint32 that the command column demands.
        auto row = [](const char* name, PacketFactory f, quint32 c, int a, int fl, QStringList k) {
            k.sort();
            QTest::newRow(name) << f << c << a << fl << k;
        };
        row("GetRandom", make<CWQPtclGetRandom>(), 7101, 1, e | r, { ci, "loginName" });
        // The only row without MayEncrypt. Its one own key, initSeq, is sealed under the RSA key
        // instead, as initSeqTravelsUnderRsa shows.
        row("InitConnection", make<CWQPtclInitConnection>(), 7108, 1, d, { "initSeq" });
        row("SendCheckCodeSMS", make<CWQPtclSendCheckCodeSMS>(), 1001101, 1, e,
            { "mobile", "clientNativeId", ci });
        row("BindClientWithCheckCode", make<CWQPtclBindClientWithCheckCode>(), 1001102, 1, e,
            { "mobile", "checkCode", "clientNativeId", ci });
        row("LoginWithToken", make<CWQPtclLoginWithToken>(), 3106, 1, e | r,
            { ci, "loginName", "allowPush", "random", "timestamp", "authToken", "isSecLogin",
                "serverIdentity" });
        row("Logout", make<CWQPtclLogout>(), 3103, 1, e, { ci });
        row("ResetPassword", make<CWQPtclResetPassword>(), 1110, 1, e, { "oldPassword", "newPassword" });
        row("Reconnect", make<CWQPtclReconnect>(), 3102, 1, e | d,
            { ci, "random", "timestamp", "authToken" });
        row("GetSSOToken", make<CWQPtclGetSSOToken>(), 3107, 1, e, { ci, "loginName" });
        row("GetQRCode", make<CWQPtclGetQRCode>(), 1002101, 1, e, { ci, "lastQRCode", "operationType" });
        row("LoginWithQRCode", make<CWQPtclLoginWithQRCode>(), 3109, 1, e | r,
            { ci, "loginQRCode", "allowPush" });
        row("GetCertByAccount", make<CWQPtclGetCertByAccount>(), 1113, 1, e, { ci, "account", "password" });
        // An empty list means that nothing is left once the three session keys are taken out.
        row("QueryMappingManager", make<CWQPtclQueryMappingManager>(), 14141, 1, e, {});
        row("IsMobileRegistered", make<CWQPtclIsMobileRegistered>(), 1104, 1, e,
            { ci, "mobile", "serverIdentity" });
        row("QueryRealServerList", make<CWQPtclQueryRealServerList>(), 1001103, 1, e | r | q,
            { "secretMobile", "clientNativeId", ci });
        // In the rows with action 2 the server speaks first, so buildRequest yields the
        // acknowledgement of a push. That is why their keys are the same pair, stateCode and
        // stateDesc.
        row("NotifyBatchSynch", make<CWQPtclNotifyBatchSynch>(), 4201, 2, e, { "stateCode", "stateDesc" });
        row("NotifyQRCodeStatusChanged", make<CWQPtclNotifyQRCodeStatusChanged>(), 1002201, 2, e,
            { "stateCode", "stateDesc" });
        row("NotifyClientLoginWithQRCode", make<CWQPtclNotifyClientLoginWithQRCode>(), 1002202, 2, e,
            { "stateCode", "stateDesc" });
        row("NotifySelfOnlineStatus", make<CWQPtclNotifySelfOnlineStatus>(), 3201, 2, e,
            { "stateCode", "stateDesc" });
        row("NotifyForceLogout", make<CWQPtclNotifyForceLogout>(), 3203, 2, e, { "stateCode", "stateDesc" });
        row("QueryPreSystemMessage", make<CKLPtclQueryPreSystemMessage>(), 6103, 1, e,
            { "sysMessageId", "count" });
        row("SystemMessage", make<CKLPtclSystemMessage>(), 6201, 2, e, { "stateCode", "stateDesc" });
    }
    void commandsAndRequests()
    {
        QFETCH(PacketFactory, factory);
        QFETCH(quint32, command);
        QFETCH(int, action);
        QFETCH(int, flags);
        QFETCH(QStringList, keys);
        // The factory runs here, so no row sees state left by another, and the packet is freed
        // even when a QCOMPARE below returns early.
        std::unique_ptr<CWQPtclBase> packet(factory());
        QCOMPARE(packet->header.ptclType, command);
        // QCOMPARE wants the same type on both sides, hence the casts to the int of the columns.
        QCOMPARE(int(packet->header.msgAction), action);
        QCOMPARE(int(packet->ptclFlags), flags);
        QCOMPARE(keysOf(packet.get()), keys);
    }

    // Parses a push and then builds the request from the same object, since the answer to a push
    // depends on what the object kept.
    void zeroAndEchoAcknowledgements()
    {
        // Account pushes answer 0 whatever they carried; the system-message push echoes.
        CWQPtclNotifyForceLogout logout;
        // The values differ from the defaults on purpose: with 9 and "bye" going in, a packet that
        // echoed them could not pass for one that answers 0 and an empty text.
        logout.parseResponse(
            { { QStringLiteral("stateCode"), 9 }, { QStringLiteral("stateDesc"), QStringLiteral("bye") } });
        QCOMPARE(logout.buildRequest().value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(logout.buildRequest().value(QStringLiteral("stateDesc")).toString(), QString());
        CKLPtclSystemMessage push;
        push.parseResponse(
            { { QStringLiteral("stateCode"), 9 }, { QStringLiteral("stateDesc"), QStringLiteral("x") } });
        QCOMPARE(push.buildRequest().value(QStringLiteral("stateCode")).toInt(), 9);
        CKLPtclSystemMessage bare;
        // An empty body must leave the echoing packet with 0 and an empty text. toInt also gives 0
        // for a missing key; that both keys are written is held by the SystemMessage row of the
        // table.
        bare.parseResponse({});
        QCOMPARE(bare.buildRequest().value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(bare.buildRequest().value(QStringLiteral("stateDesc")).toString(), QString());
    }

    // Hands one failed body to three packets. The token and the server list must be ignored, while
    // GetRandom takes its two values whatever the state code says.
    void repliesReadOnlyOnSuccessWhereSaid()
    {
        const QVariantMap failed { { QStringLiteral("stateCode"), 4 },
            { QStringLiteral("ssoToken"), QStringLiteral("t") }, { QStringLiteral("validityPeriod"), 60 },
            { QStringLiteral("random"), QStringLiteral("r") },
            { QStringLiteral("svalue"), QStringLiteral("s") },
            { QStringLiteral("serverList"), QVariantList { QVariantMap {} } } };
        CWQPtclGetSSOToken sso;
        sso.parseResponse(failed);
        QVERIFY(sso.ssoToken.isEmpty());
        QCOMPARE(sso.validityPeriod, 0);
        CWQPtclGetRandom random;
        random.parseResponse(failed);
        QCOMPARE(random.random, QStringLiteral("r"));
        QCOMPARE(random.svalue, QStringLiteral("s"));
        CWQPtclQueryRealServerList servers;
        servers.parseResponse(failed);
        QVERIFY(servers.serverList.isEmpty());
        // Only stateCode changes from 4 to 0, so whatever is read now and was not before is due to
        // that alone.
        QVariantMap ok = failed;
        ok.insert(QStringLiteral("stateCode"), 0);
        servers.parseResponse(ok);
        // The list holds one empty map, and it still counts as an entry.
        QCOMPARE(servers.serverList.size(), 1);
        sso.parseResponse(ok);
        QCOMPARE(sso.validityPeriod, 60);
    }

    // The login packet reads its fields even though stateCode is 3. The user id is the largest
    // unsigned 64-bit value, 2^64 - 1, so a detour through a signed integer or a double would
    // alter it and fail the comparison.
    void loginReplyFillsTheSession()
    {
        CWQPtclLoginWithToken login;
        login.parseResponse(
            { { QStringLiteral("stateCode"), 3 }, { QStringLiteral("userId"), 18446744073709551615ull },
                { QStringLiteral("userUniId"), QStringLiteral("u@d") },
                { QStringLiteral("sessionId"), QStringLiteral("sid") },
                { QStringLiteral("contactSynchFlag"), 1 } });
        QCOMPARE(login.userId, 18446744073709551615ull);
        QCOMPARE(login.sessionId, QStringLiteral("sid"));
        QCOMPARE(login.contactSynchFlag, 1);
    }

    // Follows the seed the whole way: the packet seals it under the public key, and the demo
    // server opens it and must get the same text back.
    void initSeqTravelsUnderRsa()
    {
        CWQPtclInitConnection init;
        init.initSeq = QStringLiteral("seed-text");
        const QString sealed = init.buildRequest().value(QStringLiteral("initSeq")).toString();
        // 172 characters is what 128 bytes take in Base64: 43 groups of four, the last one padded.
        QCOMPARE(sealed.size(), 172);
        CWQLocalServerData data;
        QString error;
        QVERIFY(data.load(LocalServerFixture::demoDataPath(), &error));
        CWQLocalServer server(data);
        QString seed;
        QVERIFY(server.openSeed(sealed, &seed));
        QCOMPARE(seed, QStringLiteral("seed-text"));
    }

    void systemMessageLists_data()
    {
        // Held as a QVariant so that a row can also say "no list at all": an invalid QVariant
        // makes the test leave the key out of the body.
        QTest::addColumn<QVariant>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstMessage");
        QTest::newRow("missing") << QVariant() << 0 << QString();
        // The second map lacks type and createTime, so a partial entry must still be counted. The
        // createTime of the first does not fit in 32 bits.
        QTest::newRow("two") << QVariant(QVariantList {
            QVariantMap { { "id", 5 }, { "type", 2 }, { "message", "a" }, { "createTime", 1767225600000LL } },
            QVariantMap { { "id", 6 }, { "message", "b" } } })
                             << 2 << "a";
        // A bare 7 in the list still yields one entry, with an empty message, so the count follows
        // the list and not the number of usable maps.
        QTest::newRow("element not a map") << QVariant(QVariantList { 7 }) << 1 << QString();
    }
    // Sends the same list through both packets that read one. The query takes it from
    // sysMessageList and the push from sysMessages, and both must come to the same count and first
    // message.
    void systemMessageLists()
    {
        QFETCH(QVariant, list);
        QFETCH(int, count);
        QFETCH(QString, firstMessage);
        CKLPtclQueryPreSystemMessage query;
        QVariantMap reply { { QStringLiteral("stateCode"), 0 } };
        if (list.isValid())
            reply.insert(QStringLiteral("sysMessageList"), list);
        query.parseResponse(reply);
        QCOMPARE(query.sysMessageList.size(), count);
        CKLPtclSystemMessage push;
        QVariantMap pushed;
        if (list.isValid())
            pushed.insert(QStringLiteral("sysMessages"), list);
        push.parseResponse(pushed);
        QCOMPARE(push.sysMessages.size(), count);
        // first() must not be called on an empty list, which is what the "missing" row gives.
        if (count) {
            QCOMPARE(query.sysMessageList.first()->message, firstMessage);
            QCOMPARE(push.sysMessages.first()->message, firstMessage);
        }
        // Picks out the "two" row, the only one whose first entry carries an id, a type and a
        // time.
        if (count == 2) {
            QCOMPARE(query.sysMessageList.first()->id, 5);
            QCOMPARE(query.sysMessageList.first()->type, 2);
            QCOMPARE(query.sysMessageList.first()->createTime, 1767225600000LL);
        }
    }
};

VK_TEST_MAIN(TestPackets)
#include "tst_packets.moc"
