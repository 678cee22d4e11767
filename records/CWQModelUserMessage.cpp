/*
 * Converts messages and the sync commands that wrap them to and from QVariantMap, and prepares
 * messages for sending. The text travels as Base64 of its UTF-8 form. fromMap also derives values
 * the map does not hold as such: the group number, the text of a notice and the read mark.
 * newOutgoingMessage creates a message and leaves its sender, client id, time and domain to
 * setOutgoingHeader, which can also restamp an existing message. CKLModelSyncUserMessageCmd owns
 * its message and replaces it on each read.
 */
#include "records/CWQModelUserMessage.h"

#include "core/CWQCommonText.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
void insertIfNotEmpty(QVariantMap& map, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        map.insert(key, value);
}

// The local string is needed because the parser takes its domain output by reference, while a
// caller here may pass none. setOutgoingHeader takes a result of 0 to mean that the dialog is not
// a group.
qint64 groupNumberOf(const QString& dialogId, QString* domain = nullptr)
{
    QString parsedDomain;
    const qint64 number = CWQCommon::parseGroupDialogId(dialogId, parsedDomain);
    if (domain)
        *domain = parsedDomain;
    return number;
}
}

QVariantMap CWQModelUserMessage::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("userId"), quint64(userId));
    map.insert(QStringLiteral("messageType"), quint32(messageType));
    map.insert(QStringLiteral("category"), quint32(category));
    map.insert(QStringLiteral("refId"), quint64(refId));
    map.insert(QStringLiteral("contentType"), quint32(contentType));
    map.insert(QStringLiteral("direction"), quint32(direction));
    map.insert(QStringLiteral("sendingState"), qint32(sendingState));
    map.insert(QStringLiteral("sendTime"), quint64(sendTime));
    map.insert(QStringLiteral("sender"), sender);
    map.insert(QStringLiteral("dialogId"), dialogId);
    insertIfNotEmpty(map, QStringLiteral("mimeType"), mimeType);
    insertIfNotEmpty(map, QStringLiteral("extraProp"), extraProp);
    insertIfNotEmpty(map, QStringLiteral("extraContent"), extraContent);
    // The name goes out only together with a resource id; a name on its own is dropped.
    if (!attachmentResId.isEmpty()) {
        map.insert(QStringLiteral("attachmentResId"), attachmentResId);
        map.insert(QStringLiteral("attachmentName"), attachmentName);
    }
    insertIfNotEmpty(map, QStringLiteral("clientRecordId"), clientRecordId);
    // "Hi", for example, is written as "SGk=". Base64 is plain ASCII, so the Latin-1 conversion
    // loses nothing.
    map.insert(QStringLiteral("message"), QString::fromLatin1(message.toUtf8().toBase64()));
    // The server's id, rule and priority are read back by fromMap, so a message passed on as
    // a map keeps them; an outgoing message has none of them (see setOutgoingHeader).
    if (serverId != 0)
        map.insert(QStringLiteral("id"), serverId);
    insertIfNotEmpty(map, QStringLiteral("displayRule"), displayRule);
    if (priority != 0)
        map.insert(QStringLiteral("priority"), int(priority));
    return map;
}

void CWQModelUserMessage::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    serverId = map.value(QStringLiteral("id")).toLongLong();
    userId = map.value(QStringLiteral("userId")).toLongLong();
    messageType = map.value(QStringLiteral("messageType")).toInt();
    category = map.value(QStringLiteral("category")).toInt();
    // Read at full width: toMap writes all 64 bits, and a 32-bit read would cut large ids.
    refId = map.value(QStringLiteral("refId")).toLongLong();
    contentType = map.value(QStringLiteral("contentType")).toInt();
    dialogId = map.value(QStringLiteral("dialogId")).toString();
    direction = map.value(QStringLiteral("direction")).toInt();
    sender = map.value(QStringLiteral("sender")).toString();
    attachmentResId = map.value(QStringLiteral("attachmentResId")).toString();
    attachmentName = map.value(QStringLiteral("attachmentName")).toString();
    mimeType = map.value(QStringLiteral("mimeType")).toString();
    extraContent = map.value(QStringLiteral("extraContent")).toString();
    sendTime = map.value(QStringLiteral("sendTime")).toLongLong();
    sendingState = qint8(map.value(QStringLiteral("sendingState")).toInt());
    clientRecordId = map.value(QStringLiteral("clientRecordId")).toString();
    // With its length: taken as a whole array, the text would end at a NUL it carries.
    const QByteArray text
        = QByteArray::fromBase64(map.value(QStringLiteral("message")).toString().toLatin1());
    message = QString::fromUtf8(text.constData(), text.size());
    groupId = groupNumberOf(dialogId);
    extraProp = map.value(QStringLiteral("extraProp")).toString();
    // A notice takes its text from "summary" in the extraProp JSON, so extraProp must be read
    // first. The decoded "message" is discarded, and broken JSON or a missing summary leaves the
    // text empty.
    if (contentType == WQ::MESSAGE_CONTENTTYPE_NOTICE)
        message = QJsonDocument::fromJson(extraProp.toUtf8())
                      .object()
                      .value(QStringLiteral("summary"))
                      .toString();
    displayRule = map.value(QStringLiteral("displayRule")).toString();
    priority = qint8(map.value(QStringLiteral("priority")).toInt());

    const bool systemLine = sender == QLatin1String("system")
        && contentType != WQ::MESSAGE_CONTENTTYPE_ADDGROUP
        && contentType != WQ::MESSAGE_CONTENTTYPE_CONTACTVERIFY;
    // True for a SIP message of any category but the cancel one. An incoming cancelled call is
    // thus not marked as read, unless it counts as a system line.
    const bool finishedCall
        = contentType == WQ::MESSAGE_CONTENTTYPE_SIP && category != WQ::MESSAGE_CATEGORY_VOIP_CANCEL;
    // The mark is only set here, not cleared, so an object reused for a second message keeps a 1
    // from the first.
    if (direction == WQ::MESSAGEDIRECTION_SEND || systemLine || finishedCall)
        beenRead = 1;
}

// The caller owns the returned object and still has to fill in the text.
CWQModelUserMessage* CWQModelUserMessage::newOutgoingMessage(const QString& dialogId, int dialogType)
{
    auto* message = new CWQModelUserMessage;
    message->direction = WQ::MESSAGEDIRECTION_SEND;
    message->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
    message->category = 0;
    message->contentType = WQ::MESSAGE_CONTENTTYPE_MESSAGE;
    setOutgoingHeader(message, dialogType, dialogId);
    return message;
}

void CWQModelUserMessage::setOutgoingHeader(
    CWQModelUserMessage* message, int dialogType, const QString& dialogId)
{
    if (!message)
        return;
    message->dialogId = dialogId;
    // Two dialog types give a group message; any other value, even an unknown one, falls to
    // MESSAGE_TYPE_KELVOR.
    message->messageType
        = (dialogType == WQ::WQDILAOG_TYPE_CONVGROUP || dialogType == WQ::WQDILAOG_TYPE_MUTISEND)
        ? WQ::MESSAGE_TYPE_GROUP
        : WQ::MESSAGE_TYPE_KELVOR;
    // The client id and time are set anew on each call, so a second call on the same message
    // changes both.
    message->clientRecordId = CWQCommon::createUuid();
    message->sendTime = QDateTime::currentMSecsSinceEpoch();
    // A forwarded message is a new one: it must not carry the original's server id.
    message->serverId = 0;
    CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    message->sender = directory->getCurrentUserUniId();
    QString domain;
    message->groupId = groupNumberOf(dialogId, &domain);
    // A group's domain comes from its dialog id and need not be the user's current one, which
    // applies to the other dialogs.
    message->recordDomain = message->groupId != 0 ? domain : directory->getCurrentRecordDomain();
}

CKLModelSyncUserMessageCmd::~CKLModelSyncUserMessageCmd()
{
    delete userMessage;
}

QVariantMap CKLModelSyncUserMessageCmd::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("action"), quint32(action));
    map.insert(QStringLiteral("serverRecId"), quint64(serverRecId));
    map.insert(QStringLiteral("clientRecID"), quint64(clientRecID));
    if (userMessage)
        map.insert(QStringLiteral("userMessage"), userMessage->toMap());
    return map;
}

void CKLModelSyncUserMessageCmd::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    action = map.value(QStringLiteral("action")).toInt();
    serverRecId = map.value(QStringLiteral("serverRecId")).toLongLong();
    clientRecID = map.value(QStringLiteral("clientRecID")).toLongLong();
    // Pointers to the old message become invalid here. The reset to null matters for a delete
    // command, which creates no new message: without it the destructor would free the old one
    // twice.
    delete userMessage;
    userMessage = nullptr;
    if (action != WQ::SYNC_CMD_ACTION_DEL) {
        // Any action but delete gets a message, even when the map has no "userMessage" and the
        // fields are read from an empty map. After a delete command the pointer is null.
        userMessage = new CWQModelUserMessage;
        userMessage->fromMap(map.value(QStringLiteral("userMessage")).toMap());
    }
}
