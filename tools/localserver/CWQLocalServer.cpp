#include "tools/localserver/CWQLocalServer.h"

#include "core/CWQCommonText.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "records/CWQModelRealServerInfo.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/handlers/DirectoryHandlers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

CWQLocalServer::CWQLocalServer(const CWQLocalServerData& data, QObject* parent)
    : QObject(parent), m_data(data), m_server(new QTcpServer(this))
{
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
    m_resources.registerHandlers(m_handlers);
    m_directory.setEntity(qint64(m_data.orgId), m_data.organisation.value(QStringLiteral("name"),
        QStringLiteral("Local organisation")).toString(), m_data.recordDomain);
    m_directory.load(m_data.organisation);
    if (m_data.generatedMembers > 0 || m_data.generatedDepartments > 0)
        m_directory.generate(m_data.generatedMembers, m_data.generatedDepartments);
    connect(m_server, &QTcpServer::newConnection, this, &CWQLocalServer::onNewConnection);
    if (!m_data.rsaPrivateKeyPath.isEmpty()) {
        QFile key(m_data.rsaPrivateKeyPath);
        if (key.open(QIODevice::ReadOnly))
            m_privateKeyPem = key.readAll();
        else
            qWarning() << "localserver: cannot read the private key" << m_data.rsaPrivateKeyPath;
    }
}

CWQLocalServer::~CWQLocalServer() { close(); }

bool CWQLocalServer::listen(quint16 port, QString* error)
{
    if (!m_stateOpen && !openState(error))
        return false;
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    qInfo() << "localserver: listening on 127.0.0.1:" << m_server->serverPort()
            << "encryptType:" << m_data.encryptType;
    return true;
}

QString CWQLocalServer::statePath(const QString& name) const
{
    return m_data.stateFolder.isEmpty() ? QString() : QDir(m_data.stateFolder).filePath(name);
}

bool CWQLocalServer::openState(QString* error)
{
    QString reason;
    if (!m_messages.open(m_data.stateFolder, &reason)) {
        if (error)
            *error = reason;
        qWarning().noquote() << "localserver:" << reason;
        return false;
    }
    m_stateOpen = true;
    m_resources.files().setFolder(statePath(QStringLiteral("resources")));
    m_groups.open(statePath(QStringLiteral("groups.json")));
    if (m_groups.isEmpty()) {
        for (const QVariant& group : m_data.groups)
            m_groups.load(group.toMap(), m_messages.tick());
        m_groups.save();
    }
    if (m_messages.isEmpty())
        seedHistory();
    loadSessions();
    return true;
}

void CWQLocalServer::loadSessions()
{
    QFile file(statePath(QStringLiteral("sessions.json")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QVariantMap all;
    if (!CWQJsonReader::parseObject(file.readAll(), &all)) {
        qWarning() << "localserver: unreadable sessions file kept aside:" << file.fileName();
        file.close();
        file.rename(file.fileName() + QStringLiteral(".bad"));
        return;
    }
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QVariantMap s = it.value().toMap();
        m_sessions.insert(it.key(),
            Session { s.value(QStringLiteral("mobile")).toString(),
                QByteArray::fromBase64(s.value(QStringLiteral("sessionKey")).toString().toLatin1()),
                s.value(QStringLiteral("userUniId")).toString() });
    }
}

void CWQLocalServer::saveSessions() const
{
    const QString path = statePath(QStringLiteral("sessions.json"));
    if (path.isEmpty())
        return;
    QVariantMap all;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        all.insert(it.key(),
            QVariantMap { { QStringLiteral("mobile"), it->mobile },
                { QStringLiteral("sessionKey"), QString::fromLatin1(it->sessionKey.toBase64()) },
                { QStringLiteral("userUniId"), it->userUniId } });
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(CWQJsonWriter::toJson(all)) < 0 || !out.commit())
        qWarning() << "localserver: cannot save the sessions to" << path;
}

void CWQLocalServer::seedHistory()
{
    for (const QVariant& item : m_data.messages) {
        const QVariantMap m = item.toMap();
        const QString from = m.value(QStringLiteral("from")).toString();
        const QString to = m.value(QStringLiteral("to")).toString();
        QString domain;
        const quint64 qunId = CWQCommon::parseGroupDialogId(to, domain);
        const CWQLocalGroups::Group* group = qunId ? m_groups.group(qunId) : nullptr;
        const QStringList participants = group ? group->activeMembers() : QStringList { from, to };
        QVariantMap body { { QStringLiteral("sender"), from }, { QStringLiteral("dialogId"), to },
            { QStringLiteral("messageType"), group ? 2 : 1 }, { QStringLiteral("contentType"), 0 },
            { QStringLiteral("recordDomain"), m_data.recordDomain },
            { QStringLiteral("clientRecordId"), CWQCommon::createUuid() },
            { QStringLiteral("message"),
                QString::fromLatin1(m.value(QStringLiteral("text")).toString().toUtf8().toBase64()) } };
        m_messages.add(from, to, group != nullptr, participants, body);
    }
}

void CWQLocalServer::close()
{
    if (m_server->isListening())
        qInfo() << "localserver: stops listening on" << m_server->serverPort();
    m_server->close();
    dropConnections();
}

void CWQLocalServer::dropConnections()
{
    const auto connections = m_connections;
    for (CWQLocalSession* connection : connections)
        connection->closeConnection();
}

bool CWQLocalServer::isListening() const { return m_server->isListening(); }

quint16 CWQLocalServer::port() const { return m_server->serverPort(); }

void CWQLocalServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new CWQLocalSession(socket, this);
        m_connections.insert(connection);
        ++m_accepted;
        m_peak = qMax(m_peak, m_connections.size());
        connect(connection, &CWQLocalSession::closed, this, [this](CWQLocalSession* closed) {
            m_connections.remove(closed);
            closed->deleteLater();
            emit connectionCountChanged(m_connections.size());
        });
        qInfo() << "localserver: connection from" << socket->peerAddress().toString() << socket->peerPort();
        emit connectionCountChanged(m_connections.size());
    }
}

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
    info.serverIp = QStringLiteral("127.0.0.1");
    info.serverPort = port();
    info.serverAttr.encryptType = m_data.encryptType;
    info.userRegistered = 1;
    // Resource connections go to this same address and port.
    return info.toMap();
}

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
    m_lastQRCode = code;
    return code;
}

bool CWQLocalServer::scanQRCode(const QString& code, const QString& mobile)
{
    const QString key = code.isEmpty() ? m_lastQRCode : code;
    auto it = m_qrCodes.find(key);
    const CWQLocalAccount* account = m_data.account(mobile);
    if (it == m_qrCodes.end() || !account) {
        qInfo() << "localserver: QR scan refused";
        return false;
    }
    it->confirmedMobile = mobile;
    qInfo() << "localserver: QR code scanned for" << mobile;
    if (it->waiting) {
        it->waiting->sendPush(1002201, QVariantMap { { QStringLiteral("QRCode"), key }, { QStringLiteral("status"), 1 } });
        it->waiting->sendPush(1002202,
            QVariantMap { { QStringLiteral("QRCode"), key }, { QStringLiteral("loginName"), mobile },
                { QStringLiteral("realServerInfo"), ownServerInfo() } });
    }
    return true;
}

QString CWQLocalServer::redeemQRCode(const QString& code)
{
    auto it = m_qrCodes.find(code);
    if (it == m_qrCodes.end() || it->confirmedMobile.isEmpty())
        return QString();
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

QString CWQLocalServer::createSession(const QString& mobile, const QByteArray& sessionKey)
{
    const QString id = CWQCommon::createUuid();
    const CWQLocalAccount* account = m_data.account(mobile);
    m_sessions.insert(id, Session { mobile, sessionKey, account ? account->userUniId : QString() });
    saveSessions();
    return id;
}

const CWQLocalServer::Session* CWQLocalServer::sessionOf(const CWQLocalSession& connection) const
{
    return session(connection.sessionId);
}

const CWQLocalServer::Session* CWQLocalServer::session(const QString& sessionId) const
{
    auto it = m_sessions.constFind(sessionId);
    return it == m_sessions.constEnd() ? nullptr : &it.value();
}

void CWQLocalServer::endSession(const QString& sessionId)
{
    if (m_sessions.remove(sessionId))
        saveSessions();
}

int CWQLocalServer::forceLogout(const QString& mobile, const QString& reason)
{
    int sent = 0;
    const auto connections = m_connections;
    for (CWQLocalSession* connection : connections) {
        const Session* known = sessionOf(*connection);
        if (!known || known->mobile != mobile)
            continue;
        connection->sendPush(3203, QVariantMap { { QStringLiteral("reason"), reason } });
        endSession(connection->sessionId);
        connection->sessionId.clear();
        ++sent;
    }
    qInfo() << "localserver: forced sign-out of" << mobile << "on" << sent << "connections";
    return sent;
}

bool CWQLocalServer::openSeed(const QString& sealedBase64, QString* seed) const
{
    if (m_privateKeyPem.isEmpty())
        return false;
    const QByteArray sealed = QByteArray::fromBase64(sealedBase64.toLatin1());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_privateKeyPem.constData(), m_privateKeyPem.size()),
                                                  &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return false;
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size_t(sealed.size())) <= 0)
        return false;
    QByteArray plain(int(length), '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in,
                         size_t(sealed.size()))
        <= 0)
        return false;
    plain.resize(int(length));
    *seed = QString::fromUtf8(plain);
    return true;
}
