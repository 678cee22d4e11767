// The notice composer and the notice page clicked as a user clicks them: real X mouse events
// on an X server of the test's own, at the control's place on the screen, the window freshly
// shown and not yet made active.
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"
#include "support/VkTest.h"

#include "NoticeComposerTestSupport.h"
#include "NoticeStoreSupport.h"
#include "NoticeTestSupport.h"
#include "core/CWQNotifyCenter.h"
#include "notices/CWQNoticeBlock.h"
#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeEditorWidget.h"
#include "notices/CWQNoticeListView.h"
#include "notices/NoticeDetailShowWidget.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

namespace {

// Null means that no X server could be had, which initTestCase turns into a skip.
XvfbServer* g_xvfb = nullptr;

} // namespace

class TestNoticeClicks : public QObject {
    Q_OBJECT

    NoticeTest::FakeNoticeServices notices;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase keeps the test functions from running, so they can use g_xvfb
        // without a check.
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the clicks are real X input");
        QVERIFY(NoticeTest::dressAsInstalled());
        CWQNotifyCenter::registerMetaTypes();
        // The fake has to name the platform that NoticeStore fills and that giveDetail puts in its
        // notifications.
        notices.platId = NoticeStore::kPlat;
        CWQNoticeServices::install(&notices);
    }
    // The fake is a member of this object, so its pointer is withdrawn before the object goes.
    void cleanupTestCase() { CWQNoticeServices::install(nullptr); }

    void firstAddedChoiceIsInView()
    {
        auto* composer = new CWQNoticeEditorWidget;
        // The composer has no parent and no owner here; the close() at the end is what deletes it.
        composer->setAttribute(Qt::WA_DeleteOnClose);
        composer->show();
        QVERIFY(QTest::qWaitForWindowExposed(composer));
        auto* add = composer->findChild<QPushButton*>(QStringLiteral("btnXuanZeTi"));
        auto* area = composer->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        QVERIFY(add && area);
        XtestMouse mouse(g_xvfb->display());
        // The point of the test: the first click must work on a window that is shown but not
        // active. Were it active already, the clicks below would prove less.
        QVERIFY(!composer->isActiveWindow());
        // The block count must equal the round, so a click that is swallowed and one that adds two
        // blocks both fail. The clicks travel through the X server, hence the waiting checks.
        for (int n = 1; n <= 2; ++n) {
            mouse.click(add);
            QTRY_COMPARE(composer->findChildren<CWQNoticeBlock*>().size(), n);
            CWQNoticeBlock* block = composer->findChildren<CWQNoticeBlock*>().last();
            // The new question comes into view whole.
            QTRY_VERIFY(block->isVisible()
                && area->viewport()->rect().contains(
                    QRect(block->mapTo(area->viewport(), QPoint()), block->size())));
        }
        composer->close();
    }

    void firstSubmitOfAnswersIsSent()
    {
        // The store and the chat row are declared before the page, so both outlive it; the page is
        // given the row's address.
        NoticeStore store;
        QVERIFY(store.ok());
        NoticeStore::add(3, 3000, QStringLiteral("Lunch"));
        CWQModelChatItem row;
        row.dialogId = QStringLiteral("DIALOGID_NOTICE");
        row.dialogType = -3;
        auto page = std::make_unique<CWQNoticeChat>(&row);
        page->resize(700, 560);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->openNotice(QString(), QString());
        // The list fills after openNotice has returned, so the test waits for the one notice added
        // above before taking it.
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, 20000);
        const NoticeHandle record = page->listPage()->notices().first();
        // NoticeStore::add sets no topic count, so it is set here, before the page gets the
        // record, to match the two questions giveDetail sends.
        record->noticeEntity->topicCount = 2;
        page->showNoticeDetail(record, false, false);
        CWQNoticeDetail* detail = page->detailPage();
        // The page takes the notice's detail once its own page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(detail->webPage()->indexLoaded(), 60000);
        auto option = [](int id, const char* content) {
            return QVariantMap { { QStringLiteral("id"), id },
                { QStringLiteral("content"), QLatin1String(content) } };
        };
        // Plays the module's reply by emitting the refresh signal with the notice's id and its
        // questions. Question 7 carries the options and appears in the page as radio buttons;
        // question 8 has none and appears as a text area. Just the options vary between calls,
        // which lets the test send the same questions again or changed ones.
        auto giveDetail = [&record](const QVariantList& options) {
            const QVariantList topics {
                QVariantMap { { QStringLiteral("id"), 7 }, { QStringLiteral("type"), 1 },
                    { QStringLiteral("voteLimit"), 1 },
                    { QStringLiteral("content"), QStringLiteral("What?") },
                    { QStringLiteral("optionList"), options } },
                QVariantMap { { QStringLiteral("id"), 8 }, { QStringLiteral("type"), 0 },
                    { QStringLiteral("content"), QStringLiteral("Why?") } },
            };
            emit CWQNotifyCenter::instance()->notifyRefresh(NoticeStore::kPlat,
                WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL, 0, QString(),
                { { QStringLiteral("noticeUniId"), record->noticeEntity->noticeUniId },
                    { QStringLiteral("topicList"), topics } });
        };
        giveDetail({ option(71, "Noodles") });
        NoticeDetailShowWidget* web = detail->webPage();
        auto* view = web->findChild<QWebView*>();
        QVERIFY(view);
        // Where the user sees the element: its place in the view once the page has laid out what
        // changed (an element's stored geometry may still be the one from before).
        XtestMouse mouse(g_xvfb->display());
        // Gives the screen point of an element's centre, or a null point while there is nothing to
        // click. A selector that matches nothing yields an empty map, so width and height read as
        // 0 and fail the size test; a centre outside the view is refused too. Callers can
        // therefore poll with isNull().
        auto element = [web, view, &mouse](const char* selector) {
            const QVariantMap box
                = web->mainFrame()
                      ->findFirstElement(QLatin1String(selector))
                      .evaluateJavaScript(QStringLiteral(
                          "var r=this.getBoundingClientRect();({x:r.left,y:r.top,w:r.width,h:r.height})"))
                      .toMap();
            const QRectF rect(box.value(QStringLiteral("x")).toReal(),
                box.value(QStringLiteral("y")).toReal(), box.value(QStringLiteral("w")).toReal(),
                box.value(QStringLiteral("h")).toReal());
            // The script reports page units and the view works in widget pixels, so the centre is
            // scaled by the zoom: at a factor of 1.25, (100, 40) becomes (125, 50).
            const QPoint center = (rect.center() * view->zoomFactor()).toPoint();
            return rect.width() > 1 && rect.height() > 1 && view->rect().contains(center)
                ? mouse.onScreen(view, center)
                : QPoint();
        };
        QTRY_VERIFY(!element("input[type=radio]").isNull() && !element("textarea").isNull());
        // Checked right before the first click, which must both reach an unfocused view and choose
        // the option.
        QVERIFY(!page->isActiveWindow() && !view->hasFocus());
        // The place is worked out anew for each click, because the layout may have moved since the
        // wait above.
        mouse.click(element("input[type=radio]"));
        QTRY_VERIFY(
            web->mainFrame()
                ->evaluateJavaScript(QStringLiteral("document.querySelector('input[type=radio]').checked"))
                .toBool());
        mouse.click(element("textarea"));
        // The keys that follow go straight to the view and not through the X server, so the text
        // lands in the answer only if the text area already has the page's focus.
        QTRY_COMPARE(
            web->mainFrame()->evaluateJavaScript(QStringLiteral("document.activeElement.tagName")).toString(),
            QStringLiteral("TEXTAREA"));
        QTest::keyClicks(view, QStringLiteral("near the office"));
        auto script = [web](const char* code) {
            return web->mainFrame()->evaluateJavaScript(QLatin1String(code)).toString();
        };
        // The detail again, as the module answers the page's own question: the form the user
        // works in stays as it is.
        giveDetail({ option(71, "Noodles") });
        // Focus still in the text area is the sign that an identical detail did not disturb the
        // form.
        QCOMPARE(script("document.activeElement.tagName"), QStringLiteral("TEXTAREA"));
        // Changed questions are drawn anew with what the user chose and typed.
        giveDetail({ option(71, "Noodles"), option(72, "Rice") });
        // The helper turns each result into a string, so the count for options 71 and 72 is
        // compared as "2".
        QCOMPARE(script("document.querySelectorAll('input[type=radio]').length"), QStringLiteral("2"));
        // A radio button's value is "option_" followed by the option's id, so this shows that the
        // choice followed option 71 and not merely a position.
        QCOMPARE(
            script("document.querySelector('input[type=radio]:checked').value"), QStringLiteral("option_71"));
        QCOMPARE(script("document.querySelector('textarea').value"), QStringLiteral("near the office"));
        mouse.click(detail->form()->btnConfirm);
        // Sent at once: no box asks for an answer again.
        QTRY_VERIFY(!detail->form()->btnConfirm->isEnabled());
        // The fake is shared by the tests of this class and its list is not cleared between them,
        // so an empty list also means that the composer test raised no box through it.
        QCOMPARE(notices.boxes, QStringList());
    }
};

VK_XVFB_TEST_MAIN(TestNoticeClicks, "1280x900x24", g_xvfb)

#include "tst_noticeclicks.moc"
