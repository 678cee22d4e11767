// A few thousand random and mutated frames through the decoders: no crash, no hang.
#include "FrameFuzz.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQCommonCrypto.h"
#include "protocol/CWQFrameCodec.h"
#include "support/VkTest.h"

#include <QRandomGenerator>

namespace {

// Valid frames of every body form, to mutate.
QList<QByteArray> seeds()
{
    const QByteArray json = R"({"stateCode":0,"stateDesc":"ok","sysMessageList":[{"id":1,"message":"m"}],)"
                            R"("serverList":[{"serverIp":"127.0.0.1"}],"sessionId":"s"})";
    const QByteArray key = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    QList<QByteArray> out;
    // The two bits of form choose the body: 0 is plain, 1 compressed, 2 encrypted, 3 both. The
    // header fields and the arguments of sealBlock are taken from the same bits, so they agree;
    // form 3 also gets 40 extra bytes as the last argument of buildFrame.
    for (int form = 0; form < 4; ++form) {
        PackageHeader h;
        h.msgAction = 2;
        h.seq = 3;
        h.ptclType = 6103;
        h.compress = (form & 1) ? 3 : 0;
        h.encrypt = (form & 2) ? 3 : 0;
        QByteArray body;
        CWQFrameCodec::sealBlock(json, form & 1, (form & 2) ? key : QByteArray(), &body);
        out << CWQFrameCodec::buildFrame(h, body, form == 3 ? QByteArray(40, 'b') : QByteArray());
    }
    return out;
}

QByteArray mutate(QByteArray frame, QRandomGenerator& random)
{
    const int edits = 1 + int(random.bounded(8));
    // An edit can empty the frame, and the position drawn next needs at least one byte to land on.
    for (int i = 0; i < edits && !frame.isEmpty(); ++i) {
        const int pos = int(random.bounded(quint32(frame.size())));
        switch (random.bounded(5)) {
        case 0:
            frame[pos] = char(random.bounded(256));
            break;
        case 1:
            frame.truncate(pos);
            break;
        case 2:
            frame.insert(pos, QByteArray(int(random.bounded(16)), char(random.bounded(256))));
            break;
        case 3:
            frame.remove(pos, int(random.bounded(8)));
            break;
        // pos % 4 with or without 32 picks one of bytes 0 to 3 or 32 to 35; in a 10-byte frame 34
        // is held to 9, the last byte.
        default:
            // Lengths are where decoders go wrong: hit the prefixes on purpose.
            frame[qMin(pos % 4 + (random.bounded(2) ? 32 : 0), frame.size() - 1)] = char(0xff);
            break;
        }
    }
    return frame;
}

} // namespace

class TestFrameFuzz : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FrameFuzz::setUp(); }

    void randomAndMutatedFrames()
    {
        // The fixed seed gives the same inputs on every run, so a failure can be repeated.
        QRandomGenerator random(20261216);
        const QList<QByteArray> valid = seeds();
        for (const QByteArray& frame : valid) {
            FrameFuzz::runOne(frame);
            FrameFuzz::runResourceOne(frame);
        }
        for (int i = 0; i < 3000; ++i) {
            QByteArray input;
            // Of the 3000 inputs 1000 are pure noise of 0 to 199 bytes and 2000 are mutated seeds;
            // 3 and 4 share no factor, so all four seeds get their turn.
            if (i % 3 == 0) {
                input.resize(int(random.bounded(200)));
                for (char& c : input)
                    c = char(random.bounded(256));
            } else {
                input = mutate(valid.at(i % valid.size()), random);
            }
            FrameFuzz::runOne(input);
            FrameFuzz::runResourceOne(input);
        }
        // Getting here is the result: a crash or a hang would have kept the case from reaching
        // this line.
        QVERIFY(true);
    }
};

VK_TEST_MAIN(TestFrameFuzz)
#include "tst_framefuzz.moc"
