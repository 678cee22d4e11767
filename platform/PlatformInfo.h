#pragma once

#include <QString>

// Facts about the running system that Windows would take from its own services.
namespace PlatformInfo {
// The operating system's name and version, from /etc/os-release and uname.
QString osDescription();
}
