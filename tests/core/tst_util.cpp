/*
 * Exercises the CWQUtil helpers for file names, copies, message texts, dialog lookups, signed web
 * addresses and rich link content, together with the bounds on what is kept of a fetched answer.
 * Platform data, stored records and web answers come from three fakes that initTestCase() installs
 * and cleanupTestCase() removes again. A rich content test sets the fake answer, calls
 * parseMessageContent(), then looks at the address asked for, the cache text written and the
 * notification sent. The fakes, the temporary folder and the global settings are shared by the
 * tests, so a test that changes them must clear or restore what later ones depend on.
 */
#include "core/CWQCommonText.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "core/WQ.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QUrlQuery>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Knows one platform, number 7. The domain, organisation, web address and hasPlatform() depend on
// the number passed in, while the user id and session values are the same whatever it is, so a
// test for an unknown platform has to rely on the first group.
class FakeDirectory : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return 7; }
    QString getRecordDomain(quint64 uPlatId) const override { return uPlatId == 7 ? "demo.vk" : QString(); }
    QString getUserUniId(quint64) const override { return "1001@demo.vk"; }
    quint64 getOrgId(quint64 uPlatId) const override { return uPlatId == 7 ? orgId : 0; }
    QString getSessionId(quint64) const override { return "S1"; }
    QByteArray getSessionKey(quint64) const override { return "key"; }
    bool hasPlatform(quint64 uPlatId) const override { return uPlatId == 7; }
    QString getWebBaseUrl(quint64 uPlatId) const override
    {
        return uPlatId == 7 ? "http://web.example" : QString();
    }
    // Left public and writable so that a test can move the user to another organisation for a
    // moment and then put 55 back.
    quint64 orgId = 55;
};

// Holds one matching record per lookup and gives an empty map or 0 for other ids. The two update
// methods only append a line to the list, prefixed "fav" or "msg", so a test can see which table
// was chosen, with which id and text.
class FakeStore : public CWQStoreLookup {
public:
    QVariantMap getOrgCard(quint64, const QString& uniId) const override
    {
        return uniId == "1001@demo.vk" ? QVariantMap { { "name", "Li" } } : QVariantMap();
    }
    qint64 getConvGroupCreateTime(quint64, const QString& dialogId) const override
    {
        return dialogId == "Qun-5@other.vk" ? 123 : 0;
    }
    QVariantMap getContactByUniId(quint64, const QString& uniId) const override
    {
        return uniId == "9@other.vk" ? QVariantMap { { "contactUniId", uniId } } : QVariantMap();
    }
    void updateFavoriteCache(quint64, quint64 favId, const QString& cache) override
    {
        writes << QStringLiteral("fav %1 %2").arg(favId).arg(cache);
    }
    void updateMessageCache(quint64, quint64 msgId, const QString& cache) override
    {
        writes << QStringLiteral("msg %1 %2").arg(msgId).arg(cache);
    }
    QStringList writes;
};

// Answers with the text the test put in reply and records the addresses in the order they were
// asked for. The lock is needed because runAsync() may lead to a fetch outside the test thread;
// use askedCount() when such a fetch could be running.
class FakeFetch : public CWQWebFetch {
public:
    QString getText(const QString& url) override
    {
        QMutexLocker locker(&lock);
        asked << url;
        return reply;
    }
    int askedCount()
    {
        QMutexLocker locker(&lock);
        return asked.size();
    }
    QMutex lock;
    QStringList asked;
    QString reply;
};

// Creates or truncates the file and hands the path back, so the call can stand inside an
// expression. The local QFile closes on return, which puts the file on disk before the caller
// looks for it.
QString touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

} // namespace

class TestUtil : public QObject {
    Q_OBJECT

    FakeDirectory m_directory;
    // The write list grows over the whole run, so tests look at its last entry or compare its size
    // before and after a call.
    FakeStore m_store;
    FakeFetch m_fetch;
    QTemporaryDir m_dir;

private slots:
    // The fakes are installed by address. They are members of the test object, so they outlive the
    // test functions that use them.
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        CWQSettingsGlobal::instance()->load();
        CWQPlatformDirectory::install(&m_directory);
        CWQStoreLookup::install(&m_store);
        CWQWebFetch::install(&m_fetch);
    }
    // Takes the pointers out before the members they point to are destroyed.
    void cleanupTestCase()
    {
        CWQPlatformDirectory::install(nullptr);
        CWQStoreLookup::install(nullptr);
        CWQWebFetch::install(nullptr);
        CWQUtil::destroyInstance();
    }

    void uniqueFileName()
    {
        const QString a = touch(m_dir.filePath("a.txt"));
        // A free name comes back unchanged; a number is added only when the file exists.
        QCOMPARE(CWQUtil::getUniqueFileName(m_dir.filePath("b.txt")), m_dir.filePath("b.txt"));
        QCOMPARE(CWQUtil::getUniqueFileName(a), m_dir.filePath("a(1).txt"));
        // With a.txt and a(1).txt both present, the search has to go on to a(2).txt, and the
        // number goes before the extension.
        touch(m_dir.filePath("a(1).txt"));
        QCOMPARE(CWQUtil::getUniqueFileName(a), m_dir.filePath("a(2).txt"));
        // A dot in a folder name is no extension: the name stays in its folder.
        QVERIFY(QDir(m_dir.path()).mkpath("v1.2"));
        const QString plain = touch(m_dir.filePath("v1.2/README"));
        QCOMPARE(CWQUtil::getUniqueFileName(plain), m_dir.filePath("v1.2/README(1)"));
    }

    void urlImageCachePath()
    {
        const QString resPath = CWQSettingsGlobal::instance()->getResPath();
        // The name is the SHA-256 of the whole address in hex, 64 characters, followed by ".png"
        // even though the address ends in ".jpg".
        QCOMPARE(CWQUtil::getUrlImageCachePath("http://h/x/pic.jpg"),
            resPath + "/" + QCryptographicHash::hash("http://h/x/pic.jpg", QCryptographicHash::Sha256).toHex()
                + ".png");
        // Two previews whose addresses end alike are two pictures.
        for (const auto& pair : { qMakePair(QStringLiteral("https://a.test/s/1/640?wx_fmt=jpeg"),
                                      QStringLiteral("https://a.test/s/2/640?wx_fmt=jpeg")),
                 qMakePair(QStringLiteral("https://a.test/x/cover.jpg"),
                     QStringLiteral("https://b.test/cover.jpg")) })
            QVERIFY(CWQUtil::getUrlImageCachePath(pair.first) != CWQUtil::getUrlImageCachePath(pair.second));
        // A plain path is not hashed or moved into the resource folder, and an empty address gives
        // an empty path.
        QCOMPARE(CWQUtil::getUrlImageCachePath("/abc"), QStringLiteral("/abc"));
        QVERIFY(CWQUtil::getUrlImageCachePath(QString()).isEmpty());
        // Names from the server stay inside the resource folder, whatever they hold.
        for (const QString& url :
            { QStringLiteral("http://h/?a=%3F%3F%3F%3F"), QStringLiteral("http://h/..%2F..%2Fx"),
                QStringLiteral("http://h/") + QString(400, QChar(0x4e2d)),
                QString::fromUtf8("http://h/\xff\xfe\xfd\xfc") }) {
            // The four addresses carry encoded question marks, encoded "../" steps, 400 non-ASCII
            // characters and bytes that are not valid UTF-8.
            const QString path = CWQUtil::getUrlImageCachePath(url);
            QVERIFY2(CWQUtil::isInsideFolder(resPath, path), qPrintable(path));
            // Being inside is not enough: the file must lie directly in the folder, with no
            // subfolder made from a slash in the name.
            QCOMPARE(QFileInfo(path).absolutePath(), QDir(resPath).absolutePath());
            QVERIFY(path.size() <= 250 + 5);
        }
    }

    // The folder is always /data/res; the rows vary the path. The check has to work on resolved
    // path parts, as comparing text alone gets several of these rows wrong.
    void insideFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "/data/res/a.png" << true;
        QTest::newRow("nested") << "/data/res/x/a.png" << true;
        QTest::newRow("dot dot") << "/data/res/../a.png" << false;
        // Two dots climb only when they are a whole path part; "r1_.." is an ordinary folder name.
        QTest::newRow("dot dot inside a name") << "/data/res/r1_../a.png" << true;
        // The first ".." leaves "r1_.." for /data/res and the second leaves that for /data, so the
        // path ends as /data/a.png, outside the folder.
        QTest::newRow("two levels") << "/data/res/r1_../../../a.png" << false;
        // Begins with the same characters as /data/res, yet it is a different folder, so the
        // comparison must stop at a separator.
        QTest::newRow("sibling prefix") << "/data/resource/a.png" << false;
        QTest::newRow("the folder itself") << "/data/res" << false;
        QTest::newRow("absolute elsewhere") << "/etc/passwd" << false;
    }
    void insideFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(CWQUtil::isInsideFolder("/data/res", path), inside);
    }

    // The type follows from the extension, whatever its case. An unknown extension falls back to
    // application/octet-stream, but an empty name gives an empty type and not that fallback.
    void mimeType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::newRow("upper case") << "A.JPG"
                                    << "image/jpeg";
        QTest::newRow("docx") << "r.docx"
                              << "application/msword";
        QTest::newRow("xlst") << "s.xlst"
                              << "application/vnd.ms-excel";
        QTest::newRow("html") << "p.html"
                              << "text/html";
        QTest::newRow("mpeg") << "m.mpeg"
                              << "video/mpeg";
        QTest::newRow("phtml") << "x.phtml"
                               << "application/x-httpd-php";
        QTest::newRow("unknown") << "a.xyz"
                                 << "application/octet-stream";
        QTest::newRow("empty") << ""
                               << "";
    }
    void mimeType()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QCOMPARE(CWQUtil::getMimeType(name), mime);
    }

    void localFiles()
    {
        const QString file = touch(m_dir.filePath("drop.txt"));
        const QString url = QUrl::fromLocalFile(file).toString();
        QVERIFY(CWQUtil::localFileExists(url));
        QVERIFY(CWQUtil::localFileExists(file));
        QVERIFY(!CWQUtil::localFileExists(QString()));
        QVERIFY(!CWQUtil::localFileExists(m_dir.filePath("none")));
        // The folder exists but is no file, and "none" does not exist, so both drop out. The rest
        // keep their order and their spelling: the URL stays a URL and the path stays a path.
        QCOMPARE(CWQUtil::getLocalFilesFromUrls({ url, m_dir.path(), file, m_dir.filePath("none") }),
            QStringList({ url, file }));
        QVERIFY(CWQUtil::getLocalFilesFromUrls({}).isEmpty());
        QCOMPARE(CWQUtil::getFileName(file), QStringLiteral("drop.txt"));
    }

    void copyOverwrite()
    {
        const QString source = m_dir.filePath("src.bin");
        const QString target = m_dir.filePath("dst.bin");
        {
            // The inner scopes close both files, which flushes the bytes before the copy reads
            // them.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("new");
        }
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // An empty source is a failure, while copying a file onto itself counts as success and
        // does nothing to its content.
        QVERIFY(!CWQUtil::copyFileOverwrite(QString(), target));
        QVERIFY(CWQUtil::copyFileOverwrite(source, source));
        // Another spelling of the source is not removed before the copy.
        QVERIFY(CWQUtil::copyFileOverwrite(source, m_dir.path() + "/./src.bin"));
        // Three bytes are "new" still intact. Removing the target first would have destroyed the
        // source here, as "/./src.bin" names the same file.
        QCOMPARE(QFileInfo(source).size(), qint64(3));
        // A missing source leaves the target alone.
        QVERIFY(!CWQUtil::copyFileOverwrite(m_dir.filePath("none"), target));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // Closed before the copy below replaces the file, so the next read opens the new content
        // through its own QFile.
        old.close();
        QVERIFY(CWQUtil::copyFileOverwrite(source, target));
        QFile copied(target);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("new"));
    }

    // Copies to one target at once (two asks for the same plain copy) all succeed, the target
    // is never missing meanwhile, and no partial copy is left; nor with a name of the longest
    // length a folder takes.
    void copiesToOneTargetAtOnce()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("big.bin");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4 << 20 is 4194304 bytes, large enough that the copies take time and can overlap.
        QVERIFY(file.write(QByteArray(4 << 20, 'v')) == 4 << 20);
        file.close();
        // At 255 characters the name leaves no room for a suffix, so a temporary file whose name
        // is the target's plus an ending could not be created beside it.
        const QString target = dir.filePath(QString(255, QLatin1Char('t')));
        // The target has to exist before the threads start, or the polling below would count it as
        // missing before the first copy was made.
        QVERIFY(CWQUtil::copyFileOverwrite(source, target));
        std::atomic<int> failures { 0 };
        std::atomic<int> done { 0 };
        std::vector<std::thread> askers;
        for (int i = 0; i < 3; ++i)
            askers.emplace_back([&] {
                for (int n = 0; n < 15; ++n)
                    failures += !CWQUtil::copyFileOverwrite(source, target);
                // Counted once per thread, after its 15 copies, so the polling loop runs for as
                // long as a thread is still copying.
                ++done;
            });
        int missing = 0;
        // Watches from outside while the copies run: a copy that deleted the target before putting
        // the new one in place would show up here as a gap. The counter is a plain int because
        // only this thread touches it.
        while (done < int(askers.size()))
            missing += !QFileInfo::exists(target);
        // Joined before the checks, since a failed check returns from the function, and destroying
        // a joinable std::thread ends the program.
        for (std::thread& asker : askers)
            asker.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(missing, 0);
        QCOMPARE(QFileInfo(target).size(), qint64(4 << 20));
        // Hidden files are listed too, so a leftover temporary file with a leading dot would
        // count. The two expected are the source and the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A saved copy gets the mode of a new file of the user's, not the private mode of the
    // program's working copy it came from.
    void aSavedCopyHasTheUsersUsualMode()
    {
        // The umask belongs to the whole process, so the scope guard puts it back even when a
        // failed check returns early.
        const mode_t before = ::umask(027);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        const QString source = m_dir.filePath("private.bin");
        const QString target = m_dir.filePath("saved.bin");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plain") == 5);
        file.close();
        // The source is set to 0600, which differs from the expected mode, so a copy that carried
        // the permissions over would fail.
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(CWQUtil::copyFileOverwrite(source, target));
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        // A new file starts from 0666, and the mask 027 removes write for the group and everything
        // for others: 0666 & ~027 is 0640.
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
    }

    void texts()
    {
        // The carriage return and the line feed are replaced one by one, so a Windows line end
        // gives two breaks.
        QCOMPARE(CWQUtil::newlineToBr("a\r\nb"), QStringLiteral("a<br /><br />b"));
        // The map is keyed by the capitalised label while the message type is passed in lower
        // case. The entry stays in the shared map after this test.
        CWQCommon::supplementMap()->insert("Voice", QStringLiteral("语音"));
        QCOMPARE(CWQUtil::getMessageTypeText("", "", "voice"), QString::fromUtf8("[语音]"));
        // Types without an entry in the map show their English label.
        QCOMPARE(CWQUtil::getMessageTypeText("", "", "image/png"), QStringLiteral("[Image]"));
        QCOMPARE(CWQUtil::getMessageTypeText("", "", "application/pdf"), QStringLiteral("[File]"));
        // The text wins over the title, and the title over the label made from the type.
        QCOMPARE(CWQUtil::getMessageTypeText("", "title", "voice"), QStringLiteral("title"));
        QCOMPARE(CWQUtil::getMessageTypeText("text", "title", "voice"), QStringLiteral("text"));
        // 32 hex digits and 4 hyphens, without the braces that QUuid adds by default.
        QCOMPARE(CWQUtil::createUuid().size(), 36);
    }

    void knownDialogsAndCloud()
    {
        // A group dialog is known when the store has a creation time for it: 123 for Qun-5, 0 for
        // Qun-6.
        QVERIFY(CWQUtil::isKnownDialog(7, "Qun-5@other.vk"));
        QVERIFY(!CWQUtil::isKnownDialog(7, "Qun-6@other.vk"));
        QVERIFY(CWQUtil::isKnownDialog(7, "12@demo.vk"));
        QVERIFY(CWQUtil::isKnownDialog(7, "9@other.vk"));
        QVERIFY(!CWQUtil::isKnownDialog(7, "8@other.vk"));
        // The own domain must be everything after a single "@". A second "@" or no domain at all
        // makes the id unknown.
        QVERIFY(!CWQUtil::isKnownDialog(7, "12@demo.vk@x"));
        QVERIFY(!CWQUtil::isKnownDialog(7, "12"));

        QVERIFY(!CWQUtil::isCloudOrg());
        m_directory.orgId = 1000000000;
        QVERIFY(CWQUtil::isCloudOrg());
        // Put back because the fake directory is shared with the tests that follow.
        m_directory.orgId = 55;
        QVERIFY(CWQUtil::hasServicePack2());
    }

    void webPageAddress()
    {
        // With 0 as the second argument the address is returned untouched, neither signed nor
        // extended.
        QCOMPARE(CWQUtil::buildWebPageUrl(7, 0, "http://a/p?x=1"), QStringLiteral("http://a/p?x=1"));

        const QString signedOnly = CWQUtil::buildWebPageUrl(7, 100, "http://a/p");
        // An address without a query gets its first parameter after "?"; the nonce leads because
        // the parameters are sorted by name.
        QVERIFY2(signedOnly.startsWith("http://a/p?nonce="), qPrintable(signedOnly));
        QUrlQuery query(QUrl(signedOnly).query());
        QCOMPARE(query.queryItemValue("sessionId"), QStringLiteral("S1"));
        QCOMPARE(query.queryItemValue("signature").size(), 40);
        QStringList keys;
        for (const auto& item : query.queryItems())
            keys << item.first;
        // The list keeps the order found in the address, so this checks the sorting as well as the
        // names.
        QCOMPARE(keys, QStringList({ "nonce", "sessionId", "signature", "timestamp" }));

        CWQSettingsGlobal::instance()->setLoginMobile("13800000000");
        // The name comes from the fake store's card for the user id the fake directory gives, the
        // number from the settings. The 29 bytes encode to 40 characters ending in one "=", which
        // is expected unescaped in the address.
        const QString identity = QString::fromLatin1(QByteArray("name=Li&telephone=13800000000").toBase64());
        // With 1 the identity goes in front of the signed parameters, joined by "&" when the
        // address already has a query and by "?" when it has none.
        const QString withQuery = CWQUtil::buildWebPageUrl(7, 1, "http://a/p?x=1");
        QVERIFY2(withQuery.startsWith("http://a/p?x=1&_ckey=" + identity + "&nonce="), qPrintable(withQuery));
        const QString withoutQuery = CWQUtil::buildWebPageUrl(7, 1, "http://a/p");
        QVERIFY2(
            withoutQuery.startsWith("http://a/p?_ckey=" + identity + "&nonce="), qPrintable(withoutQuery));
    }

    void activityPageAddress()
    {
        // The third argument picks the page: 4 gives an address without an action and with type=1,
        // while 1 puts action=activity in front. The sorted order explains the pieces checked
        // below: recordDomain, sessionId, signature, surveyId, timestamp, type.
        const QString survey = CWQUtil::buildActivityPageUrl(7, "demo.vk", 4, 42);
        QVERIFY2(survey.startsWith("http://web.example/m/activity/mobileJoin/?nonce="), qPrintable(survey));
        QVERIFY(!survey.contains("action="));
        QVERIFY(survey.contains("&recordDomain=demo.vk&sessionId=S1&signature="));
        QVERIFY(survey.contains("&surveyId=42&timestamp="));
        QVERIFY(survey.endsWith("&type=1"));
        QVERIFY(CWQUtil::buildActivityPageUrl(7, "demo.vk", 1, 42)
                    .startsWith("http://web.example/m/activity/mobileJoin/?action=activity&nonce="));
        // Platform 8 has no web address in the fake directory, so there is nothing to build on.
        QVERIFY(CWQUtil::buildActivityPageUrl(8, "demo.vk", 1, 42).isEmpty());
    }

    void richContentOfALinkMessage()
    {
        // Connected before the call so that the notification is caught.
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        m_fetch.asked.clear();
        m_fetch.reply = QStringLiteral("[{\"title\":\"T\"}]");
        const QString reply
            = CWQUtil::parseMessageContent(5, "look at http://h/a/123", 7, 77, { { "k", 1 } });
        QCOMPARE(reply, m_fetch.reply);
        // The link is picked out of the surrounding words, and "json" is inserted before its last
        // path part: /a/123 becomes /a/json/123.
        QCOMPARE(m_fetch.asked, QStringList { "http://h/a/json/123" });
        QCOMPARE(m_store.writes.last(), QStringLiteral("msg 77 [{\"title\":\"T\"}]"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_RESP_GETCACHE);
        // The map passed in by the caller comes back in the payload, with the message id, content
        // type and cache added to it.
        const QVariantMap payload = spy.at(0).at(4).toMap();
        QCOMPARE(payload.value("k").toInt(), 1);
        QCOMPARE(payload.value("msgId").toULongLong(), 77ULL);
        QCOMPARE(payload.value("contentType").toInt(), 5);
        QCOMPARE(payload.value("cache").toString(), m_fetch.reply);

        // A favourite goes to the favourites table.
        CWQUtil::parseMessageContent(2, "https://h/b/9", 7, 78, { { "type", 3 } });
        QCOMPARE(m_fetch.asked.last(), QStringLiteral("https://h/b/json/9"));
        QCOMPARE(m_store.writes.last(), QStringLiteral("fav 78 [{\"title\":\"T\"}]"));

        // Replies that are not JSON arrays, and contents without a link, change nothing.
        const int writes = m_store.writes.size();
        m_fetch.reply = QStringLiteral("{\"title\":\"T\"}");
        QVERIFY(CWQUtil::parseMessageContent(5, "x http://h/a/1", 7, 79, {}).isEmpty());
        QVERIFY(CWQUtil::parseMessageContent(5, "no link", 7, 79, {}).isEmpty());
        QVERIFY(CWQUtil::parseMessageContent(0, "http://h/a/1", 7, 79, {}).isEmpty());
        QCOMPARE(m_store.writes.size(), writes);
        // One notification for the message and one for the favourite; the three refused calls sent
        // none.
        QCOMPARE(spy.count(), 2);
    }

    // What is kept of an answer is what one bubble can show at a bounded cost, however many
    // articles or however long a summary it brings. An answer that is no list of articles is
    // refused: nothing is stored, and showing the message again does not ask for it again.
    void richContentIsKeptBounded_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("articles");
        QTest::addColumn<int>("longestText");
        // Builds 300001 empty objects, the last one without a comma so that the array stays valid
        // JSON.
        QString empties = QStringLiteral("[");
        for (int i = 0; i < 300000; ++i)
            empties += QStringLiteral("{},");
        empties += QStringLiteral("{}]");
        QTest::newRow("300000 empty articles") << empties << CWQRichMediaBounds::kMaxArticles << 0;
        // The repeated piece has 9 characters, so the summary is 900000 characters long before it
        // is cut.
        QTest::newRow("a summary of 900 KB") << QStringLiteral("[{\"title\":\"T\",\"summary\":\"%1\"}]")
                                                    .arg(QStringLiteral("<b>x</b> ").repeated(100000))
                                             << 1 << CWQRichMediaBounds::kMaxTextChars;
        // One article with 54 fields: the title, a list, a map, k00 to k49 and the flag. The list
        // and the map must go, and the number of fields must be limited.
        QTest::newRow("nested values and many fields")
            << QStringLiteral("[{\"title\":\"T\",\"list\":[1,2],\"map\":{\"a\":1},%1\"flag\":1}]").arg([] {
                   QString fields;
                   for (int i = 0; i < 50; ++i)
                       fields += QStringLiteral("\"k%1\":\"v\",").arg(i, 2, 10, QLatin1Char('0'));
                   return fields;
               }())
            << 1 << 3;
        QTest::newRow("an object, not a list") << QStringLiteral("{\"title\":\"T\"}") << -1 << 0;
        QTest::newRow("a page, not json") << QStringLiteral("<html>x</html>") << -1 << 0;
    }
    void richContentIsKeptBounded()
    {
        QFETCH(QString, reply);
        QFETCH(int, articles);
        QFETCH(int, longestText);
        // The row name in hex gives each row its own address. Refusals are remembered by address,
        // so a shared one would let a refused row affect another.
        const QString content = QStringLiteral("http://h/bounded/")
            + QString::fromLatin1(QByteArray(QTest::currentDataTag()).toHex());
        const QString address = CWQUtil::richContentAddress(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, content);
        m_fetch.reply = reply;
        const int writes = m_store.writes.size();
        const QString kept
            = CWQUtil::parseMessageContent(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, content, 7, 80, {});
        if (articles < 0) {
            QVERIFY(kept.isEmpty());
            QCOMPARE(m_store.writes.size(), writes);
            QVERIFY(CWQFetchGate::instance()->isRefused(address));
            // Counted after the first fetch. The gate must have finished before the second count
            // is compared, or a late fetch would go unnoticed.
            const int asked = m_fetch.askedCount();
            CWQUtil::runAsync(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, content, 7, 80, {});
            QVERIFY(CWQFetchGate::instance()->waitForDone(VkTest::kWaitLimitMs));
            QCOMPARE(m_fetch.askedCount(), asked);
            return;
        }
        // What is stored must be exactly the text handed back to the caller.
        QCOMPARE(m_store.writes.last(), QStringLiteral("msg 80 ") + kept);
        const QJsonArray list = QJsonDocument::fromJson(kept.toUtf8()).array();
        QCOMPARE(list.size(), articles);
        int longest = 0;
        for (const QJsonValue& article : list) {
            QVERIFY(article.toObject().size() <= CWQRichMediaBounds::kMaxFields);
            for (const QJsonValue& value : article.toObject()) {
                QVERIFY(!value.isArray() && !value.isObject());
                // A value that is not a string reads as an empty one here, so numbers add nothing
                // to the longest text.
                longest = qMax(longest, value.toString().size());
            }
        }
        QVERIFY2(longest <= longestText, qPrintable(QString::number(longest)));
        // What was kept reads back as it was kept.
        QCOMPARE(CWQRichMediaBounds::articles(kept), list.toVariantList());
    }

    // A cache kept before the bounds is not read at all.
    void aCacheOverTheBoundIsNotRead()
    {
        // The loop adds 3 characters a time and the brackets with the last object add 4. The
        // division loses at most 2, so the text ends at least 2 characters over the limit.
        QString old = QStringLiteral("[");
        for (int i = 0; i < CWQRichMediaBounds::kMaxKeptChars / 3; ++i)
            old += QStringLiteral("{},");
        old += QStringLiteral("{}]");
        QVERIFY(CWQRichMediaBounds::articles(old).isEmpty());
        // Two empty articles within the limit are read, which shows that the text above was turned
        // down for its length and not for its empty objects.
        QCOMPARE(CWQRichMediaBounds::articles(QStringLiteral("[{},{}]")).size(), 2);
    }
};

VK_TEST_MAIN(TestUtil)
#include "tst_util.moc"
