/*
 * Builds and signs request parameters for the HTTP services, runs jobs on the global pool and
 * decides whether an address belongs to a platform's own servers. The functions keep no state of
 * their own: session values and server information are fetched through CWQBuilder by platform id
 * on each call. They do not call one another, so a caller has to ask isOwnWebAddress itself before
 * it sends signed parameters to an address.
 */
#include "modules/CWQWebService.h"

#include "core/CWQCommonCrypto.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQHttpSync.h"

#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

namespace CWQWebService {

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString query(const QVariantMap& params, bool encodeValues)
{
    QStringList pairs;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString value = it.value().toString();
        pairs.append(it.key() + QLatin1Char('=')
            + (encodeValues ? QString::fromLatin1(QUrl::toPercentEncoding(value)) : value));
    }
    return pairs.join(QLatin1Char('&'));
}

void sign(quint64 uPlatId, QVariantMap& params, bool withSessionId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    // The session key comes first and the session id, if wanted, second; signRequest receives the
    // list in this order.
    QStringList values { QString::fromLatin1(builder->getSessionKey(uPlatId).toBase64()) };
    if (withSessionId)
        values.append(builder->getSessionId(uPlatId));
    CWQCommon::signRequest(values, params);
}

void runOnPool(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(QRunnable::create(std::move(job)));
}

QString getText(const QString& url)
{
    return CWQHttpSync::getText(url);
}

bool isOwnWebAddress(quint64 uPlatId, const QString& url)
{
    const QUrl target(url);
    if (!target.isValid() || !isWebScheme(target) || target.host().isEmpty())
        return false;
    CWQModelRealServerInfo info;
    // The server information is copied inside the callback, so the comparison below works without
    // the platform object. An unknown platform id gives false.
    if (!CWQBuilder::instance()->withPlatform(uPlatId, [&](CWQUniPlatManager* p) { info = p->serverInfo(); }))
        return false;
    const CWQServerAttr& attr = info.serverAttr;
    for (const QString& own : { attr.getWebBaseUrl(), attr.knowledgeBaseServer, attr.openApiServer,
             attr.publicPlatFormServer, attr.publicPlatformBaseUrl, attr.vokaraWebServer, attr.statUrl,
             attr.downloadServer, attr.resDownloadServer }) {
        // An address that is empty or has no http(s) scheme is skipped and can never match.
        const QUrl server(own);
        if (isWebScheme(server) && !server.host().isEmpty()
            && server.host().compare(target.host(), Qt::CaseInsensitive) == 0
            && portOf(server) == portOf(target))
            return true;
    }
    return false;
}

} // namespace CWQWebService
