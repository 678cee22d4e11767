/*
 * Checks what a crash leaves on disk, by running small child programs that crash or exit as told
 * and then reading the folder they wrote to. The other tests call the code in this process: the
 * reading of memory figures, the binding of a dump library, the backup of the logs and the sending
 * of files left by a crash. Tests that write files use a temporary folder of their own, so none
 * depends on what another left.
 */
#include "support/VkTest.h"

#include "platform/desktop/CrashCapture.h"
#include "platform/desktop/ProcessMemory.h"
#include "shell/CWQCrashReport.h"

#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <csignal>

#include <sys/stat.h>

class TestCrashCapture : public QObject {
    Q_OBJECT

private slots:
    void crashLeavesTheRecordWithAStack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("segmentation fault") << "segv" << int(SIGSEGV);
        QTest::newRow("abort") << "abort" << int(SIGABRT);
        QTest::newRow("floating-point error") << "fpe" << int(SIGFPE);
        QTest::newRow("bus error of a file cut short") << "bus" << int(SIGBUS);
    }

    void crashLeavesTheRecordWithAStack()
    {
        QFETCH(QString, how);
        QFETCH(int, signalNumber);
        QTemporaryDir folder;
        // An older record is replaced, not appended to.
        writeFile(folder.filePath(QStringLiteral("vokara.log.bak.sav")), "OLD RECORD\n");

        QProcess child;
        // The handler under test, not the sanitizer's, takes the crash.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Added to the options already set, so a run with its own ASAN_OPTIONS keeps them in the
        // child.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":allow_user_segv_handler=1"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(VK_CRASH_CHILD), { folder.path(), how });
        QVERIFY(child.waitForFinished(30000));
        // On Unix QProcess reports a death by signal as CrashExit, with the signal's number as the
        // exit code. A handler that ended the child by an ordinary exit would fail here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The signal's default action followed the handler.
        QCOMPARE(child.exitCode(), signalNumber);

        const QString record = readFile(folder.filePath(QStringLiteral("vokara.log.bak.sav")));
        QVERIFY(!record.contains(QStringLiteral("OLD RECORD")));
        QVERIFY(record.startsWith(QStringLiteral("Debug: before the crash (0:)\n\n")));
        // The working set of a live process cannot be zero, so its first digit is 1 to 9; the
        // pagefile figure may be 0, as nothing need be swapped out.
        QVERIFY(record.contains(QRegularExpression(
            QStringLiteral("\r\nWorkingset memory: [1-9][0-9]* M\\.\r\nPagefile memory: [0-9]+ M\\.\r\n"))));
        const int stack = record.indexOf(QStringLiteral("\r\n\r\n Crash stack:\r\n"));
        QVERIFY(stack > 0);
        // Split at '\n', the text from `stack` on begins with two blank lines and the heading;
        // mid(3) drops these, so the first piece left is the innermost frame.
        const QStringList frames = record.mid(stack).split(QLatin1Char('\n')).mid(3);
        // Every frame starts with its address; the crashing thread's calls are named,
        // innermost first (the crashing function itself may be an unnamed cold part).
        QVERIFY(frames.size() > 3);
        // The record ends in "\n\n", which splits into two empty pieces after the last frame; they
        // are left out here.
        for (const QString& frame : frames.mid(0, frames.size() - 2))
            QVERIFY2(frame.startsWith(QStringLiteral("0x")), qPrintable(frame));
        const int outer = record.indexOf(
            QRegularExpression(QStringLiteral("\n0x[0-9a-f]+ vkCrashOuter\\+0x[0-9a-f]+\n")));
        const int main
            = record.indexOf(QRegularExpression(QStringLiteral("\n0x[0-9a-f]+ main\\+0x[0-9a-f]+\n")));
        // Callers come after what they call, so main has to stand below vkCrashOuter. A name that
        // is not found gives -1 and fails the same comparison.
        QVERIFY2(outer > stack && main > outer, qPrintable(record.mid(stack)));
        QVERIFY(record.endsWith(QStringLiteral("\n\n")));
        // The log itself is untouched.
        QCOMPARE(readFile(folder.filePath(QStringLiteral("vokara.log"))),
            QStringLiteral("Debug: before the crash (0:)\n\n"));
    }

    // Every entry traced before a crash or an exit is in the trace file, in order.
    void traceKeepsItsEntriesAtACrashAndAtExit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("crash") << "abort";
        QTest::newRow("exit") << "exit";
    }

    void traceKeepsItsEntriesAtACrashAndAtExit()
    {
        QFETCH(QString, how);
        QTemporaryDir folder;
        QProcess child;
        child.start(QStringLiteral(VK_TRACE_CRASH_CHILD), { folder.path(), how });
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(
            child.exitStatus(), how == QLatin1String("abort") ? QProcess::CrashExit : QProcess::NormalExit);
        QByteArray expected;
        // The child passes the bare text and the log puts a newline on both sides, so the file
        // begins "\nentry 0\n\nentry 1\n". The count must match the child's loop; comparing the
        // whole file catches lost, doubled and swapped entries alike.
        for (int i = 0; i < 5000; ++i)
            expected += "\nentry " + QByteArray::number(i) + "\n";
        QFile trace(folder.filePath(QStringLiteral("ptcl.log")));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QCOMPARE(trace.readAll(), expected);
    }

    void memoryFiguresFromTheStatusFile()
    {
        // The figures are in kB: 204800 / 1024 is 200 MB and 3072 / 1024 is 3 MB, which the shifts
        // by 20 below turn into bytes. The larger VmPeak is there to be passed over.
        const QByteArray status
            = "Name:\tvokara\nVmPeak:\t  999999 kB\nVmRSS:\t  204800 kB\nVmSwap:\t    3072 kB\n";
        const ProcessMemory::Counters counters
            = ProcessMemory::parseStatus(status.constData(), size_t(status.size()));
        QVERIFY(counters.valid);
        QCOMPARE(counters.workingSetBytes, quint64(200) << 20);
        QCOMPARE(counters.pagefileBytes, quint64(3) << 20);
        // A status text without the memory lines gives counters marked as not valid; 8 is the
        // length of the text.
        QVERIFY(!ProcessMemory::parseStatus("Name:\tx\n", 8).valid);
        QVERIFY(ProcessMemory::read().workingSetBytes > 0);
    }

    void dumpLibraryAbsentIsSilent()
    {
        QTemporaryDir data;
        QVERIFY(!CWQCrashReport::bindDumpLibrary(
            QDir::tempPath() + QStringLiteral("/no-such-folder"), data.path()));
        // This path does exist, but it is the crash child, a program and not a dump library;
        // binding it has to fail as quietly as the missing folder does.
        QVERIFY(!CrashCapture::bindDumpLibrary(
            QStringLiteral(VK_CRASH_CHILD), data.filePath(QStringLiteral("d")), nullptr));
    }

    void dumpCallbackBacksUpBothLogs()
    {
        QTemporaryDir data;
        writeFile(data.filePath(QStringLiteral("vokara.log")), "this run\n");
        writeFile(data.filePath(QStringLiteral("ptcl.log")), "trace\n");
        // A backup is already in place, so the new one has to replace it; its old text must be
        // gone below.
        writeFile(data.filePath(QStringLiteral("vokara.log.bak")), "an earlier run\n");
        // Under this mask a file created with the usual 0666 comes out as 0644, so the 0600
        // checked below has to be set by the backup itself.
        const mode_t mask = ::umask(022);
        // The stand-in library calls the callback as soon as it is bound.
        QVERIFY(CWQCrashReport::bindDumpLibrary(QStringLiteral(VK_DUMP_LIBRARY_DIR), data.path()));
        ::umask(mask);
        // The backups are the program's own files, private as the logs are, whatever the mask.
        for (const char* name : { "vokara.log.bak", "ptcl.log.bak" }) {
            struct stat info { };
            QCOMPARE(::stat(QFile::encodeName(data.filePath(QLatin1String(name))).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("vokara.dmp.seen"))));
        QCOMPARE(readFile(data.filePath(QStringLiteral("vokara.log.bak"))), QStringLiteral("this run\n"));
        QCOMPARE(readFile(data.filePath(QStringLiteral("ptcl.log.bak"))), QStringLiteral("trace\n"));
        // A second backup over the first works too, and names the files in the order the list
        // below has them.
        QCOMPARE(CWQCrashReport::backupLogs(data.path()),
            QStringList({ data.filePath(QStringLiteral("vokara.log.bak")),
                data.filePath(QStringLiteral("ptcl.log.bak")) }));
        // The crashing process sends nothing: it leaves the list for the next start.
        QCOMPARE(readFile(CWQCrashReport::leftUploadPath(data.path())),
            QStringList({ data.filePath(QStringLiteral("vokara.dmp")),
                            data.filePath(QStringLiteral("vokara.log.bak")),
                            data.filePath(QStringLiteral("ptcl.log.bak")) })
                    .join(QLatin1Char('\n'))
                + QLatin1Char('\n'));
    }

    // The next start sends what the crash left, once, off the GUI thread.
    void nextStartSendsWhatACrashLeft()
    {
        QTemporaryDir data;
        const QStringList files { data.filePath(QStringLiteral("vokara.dmp")),
            data.filePath(QStringLiteral("vokara.log.bak")) };
        writeFile(CWQCrashReport::leftUploadPath(data.path()), files.join(QLatin1Char('\n')).toUtf8() + '\n');
        // The upload runs on another thread, so what it records is guarded by a lock.
        QMutex lock;
        QList<QStringList> sent;
        QList<QThread*> threads;
        const auto upload = [&](const QStringList& list) {
            QMutexLocker locked(&lock);
            sent << list;
            threads << QThread::currentThread();
        };
        // The list must be gone by the time this returns, whether or not the upload has run yet;
        // that is why the second call finds nothing to send.
        CWQCrashReport::uploadLeftByCrash(data.path(), upload);
        QVERIFY(!QFile::exists(CWQCrashReport::leftUploadPath(data.path())));
        CWQCrashReport::uploadLeftByCrash(data.path(), upload);
        // Waits for the pool before `sent` and `threads` are read, and before these locals, which
        // the upload holds by reference, go out of scope.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(sent, QList<QStringList>({ files }));
        QVERIFY(threads.value(0) != QThread::currentThread());
    }

private:
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A file that cannot be opened reads as empty, so a missing record fails the comparison in the
    // calling test.
    static QString readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

VK_TEST_MAIN(TestCrashCapture)
#include "tst_crashcapture.moc"
