// Fails when a library includes a header of one it does not link, so the folders keep the
// layers that the link lines make.
#include "support/VkTest.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

namespace {

// Reads the source tree as text and checks each library's #include lines against a hand-kept table
// of direct links. The table drives both general checks: one confirms that the listed folders
// exist and that their links name listed folders, the other expands a library's links to
// everything it can reach and reports includes that resolve outside that set. A path is tied to a
// library by its longest matching folder, so nested libraries are told apart from the ones around
// them. One further check holds the terminator folder to a stricter rule that does not use the
// table.
struct Library {
    // Relative to the source root and without a trailing slash. The same text serves as the prefix
    // of an include path, so both lookups add the slash themselves.
    QString folder;
    QStringList links; // our libraries it links directly, as its CMakeLists.txt says
};

// Every library of the tree; each listed folder must exist.
const QList<Library>& libraries()
{
    // Order does not matter, since lookups compare folder lengths. A library nested in another's
    // folder needs its own entry, or its files and headers count as the outer one's.
    static const QList<Library> list {
        { QStringLiteral("platform"), {} },
        { QStringLiteral("platform/desktop"), {} },
        { QStringLiteral("platform/sqlcipher"), {} },
        { QStringLiteral("core"), { QStringLiteral("platform") } },
        { QStringLiteral("records"), { QStringLiteral("core") } },
        { QStringLiteral("platform/pdf"), {} },
        { QStringLiteral("shell/widgets"),
            { QStringLiteral("records"), QStringLiteral("core"), QStringLiteral("platform"),
                QStringLiteral("platform/desktop") } },
        { QStringLiteral("protocol"), { QStringLiteral("records"), QStringLiteral("core") } },
        { QStringLiteral("store"),
            { QStringLiteral("records"), QStringLiteral("core"), QStringLiteral("platform/sqlcipher") } },
        { QStringLiteral("modules"), { QStringLiteral("store"), QStringLiteral("protocol") } },
        { QStringLiteral("shell"),
            { QStringLiteral("modules"), QStringLiteral("platform/desktop"),
                QStringLiteral("shell/widgets") } },
        { QStringLiteral("documents"),
            { QStringLiteral("shell"), QStringLiteral("modules"), QStringLiteral("store"),
                QStringLiteral("records"), QStringLiteral("core"), QStringLiteral("platform/pdf") } },
        { QStringLiteral("chat"),
            { QStringLiteral("documents"), QStringLiteral("shell"), QStringLiteral("modules"),
                QStringLiteral("store"), QStringLiteral("records"), QStringLiteral("core") } },
        { QStringLiteral("contacts"),
            { QStringLiteral("chat"), QStringLiteral("documents"), QStringLiteral("shell"),
                QStringLiteral("modules"), QStringLiteral("store"), QStringLiteral("records"),
                QStringLiteral("core") } },
        { QStringLiteral("groups"),
            { QStringLiteral("contacts"), QStringLiteral("documents"), QStringLiteral("chat"),
                QStringLiteral("shell"), QStringLiteral("modules"), QStringLiteral("store"),
                QStringLiteral("records"), QStringLiteral("core") } },
        { QStringLiteral("notices"),
            { QStringLiteral("groups"), QStringLiteral("contacts"), QStringLiteral("chat"),
                QStringLiteral("documents"), QStringLiteral("shell"), QStringLiteral("modules"),
                QStringLiteral("store"), QStringLiteral("records"), QStringLiteral("core") } },
        { QStringLiteral("documents/tab"),
            { QStringLiteral("contacts"), QStringLiteral("chat"), QStringLiteral("documents"),
                QStringLiteral("shell"), QStringLiteral("modules"), QStringLiteral("store"),
                QStringLiteral("records"), QStringLiteral("core") } },
        { QStringLiteral("terminator"), {} },
        { QStringLiteral("app"),
            { QStringLiteral("shell"), QStringLiteral("chat"), QStringLiteral("documents"),
                QStringLiteral("contacts"), QStringLiteral("groups"), QStringLiteral("notices"),
                QStringLiteral("documents/tab") } },
    };
    return list;
}

// The library a path (a source file or an include) belongs to: the longest listed folder.
QString libraryOf(const QString& path)
{
    QString best;
    for (const Library& library : libraries()) {
        // The added slash stops a folder from matching a longer name that merely begins with it.
        // For "shell/widgets/CWQAsk.h" both "shell" and "shell/widgets" match, and the longer
        // wins; a path under no listed folder gives an empty string.
        if (path.startsWith(library.folder + QLatin1Char('/')) && library.folder.size() > best.size())
            best = library.folder;
    }
    return best;
}

// A library and everything it links, directly or through another.
QSet<QString> reachable(const QString& folder)
{
    // Starts with the folder itself, so a library may include its own headers. From "records" the
    // walk adds "core", then "platform", and ends with those three.
    QSet<QString> seen { folder };
    QStringList open { folder };
    while (!open.isEmpty()) {
        const QString next = open.takeLast();
        for (const Library& library : libraries()) {
            if (library.folder != next)
                continue;
            for (const QString& linked : library.links) {
                // A library reached by several routes is queued once, which also ends the walk if
                // the links ever form a cycle.
                if (!seen.contains(linked)) {
                    seen.insert(linked);
                    open << linked;
                }
            }
        }
    }
    return seen;
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT
private slots:
    void everyListedLibraryExists()
    {
        for (const Library& library : libraries()) {
            QVERIFY2(
                QFileInfo(VkTest::sourcePath(library.folder + QStringLiteral("/CMakeLists.txt"))).isFile(),
                qPrintable(library.folder));
            // The slash is needed because libraryOf matches a folder only when a slash follows it.
            // A misspelt link resolves to an empty string or to an outer folder, and so differs
            // from itself.
            for (const QString& linked : library.links)
                QVERIFY2(libraryOf(linked + QLatin1Char('/')) == linked,
                    qPrintable(library.folder + " links " + linked));
        }
    }

    void noLibraryIncludesOneItDoesNotLink()
    {
        // Must end in a slash: folders are appended directly, and its length is cut off file paths
        // to make them relative.
        const QString root = VkTest::sourcePath(QString());
        // Captures the folder part with its closing slash: "shell/widgets/CWQAsk.h" gives
        // "shell/widgets/". A header named without a folder does not match, nor does one under a
        // capitalised folder such as <QtCore/QFile>.
        const QRegularExpression include(
            QStringLiteral("^\\s*#\\s*include\\s*[\"<]([a-z]+(/[a-z]+)*/)[^/]+[\">]"));
        QStringList violations;
        int scanned = 0;
        for (const Library& library : libraries()) {
            const QSet<QString> allowed = reachable(library.folder);
            QDirIterator files(root + library.folder, { QStringLiteral("*.h"), QStringLiteral("*.cpp") },
                QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                // The walk of "documents" also meets the files of "documents/tab". Judged by the
                // links of "documents", their includes of "contacts" would be reported although
                // "documents/tab" links it.
                const QString path = files.next();
                // A subfolder that is a library of its own is scanned as that one.
                if (libraryOf(path.mid(root.size())) != library.folder)
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++scanned;
                int line = 0;
                while (!file.atEnd()) {
                    ++line;
                    const auto match = include.match(QString::fromUtf8(file.readLine()));
                    if (!match.hasMatch())
                        continue;
                    const QString target = libraryOf(match.captured(1));
                    // An empty target is a folder outside the table, such as a system header's
                    // "sys/", and is let through. Violations are gathered so that one run shows
                    // them all.
                    if (!target.isEmpty() && !allowed.contains(target))
                        violations
                            << QStringLiteral("%1:%2 includes %3").arg(path).arg(line).arg(match.captured(1));
                }
            }
        }
        // Without this, a wrong root would find no files and the test would pass having checked
        // nothing.
        QVERIFY(scanned > 0);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    void terminatorStandsAlone()
    {
        if (!QFileInfo(VkTest::sourcePath(QStringLiteral("terminator"))).isDir())
            QSKIP("terminator/ has not arrived yet; list it with the libraries when it does");
        QDirIterator files(VkTest::sourcePath(QStringLiteral("terminator")),
            { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
        // Stricter than the table check: a quoted include from another lower-case folder fails
        // even if that folder is not listed. "terminator/X.h" and a plain "X.h" pass, and headers
        // in angle brackets are not examined.
        const QRegularExpression ours(QStringLiteral("^\\s*#\\s*include\\s*\"(?!terminator/)[a-z]+/"));
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            while (!file.atEnd())
                QVERIFY2(
                    !ours.match(QString::fromUtf8(file.readLine())).hasMatch(), qPrintable(file.fileName()));
        }
    }
};

VK_TEST_MAIN(TestLayering)
#include "tst_layering.moc"
