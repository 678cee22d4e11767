/*
 * Defines the lcStore category that the store's debug output is written through.
 */
#include "store/StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "vokara.store")
