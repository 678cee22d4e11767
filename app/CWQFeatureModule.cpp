// The entry of the program's feature module, which the program loads with the web engine
// and the windows after the sign-in once its sign-in window has painted.
#include "app/CWQProgramWiring.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void vokaraInstallFeatures()
{
    CWQProgramWiring::installFeatures();
}
