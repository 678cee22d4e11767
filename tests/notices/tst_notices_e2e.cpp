// The notice conversation as the program installs it, signed in to the local server as the
// second demo user beside the first, who sends: the demo notice shows when the conversation
// opens and its count clears once confirmed; a notice with questions is read, answered,
// confirmed and replied to (a reply with backslashes arrives as typed); a hostile notice
// stays text and its attachment is saved inside the documents folder only.
#include "../modules/ServiceBench.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeListView.h"
#include "notices/CWQNoticeMember.h"
#include "notices/CWQNoticeServices.h"
#include "notices/CWQNoticeTopicView.h"
#include "notices/CWQNoticesSubsystem.h"
#include "notices/NoticeDetailShowWidget.h"

#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQResUIThread.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "modules/CWQModuleReqResource.h"
#include "protocol/packets/ResourcePackets.h"
#include "records/CWQModelUserMessage.h"
#include "records/NoticeRecords.h"
#include "shell/CWQStartup.h"
#include "store/CWQNoticeDB.h"
#include "store/CWQResourceDB.h"
#include "support/FakeLauncher.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalDemoFiles.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QDir>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <memory>

namespace {

constexpr quint64 kA = ServiceBench::kFirst;
const QString kEncipheredId = QStringLiteral("lib-res-5");
const QString kEncipheredTitle = QStringLiteral("保密协议 NDA.pdf");
constexpr quint64 kB = ServiceBench::kSecond;
const int kWait = 60000;

// The program's services, with the user's answers to boxes and dialogs scripted.
class AnsweringServices : public CWQNoticeServices {
public:
    QStringList boxes;
    QStringList offeredNames;
    QString saveAnswer;
    QString documents;

    void messageBox(QWidget*, const QString& text, bool, const QObject*, std::function<void()> confirmed,
        std::function<void()>) override
    {
        boxes << text;
        if (confirmed)
            confirmed();
    }
    void saveFileAs(const QString& name, const QObject*, std::function<void(const QString&)> chosen) override
    {
        offeredNames << name;
        if (!saveAnswer.isEmpty())
            chosen(saveAnswer);
    }
    QString documentsFolder() override { return documents; }
    QStringList shownFolders;
    void showInFolder(const QString& path) override { shownFolders << path; }
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString pageText(const WebkitWidget* view)
{
    return view->mainFrame()->evaluateJavaScript(QStringLiteral("document.body.innerText")).toString();
}

QVariant js(const WebkitWidget* view, const QString& script)
{
    return view->mainFrame()->evaluateJavaScript(script);
}

// Every picture of the page has loaded, so a screenshot shows them.
bool imagesLoaded(const WebkitWidget* view)
{
    return js(view,
        QStringLiteral("(function(){var i=document.images;for(var n=0;n<i.length;n++)"
                       "if(!i[n].complete)return false;return true;})()"))
        .toBool();
}

NoticeHandle findByTitle(const CWQNoticeListView* list, const QString& title)
{
    for (const NoticeHandle& record : list->notices())
        if (record->noticeEntity->title == title)
            return record;
    return NoticeHandle();
}

void screenshot(QWidget* widget, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

CWQModelNoticeTopic* question(int type, int voteLimit, const QString& text, const QStringList& options)
{
    auto* topic = new CWQModelNoticeTopic;
    topic->type = type;
    topic->voteLimit = voteLimit;
    topic->content = text;
    for (const QString& o : options) {
        auto* option = new CWQModelNoticeOption;
        option->content = o;
        topic->optionList.append(option);
    }
    return topic;
}

// The notices the user still has to confirm, from the store.
QList<NoticeHandle> unconfirmedNotices(quint64 uPlatId)
{
    QList<NoticeHandle> waiting;
    for (const QVariant& address : CWQNoticeDB::getAllNotices(uPlatId, 0, 100, QString())) {
        NoticeHandle record(reinterpret_cast<CWQModelNoticDetail*>(address.toULongLong()));
        if (record->noticeEntity && record->noticeEntity->selfMemberStatus == 0)
            waiting.append(record);
    }
    return waiting;
}

// The notice conversation's page, shown as the conversation list opens it, with the row it keeps.
struct NoticePage {
    static CWQModelChatItem noticeRow()
    {
        CWQModelChatItem row;
        row.dialogId = QStringLiteral("DIALOGID_NOTICE");
        row.dialogType = -3;
        return row;
    }
    NoticePage()
    {
        page.resize(760, 640);
        page.show();
    }
    CWQModelChatItem row = noticeRow();
    CWQNoticeChat page { &row };
};

// The desktop's opener replaced by one that notes what it was asked to open, for the scope.
struct FakeDesktop {
    FakeDesktop()
    {
        valid = !FakeLauncher::write(bin.path(), 0).isEmpty();
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    }
    ~FakeDesktop() { qputenv("PATH", path); }
    QStringList asked() const { return FakeLauncher::asked(bin.path()); }
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    bool valid = false;
};

// The library's enciphered file as the second user's resource module keeps it.
struct EncipheredFile {
    explicit EncipheredFile(const QString& documents)
        : inDocuments(documents + QLatin1Char('/') + kEncipheredTitle)
    {
    }
    QString stored() const { return resources->getRealResPath(uPlatId, kEncipheredId); }
    // Downloaded into the documents folder, as a file bubble's download does; false on a timeout.
    bool download(const QString& documents) const
    {
        resources->getResource(uPlatId, kEncipheredId, documents, false, QVariantMap());
        // Until the transfer has left the queue: a second request for it meanwhile is dropped.
        return VkTest::waitUntil(
            [this] {
                return bytesOf(inDocuments) == plain && !resources->isTransfering(uPlatId, kEncipheredId);
            },
            kWait);
    }
    // Without its deciphered copy, which an open or save must make anew.
    void dropDecipheredCopy() const
    {
        QFile::remove(resources->getEncryptionStatus(uPlatId, kEncipheredId)
                          .toMap()
                          .value(QStringLiteral("decFilePath"))
                          .toString());
    }
    const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), kEncipheredTitle);
    const quint64 uPlatId = CWQBuilder::instance()->getCurrentUPlatId();
    CWQModuleReqResource* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
    const QString inDocuments;
};

} // namespace

class TestNoticesEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceBench> m_bench;
    AnsweringServices m_services;
    QTemporaryDir m_folder;

    // A notice from the first user with the library's enciphered file, shown in its detail.
    NoticeHandle showEncipheredNotice(CWQNoticeChat& page)
    {
        auto* notice = new CWQModelNoticeEntity;
        notice->title = kEncipheredTitle;
        notice->content = kEncipheredTitle;
        notice->resId = kEncipheredId;
        notice->resourceName = kEncipheredTitle;
        notice->resourceMimeType = QStringLiteral("application/pdf");
        notice->attachmentType = 1;
        notice->realName = 1;
        notice->topicList.append(
            question(1, 1, kEncipheredTitle, { QStringLiteral("yes"), QStringLiteral("no") }));
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});
        page.openNotice(QString(), QString());
        if (!VkTest::waitUntil(
                [&] { return !findByTitle(page.listPage(), kEncipheredTitle).isNull(); }, kWait))
            return NoticeHandle();
        const NoticeHandle record = findByTitle(page.listPage(), kEncipheredTitle);
        page.showNoticeDetail(record, false, false);
        return record;
    }

    // The file requests of that command for the resource that reached the server so far.
    int serverRequests(quint32 command, const QString& resId)
    {
        int count = 0;
        m_bench->onServerThread([this, command, resId, &count] {
            for (const auto& request : m_bench->server().server()->resources().requests())
                count += request.command == command && request.resourceId == resId ? 1 : 0;
        });
        return count;
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQModelUserMessage::installTextConverters();
        CWQNotifyCenter::registerMetaTypes();
        // The application style sheet, as start-up applies it: the screenshots show its looks.
        CWQStartup::initResources();
        QFile skin(QStringLiteral(":/lang/skin.qss"));
        QVERIFY(skin.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    }

    void init()
    {
        m_bench = std::make_unique<ServiceBench>();
        QVERIFY2(m_bench->start(), qPrintable(m_bench->error()));
        // The second user signs in first and is the current one: this window is theirs.
        QVERIFY(m_bench->signIn(kB, ServiceBench::kSecondMobile, QStringLiteral("demo5678")));
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, QStringLiteral("demo1234")));
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kB, 1, kWait).type);
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, kA, 1, kWait).type);
        // The program's own wiring, then the user's answers over its notice services.
        CWQChatSubsystem::install();
        CWQNoticesSubsystem::install();
        m_services.boxes.clear();
        m_services.shownFolders.clear();
        m_services.documents = m_folder.filePath(QStringLiteral("docs"));
        QDir().mkpath(m_services.documents);
        m_services.saveAnswer = m_folder.filePath(QStringLiteral("chosen/saved.bin"));
        QDir().mkpath(m_folder.filePath(QStringLiteral("chosen")));
        CWQNoticeServices::install(&m_services);
    }

    void cleanup()
    {
        CWQNoticeServices::install(nullptr);
        m_bench.reset();
    }

    void cleanupTestCase()
    {
        if (CWQResUIThread* loader = CWQResUIThread::instance()) {
            loader->clearData();
            loader->stop();
            loader->wait();
        }
    }

    // The conversation list opens the notice row on the notice page, without an input box; the
    // demo notice shows unconfirmed, and confirming it from its item clears the row's count.
    void demoNoticeShowsAndItsCountClears()
    {
        QWidget window;
        window.resize(1100, 640);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        CWQChatlistTab tab(&window);
        layout->addWidget(&tab);
        window.show();
        auto noticeRow = [&tab] {
            for (int row = 0; row < tab.model()->rowCount(); ++row)
                if (tab.model()->item(row)->dialogId == QLatin1String("DIALOGID_NOTICE"))
                    return row;
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(noticeRow() >= 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(tab.model()->item(noticeRow())->unReadCount > 0, kWait);
        const quint32 before = tab.model()->item(noticeRow())->unReadCount;
        tab.openChatRow(noticeRow(), false);
        auto* page = qobject_cast<CWQNoticeChat*>(tab.currentChatPage());
        QVERIFY(page);
        QVERIFY(!page->chatPane());
        QCOMPARE(page->getDialogType(), -3);
        QVERIFY(!page->leaveChat(kB, false, true));
        QVERIFY(!page->findChild<CWQChatEdit*>() || !page->findChild<CWQChatEdit*>()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            page->listPage() && findByTitle(page->listPage(), QStringLiteral("Release 2.0")), kWait);
        const NoticeHandle release = findByTitle(page->listPage(), QStringLiteral("Release 2.0"));
        NoticeShowWidget* all = page->listPage()->tabPage(CWQNoticeListView::TabAll);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(all).contains(QStringLiteral("Release 2.0")), kWait);
        QVERIFY(pageText(all).contains(QStringLiteral("unconfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(imagesLoaded(all), kWait);
        screenshot(&window, QStringLiteral("notice_list"));

        page->listPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=notice_%1_confirm").arg(release->noticeEntity->noticeUniId)));
        QTRY_COMPARE_WITH_TIMEOUT(release->noticeEntity->selfMemberStatus, 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->item(noticeRow())->unReadCount, before - 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            js(all,
                QStringLiteral(
                    "(function(){var e=document.getElementById('Root_%1');return e?e.innerText:'';})()")
                    .arg(release->noticeEntity->noticeUniId))
                .toString()
                .contains(QStringLiteral("confirmed")),
            kWait);
        // Opening the conversation again keeps the page that was shown.
        tab.openChatRow(-1, true);
        tab.openChatRow(noticeRow(), false);
        QCOMPARE(tab.currentChatPage(), page);
        QCOMPARE(page->pages()->currentWidget(), page->listPage());

        // A notice card clicked in a chat opens that notice in the conversation, from the store.
        tab.openChatRow(-1, true);
        tab.switchToNotice(release->noticeEntity->noticeUniId, ServiceBench::kFirstUser);
        QCOMPARE(tab.currentChatPage(), page);
        QCOMPARE(page->pages()->currentWidget(), page->detailPage());
        QCOMPARE(page->detailPage()->shownNotice()->noticeEntity->title, QStringLiteral("Release 2.0"));
        QVERIFY(page->detailPage()->shownNotice() != release);
        // ... and the work bench's notice row borrows the same page.
        QCOMPARE(tab.openChatByDialogId(QStringLiteral("DIALOGID_NOTICE"), -3, QString(), QString()), page);
    }

    // The first user sends a notice with a choice of at most two and an essay question; the
    // second sees it, answers, confirms and replies; the reply arrives as typed.
    void receiverAnswersConfirmsAndReplies()
    {
        auto* notice = new CWQModelNoticeEntity;
        notice->title = QStringLiteral("Offsite");
        notice->content = QStringLiteral("Where shall we go?\nVote below.");
        notice->realName = 1;
        notice->topicList.append(question(1, 2, QStringLiteral("Places"), { "Lake", "Hills", "City" }));
        notice->topicList.append(question(0, 0, QStringLiteral("Anything else?"), {}));
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});

        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        page.openNotice(QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(findByTitle(page.listPage(), QStringLiteral("Offsite")), kWait);
        const NoticeHandle offsite = findByTitle(page.listPage(), QStringLiteral("Offsite"));
        const QString uniId = offsite->noticeEntity->noticeUniId;
        page.listPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=notice_%1_detail").arg(uniId)));
        CWQNoticeDetail* detail = page.detailPage();
        QVERIFY(detail);
        QCOMPARE(page.pages()->currentWidget(), detail);
        QCOMPARE(page.visiblePage(), offsite.data());
        NoticeDetailShowWidget* web = detail->webPage();
        QTRY_COMPARE_WITH_TIMEOUT(
            js(web, QStringLiteral("document.querySelectorAll('.radioType').length")).toInt(), 2, kWait);
        QVERIFY(detail->form()->noticeConfirmReplyWidget->isVisible());
        QVERIFY(!detail->form()->noticeReplyWidget->isVisible());
        // No replies yet: no link offers more of them.
        const QString moreLink
            = QStringLiteral("document.getElementById('top').firstElementChild.style.display");
        QCOMPARE(js(web, moreLink).toString(), QStringLiteral("none"));

        // The essay box takes a click and what is typed after it, every character.
        QWebView* view = web->findChild<QWebView*>();
        QVERIFY(view);
        const QRect box = web->mainFrame()->findFirstElement(QStringLiteral("textarea")).geometry();
        QVERIFY(box.isValid());
        const QPoint inBox = box.center() - web->mainFrame()->scrollPosition();
        QVERIFY(view->rect().contains(inBox));
        view->setFocus();
        QTest::mouseClick(view, Qt::LeftButton, {}, inBox);
        QTRY_VERIFY_WITH_TIMEOUT(
            js(web, QStringLiteral("document.activeElement.tagName")).toString() == QLatin1String("TEXTAREA"),
            kWait);
        const QString typed = QStringLiteral("  quiet room, please  ");
        QTest::keyClicks(view, typed);
        QCOMPARE(js(web, QStringLiteral("document.querySelector('textarea').value")).toString(), typed);

        // Three chosen where two are allowed: refused, nothing sent, the button stays usable.
        js(web,
            QStringLiteral("var b=document.querySelectorAll('input[type=checkbox]');"
                           "for(var i=0;i<b.length;i++)b[i].checked=true;"));
        detail->form()->btnConfirm->click();
        QCOMPARE(m_services.boxes.size(), 1);
        QVERIFY(m_services.boxes.last().startsWith(QStringLiteral("Please change reselect question 1")));
        QVERIFY(detail->form()->btnConfirm->isEnabled());
        js(web, QStringLiteral("document.querySelectorAll('input[type=checkbox]')[2].checked=false;"));
        screenshot(&page, QStringLiteral("notice_detail_answering"));
        detail->form()->btnConfirm->click();
        QTRY_VERIFY_WITH_TIMEOUT(detail->form()->noticeReplyWidget->isVisible(), kWait);
        QCOMPARE(offsite->noticeEntity->selfMemberStatus, 2);
        // Results now: the options count the vote and link to their members.
        QTRY_VERIFY_WITH_TIMEOUT(pageText(web).contains(QStringLiteral("1\u00a0votes")), kWait);
        QCOMPARE(js(web, QStringLiteral("document.querySelectorAll('textarea').length")).toInt(), 0);

        // The sender reads the essay answer as it was typed, trimmed.
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->queryNoticeTopicRecord(
            kA, uniId, detail->topics().last()->id, 10, 0);
        const Notified answers
            = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_TOPIC_RECORD, kA, 1, kWait);
        const QVariantList records = answers.map.value(QStringLiteral("noticeTopicRecordList")).toList();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().toMap().value(QStringLiteral("content")).toString(), typed.trimmed());

        const QString reply = QStringLiteral("Path C:\\temp\\\\share \\n ok");
        detail->form()->teReply->setPlainText(reply);
        detail->form()->btnReply->click();
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_REPLY_NOTICE, kB, 1, kWait).type);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(web).contains(reply), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(imagesLoaded(web), kWait);
        QCOMPARE(js(web, moreLink).toString(), QStringLiteral("none"));
        screenshot(&page, QStringLiteral("notice_detail"));

        // The sender reads the reply as it was typed, and the answers as given.
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->queryNoticeReply(
            kA, uniId, 10, 0, QStringLiteral("pre"));
        const Notified replies = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_NOTICE_REPLY, kA, 1, kWait);
        const QVariantList list = replies.map.value(QStringLiteral("replyList")).toList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toMap().value(QStringLiteral("content")).toString(), reply);

        // The confirmed count lists the members, the vote count those who chose the option,
        // the answer count the essay's answers; each way back returns to the notice.
        detail->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=notice_%1_confirmedCount").arg(uniId)));
        QCOMPARE(page.pages()->currentWidget(), page.memberPage());
        QCOMPARE(page.memberPage()->noticeUniId(), uniId);
        page.memberPage()->on_btnBack_clicked();
        QCOMPARE(page.pages()->currentWidget(), detail);
        QCOMPARE(detail->topics().size(), 2);
        const NoticeTopicHandle choice = detail->topics().first();
        detail->slotClickedFromWebkit(QUrl(
            QStringLiteral("custom://?id=checkbox_%1_%2").arg(choice->optionList.at(0)->id).arg(choice->id)));
        QCOMPARE(page.pages()->currentWidget(), page.memberPage());
        QCOMPARE(page.memberPage()->operationType(), int(CWQNoticeMember::ListOption));
        detail->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=textarea_0_%1").arg(detail->topics().last()->id)));
        QCOMPARE(page.pages()->currentWidget(), page.topicPage());
        // A question the page does not hold changes nothing.
        detail->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=textarea_0_777")));
        QCOMPARE(page.pages()->currentWidget(), page.topicPage());
        page.showNoticeDetail(offsite, true, false);
        QCOMPARE(page.pages()->currentWidget(), detail);

        // Back to the list: the notice is there, confirmed and read.
        detail->form()->btnBack->click();
        QCOMPARE(page.pages()->currentWidget(), page.listPage());
        QCOMPARE(offsite->noticeEntity->readReplyCount, offsite->noticeEntity->replyCount);
    }

    // The user's own reply counts on the list's card, whether the notice was opened from the
    // list (whose record the detail shares) or by its id, as a notice card opens it.
    void ownReplyCountsOnTheListCard()
    {
        auto* notice = new CWQModelNoticeEntity;
        notice->title = QStringLiteral("Replies");
        notice->content = QStringLiteral("Tell us");
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});
        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        page.openNotice(QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(findByTitle(page.listPage(), QStringLiteral("Replies")), kWait);
        const NoticeHandle listed = findByTitle(page.listPage(), QStringLiteral("Replies"));
        const QString uniId = listed->noticeEntity->noticeUniId;
        NoticeShowWidget* all = page.listPage()->tabPage(CWQNoticeListView::TabAll);
        const auto replyOnce = [&](int replies) {
            CWQNoticeDetail* detail = page.detailPage();
            detail->form()->teReply->setPlainText(QStringLiteral("reply %1").arg(replies));
            detail->form()->btnReply->click();
            return m_bench->waitFor(WQNR::NOTIFY_REFRESH_REPLY_NOTICE, kB, replies, kWait).type
                && VkTest::waitUntil(
                    [&] {
                        return pageText(detail->webPage()).contains(QStringLiteral("reply %1").arg(replies));
                    },
                    kWait);
        };

        page.listPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=notice_%1_detail").arg(uniId)));
        QTRY_VERIFY_WITH_TIMEOUT(
            pageText(page.detailPage()->webPage()).contains(QStringLiteral("Tell us")), kWait);
        // Confirmed first: the card of a notice still to confirm shows no replies.
        page.detailPage()->form()->btnConfirm->click();
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_MANAGE_NOTICE, kB, 1, kWait).type);
        QTRY_COMPARE_WITH_TIMEOUT(listed->noticeEntity->selfMemberStatus, 2, kWait);
        QVERIFY(replyOnce(1));
        page.detailPage()->form()->btnBack->click();
        QCOMPARE(listed->noticeEntity->replyCount, 1);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(all).contains(QStringLiteral("Reply\u00a01")), kWait);

        page.openNotice(uniId, QString());
        QVERIFY(page.opened() != listed);
        QTRY_VERIFY_WITH_TIMEOUT(
            pageText(page.detailPage()->webPage()).contains(QStringLiteral("Tell us")), kWait);
        QVERIFY(replyOnce(2));
        QCOMPARE(page.opened()->noticeEntity->replyCount, 2);
        QCOMPARE(listed->noticeEntity->replyCount, 2);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(all).contains(QStringLiteral("Reply\u00a02")), kWait);
    }

    // The sender's own notice: a receiver's reply marks it for the sender, and once the sender
    // has read it neither the conversation row nor the list item carries an unread mark.
    void sendersOwnNoticeReadClearsItsMarks_data()
    {
        QTest::addColumn<bool>("byCard");
        QTest::newRow("from the list") << false;
        QTest::newRow("from a notice card") << true;
    }

    void sendersOwnNoticeReadClearsItsMarks()
    {
        QFETCH(bool, byCard);
        CWQBuilder::instance()->switchLoginedServer(kA);
        auto* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
        // The demo notice the sender has to confirm would count on the row otherwise.
        for (const NoticeHandle& waiting : unconfirmedNotices(kA))
            module->manageNotice(kA, waiting->noticeEntity->noticeUniId, 0);
        QTRY_COMPARE_WITH_TIMEOUT(CWQNoticeDB::getNoticeChatUnread(kA), 0, kWait);
        auto* notice = new CWQModelNoticeEntity;
        notice->title = QStringLiteral("Own notice");
        notice->content = QStringLiteral("Read by its sender.");
        notice->realName = 1;
        module->sendNotice(kA, notice, { ServiceBench::kSecondUser }, {});
        const Notified sent = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA, 1, kWait);
        const QString uniId = sent.map.value(QStringLiteral("noticeUniId")).toString();
        QVERIFY(!uniId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            std::unique_ptr<CWQModelNoticDetail>(CWQNoticeDB::getNoticeByUniId(kB, uniId)), kWait);
        module->replyNotice(kB, uniId, QStringLiteral("Seen"));
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_REPLY_NOTICE, kB, 1, kWait).type);
        QTRY_COMPARE_WITH_TIMEOUT(CWQNoticeDB::getNoticeUnreadReplyCount(kA), 1, kWait);

        QWidget window;
        window.resize(1100, 640);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        CWQChatlistTab tab(&window);
        layout->addWidget(&tab);
        window.show();
        auto noticeItem = [&tab]() -> CWQModelChatItem* {
            for (int row = 0; row < tab.model()->rowCount(); ++row)
                if (tab.model()->item(row)->dialogId == QLatin1String("DIALOGID_NOTICE"))
                    return tab.model()->item(row);
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(noticeItem() && noticeItem()->hasNoticeReply, kWait);
        QCOMPARE(noticeItem()->unReadCount, 0u);
        for (int row = 0; row < tab.model()->rowCount(); ++row)
            if (tab.model()->item(row) == noticeItem())
                tab.openChatRow(row, false);
        auto* page = qobject_cast<CWQNoticeChat*>(tab.currentChatPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(
            page->listPage() && findByTitle(page->listPage(), QStringLiteral("Own notice")), kWait);
        NoticeShowWidget* all = page->listPage()->tabPage(CWQNoticeListView::TabAll);
        auto replyIcon = [all, &uniId] {
            return js(all,
                QStringLiteral("(function(){var e=document.getElementById('Root_%1');"
                               "return e?e.innerHTML:'';})()")
                    .arg(uniId))
                .toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(replyIcon().contains(QStringLiteral("ic_reply_new.png")), kWait);
        if (byCard) {
            tab.openChatRow(-1, true);
            tab.switchToNotice(uniId, ServiceBench::kFirstUser);
            QCOMPARE(tab.currentChatPage(), page);
        } else {
            page->listPage()->slotClickedFromWebkit(
                QUrl(QStringLiteral("custom://?id=notice_%1_detail").arg(uniId)));
        }
        QCOMPARE(page->pages()->currentWidget(), page->detailPage());
        page->detailPage()->form()->btnBack->click();
        QCOMPARE(page->pages()->currentWidget(), page->listPage());
        QTRY_VERIFY_WITH_TIMEOUT(!replyIcon().contains(QStringLiteral("ic_reply_new.png")), kWait);
        QVERIFY(replyIcon().contains(QStringLiteral("ic_reply.png")));
        QTRY_VERIFY_WITH_TIMEOUT(!noticeItem()->hasNoticeReply, kWait);
        QCOMPARE(noticeItem()->unReadCount, 0u);
        QCOMPARE(CWQNoticeDB::getNoticeUnreadReplyCount(kA), 0);
        screenshot(&window, QStringLiteral("sender_notice_read"));
    }

    // A notice the store does not hold opens at once and is filled in from the server.
    void noticeKnownByIdAloneIsFetched()
    {
        auto* notice = new CWQModelNoticeEntity;
        notice->title = QStringLiteral("Only on the server");
        notice->content = QStringLiteral("Fetched when opened");
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});
        const Notified sent = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA, 1, kWait);
        const QString uniId = sent.map.value(QStringLiteral("noticeUniId")).toString();
        QVERIFY(!uniId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            std::unique_ptr<CWQModelNoticDetail>(CWQNoticeDB::getNoticeByUniId(kB, uniId)), kWait);
        QVERIFY(CWQNoticeDB::removeNotice(kB, uniId));

        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        page.openNotice(uniId, QString());
        QCOMPARE(page.pages()->currentWidget(), page.detailPage());
        QCOMPARE(page.visiblePage(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(
            pageText(page.detailPage()->webPage()).contains(QStringLiteral("Fetched when opened")), kWait);
        QVERIFY(page.detailPage()->form()->noticeConfirmReplyWidget->isVisible());
        // Opening another notice by id lets the first go once nothing shows it.
        QWeakPointer<CWQModelNoticDetail> first = page.opened();
        page.openNotice(QStringLiteral("424242@local.vokara"), QString());
        QVERIFY(first.isNull());
    }

    // The composer sends the attachment's id alone: the server names it, so the receiver's
    // notice shows the file's name and type, and Save As offers that name.
    void aNoticeAttachmentIsNamedByTheServer()
    {
        m_bench->onServerThread([this] {
            m_bench->server().server()->resources().files().putResource(QStringLiteral("plan-res"),
                "the plan", QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"));
        });
        auto* notice = new CWQModelNoticeEntity;
        notice->title = QStringLiteral("Plan");
        notice->content = QStringLiteral("See the plan");
        notice->resId = QStringLiteral("plan-res");
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});
        const QString uniId = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_NOTICE, kA, 1, kWait)
                                  .map.value(QStringLiteral("noticeUniId"))
                                  .toString();
        QVERIFY(!uniId.isEmpty());
        std::unique_ptr<CWQModelNoticDetail> received;
        QVERIFY(VkTest::waitUntil(
            [&] {
                received.reset(CWQNoticeDB::getNoticeByUniId(kB, uniId));
                return received && received->noticeEntity;
            },
            kWait));
        QCOMPARE(received->noticeEntity->resourceName, QStringLiteral("plan.pdf"));
        QCOMPARE(received->noticeEntity->resourceMimeType, QStringLiteral("application/pdf"));

        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        page.openNotice(uniId, QString());
        NoticeDetailShowWidget* web = page.detailPage()->webPage();
        QTRY_VERIFY_WITH_TIMEOUT(pageText(web).contains(QStringLiteral("plan.pdf")), kWait);
        m_services.saveAnswer.clear();
        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=download-saveas&resid=plan-res").arg(uniId)));
        QCOMPARE(m_services.offeredNames, QStringList { QStringLiteral("plan.pdf") });
    }

    // Markup and template tokens in every field stay text; an attachment named to climb out
    // of the documents folder is copied inside it under its plain name.
    void hostileNoticeStaysInert()
    {
        const QString hostile = QStringLiteral(
            "<img id=\"inj\" src=x onerror=window.pwned=1>@title@@content@');window.pwned=2;('");
        auto* notice = new CWQModelNoticeEntity;
        notice->title = hostile;
        notice->content = hostile;
        notice->resId = QStringLiteral("demo-pic-1");
        notice->resourceName = QStringLiteral("../../escape@name@.txt");
        notice->resourceMimeType = QStringLiteral("application/octet-stream");
        notice->attachmentType = 1;
        notice->realName = 1;
        notice->topicList.append(question(1, 1, hostile, { hostile, hostile }));
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(
            kA, notice, { ServiceBench::kSecondUser }, {});

        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        page.openNotice(QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(findByTitle(page.listPage(), hostile), kWait);
        const NoticeHandle record = findByTitle(page.listPage(), hostile);
        NoticeShowWidget* all = page.listPage()->tabPage(CWQNoticeListView::TabAll);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(all).contains(QStringLiteral("@title@@content@")), kWait);
        QVERIFY(!js(
            all, QStringLiteral("typeof window.pwned !== 'undefined' || !!document.getElementById('inj')"))
                     .toBool());

        page.showNoticeDetail(record, false, false);
        NoticeDetailShowWidget* web = page.detailPage()->webPage();
        QTRY_COMPARE_WITH_TIMEOUT(
            js(web, QStringLiteral("document.querySelectorAll('.radioType').length")).toInt(), 1, kWait);
        QVERIFY(!js(
            web, QStringLiteral("typeof window.pwned !== 'undefined' || !!document.getElementById('inj')"))
                     .toBool());
        QVERIFY(pageText(web).contains(QStringLiteral("../../escape@name@.txt")));

        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=download-saveas&resid=demo-pic-1")
                     .arg(record->noticeEntity->noticeUniId)));
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(m_services.documents + QStringLiteral("/escape@name@.txt")), kWait);
        QVERIFY(QFileInfo::exists(m_services.saveAnswer));
        // Nothing was written beside the documents folder or above it.
        QStringList written;
        QDirIterator it(m_folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(m_folder.path()).relativeFilePath(it.next());
        written.sort();
        QCOMPARE(written,
            (QStringList { QStringLiteral("chosen/saved.bin"), QStringLiteral("docs/escape@name@.txt") }));
        QVERIFY(!page.detailPage()->awaits(QStringLiteral("demo-pic-1")));

        // Saved again from the copy on disk: a file there is replaced whole, and a place that
        // cannot be written is told, not passed over.
        const QUrl saveAs(QStringLiteral("custom://?id=document_%1_2&op=saveas&resid=demo-pic-1")
                              .arg(record->noticeEntity->noticeUniId));
        const QByteArray content = [&] {
            QFile first(m_services.saveAnswer);
            return first.open(QIODevice::ReadOnly) ? first.readAll() : QByteArray();
        }();
        QVERIFY(!content.isEmpty());
        m_services.saveAnswer = m_folder.filePath(QStringLiteral("chosen/again.bin"));
        QFile saved(m_services.saveAnswer);
        QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate) && saved.write("old") == 3);
        saved.close();
        page.detailPage()->slotClickedFromWebkit(saveAs);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
        const int boxes = m_services.boxes.size();
        m_services.saveAnswer = m_folder.filePath(QStringLiteral("gone/saved.bin"));
        page.detailPage()->slotClickedFromWebkit(saveAs);
        QCOMPARE(m_services.boxes.mid(boxes), QStringList { QStringLiteral("Copy file failed!") });
    }

    // Save as of an enciphered attachment already on disk hands over the file the user can
    // open, deciphered first; a failed decipherment is told and leaves the chosen file alone.
    // Its open deciphers it first, then hands the plain copy to the desktop.
    void anEncipheredAttachmentIsSavedPlain()
    {
        const QString resId = kEncipheredId;
        const QString title = kEncipheredTitle;
        const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), title);
        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        const NoticeHandle record = showEncipheredNotice(page);
        QVERIFY(record);

        // Downloaded as stored: enciphered, no plain copy yet.
        const quint64 uPlatId = m_services.currentPlatId();
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        resources->getResource(uPlatId, resId, m_services.documents, false, QVariantMap());
        QTRY_VERIFY_WITH_TIMEOUT(!resources->getRealResPath(uPlatId, resId).isEmpty(), kWait);
        const QVariantMap cipher = resources->getEncryptionStatus(uPlatId, resId).toMap();
        QCOMPARE(cipher.value(QStringLiteral("status")).toInt(), 1);

        // A plain copy that cannot be written: the save says so.
        const QString blocked = cipher.value(QStringLiteral("decFilePath")).toString();
        QVERIFY(QDir().mkpath(blocked));
        QFile saved(m_services.saveAnswer);
        QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate) && saved.write("old") == 3);
        saved.close();
        const QUrl saveAs(QStringLiteral("custom://?id=document_%1_2&op=saveas&resid=%2")
                              .arg(record->noticeEntity->noticeUniId, resId));
        page.detailPage()->slotClickedFromWebkit(saveAs);
        // Offered under the attachment's name, not the stored form's.
        QCOMPARE(m_services.offeredNames.last(), title);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_services.boxes, QStringList { QStringLiteral("Copy file failed!") }, kWait);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("old"));
        saved.close();

        QVERIFY(QDir(blocked).removeRecursively());
        page.detailPage()->slotClickedFromWebkit(saveAs);
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(m_services.saveAnswer), plain, kWait);
        QCOMPARE(m_services.boxes.size(), 1);

        // Downloaded and saved as, deciphered anew: the chosen file and its copy in the documents
        // folder (over the stored form fetched there before, as the user agreed) get the plain form.
        QVERIFY(QFile::remove(blocked));
        m_services.saveAnswer = m_folder.filePath(QStringLiteral("chosen/downloaded NDA.pdf"));
        const QString inDocuments = m_services.documents + QLatin1Char('/') + title;
        QVERIFY(QFileInfo::exists(inDocuments));
        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=download-saveas&resid=%2")
                     .arg(record->noticeEntity->noticeUniId, resId)));
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(m_services.saveAnswer), plain, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(inDocuments), plain, kWait);
        QCOMPARE(m_services.boxes.size(), 2);
        // The record still names the stored form, kept elsewhere.
        const QString stored = resources->getRealResPath(uPlatId, resId);
        QVERIFY(!stored.isEmpty() && QFileInfo(stored) != QFileInfo(m_services.saveAnswer));
        QVERIFY(bytesOf(stored) != plain);

        // Opened from the disk: a failed decipherment is told and opens nothing; a whole one
        // hands the plain copy to the desktop.
        FakeDesktop desktop;
        QVERIFY(desktop.valid);
        const QUrl open(QStringLiteral("custom://?id=document_%1_2&op=open&resid=%2")
                            .arg(record->noticeEntity->noticeUniId, resId));
        QVERIFY(QFile::remove(blocked) && QDir().mkpath(blocked));
        page.detailPage()->slotClickedFromWebkit(open);
        QTRY_COMPARE_WITH_TIMEOUT(m_services.boxes.size(), 3, kWait);
        QCOMPARE(m_services.boxes.last(), QStringLiteral("The file could not be opened"));
        QVERIFY(QDir(blocked).removeRecursively());
        page.detailPage()->slotClickedFromWebkit(open);
        const QStringList opened {
            QUrl::fromLocalFile(QFileInfo(blocked).absoluteFilePath()).toString(QUrl::FullyEncoded)
        };
        QTRY_COMPARE_WITH_TIMEOUT(desktop.asked(), opened, kWait);
        QCOMPARE(bytesOf(blocked), plain);
        QCOMPARE(m_services.boxes.size(), 3);
    }

    // Opening an enciphered attachment whose stored form is gone, or damaged so that it would
    // decipher to other bytes, fetches it from the server again instead of failing, and then
    // opens it. A download leaves the plain file in the documents folder and keeps the stored
    // form out of it.
    void anEncipheredAttachmentGoneOrDamagedIsFetchedAgain_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("gone") << false;
        QTest::newRow("damaged") << true;
    }
    void anEncipheredAttachmentGoneOrDamagedIsFetchedAgain()
    {
        QFETCH(bool, damaged);
        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        const NoticeHandle record = showEncipheredNotice(page);
        QVERIFY(record);
        const EncipheredFile file(m_services.documents);
        QFile::remove(file.inDocuments);
        QVERIFY(file.download(m_services.documents));
        const QString stored = file.stored();
        const QByteArray cipher = bytesOf(stored);
        QVERIFY(!cipher.isEmpty() && cipher != file.plain);
        QVERIFY(!CWQUtil::isInsideFolder(m_services.documents, stored));

        file.dropDecipheredCopy();
        if (damaged) {
            QByteArray wrong = cipher;
            wrong[10] = char(wrong[10] ^ 0x5a);
            QVERIFY(writeBytes(stored, wrong));
        } else {
            QVERIFY(QFile::remove(stored));
        }
        FakeDesktop desktop;
        QVERIFY(desktop.valid);
        const int asked = serverRequests(PTCL_QUERY_RESOURCE_INFO, kEncipheredId);
        const QUrl open(QStringLiteral("custom://?id=document_%1_2&op=open&resid=%2")
                            .arg(record->noticeEntity->noticeUniId, kEncipheredId));
        page.detailPage()->slotClickedFromWebkit(open);
        QTRY_VERIFY_WITH_TIMEOUT(serverRequests(PTCL_QUERY_RESOURCE_INFO, kEncipheredId) > asked, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(file.stored()), cipher, kWait);
        // Fetched whole, it is opened as asked: the plain copy goes to the desktop.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.asked().size(), 1, kWait);
        QCOMPARE(bytesOf(QUrl(desktop.asked().first()).toLocalFile()), file.plain);

        // The next open hands over the plain copy again, with nothing fetched.
        const int fetched = serverRequests(PTCL_QUERY_RESOURCE_INFO, kEncipheredId);
        page.detailPage()->slotClickedFromWebkit(open);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.asked().size(), 2, kWait);
        QCOMPARE(bytesOf(QUrl(desktop.asked().last()).toLocalFile()), file.plain);
        QCOMPARE(serverRequests(PTCL_QUERY_RESOURCE_INFO, kEncipheredId), fetched);
        QCOMPARE(m_services.boxes, QStringList());
    }

    // Download and save as of an enciphered attachment: the chosen file and its copy in the
    // documents folder are plain, whether no stored form was there before or an earlier
    // version kept it in the documents folder under the file's name; the stored form stays
    // out of that folder, and the folder shown is the plain copy's.
    void anEncipheredAttachmentSavedAsLeavesAPlainCopy_data()
    {
        QTest::addColumn<bool>("earlierStoredForm");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("earlier stored form") << true;
    }
    void anEncipheredAttachmentSavedAsLeavesAPlainCopy()
    {
        QFETCH(bool, earlierStoredForm);
        NoticePage shown;
        CWQNoticeChat& page = shown.page;
        const NoticeHandle record = showEncipheredNotice(page);
        QVERIFY(record);
        const EncipheredFile file(m_services.documents);
        QFile::remove(file.inDocuments);
        if (earlierStoredForm) {
            QVERIFY(file.download(m_services.documents));
            std::unique_ptr<CWQModelResourceInfo> earlier(
                CWQResourceDB::getResource(file.uPlatId, kEncipheredId));
            QVERIFY(earlier && QFile::remove(file.inDocuments)
                && QFile::rename(earlier->localPath, file.inDocuments));
            earlier->localPath = file.inDocuments;
            CWQResourceDB::updateResource(file.uPlatId, earlier.get());
            QVERIFY(bytesOf(file.inDocuments) != file.plain);
        } else {
            QFile::remove(file.stored());
        }
        QCOMPARE(file.stored().isEmpty(), !earlierStoredForm);
        file.dropDecipheredCopy();

        m_services.saveAnswer
            = m_folder.filePath(QStringLiteral("chosen/%1 NDA.pdf").arg(QTest::currentDataTag()));
        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=download-saveas&resid=%2")
                     .arg(record->noticeEntity->noticeUniId, kEncipheredId)));
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(m_services.saveAnswer), file.plain, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(file.inDocuments), file.plain, kWait);
        const QString stored = file.stored();
        QVERIFY(!stored.isEmpty() && bytesOf(stored) != file.plain);
        QVERIFY(!CWQUtil::isInsideFolder(m_services.documents, stored));
        QVERIFY(!m_services.boxes.contains(QStringLiteral("Copy file failed!")));

        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=openDir&resid=%2")
                     .arg(record->noticeEntity->noticeUniId, kEncipheredId)));
        // Found off the window thread, then shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_services.shownFolders.size(), 1, kWait);
        QCOMPARE(bytesOf(m_services.shownFolders.first()), file.plain);
        QCOMPARE(QFileInfo(m_services.shownFolders.first()).fileName(), kEncipheredTitle);
        // Without the stored form the plain copy made before is shown still.
        QVERIFY(QFile::remove(stored));
        page.detailPage()->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_%1_2&op=openDir&resid=%2")
                     .arg(record->noticeEntity->noticeUniId, kEncipheredId)));
        QTRY_COMPARE_WITH_TIMEOUT(m_services.shownFolders.size(), 2, kWait);
        QCOMPARE(m_services.shownFolders.last(), m_services.shownFolders.first());
        // That copy gone too, the program's working copy is copied there, never shown where it is.
        const QUrl openDir(QStringLiteral("custom://?id=document_%1_2&op=openDir&resid=%2")
                               .arg(record->noticeEntity->noticeUniId, kEncipheredId));
        const QString shownCopy = m_services.shownFolders.first();
        QVERIFY(QFile::remove(shownCopy));
        const QString working = file.resources->getEncryptionStatus(file.uPlatId, kEncipheredId)
                                    .toMap()
                                    .value(QStringLiteral("decFilePath"))
                                    .toString();
        QVERIFY(QDir().mkpath(QFileInfo(working).path()) && writeBytes(working, file.plain));
        const int boxesBefore = m_services.boxes.size();
        page.detailPage()->slotClickedFromWebkit(openDir);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_services.shownFolders.size() == 3 || m_services.boxes.size() > boxesBefore, kWait);
        QCOMPARE(m_services.boxes.size(), boxesBefore);
        QCOMPARE(m_services.shownFolders.size(), 3);
        QCOMPARE(m_services.shownFolders.last(), shownCopy);
        QCOMPARE(bytesOf(shownCopy), file.plain);
        // With no copy left the user hears that the file is not there, and no folder is shown.
        QVERIFY(QFile::remove(shownCopy));
        file.dropDecipheredCopy();
        page.detailPage()->slotClickedFromWebkit(openDir);
        QTRY_VERIFY_WITH_TIMEOUT(m_services.boxes.contains(QStringLiteral(
                                     "The file does not exist, probably was deleted or moved to elsewhere")),
            kWait);
        QCOMPARE(m_services.shownFolders.size(), 3);
    }
};

VK_TEST_MAIN(TestNoticesEndToEnd)
#include "tst_notices_e2e.moc"
