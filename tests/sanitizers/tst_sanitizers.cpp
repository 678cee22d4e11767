// The sanitizer build fails our faults and only our faults: each probe runs with the
// options and suppressions every test gets, its reports collected in a folder of its own.
#include "support/VkTest.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The inherited sanitizer options with every report sent under `folder`.
QProcessEnvironment probeEnvironment(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QRegularExpression logPath(QStringLiteral("(^|:)log_path=[^:]*"));
    for (const QString& name : { QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS") }) {
        QString options = environment.value(name);
        options.remove(logPath);
        environment.insert(name, options + QStringLiteral(":log_path=") + folder + QStringLiteral("/report"));
    }
    return environment;
}

QByteArray reports(const QString& folder)
{
    QByteArray text;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

} // namespace

class TestSanitizers : public QObject {
    Q_OBJECT
private slots:
    void probes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("report");
        // The Qt leaks listed in the suppressions are not reported.
        QTest::newRow("clean") << "clean" << QByteArray();
        QTest::newRow("leak") << "leak" << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
        // A block a library allocates while it loads is the library's.
        QTest::newRow("a library's load") << "library-load" << QByteArray();
        QTest::newRow("leak beside a library's load")
            << "leak-after-library-load" << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
        QTest::newRow("overflow") << "overflow"
                                  << QByteArray("ERROR: AddressSanitizer: heap-buffer-overflow");
        QTest::newRow("use after free")
            << "use-after-free" << QByteArray("ERROR: AddressSanitizer: heap-use-after-free");
        QTest::newRow("undefined") << "undefined" << QByteArray("runtime error: signed integer overflow");
    }
    void probes()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, report);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess probe;
        probe.setProcessEnvironment(probeEnvironment(folder.path()));
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(VK_SANITIZER_PROBE), { fault });
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray output = probe.readAll() + reports(folder.path());
        if (report.isEmpty()) {
            QVERIFY2(output.isEmpty(), output.constData());
            QCOMPARE(probe.exitCode(), 0);
        } else {
            QVERIFY2(output.contains(report), output.constData());
            QVERIFY(probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0);
        }
    }
};

VK_TEST_MAIN(TestSanitizers)
#include "tst_sanitizers.moc"
