/*
 * Carries requests about spokesperson accounts over two channels and reports the results as
 * notifications. Menu and click requests are signed on the calling thread, then fetched on a pool
 * through fetch(). The other requests go out as packets, and their replies come back through
 * handleResponse(). Accounts found in a reply are written to the chat list database before views
 * are notified, unless the query was marked isDisabled. A click answer may also lead to a page,
 * which openPage() hands over to the application's thread.
 */
#include "modules/CWQPublicAccounts.h"
#include "modules/CWQModulesLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQUniPlatManager.h"
#include "modules/CWQWebService.h"
#include "protocol/packets/ChatListPackets.h"
#include "records/ConversationRecords.h"
#include "store/CWQBaseDB.h"
#include "store/CWQChatListDB.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Read and set on the application's thread only.
CWQPublicAccounts::PageOpener g_opener;

// Called from the pool: the desktop's services, like any window, belong to the application's
// thread, so the page opens there.
void openPage(const QString& url)
{
    // With no connection type given, the call runs at once when already on the application's
    // thread and is queued otherwise. The lambda therefore holds its own copy of url, which may be
    // needed after the caller has returned.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [url] {
        if (g_opener)
            g_opener(url);
        else
            CWQUtil::openWebPage(0, 0, url);
    });
}

QString openApiServer(quint64 uPlatId)
{
    // The address is copied out inside the callback, so the manager pointer is not used beyond it.
    // If the callback does not run, server stays empty.
    QString server;
    CWQBuilder::instance()->withPlatform(
        uPlatId, [&](CWQUniPlatManager* p) { server = p->serverInfo().serverAttr.openApiServer; });
    return server;
}

// The answer of the open API service: an errcode other than 0 is a failure; no answer is -1
// with an empty text. A body that is not JSON reads as an empty map, so as a success.
struct Answer {
    bool received = false;
    QString body;
    QVariantMap map;
    // A missing errcode converts to 0: a body with errcode 7 is a failure, one without the field
    // is a success. An Answer that received nothing also gives 0 here, so callers test received
    // first.
    int errcode() const { return map.value(QStringLiteral("errcode")).toInt(); }
    QString errmsg() const { return map.value(QStringLiteral("errmsg")).toString(); }
};

// The signed GET of a service path; no answer when the platform is gone or its service address
// is not one of its web servers (the session and signature never go elsewhere).
Answer fetch(quint64 uPlatId, const QString& path, const QVariantMap& params)
{
    Answer answer;
    const QString server = openApiServer(uPlatId);
    if (!CWQWebService::isOwnWebAddress(uPlatId, server)) {
        qCWarning(vkModules) << "open API address is not a web server of the platform:" << server;
        return answer;
    }
    // The callers' paths end in "?", so the query text is appended directly.
    answer.body = CWQWebService::getText(server + path + CWQWebService::query(params, true));
    // An empty body counts as no answer, whether the request failed or the service sent nothing.
    answer.received = !answer.body.isEmpty();
    if (answer.received)
        CWQJsonReader::parseObject(answer.body.toUtf8(), &answer.map);
    return answer;
}

// The accounts in their map form: every receiver reads its own copy, nobody frees anything.
QVariantList values(const CWQOwnedRecordList<CWQModelSpokesperson>& records)
{
    QVariantList list;
    for (const CWQModelSpokesperson* record : records)
        list.append(record->toMap());
    return list;
}

// The open API requests pass 0 or -1 as the code, while a subscription reply forwards its own
// stateCode.
void notify(
    quint64 uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& text, const QVariantMap& map = {})
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, type, code, text, map);
}

} // namespace

void CWQPublicAccounts::setPageOpener(PageOpener opener)
{
    g_opener = std::move(opener);
}

QString CWQPublicAccounts::clickTarget(quint64 uPlatId, const QString& redirectUrl, const QString& loginName)
{
    // With the login name 555, an own address R becomes R?fromu=555, and a foreign R comes back
    // unchanged.
    if (!CWQWebService::isOwnWebAddress(uPlatId, redirectUrl))
        return redirectUrl;
    return redirectUrl + QStringLiteral("?fromu=") + loginName;
}

int CWQPublicAccounts::queryGongHaoAccountUI(quint64 uPlatId, const QString& accountId)
{
    // An unknown platform ends here without a notification. The result is 0 as for a started
    // request, so it does not tell callers whether one is under way.
    if (!CWQBuilder::instance()->getUniPlatManager(uPlatId))
        return 0;
    QVariantMap params { { QStringLiteral("publicAccount"), accountId },
        { QStringLiteral("sessionId"), CWQBuilder::instance()->getSessionId(uPlatId) } };
    // sign() works on the map in place, so the parameters, session included, are put in before it.
    // The pool task then captures the signed map by value.
    CWQWebService::sign(uPlatId, params, false);
    CWQWebService::runOnPool([uPlatId, accountId, params] {
        const Answer answer = fetch(uPlatId, QStringLiteral("/qen-client/menu/get?"), params);
        if (!answer.received) {
            qCWarning(vkModules) << "error get response from public platform server";
            // The text differs by outcome: empty when nothing came back, the service's errmsg when
            // it refused, and the account id on success.
            notify(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI, -1, QString());
            return;
        }
        if (answer.errcode() != 0) {
            qCWarning(vkModules).noquote() << "Public error:" << answer.body;
            notify(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI, -1, answer.errmsg());
            return;
        }
        // The menu is stored as the raw body, not the parsed map, and before the notification, so
        // that a view reloading from the database on that signal finds the new menu.
        CWQChatListDB::updatePublicPlatformMenu(uPlatId, accountId, answer.body);
        notify(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI, 0, accountId, answer.map);
    });
    return 0;
}

int CWQPublicAccounts::sendGongHaoAccountClickEvent(
    quint64 uPlatId, const QString& accountId, const QString& mobile, const QString& key)
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (!builder->getUniPlatManager(uPlatId))
        return 0;
    // The five values are filled in by one arg() call. Chained calls would scan text already
    // inserted, so a key containing "%5" would be changed by the next one. CreateTime is in
    // milliseconds.
    const QString event
        = QStringLiteral("<xml><MsgId>-1</MsgId><ToUserName><![CDATA[%1]]></ToUserName>"
                         "<FromUserName><![CDATA[%2]]></FromUserName><CreateTime>%3</CreateTime>"
                         "<MsgType><![CDATA[event]]></MsgType><Event><![CDATA[CLICK]]></Event>"
                         "<EventKey><![CDATA[%4]]></EventKey><RecordDomain>%5</RecordDomain></xml>")
              .arg(accountId, mobile, QString::number(QDateTime::currentMSecsSinceEpoch()), key,
                  builder->getRecordDomain(uPlatId));
    // The "${docid}" in the url value is sent as written; nothing here replaces it.
    QVariantMap params { { QStringLiteral("_fieldvalue_msgcontent"), event },
        { QStringLiteral("sessionId"), builder->getSessionId(uPlatId) }, { QStringLiteral("p_id"), 131 },
        { QStringLiteral("t_id"), 5 }, { QStringLiteral("d_id"), 0 },
        { QStringLiteral("url"), QStringLiteral("/customermessage/${docid}.shtml") } };
    CWQWebService::sign(uPlatId, params, false);
    CWQWebService::runOnPool([uPlatId, params] {
        const Answer answer = fetch(uPlatId, QStringLiteral("/opc/ishow?"), params);
        if (!answer.received) {
            qCWarning(vkModules) << "error response public platform server";
            notify(uPlatId, WQNR::NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT, -1, QString());
            return;
        }
        if (answer.errcode() != 0) {
            notify(uPlatId, WQNR::NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT, -1, answer.errmsg());
            return;
        }
        const QString requestType = answer.map.value(QStringLiteral("requestType")).toString();
        // The login name is read when the answer arrives, not when the click was made.
        const QString target
            = clickTarget(uPlatId, answer.map.value(QStringLiteral("redirectUrl")).toString(),
                CWQSettingsGlobal::instance()->getLoginMobile());
        // "view" shows the target to the user, while "backGround" requests it on this pool thread
        // and drops the body. Other request types do neither, yet the notification below still
        // reports them.
        if (requestType == QLatin1String("view"))
            openPage(target);
        else if (requestType == QLatin1String("backGround"))
            CWQWebService::getText(target);
        notify(uPlatId, WQNR::NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT, 0, requestType, answer.map);
    });
    return 0;
}

int CWQPublicAccounts::querySpokespersonByUserUniIds(
    quint64 uPlatId, const QStringList& dialogIdList, bool isDisabled)
{
    // handleResponse() reads both fields back from the reply packet: the ids to find out which of
    // them got no account, and isDisabled to decide whether to store the accounts.
    auto* packet = new CWQPtclQuerySpokespersonByUserUniIds;
    packet->spokespersonUserUniIds = dialogIdList;
    packet->isDisabled = isDisabled;
    CWQModuleReqBase::sendToPlatform(uPlatId, packet);
    return 0;
}

void CWQPublicAccounts::queryMySubscribeSpokespersons(
    quint64 uPlatId, int operationType, const QString& keyWord, int limit)
{
    // operationType and keyWord are handed on in the reply's notification, so a view can tell
    // which query an answer belongs to.
    auto* packet = new CWQPtclQueryMySubscribeSpokespersons;
    packet->operationType = operationType;
    packet->keyWord = keyWord;
    packet->limit = limit;
    CWQModuleReqBase::sendToPlatform(uPlatId, packet);
}

void CWQPublicAccounts::modifySubscriptionRelation(quint64 uPlatId, const QString& loginName, int operation)
{
    // Nothing is stored for a subscription change, neither here nor when the reply comes; the
    // outcome travels in the notification alone.
    auto* packet = new CWQPtclModifySubscriptionRelation;
    packet->spokespersonLoginName = loginName;
    packet->operation = operation;
    CWQModuleReqBase::sendToPlatform(uPlatId, packet);
}

bool CWQPublicAccounts::handleResponse(CWQPtclBase* packet)
{
    if (!packet)
        return false;
    const quint64 uPlatId = packet->uPlatId;
    // The packet type decides the static_cast in each case, so a new case must pair its type with
    // the matching packet class. Null and other types return false, which leaves the packet to
    // another handler.
    switch (packet->header.ptclType) {
    case PTCL_QUERY_SPOKESPERSON_BY_USERUNIIDS: {
        auto* reply = static_cast<CWQPtclQuerySpokespersonByUserUniIds*>(packet);
        // A refused query still counts as handled, but it changes no rows and sends no
        // notification.
        if (reply->stateCode != 0)
            return true;
        // Starts as the ids asked for and loses each one that came back. Asking for a, b and c and
        // receiving a and c gives modified = a, c and remaining = b, which is reported as
        // dialogRemove.
        QStringList remaining = reply->spokespersonUserUniIds;
        QStringList modified;
        CWQBaseDB::beginTransaction(uPlatId);
        for (const CWQModelSpokesperson* account : reply->spokespersons) {
            if (!reply->isDisabled)
                CWQChatListDB::updateSpokesperson(uPlatId, account);
            remaining.removeAll(account->userUniId);
            modified.append(account->userUniId);
        }
        CWQBaseDB::commitTransaction(uPlatId);
        // This is false only when no id was asked for and no account came back.
        if (!modified.isEmpty() || !remaining.isEmpty()) {
            notify(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_SPOKESPERSON_BYUSERUNIIDS, 0, reply->stateDesc,
                { { QStringLiteral("dialogModify"), modified }, { QStringLiteral("dialogRemove"), remaining },
                    { QStringLiteral("spokenPerson"), values(reply->spokespersons) } });
        }
        return true;
    }
    case PTCL_QUERY_MY_SUBSCRIBE_SPOKESPERSONS: {
        auto* reply = static_cast<CWQPtclQueryMySubscribeSpokespersons*>(packet);
        if (reply->stateCode != 0)
            return true;
        // The accounts are stored as one batch. Unlike the query by ids, an empty result is still
        // notified, so a search without hits reaches the view too.
        CWQBaseDB::beginTransaction(uPlatId);
        for (const CWQModelSpokesperson* account : reply->spokespersons)
            CWQChatListDB::updateSpokesperson(uPlatId, account);
        CWQBaseDB::commitTransaction(uPlatId);
        notify(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_MYSUBSCRIBE_SPOKESPERSONS, 0, reply->stateDesc,
            { { QStringLiteral("operationType"), reply->operationType },
                { QStringLiteral("keyWord"), reply->keyWord },
                { QStringLiteral("spokespersons"), values(reply->spokespersons) } });
        return true;
    }
    case PTCL_MODIFY_SUBSCRIPTION_RELATION: {
        auto* reply = static_cast<CWQPtclModifySubscriptionRelation*>(packet);
        // Failures are reported as well, with the reply's own code and text, unlike in the two
        // queries above.
        notify(uPlatId, WQNR::MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION, reply->stateCode, reply->stateDesc,
            { { QStringLiteral("operation"), reply->operation },
                { QStringLiteral("loginName"), reply->spokespersonLoginName } });
        return true;
    }
    default:
        return false;
    }
}
