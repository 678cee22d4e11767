// The PDF viewer form: the download road with its progress, the deciphered copy, the open
// errors, the zoom box and the page box, over a stand-in resource module.
#include "DocumentsTestSupport.h"
#include "PdfFixtures.h"

#include "core/CWQNotifyCenter.h"
#include "documents/CWQDocumentResources.h"
#include "documents/pdf/CWQDocViewPdfFormWidget.h"
#include "documents/pdf/CWQPDFPackView.h"
#include "documents/pdf/CWQ_PDFView.h"
#include "shell/widgets/CWQLabel.h"

#include "support/VkTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>

namespace {

// Drives the viewer form against an in-memory resource module that answers from plain fields and
// records what the form asks of it. A test sets those fields, builds a form with form(), usually
// calls showPdf(), and then plays the transfer's part by sending notices through the notify center
// with notify(). The checks read the form's widgets and the recorded requests. One fake is
// installed for the whole run and reset before each test, so a field has to be set before the call
// or notice that makes the form look at it.
struct FakeResources : CWQDocumentResources {
    quint64 plat = 7;
    // One answer for all ids. Tests flip it just before the notice that reports the file as
    // arrived.
    bool onDisk = false;
    // Handed out as "status". In these tests 0 is a plain document opened from path, 1 is one
    // still to be deciphered, and -1 is one whose plain copy lies at decrypted.
    int encryption = 0;
    QString path;
    QString decrypted;
    // Requests in the order they came, as "verb id", so one comparison shows what was asked, in
    // which order, and that nothing was asked twice.
    QStringList calls;
    QStringList folders;

    quint64 currentPlatId() override { return plat; }
    void showInFolder(const QString& path) override { folders << path; }
    bool resFileExists(quint64, const QString&) override { return onDisk; }
    QVariantMap encryptionStatus(quint64, const QString&) override
    {
        return { { QStringLiteral("status"), encryption }, { QStringLiteral("decFilePath"), decrypted } };
    }
    QString realResPath(quint64, const QString&) override { return path; }
    // Only records the request. The outcome comes when the test sends a notice, which lets it look
    // at the form in between.
    void cryptResource(quint64, const QString& resId) override { calls << QStringLiteral("crypt ") + resId; }
    void getResource(quint64, const QString& resId, const QString&) override
    {
        calls << QStringLiteral("get ") + resId;
    }
    int openResFile(quint64, const QString&) override { return 1; }
    QString userCopy;
    // Calls back before it returns, so a click handler's whole effect can be checked on the next
    // line. The path is empty until a test sets userCopy.
    void findUserCopy(
        quint64, const QString&, const QObject*, std::function<void(const QString&)> found) override
    {
        found(userCopy);
    }
    void discardLocalCopy(quint64, const QString& resId) override
    {
        calls << QStringLiteral("discard ") + resId;
    }
};

// Sends one resource notice and then runs the pending events, so that a queued delivery also
// reaches the form before the caller's next check.
void notify(quint64 plat, const QString& resId, int status, const QVariantMap& map)
{
    CWQNotifyCenter::instance()->wqNotifyResource(plat, resId, status, map);
    QCoreApplication::processEvents();
}

// The sizes are qint64 because the tests report 3000000000 bytes, more than a 32-bit int holds.
QVariantMap sizes(qint64 current, qint64 total)
{
    return { { QStringLiteral("currSize"), current }, { QStringLiteral("totalSize"), total } };
}

} // namespace

class TestPdfForm : public QObject {
    Q_OBJECT

    QString m_folder;
    // Installed by address for the whole run, so it has to stay the same object. The forms are
    // locals of the tests and are gone before it is.
    FakeResources m_resources;

    // Builds a form that is ready but has not been told to show anything; the caller owns it. It
    // is shown because isVisible() is false for every child of a hidden window, and the size is
    // fixed so that a test can tell whether opening a document changed it.
    std::unique_ptr<CWQDocViewPdfFormWidget> form(const QString& resId)
    {
        auto widget = std::make_unique<CWQDocViewPdfFormWidget>();
        widget->resize(700, 500);
        widget->show();
        widget->setResId(resId);
        widget->setFileSize(QStringLiteral("1.2 MB"));
        widget->setFileName(QStringLiteral("季度报告 quarterly report.pdf"));
        widget->refreshDownloadButtons();
        return widget;
    }

private slots:
    void initTestCase()
    {
        DocTest::loadSettings();
        // Qt can queue a signal only when its argument types are registered, so this comes before
        // the first notice.
        CWQNotifyCenter::registerMetaTypes();
        m_folder = VkTest::homePath() + QStringLiteral("/forms");
        QDir().mkpath(m_folder);
        // Five pages: the tests below expect "/5" and go to page 3.
        PdfFixtures::writeDocument(m_folder + QStringLiteral("/doc.pdf"), 5);
        PdfFixtures::writeEncrypted(m_folder + QStringLiteral("/locked.pdf"));
        CWQDocumentResources::install(&m_resources);
    }
    // The installed pointer is cleared while the fake still exists, so nothing is left pointing at
    // a destroyed member.
    void cleanupTestCase() { CWQDocumentResources::install(nullptr); }
    // Qt Test runs this before each test function and each data row. Assigning a fresh value
    // resets the fields but keeps the address, so the installation stays valid.
    void init() { m_resources = FakeResources(); }

    // The viewer's header names the file as it is: a right-to-left override cannot make a
    // program read as a document.
    void theHeaderShowsTheRealExtension()
    {
        auto widget = form(QStringLiteral("res-doc"));
        // U+202E turns the drawing direction: shown as it is, this name would look like
        // "reportexe.pdf". The label must hold the text without that character.
        widget->setFileName(QString::fromUtf8("report\u202efdp.exe"));
        QCOMPARE(widget->form()->name->text(), QStringLiteral("reportfdp.exe"));
    }

    void downloadsThenShowsInFitWidth()
    {
        auto widget = form(QStringLiteral("res-doc"));
        QCOMPARE(widget->downloadState(), 0);
        QVERIFY(widget->form()->btnDownload->isVisible());
        widget->showPdf(true);
        QCOMPARE(m_resources.calls, QStringList { "get res-doc" });
        QVERIFY(widget->form()->pageCount->text().isEmpty());
        // Neither a notice for another id nor one for another plat may count. Both say 10 of 10,
        // so a form that failed to filter them would take its download for finished.
        notify(m_resources.plat, QStringLiteral("res-other"), 0, sizes(10, 10));
        notify(m_resources.plat + 1, QStringLiteral("res-doc"), 0, sizes(10, 10));
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(0, 3000000000LL)); // a first report
        QVERIFY(!widget->pdfView() || widget->pdfView()->getPageCount() == 0);
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(1500000000LL, 3000000000LL));
        // Half the bytes must be half the bar, whatever maximum the form chose. QProgressBar
        // counts in int, so 3000000000 cannot be its maximum as it stands.
        QCOMPARE(
            widget->form()->docViewProgressBar->value() * 2, widget->form()->docViewProgressBar->maximum());
        // The file has to be in place first, because the form opens it while handling the notice
        // whose two sizes are equal.
        m_resources.onDisk = true;
        m_resources.path = m_folder + QStringLiteral("/doc.pdf");
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(3000000000LL, 3000000000LL));
        QVERIFY(widget->pdfView());
        QCOMPARE(widget->pdfView()->getPageCount(), 5);
        QCOMPARE(widget->form()->pageCount->text(), QStringLiteral("/5"));
        QCOMPARE(widget->form()->goPage->text(), QStringLiteral("1"));
        // -1 is the zoom code for fit width.
        QCOMPARE(widget->pdfView()->pdfView()->zoomCode(), -1);
        QCOMPARE(widget->size(), QSize(700, 500));
        CWQ_PDFView* pdf = widget->pdfView()->pdfView();
        QVERIFY(VkTest::waitUntil(
            [&] {
                // Repainting on each poll keeps the render going without waiting for the window
                // system to ask for a paint.
                widget->pdfView()->viewport()->repaint();
                return pdf->unfinishedJobs() == 0 && !pdf->viewBitmap().isNull();
            },
            60000));
        QVERIFY(DocTest::shot(widget.get(), QStringLiteral("pdfform")));
        // The form stopped listening: a late notice opens nothing again.
        CWQPDFPackView* shown = widget->pdfView();
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(3000000000LL, 3000000000LL));
        // Comparing the pointer would reveal a second opening that built a new view, even if it
        // showed the same pages.
        QCOMPARE(widget->pdfView(), shown);
        QVERIFY(widget->form()->btnOpen->isVisible());
    }

    void failedDownloadCanBeTriedAgain()
    {
        auto widget = form(QStringLiteral("res-doc"));
        widget->showPdf(true);
        // A negative status without "reqKeep" is final, so the error text appears.
        notify(m_resources.plat, QStringLiteral("res-doc"), -3, sizes(0, 0));
        QVERIFY(widget->form()->txtDownloadError->isVisible());
        QCOMPARE(widget->form()->txtDownloadError->text(), QStringLiteral("Download failed"));
        m_resources.onDisk = true;
        m_resources.path = m_folder + QStringLiteral("/doc.pdf");
        widget->refreshDownloadButtons();
        // The file is on disk by now, so the second try opens it within this call and no notice is
        // needed before the page count is checked.
        widget->showPdf(true);
        QVERIFY(!widget->form()->txtDownloadError->isVisible());
        QCOMPARE(widget->pdfView()->getPageCount(), 5);
    }

    // A failed run that the transfer tries again is no failure of the download: the form waits
    // for the run that succeeds and shows the document.
    void aFailedRunTheTransferRetriesIsWaitedFor()
    {
        auto widget = form(QStringLiteral("res-doc"));
        widget->showPdf(true);
        QVariantMap retried = sizes(0, 0);
        // This flag is the only difference from the failure in the test above: with it the same
        // status -3 leaves the form waiting.
        retried.insert(QStringLiteral("reqKeep"), true);
        notify(m_resources.plat, QStringLiteral("res-doc"), -3, retried);
        QVERIFY(!widget->form()->txtDownloadError->isVisible());
        m_resources.onDisk = true;
        m_resources.path = m_folder + QStringLiteral("/doc.pdf");
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(3000, 3000));
        QVERIFY(widget->pdfView());
        QCOMPARE(widget->pdfView()->getPageCount(), 5);
        // Still a single request: the repetition belongs to the transfer, and the form must not
        // ask a second time by itself.
        QCOMPARE(m_resources.calls, QStringList { "get res-doc" });
    }

    void openErrorsAreShown()
    {
        m_resources.onDisk = true;
        m_resources.path = m_folder + QStringLiteral("/locked.pdf");
        auto widget = form(QStringLiteral("res-locked"));
        widget->showPdf(true);
        QCOMPARE(widget->form()->txtDownloadError->text(), QStringLiteral("The file has a password"));
        QVERIFY(widget->form()->txtDownloadError->isVisible());
        QVERIFY(!widget->pdfView());
        // No zoom or page is claimed without a document.
        QVERIFY(widget->form()->cmbZoom->currentText().isEmpty());
        QVERIFY(widget->form()->goPage->text().isEmpty());
        QVERIFY(widget->form()->pageCount->text().isEmpty());

        // In the user's language.
        QTranslator chinese;
        QVERIFY(chinese.load(qEnvironmentVariable("VK_BINARY_DIR") + "/tests/documents/documents_cn.qm"));
        // The translator is installed only around the second form. The error text is looked up
        // when it is shown, so the label still holds the Chinese text after the translator is
        // removed.
        QCoreApplication::installTranslator(&chinese);
        auto shown = form(QStringLiteral("res-locked"));
        shown->showPdf(true);
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(shown->form()->txtDownloadError->text(), QString::fromUtf8("该文件有密码保护"));
    }

    void showsTheDecipheredCopyOnceItIsMade()
    {
        m_resources.onDisk = true;
        m_resources.encryption = 1;
        auto widget = form(QStringLiteral("res-enc"));
        widget->showPdf(true);
        // Status 1 makes the form ask for decipherment instead of opening anything. Waiting for it
        // is not an error, so the error text stays hidden.
        QCOMPARE(m_resources.calls, QStringList { "crypt res-enc" });
        QVERIFY(!widget->form()->txtDownloadError->isVisible());
        // Status and path change before the notice, so what the module answers agrees with what
        // the notice says.
        m_resources.encryption = -1;
        m_resources.decrypted = m_folder + QStringLiteral("/doc.pdf");
        notify(m_resources.plat, QStringLiteral("res-enc"), 0,
            { { QStringLiteral("decFilePath"), m_resources.decrypted } });
        QVERIFY(widget->pdfView());
        QCOMPARE(widget->pdfView()->getPageCount(), 5);
    }

    // A decipherment that fails drops the local copy and fetches the document once more; failing
    // again it says so instead of leaving the view empty. The folder shown is the one of the
    // plain copy the user can open, never the program's working copy nor an empty path's.
    void failedDeciphermentFetchesOnceThenIsShown()
    {
        m_resources.onDisk = true;
        m_resources.encryption = 1;
        auto widget = form(QStringLiteral("res-enc"));
        widget->showPdf(true);
        QCOMPARE(m_resources.calls, QStringList { "crypt res-enc" });
        // The first failure: the form drops the copy, asks for the file again and shows no error
        // yet.
        notify(m_resources.plat, QStringLiteral("res-enc"), -1, QVariantMap());
        QCOMPARE(m_resources.calls, (QStringList { "crypt res-enc", "discard res-enc", "get res-enc" }));
        QVERIFY(!widget->form()->txtDownloadError->isVisible());
        // The new download is complete at 10 of 10, but the status is still 1, so the form asks
        // for decipherment a second time.
        notify(m_resources.plat, QStringLiteral("res-enc"), 0,
            { { QStringLiteral("localPath"), m_folder + QStringLiteral("/doc.pdf") },
                { QStringLiteral("currSize"), 10 }, { QStringLiteral("totalSize"), 10 } });
        QCOMPARE(m_resources.calls.mid(3), QStringList { "crypt res-enc" });
        // The second failure ends it. The list stays at four entries, crypt, discard, get, crypt;
        // without the limit of one new fetch, a file that never deciphers would be downloaded over
        // and over.
        notify(m_resources.plat, QStringLiteral("res-enc"), -1, QVariantMap());
        QVERIFY(widget->form()->txtDownloadError->isVisible());
        QCOMPARE(widget->form()->txtDownloadError->text(), QStringLiteral("The file could not be opened"));
        QCOMPARE(m_resources.calls.size(), 4);

        QVERIFY(widget->form()->btnOpen->isVisible());
        // userCopy is still empty here, so the click must not open any folder.
        widget->form()->btnOpen->click();
        QVERIFY(m_resources.folders.isEmpty());
        m_resources.userCopy = m_folder + QStringLiteral("/doc.pdf");
        widget->form()->btnOpen->click();
        QCOMPARE(m_resources.folders, QStringList { m_resources.userCopy });
        // Looking for the user's copy must not start a new transfer either.
        QCOMPARE(m_resources.calls.size(), 4);
    }

    // A deciphered copy that is no PDF is a damaged local copy: dropped and fetched again. A
    // plain document is the user's own download: its failure is shown, nothing is dropped.
    void aCopyThatDoesNotOpenIsFetchedAgain_data()
    {
        QTest::addColumn<int>("encryption");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("deciphered") << -1 << QStringList { "discard res-bad", "get res-bad" };
        QTest::newRow("plain") << 0 << QStringList();
    }
    void aCopyThatDoesNotOpenIsFetchedAgain()
    {
        QFETCH(int, encryption);
        QFETCH(QStringList, calls);
        const QString garbage = m_folder + QStringLiteral("/garbage.pdf");
        QFile file(garbage);
        // 600 bytes of 'x' make a file that exists and is not empty, so the opening fails on its
        // content.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(600, 'x')) == 600);
        file.close();
        m_resources.onDisk = true;
        m_resources.encryption = encryption;
        m_resources.path = garbage;
        // Both paths lead to the same garbage, so the opening fails whichever one the status makes
        // the form choose.
        m_resources.decrypted = garbage;
        auto widget = form(QStringLiteral("res-bad"));
        widget->showPdf(true);
        QCOMPARE(m_resources.calls, calls);
        // Either the form fetches again and stays quiet, or it shows the error. The "plain" row
        // expects no calls and therefore a visible error.
        QCOMPARE(widget->form()->txtDownloadError->isVisible(), calls.isEmpty());
    }

    void zoomAndPageBoxes()
    {
        m_resources.onDisk = true;
        m_resources.path = m_folder + QStringLiteral("/doc.pdf");
        auto widget = form(QStringLiteral("res-doc"));
        widget->showPdf(true);
        QComboBox* box = widget->form()->cmbZoom;
        for (const QString& typed : { QStringLiteral("150"), QStringLiteral("150%") }) {
            // Going back to 100 first makes the next edit a real change. Otherwise "150%" would
            // pass merely because "150" had already set the zoom.
            box->setEditText(QStringLiteral("100"));
            box->setEditText(typed);
            QCOMPARE(widget->pdfView()->getZoomValue(), 150);
        }
        // Text without a number leaves the last zoom in force.
        box->setEditText(QStringLiteral("abc"));
        QCOMPARE(widget->pdfView()->getZoomValue(), 150);
        widget->on_btnFitWidth_clicked();
        QCOMPARE(widget->pdfView()->pdfView()->zoomCode(), -1);
        QCOMPARE(box->currentText(), QString::number(widget->pdfView()->getZoomValue()) + QLatin1Char('%'));
        const int before = widget->pdfView()->pdfView()->offset().y();
        // Pages count from 1 in this box. A 0 is refused: the box returns to the current page and
        // the view does not scroll.
        widget->form()->goPage->setText(QStringLiteral("0"));
        widget->on_btnGoPageEditingFinished();
        QCOMPARE(widget->form()->goPage->text(), QStringLiteral("1"));
        QCOMPARE(widget->pdfView()->pdfView()->offset().y(), before);
        widget->form()->goPage->setText(QStringLiteral("3"));
        widget->on_btnGoPageEditingFinished();
        QCOMPARE(widget->pdfView()->pdfView()->currentPageNumber(), 3);
    }

    void nextZoomSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<QString>("next");
        // 87 lies between two steps, so it moves to the nearest one in the asked direction, 100 or
        // 75. A value that is itself a step, like 100, moves on to the next, 125.
        QTest::newRow("87 in") << 87 << true << "100%";
        QTest::newRow("87 out") << 87 << false << "75%";
        QTest::newRow("100 in") << 100 << true << "125%";
        // At either end of the steps the value stays where it is.
        QTest::newRow("6400 in") << 6400 << true << "6400%";
        QTest::newRow("10 out") << 10 << false << "10%";
        // A value above the highest step comes down to that step, not to the one below it.
        QTest::newRow("9000 out") << 9000 << false << "6400%";
    }
    void nextZoomSteps()
    {
        QFETCH(int, from);
        QFETCH(bool, zoomIn);
        QFETCH(QString, next);
        CWQDocViewPdfFormWidget widget;
        QCOMPARE(widget.getNextZoom(from, zoomIn), next);
    }

    void cannotOpenPageOffersTheDesktopProgram()
    {
        auto widget = form(QStringLiteral("res-doc"));
        widget->showPdf(false);
        widget->showCannotOpenPage();
        QVERIFY(widget->form()->docOtherWidget->isVisible());
        // The button stays hidden until the file is on disk; the finished download below brings it
        // up.
        QVERIFY(!widget->form()->btnOpenPcSoftware->isVisible());
        widget->on_btnDownload_clicked();
        m_resources.onDisk = true;
        notify(m_resources.plat, QStringLiteral("res-doc"), 0, sizes(10, 10));
        QVERIFY(widget->form()->btnOpenPcSoftware->isVisible());
    }
};

VK_TEST_MAIN(TestPdfForm)
#include "tst_pdfform.moc"
