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

// Starts the stand-ins (copies of sleep under the given names; "user:name" runs one as
// another user), runs the terminator and prints the names still running.
QStringList survivors(const QStringList& names)
{
    const QString folder = VkTest::homePath() + QStringLiteral("/bin");
    QDir().mkpath(folder);
    for (const QString& dir : { VkTest::homePath(), folder })
        QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    QString script = QStringLiteral("set -e\n");
    for (const QString& entry : names) {
        const QString name = entry.section(QLatin1Char(':'), -1);
        const QString user
            = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 0, 0) : QString();
        const QString path = folder + QLatin1Char('/') + name;
        QFile::remove(path);
        QFile::copy(QStringLiteral("/bin/sleep"), path);
        QFile::setPermissions(
            path, QFile::permissions(path) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        const QString prefix = user.isEmpty()
            ? QString()
            : QStringLiteral("setpriv --reuid=%1 --regid=%1 --clear-groups ").arg(user);
        script
            += QStringLiteral("%1'%2' 600 & echo \"$! %3\" >> \"$HOME/started\"\n").arg(prefix, path, name);
    }
    script += QStringLiteral("sleep 0.3\n'%1'\nsleep 0.3\n").arg(QStringLiteral(VK_TERMINATOR));
    script += QStringLiteral(
        "while read pid name; do state=$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null || echo X); "
        "[ \"$state\" != Z ] && [ \"$state\" != X ] && echo \"$name\"; done < \"$HOME/started\"; "
        "rm -f \"$HOME/started\"; true\n");
    QProcess run;
    run.start(QStringLiteral("unshare"),
        { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
            QStringLiteral("sh"), QStringLiteral("-c"), script });
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return { QStringLiteral("run failed: ") + QString::fromLocal8Bit(run.readAllStandardError()) };
    QStringList left
        = QString::fromLocal8Bit(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
            << QStringList { "65534:vokara", "vokara" } << QStringList { "vokara" };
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
