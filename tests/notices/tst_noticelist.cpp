// The notice list and detail pages over a real store and scripted services: paging through
// notices of one time, changes placed while a page is read, the empty page, and the detail
// page's hold on its notice, its retries, downloads and the names it copies under.
#include "NoticeStoreSupport.h"
#include "NoticeTestSupport.h"

#include "notices/CWQNoNotice.h"
#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeListView.h"
#include "notices/NoticeDetailShowWidget.h"
#include "notices/NoticeShowWidget.h"

#include "core/CWQNotifyCenter.h"

#include "support/VkTest.h"

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace ChatTest;
using namespace NoticeTest;

namespace {

const int kWait = 60000;

QStringList titles(const QList<NoticeHandle>& list)
{
    QStringList out;
    for (const NoticeHandle& record : list)
        out << record->noticeEntity->title;
    return out;
}

QVariantMap change(int action, const NoticeHandle& record)
{
    QVariantMap map { { QStringLiteral("action"), action },
        { QStringLiteral("noticeUniId"), record->noticeEntity->noticeUniId } };
    if (action != 1) {
        map.insert(QStringLiteral("noticeEntity"), QVariant::fromValue(*record->noticeEntity));
        map.insert(QStringLiteral("creatorMember"), QVariant::fromValue(*record->creatorMember));
    }
    return map;
}

void notify(WQNR::NOTIFY_TYPE type, const QVariantMap& map, int statCode = 0)
{
    emit CWQNotifyCenter::instance()->notifyRefresh(NoticeStore::kPlat, type, statCode, QString(), map);
}

} // namespace

class TestNoticeList : public QObject {
    Q_OBJECT

    InstalledServices services;
    FakeNoticeServices notices;
    std::unique_ptr<NoticeStore> store;
    CWQModelChatItem row;

    // A notice conversation on its list, once the first page has come.
    std::unique_ptr<CWQNoticeChat> openList()
    {
        auto page = std::make_unique<CWQNoticeChat>(&row);
        page->resize(700, 500);
        page->show();
        page->openNotice(QString(), QString());
        CWQNoticeListView* list = page->listPage();
        if (!list
            || !VkTest::waitUntil(
                [list] { return list->tabPage(1) && !list->loading() && list->tabPage(1)->isVisible(); },
                kWait))
            return nullptr;
        VkTest::waitUntil([list] { return !list->loading(); }, kWait);
        return page;
    }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        notices.platId = NoticeStore::kPlat;
        CWQNoticeServices::install(&notices);
        row.dialogId = QStringLiteral("DIALOGID_NOTICE");
        row.dialogType = -3;
    }
    void cleanupTestCase() { CWQNoticeServices::install(nullptr); }
    void init()
    {
        store = std::make_unique<NoticeStore>();
        QVERIFY(store->ok());
        notices.boxes.clear();
    }
    void cleanup() { store.reset(); }

    // Twenty-five notices of one time and three older ones: every one comes once, in order,
    // through pages of ten, and the end of the list hides the more link.
    void pagesThroughNoticesOfOneTime()
    {
        for (qint64 id = 1; id <= 25; ++id)
            NoticeStore::add(id, 5000);
        for (qint64 id = 26; id <= 28; ++id)
            NoticeStore::add(id, 4000 - id);
        auto page = openList();
        QVERIFY(page);
        CWQNoticeListView* list = page->listPage();
        QTRY_COMPARE_WITH_TIMEOUT(list->notices().size(), 10, kWait);
        for (int asked = 0; asked < 5; ++asked) {
            list->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=button_more_0")));
            QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), kWait);
        }
        const QStringList shown = titles(list->notices());
        QCOMPARE(shown.size(), 28);
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 28);
        QCOMPARE(shown.mid(25), (QStringList { "Notice 26", "Notice 27", "Notice 28" }));
        QVERIFY(!list->tabPage(1)->moreHistory);
        QCOMPARE(
            list->tabPage(1)
                ->mainFrame()
                ->evaluateJavaScript(QStringLiteral("document.getElementById('id_body').children.length"))
                .toInt(),
            28);
    }

    // A notice sent while a page is read is placed after the page, once.
    void changeDuringAReadIsPlacedAfterIt()
    {
        for (qint64 id = 1; id <= 3; ++id)
            NoticeStore::add(id, 1000 * id);
        auto page = openList();
        QVERIFY(page);
        CWQNoticeListView* list = page->listPage();
        QTRY_COMPARE_WITH_TIMEOUT(list->notices().size(), 3, kWait);
        list->fetchHistoryBatch(); // the answer comes queued
        QVERIFY(list->loading());
        NoticeHandle sent = notice(9, 9000, 2);
        sent->creatorMember->id = 90;
        notify(WQNR::NOTIFY_REFRESH_SEND_NOTICE, change(0, sent));
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), kWait);
        QCOMPARE(titles(list->notices()), (QStringList { "Title 9", "Notice 3", "Notice 2", "Notice 1" }));

        // A later time moves a notice up, an earlier one down, on the page as in the list.
        NoticeHandle moved = notice(1, 9500, 2);
        moved->noticeEntity->noticeUniId = QStringLiteral("1@vokara.test");
        moved->creatorMember->id = 10;
        notify(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE, change(2, moved));
        QCOMPARE(titles(list->notices()), (QStringList { "Notice 1", "Title 9", "Notice 3", "Notice 2" }));
        moved->noticeEntity->sortedTime = 1500;
        notify(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE, change(2, moved));
        QCOMPARE(titles(list->notices()), (QStringList { "Title 9", "Notice 3", "Notice 2", "Notice 1" }));
        const QString order
            = list->tabPage(1)
                  ->mainFrame()
                  ->evaluateJavaScript(QStringLiteral(
                      "(function(){var b=document.getElementById('id_body');var o=[];"
                      "for(var i=0;i<b.children.length;i++)o.push(b.children[i].id);return o.join(',');})()"))
                  .toString();
        QCOMPARE(order,
            QStringLiteral("Root_9@vokara.test,Root_3@vokara.test,Root_2@vokara.test,Root_1@vokara.test"));
        // A notification for another platform or with a failure changes nothing.
        notify(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE, change(1, list->notices().first()), 7);
        QCOMPARE(list->notices().size(), 4);
    }

    // A fresh account shows the empty page; its first notice comes out from behind it.
    void firstNoticeLeavesTheEmptyPage()
    {
        auto page = std::make_unique<CWQNoticeChat>(&row);
        page->resize(700, 500);
        page->show();
        page->openNotice(QString(), QString());
        CWQNoticeListView* list = page->listPage();
        QTRY_VERIFY_WITH_TIMEOUT(list->emptyPage() && list->currentPage() == list->emptyPage(), kWait);
        list->on_btnNoticeFromMe_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(list->currentPage() == list->emptyPage(), kWait);
        list->on_btnNoticeAll_clicked();
        QCOMPARE(list->currentPage(), list->emptyPage());
        NoticeHandle sent = notice(4, 4000, 2);
        sent->creatorMember->id = 40;
        notify(WQNR::NOTIFY_REFRESH_SEND_NOTICE, change(0, sent));
        QCOMPARE(list->notices().size(), 1);
        QCOMPARE(list->currentPage(), list->tabPage(1));
    }

    // Notices are read from the top, the newest first: a list hidden while it stood at its end
    // (empty, or before the notices came) opens at its top again, and so after a detail.
    void theListOpensAtTheNewestNotice()
    {
        NoticeShowWidget view;
        view.resize(700, 400);
        view.show();
        QVERIFY(waitForIndex(view));
        QVERIFY(view.atEnd());
        view.hide();
        QString html;
        for (int i = 0; i < 12; ++i)
            html += QStringLiteral("<div style=\"height:120px\">notice %1</div> ").arg(i);
        view.appendHtmlList(html);
        view.show();
        QTRY_VERIFY(view.mainFrame()->scrollBarMaximum(Qt::Vertical) > 0);
        // The scroll a shown view would make is queued behind the show.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(view.scrollValue(), 0);

        for (qint64 id = 1; id <= 10; ++id)
            NoticeStore::add(id, 5000 - id);
        auto page = openList();
        QVERIFY(page);
        CWQNoticeListView* list = page->listPage();
        QTRY_COMPARE_WITH_TIMEOUT(list->notices().size(), 10, kWait);
        NoticeShowWidget* shown = list->tabPage(1);
        QTRY_VERIFY(shown->mainFrame()->scrollBarMaximum(Qt::Vertical) > 0);
        QCoreApplication::processEvents();
        QCOMPARE(shown->scrollValue(), 0);
        page->showNoticeDetail(list->notices().first(), false, false);
        page->showNoticeList(nullptr);
        QVERIFY(shown->isVisible());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(shown->scrollValue(), 0);
    }

    // The list drops a withdrawn notice while its detail page shows it: the page keeps its
    // own hold, goes back to the list and frees it then.
    void detailOutlivesTheListsRecord()
    {
        NoticeStore::add(1, 1000, QStringLiteral("Withdrawn"));
        auto page = openList();
        QVERIFY(page);
        CWQNoticeListView* list = page->listPage();
        QTRY_COMPARE_WITH_TIMEOUT(list->notices().size(), 1, kWait);
        const NoticeHandle record = list->notices().first();
        QWeakPointer<CWQModelNoticDetail> watch = record;
        page->showNoticeDetail(record, false, false);
        QCOMPARE(page->visiblePage(), record.data());
        notify(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE,
            { { QStringLiteral("updateNoticeList"), QVariantList { change(1, record) } } });
        QVERIFY(list->notices().isEmpty());
        QVERIFY(!watch.isNull());
        QCOMPARE(page->visiblePage(), nullptr);
        QCOMPARE(page->pages()->currentWidget(), list);
        QCOMPARE(notices.boxes, QStringList { QStringLiteral("The notice has been revoken and deleted") });
        QVERIFY(!page->detailPage()->shownNotice());
    }

    // A second click on a notice while its page is still being built reuses that page.
    void aSecondClickReusesThePageBeingBuilt()
    {
        NoticeStore::add(3, 3000, QStringLiteral("Twice"));
        auto page = openList();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, kWait);
        const NoticeHandle record = page->listPage()->notices().first();
        QTimer::singleShot(0, page.get(), [&] { page->showNoticeDetail(record, false, false); });
        page->showNoticeDetail(record, false, false);
        CWQNoticeDetail* detail = page->detailPage();
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->webPage()->indexLoaded(), kWait);
        QCOMPARE(page->findChildren<CWQNoticeDetail*>().size(), 1);
        QCOMPARE(page->visiblePage(), record.data());
        QCOMPARE(page->pages()->currentWidget(), detail);
    }

    // The conversation entered from a notice card makes the detail page before the list: an
    // own reply, which the page writes into the record it shares with the list, still takes
    // the notice to the top of "All".
    void ownReplyMovesItsNoticeUpWhenTheDetailCameFirst()
    {
        NoticeStore::add(1, 2000, QStringLiteral("Newer"));
        NoticeStore::add(2, 1000, QStringLiteral("Replied to"), 2);
        CWQNoticeChat page(&row);
        page.resize(700, 500);
        page.show();
        page.openNotice(QStringLiteral("2@vokara.test"), QString());
        QVERIFY(page.detailPage());
        page.detailPage()->on_btnBack_clicked();
        CWQNoticeListView* list = page.listPage();
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(titles(list->notices()), (QStringList { "Newer", "Replied to" }), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), kWait);
        const NoticeHandle record = list->notices().last();
        page.showNoticeDetail(record, false, false);
        QCOMPARE(page.detailPage()->shownNotice(), record);
        notify(WQNR::NOTIFY_REFRESH_REPLY_NOTICE,
            { { QStringLiteral("noticeUniId"), QStringLiteral("2@vokara.test") },
                { QStringLiteral("reply"),
                    QVariantMap { { QStringLiteral("id"), 7 }, { QStringLiteral("createTime"), 3000 },
                        { QStringLiteral("content"), QStringLiteral("Mine") } } } });
        QCOMPARE(record->noticeEntity->sortedTime, qint64(3000));
        QCOMPARE(titles(list->notices()), (QStringList { "Replied to", "Newer" }));
    }

    // A creator's picture shows their card; the create button starts a new notice.
    void pictureShowsTheCardAndCreateStartsANotice()
    {
        NoticeStore::add(5, 5000, QStringLiteral("Card"));
        auto page = openList();
        QVERIFY(page);
        CWQNoticeListView* list = page->listPage();
        QTRY_COMPARE_WITH_TIMEOUT(list->notices().size(), 1, kWait);
        notices.cards.clear();
        list->slotSingleClickedForHeadIcon1(QStringLiteral("creator@vokara.test"), nullptr);
        list->slotSingleClickedForHeadIcon1(QStringLiteral("nobody@vokara.test"), nullptr);
        QCOMPARE(notices.cards, QStringList { QStringLiteral("creator@vokara.test") });
        const int before = notices.creates;
        list->form()->btnCreateNotice->click();
        QCOMPARE(notices.creates, before + 1);
    }

    // The conversation read with a listed notice open: its replies are read, in the store
    // too, and the conversation row is asked for again; a notice opened by id counts not.
    void readConversationReadsTheShownReplies()
    {
        NoticeStore::add(6, 6000, QStringLiteral("Replies"), 2);
        QVERIFY(store->db().exec(QStringLiteral("update notice set replyCount=3, readReplyCount=0")));
        auto page = openList();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, kWait);
        const NoticeHandle record = page->listPage()->notices().first();
        QCOMPARE(record->noticeEntity->replyCount, 3);
        page->showNoticeDetail(record, false, false);
        notices.rowRequests.clear();
        page->markShownNoticeRead();
        QCOMPARE(record->noticeEntity->readReplyCount, 3);
        QCOMPARE(store->db().scalar(QStringLiteral("select readReplyCount from notice")).toInt(), 3);
        QCOMPARE(notices.rowRequests.size(), 1);
        page->markShownNoticeRead();
        QCOMPARE(notices.rowRequests.size(), 1);
    }

    // A refused confirmation leaves the button usable for another try.
    void refusedConfirmationMayBeRetried()
    {
        NoticeStore::add(2, 2000, QStringLiteral("To confirm"));
        auto page = openList();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, kWait);
        const NoticeHandle record = page->listPage()->notices().first();
        page->showNoticeDetail(record, false, false);
        CWQNoticeDetail* detail = page->detailPage();
        QVERIFY(detail->form()->noticeConfirmReplyWidget->isVisible());
        QCOMPARE(detail->form()->btnConfirm->text(), QStringLiteral("Confirm and reply"));
        detail->form()->btnConfirm->click();
        QVERIFY(!detail->form()->btnConfirm->isEnabled());
        notify(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE,
            { { QStringLiteral("noticeUniId"), record->noticeEntity->noticeUniId },
                { QStringLiteral("operationType"), 0 } },
            30021209);
        QVERIFY(detail->form()->btnConfirm->isEnabled());
    }

    // The last progress report is no completion: the file stays awaited until its path comes.
    void downloadEndsWithItsPath()
    {
        NoticeStore::add(3, 3000, QStringLiteral("With file"));
        auto page = openList();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, kWait);
        page->showNoticeDetail(page->listPage()->notices().first(), false, false);
        CWQNoticeDetail* detail = page->detailPage();
        detail->slotCheckDisplayRes(QStringLiteral("file-1"), QString());
        const QVariantMap progress { { QStringLiteral("attachType"), QStringLiteral("document") },
            { QStringLiteral("currSize"), 200ULL }, { QStringLiteral("totalSize"), 200ULL } };
        detail->onNotifyResource(NoticeStore::kPlat, QStringLiteral("file-1"), 0, progress);
        QVERIFY(detail->awaits(QStringLiteral("file-1")));
        detail->onNotifyResource(NoticeStore::kPlat, QStringLiteral("file-1"), 0,
            { { QStringLiteral("localPath"), QStringLiteral("/tmp/file-1") } });
        QVERIFY(!detail->awaits(QStringLiteral("file-1")));
        // Another platform's report, or one for a file never asked for, changes nothing.
        detail->slotCheckDisplayRes(QStringLiteral("file-2"), QString());
        detail->onNotifyResource(NoticeStore::kPlat + 1, QStringLiteral("file-2"), 0,
            { { QStringLiteral("localPath"), QStringLiteral("/tmp/file-2") } });
        QVERIFY(detail->awaits(QStringLiteral("file-2")));
    }

    // A failed download of an option's file offers a retry that still names the option: the
    // retry's progress and result reach the option's bubble, never the notice's own file.
    void optionFileRetryStaysWithItsOption()
    {
        NoticeStore::add(4, 4000, QStringLiteral("With option file"));
        auto page = openList();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->listPage()->notices().size(), 1, kWait);
        const NoticeHandle record = page->listPage()->notices().first();
        CWQModelNoticeEntity& e = *record->noticeEntity;
        e.resId = QStringLiteral("notice-file");
        e.resourceName = QStringLiteral("notice.pdf");
        e.resourceMimeType = QStringLiteral("application/pdf");
        page->showNoticeDetail(record, false, false);
        CWQNoticeDetail* detail = page->detailPage();
        // The detail is asked for once the page has loaded; its answer comes after.
        QTRY_VERIFY_WITH_TIMEOUT(detail->webPage()->indexLoaded(), kWait);
        const QVariantMap option { { QStringLiteral("id"), 55 },
            { QStringLiteral("content"), QStringLiteral("A") },
            { QStringLiteral("resId"), QStringLiteral("option-file") },
            { QStringLiteral("resourceName"), QStringLiteral("option.doc") },
            { QStringLiteral("resourceMimeType"), QStringLiteral("application/msword") } };
        const QVariantMap topic { { QStringLiteral("id"), 7 }, { QStringLiteral("type"), 1 },
            { QStringLiteral("voteLimit"), 1 }, { QStringLiteral("content"), QStringLiteral("Which?") },
            { QStringLiteral("optionList"), QVariantList { option } } };
        notify(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL,
            { { QStringLiteral("noticeUniId"), e.noticeUniId },
                { QStringLiteral("topicList"), QVariantList { topic } } });
        const WebkitWidget& web = *detail->webPage();
        QTRY_COMPARE_WITH_TIMEOUT(count(web, QStringLiteral("#option_55 .buttonLink a")), 2, kWait);
        const QString noticeLinks = js(web,
            QStringLiteral("document.getElementById('document_4@vokara.test')"
                           ".getElementsByClassName('buttonLink')[0].innerHTML"))
                                        .toString();
        QVERIFY(noticeLinks.contains(QStringLiteral("resid=notice-file")));

        const QString optionQuery = QStringLiteral("&resid=option-file&optionId=option_55");
        notices.downloadMaps.clear();
        detail->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_option-file_2&op=download") + optionQuery));
        QCOMPARE(notices.downloadMaps.size(), 1);
        detail->onNotifyResource(
            NoticeStore::kPlat, QStringLiteral("option-file"), -1, notices.downloadMaps.last());
        const QString retry = attr(web, QStringLiteral("#option_55 .buttonLink a"), QStringLiteral("href"));
        QVERIFY2(retry.contains(QStringLiteral("op=retry"))
                && retry.contains(QStringLiteral("optionId=option_55")),
            qPrintable(retry));

        // The retry, clicked as the page wrote it, asks for the option's file in the option's bubble.
        detail->slotClickedFromWebkit(QUrl(retry));
        QCOMPARE(notices.downloadMaps.size(), 2);
        QCOMPARE(notices.downloadMaps.last().value(QStringLiteral("optionId")).toString(),
            QStringLiteral("option_55"));
        QCOMPARE(count(web, QStringLiteral("#option_55 progress")), 1);
        QCOMPARE(count(web, QStringLiteral("#document_4\\\\@vokara\\\\.test progress")), 0);
        QCOMPARE(js(web,
                     QStringLiteral("document.getElementById('document_4@vokara.test')"
                                    ".getElementsByClassName('buttonLink')[0].innerHTML"))
                     .toString(),
            noticeLinks);

        // Once downloaded, the open and save links name the option too.
        QVariantMap done = notices.downloadMaps.last();
        done.insert(QStringLiteral("localPath"), QStringLiteral("/tmp/option.doc"));
        detail->onNotifyResource(NoticeStore::kPlat, QStringLiteral("option-file"), 0, done);
        QTRY_COMPARE_WITH_TIMEOUT(count(web, QStringLiteral("#option_55 .buttonLink a")), 3, kWait);
        const QString links = js(web,
            QStringLiteral("document.getElementById('option_55')"
                           ".getElementsByClassName('buttonLink')[0].innerHTML"))
                                  .toString();
        QCOMPARE(links.count(QStringLiteral("optionId=option_55")), 3);
    }

    void copiesKeepAPlainNameInTheDocumentsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("climbing") << "../../escape.txt"
                                  << "escape.txt";
        QTest::newRow("windows path") << "..\\..\\Windows\\evil.dll"
                                      << "evil.dll";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("dots only") << ".."
                                   << "res-9";
        QTest::newRow("hidden") << ".profile"
                                << "profile";
    }
    void copiesKeepAPlainNameInTheDocumentsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        notices.documents = folder.path();
        CWQNoticeDetail detail(nullptr, nullptr);
        QStringList targets;
        auto ask = [&] {
            detail.documentsCopyTarget(
                name, QStringLiteral("res-9"), [&targets](const QString& target) { targets << target; });
        };
        ask();
        QCOMPARE(targets, QStringList { QDir(folder.path()).filePath(expected) });
        // A file of that name there is replaced only when the user agrees.
        QFile existing(QDir(folder.path()).filePath(expected));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        notices.boxAnswer = 0;
        ask();
        QCOMPARE(targets.last(), QString());
        QCOMPARE(notices.boxes.size(), 1);
        notices.boxAnswer = 1;
        ask();
        QCOMPARE(targets.last(), QDir(folder.path()).filePath(expected));
    }
};

VK_TEST_MAIN(TestNoticeList)
#include "tst_noticelist.moc"
