/*
 * Sends update queries and user feedback to the current platform and turns the replies into
 * notifications. Each request is built from its arguments and the global settings, then handed to
 * sendToPlatform. The reply comes back through handleResponse, which recognises it by its type
 * number and passes its state code and text on to the views. Nothing is stored along the way.
 */
#include "modules/CWQModuleReqSysSettings.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "protocol/packets/SysSettingsPackets.h"
#include "records/CKLModelUpdatePackageInfo.h"

namespace {

// Compared with the reply's header type to choose the cast, so each number must stay paired with
// its packet class.
const int kQueryUpdatePackage = 7102;
const int kSubmitFeedback = 7103;

// A failed reply still reaches the views, with "needupdate" and "reqTag" but without the package
// keys, so a view should look at the state code before reading those.
void notifyUpdate(CKLPtclQueryUpdatePackage* packet)
{
    QVariantMap map;
    map.insert(QStringLiteral("needupdate"), quint32(packet->needUpdate));
    map.insert(QStringLiteral("reqTag"), packet->reqTag);
    if (packet->stateCode == 0) {
        // A successful reply without package information reads as an empty one.
        const CKLModelUpdatePackageInfo none;
        const CKLModelUpdatePackageInfo& info = packet->updatePackageInfo ? *packet->updatePackageInfo : none;
        map.insert(QStringLiteral("desc"), info.packageDesc);
        map.insert(QStringLiteral("url"), info.packageUrl);
        map.insert(QStringLiteral("updateType"), info.updateType);
        map.insert(QStringLiteral("versionMajor"), info.versionMajor);
        map.insert(QStringLiteral("versionMin"), info.versionMin);
    }
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, packet->stateCode, packet->stateDesc, map);
}

} // namespace

void CWQModuleReqSysSettings::createDB() { }

void CWQModuleReqSysSettings::sync(quint64, int) { }

// This module takes no server pushes, so it has no packet to offer for any type.
CWQPtclBase* CWQModuleReqSysSettings::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqSysSettings::queryUpdatePackage(const QString& reqTag)
{
    const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
    // 0 means there is no current platform: nothing is sent, and no notification follows.
    if (current == 0)
        return;
    auto* packet = new CKLPtclQueryUpdatePackage;
    packet->reqTag = reqTag;
    packet->loginName = CWQSettingsGlobal::instance()->getLoginMobile();
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->needUpdate = 0;
    sendToPlatform(current, packet);
}

void CWQModuleReqSysSettings::submitFeedback(
    const QString& loginName, const QString& userUniId, const QString& content)
{
    // Checked before the platform is looked up; an empty text ends the call without a
    // notification.
    if (content.isEmpty())
        return;
    const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
    if (current == 0)
        return;
    auto* packet = new CKLPtclSubmitFeedback;
    packet->loginName = loginName;
    packet->userUniId = userUniId;
    packet->content = content;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    sendToPlatform(current, packet);
}

bool CWQModuleReqSysSettings::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    switch (packet->header.ptclType) {
    case kQueryUpdatePackage:
        notifyUpdate(static_cast<CKLPtclQueryUpdatePackage*>(packet));
        // True marks the reply as handled here, while a packet of any other type gets false.
        return true;
    case kSubmitFeedback:
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            packet->uPlatId, WQNR::NOTIFY_REFRESH_SUBMITFEEDBACK, packet->stateCode, packet->stateDesc);
        return true;
    default:
        return false;
    }
}
