// Fails when window code runs a nested event loop: a box's, menu's or dialog's exec(), the
// static file, question and input dialogs, a QEventLoop or processEvents. A deleteLater queued
// meanwhile runs inside that loop and frees the frames the caller returns into; the helper in
// shell/widgets/CWQAsk opens each without one. Two loops stay, each with a comment above it:
// the application's own, and a drag's, whose caller re-checks through a QPointer.
#include "support/VkTest.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kHelper = QStringLiteral("shell/widgets/CWQAsk.cpp");

// The code of a line, without its comment and string contents.
QString codeOf(const QString& line)
{
    QString code;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            code += c;
        } else if (c == QLatin1Char('/') && line.mid(i, 2) == QLatin1String("//")) {
            break;
        } else {
            code += c;
        }
    }
    return code;
}

// The names a file gives to objects of these classes (variables, members, pointers).
QSet<QString> namesOf(const QStringList& lines, const QString& classes)
{
    const QRegularExpression declared(QStringLiteral("\\b(?:%1)\\s*[*&]?\\s*(\\w+)\\s*[({;=,)]|"
                                                     "(\\w+)\\s*=\\s*new\\s+(?:%1)\\b")
                                          .arg(classes));
    QSet<QString> names;
    for (const QString& line : lines) {
        auto matches = declared.globalMatch(codeOf(line));
        while (matches.hasNext()) {
            const auto match = matches.next();
            names.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
    }
    return names;
}

// Whether a comment stands on the line or on one of the two lines above it.
bool commented(const QStringList& lines, int index)
{
    for (int i = qMax(0, index - 2); i <= index; ++i) {
        if (lines.at(i).contains(QLatin1String("//")))
            return true;
    }
    return false;
}

// Every nested loop of one file, as "path:line: text".
QStringList loopsIn(const QString& root, const QString& relative)
{
    QFile file(root + relative);
    if (!file.open(QIODevice::ReadOnly))
        return { relative + QStringLiteral(": cannot be read") };
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QRegularExpression calls(QStringLiteral("QFileDialog::get|QMessageBox::(question|information|"
                                                  "warning|critical)|QInputDialog::get|\\bQEventLoop\\b|"
                                                  "\\bprocessEvents\\s*\\("));
    const QRegularExpression exec(QStringLiteral("(\\w+)?\\s*(\\.|->)?\\s*\\bexec\\s*\\("));
    const QSet<QString> drags = namesOf(lines, QStringLiteral("QDrag"));
    const QSet<QString> applications
        = namesOf(lines, QStringLiteral("QApplication|QGuiApplication|QCoreApplication|WQMyApplication"));
    QStringList found;
    bool inBlockComment = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (inBlockComment || trimmed.startsWith(QLatin1String("/*"))) {
            inBlockComment = !trimmed.contains(QLatin1String("*/"));
            continue;
        }
        const QString code = codeOf(lines.at(i));
        bool loop = calls.match(code).hasMatch();
        auto execs = exec.globalMatch(code);
        while (execs.hasNext()) {
            const QString receiver = execs.next().captured(1);
            const bool allowed
                = (drags.contains(receiver) || applications.contains(receiver)) && commented(lines, i);
            loop = loop || !allowed;
        }
        if (loop)
            found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(trimmed);
    }
    return found;
}

} // namespace

class TestNestedLoops : public QObject {
    Q_OBJECT
private slots:
    void windowCodeRunsNoNestedLoop_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char* folder : { "shell", "app", "chat", "contacts", "groups", "notices", "documents" })
            QTest::newRow(folder) << QString::fromLatin1(folder);
    }

    void windowCodeRunsNoNestedLoop()
    {
        QFETCH(QString, folder);
        const QString root = VkTest::sourcePath(QString());
        QDirIterator files(root + folder, { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
            QDirIterator::Subdirectories);
        QStringList loops;
        int scanned = 0;
        while (files.hasNext()) {
            const QString relative = files.next().mid(root.size());
            if (relative == kHelper)
                continue;
            ++scanned;
            loops << loopsIn(root, relative);
        }
        QVERIFY(scanned > 0);
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(QLatin1Char('\n'))));
    }

    // The scan itself: what it finds and what it lets pass.
    void theScanTellsLoopsFromTheirExceptions_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("loops");
        QTest::newRow("a box's exec") << "void f() {\n    box.exec();\n}\n" << 1;
        QTest::newRow("a menu's exec at a point") << "    menu->exec(QCursor::pos());\n" << 1;
        QTest::newRow("a static question")
            << "    if (QMessageBox::question(this, t, q) == QMessageBox::Yes)\n"
            << 1;
        QTest::newRow("a static file dialog") << "    QFileDialog::getSaveFileName(this);\n" << 1;
        QTest::newRow("an input dialog") << "    QInputDialog::getText(this, a, b);\n" << 1;
        QTest::newRow("an event loop") << "    QEventLoop loop;\n    loop.exec();\n" << 2;
        QTest::newRow("processEvents") << "    QCoreApplication::processEvents();\n" << 1;
        QTest::newRow("a comment or a text")
            << "// exec() and processEvents() are not used\n    s = \"exec()\";\n"
            << 0;
        QTest::newRow("a block comment") << "/* box.exec();\n   QEventLoop */\n" << 0;
        QTest::newRow("open and popup") << "    box->open();\n    menu->popup(at);\n" << 0;
        QTest::newRow("the application's loop, commented")
            << "    QApplication app(argc, argv);\n    // The application's own loop.\n    return "
               "app.exec();\n"
            << 0;
        QTest::newRow("the application's loop, uncommented")
            << "    QApplication app(argc, argv);\n\n\n    return app.exec();\n"
            << 1;
        QTest::newRow("a drag, commented")
            << "    auto* drag = new QDrag(this);\n    // Re-checked through the QPointer: the row may "
               "go.\n    drag->exec(Qt::CopyAction);\n"
            << 0;
        QTest::newRow("a drag, uncommented") << "    QDrag* drag = new QDrag(this);\n\n\n    drag->exec();\n"
                                             << 1;
    }

    void theScanTellsLoopsFromTheirExceptions()
    {
        QFETCH(QString, source);
        QFETCH(int, loops);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("case.cpp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source.toUtf8());
        file.close();
        const QStringList found = loopsIn(dir.path() + QLatin1Char('/'), QStringLiteral("case.cpp"));
        QVERIFY2(found.size() == loops, qPrintable(found.join(QLatin1Char('\n'))));
        for (const QString& loop : found)
            QVERIFY2(loop.startsWith(QLatin1String("case.cpp:")), qPrintable(loop));
    }
};

VK_TEST_MAIN(TestNestedLoops)
#include "tst_nestedloops.moc"
