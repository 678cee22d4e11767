/*
 * Decodes arbitrary bytes into packets, first as one whole frame and then as the frames a Splitter
 * cuts from them. runOne and runResourceOne differ only in the factory they pass down to
 * runStream, and decodeAll calls that factory once for each of two platform ids, one clear and one
 * encrypted. setUp has to run first, because it installs the directory that answers for those ids.
 */
#include "FrameFuzz.h"

#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclLog.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/packets/SysMessagePackets.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

const quint64 kClearPlat = 1;
const quint64 kCipherPlat = 2;

class FuzzDirectory : public CWQPlatformDirectory {
public:
    bool hasPlatform(quint64 id) const override { return id == kClearPlat || id == kCipherPlat; }
    int getEncryptType(quint64 id) const override { return id == kCipherPlat ? 2 : 0; }
    QByteArray getCryptKey(quint64) const override
    {
        // seeds() in tst_framefuzz.cpp seals its bodies with the same bytes; keep the two equal,
        // or the encrypted seeds no longer match this key.
        return QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    }
};

FuzzDirectory g_directory;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

using Packets = std::vector<std::unique_ptr<CWQPtclBase>>;

Packets platformPackets()
{
    Packets packets;
    packets.push_back(std::make_unique<CWQPtclBase>());
    packets.push_back(std::make_unique<CWQPtclLoginWithToken>());
    packets.push_back(std::make_unique<CWQPtclQueryRealServerList>());
    packets.push_back(std::make_unique<CKLPtclQueryPreSystemMessage>());
    packets.push_back(std::make_unique<CKLPtclSystemMessage>());
    return packets;
}

Packets resourcePackets()
{
    Packets packets;
    packets.push_back(std::make_unique<CKLPtclResourcePost>());
    packets.push_back(std::make_unique<CKLPtclQueryResourceInfo>());
    packets.push_back(std::make_unique<CWQPtclResourceGetPart>());
    packets.push_back(std::make_unique<CWQPtclResourceCompletePart>());
    packets.push_back(std::make_unique<CWQPtclResourceQueryPartsInfo>());
    packets.push_back(std::make_unique<CKLPtclSaveAsResource>());
    packets.push_back(std::make_unique<CWQPtclResourceQueryKey>());
    packets.push_back(std::make_unique<CKLPtclBindSession>());
    return packets;
}

void decodeAll(const QByteArray& frame, const std::function<Packets()>& make)
{
    const PackageHeader header = CWQPtclBase::parseHeader(frame);
    for (quint64 plat : { kClearPlat, kCipherPlat }) {
        // make() builds new packets for each platform, so nothing decoded in the clear pass is
        // left over in the encrypted one.
        for (auto& packet : make()) {
            packet->uPlatId = plat;
            // The clear pass hands over the header parsed above and the other passes null, so both
            // ways of calling decode are run.
            packet->decode(frame, plat == kClearPlat ? &header : nullptr);
        }
    }
}

// The bytes as one whole frame, then as a stream.
void runStream(const QByteArray& data, const std::function<Packets()>& make)
{
    decodeAll(data, make);
    CWQFrameCodec::Splitter splitter(1 << 20);
    splitter.append(data);
    QByteArray frame;
    // The cap bounds the work of one input: five platform packets on two platforms make 10 decodes
    // a frame, so at most 650 with the whole-frame pass.
    for (int i = 0; i < 64; ++i) {
        if (splitter.next(&frame) != CWQFrameCodec::Splitter::Frame)
            break;
        decodeAll(frame, make);
    }
}

} // namespace

namespace FrameFuzz {

void setUp()
{
    qInstallMessageHandler(quiet);
    CWQPtclLog::setLogPath(QStringLiteral("/dev/null"));
    CWQPlatformDirectory::install(&g_directory);
}

void runOne(const QByteArray& data)
{
    runStream(data, platformPackets);
}

void runResourceOne(const QByteArray& data)
{
    runStream(data, resourcePackets);
}

} // namespace FrameFuzz
