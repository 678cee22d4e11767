#include "protocol/CWQNetworkAccessManager.h"

#include "core/CWQUtil.h"
#include "protocol/ProtocolLog.h"

#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QMutex g_openerMutex;
CWQNetworkAccessManager::MailtoOpener g_opener;

} // namespace

CWQNetworkAccessManager::CWQNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

CWQNetworkAccessManager::~CWQNetworkAccessManager() = default;

void CWQNetworkAccessManager::setMailtoOpener(MailtoOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    g_opener = std::move(opener);
}

QNetworkReply* CWQNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    QNetworkRequest changed(request);
    changed.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    // Qt inflates a compressed answer whole, block by block, before any bound of its reader can
    // see it: the body is asked for as it is, so what a reader counts is what arrives, and one
    // that comes compressed anyway is read as those bytes (Qt inflates only what it asked for).
    if (!changed.hasRawHeader("Accept-Encoding"))
        changed.setRawHeader("Accept-Encoding", "identity");
    if (request.url().scheme() == QLatin1String("mailto")) {
        MailtoOpener opener;
        {
            QMutexLocker lock(&g_openerMutex);
            opener = g_opener;
        }
        if (opener)
            opener(request.url());
        else
            qCDebug(lcProtocol) << "mailto address without a desktop opener:"
                                << CWQUtil::addressForLog(request.url());
    }
    return QNetworkAccessManager::createRequest(op, changed, outgoingData);
}

void CWQNetworkAccessManager::onsslErrors(QNetworkReply* reply, QList<QSslError> error)
{
    // Not ignored: the reply ends with its SSL error and the caller reports a failure.
    for (const QSslError& e : qAsConst(error))
        qCDebug(lcProtocol) << "ssl error:" << e.errorString()
                            << "url:" << CWQUtil::addressForLog(reply ? reply->url() : QUrl());
}
