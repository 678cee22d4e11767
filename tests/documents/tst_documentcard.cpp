// The card of a shared file over a stand-in resource module: filling, the transfer's end
// whatever its status, a fast download's completion, one save request at a time, the
// deciphered copy opened only by the card that asked, and save as reporting its failure.
#include "DocumentsTestSupport.h"

#include "core/CWQNotifyCenter.h"
#include "documents/CWQDocumentFileWidget.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQMyDocuments.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include "support/VkTest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// FakeResources reports this id as the current platform and both notify helpers send it, so the
// notifications name the same platform the cards were told about.
const quint64 kPlat = 7;
// Cards under test are filled with this id and notifications carry it. Two cards given the same id
// therefore stand for two messages that show one file.
const QString kRes = QStringLiteral("res-card");

struct FakeResources : CWQDocumentResources {
    bool onDisk = false;
    // Handed back by openResFile. The tests use 0 together with a dropped file, which makes the
    // card fetch again, and 2 for a file that must be deciphered first, where the card hides Open
    // and waits for a notification.
    int openResult = 1;
    bool saveResult = true;
    // Goes out under "status". With 1, a save as asks for cryptResource before it copies; init
    // puts back 0.
    int encryption = 0;
    // Records the actions in the order they arrive. Queries such as resFileExists and the folder
    // calls leave no entry, so a test can compare the whole list exactly.
    QStringList calls;

    quint64 currentPlatId() override { return kPlat; }
    // The ids are ignored: one flag speaks for every resource, so changing it changes the answer
    // for cards filled with other ids too.
    bool resFileExists(quint64, const QString&) override { return onDisk; }
    QVariantMap encryptionStatus(quint64, const QString&) override
    {
        return { { QStringLiteral("status"), encryption } };
    }
    QString realResPath(quint64, const QString&) override
    {
        return onDisk ? QStringLiteral("/docs/report.pdf") : QString();
    }
    void cryptResource(quint64, const QString&) override { calls << QStringLiteral("crypt"); }
    void getResource(quint64, const QString&, const QString&) override { calls << QStringLiteral("get"); }
    // The result is openResult whatever onDisk says, so a test must set the two to match the case
    // it plays.
    int openResFile(quint64, const QString&) override
    {
        calls << QStringLiteral("open");
        // The module drops a stored form it finds damaged: the file is not there any more.
        onDisk = onDisk && !dropsOnOpen;
        return openResult;
    }
    // Works only in one direction: with a file present and this set, openResFile leaves onDisk
    // false; a file that was absent stays absent.
    bool dropsOnOpen = false;
    // An empty path means there is no plain copy to show, and the card then opens no folder.
    QString userCopy;
    QStringList folders;
    // The callback runs before this returns, so a test can compare folders straight after the
    // click without running the event loop.
    void findUserCopy(
        quint64, const QString&, const QObject*, std::function<void(const QString&)> found) override
    {
        found(userCopy);
    }
    void showInFolder(const QString& path) override { folders << path; }
    // The target goes into the log entry, so a test checks the path along with the call, and
    // saveResult lets it play a failed copy without touching the disk.
    bool saveResource(quint64, const QString&, const QString& target) override
    {
        calls << QStringLiteral("save ") + target;
        return saveResult;
    }
    bool openLocalFile(const QString& path) override
    {
        calls << QStringLiteral("openLocal ") + path;
        return true;
    }
};

// Counts the create requests that would go to the server.
struct CountingDocuments : CWQMyDocuments {
    int sent = 0;
    // Nothing answers a request counted here, so a save stays pending until the test calls
    // notifyCreated.
    void sendCreate(quint64, const QString&, const QString&, const QString&) override { ++sent; }
};

// Plays the module's report on a resource. The event loop runs once after the signal so that
// queued deliveries reach the cards before the caller checks them.
void notifyResource(const QString& resId, int status, const QVariantMap& map)
{
    CWQNotifyCenter::instance()->wqNotifyResource(kPlat, resId, status, map);
    QCoreApplication::processEvents();
}

// Plays the server's answer to a create request. The resource id travels in the map, not as an
// argument, and the tests send 90 for a refusal and 101 for an acceptance.
void notifyCreated(int status)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        kPlat, WQNR::NOTIFY_REFRESH_DOC_CREATE, status, QString(), { { QStringLiteral("resId"), kRes } });
    QCoreApplication::processEvents();
}

// Byte counts as a progress notification carries them. The values are passed on unchecked, so a
// test can send a current size above the total, or two zeros.
QVariantMap sizes(qint64 current, qint64 total)
{
    return { { QStringLiteral("currSize"), current }, { QStringLiteral("totalSize"), total } };
}

} // namespace

// Each test fills its own cards, acts on them through buttons, slots or mouse events, and then
// replies in the place of the module or the server. What the tests share is m_resources and the
// installed services, so a field left changed would alter the next test if init did not reset it.
class TestDocumentCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DocTest::loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        // The address of a member is installed, not a copy, so the fields a test changes
        // afterwards are the ones the cards see.
        CWQDocumentResources::install(&m_resources);
    }
    // Withdraws the pointer while m_resources still exists, since the member goes away with this
    // object.
    void cleanupTestCase() { CWQDocumentResources::install(nullptr); }
    // Qt Test runs this before each test function and before each data row, so every case starts
    // with no file on disk, an empty log and calls that succeed.
    void init()
    {
        m_resources.onDisk = false;
        m_resources.openResult = 1;
        m_resources.saveResult = true;
        m_resources.encryption = 0;
        m_resources.calls.clear();
        m_resources.dropsOnOpen = false;
        m_resources.userCopy.clear();
        m_resources.folders.clear();
    }

    // OpenDir shows the file the user can open there (an enciphered one's plain copy, not its
    // stored form); an open that finds the stored form damaged or gone fetches the file again.
    void openDirShowsThePlainCopyAndABrokenCopyIsFetchedAgain()
    {
        // Set before the card is filled, so that the card finds the file and its button opens the
        // folder instead of downloading.
        m_resources.onDisk = true;
        m_resources.userCopy = QStringLiteral("/docs/plain report.pdf");
        CWQDocumentFileWidget card;
        card.setDocumentInfo(
            QStringLiteral("report.pdf, 1 KB"), 0, kRes, QStringLiteral("application/pdf"), 0);
        card.downloadButton()->click();
        QCOMPARE(m_resources.folders, QStringList { m_resources.userCopy });
        // Without a plain copy the second click must add nothing: folders keeps its one entry from
        // the first click.
        m_resources.userCopy.clear();
        card.downloadButton()->click();
        QCOMPARE(m_resources.folders.size(), 1);

        m_resources.openResult = 0;
        m_resources.dropsOnOpen = true;
        card.openButton()->click();
        // The list is exact, so it also shows that the two folder clicks before it neither opened
        // nor fetched the file.
        QCOMPARE(m_resources.calls, (QStringList { QStringLiteral("open"), QStringLiteral("get") }));
        QVERIFY(card.isTransferring());
        QVERIFY(!card.isDownloaded());
    }

    // The attachment text is a name and a size parted at the last comma: "a,b.pdf, 3 KB" gives
    // "a,b.pdf" and "3 KB". A send time of 0 means none is known, and the time label must then
    // stay empty.
    void fillsNameSizeAndTime_data()
    {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<qint64>("sendTime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("timeShown");
        QTest::newRow("plain") << QStringLiteral("report.pdf, 1.25 MB") << qint64(1700000000000)
                               << "report.pdf"
                               << "1.25 MB" << true;
        QTest::newRow("two commas") << QStringLiteral("a,b.pdf, 3 KB") << qint64(0) << "a,b.pdf"
                                    << "3 KB" << false;
        QTest::newRow("markup in the size") << QStringLiteral("a.pdf, <b>3 KB</b>") << qint64(0) << "a.pdf"
                                            << "<b>3 KB</b>" << false;
    }
    void fillsNameSizeAndTime()
    {
        QFETCH(QString, attachment);
        QFETCH(qint64, sendTime);
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(bool, timeShown);
        CWQDocumentFileWidget card;
        card.setDocumentInfo(attachment, sendTime, kRes, QStringLiteral("application/pdf"), 0);
        // Compares the full text because the label may draw a name cut to its width.
        QCOMPARE(card.nameLabel()->fullText(), name);
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("lblDocSize"))->text(), size);
        // text() returns the same string whether or not the label renders it as markup, so the
        // format needs its own check. With QLabel's default, AutoText, the tags of the last row
        // would be taken as bold type.
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("lblDocSize"))->textFormat(), Qt::PlainText);
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("lblDocTime"))->text().isEmpty(), !timeShown);
        QCOMPARE(card.downloadButton()->text(), QStringLiteral("Download"));
    }

    // A message still being sent shows its progress until its resource says otherwise.
    void aSendingFileShowsProgressUntilItsEnd()
    {
        CWQDocumentFileWidget card;
        // The last argument, 1, marks the message as still being sent, so the card starts in
        // progress without any click; the other tests pass 0 here.
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 1);
        QVERIFY(card.isTransferring());
        QCOMPARE(card.progressLabel()->text(), QStringLiteral("0%"));
        QVERIFY(card.downloadButton()->isHidden());
        // The file must be there before the notice arrives. The card turns to OpenDir only if it
        // finds the file.
        m_resources.onDisk = true;
        // The empty map carries no byte counts, so the end must be recognised without them.
        notifyResource(kRes, 0, QVariantMap());
        QVERIFY(!card.isTransferring());
        QCOMPARE(card.downloadButton()->text(), QStringLiteral("OpenDir"));
    }

    // A failed transfer gives the buttons back instead of leaving the card in progress.
    void aFailedTransferEndsTheProgress()
    {
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        card.downloadButton()->click();
        QVERIFY(card.isTransferring());
        QCOMPARE(m_resources.calls, QStringList { QStringLiteral("get") });
        // A failure of some other resource reaches this card as well and must leave its transfer
        // running.
        notifyResource(QStringLiteral("other"), -1, QVariantMap());
        QVERIFY(card.isTransferring());
        // Only 10 of 100 bytes have arrived, so it is the status, not the sizes, that has to end
        // the transfer here.
        notifyResource(kRes, -1, sizes(10, 100));
        QVERIFY(!card.isTransferring());
        QVERIFY(!card.downloadButton()->isHidden());
        QVERIFY(!card.saveButton()->isHidden());
        QVERIFY(card.progressLabel()->isHidden());
        // The file never reached the disk, so the button must offer the download again.
        QCOMPARE(card.downloadButton()->text(), QStringLiteral("Download"));
    }

    // A download that ends right after it started completes: only progress is held back.
    void aFastDownloadCompletes()
    {
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        card.downloadButton()->click();
        // This progress comes straight after the click and is held back, which is why the label
        // still reads 0% and not 40%.
        notifyResource(kRes, 0, sizes(40, 100));
        QCOMPARE(card.progressLabel()->text(), QStringLiteral("0%"));
        m_resources.onDisk = true;
        // The current size has passed the total. Such a report is an end and may not be held back
        // like the one before it, and the label stops at 100% although 150 of 100 would make 150.
        notifyResource(kRes, 0, sizes(150, 100));
        QCOMPARE(card.progressLabel()->text(), QStringLiteral("100%"));
        QVERIFY(card.isDownloaded());
        QVERIFY(!card.isTransferring());
        QCOMPARE(card.downloadButton()->text(), QStringLiteral("OpenDir"));
        QVERIFY(!card.openButton()->isHidden());
    }

    // The bar follows files of any size: byte counts beyond an int are not its range.
    void progressOfLargeFiles_data()
    {
        // Besides a small file, the rows use totals that do not fit a 32-bit int. 2^31 + 4096
        // would turn negative, and 3 * 2^32 + 16 would shrink to 16, so a bar ranged by a
        // truncated byte count gives a wrong share.
        QTest::addColumn<qint64>("total");
        QTest::newRow("1 MB") << (qint64(1) << 20);
        QTest::newRow("above 2^31") << (qint64(1) << 31) + 4096;
        QTest::newRow("above 2^32") << (qint64(1) << 32) * 3 + 16;
    }
    void progressOfLargeFiles()
    {
        QFETCH(qint64, total);
        CWQDocumentFileWidget card;
        card.setDocumentInfo(
            QStringLiteral("big.iso, 5 GB"), 0, kRes, QStringLiteral("application/x-iso"), 0);
        card.downloadButton()->click();
        // Each total divides by 4 without remainder, so the share is exactly 25% and no rounding
        // can blur the label check.
        const qint64 quarter = total / 4;
        // Progress right after the start is held back; it shows once the card takes it.
        QTRY_VERIFY_WITH_TIMEOUT((notifyResource(kRes, 0, sizes(quarter, total)),
                                     card.progressLabel()->text() == QStringLiteral("25%")),
            60000);
        const QProgressBar* bar = card.progressBar();
        // A range from 0 to 0 would be Qt's busy indicator, and the share computed below would
        // divide by zero.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->minimum(), 0);
        // The share of the range is compared, not the raw value, so the card may pick the scale of
        // its bar.
        QCOMPARE(double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()), 0.25);
        notifyResource(kRes, 0, sizes(total - total / 10, total));
        // One step of tolerance covers integer rounding: on a bar that ends at 100, the values 89
        // to 91 pass for nine tenths.
        QVERIFY(qAbs(bar->value() - bar->maximum() * 9 / 10) <= 1);
    }

    // Only a plain left double-click acts: it downloads, and opens once the file is there.
    void doubleClicksWithTheLeftButtonOnly()
    {
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        DocTest::mouse(&card, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
        // The left button is the one pressed, but the right one is held down with it, so this is
        // no plain left double-click and must be ignored.
        DocTest::mouse(&card, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton,
            Qt::LeftButton | Qt::RightButton);
        QVERIFY(m_resources.calls.isEmpty());
        DocTest::mouse(&card, QEvent::MouseButtonDblClick, QPoint(5, 5));
        QCOMPARE(m_resources.calls, QStringList { QStringLiteral("get") });
        // The transfer is still running, so this double-click must not ask for the file a second
        // time.
        DocTest::mouse(&card, QEvent::MouseButtonDblClick, QPoint(5, 5));
        QCOMPARE(m_resources.calls.size(), 1);
        m_resources.onDisk = true;
        notifyResource(kRes, 0, QVariantMap());
        DocTest::mouse(&card, QEvent::MouseButtonDblClick, QPoint(5, 5));
        QCOMPARE(m_resources.calls.last(), QStringLiteral("open"));
    }

    // While a save is unanswered a second click sends nothing; a refusal allows another try.
    void oneSaveRequestAtATime()
    {
        CountingDocuments documents;
        CWQMyDocuments::install(&documents);
        // A scope guard. Its deleter frees nothing, since documents lives on the stack, but takes
        // the installed pointer back even when a failed QCOMPARE leaves the function early. The
        // cards are declared later, so they are destroyed before it acts.
        const std::unique_ptr<CountingDocuments, void (*)(CountingDocuments*)> installed(
            &documents, [](CountingDocuments*) { CWQMyDocuments::install(nullptr); });
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        // A second card for the same resource shows that the pending request is known per file,
        // not per card: three clicks on two cards send one request.
        CWQDocumentFileWidget second;
        second.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        card.onBtnSaveDoc();
        card.onBtnSaveDoc();
        second.onBtnSaveDoc();
        QCOMPARE(documents.sent, 1);
        notifyCreated(90);
        QCOMPARE(card.saveButton()->text(), QStringLiteral("Failed."));
        QVERIFY(!card.isSaved());
        card.onBtnSaveDoc();
        QCOMPARE(documents.sent, 2);
        notifyCreated(101);
        QVERIFY(card.isSaved());
        QCOMPARE(card.saveButton()->text(), QStringLiteral("Allready saved"));
        // Once the file is saved, a further click must send nothing, so the count stays at 2.
        card.onBtnSaveDoc();
        QCOMPARE(documents.sent, 2);
    }

    // The deciphered copy opens once, in the card that asked for it.
    void onlyTheAskingCardOpensTheDecipheredCopy()
    {
        m_resources.onDisk = true;
        // Tells the card that the file is being deciphered, so the open has to wait for a
        // notification with decFilePath.
        m_resources.openResult = 2;
        CWQDocumentFileWidget asking;
        asking.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        CWQDocumentFileWidget other;
        other.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        asking.onBtnOpenDocFile();
        QVERIFY(asking.openButton()->isHidden());
        const QVariantMap done { { QStringLiteral("decFilePath"), QStringLiteral("/dec/a.txt") } };
        notifyResource(kRes, 0, done);
        // Both cards hear both notices. The first uses up the asking card's wait, so the repeat
        // opens nothing and the count remains 1.
        notifyResource(kRes, 0, done);
        QCOMPARE(m_resources.calls.count(QStringLiteral("openLocal /dec/a.txt")), 1);
        QVERIFY(!asking.openButton()->isHidden());
        QVERIFY(!other.openButton()->isHidden());
    }

    // A decipherment that fails after Open gives the button back and says so.
    void aFailedDeciphermentIsToldAndOpenComesBack()
    {
        m_resources.onDisk = true;
        m_resources.openResult = 2;
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        card.onBtnOpenDocFile();
        QVERIFY(card.openButton()->isHidden());
        // With a failing status and no decFilePath there is nothing to open, but the card must
        // still stop waiting.
        notifyResource(kRes, -1, QVariantMap());
        QVERIFY(!card.openButton()->isHidden());
        CWQMessageBoxDialog* box = nullptr;
        // The assignment inside the condition is deliberate: each try looks again for the active
        // modal box until one is there.
        QTRY_VERIFY(box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget()));
        QCOMPARE(box->messageLabel()->text(), QStringLiteral("The file could not be opened"));
        // Closes the box, so no modal window stays open for the tests that follow.
        box->onBtnOKClicked();
        QCOMPARE(m_resources.calls.count(QStringLiteral("openLocal /dec/a.txt")), 0);
    }

    // Save as downloads first, deciphers when needed, and says so when the copy fails.
    void saveAsWaitsForTheFileAndReportsFailure()
    {
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("a.txt, 1 KB"), 0, kRes, QStringLiteral("text/plain"), 0);
        QSignalSpy saved(&card, &CWQDocumentFileWidget::savedAs);
        // The file is absent, so the card has to remember the target path, fetch the file first
        // and take up the save when the transfer ends.
        card.saveAs(QStringLiteral("/target/a.txt"));
        QCOMPARE(m_resources.calls, QStringList { QStringLiteral("get") });
        m_resources.onDisk = true;
        m_resources.encryption = 1;
        // Both sizes are 0, yet the file is on disk, so the save goes on. As the stored form is
        // enciphered, the next call is a decipherment and not a copy.
        notifyResource(kRes, 0, sizes(0, 0));
        QCOMPARE(m_resources.calls.last(), QStringLiteral("crypt"));
        QCOMPARE(saved.count(), 0);
        m_resources.saveResult = false;
        notifyResource(kRes, 0, { { QStringLiteral("decFilePath"), QStringLiteral("/dec/a.txt") } });
        QCOMPARE(m_resources.calls.last(), QStringLiteral("save /target/a.txt"));
        QCOMPARE(saved.count(), 1);
        // The second argument of savedAs tells whether the copy succeeded. The signal is sent for
        // a failure too.
        QCOMPARE(saved.first().at(1).toBool(), false);
        CWQMessageBoxDialog* box = nullptr;
        QTRY_VERIFY(box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget()));
        QCOMPARE(box->messageLabel()->text(), QStringLiteral("The file could not be saved."));
        box->onBtnOKClicked();
        // The deciphered copy was for the save, not for opening.
        QCOMPARE(m_resources.calls.count(QStringLiteral("openLocal /dec/a.txt")), 0);
    }

    void screenshot()
    {
        QWidget list;
        list.setStyleSheet(QStringLiteral("background:white;"));
        auto* layout = new QVBoxLayout(&list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The cards are created without a parent; adding them to the layout makes list their
        // owner, and they are deleted with it.
        auto* idle = new CWQDocumentFileWidget;
        idle->setDocumentInfo(QStringLiteral("quarterly report with a very long name.pdf, 1.25 MB"),
            1700000000000, QStringLiteral("idle"), QStringLiteral("application/pdf"), 0);
        auto* sending = new CWQDocumentFileWidget;
        sending->setDocumentInfo(QStringLiteral("季度报告.docx, 300 KB"), 1700000000000,
            QStringLiteral("sending"), QStringLiteral("application/msword"), 1);
        // Switched between fillings on purpose: the first card is filled while the file is
        // missing, the last one while it is there, so one picture shows both kinds of buttons.
        m_resources.onDisk = true;
        auto* done = new CWQDocumentFileWidget;
        done->setDocumentInfo(QStringLiteral("photo.png, 20 KB"), 1700000000000, QStringLiteral("done"),
            QStringLiteral("image/png"), 0);
        for (QWidget* card :
            { static_cast<QWidget*>(idle), static_cast<QWidget*>(sending), static_cast<QWidget*>(done) })
            layout->addWidget(card);
        // With no margins or spacing, 180 leaves 60 for each of the three cards, the height the
        // Chinese card is given below.
        list.resize(532, 180);
        list.show();
        // The names are cut to their width on the first paint and drawn on the next.
        list.grab();
        QCoreApplication::processEvents();
        QVERIFY(DocTest::shot(&list, QStringLiteral("document_cards")));
    }

    // Last: the Chinese catalogues stay installed for the rest of the process.
    void chineseTextsFit()
    {
        // The card is made after this call so that its texts come from the catalogues. The other
        // tests compare English texts such as "Download", which would no longer match afterwards.
        CWQStartup::installTranslators(qApp);
        m_resources.onDisk = false;
        CWQDocumentFileWidget card;
        card.setDocumentInfo(QStringLiteral("季度报告.docx, 300 KB"), 1700000000000, kRes,
            QStringLiteral("application/msword"), 0);
        QCOMPARE(card.downloadButton()->text(), QStringLiteral("下载"));
        QCOMPARE(card.saveButton()->text(), QStringLiteral("保存"));
        card.resize(532, 60);
        card.show();
        card.grab();
        QCoreApplication::processEvents();
        QVERIFY(DocTest::shot(&card, QStringLiteral("document_card_cn")));
    }

private:
    // Lives as long as the test object, so it outlasts the cards, which are local to the test
    // functions.
    FakeResources m_resources;
};

VK_TEST_MAIN(TestDocumentCard)
#include "tst_documentcard.moc"
