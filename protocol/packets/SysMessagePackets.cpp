/*
 * Fetches system messages by message id and count, and reads those that arrive in a notification.
 * Both replies go through appendMessages after the base has parsed them; they differ only in the
 * key that holds the list.
 */
#include "protocol/packets/SysMessagePackets.h"

namespace {

void appendMessages(CWQOwnedRecordList<CKLModelSysMessage>& list, const QVariant& value)
{
    // An element that is no object still adds a message, read from an empty map. The list owns the
    // new records, and those already in it stay.
    for (const QVariant& item : value.toList()) {
        auto* message = new CKLModelSysMessage;
        message->fromMap(item.toMap());
        list.append(message);
    }
}

} // namespace

CKLPtclQueryPreSystemMessage::CKLPtclQueryPreSystemMessage()
{
    header.ptclType = PTCL_QUERY_PRE_SYSTEM_MESSAGE;
}

QVariantMap CKLPtclQueryPreSystemMessage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("sysMessageId"), sysMessageId);
    map.insert(QStringLiteral("count"), count);
    return map;
}

void CKLPtclQueryPreSystemMessage::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    appendMessages(sysMessageList, reply.value(QStringLiteral("sysMessageList")));
}

CKLPtclSystemMessage::CKLPtclSystemMessage()
{
    header.ptclType = PTCL_NOTIFY_SYSTEM_MESSAGE;
    header.msgAction = 2;
}

void CKLPtclSystemMessage::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    appendMessages(sysMessages, reply.value(QStringLiteral("sysMessages")));
}
