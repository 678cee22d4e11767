// Message table against raw SQLCipher: 100 000 inserts in one transaction, then one page of the
// newest 50 messages, both on an encrypted file with the same key and the same rows.
#include "core/CWQNotifyCenter.h"
#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQCleanCloseStamp.h"
#include "store/CWQDbContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlcipher/sqlite3.h>

namespace {

// Loads the same messages through the application's table classes and through direct SQLite calls,
// fetches the same page from each, and prints how the two speeds compare. Each round of main gives
// both sides a new file in a temporary directory, and one Figures per side survives to the report.
// Both sides take their rows from makeMessage and build them before the clock starts, so record
// making is not part of any insert time. runTable goes on to time two reopenings of its file,
// which the raw side has no counterpart for.
const int kRows = 100000;
const int kPage = 50;
const char kKey[] = "bench-key-0123456789";
const QString kDialog = QStringLiteral("10086@bench");
const qint64 kBaseTime = 1700000000000LL;

// Row i depends on i alone, so both sides store identical rows. Row 0 gets server id 1 and the
// base time; row 99999 gets server id 100000 and time 1700099999000, so a higher i means a newer
// message.
CWQModelUserMessage makeMessage(int i)
{
    CWQModelUserMessage m;
    m.serverId = i + 1;
    m.dialogId = kDialog;
    m.messageType = 1;
    m.direction = 2;
    m.sender = QStringLiteral("10086@bench");
    m.message = QStringLiteral("bWVzc2FnZSBudW1iZXIgJTEgb2YgdGhlIGJlbmNo%1").arg(i);
    // Widened before multiplying: in plain int the product would overflow once i reached 2147484,
    // should kRows ever be raised that far.
    m.sendTime = kBaseTime + qint64(i) * 1000;
    m.recordDomain = QStringLiteral("bench");
    return m;
}

// The zeros stay where a step does not run: runRaw never sets the two reopen times, and main
// prints those for the table only.
struct Figures {
    double insertSeconds = 0;
    double pageMs = 0;
    int pageRows = 0;
    double reopenMs = 0; // opening the filled file again: key, file check, version
    double uncheckedReopenMs = 0; // the same after an unclean exit: the whole-file check runs
};

Figures runTable(const QString& path)
{
    Figures f;
    const quint64 plat = 1;
    const auto opened = CWQDbContext::open(plat, path, QString::fromLatin1(kKey));
    if (!opened.ok()) {
        QTextStream(stderr) << "open failed: " << opened.text << "\n";
        return f;
    }
    CKLUserMessageDB table;
    table.checkTable(plat);

    QVector<CWQModelUserMessage> messages;
    messages.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        messages.append(makeMessage(i));

    QElapsedTimer timer;
    timer.start();
    CWQBaseDB::beginTransaction(plat);
    // The reference is not const because addMessage is handed a pointer to a mutable record.
    for (CWQModelUserMessage& m : messages)
        CKLUserMessageDB::addMessage(plat, &m);
    CWQBaseDB::commitTransaction(plat);
    f.insertSeconds = timer.nsecsElapsed() / 1e9;

    // getHistoryMsgs hands its page over through the notifyRefresh signal, so the rows are counted
    // in this slot. The connection has no receiver object, so Qt calls the lambda directly in the
    // emitting thread. The notify type is not looked at: each signal received while connected
    // overwrites pageRows, and one without "msgs" sets it to 0.
    const auto answer = QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh,
        [&f](qulonglong, WQNR::NOTIFY_TYPE, int, const QString&, const QVariantMap& data) {
            f.pageRows = data.value(QStringLiteral("msgs")).toList().size();
        });
    timer.restart();
    // The bound is one step past the last row: 1700100000000 against 1700099999000. The raw query
    // gets the same value and compares with a strict less-than, so the newest message is still in
    // its page.
    CKLUserMessageDB::getHistoryMsgs(&table, plat, kDialog, kBaseTime + qint64(kRows) * 1000, kPage);
    f.pageMs = timer.nsecsElapsed() / 1e6;
    // The lambda holds a reference to the local f, so the connection must end before this function
    // returns.
    QObject::disconnect(answer);
    CWQDbContext::remove(plat);

    timer.restart();
    const auto reopened = CWQDbContext::open(plat, path, QString::fromLatin1(kKey));
    f.reopenMs = timer.nsecsElapsed() / 1e6;
    // A status other than Opened is reported, but the time already taken stays in the figures.
    if (reopened.status != CWQAccountDatabase::Status::Opened)
        QTextStream(stderr) << "reopen failed: " << reopened.text << "\n";
    CWQDbContext::remove(plat);

    // Without the mark of a clean close, as a crash leaves the file.
    QFile::remove(CWQCleanCloseStamp::pathFor(path));
    // Restarted after the stamp is deleted, so the deletion is not counted in the reopen time.
    timer.restart();
    CWQDbContext::open(plat, path, QString::fromLatin1(kKey));
    f.uncheckedReopenMs = timer.nsecsElapsed() / 1e6;
    CWQDbContext::remove(plat);
    return f;
}

void bindText(sqlite3_stmt* stmt, int pos, const QString& text)
{
    // The length is in bytes, two for each UTF-16 unit: the 11 characters of the dialog id make
    // 22. SQLITE_TRANSIENT has SQLite copy the text during the call, so the QString need not
    // outlive it.
    sqlite3_bind_text16(stmt, pos, text.utf16(), text.size() * 2, SQLITE_TRANSIENT);
}

Figures runRaw(const QString& path)
{
    Figures f;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The key has to be set before the first statement touches the file. Its length leaves out the
    // closing zero of the array, 20 bytes of 21, to match the string that runTable makes from the
    // same constant.
    sqlite3_key(db, kKey, int(sizeof(kKey) - 1));
    // Each insert has to maintain all seven indexes, which is a large part of the work timed here.
    // The last one, on dialogId and sendTime, fits the page query: equality on the first column,
    // then range and order on the second, with no separate sort needed.
    sqlite3_exec(db,
        "create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, messageType "
        "integer, contentType integer, direction integer, category integer, dialogId text, sender text, "
        "message text, cache text default \"\", mimeType text, attachmentResId text, attachmentName text, "
        "refId integer, sendingState integer, sendTime integer, extraContent text, extraProp text, groupId "
        "integer, recordDomain text, clientRecordId text, displayRule text, priority integer default 0, "
        "beenRead integer default 0);"
        "CREATE INDEX message_dialogid_index ON userMessage('dialogId' ASC);"
        "CREATE INDEX message_sendTime_index ON userMessage('sendTime' DESC);"
        "CREATE INDEX message_serverId_index ON userMessage('serverId' DESC);"
        "CREATE INDEX message_clientRecordId ON userMessage('clientRecordId' DESC);"
        "CREATE INDEX message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' DESC);"
        "CREATE INDEX message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC);"
        "CREATE INDEX message_dialog_sendTime_index ON userMessage(dialogId, sendTime DESC);"
        "PRAGMA journal_mode=WAL;",
        nullptr, nullptr, nullptr);

    QVector<CWQModelUserMessage> messages;
    messages.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        messages.append(makeMessage(i));

    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "insert into userMessage (sender,dialogId,groupId,sendTime,message,cache,contentType,"
        "messageType,category,attachmentResId,attachmentName,direction,sendingState,serverId,refId,"
        "mimeType,extraContent,extraProp,recordDomain,clientRecordId,displayRule,priority,beenRead) "
        "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &insert, nullptr);
    // One prepared statement serves all rows. The positions follow the column list of the insert,
    // not that of the table, and cover every column but the autoincrement id.
    for (const CWQModelUserMessage& m : messages) {
        bindText(insert, 1, m.sender);
        bindText(insert, 2, m.dialogId);
        sqlite3_bind_int64(insert, 3, m.groupId);
        sqlite3_bind_int64(insert, 4, m.sendTime);
        bindText(insert, 5, m.message);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_int(insert, 7, m.contentType);
        sqlite3_bind_int(insert, 8, m.messageType);
        sqlite3_bind_int(insert, 9, m.category);
        sqlite3_bind_null(insert, 10);
        sqlite3_bind_null(insert, 11);
        sqlite3_bind_int(insert, 12, m.direction);
        sqlite3_bind_int(insert, 13, m.sendingState);
        sqlite3_bind_int64(insert, 14, m.serverId);
        sqlite3_bind_int64(insert, 15, m.refId);
        sqlite3_bind_null(insert, 16);
        sqlite3_bind_null(insert, 17);
        sqlite3_bind_null(insert, 18);
        bindText(insert, 19, m.recordDomain);
        sqlite3_bind_null(insert, 20);
        sqlite3_bind_null(insert, 21);
        sqlite3_bind_int(insert, 22, m.priority);
        sqlite3_bind_int(insert, 23, m.beenRead);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it accepts new bindings. Reset
        // keeps the old values, which does no harm here because all 23 are bound again for each
        // row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    f.insertSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    // Preparing the statement falls inside the page time, as does copying the rows into records
    // below.
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(db,
        "select * from userMessage where dialogId=? and (sendingState!=-1) AND sendTime<? order by "
        "sendTime desc limit 0, ?",
        -1, &page, nullptr);
    bindText(page, 1, kDialog);
    sqlite3_bind_int64(page, 2, kBaseTime + qint64(kRows) * 1000);
    sqlite3_bind_int(page, 3, kPage);
    QVector<CWQModelUserMessage> rows;
    while (sqlite3_step(page) == SQLITE_ROW) {
        CWQModelUserMessage m;
        // Column numbers follow the create table order, since the query selects *: id is 0,
        // dialogId 6, sendTime 15. A column added in the middle of the table would shift them.
        m.id = sqlite3_column_int64(page, 0);
        m.serverId = sqlite3_column_int64(page, 1);
        m.dialogId = QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(page, 6)));
        m.sender = QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(page, 7)));
        m.message = QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(page, 8)));
        m.sendTime = sqlite3_column_int64(page, 15);
        rows.append(m);
    }
    sqlite3_finalize(page);
    f.pageMs = timer.nsecsElapsed() / 1e6;
    f.pageRows = rows.size();
    // Both statements are finalized by now; sqlite3_close refuses to close a connection that still
    // has open ones.
    sqlite3_close(db);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Two alternating rounds, keeping the better of each, so a load change on the machine does not
    // favour whichever side ran first.
    Figures raw;
    Figures table;
    for (int round = 0; round < 2; ++round) {
        const Figures r = runRaw(dir.filePath(QStringLiteral("raw%1.db").arg(round)));
        const Figures t = runTable(dir.filePath(QStringLiteral("table%1.db").arg(round)));
        // Rounds are compared by insert time alone and the whole Figures is taken over. The page
        // and reopen times therefore belong to the round with the faster insert and need not be
        // the best ones measured.
        if (round == 0 || r.insertSeconds < raw.insertSeconds)
            raw = r;
        if (round == 0 || t.insertSeconds < table.insertSeconds)
            table = t;
    }

    QTextStream out(stdout);
    const double rawRate = kRows / raw.insertSeconds;
    const double tableRate = kRows / table.insertSeconds;
    out << "store_messages: " << kRows << " messages in one transaction, page of " << kPage
        << " (best of 2 alternating rounds)\n";
    out << QString::asprintf("raw   insert: %10.0f rows/s (%.3f s)  page: %.3f ms (%d rows)\n", rawRate,
        raw.insertSeconds, raw.pageMs, raw.pageRows);
    out << QString::asprintf("table insert: %10.0f rows/s (%.3f s)  page: %.3f ms (%d rows)\n", tableRate,
        table.insertSeconds, table.pageMs, table.pageRows);
    // Rates are divided, so a higher ratio favours the table. With 0.4 s raw and 0.8 s for the
    // table, 250000 and 125000 rows/s give 0.50, which just meets the goal. The goals are only
    // printed; the exit code does not depend on them.
    out << QString::asprintf("ratio table/raw: %.2f (goal >= 0.50); table page %s 5 ms\n",
        tableRate / rawRate, table.pageMs < 5.0 ? "under" : "NOT under");
    out << QString::asprintf(
        "table reopen of the filled file: %.1f ms (goal < 50 ms whatever the size)\n", table.reopenMs);
    out << QString::asprintf(
        "table reopen after an unclean exit (whole-file check): %.1f ms\n", table.uncheckedReopenMs);
    return 0;
}
