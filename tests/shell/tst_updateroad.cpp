// The update road against the local server: the about page's check, the notice, the download
// with its progress, the signature check and the start of the installer; a changed installer is
// refused and never started. Also the feedback dialog's text reaching the server.
#include "SettingsTestSupport.h"
#include "SignedInPlatform.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "platform/UpdateSignature.h"
#include "protocol/MTDownloader.h"
#include "shell/CWQAboutDialog.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQDownloadUpdateDlg.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/CWQUpdateInstall.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "support/ClientEnd.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

// Drives the client's real dialogs by mouse clicks and checks what comes out at the far end: a
// file written by the started installer, or the feedback the server has stored. The cases share
// one signed-in client, one local server, the exit counter and the folder for the installer's
// mark, and they build on each other in the order they are declared. The accepted update raises
// the counter to 1, and the refused one then expects it still at 1. Both update cases reach the
// confirmation dialog through the same helper and differ in the variant the server offers.
class TestUpdateRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        LocalServerFixture::prepareClientSettings();
        g_uiScale = 1.0;
        // The feedback case expects this number back as the loginName the server receives.
        CWQSettingsGlobal::instance()->setLoginMobile(SignedInPlatform::kMobile);
        WidgetShots::applyStyle();
        CWQServiceStartup::install();
        m_server = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_server->start() && m_server->startWeb(), qPrintable(m_server->error()));
        QVERIFY(SignedInPlatform::start(*m_server));
        CWQDeamonWidget::instance();
        // Takes the place of leaving the program, which would end the test process; the count
        // shows whether an installer start got as far as the exit.
        CWQConfirmDownloadDlg::setExitRoutine([this] { ++m_exits; });
        // A started process inherits the environment, so this is set before any case can start the
        // installer. The path is the one the update cases look at for the mark.
        qputenv("VOKARA_INSTALLER_MARK", m_mark.filePath(QStringLiteral("installed")).toUtf8());
    }
    void cleanupTestCase()
    {
        // The builder goes first, while the server that the client talks to still exists.
        VkTest::destroyBuilder();
        m_server.reset();
    }

    void signatureCheckOfFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("setup.run"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\nexit 0\n");
        // Closing flushes the buffered bytes, so the check reads the whole script from disk.
        out.close();
        QString error;
        QVERIFY(!UpdateSignature::verifyFile(file, QByteArray(), CWQUpdateInstall::publicKeyPem(), &error));
        QCOMPARE(error, QStringLiteral("no signature"));
        // A signature is present and the key is readable here, so the refusal comes from the
        // signature not matching; only the result is compared, not the message.
        QVERIFY(!UpdateSignature::verifyFile(
            file, QByteArray(256, 'x'), CWQUpdateInstall::publicKeyPem(), &error));
        QVERIFY(!UpdateSignature::verifyFile(file, QByteArray(256, 'x'), "not a key", &error));
        QCOMPARE(error, QStringLiteral("the public key cannot be read"));
        // An installer outside the update folder is never started, however it is signed.
        QVERIFY(!CWQUpdateInstall::verifyAndStart(file, &error));
        QCOMPARE(error, QStringLiteral("the installer is not in the update folder"));
        // The key is a setting whose default is the built-in key.
        const QByteArray builtIn = CWQUpdateInstall::publicKeyPem();
        QVERIFY(builtIn.startsWith("-----BEGIN PUBLIC KEY-----"));
        CWQUpdateInstall::setPublicKeyPem("other");
        QCOMPARE(CWQUpdateInstall::publicKeyPem(), QByteArray("other"));
        // The key is shared by the whole process, and the download cases below verify against it.
        CWQUpdateInstall::setPublicKeyPem(builtIn);
    }

    void offeredUpdateIsDownloadedVerifiedAndStarted()
    {
        m_server->server()->updateOffer().setVariant(CWQLocalUpdateOffer::Good);
        CWQConfirmDownloadDlg* confirm = downloadThroughTheAboutPage(QStringLiteral("good"));
        QVERIFY(confirm);
        // The signature file must already lie at the path derived from the installer's, as the
        // click on OK leads straight to the check.
        QVERIFY(QFile::exists(CWQUpdateInstall::signaturePath(confirm->filePath)));
        QTest::mouseClick(confirm->m_btnOK, Qt::LeftButton);
        // No waiting is needed: the click is handled before mouseClick returns, and the exit
        // routine runs within it.
        QCOMPARE(m_exits, 1);
        // The installer is a shell script: its redirection makes the mark before the line is in it.
        const QString markPath = m_mark.filePath(QStringLiteral("installed"));
        const auto markText = [markPath] {
            QFile mark(markPath);
            return mark.open(QIODevice::ReadOnly) ? mark.readAll().trimmed() : QByteArray();
        };
        // The result is not tested here, so that after a timeout the comparison below reports the
        // text that was found.
        VkTest::waitUntil([&] { return markText() == "installed -UPDATE=yes"; });
        QCOMPARE(markText(), QByteArray("installed -UPDATE=yes"));
    }

    void changedInstallerIsRefusedAndFetchedAnew()
    {
        // The accepted update left its mark here; without the removal, the check below that
        // nothing was installed would fail on the old file.
        QFile::remove(m_mark.filePath(QStringLiteral("installed")));
        m_server->server()->updateOffer().setVariant(CWQLocalUpdateOffer::Bad);
        CWQConfirmDownloadDlg* confirm = downloadThroughTheAboutPage(QStringLiteral("bad"));
        QVERIFY(confirm);
        // Copied before the click, since the refusal starts a new download and this dialog is not
        // touched again.
        const QString file = confirm->filePath;
        QTest::mouseClick(confirm->m_btnOK, Qt::LeftButton);
        // Still the 1 from the accepted update, as the counter is not reset between cases: a
        // refusal must not leave the program.
        QCOMPARE(m_exits, 1);
        // The download starts again; the refused file is not kept.
        CWQDownloadUpdateDlg* download = CWQDownloadUpdateDlg::shared();
        QVERIFY(download->isVisible());
        QVERIFY(VkTest::waitUntil(
            [] { return SettingsTest::visibleWindow<CWQConfirmDownloadDlg>() != nullptr; }));
        QVERIFY(!QFile::exists(m_mark.filePath(QStringLiteral("installed"))));
        // Closed without OK, so the second copy is not put through the check as well.
        SettingsTest::visibleWindow<CWQConfirmDownloadDlg>()->close();
        // The file was in the update folder, so the refusal was not the one for a wrong folder.
        QVERIFY(file.startsWith(CWQSettingsGlobal::instance()->getUpdatePackagePath()));
    }

    void feedbackReachesTheServer()
    {
        QWidget mainWindow;
        CWQFeedBackWidget* dialog = CWQFeedBackWidget::openFor(&mainWindow);
        // The blanks in front and the line break at the end are there to be trimmed; the server
        // must get the text without them.
        dialog->textEdit->setPlainText(QStringLiteral("  The tray icon 闪烁 twice.\n"));
        // The dialog deletes itself after sending, so from here on only this guarded pointer may
        // be asked about it.
        QPointer<CWQFeedBackWidget> open = dialog;
        QTest::mouseClick(dialog->btnFeedBackSend, Qt::LeftButton);
        QVERIFY(SettingsTest::deleted(open));
        QVERIFY(VkTest::waitUntil([this] { return !m_server->server()->feedback().isEmpty(); }));
        const QVariantMap sent = m_server->server()->feedback().constLast().toMap();
        QCOMPARE(
            sent.value(QStringLiteral("content")).toString(), QStringLiteral("The tray icon 闪烁 twice."));
        QCOMPARE(sent.value(QStringLiteral("loginName")).toString(), SignedInPlatform::kMobile);
        // The server's acceptance reaches the user.
        QCOMPARE(SettingsTest::closeNextBox(), QStringLiteral("The feedback has been sent. Thank you!"));

        // A refusal that comes back later is shown, though the dialog has gone.
        CWQNotifyCenter::instance()->wqNotifyRefresh(CWQBuilder::instance()->getCurrentUPlatId(),
            WQNR::NOTIFY_REFRESH_SUBMITFEEDBACK, 60, QStringLiteral("The feedback is empty"));
        QCOMPARE(SettingsTest::closeNextBox(),
            QStringLiteral("The feedback could not be sent: The feedback is empty"));
    }

private:
    // Check update, the notice's "Update", the download to the end; the confirmation then open.
    CWQConfirmDownloadDlg* downloadThroughTheAboutPage(const QString& shot)
    {
        // The page ends with this function, while the confirmation returned is still used by the
        // caller. Failures come back as a null pointer because QVERIFY returns without a value and
        // cannot stand in a function that returns one.
        CWQAboutDialog page;
        QTest::mouseClick(page.btnUpdate, Qt::LeftButton);
        if (!VkTest::waitUntil([&page] { return page.updateInfoDlg != nullptr; }))
            return nullptr;
        CWQUpdateInfoWidget* notice = page.updateInfoDlg->updateInfoWidget;
        if (notice->lblVerNew->text() != QStringLiteral("New version found 9.9.0"))
            return nullptr;
        // Attached before the click that starts the download, so that no early progress signal is
        // missed.
        QSignalSpy progress(CWQDownloadUpdateDlg::sharedDownloader(), &MTDownloader::progressChanged);
        QTest::mouseClick(notice->btnUpdateInfoOK, Qt::LeftButton);
        CWQDownloadUpdateDlg* download = CWQDownloadUpdateDlg::shared();
        if (!download->isVisible())
            return nullptr;
        WidgetShots::save(download, QStringLiteral("download_") + shot);
        if (!VkTest::waitUntil(
                [] { return SettingsTest::visibleWindow<CWQConfirmDownloadDlg>() != nullptr; }, 10000))
            return nullptr;
        // A finished download has reported progress at least once, filled the bar to 100 and
        // hidden its dialog.
        if (progress.isEmpty() || download->progressBar->value() != 100 || download->isVisible())
            return nullptr;
        CWQConfirmDownloadDlg* confirm = SettingsTest::visibleWindow<CWQConfirmDownloadDlg>();
        if (!QTest::qWaitForWindowExposed(confirm))
            return nullptr;
        WidgetShots::save(confirm, QStringLiteral("confirm_") + shot);
        return confirm;
    }

    std::unique_ptr<LocalServerFixture> m_server;
    QTemporaryDir m_mark;
    int m_exits = 0;
};

VK_TEST_MAIN(TestUpdateRoad)
#include "tst_updateroad.moc"
