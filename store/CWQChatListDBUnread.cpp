#include "store/CWQChatListDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/ConversationRecords.h"
#include "store/CKLUserMessageDB.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

QMutex g_sourcesMutex;

CWQChatListDB::UnreadSources& sources()
{
    static CWQChatListDB::UnreadSources instance;
    return instance;
}

CWQChatListDB::UnreadSources currentSources()
{
    QMutexLocker lock(&g_sourcesMutex);
    return sources();
}

} // namespace

void CWQChatListDB::setUnreadSources(const UnreadSources& unreadSources)
{
    QMutexLocker lock(&g_sourcesMutex);
    sources() = unreadSources;
}

int CWQChatListDB::computePlatUnread(quint64 uPlatId)
{
    const UnreadSources from = currentSources();
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    int sum = 0;
    for (CWQModelChatItem* raw : getChatItem(uPlatId, QString(), false)) {
        const std::unique_ptr<CWQModelChatItem> item(raw);
        if (item->dialogType == -3) {
            // The notice entry counts unread notices, whatever its own read mark.
            sum += from.noticeUnread ? from.noticeUnread(uPlatId) : 0;
            continue;
        }
        // A group counts only with the user's own member row, and not when the user muted it.
        if (item->dialogType == 0 && !(from.groupCounts && from.groupCounts(uPlatId, self, item->dialogId)))
            continue;
        sum += CKLUserMessageDB::getUserChatUnread(uPlatId, item->dialogId, item->lastReadChatSeverId);
    }
    return sum;
}

void CWQChatListDB::notifyPlatUnread(CWQChatListDB*, quint64 uPlatId, int, int, int)
{
    const int sum = computePlatUnread(uPlatId);
    CWQPlatformDirectory::instance()->setPlatUnreadCount(uPlatId, sum);
    QVariantMap data;
    data.insert(QStringLiteral("count"), sum);
    emit CWQNotifyCenter::instance()->notifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_PLATUNREAD, 0, QString(), data);
}

void CWQChatListDB::getPlatUnreadAsync(CWQChatListDB* table, quint64 uPlatId)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(
        uPlatId, makeStoredCall5(&CWQChatListDB::notifyPlatUnread, table, uPlatId, 0, 0, 0));
}
