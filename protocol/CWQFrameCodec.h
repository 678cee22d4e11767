#pragma once

#include <QByteArray>
#include <QString>

// The 32-byte frame header as a record; every integer travels big-endian.
struct PackageHeader {
    quint32 pkgLen = 0;
    char magic[4] = { 'K', 'L', 'V', 'R' };
    quint16 version = 2;
    quint8 encrypt = 0;
    quint8 compress = 0;
    quint8 msgAction = 1;
    quint16 seq = 0;
    quint8 hdrByte15 = 1;
    quint16 hdrWord16 = 2;
    quint64 time = 0;
    quint16 hdrWord26 = 0;
    quint32 ptclType = 0;
};

// Status codes of frames that could not be packed or unpacked; they reach the
// modules as a packet's stateCode, beside the server's own codes.
enum PtclCodecStatus {
    PTCL_CODEC_OK = 0,
    PTCL_BODY_MISSING = -201,
    PTCL_BODY_TRUNCATED = -202,
    PTCL_BODY_INFLATE_FAILED = -203,
    PTCL_BODY_DECIPHER_FAILED = -204,
    PTCL_BODY_NOT_JSON = -205,
    PTCL_BODY_COMPRESS_FAILED = -206,
    PTCL_BODY_ENCIPHER_FAILED = -207,
    PTCL_SEQ_REUSED = -208,
    PTCL_RESEND_LIMIT = -209,
    // Not a failure: a request sent again until answered is still waiting for its answer.
    PTCL_NO_ANSWER = -210,
    // The reply kept coming too slowly to finish, over every connection it was asked on.
    PTCL_REPLY_TOO_SLOW = -211,
};

// Packs and unpacks frames: header, length-prefixed body block and binary block.
// Stateless; used by the packets, the local server and the benchmark alike.
namespace CWQFrameCodec {

constexpr int kHeaderSize = 32;
// JSON texts longer than this are compressed.
constexpr int kCompressThreshold = 256;
// Largest pkgLen accepted from a peer; resource parts are 1 MiB, so this leaves room.
constexpr quint32 kMaxFrameLength = 16 * 1024 * 1024;
// What a received body or binary part may inflate to. The largest legitimate reply, the
// organisation directory of 100 000 members, is 5.0 MB compressed and 46 MB inflated (about
// 9 to 1); the bound leaves room above it. Past the floor a block may also inflate to no
// more than the ratio times its compressed size: JSON of real records stays far below it,
// while a few kilobytes that inflate to tens of megabytes (a bomb) would cost the client
// several times that in memory. A block past either is refused like one that cannot be
// uncompressed.
constexpr int kMaxInflatedBody = 64 * 1024 * 1024;
constexpr int kInflateRatioFloor = 8 * 1024 * 1024;
constexpr int kMaxInflateRatio = 200;
// The bound for a compressed block of that many bytes.
int inflateLimit(int compressedSize);
constexpr quint8 kCompressed = 3;
constexpr quint8 kEnciphered = 3;

// The text of a status code above, through the translator ("success" stays as it is).
QString statusText(int status);

void appendHeader(QByteArray& out, const PackageHeader& header);
// Fields the data does not hold completely read as 0.
PackageHeader parseHeader(const QByteArray& frame);

// Compresses (when asked) and enciphers (when key is not empty) one block of data.
// Returns PTCL_CODEC_OK or the failure; out is left empty on failure.
int sealBlock(const QByteArray& data, bool compress, const QByteArray& key, QByteArray* out);
// The inverse: deciphers (when key is not empty), then inflates (when compressed).
int openBlock(const QByteArray& data, bool compressed, const QByteArray& key, QByteArray* out);

// Builds a whole frame. header.pkgLen is filled in; body and binary are already sealed.
QByteArray buildFrame(PackageHeader& header, const QByteArray& body, const QByteArray& binary);

// The length-prefixed block at pos: *status is OK, PTCL_BODY_MISSING (no block or length 0)
// or PTCL_BODY_TRUNCATED (the declared length runs past the frame; the rest is returned).
QByteArray readBlock(const QByteArray& frame, int pos, int* status);

// Cuts a received byte stream into frames; a bare length of 0 is a heartbeat and is
// skipped. A declared length above the limit makes the stream unusable.
class Splitter {
public:
    enum Result { NeedMore, Frame, Oversized };

    explicit Splitter(quint32 maxFrameLength = kMaxFrameLength)
        : m_maxFrameLength(maxFrameLength)
    {
    }
    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    void clear() { m_buffer.clear(); }
    int buffered() const { return m_buffer.size(); }
    // What is held of the frame begun (from its length field on).
    const QByteArray& held() const { return m_buffer; }
    // Heartbeats skipped since the last call.
    int takeHeartbeats()
    {
        const int n = m_heartbeats;
        m_heartbeats = 0;
        return n;
    }
    // Takes the next complete frame (length field included) into *frame.
    Result next(QByteArray* frame, quint32* declaredLength = nullptr);
    // Whether bytes as one read brought them begin anew: a frame whose lengths agree (after
    // heartbeats, if any). A server writes its frames whole, one after the other, so such a read
    // cannot continue a frame begun before it. Heartbeats alone may be the frame's own bytes.
    static bool beginsAnew(const QByteArray& bytes, quint32 maxFrameLength = kMaxFrameLength);

private:
    QByteArray m_buffer;
    quint32 m_maxFrameLength;
    int m_heartbeats = 0;
};

} // namespace CWQFrameCodec
