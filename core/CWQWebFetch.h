#pragma once

#include "core/CWQSeam.h"

#include <QByteArray>
#include <QString>

// The blocking text GET of the HTTP helpers, for core code that runs on pool threads.
// The modules layer installs the protocol's helper; its fallback fetches nothing.
class CWQWebFetch : public CWQSeam<CWQWebFetch> {
public:
    virtual ~CWQWebFetch() = default;

    // What the rich content behind a link message can be: a page of JSON.
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;

    // The body of an http or https address decoded as UTF-8, one redirect to http or https
    // followed; empty on failure or past kMaxPageBytes. Blocks the calling thread; never call
    // it on the GUI thread.
    virtual QString getText(const QString& url);
    // The raw body of an http or https address, at most maxBytes (empty when longer or on
    // failure). Blocks the calling thread; never call it on the GUI thread.
    virtual QByteArray getBytes(const QString& url, qint64 maxBytes);
};

template <> CWQSeamSlot CWQSeam<CWQWebFetch>::s_slot;
