#include "chat/MsgPageNetworkAccess.h"

#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include "chat/ChatLog.h"
#include <QNetworkRequest>

MsgPageNetworkAccess::MsgPageNetworkAccess(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

bool MsgPageNetworkAccess::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data"))
        return true;
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    // Pictures, head photos and downloads live in the data folder or the download folder,
    // or in a download folder of an earlier version that stored rows still name.
    const QString path = url.toLocalFile();
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    QStringList folders { settings->getAppPath(), settings->getDocPath() };
    folders += settings->getEarlierDocPaths();
    for (const QString& folder : qAsConst(folders))
        if (CWQUtil::isInsideFolder(folder, path))
            return true;
    return false;
}

QNetworkReply* MsgPageNetworkAccess::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    // Every local file a page loads is a picture; only one the picture gate handed out loads, so a
    // road that forgot the gate shows nothing rather than an original no one checked.
    const QUrl& url = request.url();
    if (op == GetOperation && isAllowed(url)
        && (!url.isLocalFile() || CWQPictureGate::instance()->isCleared(url.toLocalFile())))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    qCDebug(lcChat) << "page request refused:" << request.url().scheme();
    // An empty address fails with "protocol unknown" without touching the network.
    return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl()), nullptr);
}
