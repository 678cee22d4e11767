#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// Runs this test program again for one row of a table, named by the environment variable, in a
// process of its own (an X server of its own, Qt's scale set before QApplication is made). The
// row passes when the process does, and is skipped when the process skipped.
inline void runRowProcess(const char* variable, int row, const QStringList& arguments = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QString::number(row));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForFinished(150000));
    const QByteArray output = child.readAll();
    if (output.contains("SKIP   :") && !output.contains("FAIL!"))
        QSKIP(output.constData());
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        qWarning().noquote() << output; // whole: a failure's message is cut short
    QVERIFY2(passed, "the row's process failed");
}
