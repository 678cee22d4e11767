/*
 * Feeds hand-built bytes and a temporary directory tree to the disk and adapter readers and checks
 * which serial or address comes out. The helpers at the top make the input: identify data, files
 * and adapter records. The parsing tests work on byte arrays alone, while the probe test adds
 * files between calls to one DiskId and watches the answer change. The last test asks the running
 * machine through the CWQUtil singleton and destroys that instance when done.
 */
#include "core/CWQUtil.h"
#include "platform/DiskId.h"
#include "platform/NetAdapters.h"
#include "support/VkTest.h"

namespace {

// 512 bytes of identify data with a text in words first.., each word high byte first
// and stored little-endian, as the drive and the kernel deliver it.
QByteArray identifyWith(int firstWord, const QByteArray& text)
{
    QByteArray data(512, '\0');
    for (int i = 0; i < text.size(); i += 2) {
        const int word = firstWord + i / 2;
        // With firstWord 10 and the text "WD", 'W' lands in byte 21 and 'D' in byte 20. A text of
        // odd length leaves a zero in the low byte of its last word.
        data[2 * word + 1] = text.at(i);
        data[2 * word] = i + 1 < text.size() ? text.at(i + 1) : '\0';
    }
    return data;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile creates no directories, so the parents must exist before the open. A failed QVERIFY
    // returns from this helper only: the calling test is marked as failed but runs on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

NetAdapter adapter(bool ethernet, const QByteArray& hex)
{
    NetAdapter a;
    a.ethernetOrWireless = ethernet;
    a.address = QByteArray::fromHex(hex);
    return a;
}

} // namespace

class TestDeviceId : public QObject {
    Q_OBJECT
private slots:
    void identifyText()
    {
        // Leading, inner and trailing blanks all go.
        QByteArray data = identifyWith(10, "  WD-12 34  AB      ");
        QByteArray serial;
        QByteArray model;
        QVERIFY(DiskId::parseIdentifyData(data, &serial, &model));
        QCOMPARE(serial, QByteArray("WD-1234AB"));
        // Words 27 and up are zero here, so there is no model text; the serial by itself is enough
        // for success.
        QVERIFY(model.isEmpty());

        data = identifyWith(27, "Vendor Disk 1000 \t\t");
        // The serial field is bytes 20 to 39 and the model starts at byte 54. Putting 20 bytes in
        // place of 20 keeps the model where it is.
        data.replace(20, 20, identifyWith(10, "S3Z1NB0K123456").mid(20, 20));
        QVERIFY(DiskId::parseIdentifyData(data, &serial, &model));
        QCOMPARE(serial, QByteArray("S3Z1NB0K123456"));
        QCOMPARE(model, QByteArray("VendorDisk1000"));
        // The text is cut at a zero byte.
        QCOMPARE(DiskId::identifyText(identifyWith(10, QByteArray("AB\0CD", 5)), 10, 19), QByteArray("AB"));
    }

    void identifyRefusals()
    {
        QByteArray serial = "untouched";
        QVERIFY(!DiskId::parseIdentifyData(QByteArray(100, 'A'), &serial, nullptr));
        QVERIFY(!DiskId::parseIdentifyData(identifyWith(10, "--------------------"), &serial, nullptr));
        QVERIFY(!DiskId::parseIdentifyData(QByteArray(512, '\0'), &serial, nullptr));
        // A refused parse leaves the caller's serial as it was.
        QCOMPARE(serial, QByteArray("untouched"));
        // The twentieth character alone is enough.
        QVERIFY(DiskId::acceptSerial("-------------------Z"));
        QVERIFY(!DiskId::acceptSerial("-"));
    }

    void descriptorText_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("hex pairs") << QByteArray("5a3132") << QByteArray("Z12");
        // The two blanks count as a zero byte in front, which does not end the text; the closing
        // 20 is a blank and is trimmed.
        QTest::newRow("hex with blanks as zero") << QByteArray("  5a31323320") << QByteArray("Z123");
        // The pairs decode to bytes 1 and 2, which are no text, so the digits themselves are kept.
        QTest::newRow("hex of unprintable bytes") << QByteArray("0102") << QByteArray("0102");
        QTest::newRow("plain text") << QByteArray("  WD-WCC4E123 \n") << QByteArray("WD-WCC4E123");
        // The cut comes before the check for printable characters, so the 0x01 behind the zero
        // does no harm.
        QTest::newRow("cut at zero") << QByteArray("ABC\0\x01", 5) << QByteArray("ABC");
        QTest::newRow("unprintable") << QByteArray("AB\x01") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void descriptorText()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, text);
        QCOMPARE(DiskId::decodeDescriptorText(raw), text);
    }

    void vpdAndUdev()
    {
        // Byte 1 is the page code and bytes 2 and 3 the length, 8 here: two blanks and six
        // characters. The explicit size 12 is needed because the literal holds zero bytes.
        QCOMPARE(
            DiskId::serialFromVpdPage80(QByteArray("\x00\x80\x00\x08  K9X42Q", 12)), QByteArray("K9X42Q"));
        QVERIFY(DiskId::serialFromVpdPage80(QByteArray("\x00\x83\x00\x02XY", 6)).isEmpty());
        QVERIFY(DiskId::serialFromVpdPage80(QByteArray("\x00\x80", 2)).isEmpty());
        // The short serial wins although the long one stands first.
        QCOMPARE(DiskId::serialFromUdevData("S:disk/by-id/x\nE:ID_SERIAL=Disk_ABC\nE:ID_SERIAL_SHORT=ABC\n"),
            QByteArray("ABC"));
        QCOMPARE(DiskId::serialFromUdevData("E:ID_SERIAL=Disk_ABC\n"), QByteArray("Disk_ABC"));
    }

    void probeOrderOnAFixtureTree()
    {
        QTemporaryDir root;
        const QString sys = root.filePath("sys");
        // A loop device has no backing device; a removable one is skipped.
        writeFile(sys + "/block/loop0/removable", "0\n");
        writeFile(sys + "/block/sdb/device/vendor", "x");
        writeFile(sys + "/block/sdb/removable", "1\n");
        writeFile(sys + "/block/sda/device/vendor", "x");
        writeFile(sys + "/block/sda/removable", "0\n");
        // The device number names the udev file: 8:0 leads to b8:0, written further down.
        writeFile(sys + "/block/sda/dev", "8:0\n");
        writeFile(sys + "/block/vda/device/vendor", "x");
        writeFile(sys + "/block/vda/serial", "VIRTIO-9\n");
        DiskId disks(sys, root.filePath("dev"), root.filePath("udev"));
        QCOMPARE(disks.fixedDisks(), QStringList({ "sda", "vda" }));

        // sda has nothing readable yet: the next disk answers.
        QCOMPARE(disks.serialNumber(), QStringLiteral("VIRTIO-9"));
        // The same object is asked again after each new file, so an answer kept from the first
        // call would fail here. Each file added for sda outranks the one before it.
        writeFile(root.filePath("udev/b8:0"), "E:ID_SERIAL_SHORT=UDEV-1\n");
        QCOMPARE(disks.serialNumber(), QStringLiteral("UDEV-1"));
        writeFile(sys + "/block/sda/device/serial", "SYSFS-2\n");
        QCOMPARE(disks.serialNumber(), QStringLiteral("SYSFS-2"));
        writeFile(sys + "/block/sda/device/vpd_pg80", QByteArray("\x00\x80\x00\x05VPD-3", 9));
        QCOMPARE(disks.serialNumber(), QStringLiteral("VPD-3"));
    }

    void adapterChoice()
    {
        QVERIFY(NetAdapters::addressHex({}).isEmpty());
        QCOMPARE(NetAdapters::addressHex({ adapter(false, "0A0B0C0D0E0F"), adapter(true, "AABBCCDDEEFF") }),
            QStringLiteral("aabbccddeeff"));
        // With no adapter marked as ethernet or wireless, the first in the list is taken.
        QCOMPARE(NetAdapters::addressHex({ adapter(false, "0A0B0C0D0E0F"), adapter(false, "112233445566") }),
            QStringLiteral("0a0b0c0d0e0f"));
    }

    void machineIdIsStable()
    {
        CWQUtil* util = CWQUtil::instance();
        const QString first = util->getMachineId();
        QVERIFY(!first.isEmpty());
        QCOMPARE(util->getMachineId(), first);
        CWQUtil::destroyInstance();
        // The id has to come out the same from a new instance, so it may not depend on state that
        // dies with the old one.
        QCOMPARE(CWQUtil::instance()->getMachineId(), first);
        CWQUtil::destroyInstance();
    }
};

VK_TEST_MAIN(TestDeviceId)
#include "tst_deviceid.moc"
