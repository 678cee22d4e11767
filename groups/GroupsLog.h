#pragma once

#include <QLoggingCategory>

// The groups subsystem's log category, "vokara.groups".
Q_DECLARE_LOGGING_CATEGORY(lcGroups)
