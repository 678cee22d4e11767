#pragma once

// The program's feature module (vokara-features.so in its companion folder): the windows
// after the sign-in with the web engine they bring, loaded once the sign-in window has painted.
namespace CWQFeatureModule {

// The module's file name.
extern const char* const kFileName;
// Loads the module and runs its install (CWQProgramWiring::installFeatures). A module that is
// missing or does not load is logged and told to the user: the windows after the sign-in stay
// empty, the rest of the program runs.
void load();

} // namespace CWQFeatureModule
