// Frame codec throughput: encode and decode of typical bodies, compressed and
// enciphered, beside plain zlib deflate and inflate of the same JSON bytes.
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <zlib.h>

namespace {

const quint64 kPlat = 1;

// Answers for kPlat alone in hasPlatform, while the other getters ignore the id they are given.
// main installs a pointer to one on its stack, so it has to outlive each packet that is encoded or
// decoded.
class BenchDirectory : public CWQPlatformDirectory {
public:
    bool hasPlatform(quint64 id) const override { return id == kPlat; }
    int getEncryptType(quint64) const override { return 2; }
    QByteArray getCryptKey(quint64) const override
    {
        // 32 hex digits give 16 bytes, the key length of AES-128.
        return QByteArray::fromHex("00112233445566778899aabbccddeeff");
    }
    QString getRecordDomain(quint64) const override { return QStringLiteral("bench.domain"); }
};

// A message-list body of about the given JSON size.
QVariantMap typicalBody(int targetBytes)
{
    QVariantList messages;
    QVariantMap body { { QStringLiteral("stateCode"), 0 },
        { QStringLiteral("stateDesc"), QStringLiteral("success") } };
    // The whole body is serialized again after each message, so the time grows with the square of
    // the count; it is called only before the timed steps. The body ends at the first message that
    // reaches targetBytes, so it holds at least one message and overshoots by less than one. The
    // remainders make ids recur as in a real list: message 8 has dialog 4001 and sender 20008.
    for (int i = 0;; ++i) {
        messages.append(QVariantMap { { QStringLiteral("id"), 1000000 + i },
            { QStringLiteral("dialogId"), QStringLiteral("Qun-%1@bench.domain").arg(4000 + i % 7) },
            { QStringLiteral("sender"), QStringLiteral("%1@bench.domain").arg(20000 + i % 13) },
            { QStringLiteral("message"),
                QStringLiteral("Meeting notes item %1: please review the draft before Friday.").arg(i) },
            { QStringLiteral("sendTime"), 1767225600000LL + i * 1000 },
            { QStringLiteral("contentType"), 1 } });
        // Inserting under the same key replaces the shorter list of the turn before.
        body.insert(QStringLiteral("messages"), messages);
        if (QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact).size() >= targetBytes)
            return body;
    }
}

class BodyPacket : public CWQPtclBase {
public:
    explicit BodyPacket(const QVariantMap& body)
        : m_body(body)
    {
        header.ptclType = 4103;
        uPlatId = kPlat;
    }
    QVariantMap buildRequest() override { return m_body; }

private:
    QVariantMap m_body;
};

// Plain zlib on streams set up once and reset per body: the real limit of the codec.
struct ZlibStreams {
    ZlibStreams()
    {
        // Window bits 15 + 16 ask for a 32 KB window in a gzip wrapper, the same container as the
        // frames use.
        deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        // Adding 32 lets inflate recognise a zlib or a gzip header by itself.
        inflateInit2(&inflater, 15 + 32);
    }
    ~ZlibStreams()
    {
        deflateEnd(&deflater);
        inflateEnd(&inflater);
    }
    // The braces zero the stream before the constructor's body runs: zlib reads the allocator
    // pointers at init, and null ones select its own allocator.
    z_stream deflater {};
    z_stream inflater {};
};

ZlibStreams& zlibStreams()
{
    // Built at the first call, which is main's untimed zlibDeflate, so no measured round pays for
    // the setup. Both helpers share these streams, so they must stay on one thread.
    static ZlibStreams streams;
    return streams;
}

QByteArray zlibDeflate(const QByteArray& in)
{
    z_stream& s = zlibStreams().deflater;
    deflateReset(&s);
    // deflateBound is the worst case for this input, so one deflate call with Z_FINISH can
    // complete the stream. Allocating and zero filling the buffer counts in the zlib column.
    QByteArray out(int(deflateBound(&s, uLong(in.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // total_out was set to zero by deflateReset, so it counts this body alone.
    out.resize(int(s.total_out));
    return out;
}

// The caller has to know the inflated size: the buffer never grows, so a size below the real one
// would cut the output short.
QByteArray zlibInflate(const QByteArray& in, int size)
{
    z_stream& s = zlibStreams().inflater;
    inflateReset(&s);
    QByteArray out(size, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    inflate(&s, Z_FINISH);
    out.resize(int(s.total_out));
    return out;
}

// MB/s of body bytes for two steps run in alternation, so load on the machine hits both alike.
template <typename A, typename B> QPair<double, double> paired(int bytes, A a, B b)
{
    qint64 timeA = 0, timeB = 0;
    int rounds = 0;
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    // Goes on until both a second has passed and 20 rounds are done. A pair of steps taking 1 ms
    // runs about 1000 times; a pair taking 100 ms still runs 20 times, for two seconds.
    while (total.elapsed() < 1000 || rounds < 20) {
        timer.start();
        a();
        timeA += timer.nsecsElapsed();
        timer.start();
        b();
        timeB += timer.nsecsElapsed();
        ++rounds;
    }
    // With 65536 bytes, 1000 rounds and 0.5 s spent in a step, this gives 131.1 MB/s, a megabyte
    // being 1000000 bytes.
    auto rate = [&](qint64 ns) { return double(bytes) * rounds / (double(ns) / 1e9) / 1e6; };
    return { rate(timeA), rate(timeB) };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchDirectory directory;
    // Installed before the first packet is made, as encode and decode work for a platform.
    CWQPlatformDirectory::install(&directory);
    // The trace is part of the real path but would measure the disk: it goes to /dev/null,
    // except in the rows that show what a file and no trace at all cost.
    const QString nowhere = QStringLiteral("/dev/null");
    QTemporaryDir traceDir;
    const QString tracePath = traceDir.filePath(QStringLiteral("ptcl.log"));
    CWQPtclLog::setLogPath(nowhere);
    QTextStream out(stdout);
    out << "body      step              codec MB/s  zlib MB/s  ratio\n";
    // The ratio is first over second, so above 1 means the codec column is the faster: 90 against
    // 120 MB/s prints 0.75.
    auto row = [&](const QString& label, const char* step, QPair<double, double> r) {
        out << QStringLiteral("%1  %2  %3  %4  %5\n")
                   .arg(label, -8)
                   .arg(QLatin1String(step), -16)
                   .arg(r.first, 10, 'f', 1)
                   .arg(r.second, 10, 'f', 1)
                   .arg(r.first / r.second, 6, 'f', 2);
    };
    for (int size : { 1024, 65536 }) {
        const QVariantMap body = typicalBody(size);
        const QByteArray json = QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
        BodyPacket sample(body);
        const QByteArray frame = sample.encode();
        // Parsed once here and handed to decode, so parsing it is not part of the timed step.
        const PackageHeader header = CWQPtclBase::parseHeader(frame);
        const QByteArray deflated = zlibDeflate(json);
        const QByteArray key = directory.getCryptKey(kPlat);
        // Each step adds a result to this volatile, so the compiler cannot drop the work being
        // timed.
        volatile int sink = 0;
        auto deflateStep = [&] { sink += zlibDeflate(json).size(); };
        auto inflateStep = [&] { sink += zlibInflate(deflated, json.size()).size(); };
        // A new packet each round, so nothing is carried over from the last one. It gets the
        // platform id the frame was encoded under.
        auto packetDecode = [&] {
            CWQPtclBase packet;
            packet.uPlatId = kPlat;
            packet.decode(frame, &header);
            sink += packet.stateCode;
        };
        // The label shows the real JSON size, not the target, as typicalBody overshoots.
        const QString label = QStringLiteral("%1 KB").arg(json.size() / 1024.0, 0, 'f', 1);

        // The codec proper: JSON bytes to a compressed, enciphered frame and back.
        row(label, "frame encode",
            paired(
                json.size(),
                [&] {
                    // The key was fetched beforehand, so this row leaves out the directory, the
                    // map and the trace.
                    PackageHeader h;
                    QByteArray sealed;
                    CWQFrameCodec::sealBlock(json, true, key, &sealed);
                    sink += CWQFrameCodec::buildFrame(h, sealed, QByteArray()).size();
                },
                deflateStep));
        row(label, "frame decode",
            paired(
                json.size(),
                [&] {
                    int status = 0;
                    QByteArray opened;
                    // Reading starts just past the header, where the sealed block begins.
                    CWQFrameCodec::openBlock(
                        CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status), true, key,
                        &opened);
                    sink += opened.size();
                },
                inflateStep));
        // The body writer against Qt's, which rounds 64-bit integers through a double.
        row(label, "map to JSON",
            paired(
                json.size(), [&] { sink += CWQJsonWriter::toJson(body).size(); },
                [&] { sink += QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact).size(); }));
        // The body reader against Qt's parser and its QVariantMap conversion.
        row(label, "JSON to map",
            paired(
                json.size(),
                [&] {
                    QVariantMap map;
                    CWQJsonReader::parseObject(json, &map, nullptr);
                    sink += map.size();
                },
                [&] { sink += QJsonDocument::fromJson(json).object().toVariantMap().size(); }));
        // The whole packet path: request map to frame (with the trace entry), frame to reply map.
        row(label, "packet encode",
            paired(
                json.size(),
                [&] {
                    // Making the packet is timed too, but copying the map only shares its data.
                    BodyPacket packet(body);
                    sink += packet.encode().size();
                },
                deflateStep));
        // Inflate alone builds no map, so this ratio also carries the cost of the parse; the next
        // row takes that out.
        row(label, "packet decode", paired(json.size(), packetDecode, inflateStep));
        // The goal of the packet path: the whole decode against inflate and parse of the same bytes.
        auto inflateAndParse = [&] {
            // The least a decode has to do, with the same reader. What keeps the ratio below 1 is
            // the deciphering, the framing and the trace.
            QVariantMap map;
            CWQJsonReader::parseObject(zlibInflate(deflated, json.size()), &map, nullptr);
            sink += map.size();
        };
        row(label, "decode/inf+parse", paired(json.size(), packetDecode, inflateAndParse));
        CWQPtclLog::setLogPath(tracePath);
        row(label, " trace to a file", paired(json.size(), packetDecode, inflateAndParse));
        // Removed so that the next body size starts with an empty trace file.
        QFile::remove(tracePath);
        CWQPtclLog::setLogPath(QString());
        row(label, " trace off", paired(json.size(), packetDecode, inflateAndParse));
        // Set back for the next size, whose first rows would otherwise run under the setting of
        // the last row.
        CWQPtclLog::setLogPath(nowhere);
        Q_UNUSED(sink)
    }
    // The goals are only printed: the program ends with 0 whatever the ratios are.
    out << "zlib column: plain zlib on a stream kept and reset per body\n"
           "frame: gzip + AES-128 + framing; packet: also map<->JSON and the trace entry. Goal ratio >= "
           "0.70\n"
           "decode/inf+parse: packet decode against inflate + our JSON reader on the same bytes. Goal >= "
           "0.50\n"
           "the trace goes to /dev/null, except in the rows trace to a file (page cache) and trace off\n"
           "map to JSON, JSON to map: our body writer and reader against Qt's QJsonDocument in the zlib "
           "column\n";
    return 0;
}
