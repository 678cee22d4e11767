// The picture strip: thumbnails three to a row with the add button after them, removing one
// or all, taking over from another pane, and previewing the clicked picture in the viewer.
#include "DocumentsTestSupport.h"

#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQPicturePicker.h"
#include "documents/CWQPictureShowDialog.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQImageWithClose.h"

#include "support/VkTest.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// Drives the picture strip against a pane held in memory, which stands in for the window that owns
// the picked pictures. The strip reads the list through pickedPictures, writes removals back
// through setPickedPictures and asks for more through selectPicture, which is only counted here.
// Tests change the pane's list, call updateLayout and compare grid cells, the pane's list and the
// strip's owner. The preview test goes on to the shared viewer, which outlives the strip and is
// freed at the end of the run.
struct FakePane : QObject, CWQPicturePickerHost {
    // The number in a pair tells the kind of reference: the tests use 0 for local files and web
    // addresses, 1 for resource ids.
    QList<Picture> pictures;
    int chooserRuns = 0;
    QList<Picture> pickedPictures() const override { return pictures; }
    void setPickedPictures(const QList<Picture>& list) override { pictures = list; }
    void selectPicture() override { ++chooserRuns; }
    QObject* hostObject() override { return this; }
};

// Gives the cell as (column, row), so x runs along a row. A widget that is not in the grid gives
// (-1, -1), which matches no real cell.
QPoint cellOf(QGridLayout* grid, QWidget* widget)
{
    int row = -1, column = -1, rs = 0, cs = 0;
    const int at = grid->indexOf(widget);
    if (at >= 0)
        grid->getItemPosition(at, &row, &column, &rs, &cs);
    return QPoint(column, row);
}

} // namespace

class TestPicturePicker : public QObject {
    Q_OBJECT

    QStringList m_files;

private slots:
    void initTestCase()
    {
        DocTest::loadSettings();
        CWQDocumentsSubsystem::install();
        const QString folder = VkTest::homePath() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        // Nine files, as many as the full grid takes, from 200 x 150 up to 520 x 310; tests pick
        // them by index.
        for (int i = 0; i < 9; ++i)
            m_files << DocTest::writePattern(
                folder + QStringLiteral("/p%1.png").arg(i), 200 + 40 * i, 150 + 20 * i);
    }

    // The controller's exit clean-up, as the program runs it, frees the shared viewer while
    // the application still stands.
    void cleanupTestCase() { CWQDeamonWidget::instance()->cleanup(); }

    void addButtonFollowsTheLast_data()
    {
        QTest::addColumn<int>("count");
        // The counts sit at the row edges: 3 fills a row, 4 starts the next, 8 leaves one cell for
        // the button and 9 leaves none.
        for (int n : { 1, 3, 4, 8, 9 })
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void addButtonFollowsTheLast()
    {
        QFETCH(int, count);
        FakePane pane;
        for (int i = 0; i < count; ++i)
            pane.pictures << qMakePair(m_files.at(i), 0);
        CWQPicturePicker picker;
        picker.updateLayout(&pane);
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.shownCount(), count);
        // The strip's size does not depend on the count: one picture takes as much room as nine.
        QCOMPARE(picker.size(), QSize(280, 281));
        for (int i = 0; i < count; ++i)
            QCOMPARE(cellOf(picker.grid(), picker.thumbnails().at(i)), QPoint(i % 3, i / 3));
        // With the grid full, the button may be missing altogether or merely be out of the layout;
        // both are accepted.
        if (count == 9)
            QVERIFY(!picker.addButton() || picker.grid()->indexOf(picker.addButton()) < 0);
        else
            QCOMPARE(cellOf(picker.grid(), picker.addButton()), QPoint(count % 3, count / 3));
        picker.updateLayout(&pane); // unchanged: only shown
        QCOMPARE(picker.shownCount(), count);
        if (count == 3) {
            const QVector<CWQImageWithClose*> thumbs = picker.thumbnails();
            // Thumbnails load after the layout, so this polls until each has its pixmap and its
            // loading animation is gone or was not created. The screenshot then shows pictures,
            // not spinners.
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(thumbs.begin(), thumbs.end(),
                                         [](CWQImageWithClose* thumb) {
                                             thumb->repaint();
                                             CWQAnimate* loading
                                                 = thumb->getImageButton()->loadingAnimation();
                                             return !thumb->getImageButton()->m_pixmap.isNull()
                                                 && (!loading || !loading->isVisible());
                                         }),
                60000);
            DocTest::shot(&picker, QStringLiteral("picturepicker-three"));
        }
    }

    void growsOneAtATime()
    {
        FakePane pane;
        pane.pictures << qMakePair(m_files.at(0), 0);
        CWQPicturePicker picker;
        picker.updateLayout(&pane);
        pane.pictures << qMakePair(m_files.at(1), 0) << qMakePair(m_files.at(2), 0);
        // The same pane with a longer list has to be laid out again, not taken as unchanged. With
        // three pictures the button goes to (3 % 3, 3 / 3) = (0, 1).
        picker.updateLayout(&pane);
        QCOMPARE(picker.shownCount(), 3);
        QCOMPARE(cellOf(picker.grid(), picker.addButton()), QPoint(0, 1));
        picker.addButton()->click();
        QCOMPARE(pane.chooserRuns, 1);
    }

    void removingOneRebuildsInOrder()
    {
        FakePane pane;
        for (int i = 0; i < 5; ++i)
            pane.pictures << qMakePair(m_files.at(i), 0);
        CWQPicturePicker picker;
        picker.updateLayout(&pane);
        // Emits the thumbnail's own close signal instead of clicking; the argument tells the strip
        // which one to remove.
        emit picker.thumbnails().at(2)->btnClosePressed(picker.thumbnails().at(2));
        QCOMPARE(pane.pictures.size(), 4);
        // Checks the order, not only the count: the former fourth picture moves up into the freed
        // third place.
        QCOMPARE(pane.pictures.at(2).first, m_files.at(3));
        QCOMPARE(picker.shownCount(), 4);
        QCOMPARE(cellOf(picker.grid(), picker.addButton()), QPoint(1, 1));
        QCOMPARE(picker.thumbnails().at(2)->getImageButton()->localPath(), m_files.at(3));
        // Index 0 is looked up again each round, since a removal changes the thumbnails and older
        // pointers must not be kept.
        for (int i = 0; i < 4; ++i)
            emit picker.thumbnails().at(0)->btnClosePressed(picker.thumbnails().at(0));
        // The last one removed, nothing is left to send: the strip goes instead of staying open
        // with only its add button.
        QVERIFY(pane.pictures.isEmpty());
        QCOMPARE(picker.shownCount(), 0);
        QVERIFY(!picker.isVisible());
        // The strip also lets go of its pane, so a hidden strip does not go on pointing to one.
        QVERIFY(!picker.owner());
    }

    void closeDropsAllAndAnotherPaneTakesOver()
    {
        FakePane first, second;
        for (int i = 0; i < 3; ++i)
            first.pictures << qMakePair(m_files.at(i), 0);
        // The upper-case scheme checks that a web address is recognised whatever its case, and
        // that its text is kept as given.
        second.pictures << qMakePair(QStringLiteral("HTTPS://pictures.example/a.png"), 0)
                        << qMakePair(QStringLiteral("res-123_96"), 1);
        CWQPicturePicker picker;
        picker.updateLayout(&first);
        picker.updateLayout(&second);
        // Updating with another pane is enough to change the owner; the first pane needs no call
        // to release the strip.
        QCOMPARE(picker.owner(), &second);
        QCOMPARE(picker.shownCount(), 2);
        QCOMPARE(first.pictures.size(), 3); // left as it was
        CWQButtonResImage* address = picker.thumbnails().at(0)->getImageButton();
        QVERIFY(address->hasOption(CWQButtonImage::OptUrl));
        QCOMPARE(address->resId(), QStringLiteral("HTTPS://pictures.example/a.png"));
        QCOMPARE(picker.thumbnails().at(1)->getImageButton()->resId(), QStringLiteral("res-123_96"));
        // The strip's own close button empties the owner's list in one go, while a thumbnail's
        // close signal removes a single picture.
        picker.findChild<CWQButtonRoundClose*>()->click();
        QVERIFY(second.pictures.isEmpty());
        QVERIFY(!picker.isVisible());
    }

    void previewOpensAtTheClickedPicture()
    {
        FakePane pane;
        // The middle entry is a resource id with no file written for it, so after the first click
        // only the viewer's index is checked, not a loaded path.
        pane.pictures << qMakePair(m_files.at(0), 0) << qMakePair(QStringLiteral("res-abc_1"), 1)
                      << qMakePair(m_files.at(2), 0);
        CWQPicturePicker picker;
        picker.updateLayout(&pane);
        picker.thumbnails().at(1)->getImageButton()->click();
        auto* viewer
            = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog());
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->currentIndex(), 1);
        picker.thumbnails().at(2)->getImageButton()->click();
        // The index changes within the click, while the path follows once the picture has loaded
        // and is therefore polled. The viewer pointer from the first click is still used, as the
        // same window serves both.
        QCOMPARE(viewer->currentIndex(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->currentPath(), m_files.at(2), 60000);
        // The viewer is shared and not owned by this test, so it is only closed here;
        // cleanupTestCase frees it.
        viewer->close();
    }
};

VK_TEST_MAIN(TestPicturePicker)
#include "tst_picturepicker.moc"
