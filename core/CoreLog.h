#pragma once

#include <QLoggingCategory>

// The core services' log output ("vokara.core"), switched with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
