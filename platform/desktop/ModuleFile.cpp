/*
 * Decides from a module's bytes alone whether it is whole and carries the expected build stamp.
 * The file is mapped, then checked from the outside in: ELF header, the two header tables, the
 * segments, and last the sections, among which the stamp is looked up by name. Each offset taken
 * from the file is tested against its size before the bytes there are read, and the first failure
 * returns its reason.
 */
#include "platform/desktop/ModuleFile.h"

#include <QFile>

#include <cstring>
#include <elf.h>

const char* const ModuleFile::kStampSection = ".vokara_stamp";

namespace {

// Whether [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool inside(quint64 offset, quint64 length, quint64 size)
{
    // Subtracting cannot wrap as offset + length could: with size 100, offset 90 and length 20, 20
    // is more than the 10 bytes left.
    return offset <= size && length <= size - offset;
}

}

QString ModuleFile::check(const QString& path, const QByteArray& stamp)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + file.errorString();
    const quint64 size = quint64(file.size());
    // Mapped, not read: the module is large and only its headers and one section are looked at.
    const uchar* data = size >= sizeof(Elf64_Ehdr) ? file.map(0, qint64(size)) : nullptr;
    if (!data)
        return QStringLiteral("too short or not mappable");
    Elf64_Ehdr header;
    std::memcpy(&header, data, sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_type != ET_DYN)
        return QStringLiteral("not a 64-bit shared object");
    // The last test also turns away a file without sections, since index 0 is not below a count of
    // 0.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_shentsize != sizeof(Elf64_Shdr)
        || !inside(header.e_phoff, quint64(header.e_phnum) * sizeof(Elf64_Phdr), size)
        || !inside(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr), size)
        || header.e_shstrndx >= header.e_shnum)
        return QStringLiteral("cut short: its headers end past the file");
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        // Copied out, because the table's offset comes from the file and need not be aligned for
        // the struct.
        std::memcpy(&segment, data + header.e_phoff + quint64(i) * sizeof(segment), sizeof(segment));
        if (!inside(segment.p_offset, segment.p_filesz, size))
            return QStringLiteral("cut short: a part it maps ends past the file");
    }
    auto section = [&](int index) {
        Elf64_Shdr entry;
        std::memcpy(&entry, data + header.e_shoff + quint64(index) * sizeof(entry), sizeof(entry));
        return entry;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    if (!inside(names.sh_offset, names.sh_size, size))
        return QStringLiteral("cut short: its section names end past the file");
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr entry = section(i);
        // A SHT_NOBITS section, such as .bss, takes no room in the file, so its size may rightly
        // reach past the end.
        if (entry.sh_type != SHT_NOBITS && !inside(entry.sh_offset, entry.sh_size, size))
            return QStringLiteral("cut short: a section ends past the file");
        if (entry.sh_name >= names.sh_size)
            continue;
        const char* name = reinterpret_cast<const char*>(data + names.sh_offset + entry.sh_name);
        const quint64 room = names.sh_size - entry.sh_name;
        const size_t length = std::strlen(kStampSection);
        // The terminating zero is compared too, so a longer name that starts the same does not
        // match, and room must exceed the length to hold it.
        if (room > length && std::memcmp(name, kStampSection, length + 1) == 0) {
            // A section without bytes in the file has no contents to read at its offset.
            if (entry.sh_type == SHT_NOBITS)
                return QStringLiteral("carries an empty build stamp");
            // The stamp is kept as a C string: its terminating zero is not compared.
            const QByteArray found = QByteArray(reinterpret_cast<const char*>(data + entry.sh_offset),
                int(qMin<quint64>(entry.sh_size, 4096)))
                                         .split('\0')
                                         .value(0);
            if (found != stamp)
                return QStringLiteral("of another build (%1, this program is %2)")
                    .arg(QString::fromLatin1(found), QString::fromLatin1(stamp));
            return QString();
        }
    }
    return QStringLiteral("carries no build stamp");
}
