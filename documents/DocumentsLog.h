#pragma once

#include <QLoggingCategory>

// The documents and viewers subsystem's log category, "vokara.documents".
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
