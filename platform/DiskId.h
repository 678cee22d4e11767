#pragma once

#include <QByteArray>
#include <QString>

// The serial number of the first fixed disk, from what Linux exposes of it: the ATA
// identify data, the unit-serial page, the sysfs serial, then the udev database.
class DiskId {
public:
    // Probes below the given roots, so tests can point it at a fixture tree.
    explicit DiskId(const QString& sysRoot = QStringLiteral("/sys"),
        const QString& devRoot = QStringLiteral("/dev"),
        const QString& udevDataRoot = QStringLiteral("/run/udev/data"));

    // The serial of the first readable disk (local 8-bit text), or an empty text.
    static QString getSerialNumber();
    QString serialNumber() const;

    // The fixed disks in the order they are probed: named /sys/block entries backed by
    // a device and not removable, sorted by name.
    QStringList fixedDisks() const;

    // Serial (words 10 to 19) and model (words 27 to 46) of 512 bytes of ATA identify
    // data whose 16-bit words lie in little-endian order. False, outputs untouched,
    // when the data is short or the serial is not accepted.
    static bool parseIdentifyData(const QByteArray& identify, QByteArray* serial, QByteArray* model);
    // Words first..last, each high byte first; blanks left out, cut at a zero byte,
    // trailing white space cut but never the first character.
    static QByteArray identifyText(const QByteArray& identify, int first, int last);
    // A serial counts when its first or its twentieth character is a letter or digit.
    static bool acceptSerial(const QByteArray& serial);
    // A storage-descriptor text: hexadecimal byte pairs (white space reading as "0")
    // whose non-zero bytes are printable, else the printable text itself, else empty;
    // trimmed at both ends.
    static QByteArray decodeDescriptorText(const QByteArray& text);
    // A printable text cut at a zero byte and trimmed; empty when anything is unprintable.
    static QByteArray plainText(const QByteArray& raw);
    // The serial of a SCSI unit-serial-number page (VPD 0x80), decoded as above.
    static QByteArray serialFromVpdPage80(const QByteArray& page);
    // ID_SERIAL_SHORT (else ID_SERIAL) of a udev database entry.
    static QByteArray serialFromUdevData(const QByteArray& data);

private:
    QByteArray probeDisk(const QString& disk) const;
    QByteArray readAtaIdentify(const QString& disk) const;

    QString m_sysRoot;
    QString m_devRoot;
    QString m_udevDataRoot;
};
