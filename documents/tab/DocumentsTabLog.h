#pragma once

#include <QLoggingCategory>

// The documents tab's log category, "vokara.documentstab".
Q_DECLARE_LOGGING_CATEGORY(lcDocumentsTab)
