// The registry: modules in their order with their table objects, the sync-type table, the
// platform directory with its pre-login platforms, getters of absent platforms.
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQProtocolLink.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQBaseDB.h"
#include "store/CWQStoreLookupImpl.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QDeadlineTimer>
#include <QRunnable>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <atomic>

// Exercises the registry that CWQServiceStartup::install() sets up: the fifteen modules, their
// sync types, the platform directory and the interfaces through which lower layers read it. The
// tests share the process-wide CWQBuilder, so cleanup() tears it down and installs it again after
// each one, and no platform or password carries over. Tests that call destroy() themselves
// therefore have it called a second time in cleanup(). Two tests bring in a second thread, to
// check that shut-down and account removal wait for work in progress.
class TestBuilder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CWQServiceStartup::install(); }
    void cleanup()
    {
        CWQBuilder::destroy();
        CWQServiceStartup::install();
    }

    // A pooled task still running when shut-down begins finds the registry whole until it ends.
    void destroyWaitsForPooledTasks()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        QSemaphore started;
        std::atomic<bool> ended { false };
        std::atomic<int> modulesSeen { 0 };
        // The lambda holds this function's locals by reference, so they must outlive the task; the
        // wait inside destroy() is what provides that.
        QThreadPool::globalInstance()->start(QRunnable::create([&] {
            started.release();
            const QDeadlineTimer limit(VkTest::kWaitLimitMs);
            // Spinning until the quit status is set puts the module count below after the start of
            // shut-down, which is the moment under test. The deadline keeps a flag that never
            // comes from hanging the run.
            while (!builder->isQuitStatus() && !limit.hasExpired())
                QThread::yieldCurrentThread();
            modulesSeen = builder->getModuleList().size();
            ended = true;
        }));
        // Ensures the task is running, not merely queued, before shut-down begins.
        started.acquire();
        CWQBuilder::destroy();
        // Nothing here waits for the task, so the flag can be relied on to be set only if
        // destroy() returned after the task had ended.
        QVERIFY(ended);
        QCOMPARE(modulesSeen.load(), 15);
    }

    void modulesInAscendingIdWithTheirTables()
    {
        const QList<CWQModuleReqBase*> modules = CWQBuilder::instance()->getModuleList();
        QCOMPARE(modules.size(), 15);
        // Position i in both arrays stands for module id i + 1: index 1 is CWQModuleReqConvGroup,
        // found under id 2, with CKLConvGroupDB as its table.
        const char* const classes[] = { "CWQModuleReqAccount", "CWQModuleReqConvGroup", "CWQModuleReqOrg",
            "CWQModuleReqUserMessage", "CWQModuleReqSysMessage", "CWQModuleReqDocument",
            "CWQModuleReqFavorite", "CWQModuleReqActivity", "CWQModuleReqSysSettings", "CWQModuleReqLibBase",
            "CWQModuleReqChatList", "CWQModuleReqResource", "CWQModuleReqContact", "CWQModuleReqNotice",
            "CWQModuleReqAudio" };
        // The table class each module creates, "" for the modules without one.
        const char* const tables[] = { "", "CKLConvGroupDB", "CKLOrganizaionDB", "CKLUserMessageDB",
            "CKLSysMessageDB", "CWQCommonDB", "CWQFavoriteDB", "", "", "", "CWQChatListDB", "CWQResourceDB",
            "CWQContactDB", "CWQNoticeDB", "" };
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(modules.at(i)->metaObject()->className(), classes[i]);
            QCOMPARE(CWQBuilder::instance()->getModule(i + 1), modules.at(i));
            CWQBaseDB* table = modules.at(i)->getDB();
            // Checks both directions: a module listed with "" must have no table object, and one
            // listed with a name must have one.
            QCOMPARE(table != nullptr, qstrlen(tables[i]) > 0);
            // className() gives the nearest class that has its own Q_OBJECT, so a table class
            // without the macro reports CWQBaseDB. Its exact name can't be checked that way and is
            // passed over.
            if (table && table->metaObject()->className() != QByteArray("CWQBaseDB"))
                QCOMPARE(table->metaObject()->className(), tables[i]);
        }
        // Valid ids run from 1 to 15; the neighbours on both sides give null rather than a module.
        QVERIFY(!CWQBuilder::instance()->getModule(0));
        QVERIFY(!CWQBuilder::instance()->getModule(16));
    }

    void createDBKeepsTheTableObject()
    {
        // The module already has its table at this point, so the createDB() below is a repeated
        // call and must leave the same object in place.
        CWQModuleReqBase* groups = CWQBuilder::instance()->getModule(WQ::WQMODULE_ID_CONVGROUP);
        CWQBaseDB* table = groups->getDB();
        QSignalSpy gone(table, &QObject::destroyed);
        groups->createDB();
        QCOMPARE(groups->getDB(), table);
        CWQBuilder::destroy();
        QCOMPARE(gone.count(), 1); // deleting the module deleted its table object
    }

    void syncTypeTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("modules");
        // Expected ids are listed in ascending order because the test collects them by counting up
        // from 1; another order would fail the list comparison.
        QTest::newRow("login") << 0 << QList<int> { 2, 3, 4, 10, 11, 13, 14 };
        QTest::newRow("contacts") << 1 << QList<int> { 13 };
        QTest::newRow("type 2") << 2 << QList<int> {};
        QTest::newRow("messages") << 3 << QList<int> { 4 };
        QTest::newRow("own card") << 4 << QList<int> { 3 };
        QTest::newRow("type 5") << 5 << QList<int> {};
        QTest::newRow("groups") << 6 << QList<int> { 2 };
        QTest::newRow("top dialogs") << 7 << QList<int> { 11 };
        QTest::newRow("invitations") << 8 << QList<int> { 13 };
        QTest::newRow("notices") << 9 << QList<int> { 14 };
        QTest::newRow("type 10") << 10 << QList<int> {};
    }
    void syncTypeTable()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, modules);
        QList<int> reacting;
        // Asks about each id, so a module that reacts when it should not fails the row just as a
        // missing one does. For type 8 only id 13 answers, giving { 13 }.
        for (int id = 1; id <= 15; ++id) {
            if (CWQModuleReqBase::reactsToSync(id, type))
                reacting.append(id);
        }
        QCOMPARE(reacting, modules);
    }

    void createPlatFindsTheSameAccount()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("srv-a");
        info.orgId = 77;
        info.orgName = QStringLiteral("first");
        CWQBuilder* builder = CWQBuilder::instance();
        CWQUniPlatManager* first = builder->createPlat(info);
        // Only the name changes; server identity and organisation id stay the same, and the second
        // call must find the existing platform by them.
        info.orgName = QStringLiteral("second");
        CWQUniPlatManager* again = builder->createPlat(info);
        QCOMPARE(again, first);
        QCOMPARE(first->serverInfo().orgName, QStringLiteral("second")); // init ran again
        QCOMPARE(builder->getUniPlatManager(info.getUPlatId()), first);
        QCOMPARE(builder->getOrgId(info.getUPlatId()), quint64(77));
        // Two createPlat() calls for one account leave a single entry.
        QCOMPARE(builder->getRealPlatManagers(), QList<CWQUniPlatManager*> { first });
    }

    // A server list's reply initialises its accounts on a one-shot connection's thread while the
    // application's thread removes accounts and deletes them: the directory keeps each platform
    // until its initialisation is done. Many rounds, so that a deletion in the middle of one
    // cannot go unseen.
    void serverListMeetsRemovals()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("srv-race");
        info.orgId = 31;
        CWQBuilder* builder = CWQBuilder::instance();
        std::atomic<bool> done { false };
        QScopedPointer<QThread> worker(QThread::create([&] {
            // Uses the same info and the same second argument as the loop below, so both threads
            // contend for one account.
            while (!done)
                builder->createPlats({ info }, QStringLiteral("13800000031"));
        }));
        worker->start();
        for (int round = 0; round < 2000; ++round) {
            // Gives each round a platform to remove, however far the worker has got.
            builder->createPlat(info, QStringLiteral("13800000031"));
            builder->removeAllRealPlat();
            // Deferred deletions normally wait for the event loop, which this loop never returns
            // to. Sending them here makes them happen within the round, while the worker is still
            // initialising.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The worker has to be finished before the last removal, or it could add the account again
        // afterwards.
        done = true;
        QVERIFY(worker->wait(VkTest::kWaitLimitMs));
        // The worker may have created the platform once more after the final round's removal.
        builder->removeAllRealPlat();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(CWQUniPlatManager::livingPlatforms().isEmpty());
    }

    void preLoginPlatformsAreNoRealAccounts()
    {
        // Address and port are set before the platform is created, so that its connection attempt
        // stays on this machine.
        CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
        CWQSettingsGlobal::instance()->setServerPort(VkTest::freePort(), false);
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createQRCodePlat();
        const quint64 qr = CWQBuilder::qrCodePlatId();
        QCOMPARE(builder->getCurrentUPlatId(), qr);
        QVERIFY(builder->getUniPlatManager(qr));
        QCOMPARE(builder->getOrgId(qr), quint64(WQ::WQORGID_QRCODE));
        QVERIFY(builder->getRealPlatManagers().isEmpty()); // even while it is current
        // Nothing listens on its port: it is trying, or has given up for now, never connected.
        QVERIFY(builder->getNetStatus(qr) != WQ::WQNetConnected);

        // The spy is attached before the removal, since the directory no longer hands out the
        // pointer afterwards. Leaving the directory is immediate, while the deletion comes later
        // and needs the event processing in wait().
        QSignalSpy gone(builder->getUniPlatManager(qr), &QObject::destroyed);
        builder->removeQRCodePlat();
        QVERIFY(!builder->getUniPlatManager(qr));
        QVERIFY(gone.wait(10000)); // its threads ended, then it deleted itself
        builder->createQRCodePlat();
        QVERIFY(builder->getUniPlatManager(qr)); // the kept key takes a new platform
        QVERIFY(builder->getRealPlatManagers().isEmpty());
    }

    void absentPlatformGivesDefaults()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        // No platform is created in this test, so this id is unknown to the directory.
        const quint64 none = 123456;
        QCOMPARE(builder->getOrgId(none), quint64(0));
        QCOMPARE(builder->getRecordDomain(none), QString());
        QCOMPARE(builder->getUserStatus(none), WQ::WQUserOffline);
        QCOMPARE(builder->getNetStatus(none), WQ::WQNetUnconnect);
        QCOMPARE(builder->getSyncCount(none), 0);
        QCOMPARE(builder->getPassword(none), QString());
        QVERIFY(!builder->getDBUIThread(none));
        QVERIFY(!builder->getPlatSettings(none));
        QVERIFY(!builder->isNewInstall(none));
        // For an unknown id the setters have nothing to write to and must simply return.
        builder->setPassword(none, QStringLiteral("x"));
        builder->setUserStatus(none, WQ::WQUserOnline);
        builder->syncCountInc(none);
        // A result map without a "success" entry would also read as false here.
        QVERIFY(!builder->executeSql(none, QStringLiteral("select 1")).toMap().value("success").toBool());
    }

    void nullPacketsAreNobodysAndNoCurrentPlatformSendsNothing()
    {
        for (CWQModuleReqBase* module : CWQBuilder::instance()->getModuleList())
            QVERIFY(!module->handleResponse(nullptr, QByteArray()));
        NotifySpy notified(&CWQNotifyCenter::notifyRefresh);
        auto* settings = CWQBuilder::instance()->module<CWQModuleReqSysSettings>();
        settings->queryUpdatePackage(QStringLiteral("reqTagMainTab"));
        settings->submitFeedback(QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("text"));
        // Delivers notifications still queued for this thread, which would otherwise be missed by
        // the count.
        QCoreApplication::processEvents();
        QCOMPARE(notified.count(), 0);
    }

    void seamsAnswerFromTheRegistry()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("srv-c");
        info.orgId = 9;
        info.vokaraDomain = QStringLiteral("c.domain");
        info.serverIp = QStringLiteral("10.0.0.9");
        info.serverPort = 4321;
        info.serverAttr.encryptType = 2;
        const quint64 id = CWQBuilder::instance()->createPlat(info)->uPlatId();
        const CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
        QVERIFY(directory->hasPlatform(id));
        QCOMPARE(directory->getRecordDomain(id), QStringLiteral("c.domain"));
        QCOMPARE(directory->getServerAddress(id), QStringLiteral("10.0.0.9"));
        QCOMPARE(directory->getServerPort(id), quint16(4321));
        QCOMPARE(directory->getEncryptType(id), 2);
        // The key is not an independent value: it is the MD5 of the platform's initial sequence,
        // so both sides must come from the same platform.
        QCOMPARE(directory->getCryptKey(id), CWQCommon::md5(directory->getInitSeq(id)));
        QVERIFY(directory->isPasswordLoginPlatform(CWQBuilder::passwordPlatId()));
        // The cast to the base class gives both sides one type, as QCOMPARE requires; what is
        // compared is the address.
        QCOMPARE(CWQStoreLookup::instance(), static_cast<CWQStoreLookup*>(CWQStoreLookupImpl::instance()));
        QCOMPARE(CWQProtocolLink::instance()->packetHandlers().size(), 15);
        // Without the platform's local-query thread a queued read is refused.
        QVERIFY(!directory->queueLocalQuery(id, CWQRunFunctionTask([] {})));
        // Shut-down must also withdraw what the lower layers see. The directory is fetched anew
        // below instead of using the pointer obtained before destroy().
        CWQBuilder::destroy();
        QVERIFY(!CWQPlatformDirectory::instance()->hasPlatform(id));
        QVERIFY(CWQProtocolLink::instance()->packetHandlers().isEmpty());
    }

    void passwordKeptInTheServerForm()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("srv-b");
        info.orgId = 5;
        CWQBuilder* builder = CWQBuilder::instance();
        const quint64 id = builder->createPlat(info)->uPlatId();
        // An empty password stays empty instead of becoming the hash of an empty string.
        builder->setPassword(id, QString());
        QCOMPARE(builder->getPassword(id), QString());
        builder->setPassword(id, QStringLiteral("secret"));
        // Base64 of MD5(MD5(MD5("secret"))).
        QByteArray digest = QByteArray("secret");
        // Each round hashes the raw 16 bytes of the previous digest, not their hex text. Base64
        // turns the last 16 bytes into 24 characters, the form getPassword() returns.
        for (int i = 0; i < 3; ++i)
            digest = QCryptographicHash::hash(digest, QCryptographicHash::Md5);
        QCOMPARE(builder->getPassword(id), QString::fromLatin1(digest.toBase64()));
        // The kept form handed back (the sign-in page's field) is not hashed again.
        builder->setPassword(id, builder->getPassword(id));
        QCOMPARE(builder->getPassword(id), QString::fromLatin1(digest.toBase64()));
    }
};

// The test class with its Q_OBJECT is declared in a .cpp file, so the generated moc code has to be
// included after it.
VK_TEST_MAIN(TestBuilder)
#include "tst_builder.moc"
