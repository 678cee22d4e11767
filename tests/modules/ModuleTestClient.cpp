#include "ModuleTestClient.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/AccountPackets.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>

namespace ModuleTestClient {

QList<CWQPacketHandler*> SessionLink::packetHandlers() const
{
    QList<CWQPacketHandler*> handlers { const_cast<SessionLink*>(this) };
    handlers.append(CWQBuilderLink::packetHandlers());
    return handlers;
}

QList<int> SessionLink::states(quint32 ptclType) const
{
    QMutexLocker lock(&m_mutex);
    QList<int> found;
    for (const auto& state : m_states) {
        if (state.first == ptclType)
            found.append(state.second);
    }
    return found;
}

bool SessionLink::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (packet) {
        QMutexLocker lock(&m_mutex);
        m_states.append({ packet->header.ptclType, packet->stateCode });
    }
    auto* login = dynamic_cast<CWQPtclLoginWithToken*>(packet);
    if (login && login->stateCode == 0) {
        CWQBuilder::instance()->withPlatform(packet->uPlatId, [login](CWQUniPlatManager* p) {
            p->setSessionId(login->sessionId);
            p->setUserUniId(login->userUniId);
        });
    }
    return false;
}

NoticeRecorder::NoticeRecorder()
{
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        [this](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& desc,
            const QVariantMap& map) {
            QMutexLocker lock(&m_mutex);
            m_notices.append({ uPlatId, int(type), code, desc, map });
        },
        Qt::DirectConnection);
}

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
    info.recordDomain = QStringLiteral("local.vokara");
    info.vokaraDomain = QStringLiteral("local.vokara");
    info.serverIp = QStringLiteral("127.0.0.1");
    info.serverPort = port;
    return info;
}

bool signIn(quint64 uPlatId, quint16 port, const QString& mobile, const QString& password, bool online)
{
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->createPlat(account(uPlatId, port));
    platform->startUp();
    if (!VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 10000))
        return false;
    auto* login = new CWQPtclLoginWithToken;
    const QString uuid = QStringLiteral("r-%1").arg(uPlatId);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    login->loginName = mobile;
    login->random = uuid;
    login->timestamp = now;
    login->authToken = CWQLocalCredential::authToken(uuid, now, CWQLocalCredential::storedPassword(password));
    platform->sendReq(login);
    if (!VkTest::waitUntil([&] { return !platform->sessionId().isEmpty(); }, 10000))
        return false;
    if (online)
        builder->setUserStatus(uPlatId, WQ::WQUserOnline);
    return true;
}

} // namespace ModuleTestClient
