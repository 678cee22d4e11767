// scripts/run as a developer starts it, in a build folder of its own whose cmake, local server
// and client are stand-ins: it builds only the two programs it runs, a run beside another on
// the same port stops with a sentence before touching any file of the first, and the client
// reaches the user's sound server from a runtime folder of its own.
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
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
    QString m_clientEnv;

    // scripts/run with the stand-ins first on the path, with `runtime` as the user's runtime
    // folder; its output and exit code.
    int run(quint16 port, QByteArray* output, const QString& runtime = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PULSE_SERVER"));
        if (runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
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
        // The client notes where it would look for the sound server.
        m_clientEnv = m_dir.filePath(QStringLiteral("client.env"));
        QVERIFY(writeScript(m_build + QStringLiteral("/app/vokara"),
            "printf '%s\\n' \"runtime=$XDG_RUNTIME_DIR\" \"sound=${PULSE_SERVER:-}\" > '"
                + m_clientEnv.toLocal8Bit() + "'\n"));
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

    // The client keeps a runtime folder of its own (its single-instance lock is there) and is
    // pointed at the sound server in the user's, where one listens; elsewhere at none.
    void theClientReachesTheUsersSoundServer_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("a sound server runs") << true;
        QTest::newRow("none runs") << false;
    }
    void theClientReachesTheUsersSoundServer()
    {
        QFETCH(bool, listening);
        QTemporaryDir runtime;
        QVERIFY(QDir(runtime.path()).mkpath(QStringLiteral("pulse")));
        const QString socket = runtime.filePath(QStringLiteral("pulse/native"));
        QLocalServer sound;
        if (listening)
            QVERIFY(sound.listen(socket));
        QFile::remove(m_clientEnv);
        QByteArray output;
        QCOMPARE(run(VkTest::freePort(), &output, runtime.path()), 0);
        const QList<QByteArray> seen = readAll(m_clientEnv).split('\n');
        QVERIFY2(seen.contains("runtime=" + m_build.toLocal8Bit() + "/run-home/run"),
            readAll(m_clientEnv).constData());
        QCOMPARE(seen.contains("sound=unix:" + socket.toLocal8Bit()), listening);
        QCOMPARE(seen.contains("sound="), !listening);
    }
};

VK_TEST_MAIN(TestRunScript)
#include "tst_runscript.moc"
