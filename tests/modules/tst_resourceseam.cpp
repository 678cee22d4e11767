// Transfers through a platform against the local server, with the resource rows in the
// platform's own database (the store adapter the service layer installs), and the queue
// starting a waiting transfer when a finish report carries no task.
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQWebFetch.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceGetTask.h"
#include "protocol/resource/CWQResourcePostTask.h"
#include "protocol/resource/CWQResourceQueue.h"
#include "protocol/resource/CWQResourceStore.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQResourceDB.h"
#include "support/PlayedHost.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QTemporaryDir>

namespace {

// Each test gets a new local server and a platform bound to it, built by init() in a fixed order:
// server, services, platform, database, session. Transfers then run in the background and report
// through the notify centre. A queued lambda set up in init() stands between those reports and the
// tests: it notes the final status of each resource in m_finished and gives the task back to the
// platform. The transfer tests wait on m_finished and then look at the stored rows or the queue.
const quint64 kPlat = 8101;
const QByteArray kSessionKey = "0123456789abcdef";

// write() gives the count of bytes taken or -1, so a short write fails as surely as a file that
// does not open.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An unreadable file and an empty one both give an empty array; a caller comparing with non-empty
// data fails on either.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestResourceSeam : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800138000"));
    }
    void init()
    {
        CWQLocalServerData data;
        data.rsaPrivateKeyPath
            = VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa.pem"));
        m_server = std::make_unique<CWQLocalServer>(data);
        // Port 0 asks the system for a free port, so the real number is read back with port() for
        // the platform's record below.
        QVERIFY(m_server->listen(0));
        CWQServiceStartup::install();
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("local");
        info.orgId = 9;
        info.uPlatId = kPlat;
        info.serverIp = QStringLiteral("127.0.0.1");
        info.serverPort = m_server->port();
        m_platform = CWQBuilder::instance()->createPlat(info);
        CWQBuilder::instance()->initDB(kPlat); // the database with every module's tables
        // The same session has to exist on both sides: the server makes it for this mobile and
        // key, and the platform gets the returned id and the same key.
        m_platform->setSessionId(m_server->createSession(QStringLiteral("13800138000"), kSessionKey));
        m_platform->setSessionKey(kSessionKey);
        // Qt Test runs all tests on one object, so results of the test before would otherwise end
        // a wait too early.
        m_finished.clear();
        // Played by the test in place of the resource module, whose own handling is set aside.
        disconnect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource,
            CWQBuilder::instance()->module<CWQModuleReqResource>(), nullptr);
        // The resource module's part: a final report hands the task back to the platform.
        m_module = connect(
            CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
            [this](qulonglong, const QString& resId, int status, const QVariantMap& map) {
                // A missing entry reads as 0, which marks a report without a task, such as one
                // about progress; it is ignored.
                const quint64 taskId = map.value(QStringLiteral("reqTask")).toULongLong();
                if (taskId == 0)
                    return;
                CWQResourceTaskBase* task = m_platform->resDownloadTask(taskId);
                // A failed check leaves only this lambda. The test is marked as failed, but its
                // own wait goes on until the time limit.
                QVERIFY(task);
                // A task to be kept goes into the queue again and is not noted, so a test sees its
                // resource as finished only after a later final report.
                if (map.value(QStringLiteral("reqKeep")).toBool()) {
                    m_platform->addResDownload(task, false);
                    return;
                }
                // Noted before the hand-back, because the size test below counts this entry: size
                // 1 means the first final report. A second report for the same id replaces the
                // status and leaves the size as it was.
                m_finished.insert(resId, status);
                // The first report passes no task: the queue must still go on.
                m_platform->onResDownloadFinished(m_finished.size() == 1 && m_nullFirst ? nullptr : task);
            },
            Qt::QueuedConnection);
    }
    void cleanup()
    {
        // The lambda goes first, so that no late report makes it use m_platform while the builder
        // is being destroyed; the server the platform talks to goes last.
        disconnect(m_module);
        CWQBuilder::destroy();
        m_server.reset();
    }

    void uploadAndDownloadUseThePlatformsRows()
    {
        m_nullFirst = false;
        const QByteArray data(70000, 'r');
        const QString source = m_dir.filePath(QStringLiteral("a.bin"));
        QVERIFY(writeFile(source, data));
        m_platform->addResDownload(postTask(QStringLiteral("res-a"), source, data.size()), false);
        QVERIFY(VkTest::waitUntil([&] { return m_finished.contains(QStringLiteral("res-a")); }, 15000));
        QCOMPARE(m_finished.value(QStringLiteral("res-a")), 0);
        // The finished upload's record is in the platform's resource table.
        CWQModelResourceInfo stored;
        // The row is looked up twice, through the store and directly in the database class. Both
        // must find it, which shows that the store writes to the platform's database.
        QVERIFY(CWQResourceStore::instance()->getResource(kPlat, QStringLiteral("res-a"), &stored));
        QCOMPARE(stored.status, 2);
        std::unique_ptr<CWQModelResourceInfo> row(CWQResourceDB::getResource(kPlat, QStringLiteral("res-a")));
        QVERIFY(row);

        const QString folder = m_dir.filePath(QStringLiteral("down"));
        QDir().mkpath(folder);
        auto* get = new CWQResourceGetTask;
        auto* part = new CWQPtclResourceGetPart;
        part->resourceId = QStringLiteral("res-a");
        part->uPlatId = kPlat;
        part->sessionId = m_platform->sessionId();
        get->resPacket = part;
        get->uPlatId = kPlat;
        // A folder, not a file name: the path of the file is taken from the stored record after
        // the download.
        get->localPath = folder;
        // The download uses the id of the upload, whose entry would end the next wait at once.
        m_finished.clear();
        m_platform->addResDownload(get, false);
        QVERIFY(VkTest::waitUntil([&] { return m_finished.contains(QStringLiteral("res-a")); }, 15000));
        QCOMPARE(m_finished.value(QStringLiteral("res-a")), 0);
        CWQModelResourceInfo after;
        QVERIFY(CWQResourceStore::instance()->getResource(kPlat, QStringLiteral("res-a"), &after));
        QCOMPARE(readAll(after.localPath), data);
    }

    void finishWithoutTaskStillStartsTheWaitingOne()
    {
        m_nullFirst = true;
        // One more than the slots, so that all slots are taken and exactly one transfer has to
        // wait.
        const int count = CWQResourceQueue::kSlots + 1;
        for (int i = 0; i < count; ++i) {
            const QString source = m_dir.filePath(QStringLiteral("f%1.bin").arg(i));
            // Size and content differ for each file: i = 0 gives 2000 bytes of 'a', i = 1 gives
            // 2001 bytes of 'b'.
            QVERIFY(writeFile(source, QByteArray(2000 + i, char('a' + i))));
            m_platform->addResDownload(postTask(QStringLiteral("many-%1").arg(i), source, 2000 + i), false);
        }
        // Checked before any wait: the final reports are queued to this thread, so none has been
        // handled yet and no slot has been given back.
        QCOMPARE(m_platform->resourceQueue()->waitingCount(), 1);
        // If the report without a task stopped the queue, the last transfer would never start and
        // this would run into its time limit.
        QVERIFY(VkTest::waitUntil([&] { return m_finished.size() == count; }, 20000));
        for (int status : qAsConst(m_finished))
            QCOMPARE(status, 0);
        QCOMPARE(m_platform->resourceQueue()->waitingCount(), 0);
    }

    // URL pictures of a host that begins its answers and then trickles: the first fetch is let
    // go by the rate bound and the host refused with it; every picture asked for is told as
    // failed, those that waited behind the first on the gate too, so no view waits on for them.
    void urlPicturesOfAFailedHostAreAllTold()
    {
        PlayedHost trickling(PlayedHost::Play::Paced, QByteArray(100000, 'p'), 1);
        QVERIFY(trickling.listen(QHostAddress(QStringLiteral("127.0.0.31"))));
        QStringList failed;
        // Declared after the list the lambda fills, so it is destroyed first and takes the
        // connection with it, also when a check returns early.
        QObject context;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &context,
            [&](qulonglong, const QString& url, int status, const QVariantMap& map) {
                if (status == -1 && map.value(QStringLiteral("isURLImg")).toBool())
                    failed << url;
            });
        QStringList asked;
        for (int i = 0; i < 4; ++i) {
            asked << trickling.url(QStringLiteral("/%1.png").arg(i));
            CWQBuilder::instance()->module<CWQModuleReqResource>()->getHttpResource(kPlat, asked.last());
        }
        QVERIFY(
            VkTest::waitUntil([&] { return failed.size() == asked.size(); }, 4 * CWQWebFetch::kRateGraceMs));
        // The failures may come in any order; the addresses were asked for in sorted order, /0.png
        // to /3.png, so sorting makes the lists comparable.
        failed.sort();
        QCOMPARE(failed, asked);
        // One connection for four pictures: the other three were told as failed without the host
        // being contacted again.
        QCOMPARE(trickling.connections(), 1);
    }

    void adapterWithoutDatabaseKnowsNothing()
    {
        // No platform with the id 424242 is created here, so each of the three store calls on it
        // must answer false.
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("nowhere");
        QVERIFY(!CWQResourceStore::instance()->addResource(424242, record));
        QVERIFY(!CWQResourceStore::instance()->getResource(424242, record.resourceId, &record));
        QVERIFY(
            !CWQResourceStore::instance()->updateCipherKey(424242, record.resourceId, QStringLiteral("k")));
        // With the platform's database: stored, keyed, found.
        QVERIFY(CWQResourceStore::instance()->addResource(kPlat, record));
        QVERIFY(CWQResourceStore::instance()->updateCipherKey(kPlat, record.resourceId, QStringLiteral("k")));
        CWQModelResourceInfo found;
        QVERIFY(CWQResourceStore::instance()->getResource(kPlat, record.resourceId, &found));
        QCOMPARE(found.cipherKey, QStringLiteral("k"));
    }

private:
    // Stores the resource row first and then builds the packet around a copy of the same record,
    // so row and packet agree on id, name and type. The caller hands the new task to the platform.
    CWQResourcePostTask* postTask(const QString& resId, const QString& path, qint64 size)
    {
        CWQModelResourceInfo record;
        record.resourceId = resId;
        record.localPath = path;
        // The size must not be negative, as the cast would turn it into a huge number.
        record.size = quint64(size);
        record.fileName = QFileInfo(path).fileName();
        record.mimeType = QStringLiteral("application/octet-stream");
        CWQResourceStore::instance()->addResource(kPlat, record);
        auto* packet = new CKLPtclResourcePost;
        packet->resourceId = resId;
        packet->fileName = record.fileName;
        packet->mimeType = record.mimeType;
        packet->sessionId = m_platform->sessionId();
        packet->uPlatId = kPlat;
        packet->resourceInfo = record;
        auto* task = new CWQResourcePostTask;
        task->resPacket = packet;
        task->uPlatId = kPlat;
        return task;
    }

    std::unique_ptr<CWQLocalServer> m_server;
    CWQUniPlatManager* m_platform = nullptr;
    // Shared by all tests and removed with the test object, so the tests use different file names.
    QTemporaryDir m_dir;
    // Final status by resource id; 0 is what the tests expect of a good transfer.
    QHash<QString, int> m_finished;
    // init() does not reset it, so a test that transfers sets it before adding its first task.
    bool m_nullFirst = false;
    // Kept because a connection to a lambda can be cut only through its handle or its context
    // object.
    QMetaObject::Connection m_module;
};

VK_TEST_MAIN(TestResourceSeam)
#include "tst_resourceseam.moc"
