/*
 * Sets up one local server and the client registry in the test's process. A test calls
 * prepareClients first, then startRig, signIn for each platform, and stopRig at the end.
 * stopClients followed by startClients restarts only the clients, while the server, its state
 * folder and the log stay as they are.
 */
#include "TwoUserRig.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "support/ClientEnd.h"

#include <QThreadPool>

TwoUserRig::TwoUserRig(quint64 platA, quint64 platB)
{
    m_link.addAccount(platA, { QStringLiteral("13800138000"), QStringLiteral("demo1234") });
    m_link.addAccount(platB, { QStringLiteral("13900139000"), QStringLiteral("demo5678") });
}

CWQPtclTimings TwoUserRig::fastTimings(int requestTimeoutMs)
{
    CWQPtclTimings timings;
    timings.checkIntervalMs = 100;
    timings.requestTimeoutMs = requestTimeoutMs;
    timings.reconnectPauseMs = 100;
    return timings;
}

void TwoUserRig::prepareClients(int requestTimeoutMs)
{
    LocalServerFixture::prepareClientSettings();
    CWQNotifyCenter::registerMetaTypes();
    CWQUniPlatManager::setConnectionTimings(fastTimings(requestTimeoutMs));
}

bool TwoUserRig::startRig(const std::function<void(CWQLocalServerData&)>& configure, Window window)
{
    m_state = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
    m_server->config().stateFolder = m_state->filePath(QStringLiteral("server"));
    // Runs after the state folder is set and before the server starts, so a test can override that
    // folder as well as the other settings.
    if (configure)
        configure(m_server->config());
    if (!m_server->start())
        return false;
    startClients(window);
    m_log = std::make_unique<NotifyLog>();
    return true;
}

void TwoUserRig::stopRig()
{
    // The threads that notify end first: the log's slot runs on them.
    stopClients();
    m_log.reset();
    m_server.reset();
}

void TwoUserRig::startClients(Window window)
{
    CWQServiceStartup::install();
    CWQProtocolLink::install(&m_link);
    if (window == Window::Shown)
        CWQBuilder::instance()->setMainWinShowed(true);
}

void TwoUserRig::stopClients()
{
    VkTest::destroyBuilder();
    // Work the clients left in the global pool gets up to 10 seconds to end, since stopRig frees
    // the log and the server next.
    QThreadPool::globalInstance()->waitForDone(10000);
}

bool TwoUserRig::signIn(quint64 uPlatId)
{
    return m_link.signIn(uPlatId, m_server->port());
}
