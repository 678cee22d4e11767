// A feature module of this build that wants a function the program lacks: bound lazily it would
// load, and end the program with a symbol lookup error at the first call.
extern "C" void vkNoProgramHasThis();

extern "C" __attribute__((section(".vokara_stamp"), used)) const char vokaraFeaturesStamp[]
    = VOKARA_BUILD_STAMP;

extern "C" __attribute__((visibility("default"))) void vokaraInstallFeatures()
{
    vkNoProgramHasThis();
}
