#pragma once

#include <QString>

// Facts about the running system that Windows would take from its own services.
class PlatformInfo {
public:
    // The system's version for the server: os-release VERSION_ID ("12" on
    // Debian 12), or the kernel release where the distribution has none.
    static QString osVersionCode();
};
