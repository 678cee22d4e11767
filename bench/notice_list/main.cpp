// The notice conversation over 5 000 stored notices: the time from opening it to its first
// page painted (goal below 100 ms); and a detail page of a notice with 20 questions and 500
// receivers, from the record to the page rendered (goal below 150 ms). Prints the medians;
// run by hand (offscreen by default).
#include "tests/notices/NoticeStoreSupport.h"
#include "tests/notices/NoticeTestSupport.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeListView.h"
#include "notices/NoticeDetailShowWidget.h"

#include "core/CWQNotifyCenter.h"
#include "store/CWQBaseDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace NoticeTest;

namespace {

constexpr int kNotices = 5000;
constexpr int kRuns = 7;

// Sorts its own copy, so the caller's order stays. Of 7 runs it takes index 3, the fourth
// smallest, which keeps one slow first run from setting the figure. The list must not be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Counts the elements in the page itself. Until the page has its id_body element the script fails
// and the result converts to 0, so this can be polled from the start.
int bodyItems(const WebkitWidget* view)
{
    return view->mainFrame()
        ->evaluateJavaScript(QStringLiteral("document.getElementById('id_body').children.length"))
        .toInt();
}

NoticeHandle bigNotice()
{
    NoticeHandle detail = notice(90001, 1700000000000, 0);
    CWQModelNoticeEntity& e = *detail->noticeEntity;
    // The reference reaches into the record behind the handle, so these values are in the notice
    // returned. The 500 receivers exist as a count here, and topicCount matches the 20 questions
    // built below.
    e.content = QString(QStringLiteral("A long notice body. ")).repeated(40);
    e.receiverMemberCount = 500;
    e.confirmCount = 120;
    e.realName = 1;
    e.topicCount = 20;
    return detail;
}

QList<NoticeTopicHandle> questions()
{
    QList<NoticeTopicHandle> list;
    for (int i = 0; i < 20; ++i) {
        NoticeTopicHandle topic(new CWQModelNoticeTopic);
        topic->id = 1000 + i;
        // Every fourth question is of type 0 and gets no options: 5 of the 20. The other 15 have
        // four each, 60 options in all.
        topic->type = i % 4 == 3 ? 0 : 1;
        topic->voteLimit = i % 2 ? 2 : 1;
        topic->content = QStringLiteral("Question %1 about the plans for next year?").arg(i + 1);
        topic->joinCount = 500;
        for (int o = 0; topic->type == 1 && o < 4; ++o) {
            auto* option = new CWQModelNoticeOption;
            // Ten ids are set aside per question, so options do not collide: question 1001 has
            // 10010 to 10013.
            option->id = topic->id * 10 + o;
            option->content = QStringLiteral("Option %1").arg(o + 1);
            // Four options of 125 add up to the question's 500 participants.
            option->joinCount = 125;
            topic->optionList.append(option);
        }
        list.append(topic);
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    ChatTest::InstalledServices views;
    FakeNoticeServices services;
    services.platId = NoticeStore::kPlat;
    CWQNoticeServices::install(&services);
    CWQNotifyCenter::registerMetaTypes();
    NoticeStore store;
    if (!store.ok()) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    CWQBaseDB::beginTransaction(NoticeStore::kPlat);
    // The notices lie one second apart, with the highest id the newest.
    for (int id = 1; id <= kNotices; ++id)
        NoticeStore::add(id, 1600000000000LL + id * 1000LL);
    CWQBaseDB::commitTransaction(NoticeStore::kPlat);

    CWQModelChatItem row;
    row.dialogId = QStringLiteral("DIALOGID_NOTICE");
    row.dialogType = -3;
    QList<double> opened;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new page for each run, built after the timer starts, so its construction is part of
        // the figure. It is destroyed after the time is taken.
        CWQNoticeChat page(&row);
        page.resize(800, 600);
        page.show();
        page.openNotice(QString(), QString());
        NoticeShowWidget* all = page.listPage()->tabPage(CWQNoticeListView::TabAll);
        // Ten items in the list stand for the first page. After 30 s the wait ends and the time is
        // recorded all the same.
        while (bodyItems(all) < 10 && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // repaint() paints before it returns, so the painting falls inside the measured time;
        // update() would merely schedule it.
        page.repaint();
        opened << timer.nsecsElapsed() / 1e6;
    }

    CWQNoticeChat holder(&row);
    holder.resize(800, 600);
    holder.show();
    // Unlike the list page, this one is kept through the runs: the figure is for filling an
    // existing page, not for creating it. Declared after its holder, it is destroyed before it.
    CWQNoticeDetail detail(&holder, nullptr);
    detail.resize(800, 600);
    detail.show();
    QList<double> rendered;
    for (int run = 0; run < kRuns; ++run) {
        // The record and its questions are made anew for each run, before the timer starts, so
        // building them is not measured.
        const NoticeHandle record = bigNotice();
        const QList<NoticeTopicHandle> topics = questions();
        QElapsedTimer timer;
        timer.start();
        detail.setNoticeDetail(record, false, false);
        NoticeShowItem item;
        item.notice = record;
        detail.webPage()->appendQuestionForm(item, topics);
        detail.repaint();
        rendered << timer.nsecsElapsed() / 1e6;
    }
    std::printf(
        "notice_list: %d stored notices, opened to first page painted: median %.1f ms (goal < 100 ms)\n",
        kNotices, median(opened));
    std::printf("notice_list: detail page, 20 questions and 500 receivers, rendered: median %.1f ms (goal < "
                "150 ms)\n",
        median(rendered));
    CWQNoticeServices::install(nullptr);
    return 0;
}
