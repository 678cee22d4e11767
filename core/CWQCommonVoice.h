#pragma once

#include <QString>

class QIODevice;

// Voice clips: AMR-NB and AMR-WB files turned into WAV copies, and their durations.
namespace CWQCommon {

// 1 for an AMR-NB file ("#!AMR\n"), 2 for AMR-WB ("#!AMR-WB\n"), 0 for anything else.
int getAmrType(const QString& path);
// Path of the WAV copy beside the clip ("x.amr" gives "x.amr.wav"), converting when there is no
// complete copy yet; empty when the clip cannot be converted.
QString amrToWav(const QString& amrPath);
// Length of the clip in whole seconds, rounded up; 0 when it is not a readable AMR file.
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

// Reads the first frame after the magic into the buffer, which fixes the reference header byte
// and size for the frames after it. Fails at end of file, on a reserved frame type and on a
// frame cut short.
bool readFirstFrame(QIODevice& file, Format format, quint8* frame, quint8* refHeader, int* refSize);
// Skips bytes up to the next reference header byte and reads that frame; fails when the file ends
// first.
bool readNextFrame(QIODevice& file, quint8* frame, quint8 refHeader, int refSize);

// The 48-byte narrow-band WAV header for a frame count, and the 44-byte wide-band one for a data
// length in bytes.
bool writeWavHeader(QIODevice& wav, quint32 frames);
bool writeWavHeaderBytes(QIODevice& wav, quint32 dataLength);

// Convert a clip into a WAV file and return the frames converted, 0 on failure (and then no
// WAV file is left at the path).
int amrnbToWav(const QString& amrPath, const QString& wavPath);
int amrwbToWav(const QString& amrPath, const QString& wavPath);

// Duration of a clip in whole seconds, rounded up, 0 on failure.
int amrnbDuration(const QString& amrPath);
int amrwbDuration(const QString& amrPath);

} // namespace AmrCodec
