#include "protocol/CWQPtclLog.h"

#include "core/CWQJsonWriter.h"
#include "core/CWQLogFile.h"
#include "core/CWQSettingsGlobal.h"

#include <QFile>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>

#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

namespace CWQPtclLog {

namespace {

QMutex g_pathMutex;
QString g_path;
QByteArray g_encodedPath;
std::atomic<qint64> g_maxBytes { CWQLogFile::kMaxBytes };

// The trace file's name as the system takes it; empty while the trace has nowhere to go.
QByteArray encodedLogPath()
{
    {
        QMutexLocker locker(&g_pathMutex);
        if (!g_encodedPath.isEmpty())
            return g_encodedPath;
    }
    const QString path = logPath();
    QMutexLocker locker(&g_pathMutex);
    if (g_encodedPath.isEmpty() && !path.isEmpty() && path == g_path)
        g_encodedPath = QFile::encodeName(path);
    return QFile::encodeName(path);
}

QVariant redactValue(const QVariant& value);

QVariantList redactList(const QVariantList& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& item : list)
        out.append(redactValue(item));
    return out;
}

QVariant redactValue(const QVariant& value)
{
    if (value.type() == QVariant::Map)
        return redact(value.toMap());
    if (value.type() == QVariant::List)
        return redactList(value.toList());
    return value;
}

} // namespace

QString redactedMark()
{
    return QStringLiteral("<redacted>");
}

namespace {

// Keys whose whole name, in any case, marks a secret.
const QLatin1String kSecretNames[] = {
    QLatin1String("sessionid"),
    QLatin1String("sessionkey"),
    QLatin1String("checkcode"),
    QLatin1String("p12cert"),
    QLatin1String("cert"),
    QLatin1String("certificate"),
    QLatin1String("initseq"),
    QLatin1String("svalue"),
    QLatin1String("cipherkey"),
    QLatin1String("skey"),
    QLatin1String("secret"),
    QLatin1String("pwd"),
};

// Compared without case and without copying the key: every key of every body passes here.
template <typename Text> bool secretKey(const Text& key)
{
    for (const QLatin1String& name : kSecretNames) {
        if (key.size() == name.size() && key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("token"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("passwd"), Qt::CaseInsensitive);
}

} // namespace

bool isSecretKey(const QString& key)
{
    return secretKey(key);
}

QVariantMap redact(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), isSecretKey(it.key()) ? QVariant(redactedMark()) : redactValue(it.value()));
    return out;
}

QByteArray redactedJson(const QVariantMap& map, int maxBytes)
{
    QByteArray json = CWQJsonWriter::toJson(redact(map));
    if (maxBytes > 0 && json.size() > maxBytes) {
        const int total = json.size();
        json.truncate(maxBytes);
        json += "...(" + QByteArray::number(total) + " bytes)";
    }
    return json;
}

bool isOn()
{
    return !encodedLogPath().isEmpty();
}

QString logPath()
{
    QMutexLocker locker(&g_pathMutex);
    if (g_path.isEmpty()) {
        // Before the settings are loaded there is no data folder: trace nothing rather than guess one.
        const QString folder = CWQSettingsGlobal::instance()->getAppPath();
        if (folder.isEmpty())
            return QString();
        g_path = folder + QStringLiteral("/ptcl.log");
    }
    return g_path;
}

void setLogPath(const QString& path, qint64 maxBytes)
{
    QMutexLocker locker(&g_pathMutex);
    g_path = path;
    g_encodedPath.clear();
    g_maxBytes.store(maxBytes);
}

namespace {

// The entries go to the file from a thread of their own: a packet's thread only copies its
// entry into memory, and what gathers within a moment is appended in one write. Only what is
// in flight waits in memory: at exit the rest is written first, and a fatal signal writes it
// from the crashing thread. It lives until the process ends, so a thread still tracing while the
// process exits never finds it gone.
class TraceWriter {
public:
    static TraceWriter& instance()
    {
        static TraceWriter* const writer = [] {
            auto* made = new TraceWriter;
            std::atexit([] { instance().flush(); });
            s_made.store(made);
            return made;
        }();
        return *writer;
    }

    // Null until the first entry: a crash before it has nothing to write.
    static TraceWriter* made() { return s_made.load(); }

    void append(const QByteArray& name, const QByteArray& line)
    {
        const qint64 maxBytes = g_maxBytes.load();
        QMutexLocker locker(&m_mutex);
        if (m_pending.empty() || m_pending.back().name != name || m_pending.back().maxBytes != maxBytes)
            m_pending.push_back(Batch { name, name + ".1", maxBytes, QByteArray(), {} });
        Batch& batch = m_pending.back();
        batch.data.append('\n').append(line).append('\n');
        batch.ends.push_back(batch.data.size());
        const bool first = m_pendingBytes == 0;
        m_pendingBytes += line.size() + 2;
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        // The writer is woken once per write, not once per entry.
        if (first || m_pendingBytes >= kWriteBytes)
            m_work.wakeOne();
        // A disk slower than the packets holds their threads back rather than filling memory.
        while (m_pendingBytes > kMostPending)
            m_idle.wait(&m_mutex);
    }

    void flush()
    {
        QMutexLocker locker(&m_mutex);
        ++m_flushing;
        m_work.wakeOne();
        while (!m_pending.empty() || m_writing)
            m_idle.wait(&m_mutex);
        --m_flushing;
    }

    // On a fatal signal: what waits is written by the crashing thread, without allocating or
    // waiting. The lock stays taken, so nothing is written twice or after it.
    void writeAfterCrash()
    {
        if (!m_mutex.tryLock())
            return;
        for (const Batch& batch : m_pending)
            batch.write();
    }

private:
    // Entries for one file, appended with one open (two across a rotation), writes until done,
    // and a close, so a reader never sees a file held open and a start-up that deletes it is
    // never written behind.
    struct Batch {
        QByteArray name;
        QByteArray previousName;
        qint64 maxBytes;
        QByteArray data;
        // Where each entry ends in data: a rotation never cuts one.
        std::vector<int> ends;

        void write() const
        {
            CWQLogFile::appendBounded(name.constData(), previousName.constData(), data.constData(),
                ends.data(), ends.size(), maxBytes);
        }
    };

    void run()
    {
        QMutexLocker locker(&m_mutex);
        for (;;) {
            if (m_pending.empty()) {
                m_idle.wakeAll();
                m_work.wait(&m_mutex);
                continue;
            }
            // The entries of the next moments join this write.
            if (m_pendingBytes < kWriteBytes && m_flushing == 0)
                m_work.wait(&m_mutex, kGatherMs);
            std::deque<Batch> batches;
            batches.swap(m_pending);
            m_pendingBytes = 0;
            m_writing = true;
            m_idle.wakeAll();
            locker.unlock();
            for (const Batch& batch : batches)
                batch.write();
            batches.clear();
            locker.relock();
            m_writing = false;
        }
    }

    static constexpr qint64 kMostPending = 8 << 20;
    static constexpr qint64 kWriteBytes = 64 << 10;
    static constexpr unsigned long kGatherMs = 2;
    static std::atomic<TraceWriter*> s_made;

    QMutex m_mutex;
    QWaitCondition m_work;
    QWaitCondition m_idle;
    std::deque<Batch> m_pending;
    qint64 m_pendingBytes = 0;
    int m_flushing = 0;
    bool m_writing = false;
    bool m_started = false;
};

std::atomic<TraceWriter*> TraceWriter::s_made { nullptr };

} // namespace

void writeEntry(const QByteArray& line)
{
    const QByteArray name = encodedLogPath();
    if (!name.isEmpty())
        TraceWriter::instance().append(name, line);
}

void flush()
{
    TraceWriter::instance().flush();
}

void writeAfterCrash()
{
    if (TraceWriter* writer = TraceWriter::made())
        writer->writeAfterCrash();
}

} // namespace CWQPtclLog
