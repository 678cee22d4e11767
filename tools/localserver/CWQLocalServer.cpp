#include "tools/localserver/CWQLocalServer.h"

#include "core/CWQCommonText.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/handlers/DirectoryHandlers.h"

#include <QDebug>
#include <QFile>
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
    m_resources.registerHandlers(m_handlers);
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
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    qInfo() << "localserver: listening on 127.0.0.1:" << m_server->serverPort()
            << "encryptType:" << m_data.encryptType;
    return true;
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
    m_sessions.insert(id, Session{mobile, sessionKey});
    return id;
}

const CWQLocalServer::Session* CWQLocalServer::session(const QString& sessionId) const
{
    auto it = m_sessions.constFind(sessionId);
    return it == m_sessions.constEnd() ? nullptr : &it.value();
}

void CWQLocalServer::endSession(const QString& sessionId) { m_sessions.remove(sessionId); }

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
