/*
 * Answers the conversation list's calls from an in-memory map of rows, so a test can drive the
 * list without the real modules. A request for rows ends in a notification emitted before the call
 * returns, with each row wrapped as a counted handle that holds its own copy. Commands leave a
 * short text such as "top:Qun-7" in one log, in call order, and a few of them change the map as
 * well. A test fills the map, installs the object as the list's services, and then checks the log
 * or announces changes through the same hub.
 */
#pragma once

#include "chat/CWQChatListServices.h"

#include "core/CWQCommon.h"
#include "core/CWQNotifyCenter.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQVariantRef.h"
#include "records/ConversationRecords.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace ChatListTest {

// currentUPlatId() reports this id and receive() notifies under it; a test that emits its own
// notification for the list passes the same value.
constexpr quint64 kPlat = 7001;

// A conversation row as the list module hands it out: shared by reference count.
class RowRef : public CWQModelChatItem, public CWQModelRef {
public:
    // Copies the row, so a handle already given out keeps its old values when FakeServices::rows
    // changes; the new values travel with the next answer.
    explicit RowRef(const CWQModelChatItem& row)
        : CWQModelChatItem(row)
    {
    }
};

inline QVariant handle(const CWQModelChatItem& row)
{
    // No pointer to the new RowRef is kept here, so its lifetime rests on the reference count
    // alone.
    return QVariant::fromValue(CWQVariantRef(new RowRef(row)));
}

// A higher lastTime puts the row nearer the top. topFlag and unReadCount are left at the record's
// defaults, so a test that needs a pinned or unread row sets them afterwards.
inline CWQModelChatItem row(const QString& id, const QString& name, quint64 lastTime, int dialogType = 2)
{
    CWQModelChatItem item;
    item.dialogId = id;
    item.name = name;
    // sorted() filters on searchName and not on name, so a test that renames a row has to update
    // both.
    item.searchName = CWQCommon::toPinyin(name);
    item.lastTime = lastTime;
    // The cast narrows to eight bits: only values from -128 to 127 pass unchanged.
    item.dialogType = qint8(dialogType);
    item.lastChat = QStringLiteral("hello from ") + name;
    item.sendingState = 0;
    item.shouldShowDraft = 0;
    item.forbidSmsDown = 0;
    item.isGroupInvite = 0;
    item.hasNoticeReply = 0;
    return item;
}

// The modules and the controller as the list sees them, over rows kept here: a request for
// rows is answered at once through the notification hub, the way the module answers.
class FakeServices : public CWQChatListServices {
public:
    // Keyed by dialogId, which has to match the dialogId inside the row, because lookups use the
    // key while the list receives the row.
    QMap<QString, CWQModelChatItem> rows;
    // Oldest call first. Nothing here empties it, so a test that checks a later step clears it or
    // looks at its end.
    QStringList calls;
    // Counts only while realBoxes is false. Set to false, it drops the callback of question(), as
    // if the user had declined.
    bool confirmAnswer = true;
    bool realBoxes = false;
    QStringList boxes;
    // Guarded, so mainWindow() gives null once the test's window is destroyed.
    QPointer<QWidget> window;
    QString loginName;
    // Reported apart from loginName, so a test can also play a name that is found but empty.
    bool hasLoginName = false;

    QString startupId;

    quint64 currentUPlatId() override { return kPlat; }
    QString startupDialogId() override { return startupId; }
    QString currentUserUniId() override { return QStringLiteral("me@a.vk"); }
    QString orgName = QStringLiteral("Vokara Test Org");
    QString currentOrgName() override { return orgName; }

    // Pinned first, newest first, as the module sorts.
    QVariantList sorted(const QString& key) const
    {
        // An empty key lets every row through. Otherwise the match is case-sensitive against
        // searchName, so the key needs the same letter case as the converted name.
        QList<CWQModelChatItem> list;
        for (const CWQModelChatItem& item : rows)
            if (key.isEmpty() || item.searchName.contains(key))
                list.append(item);
        // Rows with flag/time 0/300, 1/100 and 0/200 come out as 1/100, 0/300, 0/200. Rows equal
        // in both keep their dialogId order, since the map iterates by key and the sort is stable.
        std::stable_sort(list.begin(), list.end(), [](const CWQModelChatItem& a, const CWQModelChatItem& b) {
            return a.topFlag != b.topFlag ? a.topFlag > b.topFlag : a.lastTime > b.lastTime;
        });
        QVariantList handles;
        for (const CWQModelChatItem& item : list)
            handles.append(handle(item));
        return handles;
    }
    void getSortedChatItems(
        quint64 uPlatId, const QString& key, bool forwardUsage, const QVariantMap& ret) override
    {
        // Starting from the caller's map returns its own entries with the answer; only "items" and
        // "forwardUsage" are replaced if they were present.
        QVariantMap data = ret;
        data.insert(QStringLiteral("items"), sorted(key));
        data.insert(QStringLiteral("forwardUsage"), forwardUsage);
        // Directly connected receivers run inside this call, so the asker has to be ready for the
        // rows before getSortedChatItems() returns.
        emit CWQNotifyCenter::instance()->notifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0, QString(), data);
    }
    void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret) override
    {
        // An unknown id gets no notification at all, not an empty one.
        if (!rows.contains(dialogId))
            return;
        // The caller's ret comes back unchanged as "type", which lets it match the answer to its
        // request.
        emit CWQNotifyCenter::instance()->notifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM, 0,
            dialogId,
            { { QStringLiteral("item"), handle(rows.value(dialogId)) }, { QStringLiteral("type"), ret } });
    }
    void markDialogBeenRead(quint64, const QString& dialogId, qint64) override
    {
        calls << QStringLiteral("read:") + dialogId;
        // The id has to be in rows already, because operator[] adds a default row for a missing
        // key.
        rows[dialogId].unReadCount = 0;
    }
    void addTopDialog(quint64, const QString& dialogId) override
    {
        // Only logged: topFlag in rows stays as it was. A test that wants the row to move changes
        // the flag itself and notifies the list.
        calls << QStringLiteral("top:") + dialogId;
    }
    void deleteTopDialog(quint64, const QString& dialogId) override
    {
        calls << QStringLiteral("untop:") + dialogId;
    }
    void queryUserDialog(quint64, const QStringList& ids) override
    {
        calls << QStringLiteral("who:") + ids.join(',');
    }
    void queryGongHaoAccountUI(quint64, const QString& id) override { calls << QStringLiteral("menu:") + id; }
    void sendGongHaoAccountClickEvent(
        quint64, const QString& account, const QString&, const QString& key) override
    {
        calls << QStringLiteral("click:%1:%2").arg(account, key);
    }
    void querySpokespersonByUserUniIds(quint64, const QStringList& ids, bool) override
    {
        calls << QStringLiteral("spokesperson:") + ids.join(',');
    }
    void recountPlatUnread(quint64 uPlatId) override { calls << QStringLiteral("recount:%1").arg(uPlatId); }
    void syncAllModules(quint64) override { calls << QStringLiteral("sync"); }
    void removeConversation(quint64, const QString& dialogId) override
    {
        calls << QStringLiteral("remove:") + dialogId;
        // Dropping the row as well makes isKnownDialog() and the next sorted answer agree with the
        // removal. An absent id leaves the map as it is.
        rows.remove(dialogId);
    }
    void updateDialogTopFlag(quint64, const QString& dialogId, int flag) override
    {
        // Logged without touching the row's topFlag, like the two pin calls above.
        calls << QStringLiteral("localtop:%1:%2").arg(dialogId).arg(flag);
    }
    void markInvitationsRead(quint64) override { calls << QStringLiteral("invitations"); }
    quint64 sendMessage(quint64, CWQModelUserMessage* message, int type) override
    {
        calls << QStringLiteral("send:%1:%2:%3:%4")
                     .arg(message->dialogId)
                     .arg(type)
                     .arg(message->message)
                     .arg(message->direction);
        // The message belongs to this call, so it is logged first and then freed; the caller must
        // not use it afterwards.
        delete message;
        // Each send gets the same id, so a test tells messages apart by the log and not by the id.
        return 42;
    }
    void addChatItem(
        quint64, const QString& dialogId, int dialogType, const QString& name, const QString&) override
    {
        calls << QStringLiteral("store:%1").arg(dialogId);
        // With lastTime 1 the new row sorts below later rows of the same topFlag, however recently
        // it was added. An existing row under the same id is replaced.
        rows.insert(dialogId, row(dialogId, name, 1, dialogType));
    }
    QVariantMap favoriteInfo(quint64 favId) override
    {
        return { { QStringLiteral("content"), QStringLiteral("favourite %1").arg(favId) },
            { QStringLiteral("contentType"), 0 } };
    }
    CWQModelNoticDetail* notice(quint64, const QString&) override { return nullptr; }
    // Handed out on each call to mayOpenPersonalChat(), also when mayOpen is true, so the two are
    // set independently.
    QString refusal;
    bool mayOpen = true;
    bool mayOpenPersonalChat(quint64, const QString&, QString* why) override
    {
        *why = refusal;
        return mayOpen;
    }
    bool isKnownDialog(quint64, const QString& dialogId) override { return rows.contains(dialogId); }
    bool groupExists(quint64, const QString& dialogId) override { return rows.contains(dialogId); }
    QString spokespersonLoginName(quint64, const QString&, bool* found) override
    {
        *found = hasLoginName;
        return loginName;
    }
    QWidget* mainWindow() override { return window; }
    void startUnreadBlink(const QString& name, const QString&, const QString&, bool) override
    {
        calls << QStringLiteral("blink:") + name;
    }
    void stopUnreadBlink() override { calls << QStringLiteral("noblink"); }
    void soundNotify() override { calls << QStringLiteral("sound"); }
    void flashMainWindow() override { calls << QStringLiteral("flash"); }
    void setPlatUnreadCount(quint64, int count) override { calls << QStringLiteral("total:%1").arg(count); }
    int otherPlatUnread() override { return 0; }
    int platforms = 1;
    int realPlatformCount() override { return platforms; }
    void openWebPage(quint64, int flag, const QString& url) override
    {
        calls << QStringLiteral("web:%1:%2").arg(flag).arg(url);
    }
    void openFeedback() override { calls << QStringLiteral("feedback"); }
    void showMessageBox(const QString& text) override { boxes << text; }
    // Answered at once with confirmAnswer; with realBoxes the client's own box opens.
    void question(const QString& text, const QObject* context, std::function<void()> confirmed) override
    {
        // The text is logged whichever way the box is answered. On the immediate path confirmed
        // runs before question() returns, so context is not needed to guard it.
        boxes << text;
        if (realBoxes)
            CWQChatListServices::question(text, context, std::move(confirmed));
        else if (confirmAnswer)
            confirmed();
    }

    // A pushed message as the message module announces it: stored, then notified.
    void receive(const QString& dialogId, quint64 time, int mute = 0)
    {
        // The row changes before the notification goes out, so a list that asks for it in response
        // reads the new values: an unread count of 2 is already 3. The dialog id travels in the
        // data map, while the string argument stays empty.
        CWQModelChatItem& item = rows[dialogId];
        item.lastTime = time;
        item.unReadCount += 1;
        item.lastChat = QStringLiteral("new message");
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_USERMESSAGE_RECV, 0, QString(),
            { { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("mute"), mute },
                { QStringLiteral("beenRead"), 0 } });
    }
};

} // namespace ChatListTest
