// The web-view host: page loading, content operations, the wheel rule, mouse actions on
// the page, and what a page may load.
#include "ChatTestSupport.h"

#include "chat/MsgHtml.h"
#include "chat/MsgPageNetworkAccess.h"

#include "core/CWQPictureGate.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CWQModelResourceInfo.h"
#include "store/CWQResourceDB.h"

#include "../store/StoreTestDb.h"
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebView>
#include <QWheelEvent>

#include <algorithm>

using namespace ChatTest;

namespace {

// Exposes the event filter so a test can see what it consumes.
class ExposedView : public MsgShowWidget {
public:
    // Passes no parent and kind 0, the kind whose page is index.html. The using line below is what
    // lets the tests call the filter themselves.
    ExposedView()
        : MsgShowWidget(nullptr, 0)
    {
    }
    using MsgShowWidget::eventFilter;
};

// The rectangle is measured against the visible part of the page, so the point allows for
// scrolling and falls outside the widget if the element is scrolled out of sight. The selector
// must match an element, because the script uses the result unchecked, and it may hold no single
// quote, because it is pasted into a single-quoted script string.
QPoint centreOf(const WebkitWidget& view, const QString& selector)
{
    const QVariantMap r = js(view,
        QStringLiteral("(function(){var b=document.querySelector('%1').getBoundingClientRect();"
                       "return {x:b.left+b.width/2,y:b.top+b.height/2};})()")
            .arg(selector))
                              .toMap();
    // Page pixels times the zoom the host applies are widget pixels.
    const double zoom = view.view()->zoomFactor();
    // An element 80 page pixels wide with its left edge at 10 has its centre at 50; at a zoom of
    // 1.5 that is widget pixel 75.
    return QPoint(qRound(r.value(QStringLiteral("x")).toDouble() * zoom),
        qRound(r.value(QStringLiteral("y")).toDouble() * zoom));
}

// Sends one event and returns once it has been handled, so a test can read its signal spies on the
// next line. A press alone has no release after it, which is what the right button tests and the
// test of an abandoned click need.
void press(QWidget* target, Qt::MouseButton button, QPoint pos, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void click(QWidget* target, QPoint pos)
{
    press(target, Qt::LeftButton, pos);
    // At a release the button is named as the one that changed, but it is no longer among those
    // held down, hence NoButton for the second value.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, target->mapToGlobal(pos), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Hands the event to the host's filter directly instead of sending it to the view, so the result
// is the filter's own verdict: true when it consumed the event, false when it would let it through
// to the page. A delta of 120 is one notch of an ordinary wheel.
bool wheel(ExposedView& view, QPoint delta)
{
    QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    return view.eventFilter(view.view(), &event);
}

// Blocks of a known height make scroll ranges predictable: three are 900 page pixels, so a view
// 400 high has about 500 to scroll. Each block shows its id as its text. Use the list calls to
// insert several at once, since appendHtml takes just the first element of what it is given.
QString tallBlocks(const QStringList& ids)
{
    QString html;
    for (const QString& id : ids)
        html += QStringLiteral("<div id=\"%1\" style=\"height:300px\">%1</div> ").arg(id);
    return html;
}

// The test store, the resource table, the stored records and the directory below must all use this
// one number, or a picture's record would be filed under another platform than the current one.
const quint64 kPicturePlat = 81;

// Makes the platform of the test's records the current one while it is installed. It is installed
// by pointer, so it has to outlive its installation.
class PictureDirectory : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return kPicturePlat; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Nearly every test builds a view of its own, but
// the settings object and the folders it names are shared by the whole run. A file written by one
// test is still there for the next, so new tests should pick file names of their own.
class TestWebkitHost : public QObject {
    Q_OBJECT

    InstalledServices services;

private slots:

    // A view is built at once; what fills it waits for its index, every fill asked runs in
    // the order asked, and once loaded a fill runs at once.
    void aFillWaitsForTheIndex()
    {
        MsgShowWidget view(nullptr, 0);
        view.loadIndex();
        // Loading needs turns of the event loop and none has run since loadIndex, so the page
        // cannot be ready yet. The check that nothing ran, further down, rests on the same fact.
        QVERIFY(!view.indexLoaded());
        QStringList ran;
        view.whenIndexLoaded([&] { ran << QStringLiteral("first"); });
        // This fill changes the page as well as the list of names, so finding Root_1 afterwards
        // shows that the page was able to take content when the fill ran.
        view.whenIndexLoaded([&] {
            ran << QStringLiteral("second");
            view.appendHtml(QStringLiteral("<div id=\"Root_1\">x</div>"), false);
        });
        QVERIFY(ran.isEmpty());
        QTRY_VERIFY(view.indexLoaded());
        QCOMPARE(ran, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
        QCOMPARE(count(view, QStringLiteral("#Root_1")), 1);
        // No event loop turn separates this call from the check after it, so the fill must have
        // run inside the call.
        view.whenIndexLoaded([&] { ran << QStringLiteral("now"); });
        QCOMPARE(ran.last(), QStringLiteral("now"));
    }

    // Messages that arrive while the message view is hidden cannot follow its end; one that
    // was at its end when hidden is there again once shown.
    void aViewHiddenAtItsEndShowsItsEndAgain()
    {
        auto view = loadedView();
        // Adds thirty blocks of 60 pixels, 1800 in all, numbered from the given start. The flag
        // asks the view to follow its end.
        auto add = [&](int from, bool follow) {
            for (int i = from; i < from + 30; ++i)
                view->appendHtml(QStringLiteral("<div style=\"height:60px\">%1</div>").arg(i), follow);
        };
        add(0, true);
        QWebFrame* frame = view->mainFrame();
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 0);
        QTRY_COMPARE(view->scrollValue(), frame->scrollBarMaximum(Qt::Vertical));
        view->hide();
        // Added without following, so the append itself does not scroll. If the view stands at its
        // end later, that comes from being shown again.
        add(30, false);
        view->show();
        // The first batch is 1800 pixels high, less the height of the view, and both are 3600. A
        // range above 1800 therefore means that the second batch has been laid out; comparing
        // earlier could match the old end.
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 30 * 60);
        QTRY_COMPARE(view->scrollValue(), frame->scrollBarMaximum(Qt::Vertical));
    }

    void indexPages()
    {
        // Kinds 0 and 2 share one page, while kind 1 has its own with another title, no history
        // bar and one style sheet more.
        QCOMPARE(MsgHtml::indexPageUrl(0).toString(), QStringLiteral("qrc:///html/html/index.html"));
        QCOMPARE(MsgHtml::indexPageUrl(2).toString(), QStringLiteral("qrc:///html/html/index.html"));
        QCOMPARE(MsgHtml::indexPageUrl(1).toString(), QStringLiteral("qrc:///html/html/favoriteIndex.html"));

        auto view = loadedView();
        QCOMPARE(js(*view, QStringLiteral("document.title")).toString(), QStringLiteral("index"));
        QCOMPARE(attr(*view, QStringLiteral("#top > a"), QStringLiteral("href")),
            QStringLiteral("custom://?id=button_more_0"));
        QCOMPARE(text(*view, QStringLiteral("#top > a")), QStringLiteral("查看更多消息"));
        QCOMPARE(js(*view, QStringLiteral("document.getElementById('top').lastElementChild.style.display"))
                     .toString(),
            QStringLiteral("none"));
        // The history bar already shows its link text at this point, so hasBodyText answers for
        // the message area and not for the whole page.
        QVERIFY(!view->hasBodyText());
        // Every style sheet of the page loaded.
        QCOMPARE(js(*view, QStringLiteral("document.styleSheets.length")).toInt(), 3);

        auto favourites = loadedView(1);
        QCOMPARE(js(*favourites, QStringLiteral("document.title")).toString(), QStringLiteral("favorite"));
        QCOMPARE(count(*favourites, QStringLiteral("#top")), 0);
        QCOMPARE(js(*favourites, QStringLiteral("document.styleSheets.length")).toInt(), 4);
    }

    void fragmentsArriveAsBuilt()
    {
        auto view = loadedView();
        // The fragment has to survive being passed to the page with both kinds of quote and a
        // backslash in it. The line feed between "back" and "slash" is dropped on the way, which
        // is why the expected text reads "backslash" in one word.
        view->appendHtml(QStringLiteral("<div id=\"a\">it's \"quoted\" \\ back\nslash</div>"), false);
        QCOMPARE(text(*view, QStringLiteral("#a")), QStringLiteral("it's \"quoted\" \\ backslash"));
        // appendHtml inserts one element: of two siblings the first arrives and the second is left
        // out. Content with several top elements has to go through appendHtmlList.
        view->appendHtml(QStringLiteral("<div id=\"b\">b</div><div id=\"c\">c</div>"), false);
        QCOMPARE(count(*view, QStringLiteral("#b")), 1);
        QCOMPARE(count(*view, QStringLiteral("#c")), 0);
        QVERIFY(view->hasBodyText());

        view->clearBody();
        // The list call takes every top element but no loose text. Here the spaces, the line feed
        // and the word "text" between the elements are dropped, so the area has three child nodes
        // and not more. The area is cleared first so that earlier fragments do not count.
        view->appendHtmlList(
            QStringLiteral(" <div id=\"x\">1</div>\n <p id=\"y\">2</p> text <div id=\"z\">3</div> "));
        QCOMPARE(
            js(*view, QStringLiteral("document.getElementById('id_body').childNodes.length")).toInt(), 3);
        QCOMPARE(js(*view,
                     QStringLiteral("Array.prototype.map.call(document.getElementById('id_body').children,"
                                    "function(e){return e.id;}).join()"))
                     .toString(),
            QStringLiteral("x,y,z"));
        // A script literal cannot be ended by a line separator or a quote of the content.
        view->appendHtml(QStringLiteral("<div id=\"s\">a\u2028b\u2029c'\r</div>"), false);
        // The html parser reads the carriage return as a line break.
        QCOMPARE(text(*view, QStringLiteral("#s")), QStringLiteral("a\u2028b\u2029c'\n"));
    }

    // Runs the same fragment through all four insertion calls, so a change to how one of them
    // parses its content shows up here.
    void insertedContentRunsNoScript()
    {
        // Content is parsed as innerHTML is: a script in it never runs, in any insertion.
        auto view = loadedView(0, QSize(400, 300));
        // Each fragment would raise a counter on the window if its script ran, and shows its own
        // id as text. The one template thus serves the script check, the order check and the check
        // of the visible text.
        const QString ran
            = QStringLiteral("<div id=\"%1\"><script>window.ran=(window.ran||0)+1;</script>%1</div>");
        view->appendHtml(ran.arg(QStringLiteral("a")), true);
        view->appendHtmlList(ran.arg(QStringLiteral("b")) + ran.arg(QStringLiteral("c")));
        view->prependHtml(ran.arg(QStringLiteral("d")), true);
        // A list put in front keeps its own order. After a, then b and c behind it, then d in
        // front, placing e and f in front gives e,f,d,a,b,c.
        view->prependHtmlList(ran.arg(QStringLiteral("e")) + ran.arg(QStringLiteral("f")), true);
        QCOMPARE(js(*view, QStringLiteral("typeof window.ran")).toString(), QStringLiteral("undefined"));
        QCOMPARE(js(*view,
                     QStringLiteral("Array.prototype.map.call(document.getElementById('id_body').children,"
                                    "function(e){return e.id;}).join()"))
                     .toString(),
            QStringLiteral("e,f,d,a,b,c"));
        // Nothing of what was parsed stays behind outside the list, and the list is what shows.
        QCOMPARE(js(*view, QStringLiteral("document.body.innerText.replace(/\\s/g,'')")).toString(),
            QStringLiteral("查看更多消息efdabc"));
    }

    void noBridgeObjectReachesThePage()
    {
        auto view = loadedView();
        // The counter goes up once for appendHtml and once for appendHtmlList, which makes 2.
        // prependHtml leaves it there, so it cannot serve as a count of everything inserted.
        QCOMPARE(view->insertions(), 0);
        view->appendHtml(QStringLiteral("<div>1</div>"), false);
        view->appendHtmlList(QStringLiteral("<div>2</div>"));
        QCOMPARE(view->insertions(), 2);
        QCOMPARE(js(*view, QStringLiteral("typeof messageObject")).toString(), QStringLiteral("undefined"));
        // Only what the page itself defines lives on its window.
        view->prependHtml(QStringLiteral("<div>0</div>"), false);
        QCOMPARE(view->insertions(), 2);
    }

    // Scrolled back to the end by the reader's own hand, the view keeps the end when the last
    // bubble grows, and the next message arrives in sight.
    void aHandScrolledEndFollowsAGrowingBubble()
    {
        auto view = loadedView(0, QSize(400, 400));
        view->appendHtmlList(tallBlocks({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        QWebFrame* frame = view->mainFrame();
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 0);
        view->scrollToEnd(true);
        // Moving the scroll bar directly stands for the reader's hand, as opposed to scrollToEnd,
        // which is the host's own call.
        frame->setScrollBarValue(Qt::Vertical, 0);
        // The page changes while the reader is away from the end.
        view->appendHtml(tallBlocks({ QStringLiteral("d") }), true);
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 700); // four blocks in a 400 px view
        QCOMPARE(view->scrollValue(), 0);
        // The return to the end is also made through the scroll bar. The view has to notice by
        // itself that it is at its end again, without having been told to go there.
        frame->setScrollBarValue(Qt::Vertical, frame->scrollBarMaximum(Qt::Vertical));
        QVERIFY(view->atEnd());
        QCoreApplication::processEvents(); // the scroll and the growth are turns of their own
        js(*view, QStringLiteral("document.getElementById('d').style.height='500px'"));
        // Four blocks of 300 with the last one grown to 500 make 1400 pixels, so the range is at
        // least 1000 in a view of 400. Before the growth it was about 800, so passing 950 shows
        // that the new height has been laid out.
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 950);
        // The view follows the growth in a later turn of the event loop, hence a check that waits
        // instead of one made at once.
        QTRY_VERIFY2(view->atEnd(), qPrintable(QString::number(view->scrollValue())));
        view->appendHtml(tallBlocks({ QStringLiteral("e") }), true);
        QTRY_VERIFY(view->atEnd());
    }

    void prependKeepsTheReadersPlace()
    {
        auto view = loadedView(0, QSize(400, 400));
        view->prependHtml(tallBlocks({ QStringLiteral("m1") }), true);
        view->prependHtml(tallBlocks({ QStringLiteral("m2") }), true);
        view->prependHtml(tallBlocks({ QStringLiteral("m3") }), true);
        // The inserted block stands at the top of the view.
        QVERIFY(qAbs(js(*view, QStringLiteral("document.getElementById('m3').getBoundingClientRect().top"))
                         .toInt())
            <= 1);
        // The history bar stands above the messages, so having the newest block at the top edge
        // means the bar has been scrolled out and the value is above zero.
        QVERIFY(view->scrollValue() > 0);

        // With two older blocks put in front, the view stops at the last of them, o2, next to what
        // was there before; o1 lies above it, out of sight. The tolerance of one pixel allows for
        // rounding.
        view->prependHtmlList(tallBlocks({ QStringLiteral("o1"), QStringLiteral("o2") }), true);
        QCOMPARE(
            js(*view, QStringLiteral("document.getElementById('id_body').firstElementChild.id")).toString(),
            QStringLiteral("o1"));
        QVERIFY(qAbs(js(*view, QStringLiteral("document.getElementById('o2').getBoundingClientRect().top"))
                         .toInt())
            <= 1);

        // Without the flag the scroll value is left as it is. The content itself still moves down
        // by the 300 pixels of the new block, so the same value now shows other blocks.
        const int before = view->scrollValue();
        view->prependHtml(tallBlocks({ QStringLiteral("n0") }), false);
        QCOMPARE(view->scrollValue(), before);

        // Scrolled up, an append that scrolls only at the end leaves the view in place.
        view->mainFrame()->setScrollBarValue(Qt::Vertical, 0);
        view->appendHtml(tallBlocks({ QStringLiteral("late") }), true);
        QCOMPARE(view->scrollValue(), 0);
        view->scrollToEnd(true);
        QCOMPARE(view->scrollValue(), view->mainFrame()->scrollBarMaximum(Qt::Vertical));
    }

    void prependIntoEmptyAreaScrollsToEnd()
    {
        // The first content of an empty area is treated unlike later insertions: the view goes to
        // its end and not to the top of the new block. The block is made 900 pixels high in a view
        // of 300 so that the two places differ.
        auto view = loadedView(0, QSize(400, 300));
        view->prependHtml(tallBlocks({ QStringLiteral("only") })
                              .repeated(1)
                              .replace(QStringLiteral("300px"), QStringLiteral("900px")),
            true);
        QCOMPARE(view->scrollValue(), view->mainFrame()->scrollBarMaximum(Qt::Vertical));
        QVERIFY(view->scrollValue() > 0);
    }

    void elementHtmlAndHistoryBar()
    {
        auto view = loadedView();
        view->appendHtml(
            QStringLiteral("<div id=\"Root_5\"><div class=\"a\">x</div><div class=\"bubble_content_middle\">"
                           "old</div></div>"),
            false);
        // Empty content means no change, so the old text stays. Clearing an element cannot be done
        // by passing an empty string.
        view->setElementHtml(QStringLiteral("#Root_5"), QString(), QStringLiteral(".bubble_content_middle"));
        QCOMPARE(text(*view, QStringLiteral("#Root_5 .bubble_content_middle")), QStringLiteral("old"));
        // The third argument narrows the change to a descendant of the first selector's element,
        // so the sibling with class a keeps its text. When it is empty, as in the next call, the
        // content of the whole element is replaced.
        view->setElementHtml(QStringLiteral("#Root_5"), QStringLiteral("<b>new</b>"),
            QStringLiteral(".bubble_content_middle"));
        QCOMPARE(text(*view, QStringLiteral("#Root_5 .bubble_content_middle")), QStringLiteral("new"));
        QCOMPARE(text(*view, QStringLiteral("#Root_5 .a")), QStringLiteral("x"));
        view->setElementHtml(QStringLiteral("#Root_5"), QStringLiteral("whole"), QString());
        QCOMPARE(text(*view, QStringLiteral("#Root_5")), QStringLiteral("whole"));

        const QString image = QStringLiteral("document.getElementById('top').lastElementChild.style.display");
        const QString link = QStringLiteral("document.getElementById('top').firstElementChild.style.display");
        // The first flag decides whether the loading picture shows, and while it does the link is
        // hidden even though the second flag is true. With the first flag false, the second
        // decides whether the link shows. Each comparison joins the two display values, picture
        // first, so "inlinenone" is picture shown and link hidden.
        view->showHistoryLoading(true, true);
        QCOMPARE(js(*view, image).toString() + js(*view, link).toString(), QStringLiteral("inlinenone"));
        view->showHistoryLoading(false, true);
        QCOMPARE(js(*view, image).toString() + js(*view, link).toString(), QStringLiteral("noneinline"));
        view->showHistoryLoading(false, false);
        QCOMPARE(js(*view, image).toString() + js(*view, link).toString(), QStringLiteral("nonenone"));
    }

    void wheelRule()
    {
        // An empty page is at its top and its bottom at once. The first four notches in one
        // direction are let through, and the fourth also raises the signal. After that, further
        // notches are consumed in silence until recoverResponseWheelEventForMoreHistoryMsg starts
        // the count afresh, so one long turn of the wheel asks for history once.
        ExposedView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForIndex(view));
        QSignalSpy top(&view, &WebkitWidget::signalWheelEventTop);
        QSignalSpy bottom(&view, &WebkitWidget::signalWheelEventBottom);
        for (int notch = 1; notch <= 3; ++notch)
            QVERIFY(!wheel(view, QPoint(0, 120)));
        QCOMPARE(top.count(), 0);
        QVERIFY(!wheel(view, QPoint(0, 120)));
        QCOMPARE(top.count(), 1);
        QVERIFY(wheel(view, QPoint(0, 120)));
        QVERIFY(wheel(view, QPoint(0, 120)));
        QCOMPARE(top.count(), 1);
        view.recoverResponseWheelEventForMoreHistoryMsg();
        // Four notches are needed again after the reset, which shows that the count starts from
        // zero and that the signal is not simply released by the next notch.
        for (int notch = 1; notch <= 4; ++notch)
            wheel(view, QPoint(0, 120));
        QCOMPARE(top.count(), 2);

        // A short page is also at its bottom; a horizontal wheel counts there.
        for (int notch = 1; notch <= 4; ++notch)
            wheel(view, QPoint(120, 0));
        QCOMPARE(bottom.count(), 1);

        // Scrolled down a little, an upward notch goes to the page and counts nothing.
        view.appendHtml(tallBlocks({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }), false);
        // The reset matters here: without it the signal would still be held back from before, and
        // a count that stays at 2 would prove nothing. Six notches are more than the four that
        // would raise it at the top.
        view.recoverResponseWheelEventForMoreHistoryMsg();
        js(view, QStringLiteral("document.body.scrollTop=50"));
        QVERIFY(view.scrollValue() > 0);
        for (int notch = 1; notch <= 6; ++notch)
            QVERIFY(!wheel(view, QPoint(0, 120)));
        QCOMPARE(top.count(), 2);
    }

    void middleButtonNeverReachesThePage()
    {
        ExposedView view;
        view.show();
        QVERIFY(waitForIndex(view));
        // All three kinds of middle button event must be consumed, for a release or double click
        // let through on its own would still reach the page.
        for (QEvent::Type type :
            { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick }) {
            QMouseEvent event(
                type, QPoint(10, 10), QPoint(10, 10), Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
            QVERIFY(view.eventFilter(view.view(), &event));
        }
        QMouseEvent left(QEvent::MouseButtonPress, QPoint(10, 10), QPoint(10, 10), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        // The counterpart to the loop: a left press passes the filter, so the result above depends
        // on the button and not on the filter swallowing every mouse event.
        QVERIFY(!view.eventFilter(view.view(), &left));
    }

    void rightPressOnAMessage()
    {
        auto view = loadedView();
        view->appendHtml(
            QStringLiteral("<div id=\"Root_42\" name=\"name_42\"><div custommenu=\"1\" id=\"body\" "
                           "style=\"height:60px\">message text</div></div>"),
            false);
        QSignalSpy menu(view.get(), &WebkitWidget::signalContextMenuForMsgId);
        QSignalSpy selected(view.get(), &WebkitWidget::signalContextMenuPosForSelected);
        // The menu is asked for by the press itself, without a release. The press lands on the
        // inner element marked custommenu, while the signal carries 42, which stands in the id and
        // name of the element around it.
        press(view->view(), Qt::RightButton, centreOf(*view, QStringLiteral("#body")));
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.at(0).at(0).toString(), QStringLiteral("42"));
        QVERIFY(menu.at(0).at(1).toMap().isEmpty());
        QCOMPARE(selected.count(), 0);

        // The history bar belongs to no message, so neither menu signal is raised and the count
        // stays at 1.
        press(view->view(), Qt::RightButton, centreOf(*view, QStringLiteral("#top")));
        QCOMPARE(menu.count(), 1);
        QCOMPARE(selected.count(), 0);
    }

    void pictureAndHeadIconClicks()
    {
        auto view = loadedView();
        const QString placeholder = QStringLiteral("qrc:/images/picview_default.png");
        view->appendHtml(
            QStringLiteral(
                "<div id=\"Root_7\" name=\"name_7\"><img class=\"head_96\" ctype=\"headicon\" "
                "width=\"36\" height=\"36\" src=\"%1\" /><div class=\"time_name_accept\">Bob</div>"
                "<p><img class=\"p1_96\" ctype=\"image\" width=\"80px\" height=\"80px\" src=\"%1\" />"
                "<img class=\"p2_96\" ctype=\"image\" width=\"80px\" height=\"80px\" src=\"%1\" />"
                "<img class=\"p3_96\" ctype=\"image\" width=\"80px\" height=\"80px\" src=\"%1\" />"
                "</p></div>")
                .arg(placeholder),
            false);
        QVERIFY(VkTest::waitUntil(
            [&] { return js(*view, QStringLiteral("document.querySelector('.p3_96').complete")).toBool(); }));
        // A picture is known by its class name. The signal gives the clicked one, then the names
        // of the message's pictures in page order, then their sources. The head icon is an img
        // too, but its ctype differs, so the lists hold three entries and not four.
        QSignalSpy images(view.get(), &WebkitWidget::signalSingleClickedForImage);
        click(view->view(), centreOf(*view, QStringLiteral(".p2_96")));
        QCOMPARE(images.count(), 1);
        QCOMPARE(images.at(0).at(0).toString(), QStringLiteral("p2_96"));
        QCOMPARE(images.at(0).at(1).toStringList(),
            QStringList({ QStringLiteral("p1_96"), QStringLiteral("p2_96"), QStringLiteral("p3_96") }));
        QCOMPARE(images.at(0).at(2).toStringList().size(), 3);
        QCOMPARE(images.at(0).at(2).toStringList().at(0), placeholder);

        // Pressed on one picture and released elsewhere: no click.
        press(view->view(), Qt::LeftButton, centreOf(*view, QStringLiteral(".p1_96")));
        QMouseEvent release(QEvent::MouseButtonRelease,
            centreOf(*view, QStringLiteral(".p3_96")) + QPoint(200, 0), QPoint(), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->view(), &release);
        QCOMPARE(images.count(), 1);

        QSignalSpy heads(view.get(), &WebkitWidget::signalSingleClickedForHeadIcon);
        click(view->view(), centreOf(*view, QStringLiteral(".head_96")));
        QCOMPARE(heads.count(), 1);
        // The head icon's signal carries its class name, the message number from the element
        // around it, and a map whose name comes from the time_name_accept text beside the icon.
        QCOMPARE(heads.at(0).at(0).toString(), QStringLiteral("head_96"));
        QCOMPARE(heads.at(0).at(1).toString(), QStringLiteral("7"));
        QCOMPARE(heads.at(0).at(2).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Bob"));

        // An externid attribute sends the click to the other signal, with that value as its
        // argument. The first signal must then stay silent, which the last count checks.
        js(*view, QStringLiteral("document.querySelector('.head_96').setAttribute('externid','ext-1')"));
        QSignalSpy external(view.get(), &WebkitWidget::signalSingleClickedForHeadIcon1);
        click(view->view(), centreOf(*view, QStringLiteral(".head_96")));
        QCOMPARE(external.count(), 1);
        QCOMPARE(external.at(0).at(0).toString(), QStringLiteral("ext-1"));
        QCOMPARE(heads.count(), 1);
    }

    void pageLoadsOnlyOwnFiles_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString res = CWQSettingsGlobal::instance()->getResPath();
        QTest::newRow("qrc") << "qrc:///images/loading.gif" << true;
        QTest::newRow("resource folder") << QUrl::fromLocalFile(res + "/a.png").toString() << true;
        QTest::newRow("download folder")
            << QUrl::fromLocalFile(CWQSettingsGlobal::instance()->getDocPath() + "/b.pdf").toString() << true;
        // The home folder's download folder of an earlier version holds files that rows name.
        const QString earlier = VkTest::homePath() + QStringLiteral("/DIRedarode");
        // The folder must exist before the settings are loaded again. The reload is what brings
        // the earlier folder into account for the row after it.
        QVERIFY(QDir().mkpath(earlier));
        CWQSettingsGlobal::instance()->load();
        QTest::newRow("earlier download folder")
            << QUrl::fromLocalFile(earlier + "/c.png").toString() << true;
        // The allowed folder lies inside the home folder, but permission does not spread upwards
        // to files beside it.
        QTest::newRow("beside it") << QUrl::fromLocalFile(VkTest::homePath() + "/c.png").toString() << false;
        QTest::newRow("foreign file") << "file:///etc/passwd" << false;
        // As plain text this path begins with the allowed resource folder, yet its steps upwards
        // lead out of it. A comparison of the unresolved beginnings would let it through.
        QTest::newRow("dot-dot out") << QUrl::fromLocalFile(res + "/../../../../etc/passwd").toString()
                                     << false;
        QTest::newRow("file host") << "file://server/share/a.png" << false;
        QTest::newRow("http") << "http://127.0.0.1/x.png" << false;
        QTest::newRow("https") << "https://example.com/x.png" << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false;
    }

    void pageLoadsOnlyOwnFiles()
    {
        // The check works on the address alone and needs no view. The names fetched here must
        // match the columns added in the data slot.
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(MsgPageNetworkAccess::isAllowed(QUrl(url)), allowed);
    }

    // A picture in the client's own folder that the picture gate never read does not load, even
    // named by the page itself; once the gate handed it out, it does, until it is written again.
    void aPageLoadsOnlyPicturesTheGateHandedOut()
    {
        auto view = loadedView();
        const QDir res(CWQSettingsGlobal::instance()->getResPath());
        QVERIFY(res.mkpath(QStringLiteral(".")));
        const QString path = res.filePath(QStringLiteral("unchecked.png"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "PNG"));
        // Gives -1 while the picture is still loading, 0 when loading ended without a picture, and
        // its width in pixels otherwise. Waiting for a value of at least 0 therefore waits for an
        // end of either kind.
        auto loaded = [&](const QString& id) {
            return js(*view,
                QStringLiteral("(function(){var e=document.getElementById('%1');return "
                               "e.complete?e.naturalWidth:-1;})()")
                    .arg(id))
                .toInt();
        };
        view->appendHtml(
            QStringLiteral("<img id=\"direct\" src=\"%1\" />").arg(MsgHtml::urlForPath(path)), false);
        QVERIFY(VkTest::waitUntil([&] { return loaded(QStringLiteral("direct")) >= 0; }));
        QCOMPARE(loaded(QStringLiteral("direct")), 0);

        view->appendHtml(
            QStringLiteral("<img id=\"res_gated\" src=\"qrc:/images/picview_default.png\" />"), false);
        // The id passed is "gated" while the element's id is "res_gated". The placeholder shown
        // before is not 40 pixels wide, so a width of 40 can come only from the picture written
        // above.
        view->updateImageSrc(QStringLiteral("gated"), path, QVariantMap());
        QVERIFY(VkTest::waitUntil([&] { return loaded(QStringLiteral("res_gated")) == 40; }));
    }

    void pageNeverFetchesAMessageAddress()
    {
        // The test never accepts a connection, so one made by the page would stay pending and be
        // seen at the end. The system picks a free port, which the page's addresses are then built
        // with.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto view = loadedView();
        const QString local = CWQSettingsGlobal::instance()->getResPath() + QStringLiteral("/local.png");
        QFile::copy(QStringLiteral(":/images/picview_default.png"), local);
        // A local picture the gate handed out.
        CWQPictureGate::Form form;
        // This has to come before the page names the file: a picture the gate has not handed out
        // is refused, and the local one would then fail like the remote one.
        QCOMPARE(CWQPictureGate::instance()->shownPath(QStringLiteral("local"), local, &form), local);
        view->appendHtml(
            QStringLiteral("<div><img id=\"remote\" src=\"http://127.0.0.1:%1/x.png\" />"
                           "<img id=\"local\" src=\"%2\" />"
                           "<div style=\"background:url(http://127.0.0.1:%1/bg.png)\">x</div></div>")
                .arg(server.serverPort())
                .arg(QUrl::fromLocalFile(local).toString()),
            false);
        // A picture counts as complete when its loading failed as well, so this wait ends for
        // both. The widths after it tell them apart: 120 for the local one, 0 for the remote one.
        QVERIFY(VkTest::waitUntil([&] {
            return js(*view,
                QStringLiteral("document.getElementById('remote').complete && "
                               "document.getElementById('local').complete"))
                .toBool();
        }));
        QCOMPARE(js(*view, QStringLiteral("document.getElementById('local').naturalWidth")).toInt(), 120);
        QCOMPARE(js(*view, QStringLiteral("document.getElementById('remote').naturalWidth")).toInt(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!server.hasPendingConnections());
    }

    // A thumbnail is made for one device pixel to a page pixel. On a denser screen (this case
    // runs again at QT_SCALE_FACTOR=2) the page shows it at its own size with as many device
    // pixels as it covers, from the stored picture it was made from; a picture of a list keeps
    // its square. An original the page may not load leaves the thumbnail in place.
    void aThumbnailHasThePixelsItCovers()
    {
        StoreTestDb store(kPicturePlat);
        QVERIFY(store.ok());
        CWQResourceDB().checkTable(kPicturePlat);
        PictureDirectory directory;
        CWQPlatformDirectory::install(&directory);
        // A failed check returns from the test at once, so the directory is taken back by a guard
        // and not by a last line. The guard is declared after the directory and thus runs before
        // the directory is destroyed.
        const auto uninstall = qScopeGuard([] { CWQPlatformDirectory::install(nullptr); });
        const QDir res(CWQSettingsGlobal::instance()->getResPath());
        const QDir elsewhere(VkTest::homePath() + QStringLiteral("/Pictures"));
        QVERIFY(res.mkpath(QStringLiteral(".")) && elsewhere.mkpath(QStringLiteral(".")));
        // Stripes a device pixel wide at scale 2: a source scaled up shows them grey.
        QImage original(800, 400, QImage::Format_RGB32);
        // Two columns white, two black. Shown 200 wide at scale 2, the original's 800 columns fall
        // on 400 device pixels, two to each, so every stripe is one device pixel. In the thumbnail
        // of 200 a pixel covers four columns, a whole white and black pair, and turns grey.
        for (int x = 0; x < original.width(); ++x)
            for (int y = 0; y < original.height(); ++y)
                original.setPixel(x, y, (x / 2) % 2 ? 0xff000000 : 0xffffffff);
        // The box is the size the thumbnail is made for, and shown is the size on the page. A box
        // of 200 keeps the shape, so 800 by 400 becomes 200 by 100; a box of 96 is shown as an 80
        // by 80 square. The last original lies outside the resource folder, so its thumbnail must
        // stay.
        const struct {
            const char* id;
            const QDir& originalFolder;
            int box;
            QSize shown;
            bool sharp;
        } cases[] = {
            { "sharp", res, 200, QSize(200, 100), true },
            { "sharp", res, 96, QSize(80, 80), true },
            { "far", elsewhere, 200, QSize(200, 100), false },
        };
        const QString placeholder = QStringLiteral("qrc:/images/picview_default.png");
        auto view = loadedView();
        for (const auto& c : cases) {
            const QString path = c.originalFolder.filePath(QLatin1String(c.id) + QStringLiteral(".png"));
            QVERIFY(original.save(path, "PNG"));
            CWQModelResourceInfo record;
            record.resourceId = QLatin1String(c.id);
            record.mimeType = QStringLiteral("image/png");
            record.localPath = path;
            CWQResourceDB::addResource(kPicturePlat, &record);
            // The record is stored under the bare id, while the page's picture carries the box as
            // well: "sharp" is the record for both sharp_200 and sharp_96.
            const QString imageId = QStringLiteral("%1_%2").arg(QLatin1String(c.id)).arg(c.box);
            view->appendHtml(QStringLiteral("<div>%1</div>")
                                 .arg(MsgShowWidgetBase::getImageHtml(imageId, placeholder, c.box == 200)),
                false);
            const QString thumbnail = res.filePath(imageId + QStringLiteral(".png"));
            QVERIFY(original.scaled(c.box, c.box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(thumbnail, "PNG"));
            view->updateImageSrc(imageId, thumbnail, QVariantMap());
        }
        // A placeholder that has finished loading must not count, so loaded also asks that the
        // source is a file address by now. The natural width tells which file was used; the box on
        // the page looks the same for either.
        const auto shown = [&](const QString& imageId) {
            return js(*view,
                QStringLiteral(
                    "(function(){var e=document.querySelector('.%1');var b=e.getBoundingClientRect();"
                    "return {loaded:e.complete&&e.src.indexOf('file:')==0,"
                    "natural:e.naturalWidth,width:b.width,height:b.height};})()")
                    .arg(imageId))
                .toMap();
        };
        const auto idOf
            = [](const auto& c) { return QStringLiteral("%1_%2").arg(QLatin1String(c.id)).arg(c.box); };
        QVERIFY(VkTest::waitUntil([&] {
            return std::all_of(std::begin(cases), std::end(cases),
                [&](const auto& c) { return shown(idOf(c)).value(QStringLiteral("loaded")).toBool(); });
        }));
        const double ratio = view->view()->devicePixelRatioF();
        QCOMPARE(view->view()->page()->devicePixelRatio(), ratio);
        // The grabbed image holds device pixels, so a widget position has to be multiplied by the
        // ratio before it is used to read from it.
        const QImage grab = view->view()->grab().toImage();
        grab.save(outputFolder() + QStringLiteral("/thumbnail-x%1.png").arg(ratio));
        for (const auto& c : cases) {
            const QVariantMap e = shown(idOf(c));
            QCOMPARE(
                QSize(e.value(QStringLiteral("width")).toInt(), e.value(QStringLiteral("height")).toInt()),
                c.shown);
            // At a ratio of 2 the large picture needs 400 source pixels and the square one 160,
            // more than thumbnails of 200 and 96 have, so the original must be in use. At a ratio
            // of 1 the thumbnails are enough. For the original outside the folder the width must
            // equal the box, which is the thumbnail's own width.
            const int natural = e.value(QStringLiteral("natural")).toInt();
            if (c.sharp)
                QVERIFY2(natural >= c.shown.width() * ratio,
                    qPrintable(QStringLiteral("%1: %2 source pixels for %3 device pixels")
                                   .arg(idOf(c))
                                   .arg(natural)
                                   .arg(c.shown.width() * ratio)));
            else
                QCOMPARE(natural, c.box);
        }
        // At a lower ratio a device pixel covers black and white columns together, so grey would
        // be correct there and the stripes are not looked for.
        if (ratio >= 2) {
            // Across the middle of the single picture, stripes black and white, not grey.
            const QPoint middle = centreOf(*view, QStringLiteral(".sharp_200")) * ratio;
            // Both start at the opposite extreme, so the first pixel read replaces them. The
            // sixteen pixels read span several stripes, and an even grey near 127 would fail both
            // limits below.
            int darkest = 255, lightest = 0;
            for (int x = middle.x() - 8; x < middle.x() + 8; ++x) {
                darkest = qMin(darkest, qGray(grab.pixel(x, middle.y())));
                lightest = qMax(lightest, qGray(grab.pixel(x, middle.y())));
            }
            QVERIFY2(darkest < 40 && lightest > 215,
                qPrintable(QStringLiteral("%1..%2").arg(darkest).arg(lightest)));
        }
    }

    void loadFinishedReportsAndZooms()
    {
        // The view is built by hand because the spy must be connected before the page loads; with
        // a view that is already loaded the signal would have been missed.
        MsgShowWidget view(nullptr, 0);
        QSignalSpy finished(&view, &WebkitWidget::signalWebkitInitFinished);
        QVERIFY(waitForIndex(view));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The zoom is in place by the time loading is reported. Turning page pixels into widget
        // pixels, as centreOf does, depends on it.
        QVERIFY(qAbs(view.view()->zoomFactor() - g_uiScale) < 1e-6);
    }
};

VK_TEST_MAIN(TestWebkitHost)
#include "tst_webkithost.moc"
