#pragma once

#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "support/VkTest.h"

#include <algorithm>

namespace VkTest {

// CWQBuilder::destroy() for a test whose server runs on this thread. A connection thread
// ends by shutting its sending side and reading until the server hangs up, which a server
// on a blocked thread cannot do: destroy() would wait out the close's bound for every
// connection. So the platforms stop first and their threads end while events are
// processed; destroy() then finds nothing left to wait for. At the program's exit (the quit
// status set) a connection ends only when destroy() asks it, which stays as it is.
inline void destroyBuilder()
{
    CWQBuilder* builder = CWQBuilder::existing();
    if (builder && !builder->isQuitStatus()) {
        // Only the living: the directory may still name a platform that deleted itself. One
        // that left the directory was stopped when it was removed.
        for (CWQUniPlatManager* platform : CWQUniPlatManager::livingPlatforms()) {
            if (platform->threadCount() > 0 && builder->getUniPlatManager(platform->uPlatId()) == platform)
                platform->shutDown(false);
        }
        const bool ended = waitUntil([] {
            const QList<CWQUniPlatManager*> living = CWQUniPlatManager::livingPlatforms();
            return std::all_of(living.begin(), living.end(),
                [](const CWQUniPlatManager* platform) { return platform->threadCount() == 0; });
        });
        if (!ended)
            qWarning("platform threads still running; the registry waits for them");
    }
    CWQBuilder::destroy();
}

} // namespace VkTest
