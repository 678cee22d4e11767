/*
 * Converts between header records, sealed blocks and whole frames, and cuts a byte stream back
 * into frames. On the way out sealBlock prepares the blocks and buildFrame joins them behind a
 * header; on the way in Splitter::next yields a frame, parseHeader and readBlock take it apart and
 * openBlock undoes the sealing. Integers that lie beyond the data read as 0, and the length checks
 * build on that. Only a Splitter object keeps state between calls.
 */
#include "protocol/CWQFrameCodec.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQCommonCrypto.h"

#include <QCoreApplication>
#include <QtEndian>

namespace CWQFrameCodec {

namespace {

template <typename T> void appendBig(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, int(sizeof(T)));
}

// T is named by the caller and fixes the width. The bounds check lets callers pass positions taken
// from received data.
template <typename T> T readBig(const QByteArray& data, int pos)
{
    if (pos < 0 || pos + int(sizeof(T)) > data.size())
        return 0;
    return qFromBigEndian<T>(data.constData() + pos);
}

} // namespace

// The macros only mark the texts for translation; the lookup happens at the end, under the same
// context name. A code not listed here gives a null string.
QString statusText(int status)
{
    // Shown to users as the status text of a failed request, so in their language.
    const char* text = nullptr;
    switch (status) {
    case PTCL_CODEC_OK:
        return QStringLiteral("success");
    case PTCL_BODY_MISSING:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The reply has no body");
        break;
    case PTCL_BODY_TRUNCATED:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The reply body is truncated");
        break;
    case PTCL_BODY_INFLATE_FAILED:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The reply body could not be uncompressed");
        break;
    case PTCL_BODY_DECIPHER_FAILED:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The reply body could not be deciphered");
        break;
    case PTCL_BODY_NOT_JSON:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The reply body is not valid JSON");
        break;
    case PTCL_BODY_COMPRESS_FAILED:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The request body could not be compressed");
        break;
    case PTCL_BODY_ENCIPHER_FAILED:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The request body could not be enciphered");
        break;
    case PTCL_SEQ_REUSED:
        text = QT_TRANSLATE_NOOP(
            "CWQFrameCodec", "The request was replaced by a newer one with the same sequence number");
        break;
    case PTCL_RESEND_LIMIT:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The request was resent without a reply for too long");
        break;
    case PTCL_NO_ANSWER:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec", "The server does not answer, please try again later.");
        break;
    case PTCL_REPLY_TOO_SLOW:
        text = QT_TRANSLATE_NOOP("CWQFrameCodec",
            "The network is too slow for the server's answer; please try again on a faster network.");
        break;
    default:
        return QString();
    }
    return QCoreApplication::translate("CWQFrameCodec", text);
}

// Order and widths are the wire format and must match the offsets in parseHeader:
// 4+4+2+1+1+1+2+1+2+8+2+4 = 32 bytes.
void appendHeader(QByteArray& out, const PackageHeader& h)
{
    out.reserve(out.size() + kHeaderSize);
    appendBig<quint32>(out, h.pkgLen);
    out.append(h.magic, 4);
    appendBig<quint16>(out, h.version);
    appendBig<quint8>(out, h.encrypt);
    appendBig<quint8>(out, h.compress);
    appendBig<quint8>(out, h.msgAction);
    appendBig<quint16>(out, h.seq);
    appendBig<quint8>(out, h.hdrByte15);
    appendBig<quint16>(out, h.hdrWord16);
    appendBig<quint64>(out, h.time);
    appendBig<quint16>(out, h.hdrWord26);
    appendBig<quint32>(out, h.ptclType);
}

// Short data overwrites the record's defaults too: a missing version reads as 0, not 2. Several
// fields sit at odd offsets, so they are read one by one instead of copying a struct.
PackageHeader parseHeader(const QByteArray& f)
{
    PackageHeader h;
    h.pkgLen = readBig<quint32>(f, 0);
    for (int i = 0; i < 4; ++i)
        h.magic[i] = 4 + i < f.size() ? f.at(4 + i) : '\0';
    h.version = readBig<quint16>(f, 8);
    h.encrypt = readBig<quint8>(f, 10);
    h.compress = readBig<quint8>(f, 11);
    h.msgAction = readBig<quint8>(f, 12);
    h.seq = readBig<quint16>(f, 13);
    h.hdrByte15 = readBig<quint8>(f, 15);
    h.hdrWord16 = readBig<quint16>(f, 16);
    h.time = readBig<quint64>(f, 18);
    h.hdrWord26 = readBig<quint16>(f, 26);
    h.ptclType = readBig<quint32>(f, 28);
    return h;
}

// Compression must come first: enciphered data hardly shrinks, and openBlock undoes the steps in
// the reverse order.
int sealBlock(const QByteArray& data, bool compress, const QByteArray& key, QByteArray* out)
{
    out->clear();
    QByteArray sealed = data;
    // Empty data skips compression, because an empty result is taken as failure below.
    if (compress && !data.isEmpty()) {
        sealed = CWQCommon::compress(data);
        if (sealed.isEmpty())
            return PTCL_BODY_COMPRESS_FAILED;
    }
    if (!key.isEmpty()) {
        sealed = CWQCommon::symmetricEncrypt(key, sealed);
        if (sealed.isEmpty())
            return PTCL_BODY_ENCIPHER_FAILED;
    }
    *out = sealed;
    return PTCL_CODEC_OK;
}

int inflateLimit(int compressedSize)
{
    const qint64 byRatio = qMax<qint64>(kInflateRatioFloor, qint64(compressedSize) * kMaxInflateRatio);
    return int(qMin<qint64>(kMaxInflatedBody, byRatio));
}

int openBlock(const QByteArray& data, bool compressed, const QByteArray& key, QByteArray* out)
{
    out->clear();
    QByteArray opened = data;
    if (!key.isEmpty()) {
        opened = CWQCommon::symmetricDecrypt(key, data);
        if (opened.isEmpty())
            return PTCL_BODY_DECIPHER_FAILED;
    }
    if (compressed) {
        // The limit follows the deciphered size, which is what the inflater actually reads.
        opened = CWQCommon::uncompress(opened, inflateLimit(opened.size()));
        if (opened.isEmpty())
            return PTCL_BODY_INFLATE_FAILED;
    }
    *out = opened;
    return PTCL_CODEC_OK;
}

QByteArray buildFrame(PackageHeader& header, const QByteArray& body, const QByteArray& binary)
{
    const int bodyBlock = body.isEmpty() ? 0 : 4 + body.size();
    const int binaryBlock = binary.isEmpty() ? 0 : 4 + binary.size();
    // pkgLen leaves out its own 4 bytes, hence 28 for a 32-byte header. A body of 10 bytes without
    // binary gives 28 + 14 = 42 and a frame of 46 bytes. An empty block adds nothing, not even a
    // length of 0.
    header.pkgLen = quint32(28 + bodyBlock + binaryBlock);
    QByteArray frame;
    frame.reserve(kHeaderSize + bodyBlock + binaryBlock);
    appendHeader(frame, header);
    if (bodyBlock) {
        appendBig<quint32>(frame, quint32(body.size()));
        frame.append(body);
    }
    if (binaryBlock) {
        appendBig<quint32>(frame, quint32(binary.size()));
        frame.append(binary);
    }
    return frame;
}

QByteArray readBlock(const QByteArray& frame, int pos, int* status)
{
    const quint32 length = readBig<quint32>(frame, pos);
    // Also the case when pos lies at or past the end, as readBig gives 0 there.
    if (length == 0) {
        *status = PTCL_BODY_MISSING;
        return QByteArray();
    }
    // Computed and compared in 64 bits, since a declared length above the int range would turn
    // negative and pass the check.
    const qint64 available = qint64(frame.size()) - pos - 4;
    if (qint64(length) > available) {
        *status = PTCL_BODY_TRUNCATED;
        return frame.mid(pos + 4);
    }
    *status = PTCL_CODEC_OK;
    return frame.mid(pos + 4, int(length));
}

// One call yields at most one frame, so callers repeat it until it returns something other than
// Frame. Bytes of an unfinished frame stay in the buffer for the next append.
Splitter::Result Splitter::next(QByteArray* frame, quint32* declaredLength)
{
    while (m_buffer.size() >= 4) {
        const quint32 length = readBig<quint32>(m_buffer, 0);
        // Set before the frame is complete, so on NeedMore the caller can learn the size of what
        // is arriving. With fewer than 4 bytes buffered it is not written, so the caller should
        // initialise it.
        if (declaredLength)
            *declaredLength = length;
        if (length == 0) {
            m_buffer.remove(0, 4);
            ++m_heartbeats;
            continue;
        }
        // Refused as soon as the length is in, without buffering the body first. The buffer is
        // left as it is, so further calls return Oversized until clear().
        if (length > m_maxFrameLength)
            return Oversized;
        if (quint64(m_buffer.size()) < quint64(length) + 4)
            return NeedMore;
        *frame = m_buffer.left(int(length) + 4);
        m_buffer.remove(0, int(length) + 4);
        return Frame;
    }
    return NeedMore;
}

bool Splitter::beginsAnew(const QByteArray& bytes, quint32 maxFrameLength)
{
    // Zero words alone are no sign: inside a frame they are as likely (a header's unused words,
    // a compressed body) as a heartbeat, which only a frame's end can be followed by.
    int pos = 0;
    while (pos + 4 <= bytes.size() && readBig<quint32>(bytes, pos) == 0)
        pos += 4;
    // A frame's header, its body block and its binary block, if any, must fill its length
    // exactly; the bytes of a body read from another place hardly ever agree so.
    const quint32 length = readBig<quint32>(bytes, pos);
    // With no full length field at pos, length is 0 and fails here; 28 is the pkgLen of a frame
    // with a header alone.
    if (length < kHeaderSize - 4 || length > maxFrameLength || bytes.size() - pos < kHeaderSize)
        return false;
    // A length of 42 at pos 0 gives end 46 and block 32; a body length of 10 moves block to 46, so
    // the lengths agree.
    const qint64 end = pos + qint64(length) + 4;
    qint64 block = pos + kHeaderSize;
    for (int blocks = 0; block < end && blocks < 2; ++blocks) {
        // Only the length fields must be present: a frame whose last block is still arriving can
        // pass.
        if (bytes.size() < block + 4)
            return false;
        block += 4 + qint64(readBig<quint32>(bytes, int(block)));
    }
    return block == end;
}

} // namespace CWQFrameCodec
