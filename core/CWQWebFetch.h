#pragma once

#include "core/CWQSeam.h"

#include <QByteArray>
#include <QString>

// The blocking GET of the HTTP helpers for the fetches a message causes, run on the threads of
// CWQFetchGate. Each is bounded in the bytes that arrive (never inflated), in the wait for its
// answer and in rate; a host that gives no answer or is cut by those bounds is refused as a host
// (CWQFetchGate::refuseHost). The modules layer installs the protocol's helper; its fallback
// fetches nothing.
class CWQWebFetch : public CWQSeam<CWQWebFetch> {
public:
    virtual ~CWQWebFetch() = default;

    // What the rich content behind a link message can be: a page of JSON.
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;
    // A fetch whose answer has not begun by then, redirect included, is given up.
    static constexpr int kDeadlineMs = 45000;
    // Once the answer has begun and kRateGraceMs have passed, a body slower than this on
    // average is abandoned; one that keeps the pace arrives however long it takes.
    static constexpr qint64 kMinBytesPerSecond = 4096;
    static constexpr int kRateGraceMs = 5000;

    // The body of an http or https address decoded as UTF-8, one redirect to http or https
    // followed; empty on failure, past kMaxPageBytes or past the time bounds. Blocks the calling thread;
    // never call it on the GUI thread.
    virtual QString getText(const QString& url);
    // The raw body of an http or https address, at most maxBytes (empty when longer, past the
    // time bounds or on failure). Blocks the calling thread; never call it on the GUI thread.
    virtual QByteArray getBytes(const QString& url, qint64 maxBytes);
};

template <> CWQSeamSlot CWQSeam<CWQWebFetch>::s_slot;
