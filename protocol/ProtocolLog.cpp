/*
 * Defines the logging category behind lcProtocol, which the header only declares.
 */
#include "protocol/ProtocolLog.h"

Q_LOGGING_CATEGORY(lcProtocol, "vokara.protocol")
