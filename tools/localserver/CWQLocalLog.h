#pragma once

#include <QLoggingCategory>

// The local server's own category, so QT_LOGGING_RULES="vokara.localserver.info=false"
// quiets it (for benchmarks that send thousands of requests).
Q_DECLARE_LOGGING_CATEGORY(lcLocalServer)
