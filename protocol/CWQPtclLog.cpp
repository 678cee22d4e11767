#include "protocol/CWQPtclLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQSettingsGlobal.h"

#include <QFile>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <unistd.h>

namespace CWQPtclLog {

namespace {

QMutex g_pathMutex;
QString g_path;
QByteArray g_encodedPath;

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

// The same test on a key of plain ASCII bytes, without Qt's general string search: the
// trace asks it for every key it shows.
bool asciiKeyIsSecret(const char* key, int size)
{
    char lower[64];
    if (size > int(sizeof lower))
        return secretKey(QLatin1String(key, size));
    for (int i = 0; i < size; ++i)
        lower[i] = (key[i] >= 'A' && key[i] <= 'Z') ? char(key[i] + ('a' - 'A')) : key[i];
    for (const QLatin1String& name : kSecretNames) {
        if (name.size() == size && memcmp(lower, name.data(), size_t(size)) == 0)
            return true;
    }
    // "password", "passwd" and "token" anywhere in the key.
    auto at = [&](int i, const char* part, int length) {
        return size - i >= length && memcmp(lower + i, part, size_t(length)) == 0;
    };
    for (int i = 0; i < size; ++i) {
        if (lower[i] == 'p' && at(i, "pass", 4) && (at(i + 4, "wd", 2) || at(i + 4, "word", 4)))
            return true;
        if (lower[i] == 't' && at(i, "token", 5))
            return true;
    }
    return false;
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

namespace {

QByteArray cut(QByteArray json, int maxBytes, int total)
{
    if (maxBytes > 0 && json.size() > maxBytes) {
        json.truncate(maxBytes);
        json += "...(" + QByteArray::number(total) + " bytes)";
    }
    return json;
}

// A walk over JSON text that is known to be valid.
class JsonText {
public:
    explicit JsonText(const char* end)
        : m_end(end)
    {
    }

    // The closing quote of the string whose text starts at from.
    const char* stringEnd(const char* from) const
    {
        for (;;) {
            const char* quote = static_cast<const char*>(memchr(from, '"', size_t(m_end - from)));
            if (!quote)
                return m_end;
            const char* back = quote;
            while (back > from && back[-1] == '\\')
                --back;
            if ((quote - back) % 2 == 0)
                return quote;
            from = quote + 1;
        }
    }

    const char* skipSpace(const char* p) const
    {
        while (p < m_end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        return p;
    }

    // Past the value that starts at p: a string, an object or array with all it holds, or a
    // number or literal.
    const char* valueEnd(const char* p) const
    {
        if (p >= m_end)
            return m_end;
        if (*p == '"')
            return qMin(m_end, stringEnd(p + 1) + 1);
        if (*p != '{' && *p != '[') {
            while (p < m_end && !strchr(",}] \t\r\n", *p))
                ++p;
            return p;
        }
        int depth = 0;
        while (p < m_end) {
            const char c = *p++;
            if (c == '"')
                p = qMin(m_end, stringEnd(p) + 1);
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                break;
        }
        return p;
    }

    static bool keyIsSecret(const char* begin, const char* end)
    {
        const int size = int(end - begin);
        bool plain = true;
        for (const char* p = begin; p < end && plain; ++p)
            plain = uchar(*p) < 0x80 && *p != '\\';
        if (plain)
            return asciiKeyIsSecret(begin, size);
        // A key with escapes or beyond ASCII is read as the body reader reads it.
        QVariantMap one;
        const QByteArray probe = "{\"" + QByteArray(begin, size) + "\":0}";
        return CWQJsonReader::parseObject(probe, &one, nullptr) && !one.isEmpty()
            && secretKey(one.firstKey());
    }

private:
    const char* m_end;
};

} // namespace

QByteArray traceBody(const QByteArray& json, int maxBytes)
{
    const int limit = maxBytes > 0 ? maxBytes : std::numeric_limits<int>::max();
    JsonText text(json.constEnd());
    const char* end = json.constEnd();
    const char* p = json.constBegin();
    const char* copied = p;
    QByteArray out;
    out.reserve(int(qMin<qint64>(json.size(), limit)) + 32);
    // Quotes are far apart in a body, so the walk hops from string to string.
    while (p < end && out.size() + (p - copied) <= limit) {
        const char* open = static_cast<const char*>(memchr(p, '"', size_t(end - p)));
        if (!open)
            break;
        const char* close = text.stringEnd(open + 1);
        if (close >= end)
            break;
        const char* next = text.skipSpace(close + 1);
        if (next < end && *next == ':' && JsonText::keyIsSecret(open + 1, close)) {
            const char* value = text.skipSpace(next + 1);
            out.append(copied, int(value - copied));
            out.append('"').append(redactedMark().toLatin1()).append('"');
            p = copied = text.valueEnd(value);
            continue;
        }
        p = close + 1;
    }
    const int rest = int(qMin<qint64>(end - copied, qint64(limit) - out.size() + 1));
    if (rest > 0)
        out.append(copied, rest);
    return cut(out, maxBytes, json.size());
}

QByteArray redactedJson(const QVariantMap& map, int maxBytes)
{
    const QByteArray json = CWQJsonWriter::toJson(redact(map));
    return cut(json, maxBytes, json.size());
}

bool isOn()
{
    return !encodedLogPath().isEmpty();
}

QByteArray entryText(const QByteArray& traceBody)
{
    // Plain ASCII, the usual case, is its own text; eight bytes are tested at a time.
    const char* p = traceBody.constData();
    const char* end = p + traceBody.size();
    quint64 high = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p)
        high |= uchar(*p);
    if (high & Q_UINT64_C(0x8080808080808080))
        return QString::fromUtf8(traceBody).toUtf8();
    return traceBody;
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

void setLogPath(const QString& path)
{
    QMutexLocker locker(&g_pathMutex);
    g_path = path;
    g_encodedPath.clear();
}

namespace {

// Appends data to the file with one open, writes until done, and a close, so a reader never
// sees a file held open and a start-up that deletes it is never written behind. Only system
// calls: the crash path uses it.
void appendToFile(const char* name, const char* data, size_t size)
{
    const int fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        size -= size_t(written);
    }
    ::close(fd);
}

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
        QMutexLocker locker(&m_mutex);
        if (m_pending.empty() || m_pending.back().name != name)
            m_pending.push_back(Batch { name, QByteArray() });
        QByteArray& data = m_pending.back().data;
        data.append('\n').append(line).append('\n');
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
            appendToFile(batch.name.constData(), batch.data.constData(), size_t(batch.data.size()));
    }

private:
    struct Batch {
        QByteArray name;
        QByteArray data;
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
                appendToFile(batch.name.constData(), batch.data.constData(), size_t(batch.data.size()));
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
