#pragma once

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

// A platform of the local server's demo organisation, connected and signed in as the demo
// account 13800138000 with the real service layer, made current, as after a sign-in.
namespace SignedInPlatform {

const QString kMobile = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("demo1234");

// The same for the platform of that server information (a server running as a program).
inline CWQUniPlatManager* start(const CWQModelRealServerInfo& info)
{
    CWQSettingsGlobal::instance()->setLoginMobile(kMobile);
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->createPlat(info);
    const quint64 uPlatId = platform->uPlatId();
    builder->setPassword(uPlatId, kPassword);
    platform->startUp();
    if (!VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }))
        return nullptr;
    builder->module<CWQModuleReqAccount>()->loginWithPassword(uPlatId);
    if (!VkTest::waitUntil([&] { return builder->getUserStatus(uPlatId) == WQ::WQUserOnline; }))
        return nullptr;
    builder->switchLoginedServer(uPlatId);
    return platform;
}

inline CWQUniPlatManager* start(LocalServerFixture& fixture)
{
    CWQModelRealServerInfo info;
    info.fromMap(fixture.server()->ownServerInfo());
    return start(info);
}

} // namespace SignedInPlatform
