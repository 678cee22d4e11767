// libFuzzer target: the picture header reader, every format it reads (libjpeg's and libwebp's
// header readers behind it) and its walks over frames and chunks. Whatever it reads, it seeks
// back, counts no more frames than its bound, and the gate's reckoning of the decode stays sane.
#include "FuzzEntry.h"

#include "core/CWQPictureGate.h"

#include <QBuffer>

#include <cstdlib>

namespace {

void setUp() { }

void runOne(const QByteArray& data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const CWQPictureHeader header = CWQPictureHeader::read(&buffer);
    if (buffer.pos() != 0 || header.frames > CWQPictureHeader::kMaxCountedFrames + 1
        || header.coefficientBytes < 0)
        std::abort();
    if (CWQPictureGate::judge(header) != CWQPictureGate::Verdict::Fits)
        return;
    const QSize target = CWQPictureGate::boundedTarget(header, QSize(100000, 3));
    if (target.width() > header.size.width() || target.height() > header.size.height()
        || CWQPictureGate::decodeCost(header, target) > CWQPictureGate::kDecodeBudget)
        std::abort();
}

} // namespace

VK_FUZZ_TARGET(setUp, runOne)
