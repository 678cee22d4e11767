#pragma once

#include <QString>

class QIODevice;
class QSaveFile;

// Voice clips: AMR-NB and AMR-WB files turned into WAV copies, and their durations.
namespace CWQCommon {

// The longest voice clip the clients record. A longer one is refused: its WAV copy holds 20 ms
// of audio for every frame, and a frame can be one byte (320 times its size as WAV).
constexpr int kMaxClipSeconds = 60;

// 1 for an AMR-NB file ("#!AMR\n"), 2 for AMR-WB ("#!AMR-WB\n"), 0 for anything else.
int getAmrType(const QString& path);
// Path of the WAV copy beside the clip ("x.amr" gives "x.amr.wav"), converting when there is no
// complete copy yet; empty, and nothing written, when the clip cannot be converted or is longer
// than kMaxClipSeconds.
QString amrToWav(const QString& amrPath);
// Length of the clip in whole seconds, rounded up; 0 when it is not a readable AMR file. The
// count stops a frame past kMaxClipSeconds: a longer clip gives kMaxClipSeconds + 1.
int getAmrDuration(const QString& amrPath);

} // namespace CWQCommon

// Frame reading, decoding through opencore-amr and WAV writing behind the CWQCommon voice functions.
namespace AmrCodec {

enum class Format { NarrowBand, WideBand };

// Largest frame of each format, header byte included: the size of a frame buffer.
constexpr int kNbFrameBuffer = 32;
constexpr int kWbFrameBuffer = 61;

// Total size of a frame with this header byte (header included), 0 for reserved frame types.
int frameSize(Format format, quint8 header);

// Read the first frame after the magic into the buffer, which fixes the reference header byte and
// size for the frames after it. True when the frame was read whole; at end of file or on a frame
// cut short the reference is still set (the buffer zero-filled past what was read) and the frame
// is decoded all the same. A reserved frame type leaves *refSize 0: such a clip is not converted.
bool readFirstNbFrame(QIODevice& file, quint8* frame, quint8* refHeader, int* refSize);
bool readFirstWbFrame(QIODevice& file, quint8* frame, quint8* refHeader, int* refSize);
// Skips bytes up to the next reference header byte and reads that frame; fails when the file ends
// first.
bool readNextFrame(QIODevice& file, quint8* frame, quint8 refHeader, int refSize);

// The 48-byte narrow-band WAV header for a frame count.
bool writeWavHeader(QIODevice& wav, quint32 frames);
// The 44-byte wide-band WAV header for a data length in bytes, from the given format values.
bool writeWavHeaderBytes(QIODevice& wav, quint32 dataLength, quint32 sampleRate = 16000,
    quint16 bitsPerSample = 16, quint16 channels = 1);

// The wide-band output: the file, the audio bytes written so far and the format of its header.
struct WavWriter {
    QSaveFile* file = nullptr;
    quint32 dataLength = 0;
    quint32 sampleRate = 16000;
    quint16 bitsPerSample = 16;
    quint16 channels = 1;
};
// Rewrites the header at the start for the final data length and closes the file; false, and
// no file left at the path, when that fails.
bool closeWavWriter(WavWriter& writer);

// Convert a clip into a WAV file and return the frames converted, 0 on failure or for a clip
// longer than kMaxClipSeconds (and then no WAV file is left at the path).
int amrnbToWav(const QString& amrPath, const QString& wavPath);
int amrwbToWav(const QString& amrPath, const QString& wavPath);

// Duration of a clip in whole seconds, rounded up, 0 on failure; at most kMaxClipSeconds + 1.
int amrnbDuration(const QString& amrPath);
int amrwbDuration(const QString& amrPath);

} // namespace AmrCodec
