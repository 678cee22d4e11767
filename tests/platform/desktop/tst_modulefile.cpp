// The check of a module's file before it is loaded: a whole module of this build passes; one
// cut short anywhere, of another build, without a stamp or not a library at all is refused
// with its reason, and reading it never faults.
#include "support/VkTest.h"

#include "platform/desktop/ModuleFile.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <cstring>
#include <elf.h>

namespace {

// Must equal the string compiled into stampedmodule.cpp, or the row for a whole module of this
// build would be refused.
const QByteArray kStamp = QByteArrayLiteral("1.0-test-stamp");

QByteArray moduleBytes()
{
    // An unreadable module gives an empty array, which both tests reject before using it.
    QFile file(QStringLiteral(VK_STAMPED_MODULE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The module with its stamp section marked as one that has no bytes in the file, its offset
// far past the end: what it claims to hold is nowhere to be read.
QByteArray withStampWithoutBytes(QByteArray bytes)
{
    // The headers are copied out with memcpy because a byte array does not promise the alignment
    // these structs need. No offset is checked against the size, so the input must be a whole
    // 64-bit ELF file.
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.constData(), sizeof(header));
    // data() detaches this by-value copy, so the changes below do not reach the caller's bytes.
    char* sections = bytes.data() + header.e_shoff;
    Elf64_Shdr names;
    // e_shstrndx is the index of the section holding all section names; each sh_name is an offset
    // into that section.
    std::memcpy(&names, sections + header.e_shstrndx * sizeof(Elf64_Shdr), sizeof(names));
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr entry;
        std::memcpy(&entry, sections + i * sizeof(Elf64_Shdr), sizeof(entry));
        if (qstrcmp(bytes.constData() + names.sh_offset + entry.sh_name, ModuleFile::kStampSection) != 0)
            continue;
        entry.sh_type = SHT_NOBITS;
        // The cast comes before the shift because 1 << 40 would overflow a 32-bit int.
        entry.sh_offset = quint64(1) << 40;
        std::memcpy(sections + i * sizeof(Elf64_Shdr), &entry, sizeof(entry));
        return bytes;
    }
    // With no stamp section found, the empty result trips the caller's check for empty bytes, so
    // the row cannot pass on an unchanged module.
    return QByteArray();
}

} // namespace

class TestModuleFile : public QObject {
    Q_OBJECT

private slots:
    void aModuleIsCheckedAsAFile_data()
    {
        // shape selects how the file is made, stamp is what the check is told to expect, and why
        // is a part of the reason it must give; an empty why means the module must pass.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<QString>("why");
        QTest::newRow("whole, of this build") << "whole" << kStamp << "";
        QTest::newRow("whole, of another build") << "whole" << QByteArray("1.0-other") << "of another build";
        // The expected "1.0-test" is a prefix of the module's "1.0-test-stamp", so a comparison
        // over the shorter length alone would wrongly accept it.
        QTest::newRow("a stamp that only begins alike")
            << "whole" << QByteArray("1.0-test") << "of another build";
        // 64 bytes is exactly the ELF64 header: it can be read in full, but the section table it
        // points to is gone.
        QTest::newRow("the headers only") << "64" << kStamp << "cut short";
        QTest::newRow("cut in the middle") << "half" << kStamp << "cut short";
        QTest::newRow("one byte short") << "less1" << kStamp << "cut short";
        QTest::newRow("without a stamp") << "qt" << kStamp << "carries no build stamp";
        QTest::newRow("a stamp without bytes in the file") << "nobits" << kStamp << "empty build stamp";
        // 4096 letters are long enough not to be refused for length, so the format itself must be
        // what fails.
        QTest::newRow("not a library") << "text" << kStamp << "not a 64-bit shared object";
        QTest::newRow("empty") << "empty" << kStamp << "too short";
        QTest::newRow("missing") << "missing" << kStamp << "cannot be read";
    }

    void aModuleIsCheckedAsAFile()
    {
        QFETCH(QString, shape);
        QFETCH(QByteArray, stamp);
        QFETCH(QString, why);
        const QByteArray whole = moduleBytes();
        // Shows that the module was built and is big enough for the shortened shapes to be real
        // cuts.
        QVERIFY(whole.size() > 4096);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("module.so"));
        QByteArray bytes = whole;
        if (shape == QLatin1String("64"))
            bytes.truncate(64);
        else if (shape == QLatin1String("half"))
            bytes.truncate(whole.size() / 2);
        else if (shape == QLatin1String("less1"))
            bytes.chop(1);
        else if (shape == QLatin1String("text"))
            bytes = QByteArray(4096, 'x');
        else if (shape == QLatin1String("empty"))
            bytes.clear();
        else if (shape == QLatin1String("nobits"))
            bytes = withStampWithoutBytes(bytes);
        QVERIFY(!bytes.isEmpty() || shape == QLatin1String("empty"));
        // "qt" checks a real library in place, and "missing" writes nothing, so its path names no
        // file.
        if (shape == QLatin1String("qt")) {
            path = QLibraryInfo::location(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt5Core.so.5");
        } else if (shape != QLatin1String("missing")) {
            // The file closes at the end of this block, so all its bytes are written out before
            // the check reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        const QString found = ModuleFile::check(path, stamp);
        if (why.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(why), qPrintable(found));
    }

    // Every length the file could be cut to is refused, none faults.
    void noCutLengthPasses()
    {
        const QByteArray whole = moduleBytes();
        QVERIFY(!whole.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("module.so"));
        // Lengths run 0, 97, 194 and so on; as 97 is odd, the cuts also fall inside fields and not
        // just on their boundaries. The full size is left out, since a whole module must pass.
        for (int length = 0; length < whole.size(); length += 97) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(whole.left(length));
            // Closed before the check, which opens the path itself and would otherwise miss bytes
            // still in the buffer.
            file.close();
            QVERIFY2(!ModuleFile::check(path, kStamp).isEmpty(), qPrintable(QString::number(length)));
        }
    }
};

VK_TEST_MAIN(TestModuleFile)
#include "tst_modulefile.moc"
