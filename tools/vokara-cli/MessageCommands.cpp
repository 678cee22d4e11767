// Message, file and conversation-list commands, driven as the chat pane and the conversation
// tab drive the modules: a text is stored and sent at once; a picture or file is uploaded
// first and its message sent when the upload has ended (or deleted when it failed).
//
// Commands: send {"to","text"} | send-file {"to","path"} (pictures by their type) |
//           send-voice {"to","path"} (an AMR clip, sent as a voice message) |
//           resend {"msgId"} | revoke {"msgId"} | download {"resId"[,"folder"]} |
//           chats [{"search"}] | history {"dialogId"[,"count"]} | read {"dialogId"} |
//           stored {"msgId"} (the stored row, as its map under "msg")
// Events:   {"event":"upload-failed","resId","msgId"}
// Like the conversation tab, it lists an account's conversations when its store is loaded and
// then lets the sign-in synchronisation start.
// Messages and conversation rows in notifications are printed as their maps (with "msgId").
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"
#include "tools/vokara-cli/CliCommandRegistry.h"
#include "tools/vokara-cli/CliSession.h"

#include <QHash>

#include <memory>

namespace {

// A message waiting for its attachment's upload.
struct PendingUpload {
    // Compared when the upload ends, so that the same resource id on another platform does not
    // release this message.
    quint64 uPlatId = 0;
    qint64 msgId = 0;
};
// Keyed by resource id because that is what the resource notification carries. sendAttachment()
// adds an entry, and onUploadEnded() takes it out on success and on failure.
QHash<QString, PendingUpload> g_uploads;

CWQBuilder* builder()
{
    return CWQBuilder::instance();
}

CWQModuleReqUserMessage* messages()
{
    return builder()->module<CWQModuleReqUserMessage>();
}

// The named value comes first, then the word at that position. Words are split at spaces, so for
// `send-file bob my file.png` position 1 is only "my"; such a path has to be given in the JSON
// form.
QString argText(const QVariantMap& command, const QString& key, int position)
{
    const QString named = command.value(key).toString();
    return named.isEmpty() ? command.value(QStringLiteral("args")).toStringList().value(position) : named;
}

quint64 platformOf(const QVariantMap& command)
{
    const quint64 given = CliSession::platIdArg(command);
    return given != 0 ? given : builder()->getCurrentUPlatId();
}

// For a text that goes out at once. sendAttachment() passes the same flags without SendNow,
// because its message has to wait for the upload.
constexpr int kSendAll = CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
    | CWQModuleReqUserMessage::KeepDraft;

// The prefix of the recipient decides the dialog type: "Qun-12" makes a group message, "12" a
// personal one. The comparison is case-sensitive, and the prefix stays part of the id. The new
// message is not freed here or by the callers, which hand it to sendMessage().
CWQModelUserMessage* outgoing(const QString& to, const QString& text)
{
    const int dialogType = to.startsWith(QLatin1String("Qun-")) ? WQ::WQDILAOG_TYPE_CONVGROUP : WQ::WQDILAOG_TYPE_PERSONAL;
    CWQModelUserMessage* message = CWQModelUserMessage::newOutgoingMessage(to, dialogType);
    message->message = text;
    return message;
}

void send(CliSession&, const QVariantMap& command)
{
    const QString to = argText(command, QStringLiteral("to"), 0);
    QString text = command.value(QStringLiteral("text")).toString();
    // In the word form all words after the recipient make up the text: `send Qun-1 hello there`
    // sends "hello there". Runs of spaces were lost when the line was split, so exact spacing
    // needs the JSON form.
    if (text.isEmpty())
        text = command.value(QStringLiteral("args")).toStringList().mid(1).join(QLatin1Char(' '));
    if (to.isEmpty() || text.isEmpty()) {
        CliSession::reply(command, false, { { QStringLiteral("error"), QStringLiteral("send needs to and text") } });
        return;
    }
    CWQModelUserMessage* message = outgoing(to, text);
    // Copied before the message is handed to sendMessage(), after which the pointer is not used
    // again.
    const QString transaction = message->clientRecordId;
    const qulonglong id = messages()->sendMessage(platformOf(command), message, kSendAll);
    // ok follows from the returned id alone, where 0 counts as failure. It does not say that the
    // message was delivered.
    CliSession::reply(command, id != 0,
        { { QStringLiteral("msgId"), CliSession::idText(id) }, { QStringLiteral("clientRecordId"), transaction } });
}

// A file, or a voice clip as a phone records it: an AMR file whose message has the "voice" type
// and no text, drawn as a clip to play.
void sendAttachment(const QVariantMap& command, bool voice)
{
    const quint64 uPlatId = platformOf(command);
    const QString to = argText(command, QStringLiteral("to"), 0);
    const QString path = argText(command, QStringLiteral("path"), 1);
    CWQModelResourceInfo resource;
    // Also fills in resource, whose id, name and type are used below. The recipient is tested
    // first, so the file is not looked at when there is nobody to send it to.
    if (to.isEmpty() || !CWQModuleReqResource::generateResInfo(path, resource)) {
        CliSession::reply(command, false, { { QStringLiteral("error"), QStringLiteral("no such file, or empty, or too big") } });
        return;
    }
    // Stored first, sent when the upload has ended.
    CWQModelUserMessage* message = outgoing(to, voice ? QString() : resource.fileName);
    message->attachmentResId = resource.resourceId;
    message->attachmentName = resource.fileName;
    message->mimeType = voice ? QStringLiteral("voice") : resource.mimeType;
    message->contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
    // Without SendNow the message is stored but does not go out. The returned id is what
    // onUploadEnded() later uses to find it again.
    const qint64 msgId = qint64(messages()->sendMessage(
        uPlatId, message, CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::KeepDraft));
    // Entered before the upload is started, so that even an upload that ends at once finds its
    // message.
    g_uploads.insert(resource.resourceId, { uPlatId, msgId });
    builder()->module<CWQModuleReqResource>()->postAnsyncResource(uPlatId, false, resource);
    // Answers when the upload has been started, not when it has ended. A later failure is reported
    // by the "upload-failed" event, which carries the same resId and msgId.
    CliSession::reply(command, msgId != 0,
        { { QStringLiteral("msgId"), CliSession::idText(quint64(msgId)) }, { QStringLiteral("resId"), resource.resourceId } });
}

void sendFile(CliSession&, const QVariantMap& command)
{
    sendAttachment(command, false);
}

void sendVoice(CliSession&, const QVariantMap& command)
{
    sendAttachment(command, true);
}

// The end of an upload: its message goes out, or is deleted with the reason printed.
void onUploadEnded(quint64 uPlatId, const QString& resId, int statCode, const QVariantMap& data)
{
    // Not every resource notification ends an upload. One without "reqTask", or with "reqKeep"
    // true, is passed over and leaves the entry waiting.
    if (!data.contains(QStringLiteral("reqTask")) || data.value(QStringLiteral("reqKeep")).toBool())
        return;
    // Resources that sendAttachment() did not start have no entry, and one reported for another
    // platform is not a match.
    const auto it = g_uploads.find(resId);
    if (it == g_uploads.end() || it->uPlatId != uPlatId)
        return;
    // Copied because erase() invalidates the iterator, and the message id is still needed on both
    // paths below.
    const PendingUpload upload = it.value();
    g_uploads.erase(it);
    if (statCode != 0) {
        // The row was stored before the upload began, so it is taken out again; otherwise a
        // message whose attachment never arrived would stay in the conversation.
        CKLUserMessageDB::removeMessageByMsgId(uPlatId, upload.msgId);
        CliSession::print({ { QStringLiteral("event"), QStringLiteral("upload-failed") }, { QStringLiteral("resId"), resId },
            { QStringLiteral("msgId"), CliSession::idText(quint64(upload.msgId)) } });
        return;
    }
    // Read from the store again, because the first object was handed to sendMessage(). If the row
    // has gone in the meantime the result is null and nothing is sent.
    if (CWQModelUserMessage* stored = CKLUserMessageDB::getMessageByMsgId(uPlatId, upload.msgId))
        messages()->sendInstantMessage(uPlatId, stored);
}

void resend(CliSession&, const QVariantMap& command)
{
    const quint64 msgId = argText(command, QStringLiteral("msgId"), 0).toULongLong();
    messages()->resendMessageById(platformOf(command), msgId);
    // ok only says that the id was a number other than 0. Text such as "abc" converts to 0 and is
    // answered with false.
    CliSession::reply(command, msgId != 0);
}

void revoke(CliSession&, const QVariantMap& command)
{
    const quint64 uPlatId = platformOf(command);
    const qint64 msgId = argText(command, QStringLiteral("msgId"), 0).toLongLong();
    // The caller owns the record that the store returns, so it is freed on each way out of this
    // function.
    const std::unique_ptr<CWQModelUserMessage> message(CKLUserMessageDB::getMessageByMsgId(uPlatId, msgId));
    // A message with serverId 0 has no id on the server to revoke by, so it is refused in the same
    // way as one that is not stored.
    if (!message || message->serverId == 0) {
        CliSession::reply(command, false, { { QStringLiteral("error"), QStringLiteral("no sent message with that id") } });
        return;
    }
    messages()->revokeMessage(uPlatId, message->dialogId, qulonglong(msgId), qulonglong(message->serverId), message->recordDomain);
    CliSession::reply(command, true);
}

void download(CliSession&, const QVariantMap& command)
{
    const QString resId = argText(command, QStringLiteral("resId"), 0);
    QString folder = argText(command, QStringLiteral("folder"), 1);
    // Without a folder the client's document path is used.
    if (folder.isEmpty())
        folder = CWQSettingsGlobal::instance()->getDocPath();
    builder()->module<CWQModuleReqResource>()->getResource(platformOf(command), resId, folder, false);
    // Sent without waiting for the transfer; ok only tells whether a resource id was given.
    CliSession::reply(command, !resId.isEmpty());
}

void chats(CliSession&, const QVariantMap& command)
{
    // The list is not in the reply but in a later notification, printed through itemMap(). The
    // empty map carries no "startup" mark, so the list asked for here does not start the
    // synchronisation.
    builder()->module<CWQModuleReqChatList>()->getSortedChatItems(
        platformOf(command), argText(command, QStringLiteral("search"), 0), false, QVariantMap());
    CliSession::reply(command, true);
}

void history(CliSession&, const QVariantMap& command)
{
    const QString dialogId = argText(command, QStringLiteral("dialogId"), 0);
    // Taken from the named key only: {"count":5} asks for 5 messages, and without the key it is
    // 20.
    const int count = command.contains(QStringLiteral("count")) ? command.value(QStringLiteral("count")).toInt() : 20;
    messages()->queryMessagesHistory(platformOf(command), dialogId, 0, count);
    // ok tells that a dialog id was given. The messages themselves come in a notification, under
    // "msgs".
    CliSession::reply(command, !dialogId.isEmpty());
}

void markRead(CliSession&, const QVariantMap& command)
{
    const QString dialogId = argText(command, QStringLiteral("dialogId"), 0);
    builder()->module<CWQModuleReqChatList>()->markDialogBeenRead(platformOf(command), dialogId, 0, true);
    // As in history(), ok reflects only that a dialog id was given.
    CliSession::reply(command, !dialogId.isEmpty());
}

QVariantMap messageMap(const QVariant& value)
{
    const CWQModelUserMessage message = CWQModuleReqUserMessage::messageFromValue(value);
    // The record's own map is the base; the inserts below add to it or replace entries that have
    // the same key.
    QVariantMap map = message.toMap();
    map.insert(QStringLiteral("message"), message.message); // readable, not Base64
    // Given as text because many JSON readers hold numbers as doubles, which are exact only up to
    // 2^53.
    map.insert(QStringLiteral("msgId"), CliSession::idText(quint64(message.id)));
    map.insert(QStringLiteral("sendingState"), int(message.sendingState));
    map.insert(QStringLiteral("syncAction"), int(message.syncAction));
    return map;
}

void stored(CliSession&, const QVariantMap& command)
{
    const qint64 msgId = argText(command, QStringLiteral("msgId"), 0).toLongLong();
    const std::unique_ptr<CWQModelUserMessage> message(
        CKLUserMessageDB::getMessageByMsgId(platformOf(command), msgId));
    if (!message) {
        CliSession::reply(
            command, false, { { QStringLiteral("error"), QStringLiteral("no message with that id") } });
        return;
    }
    // The record is wrapped as a notification value so that messageMap() can convert it. A stored
    // message is therefore printed in the same form as one that arrives in a notification.
    CliSession::reply(command, true,
        { { QStringLiteral("msg"), messageMap(CWQModuleReqUserMessage::messageValue(*message)) } });
}

QVariantMap itemMap(const QVariant& handle)
{
    const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle);
    // A handle that leads to no item gives an empty map. In a list it still takes its place, so
    // the printed list is as long as the original.
    if (!item)
        return QVariantMap();
    return { { QStringLiteral("dialogId"), item->dialogId }, { QStringLiteral("name"), item->name },
        { QStringLiteral("dialogType"), int(item->dialogType) }, { QStringLiteral("topFlag"), int(item->topFlag) },
        { QStringLiteral("unReadCount"), item->unReadCount }, { QStringLiteral("lastChat"), item->lastChat },
        { QStringLiteral("lastTime"), CliSession::idText(item->lastTime) },
        { QStringLiteral("sendingState"), int(item->sendingState) },
        { QStringLiteral("shouldShowDraft"), item->shouldShowDraft != 0 },
        { QStringLiteral("noticeType"), int(item->noticeType) } };
}

// Replaces the record values of a notification's map by printable maps.
CliSession::Formatter records(const QString& key, QVariantMap (*convert)(const QVariant&))
{
    // key and convert are captured by value, because the formatter is kept in the session long
    // after records() has returned.
    return [key, convert](quint64, const QVariantMap& data) {
        // Works on a copy, so the map that the observers receive keeps its records.
        QVariantMap printed = data;
        const QVariant value = data.value(key);
        // A list is converted entry by entry and a single value directly: "msgs" with two records
        // becomes a list of two maps, "msg" with one record a single map. When the key is missing
        // nothing is added.
        if (value.type() == QVariant::List) {
            QVariantList list;
            for (const QVariant& entry : value.toList())
                list.append(convert(entry));
            printed.insert(key, list);
        } else if (value.isValid()) {
            printed.insert(key, convert(value));
        }
        return printed;
    };
}

void registerMessageCommands(CliCommandRegistry& registry)
{
    registry.add(QStringLiteral("send"), QStringLiteral("{\"to\",\"text\"}: stores and sends a text"), send);
    registry.add(QStringLiteral("send-file"),
        QStringLiteral("{\"to\",\"path\"}: uploads a file or picture, then sends its message"), sendFile);
    registry.add(QStringLiteral("send-voice"),
        QStringLiteral("{\"to\",\"path\"}: uploads an AMR clip, then sends it as a voice message"),
        sendVoice);
    registry.add(QStringLiteral("resend"), QStringLiteral("{\"msgId\"}: sends a stored message again"), resend);
    registry.add(QStringLiteral("revoke"), QStringLiteral("{\"msgId\"}: revokes a sent message"), revoke);
    registry.add(QStringLiteral("download"), QStringLiteral("{\"resId\"[,\"folder\"]}: fetches a resource"), download);
    registry.add(QStringLiteral("chats"), QStringLiteral("[{\"search\"}]: the sorted conversation list"), chats);
    registry.add(
        QStringLiteral("history"), QStringLiteral("{\"dialogId\"[,\"count\"]}: older messages from the server"), history);
    registry.add(QStringLiteral("read"), QStringLiteral("{\"dialogId\"}: marks a conversation read"), markRead);
    registry.add(QStringLiteral("stored"), QStringLiteral("{\"msgId\"}: the stored message"), stored);
    registry.addSetup([](CliSession& session) {
        // The key must be the one under which the notification carries its records: "msg" or
        // "item" for one, "msgs" or "items" for several. With another key the map would be printed
        // unconverted.
        session.setFormatter(WQNR::NOTIFY_USERMESSAGE_RECV, records(QStringLiteral("msg"), messageMap));
        session.setFormatter(WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE, records(QStringLiteral("msg"), messageMap));
        session.setFormatter(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, records(QStringLiteral("msgs"), messageMap));
        session.setFormatter(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, records(QStringLiteral("msgs"), messageMap));
        session.setFormatter(WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, records(QStringLiteral("items"), itemMap));
        session.setFormatter(WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM, records(QStringLiteral("item"), itemMap));
        // The session is the context object, so the connection ends with it and the function runs
        // on its thread. As start() connected the session's own slot earlier, the resource line is
        // printed before the message is sent or removed.
        QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &session, &onUploadEnded);
        // The conversation tab's part: once an account's store is loaded it lists the stored
        // conversations, and the filled list lets the sign-in synchronisation start.
        session.observeRefresh([](quint64 uPlatId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& map) {
            // The "startup" mark goes out with the request and is looked for in the answer. It
            // tells this first list from one asked for by the chats command, which must not start
            // the synchronisation again.
            if (type == WQNR::NOTIFY_SHOW_LOAD_OK)
                builder()->module<CWQModuleReqChatList>()->getSortedChatItems(
                    uPlatId, QString(), false, QVariantMap { { QStringLiteral("startup"), true } });
            else if (type == WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS && map.value(QStringLiteral("startup")).toBool())
                builder()->syncAllModules(uPlatId);
        });
    });
}

} // namespace

VK_CLI_COMMANDS(registerMessageCommands)
