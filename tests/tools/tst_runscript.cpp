// scripts/run as a developer starts it, in a build folder of its own whose cmake, local server
// and client are stand-ins: it builds only the two programs it runs, and a run beside another
// on the same port stops with a sentence before touching any file of the first.
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

bool writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/usr/bin/env bash\n" + body);
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRunScript : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_build;
    QString m_cmakeLog;

    // scripts/run with the stand-ins first on the path; its output and exit code.
    int run(quint16 port, QByteArray* output)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
            m_dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("VK_BUILD_DIR"), m_build);
        env.insert(QStringLiteral("VK_PORT"), QString::number(port));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"),
            { QString::fromLocal8Bit(qgetenv("VK_SOURCE_DIR")) + QStringLiteral("/scripts/run") });
        if (!process.waitForFinished(120000))
            process.kill();
        *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("VK_SOURCE_DIR"));
        QVERIFY(m_dir.isValid());
        m_build = m_dir.filePath(QStringLiteral("build"));
        m_cmakeLog = m_dir.filePath(QStringLiteral("cmake.log"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(m_build + QStringLiteral("/tools/localserver")));
        QVERIFY(QDir().mkpath(m_build + QStringLiteral("/app")));
        // A configured build: cmake only records what it is asked.
        QFile cache(m_build + QStringLiteral("/CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.close();
        QVERIFY(writeScript(m_dir.filePath(QStringLiteral("bin/cmake")),
            "echo \"$*\" >> '" + m_cmakeLog.toLocal8Bit() + "'\n"));
        // The server listens on its port until its standard input (the control pipe) ends.
        QVERIFY(writeScript(m_build + QStringLiteral("/tools/localserver/vokara-localserver"),
            "exec python3 -c 'import socket,sys\n"
            "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            "s.bind((\"127.0.0.1\", int(sys.argv[2]))); s.listen()\n"
            "sys.stdin.read()' \"$@\"\n"));
        QVERIFY(writeScript(m_build + QStringLiteral("/app/vokara"), "exit 0\n"));
    }

    // A port already taken stops the run with a sentence, before any build, and leaves the
    // first run's control pipe, its note and its home as they were.
    void aTakenPortStopsBeforeTouchingAnything()
    {
        QTcpServer first;
        QVERIFY(first.listen(QHostAddress::LocalHost));
        const quint16 port = first.serverPort();
        const QString home = m_build + QStringLiteral("/run-home");
        QVERIFY(QDir().mkpath(home));
        const QString control = home + QStringLiteral("/server-control");
        const QString note = m_build + QStringLiteral("/run-server-%1.control").arg(port);
        QVERIFY(writeScript(control, ""));
        QVERIFY(writeScript(note, ""));
        const QByteArray noteBefore = readAll(note);
        QFile::remove(m_cmakeLog);

        QByteArray output;
        QCOMPARE(run(port, &output), 1);
        QVERIFY2(output.contains("already in use"), output.constData());
        QVERIFY(!output.contains("cannot listen"));
        QVERIFY(QFile::exists(control));
        QCOMPARE(readAll(note), noteBefore);
        QVERIFY(!QFile::exists(home + QStringLiteral("/.local/share/vokara/dirSrv.ini")));
        QVERIFY(!QFile::exists(m_cmakeLog));
    }
    // Only the client and the local server are built; the tests wait for scripts/test.
    void buildsOnlyWhatItRuns()
    {
        QByteArray output;
        QCOMPARE(run(VkTest::freePort(), &output), 0);
        const QByteArray builds = readAll(m_cmakeLog);
        QVERIFY2(builds.contains("--build " + m_build.toLocal8Bit()), builds.constData());
        QVERIFY2(builds.contains("--target vokara --target vokara-localserver"), builds.constData());
    }
};

VK_TEST_MAIN(TestRunScript)
#include "tst_runscript.moc"
