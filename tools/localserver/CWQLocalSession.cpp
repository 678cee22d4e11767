#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "protocol/CWQPtclLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalWritePace.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

namespace {

const int kStateWrongDomain = 9;
const int kAnsweredKept = 256;
// The directory exchange and the set-up of a connection, sent before any platform is known.
const QSet<quint32> kPreLogin { 7101, 7108, 1001101, 1001102, 1001103, 1104, 1113, 1002101, 3109 };

} // namespace

CWQLocalSession::CWQLocalSession(QTcpSocket* socket, CWQLocalServer* server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
    , m_pace(new CWQLocalWritePace(socket, server->writeRate(), this))
{
    socket->setParent(this);
    // Replies go out at once: a reply longer than one write of the socket's buffer (a member
    // search of 200) otherwise waited, its last part held back until the client acknowledged the
    // first, for the client's delayed acknowledgement (up to 200 ms after a bulk transfer).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &CWQLocalSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
    // A client that ends its sending side is closing (after its sign-out): it reads on only
    // until the server hangs up, so hang up once what it sent is handled.
    connect(socket, &QTcpSocket::readChannelFinished, this, [this] {
        onReadyRead();
        m_socket->disconnectFromHost();
    });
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
    m_pace->write(bytes);
}

void CWQLocalSession::resumeWriting()
{
    m_pace->resume();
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
            writeRaw(QByteArray(4, '\0'));
        }
        if (result == CWQFrameCodec::Splitter::NeedMore)
            return;
        if (result == CWQFrameCodec::Splitter::Oversized) {
            qCWarning(lcLocalServer) << "localserver: frame too long, closing:" << declared;
            closeConnection();
            return;
        }
        handleFrame(frame);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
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
    // Resource commands carry a binary part after the body, sealed the way the body is.
    QByteArray binary;
    const int binaryAt = CWQFrameCodec::kHeaderSize + 4 + block.size();
    if (status == PTCL_CODEC_OK && frame.size() > binaryAt + 4) {
        const QByteArray sealed = CWQFrameCodec::readBlock(frame, binaryAt, &status);
        if (status == PTCL_CODEC_OK)
            status = CWQFrameCodec::openBlock(sealed, header.compress == CWQFrameCodec::kCompressed,
                enciphered ? cryptKey : QByteArray(), &binary);
    }
    QVariantMap body;
    if (status == PTCL_CODEC_OK && !CWQJsonReader::parseObject(json, &body, nullptr))
        status = PTCL_BODY_NOT_JSON;
    // A keyed connection takes sealed bodies only, past the exchange that precedes the key:
    // a body in clear there went out readable on the path.
    const bool clearOnKeyed = !enciphered && !cryptKey.isEmpty() && !kPreLogin.contains(header.ptclType);
    if (status == PTCL_CODEC_OK && clearOnKeyed)
        status = PTCL_BODY_DECIPHER_FAILED;
    if (status != PTCL_CODEC_OK) {
        qCInfo(lcLocalServer).noquote()
            << "localserver: body unreadable" << header.ptclType << "seq" << header.seq << "encrypt"
            << header.encrypt << CWQFrameCodec::statusText(status);
        emit m_server->frameRefused(header.ptclType, header.seq, header.encrypt);
        body.clear();
    }
    // The body is written out only for a log that shows it.
    auto logged = [&body] { return QString::fromUtf8(CWQPtclLog::redactedJson(body)); };
    if (header.msgAction == 2) {
        // An acknowledgement the server cannot read, or one in clear on a keyed connection, is
        // refused like a request: the push stays unacknowledged.
        if (status != PTCL_CODEC_OK)
            return;
        m_unacknowledged.remove(header.seq);
        qCInfo(lcLocalServer).noquote()
            << "localserver: ack" << header.ptclType << "seq" << header.seq << logged();
        emit m_server->ackReceived(header.ptclType, header.seq, body);
        return;
    }
    qCInfo(lcLocalServer).noquote() << "localserver: request" << header.ptclType << "seq" << header.seq
                                    << logged();
    emit m_server->requestReceived(header.ptclType, header.seq, body);
    // A client writes an unanswered request again under its number: it is answered once.
    if (m_answered.contains(header.seq)) {
        qCInfo(lcLocalServer) << "localserver: answered before:" << header.ptclType << "seq" << header.seq;
        return;
    }
    if (m_server->isSilent(header.ptclType)) {
        qCInfo(lcLocalServer) << "localserver: left unanswered:" << header.ptclType << "seq" << header.seq;
        return;
    }
    noteAnswered(header.seq);
    if (const int held = m_server->heldMs(header.ptclType)) {
        qCInfo(lcLocalServer) << "localserver: held" << held << "ms:" << header.ptclType << "seq"
                              << header.seq;
        QTimer::singleShot(held, this, [this, header, status, body, binary] {
            if (m_socket->state() == QAbstractSocket::ConnectedState)
                answer(header, status, body, binary);
        });
        return;
    }
    answer(header, status, body, binary);
}

void CWQLocalSession::answer(
    const PackageHeader& header, int status, const QVariantMap& body, const QByteArray& binary)
{
    const bool enciphered = header.encrypt > 1;
    CWQLocalReply reply;
    if (status != PTCL_CODEC_OK) {
        reply.body = localReply(status, CWQFrameCodec::statusText(status));
    } else if (const int refused = m_server->refusedState(header.ptclType)) {
        qCInfo(lcLocalServer) << "localserver: refused:" << header.ptclType << "seq" << header.seq;
        reply.body = localReply(refused, QStringLiteral("Refused by the server"));
    } else if (!domainFits(header.ptclType, body)) {
        qCInfo(lcLocalServer).noquote()
            << "localserver: wrong record domain" << header.ptclType << "seq" << header.seq;
        reply.body
            = localReply(kStateWrongDomain, QStringLiteral("The record domain is not this platform's"));
    } else if (const CWQLocalHandlers::FrameHandler* handler = m_server->handlers().find(header.ptclType)) {
        std::optional<CWQLocalReply> answer
            = (*handler)(*this, CWQLocalRequest { header.ptclType, enciphered, body, binary });
        if (!answer)
            return;
        reply = std::move(*answer);
    } else {
        reply.body = localReply(-1, QStringLiteral("Unknown command"));
    }
    PackageHeader answerHeader = header;
    answerHeader.msgAction = 2;
    // The reply is sealed the way the request came, so the client opens it with the same key.
    if (!reply.json.isEmpty()) {
        writeJsonFrame(answerHeader, reply.json, enciphered && !cryptKey.isEmpty(), reply.binary);
        return;
    }
    if (!m_server->data().recordDomain.isEmpty() && !reply.body.contains(QStringLiteral("recordDomain")))
        reply.body.insert(QStringLiteral("recordDomain"), m_server->data().recordDomain);
    writeFrame(answerHeader, reply.body, enciphered && !cryptKey.isEmpty(), reply.binary);
}

void CWQLocalSession::noteAnswered(quint16 seq)
{
    m_answered.append(seq);
    if (m_answered.size() > kAnsweredKept)
        m_answered.removeFirst();
}

bool CWQLocalSession::domainFits(quint32 command, const QVariantMap& body) const
{
    const QString domain = body.value(QStringLiteral("recordDomain")).toString();
    if (domain == m_server->data().recordDomain)
        return true;
    return domain.isEmpty() && kPreLogin.contains(command);
}

void CWQLocalSession::sendPush(quint32 command, const QVariantMap& body)
{
    PackageHeader header;
    header.msgAction = 1;
    header.seq = m_server->nextPushSeq();
    header.ptclType = command;
    qCInfo(lcLocalServer).noquote() << "localserver: push" << command << "seq" << header.seq
                                    << QString::fromUtf8(CWQPtclLog::redactedJson(body));
    m_unacknowledged.insert(header.seq);
    writeFrame(header, body, !cryptKey.isEmpty(), QByteArray());
}

QString CWQLocalSession::userUniId() const
{
    const CWQLocalServer::Session* own = m_server->session(sessionId);
    return own ? own->userUniId : QString();
}

void CWQLocalSession::writeFrame(
    PackageHeader header, const QVariantMap& body, bool encipher, const QByteArray& binary)
{
    writeJsonFrame(header, CWQJsonWriter::toJson(body), encipher, binary);
}

void CWQLocalSession::writeJsonFrame(
    PackageHeader header, const QByteArray& json, bool encipher, const QByteArray& binary)
{
    const bool compress = json.size() > CWQFrameCodec::kCompressThreshold;
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    header.encrypt = encipher ? CWQFrameCodec::kEnciphered : 0;
    header.time = quint64(QDateTime::currentMSecsSinceEpoch());
    const QByteArray key = encipher ? cryptKey : QByteArray();
    QByteArray sealed;
    QByteArray sealedBinary;
    if (CWQFrameCodec::sealBlock(json, compress, key, &sealed) != PTCL_CODEC_OK
        || (!binary.isEmpty()
            && CWQFrameCodec::sealBlock(binary, compress, key, &sealedBinary) != PTCL_CODEC_OK)) {
        qCWarning(lcLocalServer) << "localserver: cannot seal the reply of" << header.ptclType;
        return;
    }
    writeRaw(CWQFrameCodec::buildFrame(header, sealed, sealedBinary));
}
