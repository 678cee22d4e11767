// libFuzzer target: the sanitiser of public-account html. Whatever comes in, no script
// element may come out.
#include "FuzzEntry.h"

#include "chat/MsgHtmlSanitizer.h"

#include <QString>

#include <cstdlib>

namespace {

void setUp() { }

void runOne(const QByteArray& data)
{
    const QString clean = MsgHtmlSanitizer::clean(QString::fromUtf8(data));
    if (clean.contains(QLatin1String("<script"), Qt::CaseInsensitive))
        std::abort();
}

} // namespace

VK_FUZZ_TARGET(setUp, runOne)
