#pragma once

#include <QLoggingCategory>

// The local store's log output ("vokara.store"), switched with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
