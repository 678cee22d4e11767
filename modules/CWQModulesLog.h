#pragma once

#include <QLoggingCategory>

// The service layer's log category: QT_LOGGING_RULES="vokara.modules.debug=false" silences it.
Q_DECLARE_LOGGING_CATEGORY(vkModules)
