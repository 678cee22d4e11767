// A module with a build stamp and a little code, as the feature module carries them.
extern "C" __attribute__((section(".vokara_stamp"), used)) const char vokaraFeaturesStamp[]
    = "1.0-test-stamp";

extern "C" __attribute__((visibility("default"))) int vkStampedAnswer()
{
    return 42;
}
