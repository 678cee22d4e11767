// Opens an account database with writes limited to a number of bytes, as on a disk that is full,
// and prints the open's status and text. Used by the damaged-file tests, which must not limit
// their own process.
#include "store/CWQDbContext.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
    const rlim_t limit = args.at(3).toULongLong();
    const rlimit bytes { limit, limit };
    if (setrlimit(RLIMIT_FSIZE, &bytes) != 0)
        return 3;
    const CWQAccountDatabase::Result result = CWQDbContext::open(7, args.at(1), args.at(2));
    QTextStream(stdout) << int(result.status) << '\n' << result.text << '\n';
    CWQDbContext::remove(7);
    return 0;
}
