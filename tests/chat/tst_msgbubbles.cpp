// Every bubble kind rendered from a fixture message and read back from the page.
#include "ChatTestSupport.h"

#include "chat/MsgHtml.h"

#include "core/CWQCommonFile.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"

#include "core/WQ.h"

#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTimer>
#include <QWebView>

using namespace ChatTest;

namespace {

// Wraps a fixture message the way the chat window hands it to the page. The item holds only the
// raw pointer, so the caller keeps the message alive for as long as the item is used. The send
// time is switched on here; tests that want a bubble without one turn it off before inserting.
MsgShowItem item(CWQModelUserMessage* msg, const QString& name = QStringLiteral("Alice"))
{
    MsgShowItem it;
    it.message = msg;
    it.name = name;
    it.headIconResId = QStringLiteral("photo_96");
    it.headIconPath = QStringLiteral("qrc:/images/chat_persional.png");
    it.showSendTime = true;
    return it;
}

// A received message of one picture of 3 KB.
std::unique_ptr<CWQModelUserMessage> pictureMessage(qint64 id, const QString& resId, const QString& name)
{
    // The second argument is the direction: in these tests 2 gives a received bubble and 1 a sent
    // one. The same number returns at the end of link ids, so message 10 received reads as
    // system_10_2.
    auto msg = message(id, 2, 0, QString());
    msg->mimeType = QStringLiteral("image/png");
    msg->attachmentResId = resId;
    // Name and size travel in one string, parted by a comma. For "a.png, 3 KB" the size read back
    // in pictureForms is " 3 KB", with the space after the comma still on it.
    msg->attachmentName = name + QStringLiteral(", 3 KB");
    return msg;
}

// Gives the selector of one bubble's outermost element. Callers append to it, and the leading
// space matters: " .box" looks inside the bubble, while ".box" without the space would test the
// root element itself.
QString root(qint64 id)
{
    return QStringLiteral("#Root_%1").arg(id);
}

// The script that gives the top of the bubble the reader sees (the one at the view's middle),
// to check that nothing shown moves; empty when no bubble is there.
QString readBubbleTop(const MsgShowWidget& view)
{
    // Starts from whatever element lies at page point (100,100) and climbs through its parents
    // until an id begins with Root_. Running off the top of the document ends the loop with a null
    // node, which gives the empty id.
    const QString readId = js(view,
        QStringLiteral("(function(){var e=document.elementFromPoint(100,100);"
                       "while(e&&!(e.id&&e.id.indexOf('Root_')==0))e=e.parentNode;return e?e.id:'';})()"))
                               .toString();
    // What is returned is a script that names the bubble by id, not a number. Running it before
    // and after a change therefore measures the same bubble, even when a different one has come to
    // lie under the point.
    return readId.isEmpty()
        ? QString()
        : QStringLiteral("document.getElementById('%1').getBoundingClientRect().top").arg(readId);
}

const QString kArticles = QStringLiteral(
    "[{\"title\":\"First "
    "<news>\",\"resId\":\"a1\",\"img\":\"\",\"link\":\"https://pub.test/a?x=1\",\"flag\":2,"
    "\"summary\":\"Summary one\"},"
    "{\"title\":\"Second\",\"resId\":\"a2\",\"img\":\"\",\"link\":\"https://pub.test/b\",\"flag\":0},"
    "{\"title\":\"Third\",\"resId\":\"a3\",\"img\":\"\",\"link\":\"https://pub.test/c\",\"flag\":1}]");

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Most tests follow one path: build a message, wrap it with item(), let
// parseMsgResource fill the item's resources and extras, insert the bubble, then query the page
// with CSS selectors. The services member is shared by all the tests, so a test that counts
// requests first clears the list it reads. Insertion before id 0 puts the bubble at the end of the
// page.
class TestMsgBubbles : public QObject {
    Q_OBJECT

    InstalledServices services;

private slots:
    void textBubbles()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(WQ::WQDILAOG_TYPE_CONVGROUP);
        const CWQModelChatItem personal = chat(WQ::WQDILAOG_TYPE_PERSONAL);
        // The quotes and the backslash are characters that string quoting could break. Reading the
        // text back unchanged shows that they survive the whole way into the page.
        auto received = message(1, 2, 0, QStringLiteral("hello 'world' \\ ok"));
        MsgShowItem r = item(received.get(), QStringLiteral("Bob"));
        view->parseMsgResource(0, r, received.get());
        view->insertMsgBefore(0, r, &group, false);
        QCOMPARE(text(*view, root(1) + " .article_left"), QStringLiteral("hello 'world' \\ ok"));
        QCOMPARE(text(*view, root(1) + " .time_name_accept"), QStringLiteral("Bob"));
        QCOMPARE(attr(*view, root(1) + " img[ctype=headicon]", "class"), QStringLiteral("photo_96"));
        QCOMPARE(attr(*view, root(1), "name"), QStringLiteral("name_1"));
        QCOMPARE(count(*view, root(1) + " [custommenu]"), 1);
        QVERIFY(!text(*view, root(1) + " .txtSendTime").isEmpty());

        auto sent = message(2, 1, 0, QStringLiteral("mine"));
        // A failed message is the case that gets a retry link. The link's id is built from the
        // message id and direction, so message 2 sent by the user gives send_2_1. The personal
        // chat also drops the head photo, which selects the noheadname layout.
        sent->sendingState = WQ::MESSAGE_SEND_STATE_FAILED;
        MsgShowItem s = item(sent.get());
        s.showSendTime = false;
        view->parseMsgResource(0, s, sent.get());
        view->insertMsgBefore(0, s, &personal, false);
        QCOMPARE(count(*view, root(2) + " .content_right_noheadname"), 1);
        QCOMPARE(count(*view, root(2) + " img[ctype=headicon]"), 0);
        QCOMPARE(count(*view, root(2) + " .txtSendTime"), 0);
        QCOMPARE(attr(*view, root(2) + " .article > a.sendingState", "href"),
            QStringLiteral("custom://?id=send_2_1&op=retry"));

        // Neither of these states may leave a mark on the bubble. The ids 3 and 4 come from adding
        // the state, so each check looks at its own bubble.
        for (int state : { 0, 1 }) {
            auto other = message(3 + state, 1, 0, QStringLiteral("x"));
            other->sendingState = static_cast<qint8>(state);
            MsgShowItem o = item(other.get());
            view->insertMsgBefore(0, o, &group, false);
            QCOMPARE(count(*view, root(3 + state) + " .sendingState"), 0);
        }
    }

    void systemBubbles()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        auto verify
            = message(10, 2, WQ::MESSAGE_CONTENTTYPE_CONTACTVERIFY, QStringLiteral("wants to add you"));
        // The sender "system" and the verification content type go together here. The item is not
        // passed through parseMsgResource, so its contentHtml is set by hand below.
        verify->sender = QStringLiteral("system");
        MsgShowItem v = item(verify.get());
        v.contentHtml = QStringLiteral("wants to add you");
        view->insertMsgBefore(0, v, &group, false);
        QCOMPARE(attr(*view, root(10) + " .systemStyle a", "href"),
            QStringLiteral("custom://?id=system_10_2&op=sendVerify"));

        auto saved
            = message(11, WQ::MESSAGEDIRECTION_FILE_SAVE, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        // A full path is stored before the comma, yet the bubble must show just the file name in
        // quotes. The directory part is cut away and "report.pdf" remains, followed by the comma
        // and the size.
        saved->attachmentName = QStringLiteral("/home/me/DIRedarode/report.pdf, 12 KB");
        MsgShowItem f = item(saved.get());
        view->insertMsgBefore(0, f, &group, false);
        QVERIFY(text(*view, root(11) + " .systemStyle").contains(QStringLiteral("\"report.pdf\", ")));
        // The id in this link ends in 15, which is the value of the file-save direction given to
        // the message. The click handler can therefore tell a saved file from an ordinary message.
        QCOMPARE(attr(*view, root(11) + " .systemStyle a", "href"),
            QStringLiteral("custom://?id=system_11_15&op=openFile"));
    }

    void pictureForms()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        auto one = pictureMessage(20, QStringLiteral("pic_1"), QStringLiteral("a.png"));
        MsgShowItem o = item(one.get());
        // The spy has to exist before parseMsgResource runs, because the resource ids are
        // announced during parsing and not when the bubble is inserted.
        QSignalSpy announced(view.get(), &MsgShowWidget::signalCheckDisplayResId);
        view->parseMsgResource(0, o, one.get());
        QCOMPARE(o.resources.size(), 1);
        // The part after the underscore is the size asked for. A message of one picture swaps it
        // for 200, so pic_1 becomes pic_200, and that id also becomes the class by which the image
        // is found later.
        QCOMPARE(o.resources.at(0).imageId, QStringLiteral("pic_200"));
        QCOMPARE(o.resources.at(0).sizeText, QStringLiteral(" 3 KB"));
        QCOMPARE(announced.count(), 1);
        view->insertMsgBefore(0, o, &group, false);
        QCOMPARE(count(*view, root(20) + " .box img.pic_200[ctype=image]"), 1);

        auto list = message(21, 2, 0, QString());
        list->mimeType = QStringLiteral("image/png");
        // The middle entry has no resourceId and is skipped, so three entries give two resources.
        // Listed pictures ask for the 96 size, p1_1 becoming p1_96, while the GIF is asked for by
        // its bare id, p2.
        list->extraContent
            = QStringLiteral("[{\"resourceId\":\"p1_1\",\"mimeType\":\"image/png\"},{\"mimeType\":\"x\"},"
                             "{\"resourceId\":\"p2_1\",\"mimeType\":\"image/gif\"}]");
        MsgShowItem l = item(list.get());
        view->parseMsgResource(0, l, list.get());
        QCOMPARE(l.resources.size(), 2);
        QCOMPARE(l.resources.at(0).imageId, QStringLiteral("p1_96"));
        QCOMPARE(l.resources.at(1).imageId, QStringLiteral("p2"));
        view->insertMsgBefore(0, l, &group, false);
        // Pictures from a list are drawn as fixed 80-pixel thumbnails without the box that
        // surrounds a single picture.
        QCOMPARE(count(*view, root(21) + " img[ctype=image][width=\"80px\"]"), 2);
        QCOMPARE(count(*view, root(21) + " .box"), 0);

        // A message listing thousands of pictures shows, and asks for, as many as one can carry.
        auto flood = message(23, 2, 0, QString());
        flood->mimeType = QStringLiteral("image/png");
        QStringList entries;
        for (int i = 0; i < 3000; ++i)
            entries << QStringLiteral("{\"resourceId\":\"f%1_1\",\"mimeType\":\"image/png\"}").arg(i);
        flood->extraContent = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
        MsgShowItem f = item(flood.get());
        // The spy already holds the announcements of the two earlier messages. Without this clear
        // the count below would include them and could not be compared with the limit.
        announced.clear();
        view->parseMsgResource(0, f, flood.get());
        QCOMPARE(f.resources.size(), kMaxMessagePictures);
        QCOMPARE(announced.count(), kMaxMessagePictures);
        // Entries are numbered from f0, so a last resource of f8 means that the first nine were
        // kept, in their order, and the rest dropped. This line ties the test to a limit of nine,
        // so changing kMaxMessagePictures means changing it too.
        QCOMPARE(f.resources.last().imageId, QStringLiteral("f8_96"));
        view->insertMsgBefore(0, f, &group, false);
        QCOMPARE(count(*view, root(23) + " img[ctype=image]"), kMaxMessagePictures);

        auto gif = message(22, 1, WQ::MESSAGE_CONTENTTYPE_GIF, QString());
        MsgShowItem g = item(gif.get());
        // The resource is filled in by hand, without parsing. Its id is used as the image class
        // unchanged, and a GIF message gets no box even though it holds one picture.
        g.resources.append({ QStringLiteral("g_200"), QStringLiteral("image/gif"),
            QStringLiteral("qrc:/images/picview_default.png"), {} });
        view->insertMsgBefore(0, g, &group, false);
        QCOMPARE(count(*view, root(22) + " .box"), 0);
        QCOMPARE(count(*view, root(22) + " img.g_200"), 1);
    }

    // A page decodes each picture whole: a large one comes as a scaled copy, one whose header
    // names more pixels than may be decoded shows as a file and is never decoded.
    // Every format a page decodes, with headers that lie: the page gets the original only when
    // it is no larger than shown, else a scaled still copy, else a file and a word.
    void largePicturesShowScaledOrAsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // This column selects the branch of the test: the original file, a scaled copy, or a file
        // icon with one of two reasons. The copySize column is read just for the rows marked
        // "copy".
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QSize>("copySize");
        QTest::newRow("small") << PictureBombs::png(300, 200) << "itself" << QSize();
        QTest::newRow("small webp") << PictureBombs::webp(300, 200) << "itself" << QSize();
        // The copy keeps the proportions and its longer side becomes 1024. Here 4000 x 3000 is
        // scaled by 0.256, which gives 1024 x 768.
        QTest::newRow("large") << PictureBombs::png(4000, 3000) << "copy" << QSize(1024, 768);
        // This header names 450 million pixels and still yields a copy, while the PNG below with
        // 256 million is refused. The limit therefore depends on the format and not on the pixel
        // count alone. The next JPEG, with 2.5 billion pixels, is over it.
        QTest::newRow("jpeg naming 30000 x 15000")
            << PictureBombs::jpeg(30000, 15000) << "copy" << QSize(1024, 512);
        QTest::newRow("jpeg naming 50000 x 50000")
            << PictureBombs::jpeg(50000, 50000) << "too large" << QSize();
        // At 200 x 100 this picture is small enough to show as it is, and the copy keeps that
        // size. The number of frames is what rules out the original.
        QTest::newRow("gif of 10000 frames")
            << PictureBombs::gif(200, 100, 10000) << "copy" << QSize(200, 100);
        QTest::newRow("bomb") << PictureBombs::png(16000, 16000) << "too large" << QSize();
        QTest::newRow("webp of 11000 x 11000") << PictureBombs::webp(11000, 11000) << "too large" << QSize();
        // The bytes are markup and not a bitmap, though the file will be called .png. The page
        // must not be given it under that name, so it counts as unreadable.
        QTest::newRow("not a picture") << QByteArray("<svg onload=\"x()\"/>") << "unreadable" << QSize();
    }
    void largePicturesShowScaledOrAsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QSize, copySize);
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        auto picture = pictureMessage(25, QStringLiteral("big_1"), QStringLiteral("big.png"));
        MsgShowItem p = item(picture.get());
        view->parseMsgResource(0, p, picture.get());
        view->insertMsgBefore(0, p, &group, false);
        // The resource big_1 becomes big_200 once parsed, and updateImageSrc finds the image by
        // that class. The source it has now is a placeholder, remembered so that a later change
        // can be noticed.
        const QString img = root(25) + " img.big_200";
        const QString placeholder = attr(*view, img, "src");

        const QDir resFolder(CWQSettingsGlobal::instance()->getResPath());
        QVERIFY(resFolder.mkpath(QStringLiteral(".")));
        // The row's name is part of the file name, so every row has its own path and a copy made
        // for one row cannot be taken for another's. The spaces in some row names also mean that
        // the address must be encoded correctly.
        const QString path
            = resFolder.filePath(QStringLiteral("big_200_%1.png").arg(QTest::currentDataTag()));
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // QSaveFile puts the file at its final path only on commit, and commit fails if an earlier
        // write did. Checking it here covers the unchecked write above as well.
        QVERIFY(file.commit());
        view->updateImageSrc(QStringLiteral("big_200"), path, QVariantMap());
        if (shown == QLatin1String("itself")) {
            // This comparison does not wait: for a picture shown as itself, the source is already
            // changed when updateImageSrc returns.
            QCOMPARE(attr(*view, img, "src"), MsgHtml::urlForPath(path));
        } else if (shown == QLatin1String("too large") || shown == QLatin1String("unreadable")) {
            // A refused picture is settled at once too. The image element stays in place, takes
            // the icon for its type, and carries the reason in its title.
            QCOMPARE(attr(*view, img, "src"), CWQCommon::getFileIconUrl(QStringLiteral("image/png")));
            QCOMPARE(attr(*view, img, "title"),
                shown == QLatin1String("too large") ? QStringLiteral("The picture is too large to show")
                                                    : QStringLiteral("The picture cannot be shown"));
            // The icon's address alone does not prove that it can be drawn. naturalWidth stays 0
            // until the image has loaded, so the test waits for that before saving the view for a
            // look.
            QVERIFY(VkTest::waitUntil([&] {
                return js(*view, QStringLiteral("document.querySelector('%1').naturalWidth").arg(img)).toInt()
                    > 0;
            }));
            view->grab().save(outputFolder() + QStringLiteral("/picture_too_large.png"));
        } else {
            // Right after the call the placeholder must still be there, since the copy is made
            // later and does not hold up the caller. The test then waits for the source to change.
            QCOMPARE(attr(*view, img, "src"), placeholder);
            QVERIFY(VkTest::waitUntil([&] { return attr(*view, img, "src") != placeholder; }));
            const QString copy = QUrl(attr(*view, img, "src")).toLocalFile();
            // The copy must be a separate file, so the original is left as it was, and it must lie
            // in the same resource folder.
            QVERIFY2(copy != path && resFolder == QFileInfo(copy).dir(), qPrintable(copy));
            QCOMPARE(QImageReader(copy).size(), copySize);
            // One frame is what makes the copy still. This matters for the row whose GIF starts
            // with 10000 of them.
            QCOMPARE(QImageReader(copy).imageCount(), 1);
            // Asked again, the copy made is shown at once.
            view->updateImageSrc(QStringLiteral("big_200"), path, QVariantMap());
            QCOMPARE(QUrl(attr(*view, img, "src")).toLocalFile(), copy);
        }
    }

    void voiceAndFileBubbles()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        auto voice = message(30, 2, 0, QString());
        voice->mimeType = QStringLiteral("voice");
        voice->attachmentResId = QStringLiteral("clip");
        // Marks the clip as already on disk. A voice message whose file is missing takes another
        // path, tested further down, where parsing asks for a download.
        services.existing = { QStringLiteral("clip") };
        MsgShowItem v = item(voice.get());
        view->parseMsgResource(0, v, voice.get());
        view->insertMsgBefore(0, v, &group, false);
        // The length comes from off the window thread; nothing is decoded before it is played.
        QVERIFY(VkTest::waitUntil([&] { return text(*view, "#res_clip span") == QStringLiteral("7''"); }));
        // The path is empty until the clip has been played once, so an empty path in the link
        // means that there is no decoded copy yet.
        QCOMPARE(attr(*view, root(30) + " a.link_title", "href"),
            QStringLiteral("custom://?id=voice_clip_2&path="));
        // The counter is changed on another thread, so it is read with acquire ordering.
        QCOMPARE(services.decodes.loadAcquire(), 0);
        // Played: decoded off the window thread, the link then plays the WAV copy.
        view->slotClickedLink(QUrl(attr(*view, root(30) + " a.link_title", "href")));
        // The decoded file's address reaches the page some time after the click, so the link is
        // polled until its path is filled. The slashes of /tmp/clip.wav arrive as %2F because the
        // path is a value inside the link's query.
        QVERIFY(VkTest::waitUntil([&] {
            return attr(*view, root(30) + " a.link_title", "href")
                == QStringLiteral("custom://?id=voice_clip_2&path=%2Ftmp%2Fclip.wav");
        }));
        QCOMPARE(services.decodes.loadAcquire(), 1);
        // In a received voice bubble the picture is the second node, counted from the start. In
        // the sent one below it is the last but one, so the two layouts mirror each other.
        QCOMPARE(js(*view, "document.getElementById('res_clip').firstChild.nextSibling.tagName").toString(),
            QStringLiteral("IMG"));

        // The services outlive the bubble above, so both lists are emptied first. With no clip on
        // disk the next message must cause a download, and the download list must hold that
        // request alone. The files tested below also rely on this list being empty.
        services.existing.clear();
        services.downloads.clear();
        auto missing = message(31, 1, 0, QString());
        missing->mimeType = QStringLiteral("voice");
        missing->attachmentResId = QStringLiteral("clip2");
        MsgShowItem m = item(missing.get());
        view->parseMsgResource(0, m, missing.get());
        // The request is made while the message is parsed, before any bubble is in the page.
        QCOMPARE(services.downloads, QStringList { QStringLiteral("clip2") });
        view->insertMsgBefore(0, m, &group, false);
        QCOMPARE(
            js(*view, "document.getElementById('res_clip2').lastChild.previousSibling.tagName").toString(),
            QStringLiteral("IMG"));

        auto sending = message(32, 1, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        sending->attachmentResId = QStringLiteral("doc1");
        sending->attachmentName = QStringLiteral("plan.pdf, 2.00 MB");
        sending->mimeType = QStringLiteral("application/pdf");
        sending->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
        MsgShowItem s = item(sending.get());
        view->parseMsgResource(0, s, sending.get());
        // A missing key would read as 0 through toInt(), so the value -1 proves that parsing put
        // the state there. The bubble then shows a progress bar whose id, res_doc1, is made from
        // the resource id so that it can be found again.
        QCOMPARE(s.extra.toMap().value(QStringLiteral("sendingState")).toInt(), -1);
        view->insertMsgBefore(0, s, &group, false);
        QCOMPARE(count(*view, root(32) + " .file_style_progressbar progress#res_doc1"), 1);
        QCOMPARE(text(*view, root(32) + " .span_file_style_name"), QStringLiteral("plan.pdf"));
        QCOMPARE(count(*view, root(32) + " .buttonLink a"), 3);
        QCOMPARE(attr(*view, root(32) + " .buttonLink a", "href"),
            QStringLiteral("custom://?id=document_32_1&op=openDir&resid=doc1"));

        auto cloud = message(33, 1, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        *cloud = *sending;
        // The assignment above copies every field, including id 32. The id has to be set again, or
        // both bubbles would be called Root_32 and the queries would find the first one.
        cloud->id = 33;
        MsgShowItem c = item(cloud.get());
        // With this mark the same file shows its size where the progress bar was, and its first
        // button downloads it instead of opening its folder.
        c.extraMap.insert(QStringLiteral("send_myDocument"), QStringLiteral("1"));
        view->insertMsgBefore(0, c, &group, false);
        QCOMPARE(text(*view, root(33) + " .file_style_progressbar"), QStringLiteral("2.00 MB"));
        QCOMPARE(attr(*view, root(33) + " .buttonLink a", "href"),
            QStringLiteral("custom://?id=document_33_1&op=download&resid=doc1"));

        auto received = message(34, 2, 0, QString());
        received->attachmentResId = QStringLiteral("doc2");
        received->attachmentName = QStringLiteral("b.zip, 1 KB");
        received->mimeType = QStringLiteral("application/zip");
        MsgShowItem r = item(received.get());
        view->parseMsgResource(0, r, received.get());
        // The file is not in the existing list, so the state is "noexist". The card then has two
        // buttons, the last of which downloads under a name the user picks.
        QCOMPARE(r.extra.toMap().value(QStringLiteral("state")).toString(), QStringLiteral("noexist"));
        view->insertMsgBefore(0, r, &group, false);
        QCOMPARE(count(*view, root(34) + " .buttonLink a"), 2);
        QCOMPARE(attr(*view, root(34) + " .buttonLink a:last-child", "href"),
            QStringLiteral("custom://?id=document_34_2&op=download-saveas&resid=doc2"));
    }

    // A file card shows the name the file is saved under, and its caption, like a text bubble,
    // keeps no direction control that would reorder what it shows.
    void fileCardShowsTheSavedName_data()
    {
        // The test gives every row the same MIME type, so differences in the shown name come from
        // the name itself.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownCaption");
        QTest::newRow("ordinary") << QStringLiteral("plan.pdf") << QStringLiteral("see")
                                  << QStringLiteral("plan.pdf") << QStringLiteral("see");
        // The ending .sh gets .bak added, so the saved file no longer has the ending of a program.
        // The card must show that longer name, because it is the one the user will find on disk.
        QTest::newRow("a program") << QStringLiteral("run.sh") << QString() << QStringLiteral("run.sh.bak")
                                   << QString();
        // The first three characters, two dots and a slash, each become an underscore.
        // "../.hidden.pdf" turns into "___.hidden.pdf", which names no other folder and no longer
        // begins with a dot.
        QTest::newRow("a path and a dot-file")
            << QStringLiteral("../.hidden.pdf") << QString() << QStringLiteral("___.hidden.pdf") << QString();
        // U+202E makes the text after it run from right to left, so "fdp.exe" would be read as
        // "exe.pdf". With the control removed, the letters stand in the order in which they were
        // sent.
        QTest::newRow("override in the caption")
            << QStringLiteral("a.pdf") << QString::fromUtf8("read \u202efdp.exe") << QStringLiteral("a.pdf")
            << QStringLiteral("read fdp.exe");
        // Covers other kinds of direction control: U+2067 opens a right-to-left isolate, U+2069
        // closes it, and U+200F is a right-to-left mark. All three go and the letters x, y and z
        // stay.
        QTest::newRow("isolate in the caption")
            << QStringLiteral("a.pdf") << QString::fromUtf8("x\u2067y\u2069\u200fz")
            << QStringLiteral("a.pdf") << QStringLiteral("xyz");
    }
    void fileCardShowsTheSavedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shownName);
        QFETCH(QString, shownCaption);
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        // The caption is the text of the file message itself, so one bubble shows both values
        // being compared.
        auto file = message(90, 2, 0, caption);
        file->attachmentResId = QStringLiteral("doc90");
        file->attachmentName = name + QStringLiteral(", 1 KB");
        file->mimeType = QStringLiteral("application/pdf");
        MsgShowItem f = item(file.get());
        view->parseMsgResource(0, f, file.get());
        view->insertMsgBefore(0, f, &group, false);
        QCOMPARE(text(*view, root(90) + " .span_file_style_name"), shownName);
        QCOMPARE(text(*view, root(90) + " .article_right").trimmed(), shownCaption);
    }

    void noticeBubbles()
    {
        auto view = loadedView();
        const CWQModelChatItem personal = chat(WQ::WQDILAOG_TYPE_PERSONAL);
        auto activity = message(40, 2, 0, QStringLiteral("Sports day"));
        // The content type is 0 here, so it is the category that turns plain text into a notice.
        // The link carries what is needed to open the record: its domain, category, refId and
        // content type.
        activity->category = WQ::MESSAGE_CATEGORY_ACTIVITY;
        activity->recordDomain = QStringLiteral("vokara.test");
        activity->refId = 99;
        MsgShowItem a = item(activity.get());
        view->parseMsgResource(0, a, activity.get());
        view->insertMsgBefore(0, a, &personal, false);
        QCOMPARE(count(*view, root(40) + " .icon_left"), 1);
        QCOMPARE(text(*view, root(40) + " .name"), QStringLiteral("活动"));
        QCOMPARE(attr(*view, root(40) + " .notice_style a", "href"),
            QStringLiteral(
                "custom://?id=notice_40_2&recordDomain=vokara.test&category=2&refId=99&contentType=0"));

        auto notice = message(41, 2, WQ::MESSAGE_CONTENTTYPE_NOTICE, QString());
        // When the properties hold an id, the link uses it instead of the message id: notice_123_2
        // and not notice_41_2. This form of link also names the dialog and has no category or
        // refId.
        notice->extraProp = QStringLiteral("{\"id\":\"123\"}");
        notice->mimeType = QStringLiteral("voice");
        MsgShowItem n = item(notice.get());
        view->parseMsgResource(0, n, notice.get());
        // The message has no text, so the content shown falls back to its MIME type.
        QCOMPARE(n.contentHtml, QStringLiteral("voice"));
        view->insertMsgBefore(0, n, &personal, false);
        QCOMPARE(count(*view, root(41) + " .icon_left"), 0);
        QCOMPARE(attr(*view, root(41) + " .notice_style a", "href"),
            QStringLiteral("custom://?id=notice_123_2&recordDomain=&contentType=25&dialogId=Qun-1"));
    }

    void linkMailAndCards()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        // Other tests may have parsed links before this one. The list is emptied so that it can be
        // compared as a whole below.
        services.microCardQueries.clear();
        auto link = message(50, 2, WQ::MESSAGE_CONTENTTYPE_HTML, QStringLiteral("https://news.test/p"));
        MsgShowItem l = item(link.get());
        view->parseMsgResource(0, l, link.get());
        // Parsing a link message asks for its card once, passing the address together with the
        // message id. That id lets the answer find its bubble again in updateLinkCache.
        QCOMPARE(services.microCardQueries, QStringList { QStringLiteral("https://news.test/p|50") });
        view->insertMsgBefore(0, l, &group, false);
        QCOMPARE(text(*view, root(50) + " .httpContent"), QStringLiteral("https://news.test/p"));
        // The answer arrives after the bubble is in the page and replaces the bare address. An
        // image value of spaces counts as none, so the built-in icon is used, and the title " News
        // " is shown as "News".
        view->updateLinkCache(QVariantMap { { "img", "  " }, { "title", " News " },
                                  { "link", "https://news.test/p" }, { "summary", "What happened" } },
            QStringLiteral("50"));
        QCOMPARE(attr(*view, root(50) + " .httpContent a.link_title", "href"),
            QStringLiteral("https://news.test/p"));
        QCOMPARE(attr(*view, root(50) + " .httpContent img", "src"),
            QStringLiteral("qrc:/images/icon_html_win.png"));
        QCOMPARE(text(*view, root(50) + " .httpContent .name"), QStringLiteral("News"));

        auto mail = message(51, 1, WQ::MESSAGE_CONTENTTYPE_MAIL, QStringLiteral("mail http://mail.test/m"));
        // With the cache already filled, the mail is drawn at once, without waiting for an answer.
        // The backslashes are doubled so that the JSON parser, and not the compiler, turns \r\n
        // into a line break inside mainText.
        mail->cache = QStringLiteral(
            "[{\"title\":\"Invoice\",\"link\":\"http://mail.test/m?id=1\",\"mailFrom\":\"ann@x\","
            "\"time\":\"10:00\",\"mainText\":\"line1\\r\\nline2\"}]");
        MsgShowItem m = item(mail.get());
        view->parseMsgResource(0, m, mail.get());
        view->insertMsgBefore(0, m, &group, false);
        QCOMPARE(count(*view, "#mail_51"), 1);
        // The class may sit on the bubble's root element or on one inside it. The selector lists
        // both forms, and exactly one element has to match.
        QCOMPARE(count(*view, root(51) + " .box_accept, " + root(51) + ".box_accept"), 1);
        QCOMPARE(count(*view, "#mail_51 br"), 2);
        QCOMPARE(attr(*view, "#mail_51 a", "href"),
            QStringLiteral("custom://?id=mail_51_1&link=http%3A%2F%2Fmail.test%2Fm%3Fid%3D1"));
        view->updateMailCache(
            QVariantList { QVariantMap { { "title", "Second" }, { "link", "http://m" } } }, "51");
        QVERIFY(text(*view, "#mail_51").contains(QStringLiteral("Second")));

        auto groupCard = message(52, 1, WQ::MESSAGE_CONTENTTYPE_GROUPCARD, QString());
        // The photo id gp_200 is announced as gp_96, the small size, and the image takes that id
        // as its class. The JSON has no introduction, so the card must say "No summary".
        groupCard->extraContent = QStringLiteral("{\"qunName\":\" Team \",\"photoResId\":\"gp_200\"}");
        MsgShowItem g = item(groupCard.get());
        QSignalSpy announced(view.get(), &MsgShowWidget::signalCheckDisplayResId);
        view->parseMsgResource(0, g, groupCard.get());
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("gp_96"));
        view->insertMsgBefore(0, g, &group, false);
        QCOMPARE(count(*view, root(52) + " img.gp_96"), 1);
        QVERIFY(text(*view, root(52) + " .groupcard").contains(QStringLiteral("No summary")));
        QCOMPARE(attr(*view, root(52) + " a.link_title", "href"),
            QStringLiteral("custom://?id=groupcard_52_1&uunid=alice%40vokara.test"));

        auto person = message(53, 2, WQ::MESSAGE_CONTENTTYPE_TARNCARD, QString());
        // The branch path repeats the organisation at its start. The card drops that part and adds
        // the position, so "Org/Sales/East" with "Lead" reads "Sales/East Lead". The empty photo
        // id selects the default head photo.
        person->extraContent
            = QStringLiteral("{\"name\":\"Carol\",\"orgName\":\"Org\",\"branchPath\":\"Org/Sales/East\","
                             "\"position\":\"Lead\",\"userUniId\":\"carol@x\",\"photoResId\":\"\"}");
        MsgShowItem p = item(person.get());
        view->parseMsgResource(0, p, person.get());
        view->insertMsgBefore(0, p, &group, false);
        QVERIFY(text(*view, root(53) + " .vokcard").contains(QStringLiteral("Sales/East Lead")));
        QCOMPARE(attr(*view, root(53) + " .card_row img", "src"),
            QStringLiteral("qrc:/images/chat_persional.png"));
        QCOMPARE(attr(*view, root(53) + " a.link_title", "href"),
            QStringLiteral("custom://?id=tarncard_53_2&uunid=carol%40x"));
    }

    void publicAccountBubbles()
    {
        auto view = loadedView();
        const CWQModelChatItem account = chat(WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION);
        const CWQModelChatItem group = chat(0);
        auto single = message(60, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("http://pub.test/x"));
        // One article gets the single frame, with its summary and a label for reading the whole
        // text. In a public account's chat the bubble also goes without a head photo.
        single->cache
            = QStringLiteral("[{\"title\":\"Only\",\"resId\":\"r1\",\"img\":\"\",\"link\":\"https://p/a\","
                             "\"flag\":1,\"summary\":\"Short\"}]");
        MsgShowItem s = item(single.get());
        view->parseMsgResource(0, s, single.get());
        view->insertMsgBefore(0, s, &account, false);
        QCOMPARE(count(*view, root(60) + " .publicSingleCacheMsgFrame"), 1);
        QVERIFY(text(*view, root(60) + " .bottomSide").contains(QStringLiteral("阅读全文")));
        QCOMPARE(count(*view, root(60) + " img[ctype=headicon]"), 0);

        auto three = message(61, 1, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("x"));
        three->cache = kArticles;
        MsgShowItem t = item(three.get());
        view->parseMsgResource(0, t, three.get());
        view->insertMsgBefore(0, t, &account, false);
        // Several articles split into one large first frame and a smaller one for each that
        // follows, so three articles give one and two.
        QCOMPARE(count(*view, root(61) + " .publicFirstCacheMsgFrame"), 1);
        QCOMPARE(count(*view, root(61) + " .publicExtendCacheMsgFrame"), 2);
        // The title reads back with its angle brackets, so it was put into the page as text. Had
        // it been taken as markup, <news> would have become an element and vanished from the text.
        QCOMPARE(text(*view, root(61) + " .richText_title"), QStringLiteral("First <news>"));
        QCOMPARE(attr(*view, root(61) + " a.publicAStyle", "href"),
            QStringLiteral("custom://?id=richmedia_61_1&link=https%3A%2F%2Fpub.test%2Fa%3Fx%3D1&flag=2"));

        // In a group the article list sits inside an ordinary text bubble, and refills there.
        auto inGroup = message(62, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("first text"));
        MsgShowItem gi = item(inGroup.get());
        view->parseMsgResource(0, gi, inGroup.get());
        view->insertMsgBefore(0, gi, &group, false);
        QCOMPARE(text(*view, root(62) + " .bubble_content .bubble_content_middle .publicFirstTextMsg"),
            QStringLiteral("first text"));
        // The articles come as an already parsed list together with the message id as a string.
        // They replace the first text inside the same bubble, so the surrounding bubble parts must
        // still be there afterwards.
        view->updateRichMediaCache(
            QJsonDocument::fromJson(kArticles.toUtf8()).toVariant(), QStringLiteral("62"));
        QCOMPARE(count(*view, root(62) + " .bubble_content_middle .publicExtendCacheMsgFrame"), 2);

        auto card = message(63, 2, WQ::MESSAGE_CONTENTTYPE_PUBLICMSG, QString());
        card->extraContent
            = QStringLiteral("{\"detailUrl\":\"https://oa.test/d?id=5\",\"title\":\"Leave request\","
                             "\"photoResId\":\"boss_200\",\"name\":\"Dan\",\"position\":\"CTO\","
                             "\"description\":\"3 days\",\"content\":\"<html><b>Approve</b></html>\"}");
        MsgShowItem c = item(card.get());
        c.showSendTime = false;
        QSignalSpy announced(view.get(), &MsgShowWidget::signalCheckDisplayResId);
        // The item goes in without being parsed, so here the photo is announced during insertion.
        // The signal carries the message id along with the resource id.
        view->insertMsgBefore(0, c, &group, false);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("boss_96"));
        QCOMPARE(announced.at(0).at(1).toULongLong(), 63ull);
        // The content is HTML and its markup is kept: the b element must exist in the page, unlike
        // the article title above, which is shown as text.
        QCOMPARE(text(*view, root(63) + " .publicContent b"), QStringLiteral("Approve"));
        QCOMPARE(attr(*view, root(63) + " a.publicAStyle", "href"),
            QStringLiteral("custom://?msgType=27&url=https%3A%2F%2Foa.test%2Fd%3Fid%3D5"));
        QVERIFY(text(*view, root(63)).contains(QStringLiteral("3 days")));

        // A notice without any properties has no id for its link to use. It must still be drawn in
        // the notice style, here in a group chat.
        auto noDetail = message(64, 2, WQ::MESSAGE_CONTENTTYPE_NOTICE, QStringLiteral("plain"));
        MsgShowItem nd = item(noDetail.get());
        nd.contentHtml = QStringLiteral("plain");
        view->insertMsgBefore(0, nd, &group, false);
        QCOMPARE(count(*view, root(64) + " .notice_style"), 1);
    }

    // A cached answer costs what one bubble shows: its first articles, a summary of bounded
    // length; one kept before the bounds, past what any bounded answer is, is not replayed and
    // the message shows its first text.
    void richMediaWithinItsCost_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("longestSummary");
        // Builds 300001 empty objects, about 900000 characters of JSON. Each article costs next to
        // nothing in text, so this row tests the number of articles and the total length, not long
        // fields.
        QString empties = QStringLiteral("[");
        for (int i = 0; i < 300000; ++i)
            empties += QStringLiteral("{},");
        empties += QStringLiteral("{}]");
        QTest::newRow("300000 empty articles kept from before") << empties << 0 << 0;
        QString many = QStringLiteral("[");
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("{\"title\":\"t%1\",\"link\":\"https://p/%1\"},").arg(i);
        // The loop leaves a comma after each article, and this last empty one closes the list
        // validly. It is also the forty-first, which the row's name counts.
        many += QStringLiteral("{}]");
        QTest::newRow("41 articles") << many << CWQRichMediaBounds::kMaxArticles << 0;
        const QString summary = QStringLiteral("[{\"title\":\"T\",\"summary\":\"%1\"}]");
        // The repeated piece is nine characters long, so 100000 of them make 900000 and the whole
        // cache is ignored. The next row repeats it 33000 times, 297000 characters, which is
        // accepted but has its summary cut. The point where a cache is refused lies between the
        // two.
        QTest::newRow("a summary of 900 KB kept from before")
            << summary.arg(QStringLiteral("<b>x</b> ").repeated(100000)) << 0 << 0;
        QTest::newRow("a summary of 300 KB") << summary.arg(QStringLiteral("<b>x</b> ").repeated(33000)) << 1
                                             << CWQRichMediaBounds::kMaxTextChars;
    }
    void richMediaWithinItsCost()
    {
        QFETCH(QString, cache);
        QFETCH(int, frames);
        QFETCH(int, longestSummary);
        auto view = loadedView();
        const CWQModelChatItem account = chat(WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION);
        auto rich = message(70, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("first text"));
        rich->cache = cache;
        MsgShowItem it = item(rich.get());
        view->parseMsgResource(0, it, rich.get());
        view->insertMsgBefore(0, it, &account, false);
        // Which frame is used depends on the number of articles, one kind for a single article and
        // two others for several. Adding up all three gives the number shown in every row.
        const int shown = count(*view, root(70) + " .publicFirstCacheMsgFrame")
            + count(*view, root(70) + " .publicSingleCacheMsgFrame")
            + count(*view, root(70) + " .publicExtendCacheMsgFrame");
        QCOMPARE(shown, frames);
        if (frames == 0)
            QCOMPARE(text(*view, root(70) + " .publicFirstTextMsg"), QStringLiteral("first text"));
        // Rows that expect no summary use 0 here, so for them the element must be absent or empty.
        QVERIFY(text(*view, root(70) + " .singleCacheMsg").size() <= longestSummary);
    }

    // The oldest bubbles leave once the page holds its window and its slack while its end is
    // shown, and the reader stays at the end, at any zoom of the page. A reader above the end
    // keeps every bubble, and what they read stays where it was.
    void leavingBubblesMoveNothingShown_data()
    {
        QTest::addColumn<double>("zoom");
        // How far above the end of the page the reader is, in scroll bar units. 0 stands for a
        // reader at the end.
        QTest::addColumn<int>("above");
        QTest::newRow("at the end") << 1.0 << 0;
        QTest::newRow("at the end, zoomed") << 1.5 << 0;
        QTest::newRow("reading above") << 1.0 << 200;
        QTest::newRow("reading far above, zoomed") << 1.5 << 3000;
    }

    void leavingBubblesMoveNothingShown()
    {
        QFETCH(double, zoom);
        QFETCH(int, above);
        // A small view makes the page much taller than the window, so there is room to scroll up
        // by the distances in the rows.
        auto view = loadedView(0, QSize(400, 300));
        view->view()->setZoomFactor(zoom);
        const CWQModelChatItem person = chat(2);
        std::vector<std::unique_ptr<CWQModelUserMessage>> kept;
        auto append = [&](int id) {
            // The messages are kept in this vector because each item points into them without
            // owning them.
            kept.push_back(message(id, 2, 0, QStringLiteral("line %1").arg(id)));
            MsgShowItem it = item(kept.back().get());
            view->insertMsgBefore(0, it, &person, false);
        };
        const int full = MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack;
        // Stops one short of the window plus its slack, so the page is as full as it can be
        // without anything leaving. The single append(full) later is the step that may trigger the
        // trim.
        for (int id = 1; id < full; ++id)
            append(id);
        QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), full - 1);
        QWebFrame* frame = view->mainFrame();
        // Without enough height the reader could not be placed so far above the end, and the row
        // would test something else.
        QVERIFY(frame->scrollBarMaximum(Qt::Vertical) > above);
        frame->setScrollBarValue(Qt::Vertical, frame->scrollBarMaximum(Qt::Vertical) - above);
        // The bubble at the middle of the view.
        const QString top = readBubbleTop(*view);
        QVERIFY(!top.isEmpty());
        const double before = js(*view, top).toDouble();
        append(full);
        if (above == 0) {
            // Trimming goes down to the window, not just below the limit. Of the ids 1 to window
            // plus slack, the first kBubbleSlack leave, so the oldest one left has the id
            // kBubbleSlack + 1.
            QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), MsgShowWidget::kBubbleWindow);
            QCOMPARE(count(*view, QStringLiteral("#Root_%1").arg(MsgShowWidget::kBubbleSlack)), 0);
            QCOMPARE(count(*view, QStringLiteral("#Root_%1").arg(MsgShowWidget::kBubbleSlack + 1)), 1);
            QVERIFY(view->atEnd());
            return;
        }
        QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), full);
        QCOMPARE(count(*view, QStringLiteral("#Root_1")), 1);
        // Allows one pixel, since positions may be rounded when the page is zoomed.
        QVERIFY2(qAbs(js(*view, top).toDouble() - before) <= 1,
            qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(js(*view, top).toDouble())));
    }

    // Older messages come in at the top: the newest bubbles wholly below what the reader sees
    // leave, and nothing on the screen moves, at any zoom; a reader at the end keeps them all.
    // The page then knows its end is not the newest: the wheel at its bottom asks for newer
    // ones, which come in below the reader, again moving nothing shown.
    void newestLeaveBelowTheReader_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("reading the top") << 1.0 << false;
        QTest::newRow("reading the top, zoomed") << 1.5 << false;
        QTest::newRow("reading the end") << 1.0 << true;
    }

    void newestLeaveBelowTheReader()
    {
        QFETCH(double, zoom);
        QFETCH(bool, atTheEnd);
        auto view = loadedView(0, QSize(400, 300));
        view->view()->setZoomFactor(zoom);
        const CWQModelChatItem person = chat(2);
        std::vector<std::unique_ptr<CWQModelUserMessage>> kept;
        auto batch = [&](int from, int to) {
            QVector<MsgShowItem> items;
            for (int id = from; id <= to; ++id) {
                kept.push_back(message(id, 2, 0, QStringLiteral("line %1").arg(id)));
                items.append(item(kept.back().get()));
            }
            return items;
        };
        const int full = MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack;
        // The two batches together fill the page exactly: full - 15 messages from 101 on, then the
        // 15 older ones 86 to 100 above them. The ids then run from 86 to 85 + full without a gap.
        QVector<MsgShowItem> items = batch(101, 100 + full - 15);
        view->prependMsgs(items, &person);
        items = batch(86, 100);
        view->prependMsgs(items, &person);
        if (atTheEnd)
            view->scrollToEnd(true);
        // The page is still at its full count, so prependMsgs does not trim by itself. The trim is
        // the separate keepBubbleWindow call below.
        QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), full);
        const QString top = readBubbleTop(*view);
        QVERIFY(!top.isEmpty());
        const double before = js(*view, top).toDouble();
        const int value = view->scrollValue();
        view->keepBubbleWindow(MsgShowWidget::Edge::Newest);
        // The reader at the end sees the newest bubbles, so none of them may go. moreNewer stays
        // false, since the page's end is still the newest message.
        if (atTheEnd) {
            QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), full);
            QVERIFY(!view->moreNewer);
            return;
        }
        QCOMPARE(count(*view, QStringLiteral("[id^=Root_]")), MsgShowWidget::kBubbleWindow);
        // The ids start at 86, so a window of kBubbleWindow bubbles ends at 85 + kBubbleWindow.
        // The one after it must be gone.
        const int lastKept = 85 + MsgShowWidget::kBubbleWindow;
        QCOMPARE(count(*view, QStringLiteral("#Root_%1").arg(lastKept)), 1);
        QCOMPARE(count(*view, QStringLiteral("#Root_%1").arg(lastKept + 1)), 0);
        // Everything removed lay below the view, so the scroll value must be exactly what it was,
        // without any correction.
        QCOMPARE(view->scrollValue(), value);
        QVERIFY2(qAbs(js(*view, top).toDouble() - before) <= 1,
            qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(js(*view, top).toDouble())));
        QVERIFY(view->moreNewer);

        QSignalSpy newer(view.get(), &MsgShowWidget::signalNeedNewerMsgs);
        // Jumping to the bottom by script is not enough to ask for more. The wheel has to turn
        // there, and the signal may come a little later, hence the waiting check.
        js(*view, QStringLiteral("document.body.scrollTop=document.body.scrollHeight;"));
        for (int i = 0; i < 4; ++i)
            wheelNotch(*view, false);
        QTRY_VERIFY(!newer.isEmpty());
        const QString lastTop
            = QStringLiteral("document.getElementById('Root_%1').getBoundingClientRect().top").arg(lastKept);
        // Measured against the last bubble that was kept, since the new ones are added directly
        // after it. If the page scrolled to follow them, this bubble would move up.
        const double lastBefore = js(*view, lastTop).toDouble();
        items = batch(lastKept + 1, lastKept + 15);
        view->appendMsgs(items, &person);
        // Lets work queued by the append run first, so that a late scroll would be caught by the
        // checks that follow.
        QCoreApplication::processEvents();
        QCOMPARE(count(*view, QStringLiteral("#Root_%1").arg(lastKept + 15)), 1);
        QVERIFY(qAbs(js(*view, lastTop).toDouble() - lastBefore) <= 1);
        QVERIFY(!view->atEnd());
    }

    // Messages that arrive while the page is hidden (another tab shown) are at its end
    // when it shows again, as they would have been had it stayed in view.
    void hiddenPageIsAtItsEndWhenShownAgain()
    {
        auto view = loadedView();
        const CWQModelChatItem person = chat(2);
        std::vector<std::unique_ptr<CWQModelUserMessage>> kept;
        auto append = [&](int id) {
            kept.push_back(message(id, 2, 0, QStringLiteral("line %1").arg(id)));
            MsgShowItem it = item(kept.back().get());
            // The html is built and appended directly, without insertMsgBefore, so this covers the
            // append path of the view.
            view->appendHtml(view->buildMsgHtml(it, &person), true);
        };
        // Two pixels of tolerance keep rounding of the heights from failing the check.
        const QString atEnd = QStringLiteral(
            "document.body.scrollTop + window.innerHeight >= document.body.scrollHeight - 2");
        for (int id = 1; id <= 30; ++id)
            append(id);
        // The page must really have reached its end before it is hidden. Otherwise a failure after
        // showing it again would say nothing about the hidden time.
        QTRY_VERIFY(js(*view, atEnd).toBool());
        view->hide();
        for (int id = 31; id <= 60; ++id)
            append(id);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(js(*view, atEnd).toBool(), 10000);
    }

    void editsByBubbleId()
    {
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        // The second argument names the bubble to insert before, with 0 meaning the end. Adding 1,
        // then 3, then 2 before 3 gives the order 1, 2, 3.
        auto add = [&](qint64 id, quint64 before) {
            messages.push_back(message(id, 2, 0, QStringLiteral("m%1").arg(id)));
            MsgShowItem it = item(messages.back().get());
            view->parseMsgResource(0, it, messages.back().get());
            view->insertMsgBefore(before, it, &group, false);
        };
        add(1, 0);
        add(3, 0);
        add(2, 3);
        const QString order = QStringLiteral("Array.prototype.map.call(document.getElementById('id_body')."
                                             "children,function(e){return e.id;}).join()");
        QCOMPARE(js(*view, order).toString(), QStringLiteral("Root_1,Root_2,Root_3"));

        messages.push_back(message(2, 2, 0, QStringLiteral("replaced")));
        MsgShowItem r = item(messages.back().get());
        view->parseMsgResource(0, r, messages.back().get());
        // The replacement has the same id as the bubble it replaces and takes its place in the
        // order. Both messages of id 2 stay in the vector, so no item is left pointing at a
        // deleted one.
        view->replaceMsg(r, 2, &group);
        QCOMPARE(text(*view, root(2) + " .article_left"), QStringLiteral("replaced"));
        QCOMPARE(js(*view, order).toString(), QStringLiteral("Root_1,Root_2,Root_3"));

        const QString before = text(*view, root(1) + " .txtSendTime");
        // Changing the time also moves the bubble to the end. A time of 0 moves it but leaves the
        // shown time alone, while the 1000 used below does both.
        view->updateMsgTime(1, 0);
        QCOMPARE(js(*view, order).toString(), QStringLiteral("Root_2,Root_3,Root_1"));
        QCOMPARE(text(*view, root(1) + " .txtSendTime"), before);
        view->updateMsgTime(2, 1000);
        QCOMPARE(js(*view, order).toString(), QStringLiteral("Root_3,Root_1,Root_2"));
        QVERIFY(text(*view, root(2) + " .txtSendTime") != before);
        view->removeMsg(3);
        QCOMPARE(js(*view, order).toString(), QStringLiteral("Root_1,Root_2"));
    }

    // The warm-up view is released (the first view filled) while its page still loads, or
    // from within its own load signal: it goes once the event loop has it back.
    void theWarmUpViewReleasedWhileItLoads_data()
    {
        QTest::addColumn<bool>("fromItsSignal");
        QTest::newRow("while loading") << false;
        QTest::newRow("from its signal") << true;
    }
    void theWarmUpViewReleasedWhileItLoads()
    {
        QFETCH(bool, fromItsSignal);
        // A timer of 0 fires once the event loop runs, which happens in the waiting check at the
        // end, after initWebSettings has started the load. In the other row it fires too but does
        // nothing.
        QTimer::singleShot(0, [fromItsSignal] {
            if (!fromItsSignal)
                MsgHtml::releaseWarmUpView();
        });
        MsgHtml::initWebSettings();
        // A QPointer becomes null when the widget is deleted, so it shows the deletion itself. The
        // global pointer is checked separately, because it could be cleared while the widget still
        // lived.
        QPointer<MsgShowWidget> warm = MsgHtml::warmUpView;
        QVERIFY(warm);
        if (fromItsSignal)
            connect(warm, &WebkitWidget::signalWebkitInitFinished, [] { MsgHtml::releaseWarmUpView(); });
        QTRY_VERIFY(!warm);
        QVERIFY(!MsgHtml::warmUpView);
    }

    void historyBatchAndWarmUp()
    {
        MsgHtml::initWebSettings();
        QVERIFY(MsgHtml::warmUpView);
        // The warm-up page is ready when its own sample picture is in it. Waiting for that makes
        // sure that the release is tested on a view that has finished loading.
        QTRY_COMPARE(count(*MsgHtml::warmUpView, QStringLiteral(".box img.test")), 1);
        auto view = loadedView();
        const CWQModelChatItem group = chat(0);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        QVector<MsgShowItem> batch;
        for (qint64 id : { 7, 8, 9 }) {
            messages.push_back(message(id, 2, 0, QStringLiteral("old %1").arg(id)));
            batch.append(item(messages.back().get()));
            // Parsing works on the item already stored in the batch. Parsing a local copy would
            // leave the stored one without its resources.
            view->parseMsgResource(0, batch.back(), messages.back().get());
        }
        view->prependMsgs(batch, &group);
        // Once the first real view has been filled, the warm-up view has done its work and the
        // pointer must be null. The batch itself keeps its order, the first item ending up on top.
        QVERIFY(!MsgHtml::warmUpView);
        QCOMPARE(js(*view,
                     "Array.prototype.map.call(document.getElementById('id_body').children,"
                     "function(e){return e.id;}).join()")
                     .toString(),
            QStringLiteral("Root_7,Root_8,Root_9"));
    }

    void favourites()
    {
        auto view = loadedView(1);
        QList<MsgShowItem> list;
        for (qint64 id : { 70, 71 }) {
            // The message is released from its unique_ptr, so this test does not free it. After
            // showFavorites the items no longer point at their messages, which the check below
            // confirms, so nothing may be read through them from then on.
            auto* msg = message(id, 2, 0, QStringLiteral("saved %1").arg(id)).release();
            // Bubbles in the favourites page are named after favId and not after the message id.
            // Message 70 with favId 570 is therefore found as Root_570.
            msg->extraValues.insert(QStringLiteral("favId"), 500 + id);
            msg->extraValues.insert(QStringLiteral("title"), QStringLiteral("From Bob"));
            MsgShowItem it = item(msg, QStringLiteral("Bob"));
            view->parseMsgResource(1, it, msg);
            list.append(it);
        }
        auto* rich = message(72, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("x")).release();
        rich->cache = QStringLiteral("[{\"title\":\"Only\",\"link\":\"https://p/a\",\"summary\":\"S\"}]");
        rich->extraValues.insert(QStringLiteral("favId"), 572);
        MsgShowItem r = item(rich);
        view->parseMsgResource(1, r, rich);
        list.append(r);
        view->showFavorites(list);
        QVERIFY(!list.at(0).message);
        // The article list ends in adjacent closing tags; the cut stops at the body's own.
        QCOMPARE(
            count(*view, "#Root_572 .content_left > .bubble_content_middle .publicSingleCacheMsgFrame"), 1);
        QCOMPARE(count(*view, "#Root_572 .content_left .clear"), 0);
        QCOMPARE(count(*view, "#Root_572 .content_left [custommenu]"), 0);
        // The context menu belongs to the outer container of a favourite. The bubble taken from
        // the chat must lose its own custommenu mark, or the two would be nested.
        QCOMPARE(count(*view, "#Root_570.favoriteContainer[custommenu]"), 1);
        QCOMPARE(count(*view, "#Root_570 .bubble_content"), 1);
        QCOMPARE(count(*view, "#Root_570 .bubble_content[custommenu]"), 0);
        QCOMPARE(count(*view, "#Root_570 .txtSendTime"), 0);
        QCOMPARE(text(*view, "#Root_571 .article_left"), QStringLiteral("saved 71"));
        QCOMPARE(text(*view, "#Root_571 .favoriteTitle"), QStringLiteral("From Bob"));
    }

    void pageHelpers()
    {
        // The at sign and the dots have a meaning of their own in a CSS selector, so each is
        // replaced by an underscore and the id can be used in one.
        QCOMPARE(MsgHtml::makeDetailElementId(QStringLiteral("a@b.c.d")), QStringLiteral("detail__a_b_c_d"));
        // The last argument chooses between the two forms: false gives the fixed thumbnail without
        // a box, true gives a box without a size. The strings are compared whole, so even the
        // double space in the boxed form counts.
        QCOMPARE(MsgShowWidgetBase::getImageHtml(
                     QStringLiteral("p_96"), QStringLiteral("qrc:/images/x.png"), false),
            QStringLiteral("<img class=\"p_96\" ctype=\"image\" width=\"80px\" height=\"80px\" "
                           "src=\"qrc:/images/x.png\" />"));
        QCOMPARE(
            MsgShowWidgetBase::getImageHtml(QStringLiteral("p"), QStringLiteral("/home/u/a b.png"), true),
            QStringLiteral("<div class=\"box\"><img class=\"p\" ctype=\"image\"  "
                           "src=\"file:///home/u/a%20b.png\" /></div>"));
        // "uploading" has no buttons of its own, so the result is a single non-breaking space and
        // not an empty string.
        QCOMPARE(MsgHtml::fileButtonLinks(QStringLiteral("uploading")), QStringLiteral("&nbsp;"));
        QCOMPARE(MsgShowWidgetBase::readHtmlFile(QStringLiteral(":/html/html/missing.html")), QString());
        QCOMPARE(WebkitWidget::getSendingStateHtml(0), QString());

        // A copy leaves the head photos out and carries the plain text beside the html.
        MsgHtml::copyHtmlToClipboard(
            QStringLiteral("<div><img class=\"h_96\" ctype=\"headicon\" src=\"x\" />"
                           "<div class=\"article_left\">Hello <b>you</b></div></div>"));
        // The mime data belongs to the clipboard and must not be deleted here.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->html().contains(QStringLiteral("headicon")));
        QCOMPARE(data->text().trimmed(), QStringLiteral("Hello you"));
    }

    // Checks how a photo's resource id is turned into the small size. The part after the last
    // underscore is replaced by 96: face_200 gives face_96 and a_b_c gives a_b_96. An id without
    // an underscore has _96 added.
    void headIcons()
    {
        MsgShowItemBase base;
        QVERIFY(MsgHtml::resolveHeadIcon(QStringLiteral("face_200"), base, QStringLiteral("Eve")));
        QCOMPARE(base.headIconResId, QStringLiteral("face_96"));
        QCOMPARE(base.headIconPath, QStringLiteral("qrc:/images/chat_persional.png"));
        QCOMPARE(base.name, QStringLiteral("Eve"));
        MsgShowItemBase plain;
        MsgHtml::resolveHeadIcon(QStringLiteral("nounderscore"), plain, QString());
        QCOMPARE(plain.headIconResId, QStringLiteral("nounderscore_96"));
        MsgShowItemBase two;
        MsgHtml::resolveHeadIcon(QStringLiteral("a_b_c"), two, QString());
        QCOMPARE(two.headIconResId, QStringLiteral("a_b_96"));
        MsgShowItemBase none;
        none.headIconResId = QStringLiteral("kept");
        // An empty id returns false and leaves the resource id that was there, but the default
        // photo path is still set, so the item can be drawn.
        QVERIFY(!MsgHtml::resolveHeadIcon(QString(), none, QStringLiteral("x")));
        QCOMPARE(none.headIconResId, QStringLiteral("kept"));
        QCOMPARE(none.headIconPath, QStringLiteral("qrc:/images/chat_persional.png"));
    }

    // One conversation with every kind of bubble, written out for a look.
    void screenshot()
    {
        auto view = loadedView(0, QSize(760, 2200));
        const CWQModelChatItem group = chat(0);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        // Takes over the message, and moves it into the vector only after the bubble is in the
        // page. The item uses the raw pointer, which stays valid because the move changes the
        // owner and not the address.
        auto add = [&](std::unique_ptr<CWQModelUserMessage> msg, const QString& name) {
            MsgShowItem it = item(msg.get(), name);
            view->parseMsgResource(0, it, msg.get());
            view->insertMsgBefore(0, it, &group, false);
            messages.push_back(std::move(msg));
        };
        add(message(1, 2, 0,
                QStringLiteral("你好！今天下午三点开会，别忘了带上报告。 https://vokara.example.com/agenda")),
            "王小明");
        add(message(2, 1, 0, QStringLiteral("Sure, I'll be there [微笑]")), "Me");
        auto failed = message(3, 1, 0, QStringLiteral("This one did not go out"));
        failed->sendingState = WQ::MESSAGE_SEND_STATE_FAILED;
        add(std::move(failed), "Me");
        auto picture = message(4, 2, 0, QString());
        picture->mimeType = QStringLiteral("image/png");
        picture->extraContent = QStringLiteral("[{\"resourceId\":\"s1_1\",\"mimeType\":\"image/png\"},"
                                               "{\"resourceId\":\"s2_1\",\"mimeType\":\"image/png\"}]");
        add(std::move(picture), "李雷");
        services.existing = { QStringLiteral("clipA") };
        auto voice = message(5, 2, 0, QString());
        voice->mimeType = QStringLiteral("voice");
        voice->attachmentResId = QStringLiteral("clipA");
        add(std::move(voice), "李雷");
        auto sentVoice = message(6, 1, 0, QString());
        sentVoice->mimeType = QStringLiteral("voice");
        sentVoice->attachmentResId = QStringLiteral("clipA");
        add(std::move(sentVoice), "Me");
        auto file = message(7, 1, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        file->attachmentResId = QStringLiteral("docA");
        file->attachmentName = QStringLiteral("季度报告.pdf, 2.40 MB");
        file->mimeType = QStringLiteral("application/pdf");
        add(std::move(file), "Me");
        auto received = message(8, 2, 0, QString());
        received->attachmentResId = QStringLiteral("docB");
        received->attachmentName = QStringLiteral("budget.xls, 88 KB");
        received->mimeType = QStringLiteral("application/vnd.ms-excel");
        add(std::move(received), "王小明");
        auto longName = message(19, 2, 0, QString());
        longName->attachmentResId = QStringLiteral("docC");
        // A name of 400 letters without a break, from a sender of 300, shows in the picture
        // whether long words stay inside the layout.
        longName->attachmentName = QString(400, QLatin1Char('w')) + QStringLiteral(".pdf, 1 KB");
        longName->mimeType = QStringLiteral("application/pdf");
        add(std::move(longName), QString(300, QLatin1Char('N')));
        auto link = message(9, 2, WQ::MESSAGE_CONTENTTYPE_HTML, QStringLiteral("https://news.test/p"));
        link->cache = QStringLiteral(
            "{\"title\":\"Quarterly results\",\"link\":\"https://news.test/p\","
            "\"summary\":\"Revenue grew by twelve percent over the last quarter.\",\"img\":\"\"}");
        add(std::move(link), "王小明");
        auto mail = message(10, 2, WQ::MESSAGE_CONTENTTYPE_MAIL, QStringLiteral("mail"));
        mail->cache = QStringLiteral(
            "[{\"title\":\"会议纪要\",\"link\":\"http://mail.test/m\",\"mailFrom\":\"ann@vokara.test\","
            "\"time\":\"2026-12-16 10:00\",\"mainText\":\"Please find the minutes attached.\"}]");
        add(std::move(mail), "Mail");
        auto groupCard = message(11, 2, WQ::MESSAGE_CONTENTTYPE_GROUPCARD, QString());
        groupCard->extraContent
            = QStringLiteral("{\"qunName\":\"产品组\",\"introduction\":\"Product team\"}");
        add(std::move(groupCard), "李雷");
        auto person = message(12, 1, WQ::MESSAGE_CONTENTTYPE_TARNCARD, QString());
        person->extraContent
            = QStringLiteral("{\"name\":\"Carol\",\"orgName\":\"Vokara\",\"branchPath\":\"Vokara/Sales\","
                             "\"position\":\"Lead\",\"userUniId\":\"carol@x\"}");
        add(std::move(person), "Me");
        auto notice = message(13, 2, 0, QStringLiteral("年终总结大会"));
        notice->category = WQ::MESSAGE_CATEGORY_NOTICE;
        add(std::move(notice), "王小明");
        auto vote = message(14, 2, 0, QStringLiteral("Team lunch place"));
        vote->category = WQ::MESSAGE_CATEGORY_VOTE;
        add(std::move(vote), "李雷");
        auto rich = message(15, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("x"));
        rich->cache = kArticles;
        add(std::move(rich), "Account");
        auto system = message(16, 2, 0, QString());
        system->sender = QStringLiteral("system");
        add(std::move(system), QString());
        // The system message goes in without text and is then replaced under its own id.
        // messages.back() is that message, since add() has just moved it there, so nothing may be
        // added in between.
        messages.back()->message = QStringLiteral("王小明 joined the group");
        MsgShowItem sys = item(messages.back().get());
        sys.contentHtml = QStringLiteral("王小明 joined the group");
        view->replaceMsg(sys, 16, &group);

        // An image counts as complete once its loading has ended, whether it succeeded or not. The
        // wait therefore ends even if one is missing, and the picture is not taken while some are
        // still loading.
        QVERIFY(VkTest::waitUntil([&] {
            return js(*view, "Array.prototype.every.call(document.images,function(i){return i.complete;})")
                .toBool();
        }));
        const QImage shot = view->view()->grab().toImage();
        QVERIFY(!shot.isNull());
        // Written whole or not at all, so a reader never sees half a picture.
        QSaveFile shotFile(outputFolder() + QStringLiteral("/conversation.png"));
        QVERIFY(shotFile.open(QIODevice::WriteOnly));
        QVERIFY(shot.save(&shotFile, "PNG"));
        QVERIFY(shotFile.commit());
    }
};

// The test class is defined in this source file and not in a header, so moc's code for it has to
// be included here. Without it the class would have no meta-object and Qt Test could not find its
// slots.
VK_TEST_MAIN(TestMsgBubbles)
#include "tst_msgbubbles.moc"
