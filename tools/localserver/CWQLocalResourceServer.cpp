#include "tools/localserver/CWQLocalResourceServer.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQJsonWriter.h"
#include "protocol/packets/ResourcePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr quint32 kInitConnection = 7108;

} // namespace

CWQLocalResourceServer::CWQLocalResourceServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &CWQLocalResourceServer::onNewConnection);
}

CWQLocalResourceServer::~CWQLocalResourceServer() = default;

bool CWQLocalResourceServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 CWQLocalResourceServer::port() const
{
    return m_server->serverPort();
}

void CWQLocalResourceServer::dropAll()
{
    const auto sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets)
        socket->abort();
}

void CWQLocalResourceServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_connections.insert(socket, Connection());
        ++m_accepted;
        m_peak = qMax(m_peak, m_connections.size());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void CWQLocalResourceServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->splitter.append(socket->readAll());
    QByteArray frame;
    for (;;) {
        const auto result = it->splitter.next(&frame);
        for (int n = it->splitter.takeHeartbeats(); n > 0; --n)
            socket->write(QByteArray(4, '\0'));
        if (result == CWQFrameCodec::Splitter::Oversized) {
            socket->abort();
            return;
        }
        if (result != CWQFrameCodec::Splitter::Frame)
            return;
        handleFrame(socket, *it, frame);
        if (!m_connections.contains(socket))
            return;
    }
}

void CWQLocalResourceServer::handleFrame(QTcpSocket* socket, Connection& connection, const QByteArray& frame)
{
    const PackageHeader header = CWQFrameCodec::parseHeader(frame);
    const bool enciphered = header.encrypt > 1;
    const bool compressed = header.compress == CWQFrameCodec::kCompressed;
    const QByteArray key = enciphered ? connection.key : QByteArray();
    int status = PTCL_CODEC_OK;
    const QByteArray block = CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status);
    QByteArray json;
    QByteArray binary;
    if (status == PTCL_CODEC_OK && (!enciphered || !key.isEmpty()))
        status = CWQFrameCodec::openBlock(block, compressed, key, &json);
    else if (status == PTCL_CODEC_OK)
        status = PTCL_BODY_DECIPHER_FAILED;
    const int binaryAt = CWQFrameCodec::kHeaderSize + 4 + block.size();
    if (status == PTCL_CODEC_OK && frame.size() > binaryAt + 4) {
        int binaryStatus = PTCL_CODEC_OK;
        const QByteArray sealed = CWQFrameCodec::readBlock(frame, binaryAt, &binaryStatus);
        if (binaryStatus == PTCL_CODEC_OK)
            status = CWQFrameCodec::openBlock(sealed, compressed, key, &binary);
    }
    const QVariantMap request = QJsonDocument::fromJson(json).object().toVariantMap();
    m_requests.append(
        Request { header.ptclType, enciphered, request.value(QStringLiteral("resourceId")).toString(),
            request.value(QStringLiteral("position"), -1).toLongLong() });
    auto drop = m_drops.find(header.ptclType);
    if (drop != m_drops.end() && drop.value() > 0) {
        --drop.value();
        qInfo() << "localserver: resource connection dropped on" << header.ptclType;
        socket->abort();
        return;
    }
    QVariantMap body;
    QByteArray outBinary;
    if (status != PTCL_CODEC_OK) {
        body = localReply(status, CWQFrameCodec::statusText(status));
    } else if (header.ptclType == kInitConnection) {
        connection.key = m_cryptKey;
        body = localReply(m_cryptKey.isEmpty() ? 7 : 0, QStringLiteral("keyed"));
    } else if (header.ptclType == PTCL_BIND_SESSION) {
        const QString sessionId = request.value(QStringLiteral("sessionId")).toString();
        const auto known = m_sessions.constFind(sessionId);
        const QString expected = known == m_sessions.constEnd()
            ? QString()
            : CKLPtclBindSession::makeAuthToken(request.value(QStringLiteral("random")).toString(),
                request.value(QStringLiteral("timestamp")).toLongLong(), *known);
        ++m_binds;
        body = !expected.isEmpty() && expected == request.value(QStringLiteral("authToken")).toString()
            ? localReply()
            : localReply(5, QStringLiteral("The session has expired"));
    } else if (header.ptclType == PTCL_RESOURCE_QUERY_KEY) {
        // The key travels sealed under the session key of the requesting session.
        const QByteArray sessionKey = m_sessions.value(request.value(QStringLiteral("sessionId")).toString());
        const QString key = m_resources.cipherKeyOf(request.value(QStringLiteral("resourceId")).toString());
        const QByteArray sealed = sessionKey.isEmpty() || key.isEmpty()
            ? QByteArray()
            : CWQCommon::symmetricEncrypt(sessionKey, key.toUtf8());
        body = sealed.isEmpty() ? localReply(404, QStringLiteral("No key")) : localReply();
        if (!sealed.isEmpty())
            body.insert(QStringLiteral("cipherKey"), QString::fromLatin1(sealed.toBase64()));
    } else if (m_resources.handles(header.ptclType)) {
        const ResourceHandlers::Reply reply = m_resources.handle(header.ptclType, request, binary);
        body = reply.body;
        outBinary = reply.binary;
    } else {
        body = localReply(-1, QStringLiteral("Unknown command"));
    }
    PackageHeader answer = header;
    answer.msgAction = 2;
    writeReply(socket, connection, answer, enciphered && !connection.key.isEmpty(), body, outBinary);
}

void CWQLocalResourceServer::writeReply(QTcpSocket* socket, const Connection& connection,
    PackageHeader header, bool encipher, const QVariantMap& body, const QByteArray& binary)
{
    const QByteArray json = CWQJsonWriter::toJson(body);
    const bool compress = json.size() > CWQFrameCodec::kCompressThreshold;
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    header.encrypt = encipher ? CWQFrameCodec::kEnciphered : 0;
    header.time = quint64(QDateTime::currentMSecsSinceEpoch());
    const QByteArray key = encipher ? connection.key : QByteArray();
    QByteArray sealedBody;
    QByteArray sealedBinary;
    if (CWQFrameCodec::sealBlock(json, compress, key, &sealedBody) != PTCL_CODEC_OK
        || (!binary.isEmpty()
            && CWQFrameCodec::sealBlock(binary, compress, key, &sealedBinary) != PTCL_CODEC_OK))
        return;
    socket->write(CWQFrameCodec::buildFrame(header, sealedBody, sealedBinary));
}
