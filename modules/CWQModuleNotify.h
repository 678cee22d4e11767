#pragma once

#include "core/CWQNotifyCenter.h"
#include "protocol/CWQPtclBase.h"

// The notification of a reply or push: its platform, state code and state text, and the map.
inline void notifyReply(
    const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map = QVariantMap())
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, type, packet->stateCode, packet->stateDesc, map);
}
