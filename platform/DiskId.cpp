/*
 * Looks for one disk serial by walking the fixed disks in name order and asking up to four sources
 * for each, until acceptSerial passes a result. The instance methods read sysfs, the device node
 * and the udev database below the three roots, while the static ones only turn bytes already read
 * into text. A failed read comes back as an empty array, which each parser turns into an empty or
 * refused serial, so a missing source just leads on to the next. Nothing is cached: each call
 * probes afresh.
 */
#include "platform/DiskId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>

#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kIdentifyBytes = 512;

// Reads at most 4096 bytes; a missing, unreadable or empty file gives the same empty array.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

// The text up to its first zero byte, without the line feed that ends kernel files.
QByteArray cutText(const QByteArray& raw)
{
    QByteArray text = raw;
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    while (text.endsWith('\n'))
        text.chop(1);
    return text;
}

bool isPrintable(char c)
{
    return std::isprint(static_cast<unsigned char>(c)) != 0;
}

} // namespace

DiskId::DiskId(const QString& sysRoot, const QString& devRoot, const QString& udevDataRoot)
    : m_sysRoot(sysRoot)
    , m_devRoot(devRoot)
    , m_udevDataRoot(udevDataRoot)
{
}

QString DiskId::getSerialNumber()
{
    return DiskId().serialNumber();
}

QString DiskId::serialNumber() const
{
    for (const QString& disk : fixedDisks()) {
        // A disk without an accepted serial is passed over, so the result may belong to a later
        // disk.
        const QByteArray serial = probeDisk(disk);
        if (!serial.isEmpty())
            return QString::fromLocal8Bit(serial);
    }
    return QString();
}

QStringList DiskId::fixedDisks() const
{
    QStringList disks;
    const QDir block(m_sysRoot + QStringLiteral("/block"));
    const QStringList names = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        // Loop, RAM, zram and mapper devices have no backing device.
        if (!QFileInfo::exists(block.filePath(name + QStringLiteral("/device"))))
            continue;
        // A disk without this file counts as fixed; trimming takes off the line feed that would
        // spoil the comparison.
        if (readSmallFile(block.filePath(name + QStringLiteral("/removable"))).trimmed() == "1")
            continue;
        disks << name;
    }
    return disks;
}

QByteArray DiskId::probeDisk(const QString& disk) const
{
    const QString sysDisk = m_sysRoot + QStringLiteral("/block/") + disk;

    // 1. The drive's own identify data, as the SMART and miniport requests give it.
    const QByteArray identify = readAtaIdentify(disk);
    QByteArray serial;
    if (parseIdentifyData(identify, &serial, nullptr))
        return serial;

    // 2. The SCSI unit serial number page, which the storage query reports on Windows.
    serial = serialFromVpdPage80(readSmallFile(sysDisk + QStringLiteral("/device/vpd_pg80")));
    if (acceptSerial(serial))
        return serial;

    // 3. The serial text that the kernel keeps for NVMe, SCSI and virtio disks.
    for (const QString& path :
        { sysDisk + QStringLiteral("/device/serial"), sysDisk + QStringLiteral("/serial") }) {
        serial = plainText(readSmallFile(path));
        if (acceptSerial(serial))
            return serial;
    }

    // 4. What udev learnt of the disk at boot, which also names /dev/disk/by-id.
    const QByteArray devNumber = readSmallFile(sysDisk + QStringLiteral("/dev")).trimmed();
    // The number names the udev entry: "8:0" leads to the file "b8:0". Untrimmed, its line feed
    // would become part of that name.
    if (!devNumber.isEmpty()) {
        serial = serialFromUdevData(
            readSmallFile(m_udevDataRoot + QStringLiteral("/b") + QString::fromLatin1(devNumber)));
        if (acceptSerial(serial))
            return serial;
    }
    return QByteArray();
}

QByteArray DiskId::readAtaIdentify(const QString& disk) const
{
    const QByteArray device = QFile::encodeName(m_devRoot + QLatin1Char('/') + disk);
    // Opening fails without read permission on the node, and the next source is tried. O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(device.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    // The ioctl is given no length and fills a whole identify block, so the buffer must have its
    // full size beforehand.
    QByteArray identify(kIdentifyBytes, '\0');
    const int rc = ::ioctl(fd, HDIO_GET_IDENTITY, identify.data());
    ::close(fd);
    return rc == 0 ? identify : QByteArray();
}

bool DiskId::parseIdentifyData(const QByteArray& identify, QByteArray* serial, QByteArray* model)
{
    if (identify.size() < kIdentifyBytes)
        return false;
    const QByteArray found = identifyText(identify, 10, 19);
    if (!acceptSerial(found))
        return false;
    if (serial)
        *serial = found;
    if (model)
        *model = identifyText(identify, 27, 46);
    return true;
}

QByteArray DiskId::identifyText(const QByteArray& identify, int first, int last)
{
    QByteArray text;
    // Word 10 lies at bytes 20 and 21; if these hold "BA", the text gets "AB". Blanks inside go
    // too, so "AB 12" becomes "AB12". The size test ends the loop early on short data.
    for (int word = first; word <= last && 2 * word + 1 < identify.size(); ++word) {
        const char low = identify.at(2 * word);
        const char high = identify.at(2 * word + 1);
        for (char c : { high, low }) {
            if (c != ' ')
                text.append(c);
        }
    }
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    int end = text.size();
    while (end > 1 && std::isspace(static_cast<unsigned char>(text.at(end - 1))))
        --end;
    text.truncate(end);
    return text;
}

bool DiskId::acceptSerial(const QByteArray& serial)
{
    auto alnumAt = [&serial](int i) {
        return i < serial.size() && std::isalnum(static_cast<unsigned char>(serial.at(i))) != 0;
    };
    // "-A1" is refused: index 0 is no letter or digit and index 19 does not exist. An empty serial
    // fails in the same way.
    return alnumAt(0) || alnumAt(19);
}

QByteArray DiskId::decodeDescriptorText(const QByteArray& raw)
{
    const QByteArray text = cutText(raw);
    if (text.isEmpty())
        return QByteArray();

    bool allHex = text.size() % 2 == 0;
    QByteArray digits = text;
    // Works on a copy, so that the fallback below still sees the original blanks.
    for (char& c : digits) {
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '0';
        else if (!std::isxdigit(static_cast<unsigned char>(c)))
            allHex = false;
    }
    // "41422D31" decodes to "AB-1", and "  4142" reads as "004142" and gives "AB". "1234" would
    // give the unprintable byte 0x12, so it stays "1234" through the plain-text path.
    if (allHex) {
        QByteArray decoded;
        bool printable = true;
        for (char c : QByteArray::fromHex(digits)) {
            // Zero bytes are padding (blanks read as "0"), not part of the text.
            if (c == '\0')
                continue;
            if (!isPrintable(c))
                printable = false;
            decoded.append(c);
        }
        if (printable)
            return decoded.trimmed();
    }
    return plainText(text);
}

QByteArray DiskId::plainText(const QByteArray& raw)
{
    const QByteArray text = cutText(raw);
    // Checked before trimming, so even a tab at the end refuses the whole text.
    for (char c : text) {
        if (!isPrintable(c))
            return QByteArray();
    }
    return text.trimmed();
}

QByteArray DiskId::serialFromVpdPage80(const QByteArray& page)
{
    // Byte 1 is the page code, byte 3 the length of the serial that follows the header.
    if (page.size() < 4 || static_cast<unsigned char>(page.at(1)) != 0x80)
        return QByteArray();
    // The cast keeps lengths above 127 from turning negative. A length beyond the data is
    // harmless, as mid() stops at the end of the page.
    const int length = static_cast<unsigned char>(page.at(3));
    return decodeDescriptorText(page.mid(4, length));
}

QByteArray DiskId::serialFromUdevData(const QByteArray& data)
{
    QByteArray fallback;
    // The short form ends the search at once, while the long one is only remembered, since the
    // short one may still follow. The "=" in each prefix keeps the two apart; 18 and 12 are the
    // prefix lengths.
    for (const QByteArray& line : data.split('\n')) {
        if (line.startsWith("E:ID_SERIAL_SHORT="))
            return line.mid(18).trimmed();
        if (line.startsWith("E:ID_SERIAL="))
            fallback = line.mid(12).trimmed();
    }
    return fallback;
}
