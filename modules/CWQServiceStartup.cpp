/*
 * Prepares the process for the service layer in a fixed order: type registrations and converters
 * first, then the store look-ups and proxy settings, and last the registry with its seams.
 */
#include "modules/CWQServiceStartup.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQBuilderSeams.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/packets/ActivityPackets.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQRecordMetaTypes.h"
#include "store/CWQStoreLookupImpl.h"

#include <QMetaType>

void CWQServiceStartup::install(const CWQNetworkAccessManager::MailtoOpener& mailtoOpener)
{
    CWQNotifyCenter::registerMetaTypes();
    CWQRecordMetaTypes::registerAll();
    CWQModelUserMessage::installTextConverters();
    CKLPtclJoinActivity::registerOptionIdsType();
    // Registered by name so that signals such as the user status change can be queued between
    // threads.
    qRegisterMetaType<WQ::WQUserStatus>("WQ::WQUserStatus");
    qRegisterMetaType<WQ::WQNetStatus>("WQ::WQNetStatus");
    CWQStoreLookupImpl::install();
    CWQNetworkProxy::applyFromSettings();
    // An empty opener leaves the present one in place.
    if (mailtoOpener)
        CWQNetworkAccessManager::setMailtoOpener(mailtoOpener);
    CWQBuilder::instance();
    CWQBuilderSeams::install();
}
