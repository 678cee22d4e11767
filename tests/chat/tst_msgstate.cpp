// Bubbles already on the page change state in place: send state, file transfers,
// voice playback and pictures that arrive later; each update touches its own bubble only.
#include "ChatTestSupport.h"

#include "chat/MsgHtml.h"
#include "chat/MsgRemoteImages.h"
#include "chat/MsgVoiceClips.h"

#include "core/WQ.h"

#include "core/CWQFetchGate.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "modules/CWQBuilderSeams.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQCommonFile.h"
#include "support/PictureBombs.h"
#include "support/PlayedHost.h"
#include "support/TrickleBody.h"
#include "support/VkTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaPlayer>
#include <QMutex>
#include <QUrl>

#include <memory>
#include <vector>

using namespace ChatTest;

namespace {

// Holds one loaded view and the messages whose bubbles it shows. The message objects belong to
// this struct, and the items handed to the view carry only plain pointers to them, so a Page has
// to live as long as its bubbles are updated.
struct Page {
    std::unique_ptr<MsgShowWidget> view = loadedView();
    std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
    CWQModelChatItem group = chat(0);

    // Puts a bubble on the page as parse, then insert, both given the same item. The pointer
    // returned stays owned by messages. It remains good when more messages are added, because a
    // growing vector moves the unique_ptrs and not the messages they point to.
    CWQModelUserMessage* add(
        qint64 id, int direction, const QString& mime = QString(), const QString& resId = QString())
    {
        // The condition groups as (empty or voice) ? 0 : 1, so a plain text or a voice clip gets 0
        // and "application/zip" gets 1.
        messages.push_back(message(
            id, direction, mime.isEmpty() || mime == QLatin1String("voice") ? 0 : 1, QStringLiteral("t")));
        CWQModelUserMessage* msg = messages.back().get();
        msg->mimeType = mime;
        msg->attachmentResId = resId;
        // The size is part of the name. uploadResults reads "4 KB" back from the bubble although
        // none of its updates passes a size.
        msg->attachmentName = QStringLiteral("f.zip, 4 KB");
        MsgShowItem it;
        it.message = msg;
        it.headIconResId = QStringLiteral("head_96");
        it.headIconPath = QStringLiteral("qrc:/images/chat_persional.png");
        view->parseMsgResource(0, it, msg);
        view->insertMsgBefore(0, it, &group, false);
        return msg;
    }
    // The page html of every bubble but one, to see that an update left them alone.
    QString others(qint64 except) const
    {
        // children is an HTMLCollection with no filter of its own, so the array method is
        // borrowed. The result is one joined string, and comparing it before and after an update
        // shows a change to an attribute or a tag in another bubble as well as one to its text.
        return js(*view,
            QStringLiteral(
                "Array.prototype.filter.call(document.getElementById('id_body').children,"
                "function(e){return e.id!=='Root_%1';}).map(function(e){return e.outerHTML;}).join()")
                .arg(except))
            .toString();
    }
};

// Builds the update for one fixed bubble: message 2, direction 2, resource "doc". A test has to
// add that message before it uses this map, and varies only the operation, the progress and the
// status code.
QVariantMap fileState(const QString& opType, int progress = 0, int statCode = 0)
{
    return { { "type", "document" }, { "msgId", "2" }, { "direction", "2" }, { "resId", "doc" },
        { "opType", opType }, { "progress", progress }, { "statCode", statCode }, { "size", "4 KB" },
        { "sendingState", 0 } };
}

// Serves a picture for one address and a page of text for any other.
class FakeFetch : public CWQWebFetch {
public:
    // Guards asked, which a fetch may be adding to on another thread while a test polls it. Tests
    // take it before they read the list.
    QMutex lock;
    QStringList asked;
    QByteArray getBytes(const QString& url, qint64 maxBytes) override
    {
        {
            // The inner block lets the lock go before a body is built, so a test that polls asked
            // does not wait for a large picture to be made.
            QMutexLocker locker(&lock);
            asked << url;
        }
        // Addresses are told apart by their ending alone. These made-up pictures are returned
        // whatever maxBytes says; only good.png below is measured against it.
        if (url.endsWith(QLatin1String("/bomb.png")))
            return PictureBombs::png(16000, 16000);
        if (url.endsWith(QLatin1String("/lying.jpg")))
            return PictureBombs::jpeg(20000, 20000);
        if (url.endsWith(QLatin1String("/huge.jpg")))
            return PictureBombs::jpeg(50000, 50000);
        if (url.endsWith(QLatin1String("/huge.webp")))
            return PictureBombs::webp(11000, 11000);
        if (url.endsWith(QLatin1String("/frames.gif")))
            return PictureBombs::gif(100, 100, 10000);
        // Catches whatever no branch above took, so a new picture name needs its branch before
        // this line or it is answered with a page of text.
        if (!url.endsWith(QLatin1String("/good.png")))
            return QByteArrayLiteral("<html><script>x()</script></html>");
        QFile file(QStringLiteral(":/images/picview_default.png"));
        file.open(QIODevice::ReadOnly);
        const QByteArray body = file.readAll();
        return body.size() <= maxBytes ? body : QByteArray();
    }
};

} // namespace

// Qt Test runs the private slots one by one on a single object, and a slot ending in _data
// supplies the rows for the slot it is named after. The services member is therefore shared:
// uploadResults empties services.existing and does not refill it, and voiceIcons sets the entry it
// needs itself.
class TestMsgState : public QObject {
    Q_OBJECT

    InstalledServices services;

private slots:
    // Drives the marker by both routes: a map given to updateMsgElement, then updateSendState with
    // no message object, which has to find the bubble by its id alone.
    void failedSendMarker()
    {
        Page page;
        page.add(1, 1);
        page.add(2, 1);
        page.add(3, 2);
        // Taken before the first update, so both later comparisons cover everything done to bubble
        // 2 up to that point.
        const QString untouched = page.others(2);
        const QVariantMap failed { { "msgId", "2" }, { "sendingState", -2 } };
        page.view->updateMsgElement(failed);
        // The same failure is reported twice on purpose: the second report must find the marker
        // already there, so the count below is 1 and not 2.
        page.view->updateMsgElement(failed);
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 1);
        // Being present is not enough: the marker has to come before the rest of the article's
        // content.
        QCOMPARE(js(*page.view, "document.querySelector('#Root_2 .article').firstElementChild.className")
                     .toString(),
            QStringLiteral("sendingState"));
        // The id in the link is made of "send", the message id and the direction, so message 2
        // with direction 1 gives send_2_1.
        QCOMPARE(attr(*page.view, "#Root_2 .sendingState", "href"),
            QStringLiteral("custom://?id=send_2_1&op=retry"));
        QCOMPARE(page.others(2), untouched);

        page.view->updateSendState(WQ::MESSAGE_SEND_STATE_SENDING, 2, nullptr, QVariant());
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 0);
        // After sending has cleared the marker, a new failure has to bring it back and success has
        // to clear it again: the counts run 0, 1, 0.
        page.view->updateSendState(WQ::MESSAGE_SEND_STATE_FAILED, 2, nullptr, QVariant());
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 1);
        page.view->updateSendState(WQ::MESSAGE_SEND_STATE_OK, 2, nullptr, QVariant());
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 0);
        QCOMPARE(page.others(2), untouched);
    }

    void fileTransferStates()
    {
        Page page;
        // Has the same type and direction as bubble 2 and differs in its ids only, so an update
        // that picked its target by type would show up in others(2).
        page.add(1, 2, QStringLiteral("application/zip"), QStringLiteral("other"));
        page.add(2, 2, QStringLiteral("application/zip"), QStringLiteral("doc"));
        const QString untouched = page.others(2);
        page.view->updateFileElement(fileState(QStringLiteral("download")));
        QCOMPARE(count(*page.view, "#Root_2 .file_style_progressbar progress#res_doc"), 1);
        QCOMPARE(js(*page.view, "document.querySelector('#Root_2 .buttonLink').innerHTML").toString(),
            QStringLiteral("&nbsp;"));

        // Progress can come in as a negative number. Its sign is dropped, so -30 gives the label
        // 30% and the bar value 30.
        page.view->updateFileElement(fileState(QStringLiteral("downloading"), -30));
        QCOMPARE(text(*page.view, "#Root_2 .file_style_progressbar span"), QStringLiteral("30%"));
        QCOMPARE(js(*page.view, "document.getElementById('res_doc').value").toInt(), 30);

        // Completion: 20 at once, then a step every 100 ms until the size and the open links show.
        js(*page.view, "document.getElementById('res_doc').value=0");
        QVariantMap done = fileState(QString(), 100);
        // The maps this test gives to updateResourceElement name the kind of attachment under
        // attachType, whereas updateFileElement is given it under type, so the key is added here.
        done.insert(QStringLiteral("attachType"), QStringLiteral("document"));
        page.view->updateResourceElement(done);
        QCOMPARE(js(*page.view, "document.getElementById('res_doc').value").toInt(), 20);
        // The links come with the last step, so their number serves as the sign that the timed
        // steps are over. The size can then be read without another wait.
        QVERIFY(VkTest::waitUntil([&] { return count(*page.view, "#Root_2 .buttonLink a") == 3; }));
        QCOMPARE(text(*page.view, "#Root_2 .file_style_progressbar"), QStringLiteral("4 KB"));
        // The selector takes the first of the three links. Its id joins the type, the message id
        // and the direction: document_2_2.
        QCOMPARE(attr(*page.view, "#Root_2 .buttonLink a", "href"),
            QStringLiteral("custom://?id=document_2_2&op=openDir&resid=doc"));

        // Without a progress element the completion changes nothing.
        const QString before = js(*page.view, "document.getElementById('Root_2').outerHTML").toString();
        // The completion above has replaced the bar with the size text, so this update meets a
        // bubble that has no progress element.
        page.view->updateFileElement(fileState(QStringLiteral("downloaded")));
        QCOMPARE(js(*page.view, "document.getElementById('Root_2').outerHTML").toString(), before);

        page.view->updateFileElement(fileState(QStringLiteral("retry"), 0, -1));
        QVERIFY(
            text(*page.view, "#Root_2 .file_style_progressbar").contains(QStringLiteral("Download failed")));
        QCOMPARE(attr(*page.view, "#Root_2 .buttonLink a", "href"),
            QStringLiteral("custom://?id=document_2_2&op=retry&resid=doc"));
        // The same failure by the other route, with the status code as the text "-1" and no
        // operation named. The bubble has to go on saying that the download failed.
        page.view->updateResourceElement(QVariantMap { { "attachType", "document" }, { "msgId", "2" },
            { "direction", "2" }, { "resId", "doc" }, { "statCode", "-1" } });
        QVERIFY(
            text(*page.view, "#Root_2 .file_style_progressbar").contains(QStringLiteral("Download failed")));
        QCOMPARE(page.others(2), untouched);
    }

    void uploadResults()
    {
        Page page;
        CWQModelUserMessage* sent = page.add(2, 1, QStringLiteral("application/zip"), QStringLiteral("doc"));
        // Set before the message is parsed again: the bubble made from it then carries a progress
        // bar, which the updates below need.
        sent->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
        MsgShowItem again;
        again.message = sent;
        page.view->parseMsgResource(0, again, sent);
        // Swaps the bubble of message 2 for one built from the new item, so the page still has a
        // single Root_2.
        page.view->replaceMsg(again, 2, &page.group);
        QCOMPARE(count(*page.view, "#Root_2 progress#res_doc"), 1);
        // The message object is passed along here, unlike in failedSendMarker, and the 40 from the
        // map ends up in the bar named after the message's resource, res_doc.
        page.view->updateSendState(
            WQ::MESSAGE_SEND_STATE_SENDING, 2, sent, QVariantMap { { "progress", 40 } });
        QCOMPARE(js(*page.view, "document.getElementById('res_doc').value").toInt(), 40);
        page.view->updateSendState(WQ::MESSAGE_SEND_STATE_FAILED, 2, sent, QVariantMap());
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 1);
        // A failed upload takes the bar away and puts the size back, next to the marker that
        // offers to send again.
        QCOMPARE(text(*page.view, "#Root_2 .file_style_progressbar"), QStringLiteral("4 KB"));

        // Uploaded, but the file is no longer in the local store: nothing changes in the bubble.
        services.existing.clear();
        const QString before
            = js(*page.view, "document.querySelector('#Root_2 .buttonLink').innerHTML").toString();
        page.view->updateSendState(WQ::MESSAGE_SEND_STATE_OK, 2, sent, QVariantMap());
        // The marker from the failure above does go, as the send itself succeeded. Only the file's
        // links stay as they were.
        QCOMPARE(count(*page.view, "#Root_2 .sendingState"), 0);
        QCOMPARE(
            js(*page.view, "document.querySelector('#Root_2 .buttonLink').innerHTML").toString(), before);
    }

    void voiceIcons()
    {
        Page page;
        page.add(1, 2, QStringLiteral("voice"), QStringLiteral("in"));
        page.add(2, 1, QStringLiteral("voice"), QStringLiteral("out"));
        // Reads the first picture inside the clip's element. The element is found by resource id,
        // so the two clips can be checked independently.
        auto icon = [&](const char* id) {
            return js(*page.view,
                QStringLiteral("document.getElementById('res_%1').getElementsByTagName('img')[0].src")
                    .arg(QLatin1String(id)))
                .toString();
        };
        auto voice = [](const char* resId, const char* op, int direction) {
            return QVariantMap { { "type", "voice" }, { "resId", resId }, { "operation", op },
                { "direction", direction } };
        };
        // Direction 2 uses the left-hand pictures and direction 1 the right-hand ones. Playing
        // shows the moving gif numbered 1, stopping the still png numbered 3.
        page.view->updateMsgElement(voice("in", "play", 2));
        QCOMPARE(icon("in"), QStringLiteral("qrc:///images/icon_voiceplay_left_1.gif"));
        page.view->updateMsgElement(voice("in", "stop", 2));
        QCOMPARE(icon("in"), QStringLiteral("qrc:///images/icon_voiceplay_left_3.png"));
        page.view->updateMsgElement(voice("out", "play", 1));
        QCOMPARE(icon("out"), QStringLiteral("qrc:///images/icon_voiceplay_right_1.gif"));
        // Playing the other clip must not touch this one, which keeps its still picture.
        QCOMPARE(icon("in"), QStringLiteral("qrc:///images/icon_voiceplay_left_3.png"));
        page.view->updateMsgElement(voice("out", "pause", 1));
        // Pausing has a look of its own, neither the moving picture nor the still one. The check
        // rules those two out and does not fix what is shown instead.
        QVERIFY(!icon("out").endsWith(QLatin1String(".gif")) && !icon("out").endsWith(QLatin1String(".png")));

        // The clip arrives: its link plays the file and its label shows the length.
        services.existing = { QStringLiteral("in") };
        QVariantMap result { { "mimeType", "voice" }, { "resId", "in" }, { "direction", "2" } };
        MsgShowWidgetBase::handleResourceNotify(
            page.view.get(), QStringLiteral("in"), QStringLiteral("/tmp/in.amr"), result);
        // Its length comes from off the window thread; it is decoded only when it is played.
        QVERIFY(VkTest::waitUntil([&] { return text(*page.view, "#res_in span") == QStringLiteral("7''"); }));
        // The link is the parent of the clip's element. Its id is made of the type, the resource
        // id and the direction, voice_in_2, where the file links carry the message id in the
        // middle.
        QCOMPARE(
            js(*page.view, "document.getElementById('res_in').parentNode.getAttribute('href')").toString(),
            QStringLiteral("custom://?id=voice_in_2&path="));
        // Read atomically, since a decode would be counted on another thread. It has to be 0
        // although the length is already on the page.
        QCOMPARE(services.decodes.loadAcquire(), 0);

        // The shared player stopping restores the still picture of the clip it played.
        QMediaPlayer* player = page.view->acquirePlayer();
        QVERIFY(player);
        page.view->updateMsgElement(voice("out", "play", 1));
        // The player is shared, so these two properties tell the stop handler whose picture to
        // restore. Nothing is really played here: they are set by hand before the signal is sent,
        // and "out" with direction 1 leads to the right-hand still picture.
        player->setProperty("currentResId", QStringLiteral("out"));
        player->setProperty("direction", QStringLiteral("1"));
        emit player->stateChanged(QMediaPlayer::StoppedState);
        QCOMPARE(icon("out"), QStringLiteral("qrc:///images/icon_voiceplay_right_3.png"));
    }

    void remotePicturesComeThroughTheBoundedFetch()
    {
        FakeFetch fetch;
        // The installed fetch is one setting for the whole program and points at a local object,
        // so it has to be taken out again before this function returns.
        CWQWebFetch::install(&fetch);
        Page page;
        // Bare bubbles with just what the update looks for: the Root_ id and the httpContent box
        // that the link preview is put in.
        for (int id : { 1, 2 })
            page.view->appendHtml(
                QStringLiteral("<div id=\"Root_%1\" name=\"name_%1\"><div class=\"httpContent\"></div></div>")
                    .arg(id),
                false);
        page.view->updateLinkCache(QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" },
                                       { "img", "https://cdn.example.com/good.png" } },
            QStringLiteral("1"));
        page.view->updateLinkCache(QVariantMap { { "title", "T" }, { "link", "https://news.example.com/q" },
                                       { "img", "https://cdn.example.com/page.html" } },
            QStringLiteral("2"));
        // Read with no wait in between: the placeholder has to be there as soon as the preview is,
        // while the picture is still being fetched.
        QCOMPARE(attr(*page.view, "#Root_1 .httpContent img", "src"),
            QStringLiteral("qrc:/images/picview_default.png"));
        QVERIFY(VkTest::waitUntil([&] {
            return attr(*page.view, "#Root_1 .httpContent img", "src").startsWith(QLatin1String("file:///"));
        }));
        QVERIFY(VkTest::waitUntil([&] {
            QMutexLocker locker(&fetch.lock);
            return fetch.asked.size() == 2;
        }));
        // Not a picture: never kept, never shown; its place says so (the picture file's icon).
        const QString fileIcon = CWQCommon::getFileIconUrl(QStringLiteral("image/png"));
        QVERIFY(VkTest::waitUntil(
            [&] { return attr(*page.view, "#Root_2 .httpContent img", "src") == fileIcon; }));
        // Known now: the next bubble shows the local copy at once, without a second fetch.
        page.view->updateLinkCache(
            QVariantMap { { "img", "https://cdn.example.com/good.png" } }, QStringLiteral("2"));
        QVERIFY(attr(*page.view, "#Root_2 .httpContent img", "src").startsWith(QLatin1String("file:///")));
        CWQWebFetch::install(nullptr);
        QMutexLocker locker(&fetch.lock);
        // Two addresses were named, good.png and page.html, and each was asked for once. The third
        // update added nothing.
        QCOMPARE(fetch.asked.size(), 2);
    }

    // Sixteen rich-media messages whose links, on four hosts, answer a byte every 20 s, fetched by
    // the program's own fetch: they hold the fetch gate's threads only, and a voice clip shown
    // after them gets its length at once; each link is let go by the rate bound, not held until it
    // ends, and its host with it.
    void aVoiceClipIsMeasuredWhileLinksTrickle()
    {
        std::vector<std::unique_ptr<TrickleBody>> hosts;
        // Four loopback addresses stand for four hosts, so a limit kept per host sees them as
        // separate.
        for (int h = 1; h <= 4; ++h) {
            hosts.push_back(std::make_unique<TrickleBody>(true, 1000000, 20000));
            QVERIFY(hosts.back()->listen(QHostAddress(QStringLiteral("127.0.0.%1").arg(h))));
        }
        // Adds up the connections made to the four hosts. The test uses the total to see when the
        // gate's threads are taken and when they move on to further links.
        const auto connections = [&hosts] {
            int made = 0;
            for (const auto& host : hosts)
                made += host->connections();
            return made;
        };
        // Spreads the links in turn: 0, 4, 8 and 12 go to the first host, 1, 5, 9 and 13 to the
        // second, and so on, four to each.
        const auto link = [&hosts](int i) { return hosts[i % 4]->url(QStringLiteral("/slow/%1").arg(i)); };
        CWQHttpWebFetch fetch;
        CWQWebFetch::install(&fetch);
        Page page;
        for (int i = 0; i < 16; ++i) {
            page.messages.push_back(message(300 + i, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, link(i)));
            MsgShowItem it;
            it.message = page.messages.back().get();
            page.view->parseMsgResource(0, it, page.messages.back().get());
            page.view->insertMsgBefore(0, it, &page.group, false);
        }
        // The clip is asked for only once there are as many connections as the gate has threads.
        // Asked for earlier, it could be measured before the links were in the way.
        QVERIFY(VkTest::waitUntil([&] { return connections() >= CWQFetchGate::kThreads; }));
        // Ties the connection to this function: when context is destroyed the lambda is
        // disconnected, so the longer-lived sender cannot call it with references to locals that
        // are gone.
        QObject context;
        bool measured = false;
        connect(MsgVoiceClips::instance(), &MsgVoiceClips::clipKnown, &context,
            [&measured](const QString& resId, const QVariantMap& result, bool) {
                // Once true it stays true, so a later signal about another clip, or one without a
                // length, cannot undo it.
                measured = measured
                    || (resId == QLatin1String("clip_300")
                        && result.value(QStringLiteral("duration")).isValid());
            });
        MsgVoiceClips::instance()->request(
            1, QStringLiteral("clip_300"), QStringLiteral("2"), MsgVoiceClips::Step::Measure);
        QVERIFY(VkTest::waitUntil([&] { return measured; }, CWQWebFetch::kRateGraceMs));
        // The first links are let go by the rate bound, so later ones get their turn.
        QVERIFY(VkTest::waitUntil([&] { return connections() > CWQFetchGate::kThreads; }));
        // The gate must turn down a second start for each of the sixteen addresses, whether its
        // link is still waiting, running or already given up. The empty job would do nothing if it
        // were taken.
        for (int i = 0; i < 16; ++i)
            QVERIFY(!CWQFetchGate::instance()->start(
                CWQUtil::richContentAddress(WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, link(i)), [] {}));
        // What is left ends at once once the program is ending.
        struct Quitting : CWQPlatformDirectory {
            bool isQuitStatus() const override { return true; }
        } quitting;
        CWQPlatformDirectory::install(&quitting);
        QVERIFY(VkTest::waitUntil([] { return CWQFetchGate::instance()->waitForDone(0); }));
        CWQPlatformDirectory::install(nullptr);
        CWQWebFetch::install(nullptr);
    }

    // A rich-media picture through the program's own fetch, from a host that plays each way of
    // answering: a compressed body is judged as the bytes that came (no picture). (A bomb and a
    // slow, steady link are tried on the HTTP helper, where their limits can be set.)
    void remotePicturesAsTheyArrive_data()
    {
        // The way of answering travels as an int, which Qt Test can store without the enum being
        // registered as a metatype. The test casts it back.
        QTest::addColumn<int>("play");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("kept");
        const QByteArray picture = PictureBombs::png(64, 64);
        QTest::newRow("picture") << int(PlayedHost::Play::Plain) << picture << true;
        QTest::newRow("compressed picture")
            << int(PlayedHost::Play::Gzip) << CWQCommon::compress(picture) << false;
    }
    void remotePicturesAsTheyArrive()
    {
        QFETCH(int, play);
        QFETCH(QByteArray, served);
        QFETCH(bool, kept);
        PlayedHost host(PlayedHost::Play(play), served, 8000);
        // An address no other test here listens on. The gate is shared by all tests and can refuse
        // a whole host, so a refusal earned elsewhere must not decide this one.
        QVERIFY(host.listen(QHostAddress(QStringLiteral("127.0.0.10"))));
        CWQHttpWebFetch fetch;
        CWQWebFetch::install(&fetch);
        // The row's name becomes the file name, with spaces replaced, as in
        // /compressed_picture.png. Each row thus has a cache entry and a refusal of its own.
        const QString address
            = host.url(QStringLiteral("/%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        QString imageClass;
        QObject context;
        bool ready = false;
        bool refused = false;
        // Connected before the picture is asked for, so the answer cannot be missed. imageClass is
        // captured by reference because source() fills it in only afterwards.
        connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageReady, &context,
            [&](const QString& readyClass, const QString&) { ready = ready || readyClass == imageClass; });
        connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageRefused, &context,
            [&](const QString& refusedClass, bool) { refused = refused || refusedClass == imageClass; });
        MsgRemoteImages::instance()->source(address, &imageClass);
        QVERIFY(VkTest::waitUntil([] { return CWQFetchGate::instance()->waitForDone(0); }));
        // An idle gate does not yet mean that its result has reached this thread, so the signal is
        // waited for separately.
        QVERIFY(VkTest::waitUntil([&] { return ready || refused; }));
        CWQWebFetch::install(nullptr);
        QCOMPARE(ready, kept);
        QCOMPARE(refused, !kept);
        // QFileInfo gives size 0 for a file that does not exist, so one comparison covers both
        // rows: the exact bytes served, or no copy.
        QCOMPARE(QFileInfo(CWQUtil::getUrlImageCachePath(address)).size(), kept ? qint64(served.size()) : 0);
        QCOMPARE(CWQFetchGate::instance()->isRefused(address), !kept);
        // Shown again while refused, it is the picture file's icon, never the placeholder for good.
        QString again;
        // No test fetch is installed any more, so the answer has to come from what is remembered:
        // the stored copy or the refusal.
        const QString source = MsgRemoteImages::instance()->source(address, &again);
        if (!kept)
            QCOMPARE(source, CWQCommon::getFileIconUrl(QStringLiteral("image/png")));
    }

    // Six messages name six addresses of a host that takes the connection and never answers; a
    // picture of a sound host shown after them arrives at once, and the silent host, once let
    // go, is refused as a host: its other addresses are never asked.
    void aSilentHostHoldsNoOtherHostsPictures()
    {
        PlayedHost silent(PlayedHost::Play::Silent, QByteArray());
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.11"))));
        PlayedHost sound(PlayedHost::Play::Plain, PictureBombs::png(64, 64));
        QVERIFY(sound.listen(QHostAddress(QStringLiteral("127.0.0.12"))));
        CWQHttpWebFetch fetch;
        CWQWebFetch::install(&fetch);
        QString imageClass;
        // Each call overwrites imageClass, and so does the one for the sound host below. The
        // lambda reads it when a signal comes, so ready then stands for the sound host's picture
        // and not for one of these six.
        for (int i = 0; i < 6; ++i)
            MsgRemoteImages::instance()->source(silent.url(QStringLiteral("/%1.png").arg(i)), &imageClass);
        // Makes sure the silent host really holds a connection before the other picture is asked
        // for.
        QVERIFY(VkTest::waitUntil([&] { return silent.connections() >= 1; }));
        QObject context;
        bool ready = false;
        connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageReady, &context,
            [&](const QString& readyClass, const QString&) { ready = ready || readyClass == imageClass; });
        QElapsedTimer clock;
        clock.start();
        MsgRemoteImages::instance()->source(sound.url(QStringLiteral("/good.png")), &imageClass);
        // Half the deadline is the limit, so the picture cannot have waited for the silent host to
        // run into its own.
        QVERIFY(VkTest::waitUntil([&] { return ready; }, CWQWebFetch::kDeadlineMs / 2));
        // Let go by the silence time-out or the deadline, whichever comes first.
        QVERIFY(VkTest::waitUntil([] { return CWQFetchGate::instance()->waitForDone(0); },
            CWQWebFetch::kDeadlineMs + VkTest::kWaitLimitMs));
        CWQWebFetch::install(nullptr);
        // Of the six addresses only one ever reached the host: the others were held back while it
        // was waiting and dropped when the host was refused.
        QCOMPARE(silent.connections(), 1);
        // /5.png was turned away without being tried, which shows that the refusal covers the
        // host. The sound host's untried address is the counter-check: it stays open.
        QVERIFY(CWQFetchGate::instance()->isRefused(silent.url(QStringLiteral("/5.png"))));
        QVERIFY(!CWQFetchGate::instance()->isRefused(sound.url(QStringLiteral("/other.png"))));
    }

    // A picture whose few kilobytes name 16000 x 16000 pixels is neither decoded nor kept.
    void aRemotePictureBombIsNeverKept()
    {
        FakeFetch fetch;
        CWQWebFetch::install(&fetch);
        const QString address = QStringLiteral("https://cdn.example.com/bomb.png");
        const QString cached = CWQUtil::getUrlImageCachePath(address);
        QString imageClass;
        MsgRemoteImages::instance()->source(address, &imageClass);
        QVERIFY(CWQFetchGate::instance()->waitForDone(VkTest::kWaitLimitMs));
        // A fetch that ended without a copy is remembered: showing the picture again, as every
        // repaint of the conversation does, does not fetch it again.
        QCOMPARE(CWQFetchGate::instance()->isRefused(address), true);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(MsgRemoteImages::instance()->source(address, &imageClass),
                CWQCommon::getFileIconUrl(QStringLiteral("image/png")));
        // Had one of the three calls above started another fetch, it would be finished by now and
        // counted in asked below.
        QVERIFY(CWQFetchGate::instance()->waitForDone(VkTest::kWaitLimitMs));
        CWQWebFetch::install(nullptr);
        QVERIFY(!QFileInfo::exists(cached));
        QMutexLocker locker(&fetch.lock);
        QCOMPARE(fetch.asked.size(), 1);
    }

    // A rich-media picture reaches the page through the picture gate: one whose header lies
    // shows as a copy scaled to what is shown, one that no reader of ours scales never shows.
    void remotePicturesPassThePictureGate_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        // Pixel count alone does not decide: this jpeg names 400 million pixels and is shown,
        // while the webp below names 121 million and is not.
        QTest::newRow("jpeg naming 20000 x 20000") << "https://cdn.example.com/lying.jpg" << true;
        QTest::newRow("jpeg naming 50000 x 50000") << "https://cdn.example.com/huge.jpg" << false;
        // Small in width and height but long in frames. It is shown as a copy holding a single
        // frame, which the imageCount check confirms.
        QTest::newRow("gif of 10000 frames") << "https://cdn.example.com/frames.gif" << true;
        QTest::newRow("webp of 11000 x 11000") << "https://cdn.example.com/huge.webp" << false;
    }
    void remotePicturesPassThePictureGate()
    {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        FakeFetch fetch;
        CWQWebFetch::install(&fetch);
        Page page;
        page.view->appendHtml(
            QStringLiteral("<div id=\"Root_1\" name=\"name_1\"><div class=\"httpContent\"></div></div>"),
            false);
        page.view->updateLinkCache(
            QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" }, { "img", address } },
            QStringLiteral("1"));
        const QString img = QStringLiteral("#Root_1 .httpContent img");
        const QString placeholder = QStringLiteral("qrc:/images/picview_default.png");
        QCOMPARE(attr(*page.view, img, "src"), placeholder);
        // The fetch has to have begun before the gate is asked whether it is done, since a gate
        // that has not started yet would look idle too.
        QVERIFY(VkTest::waitUntil([&] {
            QMutexLocker locker(&fetch.lock);
            return !fetch.asked.isEmpty();
        }));
        QVERIFY(CWQFetchGate::instance()->waitForDone(VkTest::kWaitLimitMs));
        const QString kept = CWQUtil::getUrlImageCachePath(address);
        if (!shown) {
            // Refused at its fetch: the picture file's icon in its place, not the placeholder for good.
            const QString fileIcon = CWQCommon::getFileIconUrl(QStringLiteral("image/png"));
            QVERIFY(VkTest::waitUntil([&] { return attr(*page.view, img, "src") == fileIcon; }));
            QVERIFY(!QFileInfo::exists(kept));
        } else {
            QVERIFY(VkTest::waitUntil([&] { return attr(*page.view, img, "src") != placeholder; }));
            const QString copy = QUrl(attr(*page.view, img, "src")).toLocalFile();
            // The page must not point at the stored download itself but at a separate file made
            // for showing, known by its shown_ prefix.
            QVERIFY2(copy != kept && QFileInfo(copy).fileName().startsWith(QLatin1String("shown_")),
                qPrintable(copy));
            // Both sides are held to 1024, so the copy of the 20000 x 20000 jpeg has to be scaled
            // down by about twenty times or more.
            const QSize size = QImageReader(copy).size();
            QVERIFY(size.width() <= 1024 && size.height() <= 1024);
            QCOMPARE(QImageReader(copy).imageCount(), 1);
        }
        CWQWebFetch::install(nullptr);
    }

    void picturesArriveLater()
    {
        Page page;
        // Two pictures share a class, one is known only by its id, and the last has a class of its
        // own to show what must stay untouched.
        page.view->appendHtml(
            QStringLiteral("<div id=\"Root_1\" name=\"name_1\"><img class=\"face_96\" src=\"qrc:/x\" />"
                           "<img class=\"face_96\" src=\"qrc:/x\" /><img id=\"res_pic_200\" src=\"qrc:/x\" />"
                           "<img class=\"other_96\" src=\"qrc:/x\" /></div>"),
            false);
        // The space and the # are there on purpose: unescaped, the # would cut the address short
        // as a fragment. Fully encoded, the name ends in face%201%23.png.
        const QString file = CWQSettingsGlobal::instance()->getResPath() + QStringLiteral("/face 1#.png");
        // Only a picture the gate read reaches the page.
        QVERIFY(QDir().mkpath(CWQSettingsGlobal::instance()->getResPath()));
        QImage face(16, 16, QImage::Format_RGB32);
        face.fill(Qt::green);
        QVERIFY(face.save(file, "PNG"));
        page.view->updateImageSrc(QStringLiteral("face_96"), file, QVariantMap());
        const QString expected = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        // The second picture is checked as well as the first, since the update has to reach every
        // element of the class and not stop at one.
        QCOMPARE(
            js(*page.view, "document.getElementsByClassName('face_96')[1].getAttribute('src')").toString(),
            expected);
        QCOMPARE(
            js(*page.view, "document.getElementsByClassName('face_96')[0].getAttribute('src')").toString(),
            expected);
        QCOMPARE(attr(*page.view, ".other_96", "src"), QStringLiteral("qrc:/x"));
        // No element has the class pic_200, so the update has to find its target by id, with res_
        // put in front: res_pic_200.
        page.view->updateImageSrc(QStringLiteral("pic_200"), file, QVariantMap());
        QCOMPARE(attr(*page.view, "#res_pic_200", "src"), expected);
        // An empty name and an empty file are both passed over: the first must not match elements
        // at random, the second must not blank the picture named.
        page.view->updateImageSrc(QString(), file, QVariantMap());
        page.view->updateImageSrc(QStringLiteral("other_96"), QString(), QVariantMap());
        QCOMPARE(attr(*page.view, ".other_96", "src"), QStringLiteral("qrc:/x"));
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header. Without it the class's meta-object code would be missing at link time.
VK_TEST_MAIN(TestMsgState)
#include "tst_msgstate.moc"
