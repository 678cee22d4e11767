#pragma once

#include <QLoggingCategory>

// The conversations subsystem's log category, "vokara.chat".
Q_DECLARE_LOGGING_CATEGORY(lcChat)
