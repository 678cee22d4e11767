// Signs a platform's database in as the program does and prints its status: code, reason and the
// user's sentence, one a line, then how many requests a synchronisation asked for after it. The
// account database tests run it where their own process cannot be, on a data folder mounted
// read-only.
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The platform has no connection here: each request the synchronisation makes is logged as unsent.
int g_requests = 0;
QtMessageHandler g_previous = nullptr;

void countRequests(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("sendReq _sendRecvThread is NULL")))
        ++g_requests;
    g_previous(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    CWQSettingsGlobal::instance()->load();
    CWQSettingsGlobal::instance()->setLoginMobile(args.at(1));
    CWQServiceStartup::install();
    CWQModelRealServerInfo info;
    info.orgId = args.at(2).toULongLong();
    info.uPlatId = args.at(3).toULongLong();
    info.serverIdentity = QStringLiteral("srv-%1").arg(info.orgId);
    info.vokaraDomain = QStringLiteral("a.vk");
    CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(info);
    CWQBuilder::instance()->initDB(info.uPlatId);
    const CWQDatabaseStatus status = platform->databaseStatus();
    g_previous = qInstallMessageHandler(countRequests);
    CWQBuilder::instance()->syncAllModules(info.uPlatId);
    qInstallMessageHandler(g_previous);
    QTextStream(stdout) << int(status.code) << '\n'
                        << int(status.reason) << '\n'
                        << status.text << '\n'
                        << g_requests << '\n';
    CWQBuilder::destroy();
    return 0;
}
