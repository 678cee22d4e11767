#pragma once

#include <QLoggingCategory>

// The notices subsystem's log category, "vokara.notices".
Q_DECLARE_LOGGING_CATEGORY(lcNotices)
