// libFuzzer target: the reader of reply and request bodies. What it takes, the writer must
// turn into a document the reader takes again (the client re-sends what it was given).
#include "FuzzEntry.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"

#include <cstdlib>

namespace {

void setUp() { }

void runOne(const QByteArray& data)
{
    QVariantMap parsed;
    if (!CWQJsonReader::parseObject(data, &parsed))
        return;
    QVariantMap again;
    if (!CWQJsonReader::parseObject(CWQJsonWriter::toJson(parsed), &again))
        std::abort();
}

} // namespace

VK_FUZZ_TARGET(setUp, runOne)
