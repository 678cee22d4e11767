// Whole-store queries of user actions on an encrypted file of 200 000 messages over 300
// conversations: the last message by server id when a chat is left and marked read, and the
// conversations with unread messages, read once per conversation-list load or search. Each is
// timed warm, the median of its runs.
#include "store/CKLUserMessageDB.h"
#include "store/CWQDbContext.h"
#include "store/CWQDbSession.h"

#include "records/CWQModelUserMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const quint64 kPlat = 1;
const int kRows = 200000;
const int kDialogs = 300;
const int kRuns = 21;
const char kKey[] = "bench-key-0123456789";

// Conversation 0 is quiet: its messages are the oldest of the store. Conversation 2, a busy
// group, has a quarter of the rest; the others share the remainder in turn. Two of three
// messages are received, and every flag stays unread, as reading moves the conversation's mark
// and not the flags. Conversation 1 has no received message.
QString fill()
{
    return QStringLiteral(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<%1) "
        "insert into userMessage(serverId, direction, dialogId, sender, message, sendTime, sendingState, "
        "beenRead) select i+1, case when d=1 or i % 3=0 then 1 else 2 end, 'dlg'||d||'@bench', "
        "'peer@bench', 'message '||i, 1700000000000+i*1000, 0, 0 from (select i, case when i<%2 then 0 "
        "when i % 4=0 then 2 else 1 + i % %3 end as d from n)")
        .arg(kRows - 1)
        .arg(kRows / kDialogs)
        .arg(kDialogs - 1);
}

double medianMs(const std::function<void()>& run)
{
    QVector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(kRuns / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto opened = CWQDbContext::open(
        kPlat, dir.filePath(QStringLiteral("conversations.db")), QString::fromLatin1(kKey));
    if (!opened.ok()) {
        QTextStream(stderr) << "open failed: " << opened.text << "\n";
        return 1;
    }
    CKLUserMessageDB table;
    table.checkTable(kPlat);
    {
        CWQDbSession session(kPlat);
        if (!session.execText(fill(), "fill error:"))
            return 1;
    }
    QTextStream out(stdout);
    {
        CWQDbSession session(kPlat);
        session.exec(
            QStringLiteral("select count(*), count(distinct dialogId) from userMessage"), {}, "count error:");
        session.next();
        out << "store_conversations: " << session.value(0).toInt() << " messages, "
            << session.value(1).toInt() << " conversations (median of " << kRuns << " warm runs)\n";
    }

    for (const QString& dialog :
        { QStringLiteral("dlg0@bench"), QStringLiteral("dlg150@bench"), QStringLiteral("dlg2@bench") }) {
        qint64 serverId = 0;
        const double ms = medianMs([&] {
            const std::unique_ptr<CWQModelUserMessage> last(
                CKLUserMessageDB::GetLastMsgOrderByServerId(kPlat, dialog));
            serverId = last ? last->serverId : 0;
        });
        out << QString::asprintf(
            "GetLastMsgOrderByServerId(%s): %.3f ms (server id %lld)\n", qPrintable(dialog), ms, serverId);
    }

    int unread = 0;
    const double ms = medianMs([&] { unread = CKLUserMessageDB::dialogsWithUnread(kPlat).size(); });
    out << QString::asprintf("dialogsWithUnread: %.3f ms (%d conversations)\n", ms, unread);

    // A file from before the server id index gets it once, at its first check of the tables.
    {
        CWQDbSession session(kPlat);
        session.execText(QStringLiteral("drop index message_dialog_serverId_index"), "drop error:");
    }
    QElapsedTimer timer;
    timer.start();
    table.checkTable(kPlat);
    out << QString::asprintf(
        "server id index made on the filled file: %.1f ms (once)\n", timer.nsecsElapsed() / 1e6);
    CWQDbContext::remove(kPlat);
    return 0;
}
