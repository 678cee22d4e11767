#include "store/CWQChatListDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "core/WQ.h"
#include "records/ConversationRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQNoticeDB.h"

#include <memory>

int CWQChatListDB::computePlatUnread(quint64 uPlatId)
{
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    int sum = 0;
    for (CWQModelChatItem* raw : getChatItem(uPlatId, QString(), false)) {
        const std::unique_ptr<CWQModelChatItem> item(raw);
        if (item->dialogType == WQ::WQDILAOG_TYPE_NOTICE) {
            // The notice entry counts unread notices, whatever its own read mark.
            sum += CWQNoticeDB::getNoticeChatUnread(uPlatId);
            continue;
        }
        // A group counts only with the user's own member row, not after the user left or muted it.
        if (item->dialogType == WQ::WQDILAOG_TYPE_CONVGROUP
            && !CKLConvGroupDB::countsForUnread(uPlatId, self, item->dialogId))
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
        uPlatId, CWQRunFunctionTask([=] { notifyPlatUnread(table, uPlatId, 0, 0, 0); }));
}
