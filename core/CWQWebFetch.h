#pragma once

#include "core/CWQSeam.h"

#include <QByteArray>
#include <QString>

// The blocking text GET of the HTTP helpers, for core code that runs on pool threads.
// The modules layer installs the protocol's helper; its fallback fetches nothing.
class CWQWebFetch : public CWQSeam<CWQWebFetch> {
public:
    virtual ~CWQWebFetch() = default;

    // The body of the address decoded as UTF-8, one redirect followed; empty on failure.
    // Blocks the calling thread; never call it on the GUI thread.
    virtual QString getText(const QString& url);
    // The raw body of an http or https address, at most maxBytes (empty when longer or on
    // failure). Blocks the calling thread; never call it on the GUI thread.
    virtual QByteArray getBytes(const QString& url, qint64 maxBytes);
};

template <> CWQSeamSlot CWQSeam<CWQWebFetch>::s_slot;
