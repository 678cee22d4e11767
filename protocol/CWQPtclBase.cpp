/*
 * Packs requests and acknowledgements into frames, unpacks received ones and reports requests that
 * fail. encode() turns the map of buildRequest() into JSON and has CWQFrameCodec compress and
 * encipher it; decode() goes the other way and hands the parsed map to parseResponse(). Errors on
 * both paths end up in stateCode and stateDesc. uPlatId must be set before either runs, since the
 * record domain, and the cipher unless useCipher() gave one, are looked up by it.
 */
#include "protocol/CWQPtclBase.h"

#include "core/CWQCommonText.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQMonotonicClock.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclLog.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/PacketFields.h"

#include <QCoreApplication>
#include <QDateTime>

#include <atomic>

namespace {

std::atomic<quint16> g_sequence { 0 };

// Appends "<label><decimal>" without a temporary array per number.
void appendField(QByteArray& out, const char* label, quint64 magnitude, bool negative = false)
{
    // Room for the 20 digits of the largest 64-bit number and a sign. The digits are written
    // backwards from the end.
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // The body runs once even for 0, which therefore prints as "0" and not as nothing.
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = '-';
    out.append(label).append(p, int(end - p));
}

// The entry's fields that both kinds share. A body's text never reaches the trace: it holds
// the user's messages, names and file names.
QByteArray entryHead(const char* kind, const CWQPtclBase& p, quint64 time)
{
    QByteArray head;
    head.reserve(192);
    head.append(kind);
    appendField(head, " type:", p.header.ptclType);
    appendField(head, " orgId:", p.orgId);
    appendField(head, " seq:", p.header.seq);
    appendField(head, " action:", p.header.msgAction);
    appendField(head, " uPlatId:", p.uPlatId);
    appendField(head, " time:", time);
    return head;
}

} // namespace

CWQPtclBase::CWQPtclBase()
{
    // A copied packet does not pass here and keeps the number of its original, which is right for
    // a resend; a new request made from a copy must call takeNewSequence() itself.
    takeNewSequence();
    createTime = CWQMonotonicClock::nowMs();
    packedAt = createTime;
    header.time = quint64(QDateTime::currentMSecsSinceEpoch());
    stateDesc = QStringLiteral("success");
}

CWQPtclBase::~CWQPtclBase() = default;

quint16 CWQPtclBase::lastSequence()
{
    return g_sequence.load();
}

void CWQPtclBase::takeNewSequence()
{
    // fetch_add() returns the old value, so the first packet gets 1. The sum is an int and the
    // cast wraps it: after 65535 comes 0, and numbers repeat after 65536 packets.
    header.seq = quint16(g_sequence.fetch_add(1) + 1);
}

QVariantMap CWQPtclBase::buildRequest()
{
    QVariantMap map;
    if (!sessionId.isEmpty())
        map.insert(QStringLiteral("sessionId"), sessionId);
    map.insert(QStringLiteral("orgId"), orgId);
    // Looked up once and kept in the packet, so packing it again does not ask the directory unless
    // the answer was empty.
    if (recordDomain.isEmpty())
        recordDomain = CWQPlatformDirectory::instance()->getRecordDomain(uPlatId);
    map.insert(QStringLiteral("recordDomain"), recordDomain);
    return map;
}

void CWQPtclBase::parseResponse(const QVariantMap& reply)
{
    // A reply without a stateCode reads as 0, the same value a successful one has.
    stateCode = reply.value(QStringLiteral("stateCode")).toInt();
    stateDesc = reply.value(QStringLiteral("stateDesc")).toString();
    const quint64 replyOrg = reply.value(QStringLiteral("orgId")).toULongLong();
    // A missing or zero orgId leaves the one the packet already had.
    if (replyOrg != 0)
        orgId = replyOrg;
    const auto domain = reply.constFind(QStringLiteral("recordDomain"));
    // The directory steps in just when the key is absent; a key that is present but empty leaves
    // recordDomain empty.
    recordDomain = domain != reply.constEnd() ? domain->toString()
                                              : CWQPlatformDirectory::instance()->getRecordDomain(uPlatId);
}

QVariantMap CWQPtclBase::buildAckRequest()
{
    // Named with its class to bypass the virtual call: a push class whose buildRequest() returns
    // this map would otherwise call itself without end.
    QVariantMap map = CWQPtclBase::buildRequest();
    // A body the client could not read is an empty map on the wire: the client's own code
    // for what went wrong stays in stateCode for its handlers and log.
    map.insert(QStringLiteral("stateCode"), m_bodyRead ? stateCode : 0);
    map.insert(QStringLiteral("stateDesc"), m_bodyRead ? stateDesc : QString());
    return map;
}

QVariantMap CWQPtclBase::buildZeroAckRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("stateCode"), 0);
    map.insert(QStringLiteral("stateDesc"), QString());
    return map;
}

QVariantMap CWQPtclBase::buildCodeAckRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("stateCode"), 0);
    return map;
}

CWQBodyCipher CWQBodyCipher::ofPlatform(quint64 uPlatId)
{
    const CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    CWQBodyCipher cipher;
    // The same bound as decode() puts on the header's encrypt field: 0 and 1 both mean a plain
    // body.
    cipher.enciphers = directory->getEncryptType(uPlatId) > 1;
    if (cipher.enciphers)
        cipher.key = directory->getCryptKey(uPlatId);
    // Asked last: each question above takes the registry's lock on its own.
    cipher.known = directory->hasPlatform(uPlatId);
    // The answers above may come from before and after the platform left, so they are dropped
    // together and no key survives without its platform.
    if (!cipher.known)
        cipher = CWQBodyCipher();
    return cipher;
}

void CWQBodyCipher::refresh(quint64 uPlatId)
{
    const CWQBodyCipher seen = ofPlatform(uPlatId);
    if (seen.known)
        *this = seen;
}

CWQBodyCipher CWQPtclBase::bodyCipher() const
{
    return m_cipherGiven ? m_cipher : CWQBodyCipher::ofPlatform(uPlatId);
}

bool CWQPtclBase::mayEncipher() const
{
    return hasFlag(MayEncrypt) && bodyCipher().enciphers;
}

QByteArray CWQPtclBase::failPacking(int status)
{
    stateCode = status;
    stateDesc = CWQFrameCodec::statusText(status);
    frame.clear();
    qCDebug(lcProtocol) << "encode failed type:" << header.ptclType << "seq:" << header.seq << stateDesc;
    return frame;
}

QByteArray CWQPtclBase::encode()
{
    frame.clear();
    // Cleared first, as a failure left from an earlier packing would fail this one too.
    m_buildStatus = PTCL_CODEC_OK;
    const QVariantMap request = buildRequest();
    // buildRequest() returns a map and cannot signal an error itself; a subclass calls failBuild()
    // and the status is picked up here.
    if (m_buildStatus != PTCL_CODEC_OK)
        return failPacking(m_buildStatus);
    const QByteArray json = CWQJsonWriter::toJson(request);
    if (CWQPtclLog::isOn()) {
        QByteArray entry = entryHead("pack", *this, header.time);
        appendField(entry, " bytes:", quint64(json.size()));
        CWQPtclLog::writeEntry(entry);
    }

    // The size of the JSON alone decides, and a body of exactly the threshold stays uncompressed.
    // The header has one flag for both blocks, so the binary part follows the decision whatever
    // its own size.
    const bool compress = json.size() > CWQFrameCodec::kCompressThreshold;
    header.compress = compress ? CWQFrameCodec::kCompressed : 0;
    // Decided anew at every packing: a packet sent again keeps no mark of an earlier one.
    const CWQBodyCipher cipher = bodyCipher();
    const bool seal = hasFlag(MayEncrypt) && cipher.enciphers;
    header.encrypt = seal ? CWQFrameCodec::kEnciphered : 0;
    // Packing has to stop here: sealBlock() would otherwise get the same empty key as for a plain
    // body.
    if (seal && cipher.key.isEmpty())
        return failPacking(PTCL_BODY_ENCIPHER_FAILED);
    const QByteArray key = seal ? cipher.key : QByteArray();
    QByteArray sealedBody;
    int status = CWQFrameCodec::sealBlock(json, compress, key, &sealedBody);
    if (status != PTCL_CODEC_OK)
        return failPacking(status);
    QByteArray sealedBinary;
    if (!binary.isEmpty()) {
        status = CWQFrameCodec::sealBlock(binary, compress, key, &sealedBinary);
        if (status != PTCL_CODEC_OK)
            return failPacking(status);
    }
    // Counts four bytes on top of the sealed body: 100 bytes give 104, an empty body gives 0.
    // decode() sets the field to the block's size alone, so the two values are not comparable.
    bodyLength = sealedBody.isEmpty() ? 0 : quint32(4 + sealedBody.size());
    // Has to come before buildFrame(), which is given the header. The trace entry above was
    // written earlier and still shows the time of construction or of the previous packing.
    header.time = quint64(QDateTime::currentMSecsSinceEpoch());
    packedAt = CWQMonotonicClock::nowMs();
    frame = CWQFrameCodec::buildFrame(header, sealedBody, sealedBinary);
    return frame;
}

PackageHeader CWQPtclBase::parseHeader(const QByteArray& frame)
{
    const PackageHeader parsed = CWQFrameCodec::parseHeader(frame);
    // Such a header is logged and returned all the same, so decode() carries on with it.
    if (parsed.hdrWord26 == 10 || parsed.version > 2)
        qCDebug(lcProtocol) << "ptcl is not support!";
    return parsed;
}

void CWQPtclBase::writeHeader()
{
    CWQFrameCodec::appendHeader(frame, header);
}

namespace {

// The body text's bytes as its QString form would give them back: up to the first zero
// byte and without a byte order mark, trimmed on the one path that trims.
QByteArray bodyText(const QByteArray& bytes, bool trim)
{
    // The cut comes before the trimming, so white space in front of the zero byte still goes when
    // trim is set.
    const int zero = bytes.indexOf('\0');
    QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return trim ? text.trimmed() : text;
}

// What the text form gives for bytes that are not valid UTF-8 or end in wider white space.
QByteArray bodyTextThroughQString(const QByteArray& bytes, bool trim)
{
    // fromUtf8() puts U+FFFD in place of broken bytes, and QString's trimmed() also removes
    // Unicode spaces that QByteArray's leaves.
    const QString text = QString::fromUtf8(bytes);
    return (trim ? text.trimmed() : text).toUtf8();
}

} // namespace

void CWQPtclBase::decode(const QByteArray& received, const PackageHeader* given)
{
    // Saved before the header is replaced: a packet that already has a type keeps it, and one with
    // type 0 takes the frame's.
    const quint32 ownType = header.ptclType;
    header = given ? *given : parseHeader(received);
    if (ownType != 0)
        header.ptclType = ownType;

    body.clear();
    bodyLength = 0;
    const bool compressed = header.compress == CWQFrameCodec::kCompressed;
    // The frame's mark is not enough: the packet must allow enciphering and its platform must use
    // it, else the body is read as unenciphered.
    const bool enciphered = header.encrypt > 1 && mayEncipher();
    int status = PTCL_CODEC_OK;
    QByteArray block = CWQFrameCodec::readBlock(received, CWQFrameCodec::kHeaderSize, &status);
    QByteArray opened;
    bool trim = false;
    if (compressed || enciphered) {
        // A block that runs past the frame is taken as it is; opening it decides.
        if (status == PTCL_BODY_TRUNCATED)
            status = PTCL_CODEC_OK;
        if (status == PTCL_CODEC_OK) {
            // The size as received, before deciphering or decompression.
            bodyLength = quint32(block.size());
            status = CWQFrameCodec::openBlock(
                block, compressed, enciphered ? bodyCipher().key : QByteArray(), &opened);
            // An enciphered block that opens to nothing counts as a failure to decipher, even
            // though openBlock() reported no error.
            if (enciphered && opened.isEmpty() && status == PTCL_CODEC_OK)
                status = PTCL_BODY_DECIPHER_FAILED;
            trim = !compressed;
        }
    } else if (status == PTCL_CODEC_OK) {
        opened = block;
        bodyLength = quint32(block.size());
    }

    // Parsed from its bytes; only a body that fails is read again through its text form, which
    // replaces broken UTF-8, so every body parses as it always did.
    QVariantMap reply;
    PacketFields::ReplyLists* lists = replyLists();
    if (status == PTCL_CODEC_OK) {
        body = bodyText(opened, trim);
        if (!CWQJsonReader::parseObject(body, &reply, nullptr, lists)) {
            // The failed attempt may have left records behind, and the second parse fills the same
            // lists.
            if (lists)
                lists->clear();
            body = bodyTextThroughQString(opened, trim);
            if (!CWQJsonReader::parseObject(body, &reply, nullptr, lists)) {
                status = PTCL_BODY_NOT_JSON;
                if (lists)
                    lists->clear();
            }
        }
    }
    // Kept for buildAckRequest(), which sends stateCode 0 for a push whose body could not be read.
    m_bodyRead = status == PTCL_CODEC_OK;
    if (m_bodyRead) {
        // Runs before parseResponse(), so the subclasses read the map with its numbers already
        // bounded.
        if (PacketFields::boundNumbers(reply))
            qCDebug(lcProtocol) << "numbers past the 64-bit range in" << header.ptclType
                                << "seq:" << header.seq;
        parseResponse(reply);
    } else {
        // parseResponse() is skipped here, so a subclass's fields hold whatever they had before;
        // handlers must look at stateCode before using them.
        stateCode = status;
        stateDesc = CWQFrameCodec::statusText(status);
    }
    traceParse();
}

void CWQPtclBase::traceParse() const
{
    if (!CWQPtclLog::isOn())
        return;
    QByteArray entry = entryHead("parse", *this, header.time);
    // Widened before qAbs() because the lowest int has no positive counterpart in an int. A code
    // of -12 goes out as magnitude 12 with the sign passed apart.
    appendField(entry, " stateCode:", quint64(qAbs(qint64(stateCode))), stateCode < 0);
    entry.append(" stateDesc:").append(stateDesc.toUtf8());
    appendField(entry, " bytes:", quint64(body.size()));
    CWQPtclLog::writeEntry(entry);
}

QString CWQPtclBase::offlineText()
{
    return CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("You are offline"));
}

QString CWQPtclBase::noAnswerText()
{
    return CWQCommon::getMapString(
        *CWQCommon::supplementMap(), QStringLiteral("The server does not answer, please try again later."));
}

QString CWQPtclBase::proxyRefusedText()
{
    return QCoreApplication::translate("CWQPtclBase",
        "The proxy refused the user name or password; please check them in the network settings.");
}

QString CWQPtclBase::proxyPasswordAwaitedText()
{
    return QCoreApplication::translate("CWQPtclBase",
        "The proxy's password is in the keyring, which is locked; unlock it to connect.");
}

void CWQPtclBase::deliverOffline(CWQPtclBase* packet, const QString& text)
{
    deliverFailure(packet, WQ::PTCLSTATECODE_OFFLINE, text);
}

void CWQPtclBase::deliverFailure(CWQPtclBase* packet, int code, const QString& text)
{
    if (!packet)
        return;
    // Set before the loop, since the handlers read the outcome from the packet.
    packet->stateCode = code;
    packet->stateDesc = text;
    const QByteArray noFrame;
    for (CWQPacketHandler* handler : CWQProtocolLink::instance()->packetHandlers()) {
        if (handler && handler->handleResponse(packet, noFrame))
            break;
    }
    // Deleted whether or not a handler took it, so a handler must not keep the pointer or delete
    // the packet itself.
    delete packet;
}

CKLPtclHeartBeat::CKLPtclHeartBeat()
{
    // waitsForSession() asks for action 1, so a heartbeat is not held back until the session is
    // resumed.
    header.msgAction = 2;
}

QByteArray CKLPtclHeartBeat::encode()
{
    // Replaces the whole packing of the base: no header, no trace entry, and packedAt stays at the
    // time of construction.
    frame = QByteArray(4, '\0');
    return frame;
}

// Nothing is read from the frame, so the header and stateCode stay as the constructor left them.
void CKLPtclHeartBeat::decode(const QByteArray&, const PackageHeader*) { }
