/*
 * Opens a journal for appending, in read-write mode because its last byte is read back to check
 * for a line break.
 */
#include "tools/localserver/CWQLocalJournal.h"

#include <QFile>

namespace CWQLocalJournal {

bool openForAppend(QFile& file)
{
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        file.write("\n");
    return true;
}

} // namespace CWQLocalJournal
