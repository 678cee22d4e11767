/*
 * Defines the category behind the shell's qCDebug and qCWarning lines.
 */
#include "shell/CWQShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "vokara.shell")
