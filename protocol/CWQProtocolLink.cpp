#include "protocol/CWQProtocolLink.h"

#include <atomic>

namespace {
CWQProtocolLink g_defaultLink;
std::atomic<CWQProtocolLink*> g_link { nullptr };
}

CWQProtocolLink* CWQProtocolLink::instance()
{
    CWQProtocolLink* link = g_link.load(std::memory_order_acquire);
    return link ? link : &g_defaultLink;
}

void CWQProtocolLink::install(CWQProtocolLink* link)
{
    g_link.store(link, std::memory_order_release);
}
