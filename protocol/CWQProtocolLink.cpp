/*
 * Defines the seam slot declared for CWQProtocolLink and enters it in a CWQSeamList.
 */
#include "protocol/CWQProtocolLink.h"

#include "protocol/ProtocolLog.h"

template <>
CWQSeamSlot CWQSeam<CWQProtocolLink>::s_slot { "CWQProtocolLink", lcProtocol,
    &cwqSeamFallback<CWQProtocolLink> };
static const CWQSeamList listed(CWQProtocolLink::s_slot);
