#include "tools/localserver/CWQLocalSession.h"

#include "core/CWQJsonWriter.h"
#include "protocol/CWQPtclLog.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

CWQLocalSession::CWQLocalSession(QTcpSocket* socket, CWQLocalServer* server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &CWQLocalSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
}

CWQLocalSession::~CWQLocalSession() = default;

void CWQLocalSession::closeConnection()
{
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    emit closed(this);
}

void CWQLocalSession::writeRaw(const QByteArray& bytes)
{
    m_socket->write(bytes);
}

void CWQLocalSession::onReadyRead()
{
    m_splitter.append(m_socket->readAll());
    QByteArray frame;
    quint32 declared = 0;
    for (;;) {
        const auto result = m_splitter.next(&frame, &declared);
        for (int n = m_splitter.takeHeartbeats(); n > 0; --n) {
            emit m_server->heartbeatReceived();
            m_socket->write(QByteArray(4, '\0'));
        }
        if (result == CWQFrameCodec::Splitter::NeedMore)
            return;
        if (result == CWQFrameCodec::Splitter::Oversized) {
            qWarning() << "localserver: frame too long, closing:" << declared;
            closeConnection();
            return;
        }
        handleFrame(frame);
    }
}

void CWQLocalSession::handleFrame(const QByteArray& frame)
{
    const PackageHeader header = CWQFrameCodec::parseHeader(frame);
    const bool enciphered = header.encrypt > 1;
    int status = PTCL_CODEC_OK;
    QByteArray json;
    QByteArray block = CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status);
    if (status == PTCL_CODEC_OK) {
        if (enciphered && cryptKey.isEmpty())
            status = PTCL_BODY_DECIPHER_FAILED;
        else
            status = CWQFrameCodec::openBlock(block, header.compress == CWQFrameCodec::kCompressed,
                enciphered ? cryptKey : QByteArray(), &json);
    }
    QVariantMap body;
    if (status == PTCL_CODEC_OK) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        if (document.isObject())
            body = document.object().toVariantMap();
        else
            status = PTCL_BODY_NOT_JSON;
    }
    const QString logged = QString::fromUtf8(CWQPtclLog::redactedJson(body));
    if (header.msgAction == 2) {
        qInfo().noquote() << "localserver: ack" << header.ptclType << "seq" << header.seq << logged;
        emit m_server->ackReceived(header.ptclType, header.seq, body);
        return;
    }
    qInfo().noquote() << "localserver: request" << header.ptclType << "seq" << header.seq << logged;
    emit m_server->requestReceived(header.ptclType, header.seq, body);
    if (m_server->isSilent(header.ptclType)) {
        qInfo() << "localserver: left unanswered:" << header.ptclType << "seq" << header.seq;
        return;
    }
    QVariantMap reply;
    if (status != PTCL_CODEC_OK) {
        reply = localReply(status, CWQFrameCodec::statusText(status));
    } else if (const CWQLocalHandlers::Handler* handler = m_server->handlers().find(header.ptclType)) {
        const std::optional<QVariantMap> answer = (*handler)(*this, body);
        if (!answer)
            return;
        reply = *answer;
    } else {
        reply = localReply(-1, QStringLiteral("Unknown command"));
    }
    if (!m_server->data().recordDomain.isEmpty() && !reply.contains(QStringLiteral("recordDomain")))
        reply.insert(QStringLiteral("recordDomain"), m_server->data().recordDomain);
    PackageHeader answerHeader = header;
    answerHeader.msgAction = 2;
    // The reply is sealed the way the request came, so the client opens it with the same key.
    writeFrame(answerHeader, reply, enciphered && !cryptKey.isEmpty());
}

void CWQLocalSession::sendPush(quint32 command, const QVariantMap& body)
{
    PackageHeader header;
    header.msgAction = 1;
    header.seq = m_server->nextPushSeq();
    header.ptclType = command;
    qInfo().noquote() << "localserver: push" << command << "seq" << header.seq
                      << QString::fromUtf8(CWQPtclLog::redactedJson(body));
    writeFrame(header, body, !cryptKey.isEmpty());
}

void CWQLocalSession::writeFrame(PackageHeader header, const QVariantMap& body, bool encipher)
{
    const QByteArray json = CWQJsonWriter::toJson(body);
    const bool compress = json.size() > CWQFrameCodec::kCompressThreshold;
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    header.encrypt = encipher ? CWQFrameCodec::kEnciphered : 0;
    header.time = quint64(QDateTime::currentMSecsSinceEpoch());
    QByteArray sealed;
    if (CWQFrameCodec::sealBlock(json, compress, encipher ? cryptKey : QByteArray(), &sealed)
        != PTCL_CODEC_OK) {
        qWarning() << "localserver: cannot seal the body of" << header.ptclType;
        return;
    }
    m_socket->write(CWQFrameCodec::buildFrame(header, sealed, QByteArray()));
}
