/*
 * Moves checkpoint work to a worker thread with its own connection. request() raises m_requested
 * and starts the thread if needed; run() opens the connection, then sleeps on m_wake and makes one
 * checkpoint per round until the destructor raises m_stopping. m_mutex guards the three flags;
 * m_db belongs to the thread until it is joined.
 */
#include "platform/sqlcipher/CWQWalCheckpointer.h"

#include <QLoggingCategory>

#include <sqlcipher/sqlite3.h>

namespace {
Q_LOGGING_CATEGORY(lcCheckpoint, "vokara.platform.sqlcipher")
}

CWQWalCheckpointer::CWQWalCheckpointer(const QByteArray& path, const QByteArray& key)
    : m_path(path)
    , m_key(key)
{
}

CWQWalCheckpointer::~CWQWalCheckpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // Joined before the connection closes, since the thread uses it; without any request there is
    // no thread.
    if (m_thread.joinable())
        m_thread.join();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_key.fill('\0');
}

bool CWQWalCheckpointer::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set by the thread, so requests made before its open has failed still return true.
        if (m_failed)
            return false;
        m_requested = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return true;
}

bool CWQWalCheckpointer::openConnection()
{
    if (sqlite3_open_v2(m_path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        qCWarning(lcCheckpoint) << "checkpoint connection not opened:" << sqlite3_errmsg(m_db);
        return false;
    }
    if (!m_key.isEmpty() && sqlite3_key(m_db, m_key.constData(), m_key.size()) != SQLITE_OK)
        return false;
    m_key.fill('\0');
    // Its checkpoints sync the log and the file as the writing connection's would; it commits
    // nothing itself. The read proves the key and opens the log.
    return sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void CWQWalCheckpointer::run()
{
    const bool opened = openConnection();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!opened) {
        qCWarning(lcCheckpoint) << "checkpoints stay with the writing connection:"
                                << (m_db ? sqlite3_errmsg(m_db) : "no connection");
        m_failed = true;
        return;
    }
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        // Cleared before the checkpoint, so a request arriving during it starts another round.
        m_requested = false;
        // Unlocked while copying, or a commit calling request() would wait for the disk.
        lock.unlock();
        int logged = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        // Busy is no failure: pages left in the log wait for a later request.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            qCWarning(lcCheckpoint) << "checkpoint failed:" << sqlite3_errmsg(m_db);
        lock.lock();
    }
}
