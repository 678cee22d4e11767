#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies a WAL database's log back into its file from a connection and thread of its own, so no
// commit waits for a checkpoint and its syncs. A passive checkpoint: it never blocks the
// connection that writes. The thread and its connection start with the first request.
class CWQWalCheckpointer {
public:
    // The file's path and its key; an empty key opens it without one.
    CWQWalCheckpointer(const QByteArray& path, const QByteArray& key);
    // Waits for a checkpoint under way and closes the connection.
    ~CWQWalCheckpointer();
    CWQWalCheckpointer(const CWQWalCheckpointer&) = delete;
    CWQWalCheckpointer& operator=(const CWQWalCheckpointer&) = delete;

    // Asks for a checkpoint; requests made while one runs are served by the next. False when
    // this checkpointer cannot open the file: the caller then checkpoints itself.
    bool request();

private:
    void run();
    bool openConnection();

    const QByteArray m_path;
    QByteArray m_key;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::thread m_thread;
    sqlite3* m_db = nullptr; // the thread's own
};
