/*
 * Keeps chat messages in memory and mirrors changes as JSON lines in a journal. add(), revoke(),
 * deleteFor() and markRead() build an event, pass it to apply() and then to write(); open()
 * replays stored events through the same apply(), so a restart rebuilds the state. From the events
 * apply() derives the message ids per user and dialog, which history() pages through, and a
 * time-ordered command log per user, which syncPage() reads. open() has to come first, and since
 * no lock is taken, calls must not overlap.
 */
#include "tools/localserver/CWQLocalMessageStore.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "tools/localserver/CWQLocalJournal.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMap>

#include <algorithm>

namespace {

// Keys of the stored journal lines: with one changed, apply() no longer understands existing
// journals. kId also names the id field inside message bodies.
const QString kEvent = QStringLiteral("e");
const QString kId = QStringLiteral("id");
const QString kTime = QStringLiteral("t");
const QString kUser = QStringLiteral("user");

QVariantList toVariantList(const QStringList& list)
{
    QVariantList out;
    for (const QString& item : list)
        out.append(item);
    return out;
}

} // namespace

bool CWQLocalMessageStore::open(const QString& folder, QString* error)
{
    // Without a folder the journal is never opened and write() does nothing, so messages last only
    // as long as the object. With a folder, error must not be null.
    if (folder.isEmpty())
        return true;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    m_journal.setFileName(QDir(folder).filePath(QStringLiteral("messages.jsonl")));
    // On a first start there is no file, so this open fails, replay is skipped and openForAppend()
    // creates the file below.
    if (m_journal.open(QIODevice::ReadOnly)) {
        m_replaying = true;
        int skipped = 0;
        while (!m_journal.atEnd()) {
            const QByteArray line = m_journal.readLine().trimmed();
            QVariantMap event;
            // A line cut short by a crash is skipped; everything before it counts.
            if (line.isEmpty() || !CWQJsonReader::parseObject(line, &event, nullptr)) {
                skipped += line.isEmpty() ? 0 : 1;
                continue;
            }
            apply(event);
        }
        m_replaying = false;
        m_journal.close();
        if (skipped)
            qCWarning(lcLocalServer) << "localserver: skipped" << skipped << "damaged journal lines";
        qCInfo(lcLocalServer) << "localserver: replayed" << m_messages.size() << "messages from"
                              << m_journal.fileName();
    }
    if (!CWQLocalJournal::openForAppend(m_journal)) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_journal.fileName(), m_journal.errorString());
        return false;
    }
    return true;
}

// Never gives the same time twice, even when the system clock is set back: with m_clock at 5000
// and the system at 4000 it returns 5001. The order of the logs and the sync windows depend on
// this.
qint64 CWQLocalMessageStore::tick()
{
    m_clock = qMax(m_clock + 1, QDateTime::currentMSecsSinceEpoch());
    return m_clock;
}

void CWQLocalMessageStore::write(const QVariantMap& event)
{
    // During replay the journal is open for reading, so isOpen() alone would not hold back a
    // write.
    if (m_replaying || !m_journal.isOpen())
        return;
    QByteArray line = CWQJsonWriter::toJson(event);
    line.append('\n');
    // flush() hands the line to the system before the caller goes on. A failure is only logged,
    // and the change in memory stays.
    if (m_journal.write(line) != line.size() || !m_journal.flush())
        qCWarning(lcLocalServer) << "localserver: cannot write the journal:" << m_journal.errorString();
}

void CWQLocalMessageStore::log(const QString& user, int action, quint64 messageId, qint64 time)
{
    m_logs[user].append(Command { time, action, messageId });
}

// Works from the event and the current state alone, so replay gives the same result as the first
// run. New ids and times must therefore be made by the callers and carried in the event.
void CWQLocalMessageStore::apply(const QVariantMap& event)
{
    const QString kind = event.value(kEvent).toString();
    const quint64 id = event.value(kId).toULongLong();
    const qint64 time = event.value(kTime).toLongLong();
    // The "clock" event from syncPage() matches no branch below; raising m_clock here is its whole
    // effect.
    m_clock = qMax(m_clock, time);
    if (kind == QLatin1String("add")) {
        Message message;
        message.id = id;
        message.time = time;
        message.sender = event.value(QStringLiteral("sender")).toString();
        message.dialogId = event.value(QStringLiteral("dialog")).toString();
        message.group = event.value(QStringLiteral("group")).toBool();
        message.participants = event.value(QStringLiteral("parts")).toStringList();
        message.body = event.value(QStringLiteral("body")).toMap();
        m_lastId = qMax(m_lastId, id);
        for (const QString& user : qAsConst(message.participants)) {
            log(user, ActionAdd, id, time);
            // Ids are appended in rising order, which the binary searches in history() rely on.
            m_dialogs[user][dialogFor(message, user)].append(id);
        }
        const QString clientRecordId = message.body.value(QStringLiteral("clientRecordId")).toString();
        if (!clientRecordId.isEmpty())
            m_byClientRecord.insert(message.sender + QLatin1Char('\n') + clientRecordId, id);
        m_messages.insert(id, message);
    } else if (kind == QLatin1String("revoke")) {
        auto it = m_messages.find(id);
        if (it == m_messages.end())
            return;
        // The message is marked, not removed: logs and dialog lists still hold its id, and
        // history() and syncPage() look it up without checking for a miss.
        it->revoked = true;
        for (const QString& user : qAsConst(it->participants))
            log(user, ActionDelete, id, time);
    } else if (kind == QLatin1String("delete")) {
        auto it = m_messages.find(id);
        const QString user = event.value(kUser).toString();
        if (it == m_messages.end() || it->deletedFor.contains(user))
            return;
        it->deletedFor.insert(user);
        log(user, ActionDelete, id, time);
    } else if (kind == QLatin1String("read")) {
        ReadMark& mark
            = m_readMarks[event.value(kUser).toString()][event.value(QStringLiteral("dialog")).toString()];
        // A late, lower mark does not move lastRead back, but the time is renewed all the same, so
        // the next sync sends the mark again.
        mark.lastRead = qMax(mark.lastRead, event.value(QStringLiteral("last")).toULongLong());
        mark.time = time;
    }
}

const CWQLocalMessageStore::Message& CWQLocalMessageStore::add(const QString& sender, const QString& dialogId,
    bool group, const QStringList& participants, QVariantMap body)
{
    const quint64 id = m_lastId + 1;
    const qint64 time = tick();
    // Overwrites whatever the sender put under these keys, and does so before the event is built,
    // so the journal holds the finished body.
    body.insert(kId, id);
    body.insert(QStringLiteral("sendTime"), time);
    body.insert(QStringLiteral("sendingState"), 0);
    const QVariantMap event { { kEvent, QStringLiteral("add") }, { kId, id }, { kTime, time },
        { QStringLiteral("sender"), sender }, { QStringLiteral("dialog"), dialogId },
        { QStringLiteral("group"), group }, { QStringLiteral("parts"), toVariantList(participants) },
        { QStringLiteral("body"), body } };
    apply(event);
    write(event);
    return m_messages[id];
}

const CWQLocalMessageStore::Message* CWQLocalMessageStore::message(quint64 id) const
{
    auto it = m_messages.constFind(id);
    return it == m_messages.constEnd() ? nullptr : &it.value();
}

const CWQLocalMessageStore::Message* CWQLocalMessageStore::sentBefore(
    const QString& sender, const QString& clientRecordId) const
{
    if (clientRecordId.isEmpty())
        return nullptr;
    // An unknown key yields 0, and message(0) finds nothing because add() numbers from 1.
    return message(m_byClientRecord.value(sender + QLatin1Char('\n') + clientRecordId));
}

// A one-to-one message lies in a different dialog for each side: sent by "u1" to dialog "u2", it
// is filed under "u2" for u1 and under "u1" for u2. A group message keeps its dialogId for
// everyone.
QString CWQLocalMessageStore::dialogFor(const Message& message, const QString& user)
{
    return message.group || user == message.sender ? message.dialogId : message.sender;
}

QVariantMap CWQLocalMessageStore::viewFor(const Message& message, const QString& user) const
{
    QVariantMap view = message.body;
    const bool own = user == message.sender;
    view.insert(QStringLiteral("direction"), own ? 1 : 2);
    view.insert(QStringLiteral("dialogId"), dialogFor(message, user));
    return view;
}

bool CWQLocalMessageStore::revoke(quint64 id)
{
    const Message* found = message(id);
    // Returning before an event is made keeps a repeated revoke out of the journal and the command
    // logs.
    if (!found || found->revoked)
        return false;
    const QVariantMap event { { kEvent, QStringLiteral("revoke") }, { kId, id }, { kTime, tick() } };
    apply(event);
    write(event);
    return true;
}

bool CWQLocalMessageStore::deleteFor(quint64 id, const QString& user)
{
    const Message* found = message(id);
    if (!found || !found->participants.contains(user) || found->deletedFor.contains(user))
        return false;
    const QVariantMap event { { kEvent, QStringLiteral("delete") }, { kId, id }, { kUser, user },
        { kTime, tick() } };
    apply(event);
    write(event);
    return true;
}

// Goes message by message, so three messages give three journal lines. Messages the user had
// already deleted are not counted; revoked ones are.
int CWQLocalMessageStore::deleteDialog(const QString& user, const QString& dialogId)
{
    int count = 0;
    const QVector<quint64> ids = m_dialogs.value(user).value(dialogId);
    for (quint64 id : ids)
        count += deleteFor(id, user) ? 1 : 0;
    return count;
}

void CWQLocalMessageStore::markRead(const QString& user, const QString& dialogId, quint64 lastReadMessageId)
{
    const QVariantMap event { { kEvent, QStringLiteral("read") }, { kUser, user },
        { QStringLiteral("dialog"), dialogId }, { QStringLiteral("last"), lastReadMessageId },
        { kTime, tick() } };
    apply(event);
    write(event);
}

// An empty type also accepts messages without an attachment, while a type not named below accepts
// any attachment.
bool CWQLocalMessageStore::matchesAttachment(const QVariantMap& body, const QString& attachmentType)
{
    if (attachmentType.isEmpty())
        return true;
    if (body.value(QStringLiteral("attachmentResId")).toString().isEmpty())
        return false;
    const bool picture = body.value(QStringLiteral("mimeType")).toString().startsWith(QLatin1String("image"));
    if (attachmentType.startsWith(QLatin1String("pic")) || attachmentType.startsWith(QLatin1String("image")))
        return picture;
    // The client asks its files page for "doc": the files, without the pictures.
    if (attachmentType == QLatin1String("file") || attachmentType == QLatin1String("doc"))
        return !picture;
    return true;
}

// fromId is left out in both directions and need not be in the list; 0 starts the older direction
// at the latest message. With ids 3, 5, 8, 9 and count 2, newer from 3 collects 5 and 8 and
// returns 8, 5, and older from 9 returns 8, 5 as well. A count of 0 or less sets no limit. Hidden
// messages do not use up the count.
QVariantList CWQLocalMessageStore::history(const QString& user, const QString& dialogId, quint64 fromId,
    bool newer, int count, const QString& attachmentType) const
{
    QVariantList page;
    const QVector<quint64> ids = m_dialogs.value(user).value(dialogId);
    auto visible = [&](quint64 id) -> const Message* {
        const Message& m = m_messages.find(id).value();
        if (m.revoked || m.deletedFor.contains(user) || !matchesAttachment(m.body, attachmentType))
            return nullptr;
        return &m;
    };
    if (newer) {
        // The page right after the message, sent newest first like every page.
        QVector<const Message*> taken;
        for (auto it = std::upper_bound(ids.begin(), ids.end(), fromId); it != ids.end(); ++it) {
            if (count > 0 && taken.size() >= count)
                break;
            if (const Message* m = visible(*it))
                taken.append(m);
        }
        for (auto it = taken.crbegin(); it != taken.crend(); ++it)
            page.append(viewFor(**it, user));
        return page;
    }
    auto end = fromId == 0 ? ids.end() : std::lower_bound(ids.begin(), ids.end(), fromId);
    for (auto it = end; it != ids.begin();) {
        --it;
        if (count > 0 && page.size() >= count)
            break;
        if (const Message* m = visible(*it))
            page.append(viewFor(*m, user));
    }
    return page;
}

// A pageBegin of 0 starts a sync, and tick() fixes the end of its window. Later pages pass that
// time back as pageBegin, so changes made between pages are left to the next sync.
CWQLocalMessageStore::Page CWQLocalMessageStore::syncPage(
    const QString& user, qint64 lastSynchTime, qint64 pageBegin, quint64 maxServerRecId, int batchSize)
{
    Page page;
    const bool followUp = pageBegin > 0;
    page.serverSynchTime = followUp ? pageBegin : tick();
    // The client keeps this time as its watermark: a restart must never hand out an earlier one.
    if (!followUp)
        write(QVariantMap { { kEvent, QStringLiteral("clock") }, { kTime, page.serverSynchTime } });
    const QVector<Command> commands = m_logs.value(user);
    // The window excludes lastSynchTime and includes serverSynchTime, so a sync that starts from
    // the previous serverSynchTime neither repeats nor misses a command.
    auto first = std::upper_bound(commands.begin(), commands.end(), lastSynchTime,
        [](qint64 time, const Command& c) { return time < c.time; });
    // Within the window each message counts once, in its last state, and pages go by message
    // id: the client pages with the highest id of the previous page (its "maxServerRecId").
    QMap<quint64, int> last;
    // insert() overwrites, so an add at 100 and a delete at 120 become one delete. With ids 4, 7,
    // 9 and batchSize 2, the first page holds 4 and 7; a maxServerRecId of 7 then leaves 9 for the
    // next.
    for (auto it = first; it != commands.end() && it->time <= page.serverSynchTime; ++it) {
        if (!followUp || it->messageId > maxServerRecId)
            last.insert(it->messageId, it->action);
    }
    for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
        if (batchSize > 0 && page.commands.size() >= batchSize)
            break;
        QVariantMap command { { QStringLiteral("action"), it.value() },
            { QStringLiteral("serverRecId"), it.key() }, { QStringLiteral("clientRecID"), 0 } };
        const Message& message = m_messages.find(it.key()).value();
        command.insert(QStringLiteral("recordDomain"), message.body.value(QStringLiteral("recordDomain")));
        // A deletion names the message by its id only: the client looks its own copy up.
        if (it.value() == ActionAdd)
            command.insert(QStringLiteral("userMessage"), viewFor(message, user));
        page.commands.append(command);
    }
    // Read marks are not split into batches: the first page carries all that changed since
    // lastSynchTime, and later pages would only repeat them.
    if (!followUp) {
        const QHash<QString, ReadMark> marks = m_readMarks.value(user);
        for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
            if (it->time > lastSynchTime)
                page.readMarks.append(QVariantMap { { QStringLiteral("dialogId"), it.key() },
                    { QStringLiteral("lastReadMessageId"), it->lastRead } });
        }
    }
    return page;
}
