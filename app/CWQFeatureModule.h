#pragma once

// The program's feature module (vokara-features.so in its companion folder): the windows
// after the sign-in with the web engine they bring, loaded once the sign-in window has painted.
namespace CWQFeatureModule {

// The module's file name.
extern const char* const kFileName;
// The build both the program and its module carry; a module of another build is not loaded.
extern const char* const kBuildStamp;
// Loads the module and runs its install (CWQProgramWiring::installFeatures). A module that is
// missing, cut short, of another build or wanting a symbol of the program is not run: it is
// logged and told to the user, and the main window's entries that it would fill say so; the
// rest of the program runs.
void load();

} // namespace CWQFeatureModule
