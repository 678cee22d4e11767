#pragma once

#include "protocol/CWQNetworkAccessManager.h"

// The one start-up call of the service layer, on the GUI thread before any platform exists:
// the one-time registrations of the lower libraries, the registry, and every seam through
// which they reach it (platform directory, protocol link, web fetch, resource table, store
// look-ups). The shell passes the desktop's mail opener, which needs widgets.
namespace CWQServiceStartup {

void install(const CWQNetworkAccessManager::MailtoOpener& mailtoOpener = {});

} // namespace CWQServiceStartup
