#pragma once

#include <QRunnable>
#include <QString>

// Fetches a picture given by URL into the local picture cache (global thread pool).
class CWQHttpResourceThread : public QRunnable {
public:
    // The address comes from server data: a larger picture is dropped, not held whole.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    CWQHttpResourceThread(quint64 uPlatId, const QString& url);
    // Fetches within CWQWebFetch's bounds and keeps the body only when its header is a picture's
    // that fits (CWQPictureGate); a failure is remembered by CWQFetchGate, for the address or,
    // when it gave no answer, its host.
    void run() override;
    // The notice of a picture that cannot be had: whoever waits for it must not wait on.
    static void reportFailed(quint64 uPlatId, const QString& url);
    ~CWQHttpResourceThread() override;

    QString url;
    quint64 uPlatId = 0;
};

// Writes the plain copy of a stored, enciphered resource into the decryption folder.
class CWQCryptResourceThread : public QRunnable {
public:
    CWQCryptResourceThread(quint64 uPlatId, const QString& resId);
    void run() override;
    ~CWQCryptResourceThread() override;

    quint64 uPlatId = 0;
    QString resId;
};
