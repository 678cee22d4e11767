// Uploads and downloads over resource connections against the local server, on its platform port.
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "protocol/resource/CWQResourceGetTask.h"
#include "protocol/resource/CWQResourceJobs.h"
#include "protocol/resource/CWQResourcePostTask.h"
#include "protocol/resource/CWQResourceQueue.h"
#include "protocol/resource/CWQResourceStore.h"
#include "protocol/resource/CWQResourceThread.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/NotifySpy.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalDemoFiles.h"
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>

namespace {

// The one platform id the directory below knows. The queue, the packets and the store calls use
// the same id, so a task built for another one would find no platform.
constexpr quint64 kPlat = 77;
// Given to the server in createSession and to the connections through getSessionKey. The two
// copies have to agree for a bind to succeed; refusedBindIsNotReused makes them differ on purpose.
const QByteArray kSessionKey = "0123456789abcdef";
// The connection seed, as the server's private key opens it, gives the body key.
const QString kSeed = QStringLiteral("resource-seed");
// Also the part size the tests count with: 2 * kMiB + 5 bytes are expected as three parts, and the
// part positions checked below are multiples of it.
constexpr qint64 kMiB = 1048576;

// Answers the questions a resource connection asks about its platform, from members a test sets
// before it queues a task. Only the two flags are atomic, since one of them changes while a
// transfer is running.
class Directory : public CWQPlatformDirectory {
public:
    // Once gone is set even kPlat is unknown, while the other getters go on answering. This is how
    // a platform looks that left the registry under a running upload.
    bool hasPlatform(quint64 id) const override { return id == kPlat && !gone.load(); }
    QString getServerAddress(quint64) const override { return QStringLiteral("127.0.0.1"); }
    quint16 getServerPort(quint64) const override { return port; }
    int getEncryptType(quint64) const override { return encryptType; }
    int getUserStatus(quint64) const override { return 1; }
    QString getSessionId(quint64) const override { return sessionId; }
    QByteArray getSessionKey(quint64) const override
    {
        // The bind asks for the key last: the platform can leave the registry right after it.
        if (leaveOnBind.load())
            gone.store(true);
        // The call that makes the platform leave still returns the key, so the bind under way can
        // be completed and the transfer goes on without a registered platform.
        return sessionKey;
    }
    // Derived from the same seed that getInitSeq hands out. The server works out its body key from
    // that seed, so the two getters have to keep using one value.
    QByteArray getCryptKey(quint64) const override { return CWQCommon::md5(kSeed); }
    QString getResDownloadServer(quint64) const override { return httpBase; }
    // Not among the values init puts back. A test whose download goes over HTTP sets it to the
    // base address of its own server before it queues the task.
    QString httpBase;
    QString getInitSeq(quint64) const override { return kSeed; }
    QString sessionId;
    quint16 port = 0;
    // The tests use 0 and 3. Requests after the set-up are expected in cipher for values above 1,
    // as uploadThenDownload checks.
    int encryptType = 0;
    QByteArray sessionKey = kSessionKey;
    std::atomic<bool> leaveOnBind { false };
    // Mutable because getSessionKey, which sets it, is const.
    mutable std::atomic<bool> gone { false };
};

// A resource table in memory. Rows are keyed by the resource id alone and the platform is ignored,
// which is enough as long as the tests use a single platform.
class MemoryStore : public CWQResourceStore {
public:
    bool getResource(quint64, const QString& resId, CWQModelResourceInfo* record) const override
    {
        QMutexLocker lock(&mutex);
        // An unknown id returns false and leaves the caller's record untouched. The "upload
        // without a table row" case relies on this answer.
        if (!rows.contains(resId))
            return false;
        *record = rows.value(resId);
        return true;
    }
    bool addResource(quint64, const CWQModelResourceInfo& record) override
    {
        QMutexLocker lock(&mutex);
        // A second row for the same id replaces the first here, while the list below keeps both.
        // So rows holds the latest state and written the whole sequence.
        rows.insert(record.resourceId, record);
        written << record;
        return true;
    }
    bool updateResource(quint64 plat, const CWQModelResourceInfo& record) override
    {
        // Takes no lock of its own: addResource locks the mutex, and a plain QMutex is not
        // recursive, so a lock held here would block the call for good.
        return addResource(plat, record);
    }
    // Reports success and stores nothing, so through this interface rows and written change by
    // addResource alone.
    bool updateCipherKey(quint64, const QString&, const QString&) override { return true; }
    // Mutable so that the const getResource can lock it too.
    mutable QMutex mutex;
    QHash<QString, CWQModelResourceInfo> rows;
    // Every row as it was stored, in order.
    QList<CWQModelResourceInfo> written;
};

// What the handler set up in init has gathered about one resource, over all the runs of its task.
struct Result {
    // 1 means not finished yet, and waitFor waits until it changes. The handler writes it on the
    // last notification only; the tests then expect 0 for success or -1 for failure.
    int status = 1;
    QVariantMap map;
    // Counts each notification that names a task, those of runs to be repeated included. It
    // therefore shows how many attempts a transfer took.
    int runs = 0;
    int progress = 0;
    quint64 taskId = 0;
};

// Makes test content that depends only on size and seed, so a test can build the same bytes again
// to compare. The term i / 4096 moves each block of 4096 bytes one value on from the block before:
// with seed 3, byte 0 is 3, byte 1 is 34, and byte 4096 is 4, since 4096 * 31 is a multiple of
// 256.
QByteArray pattern(qint64 size, int seed)
{
    // A size of 0 gives an empty array and the loop does not run. The cast to int holds for the
    // few MiB used here.
    QByteArray data(int(size), '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + seed + i / 4096) & 0xff);
    return data;
}

// Replaces a file that is already there, as WriteOnly truncates it. It does not create folders, so
// a test makes the parent first. Empty data counts as success, since 0 bytes written equals its
// size.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened reads as empty. Comparing the result with data that is not empty
// therefore also shows that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test builds tasks with postTask or getTask, sets options on them and gives them to m_queue.
// The transfer reports through CWQNotifyCenter; the handler connected in init files the report in
// m_results and returns the task to the queue, either to run again or as finished. The test
// meanwhile waits in waitFor, which has to keep the event loop turning because that handler is
// connected with a queued connection.
class TestResourceTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Qt Test pairs a slot with its _data slot by name and runs the test once for each row, with
    // init and cleanup around every row. Rows therefore do not share a server, a queue or a
    // folder.
    void uploadThenDownload_data();
    void uploadThenDownload();
    void partsStaySealedWhenThePlatformLeaves();
    void uploadSendsOnlyMissingParts();
    void downloadResumesAfterDrop();
    void aRetryAfterAHeldRunResumesAtOnce();
    void thePartialDownloadIsPrivate();
    void wrongMd5IsRefused();
    void parallelTransfersUseFourConnections();
    void cancelEndsWithoutRetry();
    void refusedBindIsNotReused();
    void encipheredDownloadAndPlainCopy();
    void encipheredDownloadsKeepTheirCopies();
    void demoLibraryHoldsAnEncipheredFile();
    void knownContentIsSavedAs();
    void failuresAreBounded_data();
    void failuresAreBounded();
    void overlongNameDownloads_data();
    void overlongNameDownloads();
    void savedUnderTheShownName_data();
    void savedUnderTheShownName();
    void existingTargets_data();
    void existingTargets();
    void idleConnectionRebindsForNextTask();
    void urlPictureJob();
    void uploadedPictureComesInItsShownSizes_data();
    void uploadedPictureComesInItsShownSizes();

private:
    CWQResourcePostTask* postTask(const QString& resId, const QString& path, qint64 size);
    CWQResourceGetTask* getTask(const QString& resId, const QString& folder);
    bool waitFor(const QString& resId, int timeoutMs = 15000);

    // Installed by address in initTestCase for the whole run, as is m_store. Both have to outlive
    // the queues that ask them, and cleanup drops the queue after each test.
    Directory m_directory;
    MemoryStore m_store;
    std::unique_ptr<CWQLocalServer> m_server;
    std::unique_ptr<CWQResourceQueue> m_queue;
    // QTemporaryDir deletes its folder when destroyed, so the files of one test go when init of
    // the next one replaces this object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Keyed by resource id, not by task, so two tasks for one resource share an entry. Only the
    // test's own thread touches it, as the handler in init runs there.
    QHash<QString, Result> m_results;
    // Kept because a lambda slot can only be disconnected by itself through its connection handle.
    QMetaObject::Connection m_module;
};

void TestResourceTransfer::initTestCase()
{
    CWQSettingsGlobal::instance()->load();
    CWQPlatformDirectory::install(&m_directory);
    CWQResourceStore::install(&m_store);
    // The connection set-up seals the seed with the server's public key.
    QFile publicKey(VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa_pub.pem")));
    // A failure here ends initTestCase, and Qt Test then skips the test functions; without the key
    // no connection could be set up.
    QVERIFY(publicKey.open(QIODevice::ReadOnly));
    CWQSettingsGlobal::instance()->setRsaPublicKey(QString::fromLatin1(publicKey.readAll()).trimmed());
}

void TestResourceTransfer::init()
{
    CWQLocalServerData data;
    // Has to be the partner of the public key loaded in initTestCase: the server uses it to open
    // the seed that a connection sealed with that key.
    data.rsaPrivateKeyPath = VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa.pem"));
    m_server = std::make_unique<CWQLocalServer>(data);
    // Port 0 leaves the choice of a free port to the system, so the number is known only after
    // this call and is read back for the directory below.
    QVERIFY(m_server->listen(0));
    // The platform connection's sign-in made this session; resource connections bind to it.
    m_directory.sessionId = m_server->createSession(QStringLiteral("13800000000"), kSessionKey);
    m_directory.port = m_server->port();
    // The directory lives for the whole run and tests change these values on it, so they are put
    // back here before each test.
    m_directory.encryptType = 0;
    m_directory.sessionKey = kSessionKey;
    m_directory.leaveOnBind.store(false);
    m_directory.gone.store(false);
    m_queue = std::make_unique<CWQResourceQueue>(kPlat);
    m_dir = std::make_unique<QTemporaryDir>();
    m_results.clear();
    m_store.rows.clear();
    m_store.written.clear();
    // What the resource module does with a task's final notification.
    m_module = connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        [this](qulonglong, const QString& resId, int status, const QVariantMap& map) {
            // Progress reports travel through the same signal but carry no reqTask. A missing
            // entry converts to 0, which is how they are told apart and passed over.
            const quint64 taskId = map.value(QStringLiteral("reqTask")).toULongLong();
            if (taskId == 0)
                return;
            // The notification carries the task's id, and the queue still has to know the task at
            // this point. It does so until onResDownloadFinished below.
            CWQResourceTaskBase* task = m_queue->task(taskId);
            QVERIFY(task);
            Result& result = m_results[resId];
            ++result.runs;
            result.taskId = taskId;
            // A failed run that may be repeated: the same task goes back into the queue. status
            // stays 1, so waitFor keeps waiting, but the run has already been counted above.
            if (map.value(QStringLiteral("reqKeep")).toBool()) {
                m_queue->addResDownload(task, false);
                return;
            }
            result.status = status;
            result.map = map;
            // The last use of the task. After this call the queue no longer finds it by its id, as
            // uploadThenDownload checks.
            m_queue->onResDownloadFinished(task);
        },
        Qt::QueuedConnection);
}

// The order matters. The handler uses m_queue, so it is disconnected before the queue goes, and
// the queue with its connections goes before the server they talk to.
void TestResourceTransfer::cleanup()
{
    disconnect(m_module);
    m_queue.reset();
    m_server.reset();
}

// Builds an upload together with the table row it belongs to. The size is the caller's claim and
// is not compared with the file here, which lets a test describe a file that is missing or has
// become shorter.
CWQResourcePostTask* TestResourceTransfer::postTask(const QString& resId, const QString& path, qint64 size)
{
    CWQModelResourceInfo record;
    record.resourceId = resId;
    record.localPath = path;
    record.size = size;
    record.fileName = QFileInfo(path).fileName();
    record.mimeType = QStringLiteral("application/octet-stream");
    // This also adds an entry to m_store.written. A test about a missing row has to clear the
    // store after this call, not before it.
    m_store.addResource(kPlat, record);
    auto* packet = new CKLPtclResourcePost;
    packet->resourceId = resId;
    packet->fileName = record.fileName;
    packet->mimeType = record.mimeType;
    packet->sessionId = m_directory.sessionId;
    packet->uPlatId = kPlat;
    packet->resourceInfo = record;
    auto* task = new CWQResourcePostTask;
    task->resPacket = packet;
    task->uPlatId = kPlat;
    return task;
}

// Builds a download into a folder. Options such as saveName, specFilePath, decryptAtOnce and
// notifyProgress are set by the test on the returned task before it is queued.
CWQResourceGetTask* TestResourceTransfer::getTask(const QString& resId, const QString& folder)
{
    auto* packet = new CWQPtclResourceGetPart;
    packet->resourceId = resId;
    // Copied when the task is built. A test that replaces the server has to renew
    // m_directory.sessionId first, as demoLibraryHoldsAnEncipheredFile does.
    packet->sessionId = m_directory.sessionId;
    packet->uPlatId = kPlat;
    auto* task = new CWQResourceGetTask;
    task->resPacket = packet;
    task->uPlatId = kPlat;
    // On the way in this is the target folder. The localPath in the final notification is the full
    // path of a file instead.
    task->localPath = folder;
    return task;
}

// Returns true as soon as the transfer has ended, whether it succeeded or failed, so callers check
// the status afterwards. An id without an entry reads as a default Result with status 1 and counts
// as not finished. To wait for the same id a second time, its old entry has to be removed first.
bool TestResourceTransfer::waitFor(const QString& resId, int timeoutMs)
{
    return VkTest::waitUntil([&] { return m_results.value(resId).status != 1; }, timeoutMs);
}

void TestResourceTransfer::uploadThenDownload_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("encryptType");
    // Even an empty file is expected to take one content post, see the count below.
    QTest::newRow("empty") << qint64(0) << 0;
    // The upper edge of a single request: exactly 1 MiB still goes in one post, and only a larger
    // file is split.
    QTest::newRow("one request") << kMiB << 0;
    // Splits into 1 MiB, 1 MiB and 5 bytes, so the last part is a short one.
    QTest::newRow("three parts") << 2 * kMiB + 5 << 0;
    QTest::newRow("three parts, enciphered") << 2 * kMiB + 5 << 3;
    QTest::newRow("small, enciphered") << qint64(3000) << 3;
}

void TestResourceTransfer::uploadThenDownload()
{
    QFETCH(qint64, size);
    QFETCH(int, encryptType);
    m_directory.encryptType = encryptType;
    // The seed follows the size, so the rows differ in content as well: 3000 bytes get seed 239,
    // as 3000 = 11 * 251 + 239.
    const QByteArray data = pattern(size, int(size % 251));
    const QString source = m_dir->filePath(QStringLiteral("source.bin"));
    QVERIFY(writeFile(source, data));

    m_queue->addResDownload(postTask(QStringLiteral("up-1"), source, size), false);
    QVERIFY(waitFor(QStringLiteral("up-1")));
    // The notification names the task by id; once finished, the queue no longer knows it.
    const quint64 finished = m_results.value(QStringLiteral("up-1")).taskId;
    QVERIFY(finished != 0);
    QVERIFY(!m_queue->task(finished));
    QCOMPARE(m_results.value(QStringLiteral("up-1")).status, 0);
    QCOMPARE(m_server->resources().files().content(QStringLiteral("up-1")), data);
    const auto requests = m_server->resources().requests();
    // Command 8101 posts content, one request for each part or for a whole small file. Counting it
    // shows how the file was split.
    const int posts = int(std::count_if(requests.begin(), requests.end(),
        [](const CWQLocalResourceServer::Request& r) { return r.command == 8101; }));
    // Holds because the rows above 1 MiB all have three parts. A row with another number of parts
    // needs this expression changed.
    QCOMPARE(posts, size > kMiB ? 3 : 1);
    // Every request after the set-up follows the platform's cipher, the parts included.
    for (const auto& request : m_server->resources().requests()) {
        if (request.command != 7108)
            QCOMPARE(request.enciphered, encryptType > 1);
    }

    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    // Without this the wait below would return at once on the result of the upload, which has the
    // same id.
    m_results.remove(QStringLiteral("up-1"));
    m_queue->addResDownload(getTask(QStringLiteral("up-1"), folder), false);
    QVERIFY(waitFor(QStringLiteral("up-1")));
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the function. Later changes to m_results do not reach it.
    const Result& got = m_results.value(QStringLiteral("up-1"));
    QCOMPARE(got.status, 0);
    const QString path = got.map.value(QStringLiteral("localPath")).toString();
    QVERIFY(path.startsWith(folder));
    QCOMPARE(readAll(path), data);
    // The bytes are collected in a separate partial file. A finished download must not leave it
    // behind, or a later run would take it for something to resume.
    QVERIFY(!QFile::exists(CWQResourceGetTask::tempFilePath(QStringLiteral("up-1"))));
}

// A platform that leaves the registry while its upload runs: the parts packed after it left
// are sealed with the connection's cipher, never sent readable.
void TestResourceTransfer::partsStaySealedWhenThePlatformLeaves()
{
    m_directory.encryptType = 3;
    // The directory forgets the platform on the first request for the session key, that is during
    // the bind and before any part is sent.
    m_directory.leaveOnBind.store(true);
    // Three parts, so there is content left to pack after the bind.
    const QByteArray data = pattern(2 * kMiB + 5, 8);
    const QString source = m_dir->filePath(QStringLiteral("leaving.bin"));
    QVERIFY(writeFile(source, data));
    // Counts frames the server would not accept. A part sealed with a wrong key would show here,
    // even if a repeated run still completed the upload.
    QSignalSpy refused(m_server.get(), &CWQLocalServer::frameRefused);
    m_queue->addResDownload(postTask(QStringLiteral("leaving"), source, data.size()), false);
    QVERIFY(waitFor(QStringLiteral("leaving")));
    // Shows that the platform really left. Otherwise the checks below could pass with the platform
    // registered all the time.
    QVERIFY(m_directory.gone.load());
    QCOMPARE(refused.count(), 0);
    QCOMPARE(m_results.value(QStringLiteral("leaving")).status, 0);
    QCOMPARE(m_server->resources().files().content(QStringLiteral("leaving")), data);
    for (const auto& request : m_server->resources().requests()) {
        if (request.command != 7108)
            QVERIFY2(request.enciphered, qPrintable(QString::number(request.command)));
    }
}

void TestResourceTransfer::uploadSendsOnlyMissingParts()
{
    const QByteArray data = pattern(3 * kMiB, 3);
    const QString source = m_dir->filePath(QStringLiteral("big.bin"));
    QVERIFY(writeFile(source, data));
    // An earlier run left parts 0 and 2 on the server.
    m_server->resources().files().putResource(QStringLiteral("big@0"), data.left(int(kMiB)), QString());
    // Parts are stored under the id, an @ and the index from 0. Of the 3 MiB file, part 2 is the
    // last MiB, so only big@1 is absent.
    m_server->resources().files().putResource(QStringLiteral("big@2"), data.mid(int(2 * kMiB)), QString());
    CWQResourcePostTask* task = postTask(QStringLiteral("big"), source, data.size());
    task->notifyProgress = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("big")));
    QCOMPARE(m_results.value(QStringLiteral("big")).status, 0);
    // The whole file is there although one part was posted, so the server put it together from the
    // two earlier parts and the new one.
    QCOMPARE(m_server->resources().files().content(QStringLiteral("big")), data);
    QStringList posted;
    for (const auto& request : m_server->resources().requests()) {
        if (request.command == 8101)
            posted << request.resourceId;
    }
    // The list is compared whole: a second post of part 1, or a post of part 0 or 2, would fail
    // here.
    QCOMPARE(posted, QStringList { QStringLiteral("big@1") });
}

void TestResourceTransfer::downloadResumesAfterDrop()
{
    // Two and a half parts, at 0, 1 MiB and 2 MiB, the last one half full.
    const QByteArray data = pattern(2 * kMiB + kMiB / 2, 9);
    m_server->resources().files().putResource(QStringLiteral("res-9"), data, QStringLiteral("doc.pdf"));
    // The last run stopped after the first part.
    QVERIFY(writeFile(CWQResourceGetTask::tempFilePath(QStringLiteral("res-9")), data.left(int(kMiB))));
    // The connection drops on the first part request; then one part is refused.
    m_server->resources().dropOn(8104, 1);
    // A restart made the partial file private with the program's folder.
    QVERIFY(QFile::setPermissions(CWQResourceGetTask::tempFilePath(QStringLiteral("res-9")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    // With 022 a file created with the usual 0666 ends as 0644, the mode expected below. Setting
    // it here makes the check independent of the environment the test runs in.
    const mode_t mask = ::umask(022);
    // The mask belongs to the whole process, and a failing QVERIFY or QCOMPARE returns from the
    // function early. The guard restores it on every way out.
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    m_queue->addResDownload(getTask(QStringLiteral("res-9"), folder), false);
    QVERIFY(waitFor(QStringLiteral("res-9")));
    QCOMPARE(m_results.value(QStringLiteral("res-9")).status, 0);
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("doc.pdf"))), data);
    // In the download folder the file has the user's usual mode, as one fetched in one go.
    struct stat info { };
    QCOMPARE(
        ::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("doc.pdf"))).constData(), &info), 0);
    // The partial file was set to 0600 above, so a plain move would have kept that mode. The mode
    // has to be changed when the file is delivered.
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
    QList<qint64> positions;
    for (const auto& request : m_server->resources().requests()) {
        if (request.command == 8104)
            positions << request.position;
    }
    // The request for 1 MiB meets the drop and is sent again on the next connection, then 2 MiB
    // follows. Position 0 is missing because the first MiB was already on disk.
    QCOMPARE(positions, (QList<qint64> { kMiB, kMiB, 2 * kMiB }));
    // The drop ends the first connection, and a new one has to bind again before it can go on.
    QVERIFY(m_server->resources().bindCount() >= 2);
}

// A run held by a link that says nothing fails and is told, and its task is kept; the user's
// retry, once the server answers again, goes out at once on a fresh connection, shows the bytes
// already on disk from the start and resumes after them.
void TestResourceTransfer::aRetryAfterAHeldRunResumesAtOnce()
{
    const QByteArray data = pattern(3 * kMiB, 8);
    const QString resId = QStringLiteral("held");
    m_server->resources().files().putResource(resId, data, QStringLiteral("held.bin"));
    QVERIFY(writeFile(CWQResourceGetTask::tempFilePath(resId), data.left(int(2 * kMiB))));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    QList<qint64> shown;
    // Its end disconnects the lambda below, which holds references to locals of this test. Being
    // declared after shown, it is destroyed before it.
    QObject context;
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &context,
        [&](qulonglong, const QString& id, int status, const QVariantMap& map) {
            // Keeps only progress reports of this resource: status 0 and no reqTask, as the
            // notification that ends a run names its task.
            if (id == resId && status == 0 && !map.contains(QStringLiteral("reqTask")))
                shown << map.value(QStringLiteral("currSize")).toLongLong();
        },
        Qt::QueuedConnection);
    // The binds go unanswered: the run ends by its session time-out.
    m_server->setSilent(PTCL_BIND_SESSION, true);
    CWQResourceGetTask* held = getTask(resId, folder);
    held->notifyProgress = true;
    m_queue->addResDownload(held, false);
    // Waits for a counted run instead of using waitFor: a run that is kept for a repeat leaves the
    // status at 1, so waitFor would not return.
    QVERIFY(VkTest::waitUntil(
        [&] { return m_results.value(resId).runs >= 1; }, 3 * CWQResourceThread::kCheckIntervalMs));
    QCOMPARE(m_results.value(resId).status, 1);
    // The handler in init has put the held task back, so the retry below meets a resource that is
    // still in the queue.
    QVERIFY(m_queue->isQueued(resId));

    m_server->setSilent(PTCL_BIND_SESSION, false);
    // Marks the end of the requests made so far. Only those after it are looked at below, so
    // nothing from the held run can count.
    const int asked = m_server->resources().requests().size();
    // Another task for the same resource while the first is still queued. Results are filed by
    // resource id, so waitFor works whichever of the two tasks delivers the file.
    CWQResourceGetTask* retry = getTask(resId, folder);
    retry->notifyProgress = true;
    m_queue->addResDownload(retry, false);
    // Well before the held connection's silence would have ended it.
    QVERIFY(waitFor(resId, CWQResourceThread::kCheckIntervalMs));
    QCOMPARE(m_results.value(resId).status, 0);
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("held.bin"))), data);
    QList<qint64> positions;
    for (const auto& request : m_server->resources().requests().mid(asked)) {
        if (request.command == 8104)
            positions << request.position;
    }
    // A single part request, for the third MiB. A request at 0 or 1 MiB would mean that bytes
    // already on disk were fetched again.
    QCOMPARE(positions, QList<qint64> { 2 * kMiB });
    // The reports come through the event loop, so the list is waited for and not read straight
    // away.
    QVERIFY(VkTest::waitUntil([&] { return !shown.isEmpty(); }));
    // The first report already counts the 2 MiB on disk. A progress bar that started at 0 would
    // fail here.
    QCOMPARE(shown.first(), 2 * kMiB);
}

// The partial download lies in the program's private folder and is private like the rest of it;
// the finished file has the user's usual mode where it lands.
void TestResourceTransfer::thePartialDownloadIsPrivate()
{
    const QByteArray data = pattern(3 * kMiB, 2);
    const QString resId = QStringLiteral("private");
    m_server->resources().files().putResource(resId, data, QStringLiteral("private.bin"));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    // Slow enough that the partial file is seen between its parts.
    CWQLocalWriteRate rate;
    // At 1 MiB a second the 3 MiB take about three seconds, which leaves time for progress reports
    // while the partial file exists.
    rate.bytesPerSecond = kMiB;
    m_server->setWriteRate(rate);
    const QString partial = CWQResourceGetTask::tempFilePath(resId);
    // Written on the thread that sends the report, since the connection below is direct, and read
    // here after the transfer. With a queued connection the lambda could run after the partial
    // file has gone.
    std::atomic<mode_t> partialMode { 0 };
    QObject context;
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &context,
        [&](qulonglong, const QString& id, int status, const QVariantMap& map) {
            struct stat info { };
            // The first progress report that finds the partial file records its mode. Later ones
            // are passed over, because the value is then no longer 0.
            if (id == resId && status == 0 && !map.contains(QStringLiteral("reqTask")) && partialMode == 0
                && ::stat(QFile::encodeName(partial).constData(), &info) == 0)
                partialMode = info.st_mode & 0777;
        },
        Qt::DirectConnection);
    CWQResourceGetTask* task = getTask(resId, folder);
    // The mode is read from within progress reports, so without this option there would be nothing
    // to trigger the reading.
    task->notifyProgress = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(resId));
    QCOMPARE(m_results.value(resId).status, 0);
    // If no report had found the file the value would still be 0, so this also fails when the
    // partial file was not seen.
    QCOMPARE(partialMode.load(), mode_t(0600));
    struct stat info { };
    QCOMPARE(
        ::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("private.bin"))).constData(), &info),
        0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
}

void TestResourceTransfer::wrongMd5IsRefused()
{
    m_server->resources().files().putResource(
        QStringLiteral("bad"), pattern(2 * kMiB + 5, 1), QStringLiteral("bad.txt"));
    m_server->resources().files().setAnnouncedMd5(
        QStringLiteral("bad"), QStringLiteral("00000000000000000000000000000000"));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    // Created before the task is queued, so it holds the reports of all the runs.
    NotifySpy spy(&CWQNotifyCenter::notifyResource);
    CWQResourceGetTask* task = getTask(QStringLiteral("bad"), folder);
    task->notifyProgress = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("bad")));
    const Result& result = m_results.value(QStringLiteral("bad"));
    QCOMPARE(result.status, -1);
    // No report ever called the refused file whole: the views would offer to open it.
    int reports = 0;
    for (const QList<QVariant>& notice : qAsConst(spy)) {
        const QVariantMap map = notice.at(3).toMap();
        // Leaves out the notifications that are not progress: failures, and those without a byte
        // count.
        if (notice.at(2).toInt() != 0 || !map.contains(QStringLiteral("currSize")))
            continue;
        ++reports;
        // Strictly less, even when the last byte has come in: the full size may be reported only
        // for content that passed its check, and here the check fails.
        QVERIFY(map.value(QStringLiteral("currSize")).toLongLong()
            < map.value(QStringLiteral("totalSize")).toLongLong());
    }
    // Without this the loop could pass by having checked nothing.
    QVERIFY(reports > 0);
    // Each run fetches the file, fails the check and is repeated until the limit is reached. The
    // last notification then comes without reqKeep, which ends the transfer.
    QCOMPARE(result.runs, int(CWQResourceTaskBase::kMaxRepeatedFailures));
    QVERIFY(!result.map.value(QStringLiteral("reqKeep")).toBool());
    // Bytes that failed the check must not stay in the partial file, or a later download would
    // resume on top of them.
    QVERIFY(!QFile::exists(CWQResourceGetTask::tempFilePath(QStringLiteral("bad"))));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("bad.txt"))));
}

void TestResourceTransfer::parallelTransfersUseFourConnections()
{
    QHash<QString, QByteArray> contents;
    for (int i = 0; i < 6; ++i) {
        // The sizes run from exactly 1 MiB to 1 MiB and 5000 bytes, so par-0 fits one part and the
        // others need a short second one.
        const QString id = QStringLiteral("par-%1").arg(i);
        contents.insert(id, pattern(kMiB + 1000 * i, i));
        m_server->resources().files().putResource(id, contents.value(id), QStringLiteral("f%1.bin").arg(i));
    }
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    for (auto it = contents.constBegin(); it != contents.constEnd(); ++it)
        m_queue->addResDownload(getTask(it.key(), folder), false);
    // A second download of a resource in transfer is dropped.
    m_queue->addResDownload(getTask(QStringLiteral("par-0"), folder), false);
    // Six tasks less the four that run leaves two waiting; had the second par-0 been taken, it
    // would be three. The count cannot change in between, as tasks are finished by the handler in
    // init, and that runs only when the event loop turns.
    QVERIFY(m_queue->waitingCount() == 2);
    QVERIFY(VkTest::waitUntil(
        [&] {
            for (auto it = contents.constBegin(); it != contents.constEnd(); ++it) {
                if (m_results.value(it.key()).status == 1)
                    return false;
            }
            return true;
        },
        20000));
    for (auto it = contents.constBegin(); it != contents.constEnd(); ++it) {
        QCOMPARE(m_results.value(it.key()).status, 0);
        QCOMPARE(
            readAll(m_results.value(it.key()).map.value(QStringLiteral("localPath")).toString()), it.value());
    }
    // The waiting transfers have to take over connections or slots that become free, not open
    // connections beyond the limit.
    QVERIFY(m_server->peakConnections() <= CWQResourceQueue::kSlots);
    // Shows that transfers really ran side by side; one after the other over a single connection
    // would also stay within the limit.
    QVERIFY(m_server->peakConnections() >= 2);
}

void TestResourceTransfer::cancelEndsWithoutRetry()
{
    m_server->resources().files().putResource(
        QStringLiteral("big"), pattern(3 * kMiB, 5), QStringLiteral("big.bin"));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    const QString partial = CWQResourceGetTask::tempFilePath(QStringLiteral("big"));
    // Planted so that there is a partial file to remove, even if the cancel comes before the first
    // byte arrives.
    QVERIFY(writeFile(partial, "partial"));
    m_queue->addResDownload(getTask(QStringLiteral("big"), folder), false);
    // Called with no turn of the event loop since the task was queued, so the task cannot have
    // been finished yet.
    m_queue->cancelResDownload(QStringLiteral("big"));
    // The resource leaves the queue at once, but the task object stays until its final
    // notification: the handler in init still finds it by id and then finishes it.
    QVERIFY(!m_queue->isQueued(QStringLiteral("big")));
    QVERIFY(waitFor(QStringLiteral("big")));
    const Result& result = m_results.value(QStringLiteral("big"));
    QCOMPARE(result.status, -1);
    // A failure is normally repeated up to the limit; a cancelled task has to end with its first
    // notification.
    QCOMPARE(result.runs, 1);
    QVERIFY(!result.map.value(QStringLiteral("reqKeep")).toBool());
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("big.bin"))));
    QVERIFY(!QFile::exists(partial));
}

void TestResourceTransfer::refusedBindIsNotReused()
{
    // The server's session was created in init with kSessionKey, so a bind made with this key is
    // refused. It has to be set before the task is queued.
    m_directory.sessionKey = "wrong session key";
    m_server->resources().files().putResource(QStringLiteral("r"), pattern(10, 1), QStringLiteral("r.txt"));
    m_queue->addResDownload(getTask(QStringLiteral("r"), m_dir->path()), false);
    QVERIFY(waitFor(QStringLiteral("r"), 20000));
    const Result& result = m_results.value(QStringLiteral("r"));
    QCOMPARE(result.status, -1);
    QCOMPARE(result.runs, int(CWQResourceTaskBase::kMaxRepeatedFailures));
    // Each run got a new connection: a refused one is never handed a task again.
    QCOMPARE(m_server->resources().bindCount(), result.runs);
    const auto requests = m_server->resources().requests();
    // 3105 is the bind. Any other command in the list would be a request sent on a connection
    // whose bind had been refused.
    const int resourceRequests = int(std::count_if(requests.begin(), requests.end(),
        [](const CWQLocalResourceServer::Request& r) { return r.command != 3105; }));
    QCOMPARE(resourceRequests, 0);
}

void TestResourceTransfer::encipheredDownloadAndPlainCopy()
{
    const QByteArray plain = pattern(5000, 4);
    const QString key = QStringLiteral("res-key");
    // The stored form is what the HTTP server holds; the key reaches the client separately,
    // through the resource connection.
    const QByteArray stored = CWQResourceFiles::applyStoredCipher(plain, key.toUtf8());
    const QString root = m_dir->filePath(QStringLiteral("http"));
    QDir().mkpath(root);
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("enc.bin")), stored));
    CWQLocalHttpServer http(root);
    QVERIFY(http.listen());
    m_directory.httpBase = http.baseUrl();
    // Both forms are given, so the server can describe the document while its bytes come from
    // enc.bin under the HTTP root.
    m_server->resources().files().putEnciphered(
        QStringLiteral("enc"), stored, plain, QStringLiteral("enc.bin"), key);

    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    CWQResourceGetTask* task = getTask(QStringLiteral("enc"), folder);
    // Asks for the program's own plain copy as part of the download. The notification then names
    // that copy and not the one in the download folder.
    task->decryptAtOnce = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("enc")));
    const Result& result = m_results.value(QStringLiteral("enc"));
    QCOMPARE(result.status, 0);
    const QString plainPath = CWQResourceFiles::decFilePath(QStringLiteral("enc"), QStringLiteral("enc"));
    QCOMPARE(result.map.value(QStringLiteral("localPath")).toString(), plainPath);
    QCOMPARE(readAll(plainPath), plain);
    // The download folder holds the file the user can open; the stored form is the program's.
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("enc"))), plain);
    // A record with nothing but the id is enough to work out where the stored form lies.
    CWQModelResourceInfo record;
    record.resourceId = QStringLiteral("enc");
    const QString storedPath = CWQResourceFiles::storedFormPath(record);
    QCOMPARE(readAll(storedPath), stored);
    // A stored form in the download folder would be a file the user sees but cannot open.
    QVERIFY(!CWQUtil::isInsideFolder(folder, storedPath));
    // The user's download has the user's usual mode; the program's copies are private.
    const QList<QPair<QString, mode_t>> modes { { QDir(folder).filePath(QStringLiteral("enc")), 0644 },
        { storedPath, 0600 }, { plainPath, 0600 } };
    for (const auto& expected : modes) {
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(expected.first).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, expected.second);
    }

    // The decryption job makes the plain copy again from the stored file and the stored key.
    QVERIFY(QFile::remove(plainPath));
    // Created after the download, so its counts below cover only the reports of the decryption
    // job.
    NotifySpy spy(&CWQNotifyCenter::notifyResource);
    // run() is called directly, so the job works on this thread and has ended when the call
    // returns. Its report can be checked without waiting.
    CWQCryptResourceThread(kPlat, QStringLiteral("enc")).run();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(2).toInt(), 0);
    QCOMPARE(spy.at(0).at(3).toMap().value(QStringLiteral("decFilePath")).toString(), plainPath);
    QCOMPARE(readAll(plainPath), plain);
    // A stored file of the right length with a damaged byte deciphers to other bytes: refused,
    // and no copy of them is left to open.
    QVERIFY(QFile::remove(plainPath));
    QByteArray damaged = stored;
    // An exclusive or with a value other than 0 is sure to change the byte, and the length stays
    // at 5000. Only a check of the content can notice it.
    damaged[100] = char(damaged[100] ^ 0x5a);
    QVERIFY(writeFile(storedPath, damaged));
    CWQCryptResourceThread(kPlat, QStringLiteral("enc")).run();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(2).toInt(), -1);
    QVERIFY(!QFileInfo::exists(plainPath));
    // Looks for any file whose name begins with the id, so a half-made copy under another name
    // would be found as well.
    QCOMPARE(
        QDir(CWQSettingsGlobal::instance()->getDecPath()).entryList({ QStringLiteral("enc_*") }, QDir::Files),
        QStringList());
    // A stored file one byte short is refused.
    QFile storedFile(storedPath);
    QVERIFY(storedFile.resize(stored.size() - 1));
    CWQCryptResourceThread(kPlat, QStringLiteral("enc")).run();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(2).toInt(), -1);
    CWQCryptResourceThread(kPlat, QStringLiteral("unknown")).run();
    QCOMPARE(spy.at(3).at(2).toInt(), -1);
}

// Two enciphered documents of one name each get their own plain copy in the download folder, and
// a download of one whose stored form and key are here fetches nothing again, its row naming the
// stored form all along.
void TestResourceTransfer::encipheredDownloadsKeepTheirCopies()
{
    const QString root = m_dir->filePath(QStringLiteral("http"));
    QDir().mkpath(root);
    CWQLocalHttpServer http(root);
    QVERIFY(http.listen());
    m_directory.httpBase = http.baseUrl();
    struct Document {
        QString id;
        QByteArray plain;
    };
    // Sizes and seeds differ, so a copy taken from the wrong document cannot pass the comparison.
    const QList<Document> documents { { QStringLiteral("first"), pattern(5000, 1) },
        { QStringLiteral("second"), pattern(7000, 2) } };
    // Each document has its own key and its own file under the HTTP root, but both are shown as
    // report.txt. That makes their plain copies compete for one name.
    for (const Document& document : documents) {
        const QString key = document.id + QStringLiteral("-key");
        const QByteArray stored = CWQResourceFiles::applyStoredCipher(document.plain, key.toUtf8());
        QVERIFY(writeFile(QDir(root).filePath(document.id + QStringLiteral(".bin")), stored));
        m_server->resources().files().putEnciphered(document.id, stored, document.plain,
            document.id + QStringLiteral(".bin"), key, QStringLiteral("report.txt"));
    }
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    // Removes the earlier result first, because the second document is downloaded twice and
    // waitFor would otherwise accept the old status.
    const auto download = [&](const QString& id) {
        m_results.remove(id);
        m_queue->addResDownload(getTask(id, folder), false);
        return waitFor(id) && m_results.value(id).status == 0;
    };
    // Counts the requests with command 8108, which fetch a document's key.
    const auto keyQueries = [&] {
        const auto requests = m_server->resources().requests();
        return int(std::count_if(requests.begin(), requests.end(),
            [](const CWQLocalResourceServer::Request& r) { return r.command == 8108; }));
    };
    const QString firstCopy = QDir(folder).filePath(QStringLiteral("report.txt"));
    // The name report.txt is taken by other content, so the second copy gets a number before its
    // ending.
    const QString secondCopy = QDir(folder).filePath(QStringLiteral("report(1).txt"));
    QVERIFY(download(QStringLiteral("first")));
    QVERIFY(download(QStringLiteral("second")));
    QCOMPARE(m_results.value(QStringLiteral("second")).map.value(QStringLiteral("localPath")).toString(),
        secondCopy);
    QCOMPARE(readAll(firstCopy), documents.at(0).plain);
    QCOMPARE(readAll(secondCopy), documents.at(1).plain);
    QCOMPARE(keyQueries(), 2);
    QCOMPARE(http.requestCount(QStringLiteral("/second.bin")), 1);

    // Again: the stored form and its key serve, and the copy already made is the one named.
    m_store.written.clear();
    QVERIFY(download(QStringLiteral("second")));
    QCOMPARE(m_results.value(QStringLiteral("second")).map.value(QStringLiteral("localPath")).toString(),
        secondCopy);
    // The same two counts as before the third download: no new key request and no new fetch of the
    // stored form.
    QCOMPARE(keyQueries(), 2);
    QCOMPARE(http.requestCount(QStringLiteral("/second.bin")), 1);
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("report(2).txt"))));
    CWQModelResourceInfo named;
    named.resourceId = QStringLiteral("second");
    // Makes sure the loop below has rows to check.
    QVERIFY(!m_store.written.isEmpty());
    for (const CWQModelResourceInfo& row : qAsConst(m_store.written))
        QCOMPARE(row.localPath, CWQResourceFiles::storedFormPath(named));
    // Exactly the two copies. Hidden files are listed too, so a leftover working file would show.
    // The list is sorted by name, and the bracket sorts before the dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("report(1).txt"), QStringLiteral("report.txt") }));
}

// The demo library's enciphered file comes from the resource download server the server
// names, in its stored form, and its plain copy is the document.
void TestResourceTransfer::demoLibraryHoldsAnEncipheredFile()
{
    CWQLocalServerData data;
    QString error;
    QVERIFY2(data.load(VkTest::sourcePath(QStringLiteral("tools/localserver/demo.json")), &error),
        qPrintable(error));
    // The connections of this rig are set up in clear and name no record domain.
    data.encryptType = 0;
    data.recordDomain.clear();
    // Replaces the server made in init, and its session goes with it. Session id and port have to
    // be renewed before a task is built; the queue can stay, as it asks the directory for the
    // port.
    m_server = std::make_unique<CWQLocalServer>(data);
    QVERIFY(m_server->listen(0));
    m_directory.sessionId = m_server->createSession(QStringLiteral("13800138000"), kSessionKey);
    m_directory.port = m_server->port();
    CWQLocalHttpServer http(m_dir->path());
    QVERIFY(http.listen());
    // Has to come before ownServerInfo is read, since the download address in that answer is the
    // one of the attached HTTP server.
    m_server->attachWeb(http);
    CWQModelRealServerInfo info;
    info.fromMap(m_server->ownServerInfo());
    m_directory.httpBase = info.serverAttr.resDownloadServer;
    QCOMPARE(m_directory.httpBase, http.baseUrl());

    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    const QString resId = QStringLiteral("lib-res-5");
    CWQResourceGetTask* task = getTask(resId, folder);
    task->decryptAtOnce = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(resId));
    const Result& result = m_results.value(resId);
    QCOMPARE(result.status, 0);
    const QString title = QStringLiteral("保密协议 NDA.pdf");
    // The document is drawn again here and compared byte for byte, so drawing has to give the same
    // bytes each time for the same kind and title.
    const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), title);
    QVERIFY(plain.startsWith("%PDF"));
    const QString plainPath = result.map.value(QStringLiteral("localPath")).toString();
    // The name of the plain copy comes from the document's title, Chinese characters and space
    // included.
    QCOMPARE(plainPath, CWQResourceFiles::decFilePath(resId, title));
    QCOMPARE(readAll(plainPath), plain);
    // What came over HTTP is the stored form, not the document.
    const QByteArray stored = m_server->resources().files().content(resId);
    // The cipher keeps the length, so only the bytes tell the stored form from the document.
    QCOMPARE(stored.size(), plain.size());
    QVERIFY(stored != plain);
    QVERIFY(http.requestCount(QStringLiteral("/enciphered/") + resId) > 0);
}

void TestResourceTransfer::knownContentIsSavedAs()
{
    const QByteArray data = pattern(4000, 8);
    // The server already holds the very bytes that are about to be uploaded, under another id.
    m_server->resources().files().putResource(QStringLiteral("orig"), data, QStringLiteral("orig.txt"));
    const QString source = m_dir->filePath(QStringLiteral("copy.txt"));
    QVERIFY(writeFile(source, data));
    CWQResourcePostTask* task = postTask(QStringLiteral("copy"), source, data.size());
    task->notifyProgress = true;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("copy")));
    const Result& result = m_results.value(QStringLiteral("copy"));
    QCOMPARE(result.status, 0);
    QCOMPARE(result.progress, 0);
    QCOMPARE(
        result.map.value(QStringLiteral("resinfo")).toMap().value(QStringLiteral("resourceId")).toString(),
        QStringLiteral("copy"));
    QVERIFY(result.map.value(QStringLiteral("isPost")).toBool());
    QCOMPARE(m_server->resources().files().content(QStringLiteral("copy")), data);
    QStringList commands;
    for (const auto& request : m_server->resources().requests())
        commands << QString::number(request.command);
    // The bind, then two requests, and no 8101: the file is registered under its new id without
    // its bytes being sent.
    QCOMPARE(commands, (QStringList { "3105", "8103", "8107" }));
    CWQModelResourceInfo stored;
    QVERIFY(m_store.getResource(kPlat, QStringLiteral("copy"), &stored));
    // The local row has to be completed although nothing was posted, and it keeps pointing at the
    // user's own file.
    QCOMPARE(stored.status, 2);
    QCOMPARE(stored.localPath, source);
}

void TestResourceTransfer::failuresAreBounded_data()
{
    QTest::addColumn<int>("kind");
    // The numbers select the branches of the test below, so the rows and its if chain have to
    // change together.
    QTest::newRow("record query refused") << 0;
    QTest::newRow("upload of a missing file") << 1;
    QTest::newRow("upload without a table row") << 2;
    QTest::newRow("server unreachable") << 3;
    QTest::newRow("upload of a file shorter than its record") << 4;
}

void TestResourceTransfer::failuresAreBounded()
{
    QFETCH(int, kind);
    const QString resId = QStringLiteral("nothing");
    // A download of a resource the server does not have leaves no partial file behind, not even
    // one of an earlier run; one given up on a server out of reach keeps it for a retry.
    const QString partial = CWQResourceGetTask::tempFilePath(resId);
    // Written for each kind, though only the two download cases look at it afterwards.
    QVERIFY(writeFile(partial, "partial"));
    if (kind == 0) {
        m_queue->addResDownload(getTask(resId, m_dir->path()), false);
    } else if (kind == 1) {
        m_queue->addResDownload(postTask(resId, m_dir->filePath(QStringLiteral("missing.bin")), 10), false);
    } else if (kind == 2) {
        const QString source = m_dir->filePath(QStringLiteral("row.bin"));
        QVERIFY(writeFile(source, "0123456789"));
        CWQResourcePostTask* task = postTask(resId, source, 10);
        // postTask has just stored the row, so it is removed again before the task is queued.
        m_store.rows.clear();
        m_store.written.clear();
        m_queue->addResDownload(task, false);
    } else if (kind == 3) {
        // Set before the task is queued: a port on which nothing listens, so the connection itself
        // fails and no request gets through.
        m_directory.port = VkTest::freePort();
        m_queue->addResDownload(getTask(resId, m_dir->path()), false);
    } else {
        // The file shrank after its record was made: its parts no longer exist.
        const QString source = m_dir->filePath(QStringLiteral("short.bin"));
        QVERIFY(writeFile(source, pattern(kMiB + 10, 4)));
        // The record claims 3 MiB while the file has 1 MiB and 10 bytes, so the second part is cut
        // short and the third has nothing to read.
        m_queue->addResDownload(postTask(resId, source, 3 * kMiB), false);
    }
    QVERIFY(waitFor(resId));
    const Result& result = m_results.value(resId);
    QCOMPARE(result.status, -1);
    // All five kinds end at the same limit, also those that fail locally before any byte is sent.
    // A transfer that cannot succeed therefore does not go round forever.
    QCOMPARE(result.runs, int(CWQResourceTaskBase::kMaxRepeatedFailures));
    QVERIFY(!result.map.value(QStringLiteral("reqKeep")).toBool());
    if (kind == 0)
        QCOMPARE(
            result.map.value(QStringLiteral("stateDesc")).toString(), QStringLiteral("No such resource"));
    QVERIFY(!m_queue->isQueued(resId));
    QVERIFY(!m_server->resources().files().hasResource(resId));
    if (kind == 0)
        QVERIFY(!QFile::exists(partial));
    if (kind == 3)
        QCOMPARE(readAll(partial), QByteArray("partial"));
    // The path of a partial file depends on the id alone and lies outside m_dir, so it has to be
    // removed by hand.
    QFile::remove(partial);
}

// A file is saved under the name its card shows, in its save form, whatever name the server's
// record gives; without one, the record's name.
void TestResourceTransfer::savedUnderTheShownName_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no shown name") << QString() << QStringLiteral("server.pdf");
    QTest::newRow("another name") << QStringLiteral("notes.txt") << QStringLiteral("notes.txt");
    // A file the system could run gets another ending, so opening it from the folder does not
    // start it.
    QTest::newRow("a program") << QStringLiteral("run.sh") << QStringLiteral("run.sh.bak");
    // The two dots and the slash each become an underscore. The name thus stays one file name and
    // cannot lead out of the folder.
    QTest::newRow("a path") << QStringLiteral("../up.pdf") << QStringLiteral("___up.pdf");
}

void TestResourceTransfer::savedUnderTheShownName()
{
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    const QByteArray data = pattern(2000, 6);
    m_server->resources().files().putResource(QStringLiteral("named"), data, QStringLiteral("server.pdf"));
    const QString folder = m_dir->filePath(QStringLiteral("named"));
    QDir().mkpath(folder);
    CWQResourceGetTask* task = getTask(QStringLiteral("named"), folder);
    task->saveName = shown;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("named")));
    const Result& result = m_results.value(QStringLiteral("named"));
    QCOMPARE(result.status, 0);
    const QString path = result.map.value(QStringLiteral("localPath")).toString();
    // The folder is new and empty, so a number added to a taken name cannot confuse the
    // comparison.
    QCOMPARE(path, QDir(folder).filePath(saved));
    QCOMPARE(readAll(path), data);
    QDir(folder).removeRecursively();
}

void TestResourceTransfer::existingTargets_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("specified");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("partRequests");
    const QByteArray data = pattern(3000, 2);
    // The file in place is recognised by its content, so no part is requested. This works only
    // while the data here matches the pattern in the test itself.
    QTest::newRow("same content is reused") << data << false << QStringLiteral("pic.png") << 0;
    QTest::newRow("other content is kept")
        << QByteArray("other") << false << QStringLiteral("pic(1).png") << 1;
    // A path the user chose is taken as it is: the other content is overwritten and no number is
    // added.
    QTest::newRow("a given path is replaced")
        << QByteArray("other") << true << QStringLiteral("pic.png") << 1;
}

void TestResourceTransfer::existingTargets()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, specified);
    QFETCH(QString, expectedName);
    QFETCH(int, partRequests);
    const QByteArray data = pattern(3000, 2);
    m_server->resources().files().putResource(QStringLiteral("pic"), data, QStringLiteral("pic.png"));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    const QString present = QDir(folder).filePath(QStringLiteral("pic.png"));
    QVERIFY(writeFile(present, existing));
    CWQResourceGetTask* task = getTask(QStringLiteral("pic"), folder);
    if (specified)
        task->specFilePath = present;
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("pic")));
    const Result& result = m_results.value(QStringLiteral("pic"));
    QCOMPARE(result.status, 0);
    const QString path = result.map.value(QStringLiteral("localPath")).toString();
    QCOMPARE(QFileInfo(path).fileName(), expectedName);
    QCOMPARE(readAll(path), data);
    // The file found in the folder must keep its bytes, whether it was reused or another one was
    // put beside it.
    if (!specified)
        QCOMPARE(readAll(present), existing);
    const auto requests = m_server->resources().requests();
    QCOMPARE(int(std::count_if(requests.begin(), requests.end(),
                 [](const CWQLocalResourceServer::Request& r) { return r.command == 8104; })),
        partRequests);
}

// A file named longer than the file system allows still downloads, under its name cut and
// its ending kept, and leaves no partial file behind.
void TestResourceTransfer::overlongNameDownloads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("numbered");
    // One character but three bytes in UTF-8. The usual limit of 255 for a file name counts bytes,
    // so counting characters would go wrong here.
    const QChar bao(0x62a5);
    // A name the file system takes is saved whole; only the number a taken name gets makes it
    // lose characters, at the end of its base, its ending kept. (The save form itself holds at
    // most CWQGlobal::kMaxShownNameChars characters.)
    QTest::newRow("249 bytes") << QString(81, bao) + "xx.txt" << QString(81, bao) + "xx.txt"
                               << QString(81, bao) + "xx(1).txt";
    // 83 * 3 + 2 + 4 = 255 bytes just fit. The number needs 3 more: dropping both x still leaves
    // 256, so one three-byte character goes too, giving 246 + 3 + 4 = 253.
    QTest::newRow("255 bytes") << QString(83, bao) + "xx.txt" << QString(83, bao) + "xx.txt"
                               << QString(82, bao) + "(1).txt";
    // 83 * 3 + 4 = 253 bytes fit, but with the number they would be 256. One whole character is
    // dropped, since cutting a single byte would leave a broken one.
    QTest::newRow("253 bytes, three a character")
        << QString(83, bao) + ".txt" << QString(83, bao) + ".txt" << QString(82, bao) + "(1).txt";
    // Too long from the start: 83 characters and the ending make 253 bytes, while 84 would make
    // 256. The numbered name loses one more, as above.
    QTest::newRow("600 bytes, three a character")
        << QString(200, bao) + ".pdf" << QString(83, bao) + ".pdf" << QString(82, bao) + "(1).pdf";
}

void TestResourceTransfer::overlongNameDownloads()
{
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QFETCH(QString, numbered);
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    // Two resources of one name go into the same folder. The first gets the plain name, the second
    // the numbered one.
    for (int i : { 1, 2 }) {
        const QString resId = QStringLiteral("long-%1").arg(i);
        // The content has to differ between the two, or the second download would reuse the first
        // file, as existingTargets shows.
        const QByteArray data = pattern(5000, i);
        m_server->resources().files().putResource(resId, data, name);
        m_queue->addResDownload(getTask(resId, folder), false);
        QVERIFY(waitFor(resId));
        const Result& result = m_results.value(resId);
        QCOMPARE(result.status, 0);
        const QString path = result.map.value(QStringLiteral("localPath")).toString();
        QCOMPARE(QFileInfo(path).fileName(), i == 1 ? saved : numbered);
        QCOMPARE(readAll(path), data);
        QVERIFY(!QFile::exists(CWQResourceGetTask::tempFilePath(resId)));
    }
}

void TestResourceTransfer::idleConnectionRebindsForNextTask()
{
    m_server->resources().files().putResource(QStringLiteral("a"), pattern(100, 1), QStringLiteral("a.txt"));
    m_server->resources().files().putResource(QStringLiteral("b"), pattern(200, 2), QStringLiteral("b.txt"));
    const QString folder = m_dir->filePath(QStringLiteral("down"));
    QDir().mkpath(folder);
    m_queue->addResDownload(getTask(QStringLiteral("a"), folder), false);
    QVERIFY(waitFor(QStringLiteral("a")));
    QCOMPARE(m_results.value(QStringLiteral("a")).status, 0);
    // The server closes the idle connection; the connection comes back and binds again
    // when the next task arrives.
    m_server->dropConnections();
    // The count goes from 1 to 2 with no task queued, so the connection comes back by itself.
    // Waiting for it keeps the next task off the link that is just being closed.
    QVERIFY(VkTest::waitUntil([&] { return m_server->acceptedConnections() == 2; }));
    m_queue->addResDownload(getTask(QStringLiteral("b"), folder), false);
    QVERIFY(waitFor(QStringLiteral("b")));
    QCOMPARE(m_results.value(QStringLiteral("b")).status, 0);
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("b.txt"))), pattern(200, 2));
    // One bind for each connection: the new one cannot rely on the bind of the one that was
    // dropped.
    QCOMPARE(m_server->resources().bindCount(), 2);
}

void TestResourceTransfer::urlPictureJob()
{
    CWQLocalHttpServer http(m_dir->path());
    QVERIFY(http.listen());
    const QByteArray picture = PictureBombs::png(32, 32);
    http.addPage(QStringLiteral("/pic.png"), picture);
    http.addPage(QStringLiteral("/empty.png"), QByteArray());
    NotifySpy spy(&CWQNotifyCenter::notifyResource);
    const QString url = http.baseUrl() + QStringLiteral("/pic.png");
    // Runs the job on this thread, so its report is in the spy as soon as run() returns.
    CWQHttpResourceThread(kPlat, url).run();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), url);
    const QVariantMap map = spy.at(0).at(3).toMap();
    QVERIFY(map.value(QStringLiteral("isURLImg")).toBool());
    QCOMPARE(readAll(map.value(QStringLiteral("localPath")).toString()), picture);
    // No URL: nothing. No body, a picture past the bound (abandoned as it comes, never held
    // whole), an address that is not on the web, a body that is no picture (a page, a picture
    // naming gigapixels): nothing is written, and the failure is reported to whoever waits.
    const QString empty = http.baseUrl() + QStringLiteral("/empty.png");
    const QString big = http.baseUrl() + QStringLiteral("/big.png");
    const QString page = http.baseUrl() + QStringLiteral("/page.png");
    const QString bomb = http.baseUrl() + QStringLiteral("/bomb.png");
    // Fills the picture up to exactly kMaxBytes. With one byte more it is past the bound, which
    // gives the two sides of the limit.
    const QByteArray padding(int(CWQHttpResourceThread::kMaxBytes) - picture.size(), '\0');
    http.addPage(QStringLiteral("/big.png"), picture + padding + 'p');
    http.addPage(QStringLiteral("/bound.png"), picture + padding);
    http.addPage(QStringLiteral("/page.png"), QByteArray("<html><script>x()</script></html>"));
    // A small file that announces 256 million pixels, about 1 GB at four bytes each. It has to be
    // refused by its stated size, before it is decoded.
    http.addPage(QStringLiteral("/bomb.png"), PictureBombs::png(16000, 16000));
    const QString local = m_dir->filePath(QStringLiteral("local.png"));
    QVERIFY(writeFile(local, picture));
    const QString localUrl = QUrl::fromLocalFile(local).toString();
    CWQHttpResourceThread(kPlat, QString()).run();
    // Still the one report of the first picture: an empty address ends without a notification.
    QCOMPARE(spy.count(), 1);
    // The order counts, since the loop below matches report 1 + i with address i.
    const QStringList failing { empty, big, localUrl, page, bomb };
    for (const QString& url : failing)
        CWQHttpResourceThread(kPlat, url).run();
    QCOMPARE(spy.count(), 1 + failing.size());
    for (int i = 0; i < failing.size(); ++i) {
        const QList<QVariant>& report = spy.at(1 + i);
        QCOMPARE(report.at(1).toString(), failing.at(i));
        QCOMPARE(report.at(2).toInt(), -1);
        QVERIFY(report.at(3).toMap().value(QStringLiteral("isURLImg")).toBool());
        // Nothing may be left in the cache, or a later look at the same address would find the
        // refused body there.
        QVERIFY(!QFileInfo::exists(CWQUtil::getUrlImageCachePath(failing.at(i))));
    }
    // A picture of the bound's size comes whole.
    CWQHttpResourceThread(kPlat, http.baseUrl() + QStringLiteral("/bound.png")).run();
    QCOMPARE(spy.count(), 2 + failing.size());
    // Compared with the bound itself, so a job that cut the body short would fail here.
    QCOMPARE(QFileInfo(spy.last().at(3).toMap().value(QStringLiteral("localPath")).toString()).size(),
        CWQHttpResourceThread::kMaxBytes);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here. The slots defined further down are covered too, because moc works from the class
// declaration.
VK_TEST_MAIN(TestResourceTransfer)
#include "tst_resourcetransfer.moc"

void TestResourceTransfer::uploadedPictureComesInItsShownSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("at200");
    QTest::addColumn<QSize>("at96");
    // The longer side is brought to the bound and the ratio kept: 400 to 200 halves 300 to 150,
    // and 400 to 96 is a factor of 0.24, which makes 72.
    QTest::newRow("wide png") << QSize(400, 300) << QByteArray("png") << QSize(200, 150) << QSize(96, 72);
    // Here the height is the longer side: 480 to 200 turns 120 into 50, and 480 to 96 turns it
    // into 24.
    QTest::newRow("tall jpeg") << QSize(120, 480) << QByteArray("jpg") << QSize(50, 200) << QSize(24, 96);
    QTest::newRow("small: never enlarged")
        << QSize(24, 24) << QByteArray("png") << QSize(24, 24) << QSize(24, 24);
}

// Clients show a picture by "<id without suffix>_200" (one picture) or "_96" (several).
void TestResourceTransfer::uploadedPictureComesInItsShownSizes()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(QSize, at200);
    QFETCH(QSize, at96);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString source = m_dir->filePath(QStringLiteral("pic.") + QString::fromLatin1(format));
    QVERIFY(picture.save(source, format.constData()));
    // Without its suffix _1 this id is pic-7, the stem of the two ids downloaded below.
    CWQResourcePostTask* task = postTask(QStringLiteral("pic-7_1"), source, QFileInfo(source).size());
    // postTask marks every upload as a plain byte stream, so the picture type is set on the packet
    // afterwards. The type for a jpg file is image/jpeg, hence the exchange of the ending.
    static_cast<CKLPtclResourcePost*>(task->resPacket)->mimeType
        = QStringLiteral("image/") + QString::fromLatin1(format == "jpg" ? "jpeg" : format);
    m_queue->addResDownload(task, false);
    QVERIFY(waitFor(QStringLiteral("pic-7_1")));
    QCOMPARE(m_results.value(QStringLiteral("pic-7_1")).status, 0);

    const QString folder = m_dir->filePath(QStringLiteral("shown"));
    QDir().mkpath(folder);
    for (const auto& variant :
        { qMakePair(QStringLiteral("pic-7_200"), at200), qMakePair(QStringLiteral("pic-7_96"), at96) }) {
        // Neither of these ids was uploaded. The server has to have made both sizes from the one
        // picture.
        m_queue->addResDownload(getTask(variant.first, folder), false);
        QVERIFY(waitFor(variant.first));
        const Result& got = m_results.value(variant.first);
        QCOMPARE(got.status, 0);
        // Decodes the file that was saved, so a body that is no picture gives an empty size and
        // fails as well.
        QCOMPARE(QImage(got.map.value(QStringLiteral("localPath")).toString()).size(), variant.second);
    }
    // Other files get no such copies.
    m_server->resources().files().putResource(
        QStringLiteral("doc-7_1"), "not a picture", QStringLiteral("a.txt"));
    QVERIFY(!m_server->resources().files().hasResource(QStringLiteral("doc-7_200")));
}
