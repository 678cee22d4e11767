// The local server's HTTP services with signed requests as the client's modules make them
// (document library, work bench, public-account menus and clicks, log upload), the update
// offer with its detached signatures, and feedback.
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQJsonReader.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/CWQHttpSync.h"
#include "protocol/packets/SysSettingsPackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalResourceServer.h"
#include "tools/localserver/CWQLocalWebServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// The query text the modules build: keys in map order, values encoded.
QString queryOf(const QVariantMap& values)
{
    // Keys are joined as they stand and only values are encoded, so a key has to be plain URL text
    // already. A value such as "/customermessage/${docid}.shtml" goes out as
    // "%2Fcustomermessage%2F%24%7Bdocid%7D.shtml", and an "&" inside a value cannot split a pair.
    // An empty map gives an empty text.
    QStringList parts;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString()));
    return parts.join(QLatin1Char('&'));
}

// A signed request as the library and work-bench module signs it (key and session id), or
// as the public-account module does (the key only).
QVariantMap answer(const LocalServerFixture& fixture, const LocalTestClient& client, const QString& path,
    QVariantMap values, bool sign, bool withSessionId = true)
{
    // Without signing, the values go out exactly as given, which is how the tests send a made-up
    // signature, a bare skey or nothing at all.
    if (sign) {
        // The session id joins the values before signing and is sent in both signing modes.
        // withSessionId changes only the key material below, not the query.
        values.insert(QStringLiteral("sessionId"), client.sessionId);
        QStringList material { QString::fromLatin1(client.sessionKey.toBase64()) };
        if (withSessionId)
            material << client.sessionId;
        // This has to run after the session id is inserted and before queryOf() turns the map into
        // text, because the request is sent from the same map.
        CWQCommon::signRequest(material, values);
    }
    const QString text
        = CWQHttpSync::getText(fixture.server()->webBaseUrl() + path + QLatin1Char('?') + queryOf(values));
    // The parse result is dropped, so an answer that cannot be read shows up only in the fields: a
    // missing one reads as an empty text, 0 or an empty list.
    QVariantMap map;
    CWQJsonReader::parseObject(text.toUtf8(), &map, nullptr);
    return map;
}

// Reads content[0].cells and ignores further content entries. value(0) tolerates an empty list, so
// a missing level anywhere on the way gives an empty list instead of a crash; callers compare the
// size before they use first().
QVariantList cells(const QVariantMap& answer)
{
    return answer.value(QStringLiteral("content"))
        .toList()
        .value(0)
        .toMap()
        .value(QStringLiteral("cells"))
        .toList();
}

// A missing state reads as an empty text, which matches neither "OK" nor "DENIED", so a comparison
// with either one fails.
QString state(const QVariantMap& answer)
{
    return answer.value(QStringLiteral("response")).toMap().value(QStringLiteral("state")).toString();
}

// Checks a detached SHA-256 signature over the whole of data with the public key from the source
// tree. An unreadable key file also gives false, so a negative result means something only next to
// a positive one made with the same key.
bool verifies(const QByteArray& data, const QByteArray& signature)
{
    QFile file(VkTest::sourcePath(QStringLiteral("tools/localserver/keys/update_signing_pub.pem")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = file.readAll();
    // The BIO reads straight from the bytes of pem without copying them, so pem must stay alive
    // and unchanged as long as bio does. Being declared first, it is destroyed last.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The order matters: key and ctx are tested for null before OpenSSL uses them. Each result is
    // compared with 1 because a failure can also be reported as a negative number, which would
    // count as true in a plain test.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
               size_t(data.size()))
        == 1;
}

// Follows redirects and returns whatever body arrived. The outcome of the transfer is not passed
// on, so callers have to check the content itself.
QByteArray fetch(const QString& url)
{
    QByteArray body;
    CWQHttpSync::getFollowRedirect(url, &body);
    return body;
}

} // namespace

// Every test method gets a server and a signed-in client of its own from init(), so uploads,
// feedback and the chosen update variant do not leak from one test into the next.
class TestLocalServerWeb : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first init(), so the client settings are in place before any client is
    // made.
    void initTestCase() { LocalServerFixture::prepareClientSettings(); }

    void init()
    {
        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->startWeb());
        m_client = LocalTestClient::demoUser(m_fixture->port(), 0);
        QVERIFY(m_client);
    }
    void cleanup()
    {
        // The client goes before the server it is connected to. A test may already have reset
        // both, as the stop test does; resetting an empty pointer does nothing.
        m_client.reset();
        m_fixture.reset();
    }

    // The key comes only with a good signature; with it: folders, files, upload, search, delete.
    void documentLibrary()
    {
        const QString base = QStringLiteral("/dms/api/vkclient/");
        // Carries the fields of a signed request with a real session id but an invented signature,
        // so a refusal cannot be put down to a missing field.
        QVariantMap forged { { QStringLiteral("sessionId"), m_client->sessionId },
            { QStringLiteral("signature"), QStringLiteral("0000") }, { QStringLiteral("timestamp"), 1 },
            { QStringLiteral("nonce"), QStringLiteral("n") } };
        QCOMPARE(state(answer(*m_fixture, *m_client, base + "authtoskey.do", forged, false)),
            QStringLiteral("DENIED"));
        // The values are empty here, so the session id and what signing adds are all that the
        // server gets.
        const QVariantMap key = answer(*m_fixture, *m_client, base + "authtoskey.do", {}, true);
        QCOMPARE(state(key), QStringLiteral("OK"));
        const QString skey
            = key.value(QStringLiteral("response")).toMap().value(QStringLiteral("skey")).toString();
        QVERIFY(!skey.isEmpty());
        // This call is authorised by the signature. The calls further down are unsigned and carry
        // the skey instead.
        const QVariantMap count = answer(*m_fixture, *m_client, base + "queryFolderCount.do", {}, true);
        QCOMPARE(
            count.value(QStringLiteral("response")).toMap().value(QStringLiteral("folderCount")).toInt(), 2);

        // An unsigned request with an invented skey is refused, which shows that the key's value
        // is checked and not just its presence.
        QCOMPARE(state(answer(
                     *m_fixture, *m_client, base + "queryFolderList.do", { { "skey", "stolen" } }, false)),
            QStringLiteral("DENIED"));
        const QVariantList folders
            = cells(answer(*m_fixture, *m_client, base + "queryFolderList.do", { { "skey", skey } }, false));
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders.first().toMap().value(QStringLiteral("title")).toString(),
            QStringLiteral("制度文件 Policies"));
        const QVariantList policies = cells(answer(*m_fixture, *m_client, base + "queryFileList.do",
            { { "skey", skey }, { "folderId", "1" } }, false));
        QCOMPARE(policies.size(), 3); // two plain and one enciphered
        // The listed files are held, and listed with their own sizes.
        for (const QVariant& cell : policies) {
            // The cell's "value" is the id under which the server's file store holds the content,
            // so the listing and the store are checked against each other.
            const qint64 held = m_fixture->server()->resources().files().sizeOf(
                cell.toMap().value(QStringLiteral("value")).toString());
            QVERIFY(held > 0);
            // The expected text is worked out from the bytes held, so a size written by hand into
            // the listing would fail as soon as the file changed.
            QCOMPARE(cell.toMap().value(QStringLiteral("fileSize")).toString(),
                CWQCommon::formatFileSize(quint64(held)));
        }
        QCOMPARE(cells(answer(*m_fixture, *m_client, base + "queryTags.do",
                           { { "skey", skey }, { "folderId", "1" } }, false))
                     .size(),
            2);

        // Only a description of the file is sent: name, resource id, tags, type and size. The
        // content itself is not part of this request.
        const QVariantList uploaded = cells(answer(*m_fixture, *m_client, base + "uploadFile.do",
            { { "skey", skey }, { "folderId", "2" }, { "fileName", "季度报告 Q3.pdf" },
                { "resourceId", "res-q3" }, { "fileTags", "Plan" }, { "mimeType", "application/pdf" },
                { "md5", "00" }, { "fileSize", "1024" } },
            false));
        QCOMPARE(uploaded.size(), 1);
        const QVariantMap file = uploaded.first().toMap();
        // No fileType was sent, so the server has to work out "pdf" from the other fields.
        QCOMPARE(file.value(QStringLiteral("fileType")).toString(), QStringLiteral("pdf"));
        QCOMPARE(file.value(QStringLiteral("value")).toString(), QStringLiteral("res-q3"));
        // The file went into folder 2 and is still found with folderId 0, so 0 does not restrict
        // the search to a folder of that number.
        const QVariantList found = cells(answer(*m_fixture, *m_client, base + "searchFileList.do",
            { { "skey", skey }, { "folderId", "0" }, { "searchKey", "q3" } }, false));
        QCOMPARE(found.size(), 1);
        // Deletion goes by the id the server gave in the upload's answer, not by the resource id
        // "res-q3".
        QCOMPARE(state(answer(*m_fixture, *m_client, base + "deleteFile.do",
                     { { "skey", skey }, { "fileId", file.value(QStringLiteral("id")) } }, false)),
            QStringLiteral("OK"));
        // The same search is repeated because an "OK" alone would not show that the entry is gone.
        QCOMPARE(cells(answer(*m_fixture, *m_client, base + "searchFileList.do",
                           { { "skey", skey }, { "folderId", "0" }, { "searchKey", "q3" } }, false))
                     .size(),
            0);
    }

    void workbenchList()
    {
        const QVariantMap signedAnswer
            = answer(*m_fixture, *m_client, "/qen-client/workbenchAppList", {}, true);
        QCOMPARE(signedAnswer.value(QStringLiteral("errcode")).toString(), QStringLiteral("0"));
        const QVariantList apps = signedAnswer.value(QStringLiteral("result")).toList();
        QCOMPARE(apps.size(), 3);
        QCOMPARE(apps.first().toMap().value(QStringLiteral("code")).toString(), QStringLiteral("hysyd"));
        // Signed without the session id, as only the public-account requests are: refused.
        const QVariantMap wrong
            = answer(*m_fixture, *m_client, "/qen-client/workbenchAppList", {}, true, false);
        // The session id is still in this query; it is missing only from the signed material, so
        // it is the signature that does not match.
        QVERIFY(wrong.value(QStringLiteral("errcode")).toString() != QLatin1String("0"));
    }

    void publicAccountMenuAndClick()
    {
        // The last two arguments ask for a signature made with the key alone, the form this
        // module's requests use.
        const QVariantMap menu = answer(*m_fixture, *m_client, "/qen-client/menu/get",
            { { "publicAccount", "pa-news@local.vokara" } }, true, false);
        QCOMPARE(menu.value(QStringLiteral("errcode")).toInt(), 0);
        const QVariantList buttons
            = menu.value(QStringLiteral("menu")).toMap().value(QStringLiteral("button")).toList();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(
            buttons.first().toMap().value(QStringLiteral("key")).toString(), QStringLiteral("NEWS_LATEST"));
        // at(1) relies on the size check above: QCOMPARE leaves the method on a mismatch, so this
        // line is reached only with two buttons.
        const QString link = buttons.at(1)
                                 .toMap()
                                 .value(QStringLiteral("sub_button"))
                                 .toList()
                                 .first()
                                 .toMap()
                                 .value(QStringLiteral("url"))
                                 .toString();
        // The link must lead back to this fixture's own server, so following it needs no other
        // host.
        QVERIFY(link.startsWith(m_fixture->server()->webBaseUrl()));

        // The message content is the key of the first menu button, so this request stands for a
        // click on that button.
        const QVariantMap click = answer(*m_fixture, *m_client, "/opc/ishow",
            { { "_fieldvalue_msgcontent", "NEWS_LATEST" }, { "p_id", 131 }, { "t_id", 5 }, { "d_id", 0 },
                { "url", "/customermessage/${docid}.shtml" } },
            true, false);
        QCOMPARE(click.value(QStringLiteral("requestType")).toString(), QStringLiteral("view"));
        // The redirect address is fetched as well, to show that the server really serves the page
        // it names.
        QVERIFY(fetch(click.value(QStringLiteral("redirectUrl")).toString()).contains("Vokara local news"));
        const QVariantMap unsigned_ = answer(*m_fixture, *m_client, "/qen-client/menu/get",
            { { "publicAccount", "pa-news@local.vokara" } }, false);
        QVERIFY(unsigned_.value(QStringLiteral("errcode")).toInt() != 0);
    }

    // The state query hands out the token; the upload with it arrives as posted, without it it is refused.
    void logUpload()
    {
        QVariantMap stateAnswer;
        // The token query is sent without a signature; its token is what the upload below depends
        // on.
        QVERIFY(CWQJsonReader::parseObject(
            CWQHttpSync::getText(m_fixture->server()->webBaseUrl() + "/GetUploadDataStateServlet").toUtf8(),
            &stateAnswer, nullptr));
        QCOMPARE(stateAnswer.value(QStringLiteral("errcode")).toString(), QStringLiteral("0"));
        const QString token = stateAnswer.value(QStringLiteral("access_token")).toString();
        // The same boundary goes into the body and to postMultipart(). In the body each part
        // starts with "--" plus the boundary, and the end mark has a further "--" after it.
        const QString boundary = QStringLiteral("========7d4a6d158c9");
        const QByteArray body = "--" + boundary.toLatin1()
            + "\r\nContent-Disposition: form-data;name=\"file\";filename=\"Windows_20261216120000.dmp\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
            + QByteArray("log line").toBase64() + "\r\n--" + boundary.toLatin1() + "--\r\n";
        const QString url = m_fixture->server()->webBaseUrl() + "/upload?access_token=" + token
            + "&clientNativeId=abc&osName=Windows&osVersion=12&appVersion=1.0&appVersionCode=1&"
              "platformVendor=debian"
              "&platformModel=debian&type=10";
        QVERIFY(CWQHttpSync::postMultipart(url, boundary, body));
        // The guessed token must make the post fail, and the count of one below shows that the
        // refused body was not kept either.
        QVERIFY(!CWQHttpSync::postMultipart(
            m_fixture->server()->webBaseUrl() + "/upload?access_token=guess&type=10", boundary, body));
        const QList<CWQLocalWebServices::Upload> uploads = m_fixture->server()->webServices()->uploads();
        QCOMPARE(uploads.size(), 1);
        // The whole body is compared, boundary lines and base64 text "bG9nIGxpbmU=" included, so
        // the server has to keep the raw bytes and not a parsed form.
        QCOMPARE(uploads.first().body, body);
        QVERIFY(uploads.first().contentType.contains(boundary.toLatin1()));
        QCOMPARE(uploads.first().query.value(QStringLiteral("type")).toString(), QStringLiteral("10"));
    }

    // The good installer verifies against the server's update key; the bad one does not.
    void updateOfferWithSignatures()
    {
        CKLPtclQueryUpdatePackage query;
        QVERIFY(m_client->request(query));
        QCOMPARE(query.stateCode, 0);
        QCOMPARE(query.needUpdate, 1);
        // Checked before the next line follows the pointer, since an answer without an offer may
        // leave it empty.
        QVERIFY(query.updatePackageInfo);
        const QString url = query.updatePackageInfo->packageUrl;
        QVERIFY(url.startsWith(m_fixture->server()->webBaseUrl()));
        const QByteArray installer = fetch(url);
        QVERIFY(installer.startsWith("#!/bin/sh"));
        // The signature lies next to the package, at the package's address with ".sig" added.
        QVERIFY(verifies(installer, fetch(url + QStringLiteral(".sig"))));

        // The variant is switched on the running server and shows in the next query. Each query
        // uses a new packet, so no field of an earlier answer can carry over.
        m_fixture->server()->updateOffer().setVariant(CWQLocalUpdateOffer::Bad);
        CKLPtclQueryUpdatePackage bad;
        QVERIFY(m_client->request(bad));
        const QString badUrl = bad.updatePackageInfo->packageUrl;
        QVERIFY(badUrl != url);
        // The same check accepted the good package with the same key above, so the refusal here is
        // not caused by an unreadable key.
        QVERIFY(!verifies(fetch(badUrl), fetch(badUrl + QStringLiteral(".sig"))));

        m_fixture->server()->updateOffer().setVariant(CWQLocalUpdateOffer::None);
        CKLPtclQueryUpdatePackage none;
        QVERIFY(m_client->request(none));
        QCOMPARE(none.needUpdate, 0);
    }

    void feedbackReachesTheServer()
    {
        CKLPtclSubmitFeedback feedback;
        feedback.content = QStringLiteral("界面很好 Nice client");
        feedback.loginName = QStringLiteral("13800138000");
        QVERIFY(m_client->request(feedback));
        QCOMPARE(feedback.stateCode, 0);
        // Content made of blanks only is refused through the state code, while the exchange itself
        // still succeeds.
        CKLPtclSubmitFeedback empty;
        empty.content = QStringLiteral("  ");
        QVERIFY(m_client->request(empty));
        QVERIFY(empty.stateCode != 0);
        const QVariantList received = m_fixture->server()->feedback();
        // One entry shows that the refused feedback was not stored next to the good one.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().toMap().value(QStringLiteral("content")).toString(), feedback.content);
        QCOMPARE(received.first().toMap().value(QStringLiteral("userUniId")).toString(),
            QStringLiteral("10001@local.vokara"));
    }

    // A request whose answer waits for the server's thread while that thread stops the server
    // (as an in-process server's owner does at the end of a test) is answered 503 instead of
    // holding both threads for ever.
    void stopWhileARequestWaitsForTheServersThread()
    {
        const QString path = QStringLiteral("/qen-client/workbenchAppList");
        const QString url = m_fixture->server()->webBaseUrl() + path;
        // The address is captured by value because the fixture is destroyed while this thread may
        // still be running.
        std::unique_ptr<QThread> fetch(QThread::create([url] { CWQHttpSync::getText(url); }));
        fetch->start();
        // Events are not processed here, so the request's answer cannot be worked out.
        QElapsedTimer waited;
        waited.start();
        // Polls with msleep() rather than an event-processing wait, which would let the answer be
        // worked out and end the very situation under test. The time limit keeps a lost request
        // from blocking the test.
        while (m_fixture->http()->requestCount(path) == 0 && waited.elapsed() < VkTest::kWaitLimitMs)
            QThread::msleep(5);
        // Tells the two ways out of the loop apart: the request has arrived, or the time ran out.
        QCOMPARE(m_fixture->http()->requestCount(path), 1);
        m_client.reset();
        m_fixture.reset();
        // The bounded wait turns a deadlock into a failed check. The thread must also have ended
        // before its QThread object is destroyed, since destroying a running one aborts the
        // program.
        QVERIFY(fetch->wait(VkTest::kWaitLimitMs));
    }

private:
    // The client is declared after the fixture, so the destructor too releases it first.
    std::unique_ptr<LocalServerFixture> m_fixture;
    std::unique_ptr<LocalTestClient> m_client;
};

VK_TEST_MAIN(TestLocalServerWeb)
#include "tst_localserverweb.moc"
