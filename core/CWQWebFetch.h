#pragma once

#include <QByteArray>
#include <QString>

// The blocking text GET of the HTTP helpers, for core code that runs on pool threads.
// The protocol layer installs its helper at start-up; until then every fetch is empty.
class CWQWebFetch {
public:
    virtual ~CWQWebFetch() = default;

    static CWQWebFetch* instance();
    // Installs the fetcher (nullptr restores the built-in default). Not owned.
    static void install(CWQWebFetch* fetch);

    // The body of the address decoded as UTF-8, one redirect followed; empty on failure.
    // Blocks the calling thread; never call it on the GUI thread.
    virtual QString getText(const QString& url);
    // The raw body of an http or https address, at most maxBytes (empty when longer or on
    // failure). Blocks the calling thread; never call it on the GUI thread.
    virtual QByteArray getBytes(const QString& url, qint64 maxBytes);
};
