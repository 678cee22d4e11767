/*
 * Checks type detection, duration and WAV conversion of AMR voice clips, using two real tone clips
 * and damaged variants of them. initTestCase() loads both fixtures into members, and the later
 * cases write clips built from them into one shared temporary folder. CWQCommon::amrToWav() puts
 * its result beside the clip, under the clip's name plus .wav, and uses a complete one again, so
 * clips need separate file names unless reuse itself is tested. Expected sizes rest on 20 ms
 * frames: 320 bytes of PCM in narrow-band, 640 in wide-band.
 */
#include "core/CWQCommonVoice.h"
#include "support/VkTest.h"

#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include <sys/stat.h>

// Fixtures: one second (50 frames) of a 440 Hz tone; tone_nb.amr is AMR-NB at 12.2 kbit/s
// (32-byte frames, made with opencore-amr's encoder), tone_wb.amr is AMR-WB at 8.85 kbit/s
// (24-byte frames, made with vo-amrwbenc), both without DTX.
namespace {

// Byte lengths of the magic, line feed included: #!AMR is 5 + 1 and #!AMR-WB is 8 + 1. The frame
// sizes count the header byte.
constexpr int kNbMagic = 6;
constexpr int kNbFrame = 32;
constexpr int kWbMagic = 9;
constexpr int kWbFrame = 24;

QByteArray fixture(const QString& name)
{
    QFile file(VkTest::sourcePath("tests/core/data/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty path on failure. An existing file is truncated, which the reuse tests need to
// swap a clip's content under the same name.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// There is no bounds check: callers compare the size of the data first, and a failed QCOMPARE
// leaves the test before the read.
quint32 le32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 le16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

int peakSample(const QByteArray& wav, int headerSize)
{
    int peak = 0;
    // An odd last byte is ignored. Widening to int before qAbs() keeps the absolute value of
    // -32768 in range.
    for (int i = headerSize; i + 1 < wav.size(); i += 2)
        peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(wav.constData() + i))));
    return peak;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCommonVoice : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_nb;
    QByteArray m_wb;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_nb = fixture("tone_nb.amr");
        m_wb = fixture("tone_wb.amr");
        // 6 + 50 * 32 = 1606 and 9 + 50 * 24 = 1209 bytes. If a check fails here, as it does for
        // an unreadable fixture, Qt Test skips the remaining cases.
        QCOMPARE(m_nb.size(), kNbMagic + 50 * kNbFrame);
        QCOMPARE(m_wb.size(), kWbMagic + 50 * kWbFrame);
    }

    void amrType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("type");
        // 1 is narrow-band, 2 wide-band and 0 anything else. The magic decides: the single byte
        // after it is no complete frame.
        QTest::newRow("narrow-band") << QByteArray("#!AMR\n\x3c") << 1;
        QTest::newRow("wide-band is never narrow-band") << QByteArray("#!AMR-WB\n\x0c") << 2;
        QTest::newRow("carriage return") << QByteArray("#!AMR\r\n") << 0;
        QTest::newRow("magic cut short") << QByteArray("#!AMR") << 0;
        QTest::newRow("multi-channel wide-band") << QByteArray("#!AMR-WB_MC1.0\n") << 0;
        QTest::newRow("lower case") << QByteArray("#!amr\n") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("wav") << QByteArray("RIFF\0\0\0\0WAVE", 12) << 0;
    }
    void amrType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        QCOMPARE(CWQCommon::getAmrType(writeFile(m_dir, QTest::currentDataTag(), bytes)), type);
    }

    void amrTypeOfMissingFile()
    {
        QCOMPARE(CWQCommon::getAmrType(m_dir.filePath("missing.amr")), 0);
        QCOMPARE(CWQCommon::getAmrDuration(m_dir.filePath("missing.amr")), 0);
        QVERIFY(CWQCommon::amrToWav(m_dir.filePath("missing.amr")).isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath("missing.amr.wav")));
        QVERIFY(CWQCommon::amrToWav(QString()).isEmpty());
    }

    void frameSizes()
    {
        using AmrCodec::Format;
        // Frame bytes by frame type, header byte included; 0 marks a type that is no frame and 1 a
        // header without data. Type 7 in nb is 12.2 kbit/s: 244 bits in 20 ms fill 31 bytes, plus
        // 1 makes 32.
        const int nb[16] = { 13, 14, 16, 18, 20, 21, 27, 32, 6, 7, 6, 6, 0, 0, 0, 1 };
        const int wb[16] = { 18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 0, 0, 0, 0, 1, 1 };
        for (int type = 0; type < 16; ++type) {
            // The quality bit and padding bits do not change the size.
            const quint8 header = quint8(type << 3) | 0x04;
            QCOMPARE(AmrCodec::frameSize(Format::NarrowBand, header), nb[type]);
            QCOMPARE(AmrCodec::frameSize(Format::WideBand, header), wb[type]);
            QVERIFY(nb[type] <= AmrCodec::kNbFrameBuffer && wb[type] <= AmrCodec::kWbFrameBuffer);
        }
    }

    void narrowBandWav()
    {
        const QString amr = writeFile(m_dir, "nb.amr", m_nb);
        const QString wavPath = CWQCommon::amrToWav(amr);
        QCOMPARE(wavPath, amr + ".wav");
        const QByteArray wav = readAll(wavPath);
        // 50 frames of 160 samples of 2 bytes are 16000 bytes. The header takes 48 bytes instead
        // of the common 44 because its fmt chunk is 20 bytes long.
        QCOMPARE(wav.size(), 48 + 16000);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(le32(wav, 4), 16040u);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(wav, 16), 20u);
        QCOMPARE(le16(wav, 20), quint16(1));
        QCOMPARE(le16(wav, 22), quint16(1));
        QCOMPARE(le32(wav, 24), 8000u);
        QCOMPARE(le32(wav, 28), 16000u);
        QCOMPARE(le16(wav, 32), quint16(2));
        QCOMPARE(le16(wav, 34), quint16(16));
        // The last 4 bytes of the fmt chunk, past the 16 that PCM needs; they push the data chunk
        // from 36 to 40.
        QCOMPARE(le32(wav, 36), 0u);
        QCOMPARE(wav.mid(40, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 44), 16000u);
        // Decoding to silence would still give the right sizes, so the loudness is checked as
        // well.
        QVERIFY2(peakSample(wav, 48) > 2000, "the tone was not decoded");
        QCOMPARE(CWQCommon::getAmrDuration(amr), 1);
    }

    void wideBandWav()
    {
        const QString amr = writeFile(m_dir, "wb.amr", m_wb);
        const QString wavPath = CWQCommon::amrToWav(amr);
        QCOMPARE(wavPath, amr + ".wav");
        const QByteArray wav = readAll(wavPath);
        // 50 frames of 320 samples of 2 bytes, after a header of 12 + 8 + 16 + 8 = 44 bytes.
        QCOMPARE(wav.size(), 44 + 32000);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(le32(wav, 4), 32036u);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(wav, 16), 16u);
        QCOMPARE(le16(wav, 20), quint16(1));
        QCOMPARE(le16(wav, 22), quint16(1));
        QCOMPARE(le32(wav, 24), 16000u);
        QCOMPARE(le32(wav, 28), 32000u);
        QCOMPARE(le16(wav, 32), quint16(2));
        QCOMPARE(le16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 40), 32000u);
        QVERIFY2(peakSample(wav, 44) > 2000, "the tone was not decoded");
        QCOMPARE(CWQCommon::getAmrDuration(amr), 1);
    }

    // Damaged clips: the count of frames that convert (0: no WAV at all) and the duration.
    void damagedClips_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("pcmBytesPerFrame");
        QTest::addColumn<int>("headerSize");
        // The rows are cut from the members, which works because initTestCase() runs before the
        // data functions.
        const QByteArray nbMagic = m_nb.left(kNbMagic);
        const QByteArray wbMagic = m_wb.left(kWbMagic);
        const QByteArray nbFrame = m_nb.mid(kNbMagic, kNbFrame);
        const QByteArray wbFrame = m_wb.mid(kWbMagic, kWbFrame);

        // 51 frames last 1020 ms, and the duration is rounded up to 2 seconds; the 49 frames
        // further down, 980 ms, give 1.
        QTest::newRow("nb 51 frames") << m_nb + nbFrame << 51 << 2 << 320 << 48;
        QTest::newRow("wb 51 frames") << m_wb + wbFrame << 51 << 2 << 640 << 44;
        // A missing or cut first frame holds no audio: nothing is converted.
        QTest::newRow("nb magic only") << nbMagic << 0 << 0 << 320 << 48;
        QTest::newRow("wb magic only") << wbMagic << 0 << 0 << 640 << 44;
        QTest::newRow("nb first frame cut short") << nbMagic + nbFrame.left(10) << 0 << 0 << 320 << 48;
        QTest::newRow("wb first frame cut short") << wbMagic + wbFrame.left(23) << 0 << 0 << 640 << 44;
        // Type 12 has frame size 0. A good frame follows, yet nothing is converted: bad bytes are
        // skipped later in a clip, but not in place of its first frame.
        QTest::newRow("nb reserved first frame")
            << nbMagic + QByteArray(1, char(12 << 3)) + nbFrame << 0 << 0 << 320 << 48;
        QTest::newRow("wb reserved first frame")
            << wbMagic + QByteArray(1, char(10 << 3)) + wbFrame << 0 << 0 << 640 << 44;
        QTest::newRow("nb last frame cut short") << m_nb.left(m_nb.size() - 5) << 49 << 1 << 320 << 48;
        QTest::newRow("wb last frame cut short") << m_wb.left(m_wb.size() - 1) << 49 << 1 << 640 << 44;
        // Bytes that are no frame header are skipped until the next frame of the clip's type.
        QTest::newRow("nb garbage between frames")
            << m_nb.left(kNbMagic + 10 * kNbFrame) + QByteArray(7, '\0') + m_nb.mid(kNbMagic + 10 * kNbFrame)
            << 50 << 1 << 320 << 48;
        // The type bits of 0x55 give 10, a type of size 0. In the row above, a zero byte taken as
        // a header would claim 13 bytes and swallow 6 of the next frame, so reaching 50 frames
        // requires skipping it.
        QTest::newRow("wb garbage at the end") << m_wb + QByteArray(5, '\x55') << 50 << 1 << 640 << 44;
        // Silence frames decode too: 20 no-data frames are 400 ms.
        QTest::newRow("nb no-data frames") << nbMagic + QByteArray(20, '\x7c') << 20 << 1 << 320 << 48;
        // 0x7c is 15 << 3 | 4: type 15 with the quality bit, a frame of one byte that still
        // decodes to 20 ms of sound.
        QTest::newRow("wb no-data frames") << wbMagic + QByteArray(20, '\x7c') << 20 << 1 << 640 << 44;
        QTest::newRow("no magic") << QByteArray("\x3c") + nbFrame + nbFrame << 0 << 0 << 320 << 48;
        // The longest clip a client records converts; a frame more is refused with nothing
        // written, and so is a clip of one-byte frames that would make a WAV 320 times its size.
        QTest::newRow("nb 60 seconds") << nbMagic + QByteArray(3000, '\x7c') << 3000 << 60 << 320 << 48;
        // 3001 frames last 60.02 s, rounded up to 61. The clips of 2 << 20 frames below report 61
        // as well, so past the limit the value is not the real length.
        QTest::newRow("nb a frame past 60 seconds")
            << nbMagic + QByteArray(3001, '\x7c') << 0 << 61 << 320 << 48;
        QTest::newRow("nb 2 MB of no-data frames")
            << nbMagic + QByteArray(2 << 20, '\x7c') << 0 << 61 << 320 << 48;
        QTest::newRow("wb 2 MB of no-data frames")
            << wbMagic + QByteArray(2 << 20, '\x7c') << 0 << 61 << 640 << 44;
    }
    void damagedClips()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, frames);
        QFETCH(int, seconds);
        QFETCH(int, pcmBytesPerFrame);
        QFETCH(int, headerSize);
        // The row's name keeps the file names apart, so a complete WAV of another row cannot be
        // reused here.
        const QString amr = writeFile(m_dir, QString(QTest::currentDataTag()) + ".amr", bytes);
        QCOMPARE(CWQCommon::getAmrDuration(amr), seconds);
        const QString wav = CWQCommon::amrToWav(amr);
        if (frames == 0) {
            QVERIFY(wav.isEmpty());
            QVERIFY(!QFile::exists(amr + ".wav"));
            return;
        }
        QCOMPARE(wav, amr + ".wav");
        const QByteArray content = readAll(wav);
        QCOMPARE(content.size(), headerSize + frames * pcmBytesPerFrame);
        // The data size is the last header field in both layouts: at 44 of 48 bytes or at 40 of
        // 44.
        QCOMPARE(int(le32(content, headerSize - 4)), frames * pcmBytesPerFrame);
        QCOMPARE(int(le32(content, 4)), content.size() - 8);
    }

    void completeWavIsReused()
    {
        // With this mask a file made with default modes would be readable by group and others, so
        // the permission check shows that the conversion restricts the file itself. The guard
        // restores the mask even if a failed check returns early.
        const mode_t mask = ::umask(022);
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        const QString amr = writeFile(m_dir, "reused.amr", m_nb);
        const QString wav = CWQCommon::amrToWav(amr);
        QVERIFY(!wav.isEmpty());
        // A conversion of the program's own clip is the user's alone.
        QCOMPARE(QFile::permissions(wav) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // The clip is not read again once its copy is complete.
        QVERIFY(!writeFile(m_dir, "reused.amr", "garbage").isEmpty());
        // The garbage would convert to nothing, so getting the same path and full size shows that
        // the first WAV was kept.
        QCOMPARE(CWQCommon::amrToWav(amr), wav);
        QCOMPARE(QFileInfo(wav).size(), qint64(48 + 16000));
    }

    void incompleteWavIsMadeAgain_data()
    {
        QTest::addColumn<QByteArray>("clip");
        QTest::addColumn<int>("keep"); // bytes of the earlier WAV left behind
        QTest::addColumn<int>("size");
        // The header left behind still announces 16000 data bytes while 1000, or none in the next
        // row, are present, so the header alone cannot prove a WAV complete.
        QTest::newRow("nb cut in the data") << m_nb << 48 + 1000 << 48 + 16000;
        QTest::newRow("nb header of 0 frames") << m_nb << 48 << 48 + 16000;
        QTest::newRow("wb cut in the data") << m_wb << 44 + 640 << 44 + 32000;
        QTest::newRow("wb cut in the header") << m_wb << 20 << 44 + 32000;
    }
    void incompleteWavIsMadeAgain()
    {
        QFETCH(QByteArray, clip);
        QFETCH(int, keep);
        QFETCH(int, size);
        const QString amr = writeFile(m_dir, QString(QTest::currentDataTag()) + ".amr", clip);
        const QString wav = CWQCommon::amrToWav(amr);
        QVERIFY(!wav.isEmpty());
        QVERIFY(QFile::resize(wav, keep));
        QCOMPARE(CWQCommon::amrToWav(amr), wav);
        QCOMPARE(QFileInfo(wav).size(), qint64(size));
    }

    void incompleteWavOfABrokenClipIsDropped()
    {
        const QString amr = writeFile(m_dir, "broken.amr", m_nb);
        const QString wav = CWQCommon::amrToWav(amr);
        QVERIFY(QFile::resize(wav, 100));
        // A reserved frame type first: a clip that converts to nothing.
        QVERIFY(!writeFile(m_dir, "broken.amr", QByteArray("#!AMR\n") + char(12 << 3)).isEmpty());
        // At 100 bytes the WAV is incomplete, so the clip is read again and yields nothing. The
        // leftover has to go, or it could pass for a result.
        QVERIFY(CWQCommon::amrToWav(amr).isEmpty());
        QVERIFY(!QFile::exists(wav));
    }

    void unwritableWavWritesNothing()
    {
        const QString amr = writeFile(m_dir, "nowhere.amr", m_nb);
        // The folder is not created, so the target cannot be opened for writing.
        const QString target = m_dir.filePath("no-such-folder/nowhere.wav");
        QCOMPARE(AmrCodec::amrnbToWav(amr, target), 0);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(AmrCodec::amrwbToWav(writeFile(m_dir, "nowhere-wb.amr", m_wb), target), 0);
        QVERIFY(!QFile::exists(target));
    }

    void wrongFormatIsRefused()
    {
        // The converters check their own magic.
        const QString nb = writeFile(m_dir, "format-nb.amr", m_nb);
        const QString wb = writeFile(m_dir, "format-wb.amr", m_wb);
        // The converters are called directly here, without getAmrType() choosing between them: a
        // clip of the other format gives 0, and so does its duration.
        QCOMPARE(AmrCodec::amrwbToWav(nb, m_dir.filePath("format-nb.wav")), 0);
        QCOMPARE(AmrCodec::amrnbToWav(wb, m_dir.filePath("format-wb.wav")), 0);
        QCOMPARE(AmrCodec::amrwbDuration(nb), 0);
        QCOMPARE(AmrCodec::amrnbDuration(wb), 0);
        QCOMPARE(AmrCodec::amrnbDuration(nb), 1);
        QCOMPARE(AmrCodec::amrwbDuration(wb), 1);
    }
};

VK_TEST_MAIN(TestCommonVoice)
#include "tst_commonvoice.moc"
