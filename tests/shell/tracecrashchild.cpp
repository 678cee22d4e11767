// Traces many entries into the folder given and then ends the way the second argument says
// (abort: a crash through the program's own signal handlers; exit: a return from main).
#include "protocol/CWQPtclLog.h"
#include "shell/CWQCrashReport.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    CWQCrashReport::installSignalHandlers(folder);
    CWQPtclLog::setLogPath(folder + QStringLiteral("/ptcl.log"));
    for (int i = 0; i < 5000; ++i)
        CWQPtclLog::writeEntry("entry " + QByteArray::number(i));
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    return 0;
}
