/*
 * Connects and signs in a platform through the account module, and records packets and
 * notifications for tests to query. signIn runs connect and then login, each of which polls the
 * builder's state until it is reached or time runs out. RecordingLink notes the state code of
 * packets passing through the handler chain, while NoticeRecorder stores hub notifications that a
 * test can search, count or wait for. Both recorders guard their lists with a mutex, since entries
 * may arrive on other threads.
 */
#include "ModuleTestClient.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQPtclBase.h"
#include "support/VkTest.h"

namespace ModuleTestClient {

QList<CWQPacketHandler*> RecordingLink::packetHandlers() const
{
    QList<CWQPacketHandler*> handlers { const_cast<RecordingLink*>(this) };
    handlers.append(CWQBuilderLink::packetHandlers());
    return handlers;
}

// Gives the state codes of one packet type in order of arrival, so a repeated request shows up as
// several entries.
QList<int> RecordingLink::states(quint32 ptclType) const
{
    QMutexLocker lock(&m_mutex);
    QList<int> found;
    for (const auto& state : m_states) {
        if (state.first == ptclType)
            found.append(state.second);
    }
    return found;
}

bool RecordingLink::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (packet) {
        QMutexLocker lock(&m_mutex);
        m_states.append({ packet->header.ptclType, packet->stateCode });
    }
    // False even for a recorded packet: this link only observes and does not claim the reply as
    // handled.
    return false;
}

NoticeRecorder::NoticeRecorder()
{
    // The direct connection stores the notice on the emitting thread before the emit returns.
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        [this](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& desc,
            const QVariantMap& map) {
            QMutexLocker lock(&m_mutex);
            m_notices.append({ uPlatId, int(type), code, desc, map });
        },
        Qt::DirectConnection);
}

// Returns a copy of the oldest notice that fits; an empty match accepts any notice of that
// platform and type. The predicate runs with the lock held, so it must not call back into this
// recorder.
std::optional<Notice> NoticeRecorder::find(
    quint64 uPlatId, int type, const std::function<bool(const Notice&)>& match) const
{
    QMutexLocker lock(&m_mutex);
    for (const Notice& n : m_notices) {
        if (n.uPlatId == uPlatId && n.type == type && (!match || match(n)))
            return n;
    }
    return std::nullopt;
}

// Notices recorded before the call count too, so call clear() first when a fresh one is needed. On
// timeout the result is empty.
std::optional<Notice> NoticeRecorder::wait(
    quint64 uPlatId, WQNR::NOTIFY_TYPE type, int timeoutMs, const std::function<bool(const Notice&)>& match)
{
    std::optional<Notice> found;
    VkTest::waitUntil(
        [&] {
            found = find(uPlatId, type, match);
            return found.has_value();
        },
        timeoutMs);
    return found;
}

int NoticeRecorder::count(quint64 uPlatId, WQNR::NOTIFY_TYPE type) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Notice& notice : m_notices)
        n += notice.uPlatId == uPlatId && notice.type == int(type) ? 1 : 0;
    return n;
}

void NoticeRecorder::clear()
{
    QMutexLocker lock(&m_mutex);
    m_notices.clear();
}

CWQModelRealServerInfo account(quint64 uPlatId, quint16 port)
{
    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("VOKARA-LOCAL");
    info.orgId = kOrgId;
    info.uPlatId = uPlatId;
    info.orgName = QStringLiteral("Local org");
    info.vokaraDomain = QStringLiteral("local.vokara");
    info.serverIp = QStringLiteral("127.0.0.1");
    info.serverPort = port;
    return info;
}

// Returns once the network is connected, not signed in; login does the rest.
bool connect(quint64 uPlatId, quint16 port, const QString& mobile, const QString& password)
{
    CWQSettingsGlobal::instance()->setLoginMobile(mobile);
    CWQBuilder* builder = CWQBuilder::instance();
    builder->createPlat(account(uPlatId, port))->startUp();
    builder->setPassword(uPlatId, password);
    return VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 10000);
}

bool login(quint64 uPlatId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    // Online comes first; the database opens and the first sync starts right after, on the
    // thread of the sign-in reply. The connection may be rebuilt while the sign-in is on its
    // way (the network configuration reports itself once at start): then it is sent again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 10000))
            return false;
        builder->module<CWQModuleReqAccount>()->loginWithPassword(uPlatId);
        bool lost = false;
        const bool online = VkTest::waitUntil(
            [&] {
                CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId);
                lost = builder->getNetStatus(uPlatId) != WQ::WQNetConnected;
                // A lost connection also ends the wait, so that the next attempt starts without
                // sitting out the 10 s. Online alone does not suffice: the platform must exist and
                // its first sync must have started.
                return lost
                    || (builder->getUserStatus(uPlatId) == WQ::WQUserOnline && platform
                        && platform->_syncStarted.load());
            },
            10000);
        // The wait also succeeds when the connection was lost, so lost has to be checked as well.
        // A loss or a timeout leads to another attempt.
        if (online && !lost)
            return true;
    }
    return false;
}

bool signIn(quint64 uPlatId, quint16 port, const QString& mobile, const QString& password)
{
    // login is skipped when connect fails.
    return connect(uPlatId, port, mobile, password) && login(uPlatId);
}

} // namespace ModuleTestClient
