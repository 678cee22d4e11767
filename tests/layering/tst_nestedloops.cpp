// Fails when window code runs a nested event loop: an exec() however it is reached (called,
// taken as a member pointer, invoked by name), the static file, question, about, colour, font
// and input dialogs, a progress dialog (a modal one runs events in setValue), a QEventLoop,
// processEvents, or sendPostedEvents (which carries out deleteLater calls where it runs). A
// deleteLater queued meanwhile runs inside that loop and frees the frames the caller returns
// into; the helper in shell/widgets/CWQAsk opens each window without one. Every file of the
// window folders is read, whatever its suffix. The few loops that stay are listed below by file
// and line, each with its reason; an entry that no longer matches a loop fails as well.
#include "support/VkTest.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Allowed {
    const char* file;
    int line;
    const char* reason;
};

const Allowed kAllowed[] = {
    { "shell/CWQStartup.cpp", 191, "after the application's loop ended: the windows the exit retired go" },
    { "shell/CWQStartup.cpp", 193, "after the application's loop ended: the controller goes" },
    { "shell/CWQStartup.cpp", 308, "the application's own loop, the one every window runs in" },
};

// The code of each line of a text: comments gone, line or block, and string and character
// contents blanked, except a string that names exec, which is how invokeMethod reaches it.
QStringList codeOf(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList code;
    bool inBlock = false;
    for (const QString& line : lines) {
        QString kept;
        for (int i = 0; i < line.size(); ++i) {
            if (inBlock) {
                if (line.mid(i, 2) == QLatin1String("*/")) {
                    inBlock = false;
                    ++i;
                    kept += QLatin1Char(' ');
                }
                continue;
            }
            const QChar c = line.at(i);
            if (line.mid(i, 2) == QLatin1String("//"))
                break;
            if (line.mid(i, 2) == QLatin1String("/*")) {
                inBlock = true;
                ++i;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                QString literal;
                int j = i + 1;
                for (; j < line.size() && line.at(j) != c; ++j) {
                    if (line.at(j) == QLatin1Char('\\'))
                        ++j;
                    literal += line.mid(j, 1);
                }
                static const QRegularExpression named(QStringLiteral("^\\s*exec\\s*(\\(.*\\))?\\s*$"));
                kept += c + (named.match(literal).hasMatch() ? QStringLiteral("exec") : QString()) + c;
                i = j;
                continue;
            }
            kept += c;
        }
        code << kept;
    }
    return code;
}

// Every nested loop of one file, as "path:line: text".
QStringList loopsIn(const QString& root, const QString& relative)
{
    QFile file(root + relative);
    if (!file.open(QIODevice::ReadOnly))
        return { relative + QStringLiteral(": cannot be read") };
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression loop(
        QStringLiteral("\\bexec\\b|\\bprocessEvents\\b|\\bsendPostedEvents\\b|\\bQEventLoop\\b|"
                       "\\bQProgressDialog\\b|\\b(QFileDialog|QInputDialog|QColorDialog|QFontDialog)::get|"
                       "\\bQMessageBox::(question|information|warning|critical|about|aboutQt)\\b"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList code = codeOf(text);
    QStringList found;
    for (int i = 0; i < code.size(); ++i)
        if (loop.match(code.at(i)).hasMatch())
            found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.at(i).trimmed());
    return found;
}

// Every nested loop of the files below a folder of `root`.
QStringList loopsUnder(const QString& root, const QString& folder)
{
    QDirIterator files(root + folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList loops;
    while (files.hasNext())
        loops << loopsIn(root, files.next().mid(root.size()));
    return loops;
}

QString placeOf(const Allowed& allowed)
{
    return QStringLiteral("%1:%2:").arg(QLatin1String(allowed.file)).arg(allowed.line);
}

// What the list does not allow, and the entries of the folder's files that match no loop.
QStringList unexplained(const QStringList& loops, const QString& folder)
{
    QStringList left;
    for (const QString& loop : loops) {
        bool allowed = false;
        for (const Allowed& entry : kAllowed)
            allowed = allowed || loop.startsWith(placeOf(entry) + QLatin1Char(' '));
        if (!allowed)
            left << loop;
    }
    for (const Allowed& entry : kAllowed) {
        if (!QString::fromLatin1(entry.file).startsWith(folder + QLatin1Char('/')))
            continue;
        bool matched = false;
        for (const QString& loop : loops)
            matched = matched || loop.startsWith(placeOf(entry) + QLatin1Char(' '));
        if (!matched)
            left << placeOf(entry)
                    + QStringLiteral(" allowed (%1), but no loop is there").arg(QLatin1String(entry.reason));
    }
    return left;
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
        QVERIFY(QDir(root + folder).exists());
        const QStringList left = unexplained(loopsUnder(root, folder), folder);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    }

    // The scan itself: what it finds, in a file of the given name.
    void theScanFindsEveryShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("loops");
        QTest::newRow("a box's exec") << "case.cpp"
                                      << "void f() {\n    box.exec();\n}\n"
                                      << 1;
        QTest::newRow("a menu's exec at a point") << "case.cpp"
                                                  << "    menu->exec(QCursor::pos());\n"
                                                  << 1;
        QTest::newRow("a dialog's exec by its class") << "case.cpp"
                                                      << "    dialog.QDialog::exec();\n"
                                                      << 1;
        QTest::newRow("after a block comment") << "case.cpp"
                                               << "    /* why */ box.exec();\n"
                                               << 1;
        QTest::newRow("after a block comment of several lines")
            << "case.cpp"
            << "    /* why,\n       at length */ box.exec();\n"
            << 1;
        QTest::newRow("invoked by name") << "case.cpp"
                                         << "    QMetaObject::invokeMethod(&box, \"exec\");\n"
                                         << 1;
        QTest::newRow("invoked by name, queued")
            << "case.cpp"
            << "    QMetaObject::invokeMethod(&box, \"exec\", Qt::QueuedConnection);\n"
            << 1;
        QTest::newRow("a member pointer") << "case.cpp"
                                          << "    auto run = &QDialog::exec;\n    (box.*run)();\n"
                                          << 1;
        QTest::newRow("std::invoke") << "case.cpp"
                                     << "    std::invoke(&QMenu::exec, menu, at, nullptr);\n"
                                     << 1;
        QTest::newRow("an old-style slot") << "case.cpp"
                                           << "    connect(b, SIGNAL(clicked()), &box, SLOT(exec()));\n"
                                           << 1;
        QTest::newRow("a static question")
            << "case.cpp"
            << "    if (QMessageBox::question(this, t, q) == QMessageBox::Yes)\n"
            << 1;
        QTest::newRow("about") << "case.cpp"
                               << "    QMessageBox::about(this, t, x);\n    QMessageBox::aboutQt(this);\n"
                               << 2;
        QTest::newRow("a static file dialog") << "case.cpp"
                                              << "    QFileDialog::getSaveFileName(this);\n"
                                              << 1;
        QTest::newRow("an input dialog") << "case.cpp"
                                         << "    QInputDialog::getText(this, a, b);\n"
                                         << 1;
        QTest::newRow("a colour dialog") << "case.cpp"
                                         << "    const QColor c = QColorDialog::getColor(Qt::red, this);\n"
                                         << 1;
        QTest::newRow("a font dialog") << "case.cpp"
                                       << "    QFontDialog::getFont(&ok, this);\n"
                                       << 1;
        QTest::newRow("a modal progress dialog") << "case.cpp"
                                                 << "    auto* progress = new QProgressDialog(this);\n    "
                                                    "progress->setWindowModality(Qt::WindowModal);\n"
                                                 << 1;
        QTest::newRow("an event loop") << "case.cpp"
                                       << "    QEventLoop loop;\n    loop.exec();\n"
                                       << 2;
        QTest::newRow("processEvents") << "case.cpp"
                                       << "    QCoreApplication::processEvents();\n"
                                       << 1;
        QTest::newRow("deferred deletes sent") << "case.cpp"
                                               << "    QCoreApplication::sendPostedEvents(nullptr, "
                                                  "QEvent::DeferredDelete);\n"
                                               << 1;
        QTest::newRow("a name a drag has elsewhere") << "case.cpp"
                                                     << "    auto* drag = new QDrag(this);\n}\nvoid g()\n{\n "
                                                        "   // Not a drag.\n    QDialog drag;\n    "
                                                        "drag.exec();\n"
                                                     << 1;
        QTest::newRow("the application's loop")
            << "case.cpp"
            << "    // The application's own loop.\n    return app.exec();\n"
            << 1;
        QTest::newRow("a header") << "case.h"
                                  << "    inline int run(QDialog& d) { return d.exec(); }\n"
                                  << 1;
        QTest::newRow("an inline file") << "case.ipp"
                                        << "    box.exec();\n"
                                        << 1;
        QTest::newRow("an Objective-C++ file") << "case.mm"
                                               << "    menu->exec(at);\n"
                                               << 1;
        QTest::newRow("a comment or a text")
            << "case.cpp"
            << "// exec() and processEvents() are not used\n    s = \"exec() ran\";\n    c = '\"';\n"
            << 0;
        QTest::newRow("a block comment") << "case.cpp"
                                         << "/* box.exec();\n   QEventLoop */\n"
                                         << 0;
        QTest::newRow("words that hold exec") << "case.cpp"
                                              << "    executeQuery();\n    m_exec = execPath;\n"
                                              << 0;
        QTest::newRow("open and popup") << "case.cpp"
                                        << "    box->open();\n    menu->popup(at);\n"
                                        << 0;
    }

    void theScanFindsEveryShape()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(int, loops);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shell/sub")));
        QFile file(dir.filePath(QStringLiteral("shell/sub/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source.toUtf8());
        file.close();
        const QStringList found = loopsUnder(dir.path() + QLatin1Char('/'), QStringLiteral("shell"));
        QVERIFY2(found.size() == loops, qPrintable(found.join(QLatin1Char('\n'))));
        for (const QString& loop : found)
            QVERIFY2(loop.startsWith(QStringLiteral("shell/sub/%1:").arg(name)), qPrintable(loop));
    }

    // The list allows a loop at its file and line only, and an entry whose loop has gone fails.
    void theExceptionsAreExact()
    {
        const Allowed& first = kAllowed[0];
        const QString file = QString::fromLatin1(first.file);
        const QString folder = file.section(QLatin1Char('/'), 0, 0);
        const QString at = QStringLiteral("%1:%2: app.exec();").arg(file).arg(first.line);
        const QString below = QStringLiteral("%1:%2: app.exec();").arg(file).arg(first.line + 1);
        const QString elsewhere = QStringLiteral("%1/Other.cpp:%2: app.exec();").arg(folder).arg(first.line);
        const QStringList left = unexplained({ at, below, elsewhere }, folder);
        QVERIFY(left.contains(below));
        QVERIFY(left.contains(elsewhere));
        QVERIFY(!left.contains(at));
        int entries = 0;
        for (const Allowed& entry : kAllowed)
            entries += QString::fromLatin1(entry.file).startsWith(folder + QLatin1Char('/')) ? 1 : 0;
        const QStringList stale = unexplained({}, folder);
        QCOMPARE(stale.size(), entries);
        for (const QString& entry : stale)
            QVERIFY2(entry.contains(QLatin1String("but no loop is there")), qPrintable(entry));
    }
};

VK_TEST_MAIN(TestNestedLoops)
#include "tst_nestedloops.moc"
