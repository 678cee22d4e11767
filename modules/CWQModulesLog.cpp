/*
 * Defines the log category that the module sources write to.
 */
#include "modules/CWQModulesLog.h"

Q_LOGGING_CATEGORY(vkModules, "vokara.modules")
