/*
 * A client of the platform's protocol for tests, speaking its frames over a TCP socket.
 * connectToServer() agrees on a cipher key when the client is enciphered, login() then fetches the
 * session, and later requests carry its id. Incoming bytes reach read(), which cuts them into
 * frames, opens them and sorts them: replies go to m_replies, where request() finds its own by
 * command and sequence number, and the rest to m_pushes, where waitPush() looks.
 */
#include "support/LocalTestClient.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "protocol/CWQPtclBase.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>

LocalTestClient::LocalTestClient(quint16 port, bool enciphered)
    : m_port(port)
    , m_enciphered(enciphered)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
}

std::unique_ptr<LocalTestClient> LocalTestClient::demoUser(quint16 port, int account)
{
    auto client = std::make_unique<LocalTestClient>(port, true);
    // Account 1 is the second demo user, any other number the first. A failed connection or login
    // gives nullptr.
    const bool second = account == 1;
    if (!client->connectToServer()
        || client->login(second ? QStringLiteral("13900139000") : QStringLiteral("13800138000"),
               second ? QStringLiteral("demo5678") : QStringLiteral("demo1234"))
            != 0)
        return nullptr;
    return client;
}

bool LocalTestClient::connectToServer(int timeoutMs)
{
    m_socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!VkTest::waitUntil([this] { return isConnected(); }, timeoutMs))
        return false;
    if (!m_enciphered)
        return true;
    // The key exchange: the seed goes out sealed with the server's public key, and its MD5 becomes
    // the key of later frames. The key is set only after the server accepted, so until then
    // requests go in clear.
    const QString seed = CWQCommon::createUuid();
    const QVariantMap reply = request(7108,
        QVariantMap {
            { QStringLiteral("initSeq"), CWQCommon::rsaEncrypt(seed, LocalServerFixture::publicKeyPem()) } },
        timeoutMs);
    // The default of -1 makes a missing reply a failure; without it an empty map would read as
    // state 0.
    if (reply.value(QStringLiteral("stateCode"), -1).toInt() != 0)
        return false;
    m_cryptKey = CWQCommon::md5(seed);
    return true;
}

void LocalTestClient::disconnectFromServer()
{
    m_socket.abort();
    // The key and any half-read frame belong to the lost connection. The session id stays, so
    // later requests still carry it.
    m_cryptKey.clear();
    m_splitter = CWQFrameCodec::Splitter();
}

int LocalTestClient::login(const QString& mobile, const QString& typedPassword)
{
    QString svalue;
    // Only an enciphered login asks for the server's svalue, which goes into the secret; otherwise
    // it stays empty.
    if (m_enciphered) {
        const QVariantMap random = request(7101, QVariantMap { { QStringLiteral("loginName"), mobile } });
        svalue = random.value(QStringLiteral("svalue")).toString();
    }
    const QString secret = CWQLocalCredential::loginSecret(
        CWQLocalCredential::storedPassword(typedPassword), svalue, m_enciphered);
    // The same uuid and time must go into the request and the token made from them; the session
    // key is derived from that uuid too and is not sent by the server.
    const QString uuid = CWQCommon::createUuid();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QVariantMap reply = request(3106,
        QVariantMap { { QStringLiteral("loginName"), mobile }, { QStringLiteral("random"), uuid },
            { QStringLiteral("timestamp"), now }, { QStringLiteral("allowPush"), 1 },
            { QStringLiteral("authToken"), CWQLocalCredential::authToken(uuid, now, secret) },
            { QStringLiteral("isSecLogin"), m_enciphered ? 1 : 0 } });
    // -1 stands for no reply; other results are the server's own state, and only 0 changes the
    // session kept here.
    if (reply.isEmpty())
        return -1;
    const int state = reply.value(QStringLiteral("stateCode")).toInt();
    if (state == 0) {
        sessionId = reply.value(QStringLiteral("sessionId")).toString();
        userUniId = reply.value(QStringLiteral("userUniId")).toString();
        sessionKey = CWQLocalCredential::sessionKey(uuid, secret);
    }
    return state;
}

void LocalTestClient::send(
    quint32 command, quint16 seq, quint8 action, const QVariantMap& body, bool encipher)
{
    PackageHeader header;
    header.ptclType = command;
    header.seq = seq;
    header.msgAction = action;
    const QByteArray json = CWQJsonWriter::toJson(body);
    const bool compress = json.size() > CWQFrameCodec::kCompressThreshold;
    // The header's flags must say what sealBlock did, since the receiver goes by them to open the
    // block.
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    header.encrypt = encipher ? CWQFrameCodec::kEnciphered : 0;
    QByteArray sealed;
    CWQFrameCodec::sealBlock(json, compress, encipher ? m_cryptKey : QByteArray(), &sealed);
    m_socket.write(CWQFrameCodec::buildFrame(header, sealed, QByteArray()));
}

QVariantMap LocalTestClient::request(quint32 command, const QVariantMap& body, int timeoutMs)
{
    QVariantMap full = body;
    // Values the caller put in the body win, so a test can send a session or domain other than the
    // client's own.
    if (!sessionId.isEmpty() && !full.contains(QStringLiteral("sessionId")))
        full.insert(QStringLiteral("sessionId"), sessionId);
    if (!full.contains(QStringLiteral("recordDomain")))
        full.insert(QStringLiteral("recordDomain"), recordDomain);
    const quint16 seq = ++m_seq;
    m_last = Frame { command, seq, full };
    // The key exchange itself goes in clear, even when a key is already held.
    send(command, seq, 1, full, !m_cryptKey.isEmpty() && command != 7108);
    QVariantMap reply;
    VkTest::waitUntil(
        [&] {
            // Replies are searched before the connection is checked, so one that came just before
            // a hang-up is still returned. Taking it out leaves replies to other requests in
            // place.
            for (int i = 0; i < m_replies.size(); ++i) {
                if (m_replies.at(i).seq == seq && m_replies.at(i).command == command) {
                    reply = m_replies.takeAt(i).body;
                    return true;
                }
            }
            return !isConnected();
        },
        timeoutMs);
    return reply;
}

void LocalTestClient::repeatLastRequest()
{
    // The old sequence number is used again and nothing is waited for; repliesTo() tells how often
    // it was answered.
    send(m_last.command, m_last.seq, 1, m_last.body, !m_cryptKey.isEmpty() && m_last.command != 7108);
}

int LocalTestClient::repliesTo(quint16 seq) const
{
    // Counts from a list of its own, as request() removes the replies it returns: a request
    // repeated once and answered both times gives 2.
    return int(m_answeredSeqs.count(seq));
}

bool LocalTestClient::request(CWQPtclBase& packet, int timeoutMs)
{
    // The session is always the client's, while a domain set in the packet is kept. True means
    // that a reply came, not that the server agreed.
    packet.sessionId = sessionId;
    if (packet.recordDomain.isEmpty())
        packet.recordDomain = recordDomain;
    const QVariantMap reply = request(packet.header.ptclType, packet.buildRequest(), timeoutMs);
    if (reply.isEmpty())
        return false;
    packet.parseResponse(reply);
    return true;
}

void LocalTestClient::read()
{
    // A read may end inside a frame; the splitter keeps the rest for the next one.
    m_splitter.append(m_socket.readAll());
    QByteArray frame;
    while (m_splitter.next(&frame) == CWQFrameCodec::Splitter::Frame) {
        const PackageHeader header = CWQFrameCodec::parseHeader(frame);
        int status = PTCL_CODEC_OK;
        QByteArray json;
        const QByteArray block = CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status);
        // A frame that cannot be opened is dropped, so a request waiting for it runs into its time
        // limit.
        if (status != PTCL_CODEC_OK
            || CWQFrameCodec::openBlock(block, header.compress == CWQFrameCodec::kCompressed,
                   header.encrypt > 1 ? m_cryptKey : QByteArray(), &json)
                != PTCL_CODEC_OK)
            continue;
        Frame received { header.ptclType, header.seq, QVariantMap() };
        CWQJsonReader::parseObject(json, &received.body, nullptr);
        // Action 2 marks a reply; every other frame is kept as a push.
        if (header.msgAction == 2) {
            m_answeredSeqs.append(header.seq);
            m_replies.append(received);
            continue;
        }
        m_pushes.append(received);
        if (m_acknowledge) {
            QVariantMap ack { { QStringLiteral("stateCode"), 0 },
                { QStringLiteral("stateDesc"), QString() } };
            const QVariantMap message = received.body.value(QStringLiteral("userMessage")).toMap();
            if (!message.isEmpty())
                ack.insert(QStringLiteral("userMessageId"), message.value(QStringLiteral("id")));
            // The acknowledgement repeats the push's command and sequence number, with action 2.
            send(header.ptclType, header.seq, 2, ack, !m_cryptKey.isEmpty() && !m_ackInClear);
        }
    }
}

bool LocalTestClient::waitPush(quint32 command, Frame* push, int timeoutMs)
{
    return VkTest::waitUntil(
        [&] {
            int seen = 0;
            for (const Frame& frame : qAsConst(m_pushes)) {
                if (frame.command != command)
                    continue;
                // m_taken holds how many pushes of the command were handed out. With 2 taken, the
                // first two matches are passed over and the third is returned, so each is given
                // once, in order of arrival, even if it came before the call.
                if (seen++ == m_taken.value(command)) {
                    ++m_taken[command];
                    *push = frame;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

int LocalTestClient::pushCount(quint32 command) const
{
    // Counts pushes that waitPush() already handed out as well, since those stay in the list.
    int count = 0;
    for (const Frame& frame : m_pushes)
        count += frame.command == command ? 1 : 0;
    return count;
}
