// The notice list page's html: items built from notices, their changes by notice id, the
// links the page handles itself and those it hands on, and what hostile text becomes.
#include "NoticeTestSupport.h"

#include "notices/CWQNoNotice.h"
#include "notices/CWQNoticeMember.h"
#include "notices/CWQNoticeTopicView.h"
#include "notices/NoticeQAShowWidget.h"
#include "notices/NoticeShowWidget.h"
#include "shell/widgets/CWQNoticeTypeWidget.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQLabel.h"

#include "support/LabelChecks.h"
#include "support/VkTest.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTranslator>
#include <QWebView>

using namespace ChatTest;
using namespace NoticeTest;

namespace {

// The page comes back already shown and past waitForIndex, so a test can run scripts against its
// document at once. The caller owns it, and each call gives a fresh document.
std::unique_ptr<NoticeShowWidget> loadedPage()
{
    auto page = std::make_unique<NoticeShowWidget>();
    page->resize(640, 480);
    page->show();
    waitForIndex(*page);
    return page;
}

// Joins the ids of the direct children of id_body in document order, so one string comparison
// checks both which items exist and their order. A repeated id appears twice, and an empty body
// gives an empty string.
QString bodyIds(const WebkitWidget& view)
{
    return js(view,
        QStringLiteral(
            "(function(){var b=document.getElementById('id_body');var out=[];"
            "for(var i=0;i<b.children.length;i++)out.push(b.children[i].id);return out.join(',');})()"))
        .toString();
}

} // namespace

// Each test builds notices with the shared helpers, gives them to a real page and reads the result
// back from its document by script. Only the two service fakes live on between tests; pages are
// made anew.
class TestNoticePages : public QObject {
    Q_OBJECT

    InstalledServices services;
    FakeNoticeServices notices;

private slots:
    // Installed by address, so the fake has to outlive every page of the run; cleanupTestCase
    // takes it out again before this object is destroyed.
    void initTestCase() { CWQNoticeServices::install(&notices); }
    void cleanupTestCase() { CWQNoticeServices::install(nullptr); }

    // The icons column lists names in the order they appear on the item: the question icon first,
    // then the one chosen by the attachment's type. A voice clip expects neither.
    void itemShowsTheNotice_data()
    {
        QTest::addColumn<int>("topics");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("icons");
        QTest::newRow("questions and document") << 2 << "application/pdf"
                                                << "notice_ic_vote,notice_ic_file";
        QTest::newRow("picture") << 0 << "image/png"
                                 << "notice_ic_img";
        QTest::newRow("questions only") << 1 << ""
                                        << "notice_ic_vote";
        QTest::newRow("voice clip") << 0 << "voice"
                                    << "";
    }
    void itemShowsTheNotice()
    {
        QFETCH(int, topics);
        QFETCH(QString, mime);
        QFETCH(QString, icons);
        auto page = loadedPage();
        NoticeHandle n = notice(1, 100);
        n->noticeEntity->topicCount = topics;
        n->noticeEntity->resourceMimeType = mime;
        // Without a type there is no resource id either, so the "questions only" row is a notice
        // with no attachment at all.
        n->noticeEntity->resId = mime.isEmpty() ? QString() : QStringLiteral("res1");
        NoticeShowItem it = item(n);
        // Has to come before the list is built: the list takes its own copy of the item, so
        // anything stored in it later would not reach the page.
        page->prepareItemResources(it);
        QList<NoticeShowItem> items { it };
        page->appendItems(items);
        // An id holding @ and . must be escaped in a selector. Four backslashes here are two in
        // the string, and the script's own string literal turns those into the single one that CSS
        // reads: #Root_1\@vokara\.test.
        const QString root = QStringLiteral("#Root_1\\\\@vokara\\\\.test");
        QCOMPARE(count(*page, root), 1);
        // Keeps only pictures whose address ends in one of the three notice icons, so the head
        // picture and others are skipped. An address with notice/notice_ic_vote.png adds
        // notice_ic_vote.
        const QString shown = js(*page,
            QStringLiteral("(function(){var out=[];var imgs=document.querySelectorAll('%1 img');"
                           "for(var i=0;i<imgs.length;i++){var "
                           "m=/notice\\/(notice_ic_(?:vote|img|file))\\.png/.exec(imgs[i].src);"
                           "if(m)out.push(m[1]);}return out.join(',');})()")
                .arg(root))
                                  .toString();
        QCOMPARE(shown, icons);
        const QString content = text(*page, root + QStringLiteral(" .noticeContent"));
        // A voice notice shows a player where the others show title and content, and its clip must
        // have been requested under the notice's resource id.
        if (mime == QLatin1String("voice")) {
            QVERIFY(!content.contains(QLatin1String("Title 1")));
            QCOMPARE(count(*page, root + QStringLiteral(" .voice_left")), 1);
            QVERIFY(services.downloads.contains(QStringLiteral("res1")));
        } else {
            // Title and content sit in neighbouring elements with no text between them, hence no
            // space in the expected string.
            QCOMPARE(content, QStringLiteral("Title 1Content 1"));
        }
        QCOMPARE(text(*page, root + QStringLiteral(" span")), QStringLiteral("Creator"));
        // Department without the company, then the position.
        QVERIFY(js(*page, QStringLiteral("document.getElementById('id_body').innerText"))
                    .toString()
                    .contains(QStringLiteral("Sales\u00a0Manager")));
        QCOMPARE(attr(*page, root + QStringLiteral(" img[ctype=headicon]"), QStringLiteral("class")),
            QStringLiteral("_96"));
    }

    // self and status go to notice() as its third and fourth arguments. The count is shown out of
    // the three members the helper's notice has, as in 1/3.
    void bottomBarFollowsTheState_data()
    {
        QTest::addColumn<int>("self");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("sure");
        QTest::addColumn<QString>("result");
        QTest::newRow("to confirm") << 0 << 0 << 0 << "x@vokara.test"
                                    << "unconfirm"
                                    << "\u00a0confirm";
        QTest::newRow("confirmed") << 2 << 0 << 1 << "x@vokara.test"
                                   << "\u00a0confirm\u00a01/3"
                                   << "confirmed";
        // All three have confirmed and the user has too, yet status 2 decides the wording:
        // "closed" wins over any confirmed state.
        QTest::newRow("closed beats all confirmed") << 2 << 2 << 3 << "me@vokara.test"
                                                    << "\u00a0confirm\u00a03/3"
                                                    << "closed";
        // The user has not confirmed, but a closed notice offers no confirming any more, so the
        // count 0/3 stands where "unconfirm" would.
        QTest::newRow("closed while unconfirmed") << 0 << 2 << 0 << "x@vokara.test"
                                                  << "\u00a0confirm\u00a00/3"
                                                  << "closed";
    }
    void bottomBarFollowsTheState()
    {
        QFETCH(int, self);
        QFETCH(int, status);
        QFETCH(int, confirmed);
        QFETCH(QString, creator);
        QFETCH(QString, sure);
        QFETCH(QString, result);
        auto page = loadedPage();
        NoticeHandle n = notice(2, 100, self, status);
        n->noticeEntity->confirmCount = confirmed;
        n->noticeEntity->creatorUniId = creator;
        NoticeShowItem it = item(n);
        page->insertItem(1, QString(), it);
        QCOMPARE(text(*page, QStringLiteral(".noticeSure")), sure);
        QCOMPARE(text(*page, QStringLiteral(".noticeResult")), result);
        // The reply part is empty only while the user can still confirm. Of the four rows that is
        // the first alone (self 0, status 0); the last also has self 0, but its status 2 brings
        // the reply part back.
        QCOMPARE(text(*page, QStringLiteral(".noticeReply")).isEmpty(), self == 0 && status != 2);
    }

    // Unread means more replies than read ones: 5 against 3 gives the new-reply icon, 5 against 5
    // the plain one.
    void repliesIconShowsUnread()
    {
        auto page = loadedPage();
        NoticeHandle n = notice(3, 100, 2);
        n->noticeEntity->replyCount = 5;
        n->noticeEntity->readReplyCount = 3;
        NoticeShowItem it = item(n);
        page->insertItem(0, QString(), it);
        QVERIFY(attr(*page, QStringLiteral(".noticeReply img"), QStringLiteral("src"))
                    .endsWith("ic_reply_new.png"));
        n->noticeEntity->readReplyCount = 5;
        // The same item is passed again without being rebuilt: it refers to the notice record, so
        // the count changed above is what the page now draws.
        page->replaceItem(n->noticeEntity->noticeUniId, it);
        QVERIFY(
            attr(*page, QStringLiteral(".noticeReply img"), QStringLiteral("src")).endsWith("ic_reply.png"));
        // Replacing must swap the element in place; a second child would mean the old one was left
        // behind.
        QCOMPARE(js(*page, QStringLiteral("document.getElementById('id_body').children.length")).toInt(), 1);
    }

    // The first argument picks the place: 0 is the start, 1 the end, and 2 directly before the
    // item whose notice id is given as anchor. The expected orders below follow each step from
    // 1,2,3.
    void itemsMoveByNoticeId()
    {
        auto page = loadedPage();
        QList<NoticeShowItem> items;
        QList<NoticeHandle> held;
        for (qint64 id : { 1, 2, 3 }) {
            held << notice(id, 100 * id);
            items << item(held.last());
        }
        page->appendItems(items);
        QCOMPARE(bodyIds(*page), QStringLiteral("Root_1@vokara.test,Root_2@vokara.test,Root_3@vokara.test"));
        page->moveItem(0, QString(), QStringLiteral("3@vokara.test"));
        QCOMPARE(bodyIds(*page), QStringLiteral("Root_3@vokara.test,Root_1@vokara.test,Root_2@vokara.test"));
        // From 3,1,2 the item 2 goes before 1, which gives 3,2,1.
        page->moveItem(2, QStringLiteral("1@vokara.test"), QStringLiteral("2@vokara.test"));
        QCOMPARE(bodyIds(*page), QStringLiteral("Root_3@vokara.test,Root_2@vokara.test,Root_1@vokara.test"));
        page->moveItem(1, QString(), QStringLiteral("3@vokara.test"));
        QCOMPARE(bodyIds(*page), QStringLiteral("Root_2@vokara.test,Root_1@vokara.test,Root_3@vokara.test"));
        NoticeHandle fourth = notice(4, 50);
        NoticeShowItem it = item(fourth);
        page->insertItem(2, QString(), it); // no anchor: nothing
        page->insertItem(2, QStringLiteral("1@vokara.test"), it);
        page->insertItem(2, QStringLiteral("77@vokara.test"), it); // missing anchor: at the end
        // Notice 4 stands here twice: once before 1, and once at the end from the call whose
        // anchor was not found. The call with an empty anchor added nothing.
        QCOMPARE(bodyIds(*page),
            QStringLiteral("Root_2@vokara.test,Root_4@vokara.test,Root_1@vokara.test,Root_3@vokara.test,"
                           "Root_4@vokara.test"));
        page->removeItem(QStringLiteral("2@vokara.test"));
        page->removeItem(QStringLiteral("77@vokara.test"));
        page->replaceItem(QStringLiteral("77@vokara.test"), it);
        // Five items less the removed one. Removing or replacing an unknown id leaves the list as
        // it is and does not add the item.
        QCOMPARE(js(*page, QStringLiteral("document.getElementById('id_body').children.length")).toInt(), 4);
    }

    void linksReachTheirHandlers()
    {
        auto page = loadedPage();
        QSignalSpy handed(page.get(), &NoticeShowWidget::signalClickedLink);
        // The service fake is shared by all tests of the class, so links opened earlier must not
        // count here.
        services.opened.clear();
        page->slotClickedLink(QUrl(QStringLiteral("https://example.org/a")));
        QCOMPARE(services.opened.size(), 1);
        // A web address goes to the opener and is not handed on as well.
        QCOMPARE(handed.size(), 0);
        page->slotClickedLink(QUrl(QStringLiteral("custom://?id=notice_1@vokara.test_detail")));
        QCOMPARE(handed.size(), 1);
        page->slotClickedLink(QUrl(QStringLiteral("custom://?op=x")));
        page->slotClickedLink(QUrl(QStringLiteral("javascript:alert(1)")));
        // Still one: a custom link without an id and a script address are both dropped.
        QCOMPARE(handed.size(), 1);
        // A rich-media link may not add the user's account to a foreign address.
        page->slotClickedLink(QUrl(QStringLiteral("custom://?id=richmedia_1&flag=1&link=")
            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://evil.example/x")))));
        // A rich-media link is both handed on and opened, so the two counts rise together.
        QCOMPARE(handed.size(), 2);
        // Two openings in all, the first address and this one, which also shows that neither
        // dropped link was opened.
        QCOMPARE(services.opened.size(), 2);
        // The link asks for flag=1, but the opener must receive 0.
        QCOMPARE(services.opened.last().flag, 0);
        QCOMPARE(services.opened.last().url, QStringLiteral("https://evil.example/x"));
    }

    // The slot is called directly, with no wheel event. moreHistory is set before each call, so
    // the page's initial value plays no part.
    void wheelAsksOnlyWhileMoreExists()
    {
        auto page = loadedPage();
        QSignalSpy more(page.get(), &NoticeShowWidget::signalNeedMoreHistoryMsg);
        page->moreHistory = false;
        page->slotHandleWheelEventBottom();
        QCOMPARE(more.size(), 0);
        page->moreHistory = true;
        page->slotHandleWheelEventBottom();
        QCOMPARE(more.size(), 1);
        QCOMPARE(more.first().first().toInt(), -1);
    }

    // Markup and template tokens in every field of a notice stay text.
    void hostileNoticeStaysText()
    {
        // Each string tries another way out: an element of its own, the page template's tokens,
        // the end of a quoted script argument, and the end of a quoted attribute.
        const QStringList hostile { QStringLiteral("<img id=\"inj\" src=x onerror=window.pwned=1>"),
            QStringLiteral("@content@ @name@ @noticeId@ @time@"), QStringLiteral("');window.pwned=1;('"),
            QStringLiteral("\"onmouseover=\"window.pwned=1") };
        for (const QString& h : hostile) {
            // A new page for each string, so a window.pwned set by one cannot be blamed on the
            // next.
            auto page = loadedPage();
            NoticeHandle n = notice(5, 100, 2);
            CWQModelNoticeEntity& e = *n->noticeEntity;
            e.title = e.content = e.creatorUniId = e.resourceName = h;
            // The id is hostile too, since it ends up in element ids and links; the prefix keeps
            // the number@ form.
            e.noticeUniId = QStringLiteral("5@") + h;
            n->creatorMember->name = n->creatorMember->position = n->creatorMember->branchPath = h;
            NoticeShowItem it = item(n);
            it.name = h;
            it.headIconResId = h;
            // Added twice, so markup that broke out of the first item would disturb the second and
            // change the child count checked below.
            QList<NoticeShowItem> items { it, it };
            page->appendItems(items);
            // An error handler runs only after the picture has failed to load, which may be later
            // than this check; looking for the element with id inj catches the injection at once.
            QVERIFY2(
                !js(*page,
                    QStringLiteral("typeof window.pwned !== 'undefined' || !!document.getElementById('inj')"))
                     .toBool(),
                qPrintable(h));
            QCOMPARE(
                js(*page, QStringLiteral("document.getElementById('id_body').children.length")).toInt(), 2);
            const QString shown
                = js(*page, QStringLiteral("document.getElementById('id_body').innerText")).toString();
            // innerText holds only what is displayed, so text parsed as markup or a token replaced
            // by a value would be missing from it.
            QVERIFY2(shown.contains(h.trimmed()), qPrintable(shown));
        }
    }

    // An option's text on the member page and a question on the answers page are shown as
    // their writer typed them.
    void optionAndQuestionShowAsText()
    {
        const auto shownAsText = [](QWidget& page, const CWQLabel* label) {
            page.resize(700, 400);
            page.show();
            // Rendering the page forces its pending layout and painting, so the label is examined
            // in the state a user would see.
            page.grab();
            return label->fullText() == VkTest::kMarkupName && VkTest::showsLiterally(label);
        };
        NoticeHandle n = notice(9, 100, 2);
        CWQModelNoticeOption option;
        option.id = 3;
        option.content = VkTest::kMarkupName;
        CWQNoticeMember members;
        members.showOptionMembers(*n->noticeEntity, option);
        QVERIFY(shownAsText(members, members.topicLabel()));

        CWQModelNoticeTopic topic;
        topic.id = 4;
        topic.content = VkTest::kMarkupName;
        CWQNoticeTopicView answers;
        answers.showTopic(*n->noticeEntity, topic);
        QVERIFY(shownAsText(answers, answers.titleLabel()));
    }

    // English words of an essay answer wrap between words, and a word longer than the line
    // still breaks inside the page.
    void essayAnswerWrapsBetweenWords()
    {
        NoticeQAShowWidget page;
        // Narrow on purpose: the sentence has to wrap, and the run of 80 letters cannot fit on one
        // line.
        page.resize(260, 400);
        page.show();
        page.setUpPage();
        // Loaded whole, style sheets included: the wrapping is theirs.
        QTRY_VERIFY_WITH_TIMEOUT(page.indexLoaded(), 60000);
        NoticeAnswerItem answer;
        answer.name = QStringLiteral("Anna Becker");
        answer.text
            = QStringLiteral("Please remember the internationalisation of the accessibility documentation, "
                             "the responsibilities of every department and the organisational changes. ")
            + QString(80, QLatin1Char('x'));
        page.appendAnswers({ answer });
        // Each word's pieces on separate lines count as a split; only the overlong one may split.
        const QString splitWords = QStringLiteral(
            "(function(){var items=document.getElementsByClassName('QAItem');var el=items[items.length-1];"
            "var w=document.createTreeWalker(el,NodeFilter.SHOW_TEXT,null,false);var out=[];var n;"
            "while((n=w.nextNode())){var re=/\\S+/g;var m;while((m=re.exec(n.data))){var "
            "r=document.createRange();"
            "r.setStart(n,m.index);r.setEnd(n,m.index+m[0].length);if(r.getClientRects().length>1)out.push(m["
            "0]);}}"
            "return out.join(' ');})()");
        // The script takes the last QAItem, so it can only run once there is one.
        QTRY_VERIFY_WITH_TIMEOUT(
            js(page, QStringLiteral("document.getElementsByClassName('QAItem').length")).toInt() > 0, 60000);
        // Equality checks both sides: no ordinary word was split, and the overlong one was.
        QCOMPARE(js(page, splitWords).toString(), QString(80, QLatin1Char('x')));
        // A document wider than its view would mean that the long word pushed the page sideways.
        QVERIFY(js(page, QStringLiteral("document.body.scrollWidth <= document.body.clientWidth")).toBool());
    }

    // Under the shipped Chinese catalogue the pages speak Chinese.
    void chineseCatalogueCoversThePages()
    {
        // The catalogue is read from the resource path :/lang, so the resources are set up before
        // it is loaded.
        CWQStartup::initResources();
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/lang/vokara_cn.qm")));
        // Texts are translated when they are looked up, so the translator must be in place before
        // the page, the item and the badge are made.
        QCoreApplication::installTranslator(&translator);
        auto page = loadedPage();
        NoticeShowItem it = item(notice(8, 100, 0));
        page->insertItem(0, QString(), it);
        QCOMPARE(text(*page, QStringLiteral(".noticeSure")), QStringLiteral("未确认"));
        QCOMPARE(text(*page, QStringLiteral(".noticeResult")), QStringLiteral("\u00a0确认"));
        CWQNoticeTypeWidget badge;
        badge.setType(9);
        QCOMPARE(badge.textLabel()->text(), QStringLiteral("位置上报"));
        // A translator applies to the whole application; left in, it would change the English
        // texts other tests compare with.
        QCoreApplication::removeTranslator(&translator);
    }

    void emptyPageShowsItsPicture()
    {
        CWQNoNotice page;
        QCOMPARE(page.picture()->objectName(), QStringLiteral("imgNoNotice"));
        // The size is compared through scaledPixels, so the check holds at other display scales
        // than the one it was written on.
        QCOMPARE(page.picture()->size(), QSize(scaledPixels(120), scaledPixels(120)));
        // A missing picture would not show in the size check above, so the resource itself is
        // looked up.
        QVERIFY(QFile::exists(QStringLiteral(":/images/ic_notice_empty.png")));
    }
};

// The test class is declared with Q_OBJECT in a source file, so its moc output has to be included
// after it.
VK_TEST_MAIN(TestNoticePages)
#include "tst_noticepages.moc"
