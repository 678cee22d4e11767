#include "core/CWQWebFetch.h"

#include <atomic>

namespace {
CWQWebFetch g_defaultFetch;
std::atomic<CWQWebFetch*> g_fetch { nullptr };
}

CWQWebFetch* CWQWebFetch::instance()
{
    CWQWebFetch* fetch = g_fetch.load(std::memory_order_acquire);
    return fetch ? fetch : &g_defaultFetch;
}

void CWQWebFetch::install(CWQWebFetch* fetch)
{
    g_fetch.store(fetch, std::memory_order_release);
}

QString CWQWebFetch::getText(const QString&)
{
    return QString();
}

QByteArray CWQWebFetch::getBytes(const QString&, qint64)
{
    return QByteArray();
}
