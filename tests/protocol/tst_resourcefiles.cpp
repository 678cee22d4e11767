// Local resource paths built from server values, and the stored-resource cipher.
#include "core/CWQCommonFile.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The record of an enciphered resource of that plain content, its stored form written at stored.
CWQModelResourceInfo sealedRecord(const QString& resId, const QByteArray& plain, const QString& stored)
{
    CWQModelResourceInfo record;
    record.resourceId = resId;
    // The key follows from the id: "killed" gets "killed-key". A test that wants a mismatch only
    // has to replace cipherKey in a copy of the record.
    record.cipherKey = resId + QStringLiteral("-key");
    // The cipher keeps the length, so the plain size also holds for the stored file, and callers
    // compare the two.
    record.size = plain.size();
    record.fileSize = plain.size();
    // The digest is that of the plain content, not of the stored form.
    record.md5 = QString::fromLatin1(QCryptographicHash::hash(plain, QCryptographicHash::Md5).toHex());
    QFile file(stored);
    // A failed open is not reported here. The callers check the size of the stored file before
    // they rely on it.
    if (file.open(QIODevice::WriteOnly))
        file.write(CWQResourceFiles::applyStoredCipher(plain, record.cipherKey.toUtf8()));
    return record;
}

} // namespace

// Two subjects share the class. The path tests give resLocalPath, decFilePath and tempFilePath
// awkward ids and names and look only at the paths that come back. The cipher tests write real
// files in a temporary folder, run decipherInto over them and check what the folder holds
// afterwards.
class TestResourceFiles : public QObject {
    Q_OBJECT

private slots:
    // The paths under test start from the folders that the settings return, so the settings are
    // loaded before any slot runs.
    void initTestCase() { CWQSettingsGlobal::instance()->load(); }
    void pathsStayInside_data();
    void pathsStayInside();
    void downloadsAreNamed_data();
    void downloadsAreNamed();
    void storedCipher();
    void killedDecipherLeavesOneSideFile();
    void theUsersPartFileIsLeftAlone();
    void overlongNamesAreCut_data();
    void overlongNamesAreCut();
};

// Ids and names as a server might send them. Most rows bend one of the two and keep the other
// ordinary, so a failure points at the value to blame.
void TestResourceFiles::pathsStayInside_data()
{
    QTest::addColumn<QString>("resId");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("r1") << QStringLiteral("a.txt");
    // Joined as it stands, this id would lead two levels above the resource folder.
    QTest::newRow("climbing id") << QStringLiteral("../../x") << QStringLiteral("a.txt");
    QTest::newRow("climbing name") << QStringLiteral("r2") << QStringLiteral("../../../etc/passwd");
    QTest::newRow("dot dot name") << QStringLiteral("r3") << QStringLiteral("..");
    // The only row whose name ends in .exe, and so the one that gives the last check of
    // pathsStayInside something to find.
    QTest::newRow("backslashes") << QStringLiteral("..\\..\\r4") << QStringLiteral("..\\b.exe");
    // QDir::filePath returns an absolute path unchanged, so an id that starts with a slash would
    // drop the folder altogether if it were simply joined. The name is missing too, so the path
    // has to be built without one.
    QTest::newRow("no name") << QStringLiteral("/abs/id") << QString();
}

void TestResourceFiles::pathsStayInside()
{
    QFETCH(QString, resId);
    QFETCH(QString, fileName);
    const QString resFolder = CWQSettingsGlobal::instance()->getResPath();
    const QString decFolder = CWQSettingsGlobal::instance()->getDecPath();
    QVERIFY(CWQUtil::isInsideFolder(resFolder, CWQResourceFiles::tempFilePath(resId)));
    QVERIFY(CWQUtil::isInsideFolder(decFolder, CWQResourceFiles::decFilePath(resId, fileName)));
    CWQModelResourceInfo record;
    record.resourceId = resId;
    record.fileName = fileName;
    QVERIFY(CWQUtil::isInsideFolder(resFolder, CWQResourceFiles::resLocalPath(record, resFolder)));
    // The same id and name again, now as a voice clip: the ending must be .amr whatever the name
    // says, and the path must still stay in the folder.
    record.mimeType = QStringLiteral("audio/amr");
    const QString voice = CWQResourceFiles::resLocalPath(record, resFolder);
    QVERIFY(CWQUtil::isInsideFolder(resFolder, voice));
    QVERIFY(voice.endsWith(QLatin1String(".amr")));
    QVERIFY(!CWQResourceFiles::decFilePath(resId, fileName).endsWith(QLatin1String(".exe")));
}

// The expected name shows which source wins. Pictures and voice clips are named after the resource
// id, h1_96, plus an ending; documents keep the name they were sent with.
void TestResourceFiles::downloadsAreNamed_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("inResFolder");
    QTest::addColumn<QString>("name");
    // Every cropped head is uploaded under one name: its variants must not share a file.
    QTest::newRow("head variant") << "image/png"
                                  << "capturedPhoto.png" << true << "h1_96.png";
    // Without a folder a picture still goes to the resource folder, not to the documents.
    QTest::newRow("picture, no folder given") << "image/png"
                                              << "capturedPhoto.png" << false << "h1_96.png";
    QTest::newRow("document") << "application/pdf"
                              << "report.pdf" << false << "report.pdf";
    // The ending comes from the MIME type only when the name has none: "report" as application/pdf
    // becomes report.pdf, while report.pdf in the row above gains nothing.
    QTest::newRow("document without extension") << "application/pdf"
                                                << "report" << false << "report.pdf";
    // This type gives no ending to add, so the name stays bare.
    QTest::newRow("of no known kind") << "application/octet-stream"
                                      << "blob" << false << "blob";
    QTest::newRow("voice") << "voice"
                           << "clip" << true << "h1_96.amr";
}

void TestResourceFiles::downloadsAreNamed()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, fileName);
    QFETCH(bool, inResFolder);
    QFETCH(QString, name);
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    CWQModelResourceInfo record;
    record.resourceId = QStringLiteral("h1_96");
    record.mimeType = mimeType;
    record.fileName = fileName;
    const QString folder = inResFolder ? settings->getResPath() : QString();
    // A folder that is given wins. Without one, pictures go to the resource path and the rest to
    // the document path.
    const QString expectedFolder = inResFolder || mimeType.startsWith(QLatin1String("image"))
        ? settings->getResPath()
        : settings->getDocPath();
    QCOMPARE(CWQResourceFiles::resLocalPath(record, folder), QDir(expectedFolder).filePath(name));
    // Without an id there is no path, even for the documents, whose names do not use it. Callers
    // have to expect an empty string.
    record.resourceId.clear();
    QVERIFY(CWQResourceFiles::resLocalPath(record, folder).isEmpty());
}

// A decipherment killed halfway, again and again, leaves one side file beside its target, which the
// next run takes over: the folder ends with the plain file alone.
void TestResourceFiles::killedDecipherLeavesOneSideFile()
{
    QTemporaryDir dir;
    // Large enough that a decipherment takes a while, which gives the parent time to kill it
    // halfway.
    QByteArray plain(24 * 1048576, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all 2048-byte blocks equal. The i /
    // 997 term shifts them: byte 0 is 0 and byte 2048 is 2, so a block that lands in the wrong
    // place shows up in the final comparison.
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char((i * 7 + i / 997) & 0xff);
    const QString stored = dir.filePath(QStringLiteral("killed.enc"));
    const CWQModelResourceInfo record = sealedRecord(QStringLiteral("killed"), plain, stored);
    QVERIFY(QFileInfo(stored).size() == plain.size());
    // A folder apart from the stored file, so that the listings hold nothing but what decipherInto
    // puts there.
    QDir folder(dir.filePath(QStringLiteral("down")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString target = folder.filePath(QStringLiteral("report.txt"));
    // Side files begin with a dot, so QDir::Hidden is needed to see them.
    const auto sideFiles
        = [&] { return folder.entryList({ QStringLiteral(".vokara-*") }, QDir::Files | QDir::Hidden); };
    int kills = 0;
    // Only real interruptions count towards the three. A run that finishes first is repeated, and
    // the limit of 20 keeps a very fast machine from looping for ever.
    for (int attempt = 0; attempt < 20 && kills < 3; ++attempt) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // On a thread of its own, as the connections and the pool decipher.
            std::thread writer([&] { CWQResourceFiles::decipherInto(record, stored, target); });
            // The child waits for its writer and then leaves through _exit. Returning instead
            // would run the destructor of its copy of dir, which removes the folder under the
            // parent, and would go on with the tests a second time.
            writer.join();
            ::_exit(0);
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && !QFileInfo::exists(target)) {
            const QStringList sides = sideFiles();
            // A side file with bytes in it proves that writing has begun. A kill before that would
            // leave nothing of interest behind.
            if (!sides.isEmpty() && QFileInfo(folder.filePath(sides.first())).size() > 0)
                break;
            ::usleep(500);
        }
        ::kill(child, SIGKILL);
        // kill only sends the signal. The child has to be reaped before the folder is looked at,
        // or it might still be about to finish the target.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (QFileInfo::exists(target))
            QVERIFY(QFile::remove(target)); // finished before the kill: not a case
        else
            ++kills;
    }
    QCOMPARE(kills, 3);
    // Three killed runs and still one side file: each run must take over what the one before it
    // left instead of adding its own.
    QCOMPARE(sideFiles().size(), 1);
    QVERIFY(CWQResourceFiles::decipherInto(record, stored, target));
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("report.txt") }));
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QVERIFY(result.readAll() == plain);
}

// A file of the user's beside the target, named as a side file might be (a browser's partial
// download of the same file), is never emptied nor removed: not by a decipherment that succeeds,
// one that fails, nor the clearing of what a killed one left.
void TestResourceFiles::theUsersPartFileIsLeftAlone()
{
    QTemporaryDir dir;
    const QByteArray plain("plain content of the report");
    const QString stored = dir.filePath(QStringLiteral("beside.enc"));
    const CWQModelResourceInfo record = sealedRecord(QStringLiteral("beside"), plain, stored);
    QVERIFY(QFileInfo(stored).size() == plain.size());
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    const QByteArray users("the user's own half of report.txt");
    // Three likely names for a partial file, one of them hidden. None begins with .vokara-, the
    // prefix the side files carry.
    const QStringList names { QStringLiteral("report.txt.part"), QStringLiteral(".report.txt.part"),
        QStringLiteral("report.txt.vkpart") };
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(users) == users.size());
    }
    // The failing run comes first, while no target exists yet; the good run and the clearing
    // follow. The user's files are read back only at the end, so they have to survive all three.
    CWQModelResourceInfo wrongKey = record;
    wrongKey.cipherKey = QStringLiteral("another key");
    QVERIFY(!CWQResourceFiles::decipherInto(wrongKey, stored, target));
    QVERIFY(CWQResourceFiles::decipherInto(record, stored, target));
    CWQResourceFiles::clearSide(target);
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), plain);
    for (const QString& name : names) {
        // Opening the file shows that it was not removed, and its content that it was not emptied
        // or written over.
        QFile file(dir.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(file.readAll(), users);
    }
    // Three files of the user's, the stored form and the target make five. One more would be a
    // side file left behind; hidden files are counted so that it cannot be missed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size() + 2);
}

void TestResourceFiles::storedCipher()
{
    // RC4("Key") over "Plaintext" is the published vector; every 2048-byte block restarts it.
    const QByteArray vector = QByteArray::fromHex("bbf316e8d940af0ad3");
    QCOMPARE(CWQResourceFiles::applyStoredCipher("Plaintext", "Key"), vector);
    // The second "Plaintext" starts at offset 2048, the first byte of the second block. It
    // enciphers to the same nine bytes as the first only if the key stream starts afresh there.
    const QByteArray twoBlocks = QByteArray(2048, 'P').replace(0, 9, "Plaintext") + "Plaintext";
    const QByteArray sealed = CWQResourceFiles::applyStoredCipher(twoBlocks, "Key");
    QCOMPARE(sealed.left(9), vector);
    QCOMPARE(sealed.mid(2048), vector);
    // RC4 combines the data with its key stream by exclusive or, so the same call both enciphers
    // and deciphers.
    QCOMPARE(CWQResourceFiles::applyStoredCipher(sealed, "Key"), twoBlocks);

    // The device form agrees with the memory form, block by block (4097 bytes: 2048, 2048, 1).
    QByteArray plain(4097, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7);
    QBuffer in(&plain);
    QByteArray outBytes;
    QBuffer out(&outBytes);
    QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    QVERIFY(CWQResourceFiles::applyStoredCipher(&in, &out, plain.size(), "k"));
    QCOMPARE(outBytes, CWQResourceFiles::applyStoredCipher(plain, "k"));
    // Byte 4096 opens the third block, so it must come out as if it had been enciphered alone.
    QCOMPARE(outBytes.mid(4096), CWQResourceFiles::applyStoredCipher(plain.mid(4096), "k"));
    // A stored file shorter than its record fails; an empty key is refused.
    in.seek(0);
    // Asks for 4098 bytes of a device that holds 4097. The rewind matters: the earlier call left
    // the device at its end, and any size would fail from there.
    QVERIFY(!CWQResourceFiles::applyStoredCipher(&in, &out, plain.size() + 1, "k"));
    QVERIFY(CWQResourceFiles::applyStoredCipher(plain, QByteArray()).isEmpty());
}

// The limit is in bytes, so the rows differ in bytes per character: 304 bytes for the first, 120 *
// 3 + 5 = 365 for the second and 100 * 4 + 4 = 404 for the third.
void TestResourceFiles::overlongNamesAreCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ending");
    QTest::newRow("latin") << QString(300, QLatin1Char('a')) + QStringLiteral(".pdf") << ".pdf";
    QTest::newRow("three bytes a character")
        << QString(120, QChar(0x62a5)) + QStringLiteral(".docx") << ".docx";
    // Each character is four bytes in UTF-8 and two units in a QString, so a cut at the wrong unit
    // would split one in half.
    QTest::newRow("surrogate pairs")
        << QString::fromUtf8(QByteArray(100 * 4, '\0').replace(QByteArray(4, '\0'), "\xF0\x9F\x93\x84"))
            + QStringLiteral(".txt")
        << ".txt";
    // Everything after the dot is 300 characters long and cannot be kept whole as an ending. The
    // row asks only that the name is shortened and still ends in the letters it had.
    QTest::newRow("ending too long to be one")
        << QStringLiteral("a.") + QString(300, QLatin1Char('b')) << "bbbb";
}

// A name past what the file system takes would never be written: it is cut where the name
// ends, its ending kept, so the download still lands with its kind.
void TestResourceFiles::overlongNamesAreCut()
{
    QFETCH(QString, name);
    QFETCH(QString, ending);
    CWQModelResourceInfo record;
    record.resourceId = QStringLiteral("r-long");
    // A document type is needed here, since pictures and voice clips are named after the id and
    // would never use the long name. It also shows that .docx and .txt are not replaced by .pdf.
    record.mimeType = QStringLiteral("application/pdf");
    record.fileName = name;
    const QString path = CWQResourceFiles::resLocalPath(record, QString());
    const QString fileName = QFileInfo(path).fileName();
    // encodeName gives the bytes that go to disk, and these are what has to stay within 255.
    // Counting characters would let the second row through: it has 125 of them but needs 365
    // bytes.
    QVERIFY2(QFile::encodeName(fileName).size() <= 255, qPrintable(fileName));
    QVERIFY(fileName.endsWith(ending));
    // What stands before the ending must be the beginning of the original name, so the cut falls
    // at the end of the stem. Beside .docx at most 83 three-byte characters fit, 250 / 3.
    QVERIFY(name.startsWith(fileName.left(fileName.size() - ending.size()).left(100)));
    QVERIFY(!fileName.contains(QChar(QChar::ReplacementCharacter)));
    // The path of the deciphered copy is built by another function and has to keep to the same
    // limit and ending.
    const QString plain = CWQResourceFiles::decFilePath(record.resourceId, name);
    QVERIFY(QFile::encodeName(QFileInfo(plain).fileName()).size() <= 255);
    QVERIFY(plain.endsWith(ending));
    // A name that fits is left as it is.
    QCOMPARE(CWQCommon::fitFileName(QStringLiteral("report.pdf"), 20), QStringLiteral("report.pdf"));
}

VK_TEST_MAIN(TestResourceFiles)
#include "tst_resourcefiles.moc"
