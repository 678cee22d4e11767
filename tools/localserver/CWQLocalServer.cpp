/*
 * Runs the local server: accepts connections on a loopback address, holds the sessions and QR
 * codes they share, and pushes packets to them. The constructor loads the directory and registers
 * the handlers; listen then opens the kept state once, and the port after it. That state comes in
 * a set order, from the message journal through sessions, passwords, resources and groups to the
 * seeded history, which needs the groups. Connections carry just a session id that is looked up
 * here, and changed sessions and passwords are written out at once when there is a state folder.
 */
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQCommonText.h"
#include "core/CWQJsonWriter.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "records/CWQModelRealServerInfo.h"
#include "tools/localserver/CWQLocalDemoFiles.h"
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalJournal.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/CWQLocalStateFile.h"
#include "tools/localserver/CWQLocalWebServices.h"
#include "tools/localserver/handlers/DirectoryHandlers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

// Where HTTP serves an enciphered resource, below the resource download server.
QString encipheredUrl(const QString& resId)
{
    return QStringLiteral("enciphered/") + QString::fromLatin1(QUrl::toPercentEncoding(resId));
}

} // namespace

CWQLocalServer::CWQLocalServer(const CWQLocalServerData& data, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_server(new QTcpServer(this))
{
    // The directory first: handlers that bring the data file's records in check their people.
    m_directory.setEntity(qint64(m_data.orgId),
        m_data.organisation.value(QStringLiteral("name"), QStringLiteral("Local organisation")).toString(),
        m_data.recordDomain);
    m_directory.load(m_data.organisation);
    m_conferences.setPickUpMs(m_data.conferencePickUpMs);
    // One count above zero is enough to generate; this runs after load, on a directory that
    // already has its entity and the data file's organisation.
    if (m_data.generatedMembers > 0 || m_data.generatedDepartments > 0)
        m_directory.generate(m_data.generatedMembers, m_data.generatedDepartments);
    // The handlers receive this server while it is still being constructed. The update version and
    // the private key are set further down, and the kept state arrives only in openState, so none
    // of it can be read during registration.
    registerAccountHandlers(m_handlers, *this);
    registerSysMessageHandlers(m_handlers, *this);
    registerDirectoryHandlers(m_handlers, *this);
    registerMessageHandlers(m_handlers, *this);
    registerChatListHandlers(m_handlers, *this);
    registerOrgHandlers(m_handlers, *this);
    registerCardHandlers(m_handlers, *this);
    registerGroupHandlers(m_handlers, *this);
    registerContactHandlers(m_handlers, *this);
    registerNoticeHandlers(m_handlers, *this);
    registerActivityHandlers(m_handlers, *this);
    registerSysSettingsHandlers(m_handlers, *this);
    registerAudioHandlers(m_handlers, *this);
    registerFavoriteHandlers(m_handlers, *this);
    m_resources.registerHandlers(m_handlers);
    connect(m_server, &QTcpServer::newConnection, this, &CWQLocalServer::onNewConnection);
    QString reason;
    // A signing key that cannot be prepared gives a warning, and the server still starts.
    if (!m_data.updateSigningKeyPath.isEmpty() && !m_update.prepare(m_data.updateSigningKeyPath, &reason))
        qCWarning(lcLocalServer).noquote() << "localserver:" << reason;
    const QVariantMap update = m_data.extras.value(QStringLiteral("update")).toMap();
    if (!update.isEmpty())
        m_update.setVersion(update.value(QStringLiteral("versionMajor")).toString(),
            update.value(QStringLiteral("versionMin")).toString(),
            update.value(QStringLiteral("desc")).toString());
    // When no key is named or it cannot be read, m_privateKeyPem stays empty and openSeed returns
    // false from then on.
    if (!m_data.rsaPrivateKeyPath.isEmpty()) {
        QFile key(m_data.rsaPrivateKeyPath);
        if (key.open(QIODevice::ReadOnly))
            m_privateKeyPem = key.readAll();
        else
            qCWarning(lcLocalServer) << "localserver: cannot read the private key"
                                     << m_data.rsaPrivateKeyPath;
    }
}

CWQLocalServer::~CWQLocalServer()
{
    // Done while the members still exist: a connection's closed signal runs the lambda from
    // onNewConnection, which changes m_connections.
    close();
}

// Stops at the first id the test accepts. The loop walks m_sessions itself, so the test must not
// create or end sessions.
bool CWQLocalServer::anySession(const std::function<bool(const QString& sessionId)>& test) const
{
    for (auto it = m_sessions.constBegin(); it != m_sessions.constEnd(); ++it) {
        if (test(it.key()))
            return true;
    }
    return false;
}

// Goes through the whole account list even after a match, because the file is rewritten in full
// with each password that differs from its initial one. If A changed earlier and B changes now,
// both are written; an account set back to its initial password drops out. A failed write only
// warns: the new password still holds in memory and the result is still true.
bool CWQLocalServer::changePassword(const QString& mobile, const QString& storedPassword)
{
    QVariantMap changed;
    bool found = false;
    for (CWQLocalAccount& account : m_data.accounts) {
        if (account.mobile == mobile) {
            account.storedPassword = storedPassword;
            found = true;
        }
        if (account.storedPassword != account.initialPassword)
            changed.insert(account.mobile, account.storedPassword);
    }
    if (found && !m_accountsFile.isEmpty() && !CWQLocalStateFile::write(m_accountsFile, changed))
        qCWarning(lcLocalServer) << "localserver: cannot keep the changed passwords in" << m_accountsFile;
    return found;
}

void CWQLocalServer::addFeedback(const QVariantMap& feedback)
{
    m_feedback.append(feedback);
    const QString path = statePath(QStringLiteral("feedback.jsonl"));
    QFile file(path);
    // One JSON object per line. Without a state folder the path is empty, the file is never
    // touched and the feedback stays in memory only.
    if (!path.isEmpty()
        && (!CWQLocalJournal::openForAppend(file) || file.write(CWQJsonWriter::toJson(feedback) + '\n') < 0))
        qCWarning(lcLocalServer) << "localserver: cannot keep the feedback in" << path;
}

void CWQLocalServer::attachWeb(CWQLocalHttpServer& http)
{
    // From here on ownServerInfo announces this address to clients as the web and download server.
    m_webBaseUrl = http.baseUrl();
    m_web = std::make_unique<CWQLocalWebServices>(*this);
    m_web->install(http);
    m_update.publish(http);
    // Enciphered resources are fetched from the resource download server in their stored form.
    for (const CWQLocalDemoFiles::File& file : CWQLocalDemoFiles::libraryFiles(m_data.extras)) {
        // The path is registered in decoded form: the id a/b has the address enciphered/a%2Fb and
        // is registered as /enciphered/a/b. openState stores the file under the same
        // encipheredUrl, so the two must stay in step.
        if (!file.cipherKey.isEmpty())
            http.addFile(QLatin1Char('/') + QUrl(encipheredUrl(file.resourceId)).path(QUrl::FullyDecoded),
                m_resources.files().pathOf(file.resourceId));
    }
    http.addPage(QStringLiteral("/pa/news.html"),
        QByteArray("<html><body><h1>Vokara local news</h1><p>Nothing new today.</p></body></html>"));
}

// Opens the state before the port, so no client connects to a half-loaded server. m_stateOpen
// keeps a second listen, after a close or a port that was taken, from loading everything again.
// The error pointer may be null.
bool CWQLocalServer::listen(quint16 port, QString* error)
{
    if (!m_stateOpen && !openState(error))
        return false;
    QHostAddress address(QHostAddress::LocalHost);
    if (!m_data.hostName.isEmpty()) {
        address = loopbackAddressOf(m_data.hostName);
        if (address.isNull()) {
            if (error)
                *error = QStringLiteral("%1 does not name a loopback address").arg(m_data.hostName);
            return false;
        }
    }
    // Port 0 lets the system choose a free port, which port() then reports.
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    qCInfo(lcLocalServer).nospace().noquote()
        << "localserver: listening on " << address.toString() << ": " << m_server->serverPort()
        << " encryptType: " << m_data.encryptType;
    return true;
}

QHostAddress CWQLocalServer::loopbackAddressOf(const QString& hostName)
{
    for (const QHostAddress& address : QHostInfo::fromName(hostName).addresses()) {
        if (address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return QHostAddress();
}

// An empty result means there is no state folder; the code that saves sessions, passwords and
// feedback takes it as a sign to write nothing.
QString CWQLocalServer::statePath(const QString& name) const
{
    return m_data.stateFolder.isEmpty() ? QString() : QDir(m_data.stateFolder).filePath(name);
}

bool CWQLocalServer::openState(QString* error)
{
    QString reason;
    // The journal goes first because it is the one part whose failure stops the opening, and
    // because its clock is needed below to give the groups their times.
    if (!m_messages.open(m_data.stateFolder, &reason)) {
        if (error)
            *error = reason;
        qCWarning(lcLocalServer).noquote() << "localserver:" << reason;
        return false;
    }
    m_stateOpen = true;
    // Signed-in sessions too, so clients resume them after a restart.
    loadSessions();
    // Passwords changed since the data file was written.
    m_accountsFile = statePath(QStringLiteral("accounts.json"));
    QVariantMap changed;
    if (CWQLocalStateFile::readOrMoveAside(&m_accountsFile, QStringLiteral("changed passwords"),
            QStringLiteral("the passwords are the data file's"), &changed)) {
        // An account without an entry keeps the data file's password. initialPassword is left
        // alone, so changePassword can still tell which passwords differ from it.
        for (CWQLocalAccount& account : m_data.accounts)
            account.storedPassword = changed.value(account.mobile, account.storedPassword).toString();
    }
    // Set before the loops below, whose hasResource checks decide what still has to be stored.
    m_resources.files().setFolder(statePath(QStringLiteral("resources")));
    for (const QVariant& item : m_data.extras.value(QStringLiteral("resources")).toList()) {
        const QVariantMap resource = item.toMap();
        const QString id = resource.value(QStringLiteral("resourceId")).toString();
        // A state folder from before size variants existed gets them now.
        const bool variantMissing
            = resource.value(QStringLiteral("mimeType")).toString().startsWith(QLatin1String("image/"))
            && !m_resources.files().hasResource(CWQCommon::removeResIdSuffix(id) + QStringLiteral("_200"));
        // A resource that is already held is not replaced, even if the data file now has other
        // content for it; an image without its variant is the exception and is stored again.
        if (!m_resources.files().hasResource(id) || variantMissing)
            m_resources.files().putResource(id,
                QByteArray::fromBase64(resource.value(QStringLiteral("contentBase64")).toString().toLatin1()),
                resource.value(QStringLiteral("fileName")).toString(),
                resource.value(QStringLiteral("mimeType")).toString());
    }
    // The library lists files as resources; those the data file does not hold are drawn, so
    // every listed file can be fetched.
    for (const CWQLocalDemoFiles::File& file : CWQLocalDemoFiles::libraryFiles(m_data.extras)) {
        const QByteArray content = CWQLocalDemoFiles::draw(file.fileType, file.title);
        // Entries without a resource id, and those for which nothing can be drawn, are skipped.
        if (file.resourceId.isEmpty() || content.isEmpty())
            continue;
        // An enciphered file is stored anew each start: its key and plain form are not kept.
        if (!file.cipherKey.isEmpty())
            m_resources.files().putEnciphered(file.resourceId,
                CWQResourceFiles::applyStoredCipher(content, file.cipherKey.toUtf8()), content,
                encipheredUrl(file.resourceId), file.cipherKey, file.title,
                CWQLocalDemoFiles::mimeType(file.fileType));
        else if (!m_resources.files().hasResource(file.resourceId))
            m_resources.files().putResource(
                file.resourceId, content, file.title, CWQLocalDemoFiles::mimeType(file.fileType));
    }
    m_groups.open(statePath(QStringLiteral("groups.json")));
    // The data file's groups are taken only into an empty store, so kept changes to groups win
    // over it. Each group gets a tick of its own, and saving at once lets the next start find
    // them.
    if (m_groups.isEmpty()) {
        for (const QVariant& group : m_data.groups)
            m_groups.load(group.toMap(), m_messages.tick());
        m_groups.save();
    }
    // Runs after the groups are in place, since a group message takes its participants from them.
    // The test for emptiness keeps a restart with a journal from adding the same messages again.
    if (m_messages.isEmpty())
        seedHistory();
    emit stateOpened();
    return true;
}

void CWQLocalServer::seedHistory()
{
    for (const QVariant& item : m_data.messages) {
        const QVariantMap m = item.toMap();
        const QString from = m.value(QStringLiteral("from")).toString();
        const QString to = m.value(QStringLiteral("to")).toString();
        QString domain;
        // A result of 0 is treated as a one-to-one chat, whose participants are simply the sender
        // and the receiver.
        const quint64 qunId = CWQCommon::parseGroupDialogId(to, domain);
        const CWQLocalGroups::Group* group = qunId ? m_groups.group(qunId) : nullptr;
        const QStringList participants = group ? group->activeMembers() : QStringList { from, to };
        // The text is carried as the Base64 of its UTF-8 bytes, so "Hi" becomes "SGk=".
        QVariantMap body { { QStringLiteral("sender"), from }, { QStringLiteral("dialogId"), to },
            { QStringLiteral("messageType"), group ? 2 : 1 }, { QStringLiteral("contentType"), 0 },
            { QStringLiteral("recordDomain"), m_data.recordDomain },
            { QStringLiteral("clientRecordId"), CWQCommon::createUuid() },
            { QStringLiteral("message"),
                QString::fromLatin1(m.value(QStringLiteral("text")).toString().toUtf8().toBase64()) } };
        // Pictures and files name a resource of the data file.
        for (const char* key : { "mimeType", "attachmentResId", "attachmentName", "contentType" }) {
            // insert replaces an existing value, so a contentType in the data file overrides the 0
            // set above; this loop has to follow the building of the body.
            if (m.contains(QLatin1String(key)))
                body.insert(QLatin1String(key), m.value(QLatin1String(key)));
        }
        m_messages.add(from, to, group != nullptr, participants, body);
    }
}

void CWQLocalServer::close()
{
    // The port is read before closing, because serverPort gives 0 once the server no longer
    // listens.
    if (m_server->isListening())
        qCInfo(lcLocalServer) << "localserver: stops listening on" << m_server->serverPort();
    // Accepting stops before the connections are dropped, so no new one slips in between. The
    // sessions are not ended here.
    m_server->close();
    dropConnections();
}

void CWQLocalServer::setWriteRate(const CWQLocalWriteRate& rate)
{
    // The new rate is in place before the connections are told to resume.
    m_writeRate = rate;
    for (CWQLocalSession* connection : qAsConst(m_connections))
        connection->resumeWriting();
}

void CWQLocalServer::dropConnections()
{
    // Works on a copy, because a connection that closes is removed from m_connections by the
    // closed handler, which would upset a loop over the set itself. deleteLater keeps the copied
    // pointers valid meanwhile.
    const auto connections = m_connections;
    for (CWQLocalSession* connection : connections)
        connection->closeConnection();
}

bool CWQLocalServer::isListening() const
{
    return m_server->isListening();
}

quint16 CWQLocalServer::port() const
{
    return m_server->serverPort();
}

void CWQLocalServer::onNewConnection()
{
    // One signal can stand for several waiting sockets, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new CWQLocalSession(socket, this);
        m_connections.insert(connection);
        ++m_accepted;
        // m_accepted counts connections in total, m_peak the most that were open together: three
        // clients that come and go one after another give 3 and 1.
        m_peak = qMax(m_peak, m_connections.size());
        connect(connection, &CWQLocalSession::closed, this, [this](CWQLocalSession* closed) {
            m_connections.remove(closed);
            // Deleted later, not here, since the object is still in the middle of emitting its own
            // signal.
            closed->deleteLater();
            emit connectionCountChanged(m_connections.size());
        });
        qCInfo(lcLocalServer) << "localserver: connection from" << socket->peerAddress().toString()
                              << socket->peerPort();
        emit connectionCountChanged(m_connections.size());
    }
}

// Reaches signed-in connections only. The result counts packets handed to connections, not
// acknowledgements.
int CWQLocalServer::push(quint32 command, const QVariantMap& body)
{
    int sent = 0;
    for (CWQLocalSession* connection : qAsConst(m_connections)) {
        if (connection->signedIn()) {
            connection->sendPush(command, body);
            ++sent;
        }
    }
    return sent;
}

QVariantMap CWQLocalServer::ownServerInfo() const
{
    CWQModelRealServerInfo info;
    info.serverIdentity = m_data.serverIdentity;
    info.vokaraDomain = m_data.recordDomain;
    info.orgId = m_data.orgId;
    info.orgName = m_directory.name();
    info.serverName = QStringLiteral("local");
    // Clients get the configured name rather than the address it resolved to. The port beside it
    // is 0 unless the server is listening.
    info.serverIp = m_data.hostName.isEmpty() ? QStringLiteral("127.0.0.1") : m_data.hostName;
    info.serverPort = port();
    info.serverAttr.encryptType = m_data.encryptType;
    // Filled in only after attachWeb; until then these fields keep their defaults. The relative
    // addresses from encipheredUrl are meant to be read below resDownloadServer.
    if (!m_webBaseUrl.isEmpty()) {
        info.serverAttr.knowledgeBaseServer = m_webBaseUrl;
        info.serverAttr.openApiServer = m_webBaseUrl;
        info.serverAttr.statUrl = m_webBaseUrl;
        info.serverAttr.vokaraWebServer = m_webBaseUrl;
        info.serverAttr.downloadServer = m_webBaseUrl;
        info.serverAttr.resDownloadServer = m_webBaseUrl;
        info.serverAttr.EnableKnowledgeBase = 1;
        info.serverAttr.clientWorkbenchVersion = 1;
    }
    info.userRegistered = 1;
    // Resource connections go to this same address and port.
    return info.toMap();
}

// With except null, each signed-in connection of the user gets the push. A user with three
// connections, one of them excepted, gives 2.
int CWQLocalServer::pushTo(
    const QString& userUniId, quint32 command, const QVariantMap& body, const CWQLocalSession* except)
{
    int sent = 0;
    for (CWQLocalSession* connection : connectionsOf(userUniId)) {
        if (connection != except) {
            connection->sendPush(command, body);
            ++sent;
        }
    }
    return sent;
}

QList<CWQLocalSession*> CWQLocalServer::connectionsOf(const QString& userUniId) const
{
    QList<CWQLocalSession*> out;
    // An empty id names nobody. createSession stores one for a mobile without an account, and such
    // users must not be matched with each other.
    if (userUniId.isEmpty())
        return out;
    for (CWQLocalSession* connection : m_connections) {
        if (connection->signedIn() && connection->userUniId() == userUniId)
            out.append(connection);
    }
    return out;
}

int CWQLocalServer::unacknowledgedPushes() const
{
    int count = 0;
    for (CWQLocalSession* connection : m_connections)
        count += connection->unacknowledgedPushes();
    return count;
}

QString CWQLocalServer::createQRCode(CWQLocalSession* waiting)
{
    const QString code = QStringLiteral("VKQR-") + CWQCommon::createUuid();
    m_qrCodes.insert(code, QRCode { waiting, QString() });
    // Remembered so that scanQRCode and expireQRCode can be called with an empty code and mean the
    // newest one.
    m_lastQRCode = code;
    return code;
}

// Confirms a code for an account but signs nobody in: it notes the mobile, which redeemQRCode
// later hands out. Refused when the code or the account is unknown. It also succeeds with no
// connection waiting, and a repeated scan replaces the mobile.
bool CWQLocalServer::scanQRCode(const QString& code, const QString& mobile)
{
    const QString key = code.isEmpty() ? m_lastQRCode : code;
    auto it = m_qrCodes.find(key);
    const CWQLocalAccount* account = m_data.account(mobile);
    if (it == m_qrCodes.end() || !account) {
        qCInfo(lcLocalServer) << "localserver: QR scan refused";
        return false;
    }
    // Noted before the pushes, so a client that reacts to them by redeeming the code finds it
    // confirmed.
    it->confirmedMobile = mobile;
    qCInfo(lcLocalServer) << "localserver: QR code scanned for" << mobile;
    if (it->waiting) {
        it->waiting->sendPush(
            1002201, QVariantMap { { QStringLiteral("QRCode"), key }, { QStringLiteral("status"), 1 } });
        it->waiting->sendPush(1002202,
            QVariantMap { { QStringLiteral("QRCode"), key }, { QStringLiteral("loginName"), mobile },
                { QStringLiteral("realServerInfo"), ownServerInfo() } });
    }
    return true;
}

QVariantMap CWQLocalServer::addSystemMessage(const QString& text)
{
    qint64 last = 0;
    // The new id is one above the highest in use: ids 3 and 7 give 8, an empty list gives 1.
    for (const QVariant& item : qAsConst(m_data.systemMessages))
        last = qMax(last, item.toMap().value(QStringLiteral("id")).toLongLong());
    const QVariantMap message { { QStringLiteral("id"), last + 1 }, { QStringLiteral("type"), 1 },
        { QStringLiteral("message"), text }, { QStringLiteral("createTime"), m_messages.tick() },
        { QStringLiteral("recordDomain"), m_data.recordDomain } };
    // Added to the list before the push, so the message is already there if a client asks for the
    // list in response.
    m_data.systemMessages.append(message);
    push(6201, QVariantMap { { QStringLiteral("sysMessages"), QVariantList { message } } });
    return message;
}

// Works through the open connections and skips those without a session or with another mobile.
// Each match is told the reason while its session still exists, and only then loses it.
int CWQLocalServer::forceLogout(const QString& mobile, const QString& reason)
{
    int count = 0;
    for (CWQLocalSession* connection : qAsConst(m_connections)) {
        const Session* own = session(connection->sessionId);
        if (!own || own->mobile != mobile)
            continue;
        connection->sendPush(3203, QVariantMap { { QStringLiteral("reason"), reason } });
        // own points into m_sessions and dangles once the entry is removed, so it must not be read
        // below this call.
        endSession(connection->sessionId);
        connection->sessionId.clear();
        ++count;
    }
    qCInfo(lcLocalServer) << "localserver: forced out" << count << "sessions of" << mobile;
    return count;
}

bool CWQLocalServer::expireQRCode(const QString& code)
{
    const QString key = code.isEmpty() ? m_lastQRCode : code;
    auto it = m_qrCodes.find(key);
    if (it == m_qrCodes.end())
        return false;
    if (it->waiting)
        it->waiting->sendPush(
            1002201, QVariantMap { { QStringLiteral("QRCode"), key }, { QStringLiteral("status"), 2 } });
    // With the code gone, later scans and redemptions of it fail. m_lastQRCode still names it, so
    // an empty code finds nothing until createQRCode makes a new one.
    m_qrCodes.erase(it);
    return true;
}

// A code works once. One that is unknown or not scanned yet gives an empty string, and the
// unscanned one stays usable; an empty code does not fall back to the newest here.
QString CWQLocalServer::redeemQRCode(const QString& code)
{
    auto it = m_qrCodes.find(code);
    if (it == m_qrCodes.end() || it->confirmedMobile.isEmpty())
        return QString();
    // Copied out first, because erase destroys the entry that it refers to.
    const QString mobile = it->confirmedMobile;
    m_qrCodes.erase(it);
    return mobile;
}

void CWQLocalServer::sendRawToAll(const QByteArray& bytes)
{
    for (CWQLocalSession* connection : qAsConst(m_connections))
        connection->writeRaw(bytes);
}

void CWQLocalServer::setSilent(quint32 command, bool silent)
{
    if (silent)
        m_silent.insert(command);
    else
        m_silent.remove(command);
}

void CWQLocalServer::setRefused(quint32 command, int stateCode)
{
    // State code 0 lifts the refusal, so 0 is never stored; setHeld likewise treats a delay of 0
    // or less as no delay.
    if (stateCode != 0)
        m_refused.insert(command, stateCode);
    else
        m_refused.remove(command);
}

void CWQLocalServer::setHeld(quint32 command, int delayMs)
{
    if (delayMs > 0)
        m_held.insert(command, delayMs);
    else
        m_held.remove(command);
}

// A mobile without an account still gets a session, with an empty user id, but loadSessions will
// not bring that session back after a restart.
QString CWQLocalServer::createSession(const QString& mobile, const QByteArray& sessionKey)
{
    const QString id = CWQCommon::createUuid();
    const CWQLocalAccount* account = m_data.account(mobile);
    m_sessions.insert(id, Session { mobile, sessionKey, account ? account->userUniId : QString() });
    saveSessions();
    return id;
}

void CWQLocalServer::saveSessions() const
{
    if (m_sessionsFile.isEmpty())
        return;
    // The whole map is written each time. The user id is left out, as loadSessions takes it from
    // the account again.
    QVariantMap sessions;
    for (auto it = m_sessions.constBegin(); it != m_sessions.constEnd(); ++it)
        sessions.insert(it.key(),
            QVariantMap { { QStringLiteral("mobile"), it->mobile },
                { QStringLiteral("key"), QString::fromLatin1(it->sessionKey.toBase64()) } });
    // Session keys are secrets: the file is for this user alone.
    if (!CWQLocalStateFile::write(m_sessionsFile, sessions))
        qCWarning(lcLocalServer) << "localserver: cannot keep the sessions in" << m_sessionsFile;
}

void CWQLocalServer::loadSessions()
{
    // Set before reading, because saveSessions does nothing while this path is empty.
    m_sessionsFile = statePath(QStringLiteral("sessions.json"));
    QVariantMap sessions;
    if (!CWQLocalStateFile::readOrMoveAside(&m_sessionsFile, QStringLiteral("sessions"),
            QStringLiteral("their users sign in again"), &sessions))
        return;
    for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it) {
        const QVariantMap s = it.value().toMap();
        const CWQLocalAccount* account = m_data.account(s.value(QStringLiteral("mobile")).toString());
        // Sessions whose mobile no longer has an account are left out, and so vanish from the file
        // at the next save.
        if (account)
            m_sessions.insert(it.key(),
                Session { account->mobile,
                    QByteArray::fromBase64(s.value(QStringLiteral("key")).toString().toLatin1()),
                    account->userUniId });
    }
}

const CWQLocalServer::Session* CWQLocalServer::sessionOf(const CWQLocalSession& connection) const
{
    return session(connection.sessionId);
}

// Null for an unknown id. The pointer leads into m_sessions and holds only until a session is
// created or ended, so look it up anew instead of keeping it.
const CWQLocalServer::Session* CWQLocalServer::session(const QString& sessionId) const
{
    auto it = m_sessions.constFind(sessionId);
    return it == m_sessions.constEnd() ? nullptr : &it.value();
}

void CWQLocalServer::endSession(const QString& sessionId)
{
    m_sessions.remove(sessionId);
    // Saved at once, so that an ended session does not come back after a restart.
    saveSessions();
}

// Decrypts the Base64 seed with the RSA private key. Each failure returns false and leaves *seed
// untouched, and the smart pointers free the OpenSSL objects on each way out.
bool CWQLocalServer::openSeed(const QString& sealedBase64, QString* seed) const
{
    if (m_privateKeyPem.isEmpty())
        return false;
    const QByteArray sealed = QByteArray::fromBase64(sealedBase64.toLatin1());
    // The BIO reads the key's bytes in place without copying them, so m_privateKeyPem must not
    // change while it is in use.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(m_privateKeyPem.constData(), m_privateKeyPem.size()), &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(key.get(), nullptr), &EVP_PKEY_CTX_free);
    // The padding can be set only after the context has been initialised for decryption, so the
    // order of these calls matters.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return false;
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // Called without an output buffer, this only reports how much room the result may need. With a
    // 2048-bit key that is 256 bytes.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size_t(sealed.size())) <= 0)
        return false;
    QByteArray plain(int(length), '\0');
    if (EVP_PKEY_decrypt(
            ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in, size_t(sealed.size()))
        <= 0)
        return false;
    // The second call sets length to the real size: a 16-byte seed leaves 16 of the 256 bytes, and
    // the rest must be cut off before the conversion.
    plain.resize(int(length));
    *seed = QString::fromUtf8(plain);
    return true;
}
