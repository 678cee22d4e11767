/*
 * Keeps two server ids, m_newest and m_oldest, as the ends of what has been shown, and extends the
 * range from the store in either direction. When the store has nothing, a request goes out and
 * m_waiting holds back scrolling requests; the matching notice clears it and reads the store
 * again, this time without asking the server. Pages go to the showNewer and showOlder callbacks,
 * which should be set before start, since the ends move on even when no callback takes the page.
 */
#include "groups/CWQGroupMediaPager.h"

#include "groups/CWQGroupServices.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"

CWQGroupMediaPager::CWQGroupMediaPager(const QString& dialogId, const QString& type, QObject* parent)
    : QObject(parent)
    , m_dialogId(dialogId)
    , m_type(type)
{
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQGroupMediaPager::onNotifyRefresh);
}

CWQGroupMediaPager::~CWQGroupMediaPager() = default;

void CWQGroupMediaPager::start()
{
    // The first call moves m_newest when the store has messages, so the second looks for newer
    // ones from there and turns to the server if none are stored.
    loadNewerItems(kPageSize, m_newest, true);
    loadNewerItems(kPageSize, m_newest, true);
}

CWQGroupMediaPager::Page CWQGroupMediaPager::read(quint64 anchor, int count, bool newer) const
{
    Page page;
    const QList<CWQModelUserMessage*> records = CKLUserMessageDB::getMediaMessageList(
        CWQGroupServices::instance()->currentPlatId(), m_dialogId, qint64(anchor), count, m_type, newer);
    // Each raw record is taken over by a unique_ptr, so records the callback does not move out are
    // deleted with the page.
    for (CWQModelUserMessage* record : records)
        page.emplace_back(record);
    return page;
}

void CWQGroupMediaPager::loadNewerItems(int count, quint64 anchor, bool askServer)
{
    Page page = read(anchor, count, true);
    CWQGroupServices* services = CWQGroupServices::instance();
    if (!page.empty()) {
        m_newest = page.front()->serverId;
        if (m_oldest == 0)
            m_oldest = page.back()->serverId;
        if (showNewer)
            showNewer(page);
        return;
    }
    CWQModuleReqUserMessage* module = services->userMessage();
    if (!askServer || !module)
        return;
    m_waiting = true;
    // With no message known there is no point to ask forward from, so the history is requested
    // instead.
    if (anchor == 0)
        module->queryMediaHistory(services->currentPlatId(), m_dialogId, m_type, 0, kPageSize);
    else
        module->queryMediaNew(services->currentPlatId(), m_dialogId, m_type, anchor, kPageSize);
}

void CWQGroupMediaPager::loadOlderItems(int count, quint64 anchor, bool askServer)
{
    Page page = read(anchor, count, false);
    CWQGroupServices* services = CWQGroupServices::instance();
    if (!page.empty()) {
        m_oldest = page.back()->serverId;
        if (m_newest == 0)
            m_newest = page.front()->serverId;
        if (showOlder)
            showOlder(page);
        return;
    }
    CWQModuleReqUserMessage* module = services->userMessage();
    if (!askServer || !module)
        return;
    m_waiting = true;
    module->queryMediaHistory(services->currentPlatId(), m_dialogId, m_type, anchor, kPageSize);
}

void CWQGroupMediaPager::onScrollBarMove(int value, int minimum, int maximum)
{
    // In a list too short to scroll, minimum and maximum are equal and both tests can hold. Older
    // items go first; if that sends a request, m_waiting stops the second.
    if (value == maximum && m_hasMore && !m_waiting)
        loadOlderItems(kPageSize, m_oldest, true);
    if (value == minimum && !m_waiting)
        loadNewerItems(kPageSize, m_newest, true);
}

void CWQGroupMediaPager::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    if (type != WQNR::NOTIFY_REFRESH_MEDIA_NEW && type != WQNR::NOTIFY_REFRESH_MEDIA_HISTORY)
        return;
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || retData.isEmpty()
        || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId
        || retData.value(QStringLiteral("type")).toString() != m_type)
        return;
    // A failed answer ends the wait as well, so that the next scroll may ask again.
    m_waiting = false;
    if (statCode != 0)
        return;
    const int count = retData.value(QStringLiteral("count")).toInt();
    if (type == WQNR::NOTIFY_REFRESH_MEDIA_NEW) {
        loadNewerItems(count, m_newest, false);
    } else {
        loadOlderItems(count, m_oldest, false);
        // A full page suggests there is more: 25 keeps the bottom of the list asking, 10 ends it.
        m_hasMore = count >= kPageSize;
    }
}
