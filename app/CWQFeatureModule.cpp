// The entry of the program's feature module, which the program loads with the web engine
// and the windows after the sign-in once its sign-in window has painted.
#include "app/CWQProgramWiring.h"

#include <QtGlobal>

// Read from the file by the program before it loads the module (ModuleFile::check).
extern "C" Q_DECL_EXPORT __attribute__((section(".vokara_stamp"), used)) const char vokaraFeaturesStamp[]
    = VOKARA_BUILD_STAMP;

extern "C" Q_DECL_EXPORT void vokaraInstallFeatures()
{
    CWQProgramWiring::installFeatures();
}
