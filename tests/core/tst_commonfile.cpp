/*
 * Exercises the file and picture helpers of CWQCommon: the kind and icon chosen for a MIME type,
 * the name a received file is shown and saved under, the check for files a desktop would run, file
 * sizes and two pixmap effects. Most tests are driven by tables: a slot ending in _data fills
 * rows, and the slot of the same name fetches them one at a time. The name tests belong together,
 * since shown name, saved name, icon and run check must agree on what the real ending is. File
 * tests work on real files in temporary directories, and pixmap tests read single pixels back.
 */
#include "core/CWQCommonFile.h"
#include "core/CWQGlobal.h"
#include "support/VkTest.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// Qt allows a QPixmap only while a GUI application object exists, so this must not be used to set
// up static data. A new QImage has undefined content until fill sets it.
QPixmap solidPixmap(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// Paints a red source with roundedPixmap into a transparent canvas.
QImage paintRounded(QSize source, QSize canvas, QRect target, bool centred)
{
    QImage image(canvas, QImage::Format_ARGB32);
    // Starting from full transparency, an alpha above 0 afterwards can only come from
    // roundedPixmap.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CWQCommon::roundedPixmap(solidPixmap(source.width(), source.height(), Qt::red), painter, target, centred);
    // Painting has to be finished before the image is handed back to the caller.
    painter.end();
    return image;
}

} // namespace

// The class has no members: the tests build their own data, so one can be run or changed without
// the others.
class TestCommonFile : public QObject {
    Q_OBJECT
private slots:
    // An empty kind stands for a type that is not known. The column names and types have to match
    // the QFETCH lines in the test slot.
    void fileKind_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("jpeg") << "image/jpeg"
                              << "jpeg";
        // "jpeg" and "jpg" stay two kinds, each named after its subtype, so code that compares
        // kinds has to allow for both.
        QTest::newRow("jpg") << "image/jpg"
                             << "jpg";
        QTest::newRow("gif") << "image/gif"
                             << "gif";
        QTest::newRow("png") << "image/png"
                             << "png";
        QTest::newRow("ms bmp") << "image/x-ms-bmp"
                                << "bmp";
        QTest::newRow("bmp") << "image/bmp"
                             << "bmp";
        // Matching is case-sensitive. This type and "Application/PDF" below get no kind, so
        // mixed-case input has to be lowered before the call.
        QTest::newRow("upper-case subtype") << "image/JPEG"
                                            << "";
        QTest::newRow("svg") << "image/svg+xml"
                             << "";
        QTest::newRow("image prefix only") << "image/"
                                           << "";
        // Documents, templates and macro-enabled forms fold into one kind per family: "doc", "xls"
        // or "ppt".
        QTest::newRow("msword") << "application/msword"
                                << "doc";
        QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << "doc";
        QTest::newRow("dotm") << "application/vnd.ms-word.template.macroEnabled.12"
                              << "doc";
        QTest::newRow("docm") << "application/vnd.ms-word.document.macroEnabled.12"
                              << "doc";
        QTest::newRow("dotx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.template"
                              << "doc";
        QTest::newRow("xls") << "application/vnd.ms-excel"
                             << "xls";
        QTest::newRow("xlsx") << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                              << "xls";
        QTest::newRow("xltx") << "application/vnd.openxmlformats-officedocument.spreadsheetml.template"
                              << "xls";
        QTest::newRow("xltm") << "application/vnd.ms-excel.template.macroEnabled.12"
                              << "xls";
        QTest::newRow("xlsm") << "application/vnd.ms-excel.sheet.macroEnabled.12"
                              << "xls";
        QTest::newRow("xlsb") << "application/vnd.ms-excel.sheet.binary.macroEnabled.12"
                              << "xls";
        QTest::newRow("xlam") << "application/vnd.ms-excel.addin.macroEnabled.12"
                              << "xls";
        QTest::newRow("ppt") << "application/vnd.ms-powerpoint"
                             << "ppt";
        QTest::newRow("pptx") << "application/vnd.openxmlformats-officedocument.presentationml.presentation"
                              << "ppt";
        QTest::newRow("potx") << "application/vnd.openxmlformats-officedocument.presentationml.template"
                              << "ppt";
        QTest::newRow("ppsx") << "application/vnd.openxmlformats-officedocument.presentationml.slideshow"
                              << "ppt";
        QTest::newRow("pptm") << "application/vnd.ms-powerpoint.presentation.macroEnabled.12"
                              << "ppt";
        QTest::newRow("potm") << "application/vnd.ms-powerpoint.template.macroEnabled.12"
                              << "ppt";
        QTest::newRow("ppam") << "application/vnd.ms-powerpoint.addin.macroEnabled.12"
                              << "ppt";
        QTest::newRow("ppsm") << "application/vnd.ms-powerpoint.slideshow.macroEnabled.12"
                              << "ppt";
        QTest::newRow("pdf") << "application/pdf"
                             << "pdf";
        QTest::newRow("pdf upper case") << "Application/PDF"
                                        << "";
        QTest::newRow("html") << "text/html"
                              << "html";
        QTest::newRow("htm") << "text/htm"
                             << "html";
        QTest::newRow("txt") << "text/plain"
                             << "txt";
        QTest::newRow("xml") << "text/xml"
                             << "xml";
        // The prefix "text/" is not enough for a kind; the subtype has to be a known one, as with
        // "image/svg+xml" above.
        QTest::newRow("other text") << "text/css"
                                    << "";
        // Here and for the video row the kind is the part before the slash, not the subtype. The
        // last row shows that the bare word "audio" is not taken for a type.
        QTest::newRow("amr") << "audio/amr"
                             << "audio";
        QTest::newRow("mp4") << "video/mp4"
                             << "video";
        QTest::newRow("js") << "application/x-javascript"
                            << "js";
        QTest::newRow("zip") << "application/zip"
                             << "zip";
        QTest::newRow("compress") << "application/x-compress"
                                  << "zip";
        QTest::newRow("compressed") << "application/x-compressed"
                                    << "zip";
        QTest::newRow("octet stream") << "application/octet-stream"
                                      << "";
        QTest::newRow("kind word itself") << "audio"
                                          << "";
    }
    void fileKind()
    {
        QFETCH(QString, mime);
        QFETCH(QString, kind);
        QCOMPARE(CWQCommon::getFileKind(mime), kind);
    }

    // Several kinds share a picture: xml uses the txt icon, bmp the png icon, and jpeg and jpg the
    // same one. Unknown and empty types get icon-senddocument.png, so they still have something to
    // draw.
    void fileIcon_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("icon");
        QTest::newRow("doc") << "application/msword"
                             << "icon_doc.png";
        QTest::newRow("pdf") << "application/pdf"
                             << "icon_pdf.png";
        QTest::newRow("xls") << "application/vnd.ms-excel"
                             << "icon_xls.png";
        QTest::newRow("ppt") << "application/vnd.ms-powerpoint"
                             << "icon_ppt.png";
        QTest::newRow("txt") << "text/plain"
                             << "icon_txt.png";
        QTest::newRow("xml") << "text/xml"
                             << "icon_txt.png";
        QTest::newRow("html") << "text/html"
                              << "icon_htm.png";
        QTest::newRow("png") << "image/png"
                             << "icon_png.png";
        QTest::newRow("bmp") << "image/bmp"
                             << "icon_png.png";
        QTest::newRow("jpeg") << "image/jpeg"
                              << "icon_jpg.png";
        QTest::newRow("jpg") << "image/jpg"
                             << "icon_jpg.png";
        QTest::newRow("gif") << "image/gif"
                             << "icon_gif.png";
        QTest::newRow("video") << "video/quicktime"
                               << "icon_mov.png";
        QTest::newRow("audio") << "audio/amr"
                               << "icon_audio.png";
        QTest::newRow("zip") << "application/zip"
                             << "icon_zip.png";
        QTest::newRow("js") << "application/x-javascript"
                            << "icon_js.png";
        QTest::newRow("unknown") << "application/octet-stream"
                                 << "icon-senddocument.png";
        QTest::newRow("empty") << ""
                               << "icon-senddocument.png";
    }
    void fileIcon()
    {
        QFETCH(QString, mime);
        QFETCH(QString, icon);
        const QString path = CWQCommon::getFileIconPath(mime);
        QCOMPARE(path, ":/images/" + icon);
        QCOMPARE(CWQCommon::getFileIconUrl(mime), "qrc:///images/" + icon);
        // Loading the picture catches an icon whose name is right but which is missing from the
        // compiled resources, since QImage is then null.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path + " is not compiled in"));
    }

    void imageMime_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("image");
        QTest::newRow("png") << "image/png" << true;
        // The bare word "image" counts as well as a full type, but the check is case-sensitive.
        QTest::newRow("word") << "image" << true;
        QTest::newRow("upper case") << "Image/png" << false;
        QTest::newRow("voice") << "voice" << false;
        QTest::newRow("empty") << "" << false;
    }
    void imageMime()
    {
        QFETCH(QString, type);
        QFETCH(bool, image);
        QCOMPARE(CWQCommon::isImageMime(type), image);
    }

    // Two rules are at work. Characters that could lead to another folder become underscores, and
    // an ending that would run gets .bak behind it, whatever its case. The old ending stays
    // readable: "SETUP.EXE" becomes "SETUP.EXE.bak".
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("exe") << "setup.exe"
                             << "setup.exe.bak";
        QTest::newRow("bat") << "run.bat"
                             << "run.bat.bak";
        QTest::newRow("dll") << "lib.dll"
                             << "lib.dll.bak";
        QTest::newRow("upper-case exe") << "SETUP.EXE"
                                        << "SETUP.EXE.bak";
        QTest::newRow("mixed-case dll") << "Lib.Dll"
                                        << "Lib.Dll.bak";
        // The leading dot is replaced, which leaves "_exe". That has no ending any more, so no
        // .bak is added.
        QTest::newRow("only the ending") << ".exe"
                                         << "_exe";
        QTest::newRow("cmd") << "run.cmd"
                             << "run.cmd.bak";
        // What a Linux desktop runs or hands to an interpreter.
        QTest::newRow("scr") << "a.scr"
                             << "a.scr.bak";
        QTest::newRow("js") << "a.JS"
                            << "a.JS.bak";
        QTest::newRow("sh") << "a.sh"
                            << "a.sh.bak";
        QTest::newRow("desktop") << "a.desktop"
                                 << "a.desktop.bak";
        // A right-to-left override shows "reportexe.pdf"; the name saved is what it is.
        QTest::newRow("override") << QString::fromUtf8("report\u202efdp.exe") << "reportfdp.exe.bak";
        QTest::newRow("isolates and marks")
            << QString::fromUtf8("a\u2067b\u2069\u200fc\u202bd.scr") << "abcd.scr.bak";
        // Only the last ending counts, and the next row shows that it needs a dot in front.
        QTest::newRow("exe inside") << "setup.exe.pdf"
                                    << "setup.exe.pdf";
        QTest::newRow("no dot") << "notexe"
                                << "notexe";
        QTest::newRow("chinese") << QString::fromUtf8("报告 2024.docx")
                                 << QString::fromUtf8("报告 2024.docx");
        // With the slashes replaced the name is ".._.._.bashrc"; replacing the two leading dots as
        // well gives "___.._.bashrc". Dots further in may stay, because without a separator they
        // lead nowhere.
        QTest::newRow("climbs up") << "../../.bashrc"
                                   << "___.._.bashrc";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "_etc_passwd";
        QTest::newRow("backslashes") << "..\\..\\start.exe"
                                     << "___.._start.exe.bak";
        // As underscores, this name and the next no longer stand for the parent and the current
        // folder.
        QTest::newRow("dot dot") << ".."
                                 << "__";
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("dots in a name") << "..notes"
                                        << "__notes";
        // Built from pieces because a QString made from a C literal ends at the first NUL. Left in
        // the name, the NUL would cut it to "a.txt" in a C interface, although its ending is .exe.
        QTest::newRow("nul") << QString("a.txt") + QChar(0) + ".exe"
                             << "a.txt_.exe.bak";
        // An empty name stays empty, so a caller that needs a name has to supply one.
        QTest::newRow("empty") << ""
                               << "";
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(CWQCommon::safeFileName(name), safe);
    }

    // A received name as the bubble shows it, as it is saved, and the icon it gets: invisible
    // characters and trailing dots or blanks fake no ending, and the icon follows the ending.
    void receivedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("icon");
        const QString pdf = QStringLiteral("qrc:///images/icon_pdf.png");
        // The fallback icon. Names with a runnable ending get it too, so a program does not appear
        // with the picture of a document.
        const QString none = QStringLiteral("qrc:///images/icon-senddocument.png");
        QTest::newRow("zero-width space after the ending")
            << QString::fromUtf8("report.pdf\u200b") << "report.pdf"
            << "report.pdf" << pdf;
        QTest::newRow("zero-width space hides a program") << QString::fromUtf8("run.sh\u200b") << "run.sh"
                                                          << "run.sh.bak" << none;
        // The dot has to go before the ending is judged. Otherwise nothing would follow the last
        // dot, "sh" would not be recognised and the .bak would be missing.
        QTest::newRow("trailing dot") << "run2.sh."
                                      << "run2.sh"
                                      << "run2.sh.bak" << none;
        QTest::newRow("trailing blank") << "run3.sh "
                                        << "run3.sh"
                                        << "run3.sh.bak" << none;
        // Dots and blanks are stripped from the end in any mix, until a character of another sort
        // is reached.
        QTest::newRow("dots and blanks") << "notes.pdf . . "
                                         << "notes.pdf"
                                         << "notes.pdf" << pdf;
        QTest::newRow("desktop entry behind a word joiner")
            << QString::fromUtf8("app.desktop\u2060") << "app.desktop"
            << "app.desktop.bak" << none;
        QTest::newRow("byte-order mark and soft hyphen")
            << QString::fromUtf8("\ufeffse\u00adtup.exe") << "setup.exe"
            << "setup.exe.bak" << none;
        // \U takes exactly eight hex digits, so the e after 000E0041 belongs to the name. Dropping
        // the tag character joins "ex" and "e" into a runnable ending.
        QTest::newRow("tag character") << QString::fromUtf8("a.ex\U000E0041e") << "a.exe"
                                       << "a.exe.bak" << none;
        QTest::newRow("override") << QString::fromUtf8("Q3\u202efdp.exe") << "Q3fdp.exe"
                                  << "Q3fdp.exe.bak" << none;
        // A line break turns into a blank and is not dropped, so the words on either side stay
        // apart. The next row shows that two blanks in a row are not merged.
        QTest::newRow("line break") << "a\nb.txt"
                                    << "a b.txt"
                                    << "a b.txt"
                                    << "qrc:///images/icon_txt.png";
        QTest::newRow("own blanks kept")
            << QString::fromUtf8("报告  2024.pdf") << QString::fromUtf8("报告  2024.pdf")
            << QString::fromUtf8("报告  2024.pdf") << pdf;
        // Stripping the trailing dots would leave nothing, so the shown name keeps them, while the
        // saved name turns each into an underscore.
        QTest::newRow("dots alone") << "..."
                                    << "..."
                                    << "___" << none;
        // Invisible characters that are no format characters, and dots that only look like one.
        QTest::newRow("variation selector before the ending")
            << QString::fromUtf8("report\ufe0f.pdf") << "report.pdf"
            << "report.pdf" << pdf;
        QTest::newRow("hangul filler hides a program") << QString::fromUtf8("go.sh\u3164") << "go.sh"
                                                       << "go.sh.bak" << none;
        QTest::newRow("grapheme joiner in the ending") << QString::fromUtf8("x.e\u034fxe") << "x.exe"
                                                       << "x.exe.bak" << none;
        // Shown unchanged, this name would seem to end in ".pdf" although it has no ending at all.
        // The lookalike therefore becomes an underscore, and the icon is the fallback.
        QTest::newRow("one dot leader") << QString::fromUtf8("report\u2024pdf") << "report_pdf"
                                        << "report_pdf" << none;
        QTest::newRow("fullwidth and small full stops")
            << QString::fromUtf8("a\uff0epdf\ufe52txt") << "a_pdf_txt"
            << "a_pdf_txt" << none;
        QTest::newRow("lookalike before the real ending")
            << QString::fromUtf8("report\u2024pdf.exe") << "report_pdf.exe"
            << "report_pdf.exe.bak" << none;
        // Both expected names are exactly kMaxShownNameChars long: kMaxShownNameChars -
        // kElidedTailChars - 1 characters, the ellipsis, then kElidedTailChars characters. The
        // tail includes the ending, 3 characters for ".sh" and 7 for ".sh.bak", so the room for
        // .bak is taken from the base. The row tests shortening only while the limit stays below
        // the 403 characters of the input.
        const QString longBase = QString(400, QLatin1Char('r'));
        QTest::newRow("long name keeps its ending")
            << longBase + QStringLiteral(".sh")
            << longBase.left(CWQGlobal::kMaxShownNameChars - CWQGlobal::kElidedTailChars - 1) + QChar(0x2026)
                + longBase.right(CWQGlobal::kElidedTailChars - 3) + QStringLiteral(".sh")
            << longBase.left(CWQGlobal::kMaxShownNameChars - CWQGlobal::kElidedTailChars - 1) + QChar(0x2026)
                + longBase.right(CWQGlobal::kElidedTailChars - 7) + QStringLiteral(".sh.bak")
            << none;
        // This character takes two QChars, a surrogate pair. A filter for invisible characters
        // must not drop either half.
        QTest::newRow("emoji stays") << QString::fromUtf8("\U0001F600.png")
                                     << QString::fromUtf8("\U0001F600.png")
                                     << QString::fromUtf8("\U0001F600.png") << "qrc:///images/icon_png.png";
    }
    // Puts one name through all three functions. Saving twice must be harmless: ".bak" is not a
    // runnable ending itself, so no second one is added, and a shortened name already fits the
    // limit.
    void receivedFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        QFETCH(QString, icon);
        QCOMPARE(CWQCommon::displayFileName(name), shown);
        QCOMPARE(CWQCommon::safeFileName(name), saved);
        QCOMPARE(CWQCommon::fileIconUrlOfName(name), icon);
        // Saving the saved name again changes nothing.
        QCOMPARE(CWQCommon::safeFileName(saved), saved);
    }

    // What a desktop would run when opened, by the name or, whatever the name, by the content.
    void runsWhenOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("runs");
        QTest::newRow("document") << "report.pdf" << QByteArray("%PDF-1.4\n") << false;
        // Begins with M but not with MZ, so one matching byte does not make a program.
        QTest::newRow("text") << "notes.txt" << QByteArray("Mozart\n") << false;
        // The length is given because the bytes contain NULs; without it QByteArray would stop
        // after the first three.
        QTest::newRow("PE behind a document's name") << "report.pdf" << QByteArray("MZ\x90\0\3\0", 6) << true;
        // The literal is split after \x7f because \x takes in as many hex digits as follow, and
        // the E of ELF is one.
        QTest::newRow("ELF without an ending") << "tool"
                                               << QByteArray("\x7f"
                                                             "ELF\2\1\1")
                                               << true;
        QTest::newRow("script behind a document's name")
            << "notes.pdf" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        // A byte-order mark, a comment and a blank line come before the group header here and must
        // not hide it.
        QTest::newRow("desktop entry behind a text's name")
            << "readme.txt" << QByteArray("\xef\xbb\xbf# a comment\n\n[Desktop Entry]\nExec=sh\n") << true;
        // An ordinary line comes first, so the file does not count as a desktop entry even though
        // the header follows.
        QTest::newRow("a group named like one further down")
            << "notes.txt" << QByteArray("notes\n[Desktop Entry]\n") << false;
        // Nothing in the content gives a program away, so the ending alone decides.
        QTest::newRow("runnable ending") << "run.sh" << QByteArray("echo\n") << true;
        QTest::newRow("runnable ending behind a zero-width space")
            << QString::fromUtf8("run.sh\u200b") << QByteArray("echo\n") << true;
        // The ending that safeFileName adds takes the name out of the runnable ones.
        QTest::newRow("saved with .bak") << "run.sh.bak" << QByteArray("echo\n") << false;
    }
    void runsWhenOpened()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, runs);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out what QFile has buffered. runsWhenOpened gets only the name, so it
        // could otherwise find the file still empty.
        file.close();
        QCOMPARE(CWQCommon::runsWhenOpened(file.fileName()), runs);
    }

    void fileSize()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("note.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1234, 'x'));
        file.close();

        bool exists = false;
        QString name;
        QCOMPARE(CWQCommon::getFileSize(path, &exists, &name), qint64(1234));
        QVERIFY(exists);
        QCOMPARE(name, QString("note.txt"));

        // For a symbolic link the size is that of the target, 1234 bytes, while the name is the
        // link's own.
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        QCOMPARE(CWQCommon::getFileSize(link, &exists, &name), qint64(1234));
        QVERIFY(exists);
        QCOMPARE(name, QString("link.txt"));

        // The outs are filled even for a missing file; a dangling link counts as missing.
        exists = true;
        // exists is true and name still holds "link.txt" before this call, so the checks below
        // prove that both were written.
        QCOMPARE(CWQCommon::getFileSize(dir.filePath("gone.pdf"), &exists, &name), qint64(0));
        QVERIFY(!exists);
        QCOMPARE(name, QString("gone.pdf"));
        const QString dangling = dir.filePath("dangling");
        QVERIFY(QFile::link(dir.filePath("nothing"), dangling));
        // The name pointer may be left out, and the last check leaves out both.
        QCOMPARE(CWQCommon::getFileSize(dangling, &exists), qint64(0));
        QVERIFY(!exists);
        QCOMPARE(CWQCommon::getFileSize(path), qint64(1234));
    }

    void formatFileSize_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0B";
        QTest::newRow("512") << quint64(512) << "512B";
        // Below 1024 the byte count is printed whole; from 1024 on there are two decimals.
        QTest::newRow("below 1 KB") << quint64(1023) << "1023B";
        QTest::newRow("1 KB") << quint64(1024) << "1.00KB";
        QTest::newRow("1.5 KB") << quint64(1536) << "1.50KB";
        // The unit is chosen from the byte count, before rounding: 1048575 / 1024 is just under
        // 1024, prints as 1024.00 and does not move up to 1.00MB.
        QTest::newRow("rounds after the range") << quint64(1048575) << "1024.00KB";
        QTest::newRow("1 MB") << quint64(1048576) << "1.00MB";
        QTest::newRow("100 MB") << quint64(104857600) << "100.00MB";
        QTest::newRow("1 GB") << quint64(1073741824) << "1.00GB";
        // GB is the largest unit, so five times 1024 GB stays 5120.00GB. The quint64 has to come
        // first: 1073741824 * 1024 on its own would overflow an int.
        QTest::newRow("beyond 32 bits") << quint64(5) * 1073741824 * 1024 << "5120.00GB";
    }
    void formatFileSize()
    {
        QFETCH(quint64, size);
        QFETCH(QString, text);
        QCOMPARE(CWQCommon::formatFileSize(size), text);
    }

    void grayPixmap_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("gray");
        QTest::newRow("red") << QColor(255, 0, 0) << 87;
        QTest::newRow("green") << QColor(0, 255, 0) << 127;
        QTest::newRow("blue") << QColor(0, 0, 255) << 39;
        QTest::newRow("white") << QColor(255, 255, 255) << 255;
        QTest::newRow("black") << QColor(0, 0, 0) << 0;
        // The weights are 11 for red, 16 for green and 5 for blue, out of 32, and the division
        // drops the remainder. This row gives 580 / 32 = 18, and pure red 2805 / 32 = 87. As the
        // weights add up to 32, white stays 255.
        QTest::newRow("mixed") << QColor(10, 20, 30) << (5 * 30 + 16 * 20 + 11 * 10) / 32;
    }
    void grayPixmap()
    {
        QFETCH(QColor, colour);
        QFETCH(int, gray);
        QPixmap pixmap = solidPixmap(3, 2, colour);
        CWQCommon::grayPixmap(pixmap);
        QCOMPARE(pixmap.size(), QSize(3, 2));
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Pixel (2, 1) is the last one of the 3 x 2 picture, so a loop that stops a row or column
        // early is caught.
        QCOMPARE(image.pixel(2, 1), qRgba(gray, gray, gray, 255));
    }

    void grayPixmapKeepsAlpha()
    {
        QImage source(2, 1, QImage::Format_ARGB32);
        source.setPixel(0, 0, qRgba(255, 0, 0, 0));
        source.setPixel(1, 0, qRgba(0, 255, 0, 255));
        QPixmap pixmap = QPixmap::fromImage(source);
        CWQCommon::grayPixmap(pixmap);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Only alpha is compared for the transparent pixel, because its colour can be lost when a
        // pixmap stores premultiplied values.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(image.pixel(1, 0), qRgba(127, 127, 127, 255));

        // A null pixmap has no pixels to convert and must stay null.
        QPixmap empty;
        CWQCommon::grayPixmap(empty);
        QVERIFY(empty.isNull());
    }

    void roundedPixmap_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QRect>("drawn"); // the rectangle the pixmap fills, before the 1-pixel clip
        // A square photo into 40 x 30: scaled to 60 x 60, drawn 30 x 30, 5 pixels in, at the top.
        QTest::newRow("centred square")
            << QSize(100, 100) << QRect(0, 0, 40, 30) << true << QRect(5, 0, 30, 30);
        // A wide photo into 40 x 40: drawn 40 x 20, at the left and 10 pixels down.
        QTest::newRow("centred wide")
            << QSize(200, 100) << QRect(4, 4, 40, 40) << true << QRect(4, 14, 40, 20);
        // Without centring, the square source covers the whole 40 x 30 target. As the source is
        // one plain colour, the row does not tell stretching from cropping.
        QTest::newRow("whole target")
            << QSize(100, 100) << QRect(2, 3, 40, 30) << false << QRect(2, 3, 40, 30);
    }
    void roundedPixmap()
    {
        QFETCH(QSize, source);
        QFETCH(QRect, target);
        QFETCH(bool, centred);
        QFETCH(QRect, drawn);
        // The targets end at pixel 44 at most, so the 50 x 50 canvas leaves a margin in which
        // stray paint would show.
        const QImage image = paintRounded(source, QSize(50, 50), target, centred);
        // The outer two pixels on each side are left out: the first is clipped, and the second may
        // be only partly covered at a smoothed edge. QRect(5, 0, 30, 30) becomes QRect(7, 2, 26,
        // 26). The corners of this smaller rectangle must still be pure red, which limits how far
        // the corners may be rounded.
        const QRect inside = drawn.adjusted(2, 2, -2, -2);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (inside.contains(x, y))
                    QVERIFY2(
                        pixel == qRgba(255, 0, 0, 255), qPrintable(QString("%1,%2 not red").arg(x).arg(y)));
                else if (!drawn.contains(x, y))
                    QVERIFY2(qAlpha(pixel) == 0, qPrintable(QString("%1,%2 painted").arg(x).arg(y)));
            }
        }
        // The clip lies one pixel inside the drawing rectangle.
        QCOMPARE(qAlpha(image.pixel(drawn.left(), drawn.center().y())), 0);
        // The middle of an edge is probed, because a corner could be transparent through the
        // rounding alone.
        QCOMPARE(qAlpha(image.pixel(drawn.center().x(), drawn.top())), 0);
    }
};

VK_TEST_MAIN(TestCommonFile)
#include "tst_commonfile.moc"
