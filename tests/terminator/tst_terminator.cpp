// The terminator ends the client's and the launcher's processes by whole name, case ignored,
// and nothing else: not names with a prefix or suffix, not another user's process. Each run
// happens in a process namespace of its own, so the terminator sees only the stand-ins and
// never a client that something else on this machine runs.
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

// Runs a shell script as the first process of a process namespace of its own; its output lines.
QStringList runIsolated(const QString& script)
{
    QProcess run;
    run.start(QStringLiteral("unshare"),
        { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
            QStringLiteral("sh"), QStringLiteral("-c"), script });
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return { QStringLiteral("run failed: ") + QString::fromLocal8Bit(run.readAllStandardError()) };
    return QString::fromLocal8Bit(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A copy of a system program under another name, which the terminator sees as its executable.
QString standIn(const QString& program, const QString& name)
{
    const QString folder = VkTest::homePath() + QStringLiteral("/bin");
    QDir().mkpath(folder);
    for (const QString& dir : { VkTest::homePath(), folder })
        QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(program, path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    return path;
}

// How setpriv starts a stand-in of another user: both ids, only the real one, only the
// effective one.
QString asUser(const QString& who)
{
    if (who == QLatin1String("other"))
        return QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    if (who == QLatin1String("otherReal"))
        return QStringLiteral("setpriv --ruid=65534 ");
    if (who == QLatin1String("otherEffective"))
        return QStringLiteral("setpriv --euid=65534 ");
    return QString();
}

// Starts the stand-ins (copies of sleep under the given names; "who:name" runs one as another
// user, see asUser), runs the terminator and prints the names still running.
QStringList survivors(const QStringList& names)
{
    QString script = QStringLiteral("set -e\n");
    for (const QString& entry : names) {
        const QString name = entry.section(QLatin1Char(':'), -1);
        const QString who
            = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 0, 0) : QString();
        script += QStringLiteral("%1'%2' 600 & echo \"$! %3\" >> \"$HOME/started\"\n")
                      .arg(asUser(who), standIn(QStringLiteral("/bin/sleep"), name), name);
    }
    script += QStringLiteral("sleep 0.3\n'%1'\nsleep 0.3\n").arg(QStringLiteral(VK_TERMINATOR));
    script += QStringLiteral(
        "while read pid name; do state=$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null || echo X); "
        "[ \"$state\" != Z ] && [ \"$state\" != X ] && echo \"$name\"; done < \"$HOME/started\"; "
        "rm -f \"$HOME/started\"; true\n");
    QStringList left = runIsolated(script);
    left.sort();
    return left;
}

bool mayIsolate()
{
    return geteuid() == 0 && QFile::exists(QStringLiteral("/usr/bin/unshare"))
        && QFile::exists(QStringLiteral("/usr/bin/setpriv"));
}

} // namespace

class TestTerminator : public QObject {
    Q_OBJECT

private slots:
    void endsOnlyTheClientsAndLaunchers_data()
    {
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("whole names, case ignored") << QStringList { "vokara", "VOKARA", "PemtoIDEManger",
            "vokara-x", "myvokara" } << QStringList { "myvokara", "vokara-x" };
        QTest::newRow("another user's client")
            << QStringList { "other:vokara", "vokara" } << QStringList { "vokara" };
        // The user is the real one: what another user started stays, whatever its rights.
        QTest::newRow("another user's, with the user's rights") << QStringList { "otherReal:vokara",
            "otherEffective:PemtoIDEManger" } << QStringList { "vokara" };
        QTest::newRow("nothing to end") << QStringList { "sleeper" } << QStringList { "sleeper" };
    }
    void endsOnlyTheClientsAndLaunchers()
    {
        if (!mayIsolate())
            QSKIP("a process namespace of its own needs root, unshare and setpriv");
        QFETCH(QStringList, started);
        QFETCH(QStringList, left);
        QCOMPARE(survivors(started), left);
    }

    // A client that ends on the first signal leaves its pid free; a process that then gets
    // that pid is not the client, and the last round's SIGKILL passes it over. (The launcher
    // stand-in ignores SIGTERM, so the terminator goes through its whole grace.)
    void aReusedPidIsLeftAlone()
    {
        if (!mayIsolate())
            QSKIP("a process namespace of its own needs root, unshare and setpriv");
        // %1 the launcher, which ignores SIGTERM, %2 the client, which ends on it, %3 the
        // terminator, %4 the newcomer that gets the client's pid.
        const char* const steps
            = "'%1' -c 'trap \"\" TERM; sleep 600 & : > \"$HOME/ready-1\"; wait' & stubborn=$!\n"
              "'%2' -c 'trap \"exit 0\" TERM; sleep 600 & : > \"$HOME/ready-2\"; wait' & client=$!\n"
              "while [ ! -e \"$HOME/ready-1\" ] || [ ! -e \"$HOME/ready-2\" ]; do sleep 0.05; done\n"
              "rm -f \"$HOME/ready-1\" \"$HOME/ready-2\"\n"
              "'%3' & terminator=$!\n"
              "wait $client || true\n"
              // Some clock ticks after the client's start, on the client's pid.
              "sleep 0.05\n"
              "echo $((client - 1)) > /proc/sys/kernel/ns_last_pid\n"
              "'%4' 600 & other=$!\n"
              "[ \"$other\" = \"$client\" ] && echo 'pid taken over'\n"
              "wait $terminator\n"
              "alive() { state=$(cut -d' ' -f3 /proc/$1/stat 2>/dev/null || echo X); "
              "[ \"$state\" != Z ] && [ \"$state\" != X ]; }\n"
              "alive $other && echo 'newcomer running'\n"
              "alive $stubborn || echo 'launcher ended'\n"
              "true\n";
        const QString shell = QStringLiteral("/bin/sh");
        const QString script = QString::fromLatin1(steps).arg(
            standIn(shell, QStringLiteral("PemtoIDEManger")), standIn(shell, QStringLiteral("vokara")),
            QStringLiteral(VK_TERMINATOR), standIn(QStringLiteral("/bin/sleep"), QStringLiteral("newcomer")));
        QCOMPARE(runIsolated(script),
            (QStringList { QStringLiteral("pid taken over"), QStringLiteral("newcomer running"),
                QStringLiteral("launcher ended") }));
    }

    void writesNothingAndExitsZero()
    {
        if (!mayIsolate())
            QSKIP("a process namespace of its own needs root, unshare and setpriv");
        QProcess run;
        run.start(QStringLiteral("unshare"),
            { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                QStringLiteral(VK_TERMINATOR), QStringLiteral("ignored"), QStringLiteral("arguments") });
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.readAllStandardOutput(), QByteArray());
        QCOMPARE(run.readAllStandardError(), QByteArray());
    }
};

VK_TEST_MAIN(TestTerminator)
#include "tst_terminator.moc"
