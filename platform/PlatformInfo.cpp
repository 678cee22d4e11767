#include "platform/PlatformInfo.h"

#include <QSysInfo>

QString PlatformInfo::osDescription()
{
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}
