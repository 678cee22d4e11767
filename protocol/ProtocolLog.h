#pragma once

#include <QLoggingCategory>

// The protocol's log output ("vokara.protocol"), switched with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
