/*
 * Builds the conversation list and its single rows for the views, and sends the requests for
 * pinned and read dialogs. List and row queries are queued on the platform's database thread;
 * there sortedChatItemsTask or chatItemTask reads stored rows, has fillItem complete them from
 * messages, groups and notices, and sends them out as counted handles. Rows without a name are
 * delivered first and then asked for with queryUserDialog. The list prepares sets of dialogs with
 * drafts or unread messages to save queries per row; a single row goes without them.
 */
#include "modules/CWQModuleReqChatList.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/ChatListPackets.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelUserMessage.h"
#include "records/NoticeRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQDBUIThread.h"
#include "store/CWQNoticeDB.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

void CWQModuleReqChatList::createDB()
{
    createTable<CWQChatListDB>();
}

CWQPtclBase* CWQModuleReqChatList::createNotifyPacket(int ptclType)
{
    return ptclType == PTCL_NOTIFY_DIALOG_BEEN_READ ? new CWQPtclNotifyDialogBeenRead : nullptr;
}

// The counted reference takes over the item, which lives as long as some handle does, so nobody
// may delete it directly.
QVariant CWQModuleReqChatList::itemHandle(CWQChatItemRef* item)
{
    return QVariant::fromValue(CWQVariantRef(item));
}

// The pointer is borrowed from the handle and must not be used once the last handle to the item is
// gone.
const CWQModelChatItem* CWQModuleReqChatList::itemFromHandle(const QVariant& handle)
{
    return handle.value<CWQVariantRef>().as<CWQModelChatItem>();
}

void CWQModuleReqChatList::sync(quint64 uPlatId, int type)
{
    if (type != SyncAll && type != SyncTopDialogs)
        return;
    auto* packet = new CWQPtclSyncTopDialog;
    // The watermark is only read here, never moved by the asking, so a synchronisation that gets
    // no answer can be repeated from the same point.
    if (CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId))
        packet->lastSynchTime = settings->syncTopDlgTime();
    sendToPlatform(uPlatId, packet);
}

// Only asks the server; nothing is stored here. The result is 0 in every case, so it says nothing
// about whether the request went out.
int CWQModuleReqChatList::addTopDialog(quint64 uPlatId, const QString& dialogId)
{
    auto* packet = new CWQPtclAddTopDialog;
    packet->dialogId = dialogId;
    sendToPlatform(uPlatId, packet);
    return 0;
}

int CWQModuleReqChatList::deleteTopDialog(quint64 uPlatId, const QString& dialogId)
{
    auto* packet = new CWQPtclDeleteTopDialog;
    packet->dialogId = dialogId;
    sendToPlatform(uPlatId, packet);
    return 0;
}

void CWQModuleReqChatList::queryUserDialog(quint64 uPlatId, const QStringList& listDialogId)
{
    auto* packet = new CWQPtclQueryUserDialog;
    packet->listDialogId = listDialogId;
    sendToPlatform(uPlatId, packet);
}

// With sysnc the store write and the sending are done before this returns, on the caller's thread.
// Otherwise they run on the global thread pool, which gets its own copies of the arguments, so the
// caller's strings may go away. Platform 0 is ignored.
void CWQModuleReqChatList::markDialogBeenRead(
    quint64 uPlatId, const QString& dialogId, qint64 lastReadMessageId, bool sysnc)
{
    if (uPlatId == 0)
        return;
    if (sysnc)
        markReadTask(uPlatId, dialogId, lastReadMessageId);
    else
        QtConcurrent::run(&CWQModuleReqChatList::markReadTask, uPlatId, dialogId, lastReadMessageId);
}

void CWQModuleReqChatList::markReadTask(quint64 uPlatId, QString dialogId, qint64 lastReadMessageId)
{
    // 0 stands for "all read": the id of the dialog's last message by server id is used instead.
    // If that message has id 120, 120 is stored and sent; a dialog without messages keeps 0.
    if (lastReadMessageId == 0) {
        const std::unique_ptr<CWQModelUserMessage> last(
            CKLUserMessageDB::GetLastMsgOrderByServerId(uPlatId, dialogId));
        if (last)
            lastReadMessageId = last->serverId;
    }
    // Stored before sending, so the local read position moves even when the platform is not there
    // to take the request.
    CWQChatListDB::markDialogLastReadId(uPlatId, dialogId, lastReadMessageId);
    auto* packet = new CWQPtclMarkDialogBeenRead;
    packet->dialogId = dialogId;
    packet->lastReadMessageId = lastReadMessageId;
    sendToPlatform(uPlatId, packet);
}

// Returns at once; the result arrives as a notification that carries the entries of ret back to
// the views, with "items" and "forwardUsage" added or overwritten. Without a database thread for
// the platform no notification comes. The queued task holds a plain pointer to this module, which
// must outlive it.
void CWQModuleReqChatList::getSortedChatItems(
    quint64 uPlatId, const QString& searchText, bool forwardUsage, const QVariant& ret)
{
    CWQDBUIThread* queries = CWQBuilder::instance()->getDBUIThread(uPlatId);
    if (!queries)
        return;
    queries->addTask(
        &CWQModuleReqChatList::sortedChatItemsTask, this, uPlatId, searchText, forwardUsage, ret.toMap());
}

// The key holds both ret and the dialog id, so requests for one dialog that differ in ret are kept
// apart: ret 1 and 2 for dialog d give "chatItem/1/d" and "chatItem/2/d". The notification returns
// ret as "type".
void CWQModuleReqChatList::getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret)
{
    CWQDBUIThread* queries = CWQBuilder::instance()->getDBUIThread(uPlatId);
    if (!queries)
        return;
    // Messages of one conversation arriving together need its row read once.
    queries->addKeyedTask(QStringLiteral("chatItem/%1/%2").arg(ret).arg(dialogId),
        &CWQModuleReqChatList::chatItemTask, this, uPlatId, dialogId, ret);
}

// Without settings the result is 0, and fillItem then takes no message with a normal send time for
// one left over from an earlier run.
qint64 CWQModuleReqChatList::platformStartTime(quint64 uPlatId)
{
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    return settings ? settings->createdAt() : 0;
}

void CWQModuleReqChatList::sortedChatItemsTask(
    CWQModuleReqChatList* module, quint64 uPlatId, QString searchText, bool forwardUsage, QVariantMap ret)
{
    QElapsedTimer timer;
    timer.start();
    if (!module || !module->getDB())
        return;
    // Until the messages have been synchronised once, unread numbers are not counted: fillItem
    // leaves the stored ones as they are.
    const bool msgSynced = CWQBuilder::instance()->getSyncUserMsgTime(uPlatId) != 0;
    const qint64 startTime = platformStartTime(uPlatId);
    QList<CWQModelChatItem*> rows = CWQChatListDB::getChatItem(uPlatId, searchText, forwardUsage);
    if (!searchText.isEmpty())
        addInitialsMatches(uPlatId, searchText, forwardUsage, rows);
    qCDebug(vkModules) << "Time resp getItems item:" << timer.elapsed();

    // Read after the rows: a message stored in between is listed with its row, or its own
    // notification has the row read again after this list.
    const ListHints hints { CKLUserMessageDB::dialogsWithDraft(uPlatId),
        msgSynced ? CKLUserMessageDB::dialogsWithUnread(uPlatId) : QSet<QString>() };

    // The table hands out plain rows; the views get counted copies of the kept ones.
    QList<CWQChatItemRef*> items;
    QStringList nameless;
    for (int i = rows.size() - 1; i >= 0; --i) {
        auto* item = new CWQChatItemRef;
        // Assigns only the row part of the item, so the reference count in the derived class stays
        // untouched. The plain row is freed right after; the backward walk does not matter, as the
        // items are sorted below.
        static_cast<CWQModelChatItem&>(*item) = *rows.at(i);
        delete rows.at(i);
        if (!fillItem(item, uPlatId, msgSynced, startTime, ListMode, &hints)) {
            // The item has no handle yet; this temporary one takes it over and frees it at the end
            // of the block.
            CWQVariantRef drop(item);
            continue;
        }
        if (item->name.isEmpty())
            nameless.append(item->dialogId);
        items.append(item);
    }
    qCDebug(vkModules) << "Time resp getItems:" << timer.elapsed();
    // Pinned rows come first, then the newest: topFlag 1 with time 10 stands before topFlag 0 with
    // time 99. Rows equal in both may come in any order, as std::sort is not stable.
    std::sort(items.begin(), items.end(), [](const CWQChatItemRef* a, const CWQChatItemRef* b) {
        if (a->topFlag != b->topFlag)
            return a->topFlag > b->topFlag;
        return a->lastTime > b->lastTime;
    });
    QVariantList handles;
    for (CWQChatItemRef* item : qAsConst(items))
        handles.append(itemHandle(item));
    ret.insert(QStringLiteral("items"), handles);
    ret.insert(QStringLiteral("forwardUsage"), forwardUsage);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0, QString(), ret);
    // Asked for only after the list is out, so the views need not wait for the server to see the
    // rows.
    if (!nameless.isEmpty())
        module->queryUserDialog(uPlatId, nameless);
    qCDebug(vkModules) << "Time resp getItems end:" << timer.elapsed();
}

// Same steps as the list for one row, but without hints, so fillItem queries unread count and
// draft directly. A dialog without a stored row sends no notification.
void CWQModuleReqChatList::chatItemTask(
    CWQModuleReqChatList* module, quint64 uPlatId, QString dialogId, int ret)
{
    if (!module || !module->getDB())
        return;
    const std::unique_ptr<CWQModelChatItem> row(CWQChatListDB::getChatItemByDialogId(uPlatId, dialogId));
    if (!row)
        return;
    auto* item = new CWQChatItemRef;
    static_cast<CWQModelChatItem&>(*item) = *row;
    // What the list leaves out (a group the user is not in) is no row here either: it could not
    // be opened, and each message or synchronisation naming it would bring it back.
    if (!fillItem(item, uPlatId, CWQBuilder::instance()->getSyncUserMsgTime(uPlatId) != 0,
            platformStartTime(uPlatId), SingleMode)) {
        CWQVariantRef drop(item);
        return;
    }
    // Noted before the handle is made, since from then on the item belongs to the counted
    // references shared with the views.
    const bool nameless = item->name.isEmpty();
    QVariantMap map;
    map.insert(QStringLiteral("item"), itemHandle(item));
    map.insert(QStringLiteral("type"), ret);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM, 0, dialogId, map);
    if (nameless)
        module->queryUserDialog(uPlatId, QStringList { dialogId });
}

// The notice row takes its text and time from the latest notice and keeps the stored ones if there
// is none. Unread notices win over unread replies: with 3 notices the count is 3 and replies are
// not looked up. With no notices and 2 replies hasNoticeReply is set, and the count is 0 in the
// list but 2 in the single row.
void CWQModuleReqChatList::fillNoticeItem(CWQModelChatItem* item, quint64 uPlatId, FillMode mode)
{
    const std::unique_ptr<CWQModelNoticDetail> latest(CWQNoticeDB::getLatestNotice(uPlatId));
    if (latest && latest->noticeEntity) {
        const CWQModelNoticeEntity& notice = *latest->noticeEntity;
        const QString creator = latest->creatorMember ? latest->creatorMember->name : QString();
        // Both values go in with one arg call, so a place marker inside a creator's name or a
        // title is not replaced by the other value.
        item->lastChat = QStringLiteral("%1:%2").arg(
            creator, CWQUtil::getMessageTypeText(notice.title, notice.content, notice.resourceMimeType));
        item->lastTime = quint64(notice.sortedTime);
    }
    item->unReadCount = quint32(CWQNoticeDB::getNoticeChatUnread(uPlatId));
    if (item->unReadCount != 0)
        return;
    const int replies = CWQNoticeDB::getNoticeUnreadReplyCount(uPlatId);
    item->hasNoticeReply = replies != 0;
    // The list shows a marker for unread replies, the single row their number.
    item->unReadCount = mode == ListMode ? 0 : quint32(replies);
}

// Completes a stored row in place. False means the row is not to be shown, because the platform's
// database is gone or the user is not in the group, and the caller must then drop the item. hints
// may be null, which makes each row query for itself.
bool CWQModuleReqChatList::fillItem(CWQModelChatItem* item, quint64 uPlatId, bool msgSynced, qint64 startTime,
    FillMode mode, const ListHints* hints)
{
    if (item->dialogType == WQ::WQDILAOG_TYPE_NOTICE) {
        fillNoticeItem(item, uPlatId, mode);
        return true;
    }
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    const bool group = item->dialogType == WQ::WQDILAOG_TYPE_CONVGROUP;
    // Read before the database lock: the directory's lock is never taken inside it.
    const QString self = group ? CWQBuilder::instance()->getUserUniId(uPlatId) : QString();
    // Declared outside the locked block because the values read in it are used after the lock is
    // released.
    QString myName;
    QString creatorName;
    std::unique_ptr<CWQModelUserMessage> last;
    std::unique_ptr<CWQModelUserMessage> draft;
    {
        // One lock for every read of the row, so no message of the dialog lands in between.
        QMutexLocker lock(&context->mutex);
        if (group) {
            const std::unique_ptr<CKLModelConvGroupMember> member(
                CKLConvGroupDB::getMemberByUserUniId_unsafe(context.get(), self, item->dialogId));
            // Not a member: the conversation cannot be opened and is not shown.
            if (!member)
                return false;
            item->forbidSmsDown = member->forbidSmsDown != 0;
            item->isGroupInvite = member->status == WQ::MEMBER_STATUS_INVITATION;
            myName = member->name;
            if (item->isGroupInvite)
                creatorName = CKLConvGroupDB::getCreatorName_unsafe(context.get(), item->dialogId);
        }
        // With hints, a dialog missing from withUnread gets 0 without a query. Before the first
        // message synchronisation the stored count stays.
        if (msgSynced && !item->dialogId.isEmpty()) {
            item->unReadCount = !hints || hints->withUnread.contains(item->dialogId)
                ? quint32(CKLUserMessageDB::getUserChatUnread_unsafe(
                    context->database, item->dialogId, item->lastReadChatSeverId))
                : 0;
        }
        last.reset(CKLUserMessageDB::getLastMsgOrderBySendTime_unsafe(item->dialogId, context->database));
        if (!hints || hints->withDraft.contains(item->dialogId))
            draft.reset(CKLUserMessageDB::getDraftMsg_unsafe(item->dialogId, context->database));
    }
    item->noticeType = 0;
    // Runs after the locked block and after the count is set, since mentionType uses that count to
    // bound the messages it reads. Invitations and fully read groups are skipped.
    if (group && !item->isGroupInvite && item->unReadCount != 0)
        item->noticeType = qint8(mentionType(uPlatId, *item, myName));

    // A draft supplies the text, type and state shown, ahead of the last message. With neither,
    // the stored values stay.
    const CWQModelUserMessage* shown = draft ? draft.get() : last.get();
    if (shown) {
        item->msgId = quint64(shown->id);
        item->lastChat = shown->cache.isEmpty() ? shown->message : shown->cache;
        item->contentType = quint8(shown->contentType);
        item->mimeType = shown->mimeType;
        item->extraContent = shown->extraContent;
        item->attachmentResId = shown->attachmentResId;
        item->sendingState = shown->sendingState;
        item->shouldShowDraft = draft != nullptr;
    }
    if (last) {
        // Time and server id come from the last message even when a draft is shown, so writing a
        // draft does not move the row in the sorted list.
        item->lastTime = quint64(last->sendTime);
        item->lastServerId = last->serverId;
        // Still sending from an earlier run: that send will never be answered.
        if (!draft && last->sendingState == WQ::MESSAGE_SEND_STATE_SENDING && last->sendTime < startTime)
            item->sendingState = WQ::MESSAGE_SEND_STATE_FAILED;
    } else if (group) {
        // A group without messages is sorted by its creation time; other dialogs without messages
        // keep the stored time.
        item->lastTime = quint64(CKLConvGroupDB::GetConvGroupCreateTime(uPlatId, item->dialogId));
    }
    // Must follow the message part above, whose text it replaces with the invitation line. An
    // untranslated text falls back to the English key.
    if (item->isGroupInvite) {
        const QString invite = QStringLiteral("Invite join group");
        QString text = CWQCommon::getMapString(*CWQCommon::supplementMap(), invite);
        item->lastChat = creatorName + (text.isEmpty() ? invite : text);
    }
    return true;
}

// Takes the first letter of each character's pinyin, so syllables "zhang" and "wei" give "zw".
// Characters without a conversion are left out.
QString CWQModuleReqChatList::pinyinInitials(const QString& name)
{
    QString initials;
    for (const QChar ch : name) {
        const QString syllable = CWQCommon::toPinyin(QString(ch));
        if (!syllable.isEmpty())
            initials.append(syllable.at(0));
    }
    return initials;
}

void CWQModuleReqChatList::addInitialsMatches(
    quint64 uPlatId, const QString& searchText, bool forwardUsage, QList<CWQModelChatItem*>& rows)
{
    // The stored search name holds the full pinyin only; initials are matched on the names.
    QSet<QString> found;
    for (const CWQModelChatItem* row : qAsConst(rows))
        found.insert(row->dialogId);
    // The empty search text fetches the rows unfiltered. Each one is either moved into rows, which
    // then owns it, or deleted here; those already found are deleted so no dialog is listed twice.
    // The search text may match anywhere in the initials, so "w" finds "zw".
    for (CWQModelChatItem* row : CWQChatListDB::getChatItem(uPlatId, QString(), forwardUsage)) {
        if (!found.contains(row->dialogId)
            && pinyinInitials(row->name).contains(searchText, Qt::CaseInsensitive))
            rows.append(row);
        else
            delete row;
    }
}

// The pattern counts only if the text ends after it or a space or punctuation mark follows: "@Ann"
// is held by "@Ann, hello" but not by "@Anna", which names somebody else.
bool CWQModuleReqChatList::holdsAsWord(const QString& text, const QString& pattern)
{
    const int at = text.indexOf(pattern);
    if (at < 0)
        return false;
    const int after = at + pattern.size();
    if (after >= text.size())
        return true;
    const QChar next = text.at(after);
    return next.isSpace() || next.isPunct();
}

// Goes through the unread texts and returns at the first one that names the user. Within one text
// a mention is tested before a reply, so a text holding both counts as a mention.
int CWQModuleReqChatList::mentionType(quint64 uPlatId, const CWQModelChatItem& item, const QString& myName)
{
    const QStringList texts = CKLUserMessageDB::getMessageList(
        uPlatId, item.dialogId, item.lastReadChatSeverId, int(item.unReadCount));
    // An empty name would reduce the pattern to a bare "@", which could match texts meant for
    // nobody in particular.
    if (texts.isEmpty() || myName.isEmpty())
        return 0;
    const QString at = QStringLiteral("@") + myName;
    QString replyKey = CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("[Reply]"));
    if (replyKey.isEmpty())
        replyKey = QStringLiteral("[Reply]");
    // A reply is recognised by its tag, a line break and the user's name, as in "[Reply]" followed
    // by "Ann" on the next line. The tag is looked up in translation first, with the English form
    // as fallback.
    const QString reply = replyKey + QLatin1Char('\n') + myName;
    for (const QString& text : texts) {
        if (holdsAsWord(text, at))
            return WQ::NOTICETYPE_ATME;
        if (holdsAsWord(text, reply))
            return WQ::NOTICETYPE_REPLY;
    }
    return 0;
}
