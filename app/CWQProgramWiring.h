#pragma once

#include <QStringList>

// The one place the program wires itself: every subsystem's install(), in the order start-up
// needs. Nothing else installs a seam or a shell hook.
namespace CWQProgramWiring {

// Runs once start-up has loaded the settings, before the controller exists.
void install();
// The shell hooks that stay empty because their windows are not built yet; the list shrinks
// as those subsystems land.
QStringList hooksNotBuiltYet();

} // namespace CWQProgramWiring
