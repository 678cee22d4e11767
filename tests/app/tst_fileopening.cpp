// Opening a downloaded file with the program's wiring: when the desktop finds no program for
// it (no launcher at all, or a launcher that finds none) the user is told and offered the
// folder that holds it; a file a program takes asks nothing; a missing file is no file.
#include "app/CWQProgramWiring.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "support/FakeLauncher.h"
#include "support/LogWatch.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

class TestFileOpening : public QObject {
    Q_OBJECT

    QByteArray m_path;
    QTemporaryDir m_dir;
    QString m_file;
    // What the message box said, and whether it was answered with its OK.
    QString m_told;
    bool m_acceptBox = false;
    QTimer m_responder;

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQProgramWiring::install();
        m_path = qgetenv("PATH");
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("files"))));
        m_file = m_dir.filePath(QStringLiteral("files/季度报告.xyz"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a file of a kind no program on this computer knows");
        file.close();
        // Answers the box from inside its own loop.
        connect(&m_responder, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_told = box->messageLabel()->text();
            if (m_acceptBox)
                box->onBtnOKClicked();
            else
                box->onBtnCancelClicked();
        });
        m_responder.start(20);
    }

    void init() { m_told.clear(); }

    void cleanup() { qputenv("PATH", m_path); }

    void noProgramTakesTheFile_data()
    {
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<bool>("openFolder");
        QTest::newRow("no launcher at all") << false << false;
        QTest::newRow("the launcher finds no program") << true << true;
    }

    void noProgramTakesTheFile()
    {
        QFETCH(bool, launcher);
        QFETCH(bool, openFolder);
        QTemporaryDir bin;
        if (launcher)
            QVERIFY(!FakeLauncher::write(bin.path(), 3).isEmpty());
        // Nothing of the machine's own: neither xdg-open nor the file manager's D-Bus call.
        qputenv("PATH", QFile::encodeName(bin.path()));
        m_acceptBox = openFolder;
        QVERIFY(CWQUtil::openLocalFile(m_file));
        QVERIFY(VkTest::waitUntil([this] { return !m_told.isEmpty(); }));
        QVERIFY2(m_told.contains(QStringLiteral("季度报告.xyz")), qPrintable(m_told));
        if (!openFolder)
            return;
        const QString folder
            = QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()).toString(QUrl::FullyEncoded);
        QVERIFY2(VkTest::waitUntil([&] { return FakeLauncher::asked(bin.path()).contains(folder); }),
            qPrintable(FakeLauncher::asked(bin.path()).join(QLatin1Char(' '))));
    }

    void aProgramTakesTheFile()
    {
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 0).isEmpty());
        qputenv("PATH", QFile::encodeName(bin.path()));
        LogWatch log;
        QVERIFY(CWQUtil::openLocalFile(m_file));
        QVERIFY(log.waitFor({ QStringLiteral("openLocalFile:"), QStringLiteral("true") }));
        QCOMPARE(FakeLauncher::asked(bin.path()),
            QStringList { QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded) });
        QCoreApplication::processEvents();
        QVERIFY(m_told.isEmpty());
    }

    // Nothing on the desktop shows folders: the user is told where the file is, and the box
    // copies the path.
    void noFileManagerShowsTheFolder()
    {
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 3, 3).isEmpty());
        qputenv("PATH", QFile::encodeName(bin.path()));
        m_acceptBox = true;
        QGuiApplication::clipboard()->clear();
        CWQUtil::showInFolder(m_file);
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_file).absolutePath());
        QVERIFY(VkTest::waitUntil([this] { return !m_told.isEmpty(); }));
        QVERIFY2(m_told.contains(folder), qPrintable(m_told));
        QVERIFY(VkTest::waitUntil([&] { return QGuiApplication::clipboard()->text() == folder; }));
    }

    // A program, whatever its name says, never reaches the launcher: the user is told, by the
    // name it is shown under, and offered its folder.
    void aProgramIsNeverHandedToTheLauncher()
    {
        const QString program = m_dir.filePath(QString::fromUtf8("files/report.pdf\u200b"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho owned\n");
        file.close();
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 0).isEmpty());
        qputenv("PATH", QFile::encodeName(bin.path()));
        m_acceptBox = true;
        LogWatch log;
        QVERIFY(CWQUtil::openLocalFile(program));
        QVERIFY(VkTest::waitUntil([this] { return !m_told.isEmpty(); }));
        QVERIFY2(m_told.contains(QStringLiteral("\"report.pdf\" is a program")), qPrintable(m_told));
        const QString folder
            = QUrl::fromLocalFile(QFileInfo(program).absolutePath()).toString(QUrl::FullyEncoded);
        QVERIFY2(VkTest::waitUntil([&] { return FakeLauncher::asked(bin.path()).contains(folder); }),
            qPrintable(FakeLauncher::asked(bin.path()).join(QLatin1Char(' '))));
        QCOMPARE(FakeLauncher::asked(bin.path()), QStringList { folder });
        // The launcher's process ends with the test.
        QVERIFY(log.waitFor({ QStringLiteral("showInFolder:"), QStringLiteral("true") }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aMissingFileIsNoFile()
    {
        QVERIFY(!CWQUtil::openLocalFile(m_dir.filePath(QStringLiteral("files/gone.pdf"))));
    }
};

VK_TEST_MAIN(TestFileOpening)
#include "tst_fileopening.moc"
