#include "chat/MsgViewServices.h"

#include "chat/ChatLog.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQUtil.h"
#include "shell/CWQDeamonWidget.h"

#include <QFileInfo>
#include <QMediaPlayer>

#include <atomic>

namespace {
MsgViewServices g_defaultServices;
std::atomic<MsgViewServices*> g_services { nullptr };
}

MsgViewServices* MsgViewServices::instance()
{
    MsgViewServices* services = g_services.load(std::memory_order_acquire);
    return services ? services : &g_defaultServices;
}

void MsgViewServices::install(MsgViewServices* services)
{
    g_services.store(services, std::memory_order_release);
}

QMediaPlayer* MsgViewServices::mediaPlayer()
{
    static QMediaPlayer* player = new QMediaPlayer();
    return player;
}

bool MsgViewServices::resFileExists(quint64 uPlatId, const QString& resId, bool checkSize)
{
    // The resource table as core reads it; the resource module adds the deciphered copies.
    const QVariantMap record = CWQStoreLookup::instance()->getResource(uPlatId, resId);
    if (record.isEmpty())
        return false;
    const QFileInfo file(record.value(QStringLiteral("localPath")).toString());
    if (!file.isFile())
        return false;
    return !checkSize || file.size() == record.value(QStringLiteral("size")).toLongLong();
}

QVariantMap MsgViewServices::decryptResFile(quint64, const QString&)
{
    return QVariantMap();
}

void MsgViewServices::getResource(quint64 uPlatId, const QString& resId, const QString& folder,
    bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst)
{
    CWQPlatformDirectory::instance()->getResource(
        uPlatId, resId, folder, notifyProgress, options, retMap, insertFirst);
}

void MsgViewServices::queryHtmlMicroCard(quint64, const QString&, quint64, const QString&, int) { }

void MsgViewServices::openWebPage(quint64 uPlatId, int flag, const QString& url)
{
    CWQUtil::openWebPage(uPlatId, flag, url);
}

void MsgViewServices::openActivityPage(
    quint64 uPlatId, const QString& recordDomain, int category, quint64 refId)
{
    CWQUtil::openActivityPage(uPlatId, recordDomain, category, static_cast<qint64>(refId));
}

void MsgViewServices::showPictureViewer(const QString& resId, const QStringList& resIds)
{
    // The controller's one viewer, made on its first request by the installed documents.
    QWidget* viewer = CWQDeamonWidget::instance()->getPictureShowDialog();
    if (!viewer) {
        qCWarning(lcChat) << "no picture viewer installed";
        return;
    }
    QMetaObject::invokeMethod(viewer, "setResIDList", Q_ARG(QString, resId), Q_ARG(QStringList, resIds));
}

void MsgViewServices::showContactCard(const CWQModelMicroCard&) { }

void MsgViewServices::showMessageBox(const QString&) { }
