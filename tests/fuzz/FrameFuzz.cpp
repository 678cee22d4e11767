#include "FrameFuzz.h"

#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclLog.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"

#include <memory>

namespace {

const quint64 kClearPlat = 1;
const quint64 kCipherPlat = 2;

class FuzzDirectory : public CWQPlatformDirectory {
public:
    bool hasPlatform(quint64 id) const override { return id == kClearPlat || id == kCipherPlat; }
    int getEncryptType(quint64 id) const override { return id == kCipherPlat ? 2 : 0; }
    QByteArray getCryptKey(quint64) const override
    {
        return QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    }
};

FuzzDirectory g_directory;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

void decodeAll(const QByteArray& frame)
{
    const PackageHeader header = CWQPtclBase::parseHeader(frame);
    for (quint64 plat : { kClearPlat, kCipherPlat }) {
        std::unique_ptr<CWQPtclBase> packets[] = {
            std::make_unique<CWQPtclBase>(),
            std::make_unique<CWQPtclLoginWithToken>(),
            std::make_unique<CWQPtclQueryRealServerList>(),
            std::make_unique<CKLPtclQueryPreSystemMessage>(),
            std::make_unique<CKLPtclSystemMessage>(),
        };
        for (auto& packet : packets) {
            packet->uPlatId = plat;
            packet->decode(frame, plat == kClearPlat ? &header : nullptr);
        }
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
    // The bytes as one whole frame, then as a stream.
    decodeAll(data);
    CWQFrameCodec::Splitter splitter(1 << 20);
    splitter.append(data);
    QByteArray frame;
    for (int i = 0; i < 64; ++i) {
        if (splitter.next(&frame) != CWQFrameCodec::Splitter::Frame)
            break;
        decodeAll(frame);
    }
}

} // namespace FrameFuzz
