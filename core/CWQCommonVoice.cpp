#include "core/CWQCommonVoice.h"

#include "core/CWQPrivateFolder.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrwb/dec_if.h>

#include <cmath>
#include <cstring>

namespace AmrCodec {

namespace {

// Frame sizes of the AMR storage format (RFC 4867), header byte included, by frame type;
// 0 marks the types the format reserves.
constexpr quint8 kNbFrameSizes[16] = { 13, 14, 16, 18, 20, 21, 27, 32, 6, 7, 6, 6, 0, 0, 0, 1 };
constexpr quint8 kWbFrameSizes[16] = { 18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 0, 0, 0, 0, 1, 1 };

// Everything the two formats differ in.
struct Codec {
    Format format;
    const char* magic;
    int magicLength;
    int samplesPerFrame;
    void* (*init)();
    void (*decode)(void* state, const unsigned char* frame, short* pcm, int badFrame);
    void (*exit)(void* state);
    bool (*readFirst)(QIODevice& file, quint8* frame, quint8* refHeader, int* refSize);
};

const Codec kNarrowBand = { Format::NarrowBand, "#!AMR\n", 6, 160, Decoder_Interface_init,
    Decoder_Interface_Decode, Decoder_Interface_exit, readFirstNbFrame };
const Codec kWideBand
    = { Format::WideBand, "#!AMR-WB\n", 9, 320, D_IF_init, D_IF_decode, D_IF_exit, readFirstWbFrame };

constexpr int kMaxSamplesPerFrame = 320;
constexpr int kBytesPerSample = 2;
constexpr int kFrameMs = 20;

void appendLE32(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void appendLE16(QByteArray& bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

int frameBufferSize(Format format)
{
    return format == Format::NarrowBand ? kNbFrameBuffer : kWbFrameBuffer;
}

// A clip opened past its magic, with the first frame read: it fixes the reference header
// and size. A clip whose first frame is missing or cut short holds no audio and is refused,
// rather than decoding a zero-filled buffer as if it were a frame.
struct ClipReader {
    QFile file;
    quint8 frame[kWbFrameBuffer];
    quint8 refHeader = 0;
    int refSize = 0;
    bool firstFrameRead = false;

    ClipReader(const Codec& codec, const QString& path)
        : file(path)
    {
        if (!file.open(QIODevice::ReadOnly)
            || file.read(codec.magicLength) != QByteArray::fromRawData(codec.magic, codec.magicLength))
            return;
        firstFrameRead = codec.readFirst(file, frame, &refHeader, &refSize);
    }
    // False for a missing file, a wrong magic, and a first frame that is missing, cut short
    // or of a reserved type.
    bool isValid() const { return firstFrameRead && refSize != 0; }
    bool next() { return readNextFrame(file, frame, refHeader, refSize); }
};

// Frames of the longest clip; its WAV data fits the 32-bit RIFF lengths many times over.
constexpr quint32 kMaxClipFrames = CWQCommon::kMaxClipSeconds * 1000 / kFrameMs;

int convert(const Codec& codec, const QString& amrPath, const QString& wavPath)
{
    ClipReader clip(codec, amrPath);
    if (!clip.isValid())
        return 0;

    // Written beside the target and renamed at the end, so an interrupted conversion never
    // leaves a WAV that would be taken for a finished one.
    QSaveFile wav(wavPath);
    WavWriter writer;
    writer.file = &wav;
    const bool wideBand = codec.format == Format::WideBand;
    if (!wav.open(QIODevice::WriteOnly)
        || !(wideBand ? writeWavHeaderBytes(wav, 0, writer.sampleRate, writer.bitsPerSample, writer.channels)
                      : writeWavHeader(wav, 0)))
        return 0;

    void* state = codec.init();
    if (!state)
        return 0;
    short pcm[kMaxSamplesPerFrame];
    char bytes[kMaxSamplesPerFrame * kBytesPerSample];
    const int pcmBytes = codec.samplesPerFrame * kBytesPerSample;
    quint32 frames = 0;
    bool more = true;
    while (more && frames < kMaxClipFrames) {
        std::memset(pcm, 0, sizeof pcm);
        codec.decode(state, clip.frame, pcm, 0);
        qToLittleEndian<qint16>(pcm, codec.samplesPerFrame, bytes);
        if (wav.write(bytes, pcmBytes) != pcmBytes)
            break;
        ++frames;
        more = clip.next();
    }
    codec.exit(state);
    // A frame past the longest clip: no recording, and no copy.
    if (more && frames == kMaxClipFrames) {
        wav.cancelWriting();
        return 0;
    }

    if (wideBand) {
        writer.dataLength = frames * quint32(pcmBytes);
        return closeWavWriter(writer) ? int(frames) : 0;
    }
    if (!wav.seek(0) || !writeWavHeader(wav, frames) || !wav.commit())
        return 0;
    return int(frames);
}

int duration(const Codec& codec, const QString& amrPath)
{
    ClipReader clip(codec, amrPath);
    if (!clip.isValid())
        return 0;
    qint64 frames = 1;
    while (frames <= kMaxClipFrames && clip.next())
        ++frames;
    return int(std::ceil(frames * kFrameMs / 1000.0));
}

} // namespace

int frameSize(Format format, quint8 header)
{
    const int type = (header >> 3) & 0x0F;
    return format == Format::NarrowBand ? kNbFrameSizes[type] : kWbFrameSizes[type];
}

namespace {

bool readFirstFrame(QIODevice& file, Format format, quint8* frame, quint8* refHeader, int* refSize)
{
    std::memset(frame, 0, frameBufferSize(format));
    char header = 0;
    const bool gotHeader = file.getChar(&header);
    const int size = frameSize(format, quint8(header));
    *refHeader = quint8(header);
    *refSize = size;
    if (size == 0)
        return false;
    frame[0] = quint8(header);
    return gotHeader && file.read(reinterpret_cast<char*>(frame) + 1, size - 1) == size - 1;
}

} // namespace

bool readFirstNbFrame(QIODevice& file, quint8* frame, quint8* refHeader, int* refSize)
{
    return readFirstFrame(file, Format::NarrowBand, frame, refHeader, refSize);
}

bool readFirstWbFrame(QIODevice& file, quint8* frame, quint8* refHeader, int* refSize)
{
    return readFirstFrame(file, Format::WideBand, frame, refHeader, refSize);
}

bool readNextFrame(QIODevice& file, quint8* frame, quint8 refHeader, int refSize)
{
    char byte = 0;
    do {
        if (!file.getChar(&byte))
            return false;
    } while (quint8(byte) != refHeader);
    std::memset(frame, 0, refSize);
    frame[0] = refHeader;
    return file.read(reinterpret_cast<char*>(frame) + 1, refSize - 1) == refSize - 1;
}

bool writeWavHeader(QIODevice& wav, quint32 frames)
{
    const quint32 dataSize = frames * 320;
    QByteArray header;
    header.reserve(48);
    header.append("RIFF", 4);
    appendLE32(header, 40 + dataSize);
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    appendLE32(header, 20);
    appendLE16(header, 1); // PCM
    appendLE16(header, 1); // channels
    appendLE32(header, 8000); // sample rate
    appendLE32(header, 16000); // bytes per second
    appendLE16(header, 2); // block align
    appendLE16(header, 16); // bits per sample
    appendLE32(header, 0); // closes the 20-byte format chunk
    header.append("data", 4);
    appendLE32(header, dataSize);
    return wav.write(header) == header.size();
}

bool writeWavHeaderBytes(
    QIODevice& wav, quint32 dataLength, quint32 sampleRate, quint16 bitsPerSample, quint16 channels)
{
    const quint16 blockAlign = quint16(bitsPerSample / 8 * channels);
    QByteArray header;
    header.reserve(44);
    header.append("RIFF", 4);
    appendLE32(header, 36 + dataLength);
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    appendLE32(header, 16);
    appendLE16(header, 1); // PCM
    appendLE16(header, channels);
    appendLE32(header, sampleRate);
    appendLE32(header, sampleRate * blockAlign);
    appendLE16(header, blockAlign);
    appendLE16(header, bitsPerSample);
    header.append("data", 4);
    appendLE32(header, dataLength);
    return wav.write(header) == header.size();
}

bool closeWavWriter(WavWriter& writer)
{
    QSaveFile* wav = writer.file;
    writer.file = nullptr;
    if (!wav)
        return false;
    if (!wav->seek(0)
        || !writeWavHeaderBytes(
            *wav, writer.dataLength, writer.sampleRate, writer.bitsPerSample, writer.channels)
        || !wav->commit()) {
        wav->cancelWriting();
        return false;
    }
    return true;
}

int amrnbToWav(const QString& amrPath, const QString& wavPath)
{
    return convert(kNarrowBand, amrPath, wavPath);
}

int amrwbToWav(const QString& amrPath, const QString& wavPath)
{
    return convert(kWideBand, amrPath, wavPath);
}

int amrnbDuration(const QString& amrPath)
{
    return duration(kNarrowBand, amrPath);
}

int amrwbDuration(const QString& amrPath)
{
    return duration(kWideBand, amrPath);
}

} // namespace AmrCodec

namespace CWQCommon {

namespace {

quint32 readLE32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A WAV copy counts only when its header is one of ours and its length matches the header,
// so a copy cut short by a crash or a full disk is made again.
bool isCompleteWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(48);
    if (header.size() < 44 || !header.startsWith("RIFF") || header.mid(8, 8) != "WAVEfmt ")
        return false;
    int headerSize = 0;
    quint32 dataSize = 0;
    const quint32 formatSize = readLE32(header, 16);
    if (formatSize == 20 && header.size() == 48 && header.mid(40, 4) == "data") {
        headerSize = 48;
        dataSize = readLE32(header, 44);
    } else if (formatSize == 16 && header.mid(36, 4) == "data") {
        headerSize = 44;
        dataSize = readLE32(header, 40);
    } else {
        return false;
    }
    const qint64 expected = qint64(headerSize) + dataSize;
    return dataSize > 0 && file.size() == expected && readLE32(header, 4) == expected - 8;
}

} // namespace

int getAmrType(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray line;
    char byte = 0;
    while (line.size() < 15 && file.getChar(&byte)) {
        line.append(byte);
        if (byte == '\n')
            break;
    }
    if (line.startsWith("#!AMR\n"))
        return 1;
    if (line.startsWith("#!AMR-WB\n"))
        return 2;
    return 0;
}

QString amrToWav(const QString& amrPath)
{
    if (amrPath.isEmpty())
        return QString();
    const QString wavPath = amrPath + QLatin1String(".wav");
    if (QFile::exists(wavPath)) {
        if (isCompleteWav(wavPath))
            return wavPath;
        QFile::remove(wavPath);
    }
    int frames = 0;
    switch (getAmrType(amrPath)) {
    case 1:
        frames = AmrCodec::amrnbToWav(amrPath, wavPath);
        break;
    case 2:
        frames = AmrCodec::amrwbToWav(amrPath, wavPath);
        break;
    default:
        break;
    }
    if (frames <= 0)
        return QString();
    // A conversion of the program's own clip, beside it in the program's folder.
    CWQPrivateFolder::makePrivate(wavPath);
    return wavPath;
}

int getAmrDuration(const QString& amrPath)
{
    switch (getAmrType(amrPath)) {
    case 1:
        return AmrCodec::amrnbDuration(amrPath);
    case 2:
        return AmrCodec::amrwbDuration(amrPath);
    default:
        return 0;
    }
}

} // namespace CWQCommon
