/*
 * Builds the requests and reads the replies for pinned conversations, read marks, conversation
 * records, public accounts and link cards. A request packet is filled through its public fields,
 * turned into a map by buildRequest, and later given the reply through parseResponse, which runs
 * the base parse first. None of the parsers here tests stateCode, so a handler has to check it
 * before it trusts the parsed fields. The last packet runs the other way round: its parseResponse
 * reads a push from the server and its buildRequest gives the acknowledgement.
 */
#include "protocol/packets/ChatListPackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

// Only keys used by more than one method are named here; the rest are written where they are used.
// The unnamed namespace keeps these names private to this file, so another packet file can define
// its own kServerSynchTime.
const QString kDialogId = QStringLiteral("dialogId");
const QString kLastReadMessageId = QStringLiteral("lastReadMessageId");
const QString kSpokespersons = QStringLiteral("spokespersons");
const QString kServerSynchTime = QStringLiteral("serverSynchTime");

} // namespace

// The record is allocated up front so that parseResponse can fill it without a null check and a
// handler can read it even when the reply brought nothing. The packet deletes it, so a handler
// that needs it for longer must copy it.
CWQPtclAddTopDialog::CWQPtclAddTopDialog()
    : userDialog(new CWQUserDialog)
{
    header.ptclType = PTCL_ADD_TOP_DIALOG;
}

CWQPtclAddTopDialog::~CWQPtclAddTopDialog()
{
    delete userDialog;
}

QVariantMap CWQPtclAddTopDialog::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDialogId, dialogId);
    return map;
}

void CWQPtclAddTopDialog::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    userDialog->fromMap(toMap(reply.value(QStringLiteral("userDialog"))));
}

// Has no parseResponse of its own: the outcome is whatever the base parse reads, and dialogId
// stays as the caller set it, so the handler can still tell which conversation was unpinned.
CWQPtclDeleteTopDialog::CWQPtclDeleteTopDialog()
{
    header.ptclType = PTCL_DELETE_TOP_DIALOG;
}

QVariantMap CWQPtclDeleteTopDialog::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDialogId, dialogId);
    return map;
}

CWQPtclSyncTopDialog::CWQPtclSyncTopDialog()
{
    header.ptclType = PTCL_SYNC_TOP_DIALOG;
}

QVariantMap CWQPtclSyncTopDialog::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("lastSynchTime"), lastSynchTime);
    return map;
}

void CWQPtclSyncTopDialog::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // This is the watermark for the next round. The packet does not copy it into lastSynchTime, so
    // the caller has to keep it and set it on the next sync packet, or the same span of changes is
    // asked for again.
    serverSynchTime = toLongLong(reply.value(kServerSynchTime));
    replaceRecordsIfAny(
        synchTopDialogCmds, reply.value(QStringLiteral("synchTopDialogCmds")), Elements::Each);
}

CWQPtclMarkDialogBeenRead::CWQPtclMarkDialogBeenRead()
{
    header.ptclType = PTCL_MARK_DIALOG_BEEN_READ;
}

QVariantMap CWQPtclMarkDialogBeenRead::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDialogId, dialogId);
    map.insert(kLastReadMessageId, lastReadMessageId);
    return map;
}

CWQPtclQueryUserDialog::CWQPtclQueryUserDialog()
{
    header.ptclType = PTCL_QUERY_USER_DIALOG;
    // The flags are or-ed in, so those already set by the base constructor survive.
    ptclFlags |= ResendOnTimeout | NoQueueExpiry;
}

QVariantMap CWQPtclQueryUserDialog::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // The server's key is spelled so.
    map.insert(QStringLiteral("userDiaglogIdList"), listDialogId);
    return map;
}

void CWQPtclQueryUserDialog::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    appendValues(userDialogList, reply.value(QStringLiteral("userDialogList")), Elements::Each);
}

CWQPtclQuerySpokespersonByUserUniIds::CWQPtclQuerySpokespersonByUserUniIds()
{
    header.ptclType = PTCL_QUERY_SPOKESPERSON_BY_USERUNIIDS;
}

QVariantMap CWQPtclQuerySpokespersonByUserUniIds::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("spokespersonUserUniIds"), spokespersonUserUniIds);
    return map;
}

void CWQPtclQuerySpokespersonByUserUniIds::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Nothing here clears spokespersons before the call, so use a fresh packet for each query. The
    // isDisabled flag is not part of the request and reaches the handler unchanged.
    appendRecords(spokespersons, reply.value(kSpokespersons), Elements::Each);
}

CWQPtclQueryMySubscribeSpokespersons::CWQPtclQueryMySubscribeSpokespersons()
{
    header.ptclType = PTCL_QUERY_MY_SUBSCRIBE_SPOKESPERSONS;
}

QVariantMap CWQPtclQueryMySubscribeSpokespersons::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("operationType"), operationType);
    map.insert(QStringLiteral("limit"), limit);
    // An empty keyword leaves the key out altogether: with the default fields the request adds
    // only operationType 0 and limit 100. The key is spelled with a capital W, unlike the
    // "_keyword" of the contact search, so the two cannot share a constant.
    if (!keyWord.isEmpty())
        map.insert(QStringLiteral("_keyWord"), keyWord);
    return map;
}

void CWQPtclQueryMySubscribeSpokespersons::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    appendRecords(spokespersons, reply.value(kSpokespersons), Elements::Each);
    serverSynchTime = toLongLong(reply.value(kServerSynchTime));
}

CWQPtclModifySubscriptionRelation::CWQPtclModifySubscriptionRelation()
{
    header.ptclType = PTCL_MODIFY_SUBSCRIPTION_RELATION;
}

QVariantMap CWQPtclModifySubscriptionRelation::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("operation"), operation);
    map.insert(QStringLiteral("spokespersonLoginName"), spokespersonLoginName);
    return map;
}

CWQPtclQueryHtmlMicroCard::CWQPtclQueryHtmlMicroCard()
{
    header.ptclType = PTCL_QUERY_HTML_MICRO_CARD;
}

// Only the link is sent. The dialogId, msgId and type stay behind on the packet, so they must be
// set before sending if the handler is to find the message again.
QVariantMap CWQPtclQueryHtmlMicroCard::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("sourceUrl"), sourceUrl);
    return map;
}

void CWQPtclQueryHtmlMicroCard::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Stored as text: a missing card is an empty one, never a null that the store writes as NULL.
    microCard = toString(reply.value(QStringLiteral("microCard")));
    // The test is isNull, not isEmpty, because Qt tells a null string from an empty one. Assigning
    // QLatin1String("") gives an empty string that is not null, whereas QString() or clear() would
    // make it null again.
    if (microCard.isNull())
        microCard = QLatin1String("");
}

CWQPtclNotifyDialogBeenRead::CWQPtclNotifyDialogBeenRead()
{
    header.ptclType = PTCL_NOTIFY_DIALOG_BEEN_READ;
    // Of the packets in this file only this push sets msgAction; the requests keep the value the
    // base gave them.
    header.msgAction = 2;
}

void CWQPtclNotifyDialogBeenRead::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    dialogId = toString(reply.value(kDialogId));
    lastReadMessageId = toLongLong(reply.value(kLastReadMessageId));
}
