/*
 * Defines the one logging category that the HTTP server and the message store log through.
 */
#include "tools/localserver/CWQLocalLog.h"

Q_LOGGING_CATEGORY(lcLocalServer, "vokara.localserver")
