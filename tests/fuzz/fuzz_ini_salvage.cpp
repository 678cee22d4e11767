// libFuzzer target: the salvage of a damaged settings file. Every line it keeps must read.
#include "FuzzEntry.h"

#include "core/CWQIniSalvage.h"

#include <QList>

#include <cstdlib>

namespace {

void setUp() { }

void runOne(const QByteArray& data)
{
    int dropped = 0;
    const QByteArray kept = CWQIniSalvage::readableLines(data, &dropped);
    for (const QByteArray& line : kept.split('\n')) {
        if (!CWQIniSalvage::lineReads(line))
            std::abort();
    }
}

} // namespace

VK_FUZZ_TARGET(setUp, runOne)
