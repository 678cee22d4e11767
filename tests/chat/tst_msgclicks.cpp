// Clicks in the message view: each link kind reaches its handler, web addresses open
// only under the link rules, pictures open the viewer, the tip bar reports its mark.
#include "ChatTestSupport.h"

#include "chat/MsgHtml.h"

#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "platform/NotificationSound.h"

#include "support/VkTest.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebView>

using namespace ChatTest;

namespace {

// Platform 7 is the single platform with a web base here, and it is also the current one. Any
// other id gets an empty string. The flag expectations for links to web.vokara.test rest on this
// pairing.
class OwnServer : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return 7; }
    QString getWebBaseUrl(quint64 uPlatId) const override
    {
        return uPlatId == 7 ? QStringLiteral("https://web.vokara.test/base") : QString();
    }
};

// Plays the pane that holds a single message. The view looks up the message id found in a link
// here, and an id other than shown.id yields null. The returned pointer points into this object,
// so it is valid as long as the Owner lives.
class Owner : public MsgShowOwner {
public:
    CWQModelUserMessage shown;
    const CWQModelUserMessage* findShownMessage(quint64 msgId) const override
    {
        return static_cast<quint64>(shown.id) == msgId ? &shown : nullptr;
    }
};

// pos is in the target's own widget coordinates, which is what centreOf returns. The page may
// react after this returns, so callers wait for the result instead of checking it at once.
void clickAt(QWidget* target, QPoint pos)
{
    // Moves first, as a real pointer does: the page follows the link under the pointer.
    QTest::mouseMove(target, pos);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
}

// The selector is pasted between single quotes in the script, so it must not contain one itself,
// and it has to match an element because the script uses the result unchecked.
QPoint centreOf(const WebkitWidget& view, const QString& selector)
{
    // Scrolling comes before measuring: getBoundingClientRect is relative to the visible area, so
    // a rectangle taken first would be stale after the scroll.
    const QVariantMap r = js(view,
        QStringLiteral("(function(){var e=document.querySelector('%1');e.scrollIntoViewIfNeeded();"
                       "var b=e.getBoundingClientRect();"
                       "return {x:b.left+b.width/2,y:b.top+b.height/2};})()")
            .arg(selector))
                              .toMap();
    // Page pixels times the zoom the host applies are widget pixels.
    const double zoom = view.view()->zoomFactor();
    // For example, a page x of 101 at zoom 1.5 gives 151.5, which qRound turns into widget pixel
    // 152.
    return QPoint(qRound(r.value(QStringLiteral("x")).toDouble() * zoom),
        qRound(r.value(QStringLiteral("y")).toDouble() * zoom));
}

} // namespace

// The recorder in services and the directory are shared by the test functions, while each test
// builds its own view. Checks on opened, cards and the other lists are therefore absolute counts
// that hold because init() empties them.
class TestMsgClicks : public QObject {
    Q_OBJECT

    InstalledServices services;
    OwnServer directory;

private slots:
    void initTestCase() { CWQPlatformDirectory::install(&directory); }
    // The installed pointer refers to a member of this object, so it is withdrawn before that
    // member is destroyed.
    void cleanupTestCase() { CWQPlatformDirectory::install(nullptr); }
    // Qt Test runs this before each test function and each data row, so no recorded call carries
    // over.
    void init()
    {
        services.opened.clear();
        services.activities.clear();
        services.messageBoxes.clear();
        services.viewerCalls.clear();
        services.cards.clear();
    }

    // flag is what the link asks for and allowed is what the rules grant: the same flag for the
    // platform's own server, 0 for opening without it, and -1 for an address that is not to be
    // opened.
    void openRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("allowed");
        QTest::newRow("web plain") << "https://news.test/a" << 0 << 0;
        // The path lies outside the base address's /base, so the flag depends on the server and
        // not on the path.
        QTest::newRow("own server keeps session") << "https://web.vokara.test/m/x" << 100 << 100;
        // QUrl lower-cases host names, so the capitals make no difference to the match.
        QTest::newRow("own server identity") << "https://WEB.vokara.test/app" << 1 << 1;
        QTest::newRow("other server gets none") << "https://evil.test/collect" << 100 << 0;
        // The host starts with the own server's full name but goes on after it, so a plain prefix
        // comparison would wrongly keep the flag.
        QTest::newRow("look-alike host") << "https://web.vokara.test.evil.test/" << 100 << 0;
        // The base address names no port, so 8443 counts as another server. The link still opens,
        // with the flag lowered from 100 to 0.
        QTest::newRow("other port") << "https://web.vokara.test:8443/" << 100 << 0;
        QTest::newRow("mailto") << "mailto:ann@vokara.test" << 100 << 0;
        QTest::newRow("javascript") << "javascript:alert(1)" << 0 << -1;
        QTest::newRow("file") << "file:///etc/passwd" << 0 << -1;
        QTest::newRow("custom") << "custom://?id=x" << 0 << -1;
        // Without a scheme QUrl reads the whole text as a relative path, with no host to compare.
        QTest::newRow("no scheme") << "news.test/a" << 0 << -1;
    }

    void openRules()
    {
        QFETCH(QString, url);
        QFETCH(int, flag);
        QFETCH(int, allowed);
        QCOMPARE(MsgHtml::allowedOpenFlag(7, QUrl(url), flag), allowed);
    }

    // Calls the slot directly, without a page. The counts of opened addresses and passed signals
    // run on through the function, so a step added in the middle shifts the numbers expected after
    // it.
    void linkKinds()
    {
        MsgShowWidget view(nullptr, 0);
        QSignalSpy passed(&view, &MsgShowWidget::signalClickedLink);
        auto clickLink = [&](const QString& url) { view.slotClickedLink(QUrl(url, QUrl::TolerantMode)); };

        clickLink(QStringLiteral("https://news.test/a?b=1"));
        QCOMPARE(services.opened.size(), 1);
        QCOMPARE(services.opened.at(0).flag, 0);
        QCOMPARE(services.opened.at(0).url, QStringLiteral("https://news.test/a?b=1"));
        clickLink(QStringLiteral("ftp://files.test/x"));
        clickLink(QStringLiteral("custom://host"));
        clickLink(QStringLiteral("custom://?op=x"));
        QCOMPARE(services.opened.size(), 1);
        QCOMPARE(passed.count(), 0);

        // This kind ends in a message box: the address in its url parameter is not opened and the
        // signal count stays at 0.
        clickLink(QStringLiteral("custom://?msgType=27&url=https%3A%2F%2Foa.test"));
        QCOMPARE(services.messageBoxes, QStringList { QStringLiteral("PC is developing, please wait...") });

        // Two links with the same id differ in contentType: 25 is passed on through the signal,
        // while 0 opens an activity, recorded as domain, category and refId, and emits nothing.
        clickLink(QStringLiteral("custom://?id=notice_5_2&recordDomain=d&contentType=25&dialogId=Qun-1"));
        QCOMPARE(passed.count(), 1);
        clickLink(
            QStringLiteral("custom://?id=notice_5_2&recordDomain=d.test&category=2&refId=99&contentType=0"));
        QCOMPARE(services.activities, QStringList { QStringLiteral("d.test|2|99") });
        QCOMPARE(passed.count(), 1);

        // A mail link does both: the percent-encoded address is decoded and opened with flag 100,
        // as its host is the own server, and the link is also passed on.
        clickLink(QStringLiteral("custom://?id=mail_5_2&link=https%3A%2F%2Fweb.vokara.test%2Fmail%3Fid%3D1"));
        QCOMPARE(services.opened.last().flag, 100);
        QCOMPARE(services.opened.last().url, QStringLiteral("https://web.vokara.test/mail?id=1"));
        QCOMPARE(passed.count(), 2);
        // A refused address stops the opening but not the signal, so opened keeps its size while
        // passed goes from 2 to 3.
        const int openedBefore = services.opened.size();
        clickLink(QStringLiteral("custom://?id=mail_5_2&link=javascript%3Aalert(1)"));
        QCOMPARE(services.opened.size(), openedBefore);
        QCOMPARE(passed.count(), 3);

        // The link asks for flag 1, but pub.test is not the platform's server, so the address
        // opens with 0.
        clickLink(QStringLiteral("custom://?id=richmedia_5_2&link=https%3A%2F%2Fpub.test%2Fa&flag=1"));
        QCOMPARE(services.opened.last().flag, 0);
        QCOMPARE(services.opened.last().url, QStringLiteral("https://pub.test/a"));
        QCOMPARE(passed.count(), 4);

        clickLink(QStringLiteral("custom://?id=groupcard_5_2&uunid=x"));
        clickLink(QStringLiteral("custom://?id=document_5_2&op=open&resid=r"));
        QCOMPARE(passed.count(), 6);
        QCOMPARE(passed.last().at(0).toUrl().toString(),
            QStringLiteral("custom://?id=document_5_2&op=open&resid=r"));

        // A voice link whose file is missing does nothing at all.
        clickLink(QStringLiteral("custom://?id=voice_r_2&path=%2Fnowhere%2Fx.wav"));
        QCOMPARE(passed.count(), 6);
    }

    // A voice clip clicked where no sound server answers, however often: no box asks anything
    // of the user (the clip's bubble tells it, see tst_voiceplay).
    void aVoiceClipWithoutASoundServerOpensNoBox()
    {
        // The variable stays set for the rest of the process. It is set before this test first
        // asks for the sound object.
        qputenv("PULSE_SERVER", "unix:/nonexistent/vokara-test-sound");
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip.wav"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, '\0'));
        file.close();
        MsgShowWidget view(nullptr, 0);
        // The path is percent-encoded so that its slashes and any special characters survive as a
        // query value.
        const QString link = QStringLiteral("custom://?id=voice_r_2&path=%1")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(clip)));
        NotificationSound* sound = NotificationSound::instance();
        for (int i = 0; i < 3; ++i) {
            // The spy must exist before the click, or a check that finishes during the click would
            // go unnoticed.
            QSignalSpy checked(sound, &NotificationSound::outputChecked);
            view.slotClickedLink(QUrl(link, QUrl::TolerantMode));
            // Waits only while a check is running. Once the result is known, a later round may
            // bring no further signal and the wait would run into its limit.
            if (sound->output() == NotificationSound::Output::Checking)
                QVERIFY(checked.wait(VkTest::kWaitLimitMs));
        }
        QCOMPARE(sound->output(), NotificationSound::Output::Missing);
        QVERIFY2(services.messageBoxes.isEmpty(), qPrintable(services.messageBoxes.join(QLatin1Char('|'))));
    }

    void sharedCardOpensThePopup()
    {
        MsgShowWidget view(nullptr, 0);
        Owner owner;
        owner.shown.id = 12;
        // The name appears in this JSON but not in the link, so a recorded card with "Carol" shows
        // that the message was looked up through the owner.
        owner.shown.extraContent = QStringLiteral("{\"userUniId\":\"carol@x\",\"name\":\"Carol\"}");
        view.setOwnerPane(&owner);
        QSignalSpy passed(&view, &MsgShowWidget::signalClickedLink);
        // The 12 in tarncard_12_2 is the message id handed to findShownMessage. The next link
        // carries 13, which the owner does not know, so neither a card nor a signal follows.
        view.slotClickedLink(QUrl(QStringLiteral("custom://?id=tarncard_12_2&uunid=carol%40x")));
        QCOMPARE(services.cards, QStringList { QStringLiteral("carol@x|Carol") });
        QCOMPARE(passed.count(), 1);
        view.slotClickedLink(QUrl(QStringLiteral("custom://?id=tarncard_13_2&uunid=y")));
        QCOMPARE(passed.count(), 1);
        QCOMPARE(services.cards.size(), 1);
    }

    // Real clicks on the page's links arrive at the view's handler.
    void clicksInThePage()
    {
        auto view = loadedView(0, QSize(700, 900));
        const CWQModelChatItem group = chat(0);
        // Each item holds a raw pointer to its message, so this vector keeps the messages alive
        // during the clicks. Moving a unique_ptr into it, or growing it, leaves the message's
        // address unchanged.
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        auto add = [&](std::unique_ptr<CWQModelUserMessage> msg) {
            MsgShowItem it;
            it.message = msg.get();
            view->parseMsgResource(0, it, msg.get());
            view->insertMsgBefore(0, it, &group, false);
            messages.push_back(std::move(msg));
        };
        auto link = message(1, 2, WQ::MESSAGE_CONTENTTYPE_HTML, QStringLiteral("x"));
        link->cache = QStringLiteral("{\"title\":\"T\",\"link\":\"https://news.test/p\",\"summary\":\"s\"}");
        add(std::move(link));
        auto mail = message(2, 2, WQ::MESSAGE_CONTENTTYPE_MAIL, QStringLiteral("x"));
        mail->cache
            = QStringLiteral("[{\"title\":\"M\",\"link\":\"https://web.vokara.test/m\",\"mainText\":\"b\"}]");
        add(std::move(mail));
        auto file = message(3, 2, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, QString());
        file->attachmentResId = QStringLiteral("d1");
        file->attachmentName = QStringLiteral("a.pdf, 1 KB");
        file->mimeType = QStringLiteral("application/pdf");
        add(std::move(file));
        auto rich = message(4, 2, WQ::MESSAGE_CONTENTTYPE_RICHMEDIA, QStringLiteral("x"));
        rich->cache = QStringLiteral("[{\"title\":\"A\",\"link\":\"https://pub.test/a\",\"flag\":0}]");
        add(std::move(rich));
        auto text = message(5, 2, 0, QStringLiteral("see https://docs.example.com/page now"));
        add(std::move(text));

        QSignalSpy passed(view.get(), &MsgShowWidget::signalClickedLink);
        // The 3 in Root_3 is the id given to message() above, and it returns in the link as
        // document_3_2. This click is seen through the signal, the following ones through the
        // recorded openings.
        clickAt(view->view(), centreOf(*view, QStringLiteral("#Root_3 .buttonLink a")));
        QVERIFY(VkTest::waitUntil([&] { return passed.count() == 1; }));
        QCOMPARE(passed.last().at(0).toUrl().toString(),
            QStringLiteral("custom://?id=document_3_2&op=download&resid=d1"));

        clickAt(view->view(), centreOf(*view, QStringLiteral("#Root_1 .httpContent .name")));
        QVERIFY(VkTest::waitUntil([&] { return services.opened.size() == 1; }));
        QCOMPARE(services.opened.last().url, QStringLiteral("https://news.test/p"));

        // The mail's address is on the own server, hence flag 100.
        clickAt(view->view(), centreOf(*view, QStringLiteral("#mail_2 a span")));
        QVERIFY(VkTest::waitUntil([&] { return services.opened.size() == 2; }));
        QCOMPARE(services.opened.last().flag, 100);

        clickAt(view->view(), centreOf(*view, QStringLiteral("#Root_4 .singleCacheMsgTitle")));
        QVERIFY(VkTest::waitUntil([&] { return services.opened.size() == 3; }));
        QCOMPARE(services.opened.last().url, QStringLiteral("https://pub.test/a"));

        clickAt(view->view(), centreOf(*view, QStringLiteral("#Root_5 .article_left a")));
        QVERIFY(VkTest::waitUntil([&] { return services.opened.size() == 4; }));
        QCOMPARE(services.opened.last().url, QStringLiteral("https://docs.example.com/page"));
        // The page itself never navigated away.
        QCOMPARE(view->view()->url().toString(), QStringLiteral("qrc:///html/html/index.html"));
    }

    void pictureViewer()
    {
        MsgShowWidget view(nullptr, 0);
        QSignalSpy announced(&view, &MsgShowWidget::signalCheckDisplayResId);
        const QString placeholder = QStringLiteral("qrc:/images/picview_default.png");
        // The two lists run in parallel. Pictures a and c still show the placeholder, so their ids
        // are announced; b already has a file and is not. The viewer gets the ids without "_96",
        // the clicked one first.
        view.on_messageView_signalSingleClickedForImage(QStringLiteral("b_96"),
            QStringList { QStringLiteral("a_96"), QStringLiteral("b_96"), QStringLiteral("c_96") },
            QStringList { placeholder, QStringLiteral("file:///x/b.png"), placeholder });
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("a_96"));
        QCOMPARE(announced.at(1).at(0).toString(), QStringLiteral("c_96"));
        QCOMPARE(announced.at(0).at(1).toULongLong(), 0ull);
        QCOMPARE(services.viewerCalls, QStringList { QStringLiteral("b|a,b,c") });
    }

    void tipBar()
    {
        MsgShowWidget view(nullptr, 0);
        view.resize(500, 300);
        // A child widget counts as visible only when its parent is shown, so the isVisible()
        // checks below need this.
        view.show();
        view.showTopToolTip(QStringLiteral("You are offline."), QString(), true);
        QLabel* bar = view.tipLabel();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->width(), 500);
        view.resize(620, 300);
        QCOMPARE(bar->width(), 620);

        // A tip with a mark is kept as the lasting text. The unmarked "short" covers it for a
        // while, and slotTopToolTipWidgetText brings "Creator left" back.
        view.showTopToolTip(QStringLiteral("Creator left"), QStringLiteral("group"), true);
        view.showTopToolTip(QStringLiteral("short"), QString(), true);
        QCOMPARE(bar->text(), QStringLiteral("short"));
        view.slotTopToolTipWidgetText();
        QCOMPARE(bar->text(), QStringLiteral("Creator left"));

        QSignalSpy marks(&view, &MsgShowWidget::signalMsgStatusTooltip);
        // Neither a right click nor a left press alone reports the mark; it takes the release of
        // the left button. The mark "group" has outlived the unmarked tip shown in between.
        QTest::mouseClick(bar, Qt::RightButton);
        QTest::mousePress(bar, Qt::LeftButton);
        QCOMPARE(marks.count(), 0);
        QTest::mouseRelease(bar, Qt::LeftButton);
        QCOMPARE(marks.count(), 1);
        QCOMPARE(marks.at(0).at(0).toString(), QStringLiteral("group"));

        // With false the bar hides whatever the text says, and the kept text is cleared, so
        // nothing old can return later.
        view.showTopToolTip(QStringLiteral("ignored"), QStringLiteral("group"), false);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->property("alwaysText").toString(), QString());
        view.showTopToolTip(QStringLiteral("brief"), QString(), true);
        QVERIFY(bar->isVisible());
        // An empty text hides the bar even with true, since the kept text was cleared above.
        view.showTopToolTip(QString(), QString(), true);
        QVERIFY(!bar->isVisible());
        // Tip texts are never read as mark-up.
        QCOMPARE(bar->textFormat(), Qt::PlainText);
    }

    void wheelAsksForHistoryOnlyWhenAllowed()
    {
        MsgShowWidget view(nullptr, 0);
        QSignalSpy more(&view, &MsgShowWidget::signalNeedMoreHistoryMsg);
        view.slotHandleWheelEventTop();
        QCOMPARE(more.count(), 1);
        QCOMPARE(more.at(0).at(0).toInt(), -1);
        // With moreHistory off the same wheel event emits nothing, so the running count stays at
        // 1.
        view.moreHistory = false;
        view.slotHandleWheelEventTop();
        QCOMPARE(more.count(), 1);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included here, after the
// class is complete.
VK_TEST_MAIN(TestMsgClicks)
#include "tst_msgclicks.moc"
