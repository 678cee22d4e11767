#include "platform/PlatformInfo.h"

#include <QSysInfo>

QString PlatformInfo::osVersionCode()
{
    // Rolling distributions carry no VERSION_ID; Qt then reports "unknown".
    const QString version = QSysInfo::productVersion();
    if (!version.isEmpty() && version != QLatin1String("unknown"))
        return version;
    return QSysInfo::kernelVersion();
}
