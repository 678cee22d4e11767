/*
 * Hands start-up two steps: wiring the services, and loading the feature module.
 */
#include "app/CWQFeatureModule.h"
#include "app/CWQProgramWiring.h"
#include "shell/CWQStartup.h"

int main(int argc, char** argv)
{
    return CWQStartup::run(argc, argv, &CWQProgramWiring::installServices, &CWQFeatureModule::load);
}
