#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CWQPtclBase;

// The public accounts (spokespersons) of the conversation-list module: querying and
// subscribing over the platform connection (20101-20103), and over the platform's open API
// service the account's menu (stored on its conversation row) and menu clicks, whose answer
// may open a page. Records handed to views are handles (addresses of copies they take over).
class CWQPublicAccounts {
public:
    // Signs now, fetches the menu on the pool; NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI. Always 0.
    static int queryGongHaoAccountUI(quint64 uPlatId, const QString& accountId);
    // Posts the click event on the pool; NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT. Always 0.
    static int sendGongHaoAccountClickEvent(
        quint64 uPlatId, const QString& accountId, const QString& mobile, const QString& key);
    // isDisabled: the answer is reported but not stored. Always 0.
    static int querySpokespersonByUserUniIds(
        quint64 uPlatId, const QStringList& dialogIdList, bool isDisabled = false);
    static void queryMySubscribeSpokespersons(
        quint64 uPlatId, int operationType, const QString& keyWord, int limit = 100);
    static void modifySubscriptionRelation(quint64 uPlatId, const QString& loginName, int operation);

    // The replies 20101-20103; true when the packet was one of them.
    static bool handleResponse(CWQPtclBase* packet);

    // Opens a page for the user (the desktop's browser unless a test replaces it), always on
    // the application's thread. Set on that thread.
    using PageOpener = std::function<void(const QString& url)>;
    static void setPageOpener(PageOpener opener);

    // Where a click answer leads: its redirectUrl, with "?fromu=" and the user's login name
    // only when that address is one of the platform's own web servers (a foreign page never
    // learns the phone).
    static QString clickTarget(quint64 uPlatId, const QString& redirectUrl, const QString& loginName);
};
