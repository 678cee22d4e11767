// The conversation list over 5 000 stored conversations: the time from building the list
// to its first painting, then 1 000 incoming messages, each moving its row to the top.
// Prints the figures; run by hand (offscreen by default).
#include "bench/BenchHome.h"

#include "tests/chat/ChatListTestSupport.h"

#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatlistTab.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQChatListDB.h"
#include "store/CWQDbContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace ChatListTest;

namespace {

constexpr int kRows = 5000;
constexpr int kMessages = 1000;

// The rows come from the store, as the list module reads them.
class StoreServices : public FakeServices {
public:
    // The clock of the simulated messages, in milliseconds. It is raised before each use, so the
    // first message gets 1700000000001 and every later one is newer than those before it.
    quint64 now = 1700000000000;

    // Answers by emitting the response notification before it returns, not by a return value. The
    // entries of ret go back with the answer, joined by the items and the usage flag.
    void getSortedChatItems(
        quint64 uPlatId, const QString& key, bool forwardUsage, const QVariantMap& ret) override
    {
        QList<CWQModelChatItem*> items = CWQChatListDB::getChatItem(kPlat, key, forwardUsage);
        // Rows with a higher topFlag come first whatever their time; among equal flags the later
        // time wins. A row with flag 1 and time 5 stands before one with flag 0 and time 9. The
        // stable sort leaves full ties in the store's order.
        std::stable_sort(
            items.begin(), items.end(), [](const CWQModelChatItem* a, const CWQModelChatItem* b) {
                return a->topFlag != b->topFlag ? a->topFlag > b->topFlag : a->lastTime > b->lastTime;
            });
        QVariantList handles;
        for (CWQModelChatItem* item : items) {
            item->lastTime = quint64(item->dialogId.mid(1).toLongLong()) * 1000;
            handles.append(handle(*item));
            // The store hands over plain pointers that are this loop's to free, so the handle is
            // made before the item goes.
            delete item;
        }
        QVariantMap data = ret;
        data.insert(QStringLiteral("items"), handles);
        data.insert(QStringLiteral("forwardUsage"), forwardUsage);
        emit CWQNotifyCenter::instance()->notifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0, QString(), data);
    }
    // Plays the arrival of a message: the stored row is read, then given a new time, an unread
    // count and a text in memory only, so the store stays as it was filled. The caller's ret
    // returns as "type". An unknown conversation gets no answer.
    void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret) override
    {
        std::unique_ptr<CWQModelChatItem> item(CWQChatListDB::getChatItemByDialogId(kPlat, dialogId));
        if (!item)
            return;
        item->lastTime = ++now;
        item->unReadCount = 1;
        item->lastChat = QStringLiteral("message %1").arg(now);
        emit CWQNotifyCenter::instance()->notifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM, 0,
            dialogId, { { QStringLiteral("item"), handle(*item) }, { QStringLiteral("type"), ret } });
    }
    void markDialogBeenRead(quint64, const QString&, qint64) override { }
};

// Counts the paintings of a widget.
class PaintWatch : public QObject {
public:
    int paints = 0;
    // Counts a painting as it is delivered, just before the widget handles it. Returning false
    // lets the event go on, so the list really paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The GUI thread's own processor time: on a busy machine the wall time also counts the waits for a core.
qint64 threadCpuNs()
{
    // This clock covers the calling thread alone, so both readings of a difference must be taken
    // on the same thread.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Needs the platform's database to be set up, since the context found is used without a test. The
// mutex is held until the return, so no other holder of it can slip a query into the transaction.
// The single transaction spares a commit for each of the 5 000 rows.
void fillStore()
{
    dbContextPtr context = CWQDbContext::find(kPlat);
    QMutexLocker lock(&context->mutex);
    context->database.transaction();
    for (int i = 1; i <= kRows; ++i)
        CWQChatListDB::addChatItem(
            kPlat, QStringLiteral("u%1@a.vk").arg(i), 2, QStringLiteral("User %1 王").arg(i), QString());
    context->database.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so it is destroyed last and the scratch folder outlives everything that may
    // still write to it.
    const BenchHome home;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vokara.*.debug=false"));
    CWQSettingsGlobal::instance()->load();
    CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000001"));
    CWQServiceStartup::install();

    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("srv-bench");
    info.orgId = 1;
    info.uPlatId = kPlat;
    info.vokaraDomain = info.recordDomain = QStringLiteral("a.vk");
    // No server: the connection is refused and tried again; the local-query thread runs.
    info.serverIp = QStringLiteral("127.0.0.1");
    info.serverPort = 1;
    CWQBuilder::instance()->createPlat(info);
    CWQBuilder::instance()->initDB(kPlat);
    fillStore();

    // Installed by address, so it must live until the install(nullptr) further down.
    StoreServices services;
    CWQChatListServices::install(&services);
    QWidget window;
    services.window = &window;
    window.resize(900, 700);

    QElapsedTimer timer;
    // Started before the tab is built, so the figure covers construction, filling and painting.
    timer.start();
    CWQChatlistTab tab(&window);
    tab.resize(900, 700);
    PaintWatch watch;
    // An item view paints on its viewport, so the filter goes there, and before show() so that the
    // first painting is not missed.
    tab.listView()->viewport()->installEventFilter(&watch);
    window.show();
    while (watch.paints == 0)
        QCoreApplication::processEvents();
    const double firstPaint = timer.nsecsElapsed() / 1e6;
    const int rows = tab.model()->rowCount();

    // Incoming messages for rows spread over the list, each re-read from the store and moved up.
    // The second figure leaves out the store read, to show the list's own part.
    QElapsedTimer messages;
    qint64 listOnly = 0;
    messages.start();
    const qint64 cpuBefore = threadCpuNs();
    for (int i = 0; i < kMessages; ++i) {
        // 37 shares no factor with 5 000, so the 1 000 messages reach 1 000 different rows: i = 0
        // gives u1, i = 1 gives u38, and i = 136 wraps round to u33.
        const QString id = QStringLiteral("u%1@a.vk").arg((i * 37) % kRows + 1);
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_USERMESSAGE_RECV, 0, QString(),
            { { QStringLiteral("dialogId"), id }, { QStringLiteral("mute"), 0 },
                { QStringLiteral("beenRead"), 0 } });
        QCoreApplication::processEvents(); // the repaint of the moved rows
    }
    const double perMessage = messages.nsecsElapsed() / 1e6 / kMessages;
    const double cpuPerMessage = (threadCpuNs() - cpuBefore) / 1e6 / kMessages;
    {
        // One made-up record serves every pass. Its time goes on from the services' clock, so it
        // stays newer than all the messages above.
        CWQModelChatItem item = row(QStringLiteral("u42@a.vk"), QStringLiteral("User 42"), 0);
        QElapsedTimer own;
        own.start();
        for (int i = 0; i < kMessages; ++i) {
            item.lastTime = ++services.now;
            item.unReadCount = 1;
            // Sends the finished answer straight to the list, so this loop makes no store read of
            // its own.
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM, 0,
                item.dialogId, { { QStringLiteral("item"), handle(item) }, { QStringLiteral("type"), 0 } });
            QCoreApplication::processEvents();
        }
        listOnly = own.nsecsElapsed();
    }

    // The store read of one row alone, as the first figure makes it for each message.
    double perRead = 0;
    {
        QElapsedTimer reads;
        reads.start();
        // The same sequence of ids as the message loop, so the two figures compare. Freeing the
        // record is part of the time.
        for (int i = 0; i < kMessages; ++i)
            delete CWQChatListDB::getChatItemByDialogId(
                kPlat, QStringLiteral("u%1@a.vk").arg((i * 37) % kRows + 1));
        perRead = reads.nsecsElapsed() / 1e6 / kMessages;
    }

    // Scrolling through the whole list a page at a time.
    QScrollBar* bar = tab.listView()->verticalScrollBar();
    const int before = watch.paints;
    QElapsedTimer scroll;
    scroll.start();
    // With a maximum of 1000 and a page step of 300 this stops at 0, 300, 600 and 900.
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        // repaint() paints at once, where update() would wait for the event loop and could merge
        // several pages into one painting.
        tab.listView()->viewport()->repaint();
    }
    const int pages = watch.paints - before;
    // Divides by the paintings counted, not by the steps taken; qMax keeps a run without any from
    // dividing by zero.
    const double perPage = scroll.nsecsElapsed() / 1e6 / qMax(1, pages);

    QTextStream out(stdout);
    out << "conversations: " << rows << "\n";
    out << "first painted list: " << QString::number(firstPaint, 'f', 1) << " ms (goal 200)\n";
    out << "per incoming message (store read, move, repaint): " << QString::number(perMessage, 'f', 3)
        << " ms (goal 1), of it on the processor " << QString::number(cpuPerMessage, 'f', 3) << " ms\n";
    // listOnly is the total in nanoseconds: 250 000 000 over 1 000 messages prints as 0.250 ms.
    out << "per incoming message, list only: " << QString::number(listOnly / 1e6 / kMessages, 'f', 3)
        << " ms\n";
    out << "store read of a row: " << QString::number(perRead, 'f', 3) << " ms\n";
    out << "scrolling: " << pages << " pages, " << QString::number(perPage, 'f', 3) << " ms a page\n";
    out.flush();
    CWQChatListServices::install(nullptr);

    // The same through the conversation-list module: rows completed on the local-query thread
    // (last message and unread count of each), incoming messages answered from there.
    {
        CWQBuilder::instance()->switchLoginedServer(kPlat);
        CWQBuilder::instance()->getUniPlatManager(kPlat)->startUp();
        QWidget moduleWindow;
        moduleWindow.resize(900, 700);
        QElapsedTimer moduleTimer;
        moduleTimer.start();
        CWQChatlistTab moduleTab(&moduleWindow);
        moduleTab.resize(900, 700);
        PaintWatch moduleWatch;
        moduleTab.listView()->viewport()->installEventFilter(&moduleWatch);
        moduleWindow.show();
        // Rows arrive from another thread, so a first painting may show an unfilled list; both
        // conditions must hold. The wait sleeps between events and leaves the processor to that
        // thread.
        while (moduleTab.model()->rowCount() < kRows || moduleWatch.paints == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double moduleFirst = moduleTimer.nsecsElapsed() / 1e6;
        int answered = 0;
        // The tab is the connection's context, so the connection ends with it at the close of this
        // block.
        QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &moduleTab,
            [&answered](qulonglong, WQNR::NOTIFY_TYPE type) {
                answered += type == WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM;
            });
        QElapsedTimer moduleMessages;
        moduleMessages.start();
        // All messages go out without running the event loop in between, so the time printed is
        // the whole run shared out over them, not the delay of a single one.
        for (int i = 0; i < kMessages; ++i)
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                QString(),
                { { QStringLiteral("dialogId"), QStringLiteral("u%1@a.vk").arg((i * 37) % kRows + 1) },
                    { QStringLiteral("mute"), 1 }, { QStringLiteral("beenRead"), 1 } });
        // Gives up after 20 seconds, so a lost answer cannot hang the run; the printed count shows
        // how many came.
        while (answered < kMessages && moduleMessages.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The module's own single-row task, run here on the GUI thread.
        auto* chatList = CWQBuilder::instance()->module<CWQModuleReqChatList>();
        QElapsedTimer task;
        task.start();
        // Twenty rows spread over the list, from u1 to u4751 in steps of 250. The direct call
        // leaves out the queueing and the change of thread.
        for (int i = 0; i < 20; ++i)
            CWQModuleReqChatList::chatItemTask(
                chatList, kPlat, QStringLiteral("u%1@a.vk").arg(i * 250 + 1), 0);
        const double perTask = task.nsecsElapsed() / 1e6 / 20;
        out << "module's single-row task: " << QString::number(perTask, 'f', 3) << " ms\n";
        out << "through the module: first painted list " << QString::number(moduleFirst, 'f', 1) << " ms, "
            << answered << " messages answered, "
            << QString::number(moduleMessages.nsecsElapsed() / 1e6 / kMessages, 'f', 3) << " ms each\n";
        out.flush();
    }
    CWQBuilder::destroy();
    // Only the number of rows decides the exit status; a time over its goal is printed but still
    // returns 0.
    return rows >= kRows ? 0 : 1; // the store keeps its notice row besides
}
