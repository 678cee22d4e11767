#pragma once

#include <QLoggingCategory>

// The shell's log channel ("vokara.shell").
Q_DECLARE_LOGGING_CATEGORY(lcShell)
