#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CWQOwnedRecordList.h"
#include "records/ConversationRecords.h"

#include <QList>
#include <QStringList>

// Command ids of the conversation list and the public accounts.
enum ChatListCommand : quint32 {
    PTCL_SYNC_TOP_DIALOG = 4107,
    PTCL_ADD_TOP_DIALOG = 5114,
    PTCL_DELETE_TOP_DIALOG = 5115,
    PTCL_MARK_DIALOG_BEEN_READ = 5116,
    PTCL_QUERY_USER_DIALOG = 5117,
    PTCL_QUERY_HTML_MICRO_CARD = 16010,
    PTCL_QUERY_MY_SUBSCRIBE_SPOKESPERSONS = 20101,
    PTCL_MODIFY_SUBSCRIPTION_RELATION = 20102,
    PTCL_QUERY_SPOKESPERSON_BY_USERUNIIDS = 20103,
    PTCL_NOTIFY_DIALOG_BEEN_READ = 5206,
};

// Pins a conversation to the top of the list.
class CWQPtclAddTopDialog : public CWQPtclBase {
public:
    CWQPtclAddTopDialog();
    CWQPtclAddTopDialog(const CWQPtclAddTopDialog&) = delete;
    CWQPtclAddTopDialog& operator=(const CWQPtclAddTopDialog&) = delete;
    ~CWQPtclAddTopDialog() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString dialogId;
    CWQUserDialog* userDialog; // always set, owned
};

// Unpins a conversation.
class CWQPtclDeleteTopDialog : public CWQPtclBase {
public:
    CWQPtclDeleteTopDialog();
    QVariantMap buildRequest() override;

    QString dialogId;
};

// Fetches the changes of the pinned set since a watermark.
class CWQPtclSyncTopDialog : public CWQPtclBase {
public:
    CWQPtclSyncTopDialog();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQOwnedRecordList<CWQModelSynchTopChatItemCmd> synchTopDialogCmds;
    qint64 lastSynchTime = 0;
    qint64 serverSynchTime = 0;
};

// Marks a conversation read up to a message.
class CWQPtclMarkDialogBeenRead : public CWQPtclBase {
public:
    CWQPtclMarkDialogBeenRead();
    QVariantMap buildRequest() override;

    QString dialogId;
    qint64 lastReadMessageId = 0;
};

// Fetches conversation records by id.
class CWQPtclQueryUserDialog : public CWQPtclBase {
public:
    CWQPtclQueryUserDialog();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QList<CWQUserDialog> userDialogList;
    QStringList listDialogId;
};

// Fetches public accounts by uni id.
class CWQPtclQuerySpokespersonByUserUniIds : public CWQPtclBase {
public:
    CWQPtclQuerySpokespersonByUserUniIds();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QStringList spokespersonUserUniIds;
    CWQOwnedRecordList<CWQModelSpokesperson> spokespersons;
    bool isDisabled = false; // the caller's flag, for the reply handler
};

// Lists or searches the user's subscribed public accounts.
class CWQPtclQueryMySubscribeSpokespersons : public CWQPtclBase {
public:
    CWQPtclQueryMySubscribeSpokespersons();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQOwnedRecordList<CWQModelSpokesperson> spokespersons;
    QString keyWord; // empty: not sent
    int operationType = 0;
    int limit = 100;
    qint64 serverSynchTime = 0;
};

// Subscribes to or unsubscribes from a public account.
class CWQPtclModifySubscriptionRelation : public CWQPtclBase {
public:
    CWQPtclModifySubscriptionRelation();
    QVariantMap buildRequest() override;

    QString spokespersonLoginName;
    int operation = 0;
};

// Fetches the HTML card of a link shown in a message.
class CWQPtclQueryHtmlMicroCard : public CWQPtclBase {
public:
    CWQPtclQueryHtmlMicroCard();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString sourceUrl;
    QString microCard;
    // The message the link belongs to, for the reply handler.
    QString dialogId;
    quint64 msgId = 0;
    int type = 0;
};

// Push: another client of the user read a conversation.
class CWQPtclNotifyDialogBeenRead : public CWQPtclBase {
public:
    CWQPtclNotifyDialogBeenRead();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override { return buildCodeAckRequest(); }

    QString dialogId;
    qint64 lastReadMessageId = 0;
};
