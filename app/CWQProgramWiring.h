#pragma once

#include <QStringList>

// The one place the program wires itself: every subsystem's install(), in the order start-up
// needs. Nothing else installs a seam or a shell hook.
namespace CWQProgramWiring {

// Everything, as the program has it once its feature module is loaded: installServices(),
// then installFeatures(). Runs once start-up has loaded the settings, before the controller
// exists.
void install();
// What the sign-in window needs: the service layer, the shell's widget services and the QR
// code's widget. In the program itself.
void installServices();
// The windows after the sign-in: conversations, the viewers, contacts, groups, notices and the
// documents tab. The program carries them in its feature module and installs them once the
// sign-in window has painted: they bring the web engine and the PDF library, which that window
// does not need.
void installFeatures();
// The shell hooks that stay empty because their windows are not built yet; the list shrinks
// as those subsystems land.
QStringList hooksNotBuiltYet();

} // namespace CWQProgramWiring
