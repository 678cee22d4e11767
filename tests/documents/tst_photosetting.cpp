// The avatar crop: how a picture is fitted and the square placed, dragged and resized,
// and what OK, Cancel and a failed save leave behind.
#include "DocumentsTestSupport.h"

#include "documents/CWQPhotoSettingDialog.h"
#include "documents/CWQPhotoViewWidget.h"

#include "support/VkTest.h"

#include <QFile>
#include <QPushButton>

using namespace DocTest;

// Runs the avatar crop dialog in a real window: a test writes a generated picture to disk, gets a
// visible dialog from shownDialog, acts on the picture view or a button, then compares geometry,
// crop, saved file or signal count. Expected rectangles are in view coordinates and follow from a
// 380 x 290 view with a square of at most 150. The crop may come some time after the load, so
// tests that need it poll for it. Slots run in declaration order, and the last one removes the res
// folder that the OK test saves into.
class TestPhotoSetting : public QObject {
    Q_OBJECT

    QString m_pictures;

    // Returns null when the window is not exposed or the picture does not load, so callers check
    // the result before using it. An empty path skips the load and gives a dialog without a
    // picture.
    std::unique_ptr<CWQPhotoSettingDialog> shownDialog(const QString& picture)
    {
        auto dialog = std::make_unique<CWQPhotoSettingDialog>();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        // The path goes in as a file URL here; other tests pass loadPhoto a plain path, so both
        // forms have to work.
        if (!picture.isEmpty() && !dialog->loadPhoto(QUrl::fromLocalFile(picture).toString()))
            return nullptr;
        // repaint() paints at once instead of queueing, so the geometry a test reads next is that
        // of a painted view.
        dialog->form()->widgetPhoto->repaint();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        loadSettings();
        m_pictures = VkTest::homePath() + QStringLiteral("/pictures");
        QDir().mkpath(m_pictures);
    }

    void fitsPictureAndCentresSquare_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("fitted");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("square");
        // 400 x 200 scales by 0.95 to 380 x 190, leaving (290 - 190) / 2 = 50 above it. The square
        // sits at ((380 - 150) / 2, (290 - 150) / 2) = (115, 70).
        QTest::newRow("wide, to the width")
            << QSize(400, 200) << QSize(380, 190) << QPoint(0, 50) << QRect(115, 70, 150, 150);
        QTest::newRow("small, enlarged to the height")
            << QSize(100, 100) << QSize(290, 290) << QPoint(45, 0) << QRect(115, 70, 150, 150);
        // Scaled by 0.2 the picture is only 24 high, so the side drops from 150 to 24 and the
        // square starts at ((380 - 24) / 2, 133) = (178, 133).
        QTest::newRow("short side under the square")
            << QSize(1900, 120) << QSize(380, 24) << QPoint(0, 133) << QRect(178, 133, 24, 24);
    }
    void fitsPictureAndCentresSquare()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, fitted);
        QFETCH(QPoint, offset);
        QFETCH(QRect, square);
        const QString path
            = writePattern(m_pictures + QStringLiteral("/fit.png"), picture.width(), picture.height());
        auto dialog = shownDialog(path);
        QVERIFY(dialog);
        CWQPhotoViewWidget* view = dialog->form()->widgetPhoto;
        QVERIFY(view->isEnabled());
        QCOMPARE(view->fittedSize(), fitted);
        QCOMPARE(view->pictureOffset(), offset);
        QCOMPARE(view->selectionRect(), square);
        // The crop has the size of the square on screen, not of the source pixels under it: the
        // 100 x 100 picture also gives 150 x 150.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->croppedPixmap().size(), square.size(), 60000);
        shot(dialog.get(), QStringLiteral("photosetting-") + QTest::currentDataTag());
    }

    void squareSideNeverGrowsBack()
    {
        auto dialog = shownDialog(writePattern(m_pictures + QStringLiteral("/narrow.png"), 1900, 600));
        QVERIFY(dialog);
        CWQPhotoViewWidget* view = dialog->form()->widgetPhoto;
        // 1900 x 600 is fitted to 380 x 120, and the height limits the side to 120.
        QCOMPARE(view->selectionRect().width(), 120);
        QVERIFY(dialog->loadPhoto(writePattern(m_pictures + QStringLiteral("/big.png"), 800, 800)));
        view->repaint();
        // 800 x 800 is fitted to 290 x 290 and has room for a side of 150, yet the view keeps the
        // 120 left by the narrow picture.
        QCOMPARE(view->selectionRect().size(), QSize(120, 120));
    }

    void dragsStopAtThePicture_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("square");
        // 400 x 200 fitted to 380 x 190 at (0, 50); the square starts at (115, 70), side 150.
        QTest::newRow("move far right") << QPoint(190, 145) << QPoint(690, 145) << QRect(230, 70, 150, 150);
        // The limit is the picture's corner at (0, 50), not the view's: the empty band above the
        // picture stays out of reach.
        QTest::newRow("move far up-left") << QPoint(190, 145) << QPoint(-400, -400) << QRect(0, 50, 150, 150);
        QTest::newRow("move inside") << QPoint(190, 145) << QPoint(180, 155) << QRect(105, 80, 150, 150);
        // The pointer leaves 265 - 165 = 100 across and 220 - 180 = 40 down to the opposite
        // corner. The shorter one becomes the side, and the square's top left lands on the
        // pointer.
        QTest::newRow("top-left handle, flat diagonal")
            << QPoint(115, 70) << QPoint(165, 180) << QRect(165, 180, 40, 40);
        // (264, 219) is the square's last pixel. Pulled left past the fixed corner (115, 70), the
        // square flips over: it spans x 65 to 115 and y 70 to 120, a side of 50.
        QTest::newRow("bottom-right handle past the anchor")
            << QPoint(264, 219) << QPoint(65, 120) << QRect(65, 70, 50, 50);
        // The press is on the picture but outside the square, so the drag neither moves the square
        // nor starts a new one.
        QTest::newRow("outside the square") << QPoint(10, 60) << QPoint(300, 200) << QRect(115, 70, 150, 150);
    }
    void dragsStopAtThePicture()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, square);
        auto dialog = shownDialog(writePattern(m_pictures + QStringLiteral("/wide.png"), 400, 200));
        QVERIFY(dialog);
        CWQPhotoViewWidget* view = dialog->form()->widgetPhoto;
        drag(view, from, to);
        QCOMPARE(view->selectionRect(), square);
        view->repaint();
        // Compared again after a paint, because painting must not put the square back or shift it.
        QCOMPARE(view->selectionRect(), square);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->croppedPixmap().size(), square.size(), 60000);
    }

    void croppedIsWhatTheFrameShows_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("a plain move") << QPoint(190, 145) << QPoint(150, 130);
        QTest::newRow("a corner") << QPoint(264, 219) << QPoint(230, 180);
    }
    // Let go without a repaint between: what is saved is the picture inside the frame the
    // view paints afterwards.
    void croppedIsWhatTheFrameShows()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        auto dialog = shownDialog(writePattern(m_pictures + QStringLiteral("/framed.png"), 400, 200));
        QVERIFY(dialog);
        CWQPhotoViewWidget* view = dialog->form()->widgetPhoto;
        // Without a first crop to compare with, the check below that the crop changed would pass
        // on an empty image.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->croppedPixmap().isNull(), 60000);
        const QImage before = dialog->croppedPixmap().toImage();
        mouse(view, QEvent::MouseButtonPress, from);
        // As in Qt's own events, a move names no button as its cause, and a release no longer
        // lists the released button as held.
        mouse(view, QEvent::MouseMove, to, Qt::NoButton);
        mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        const QImage cropped = dialog->croppedPixmap().toImage();
        // Rules out a stale crop: the new one has to be there as soon as the release returns, with
        // no event loop run in between.
        QVERIFY(cropped != before);
        const QRect square = view->selectionRect();
        QCOMPARE(cropped.size(), square.size());
        // The frame's border and corner marks cover the edge: the inside is compared.
        const QRect inside = square.adjusted(4, 4, -4, -4);
        // grab() paints the view afresh. The format is converted because QImage equality also
        // compares formats.
        const QImage shown = view->grab(inside).toImage().convertToFormat(cropped.format());
        // Moves the rectangle from view to crop coordinates, where the compared part starts at (4,
        // 4).
        QCOMPARE(shown, cropped.copy(inside.translated(-square.topLeft())));
    }

    void okSavesUniqueFilesAtTheCropSize()
    {
        const QString res = CWQSettingsGlobal::instance()->getResPath();
        // Files left under these names would shift the numbering, so both go before the first
        // save.
        for (const QString& name :
            { QStringLiteral("capturedPhoto.png"), QStringLiteral("capturedPhoto(1).png") })
            QFile::remove(res + QLatin1Char('/') + name);
        // The order counts: the first round leaves capturedPhoto.png behind, which makes the
        // second one take the "(1)" name.
        for (const QString& expected :
            { QStringLiteral("capturedPhoto.png"), QStringLiteral("capturedPhoto(1).png") }) {
            auto dialog = shownDialog(writePattern(m_pictures + QStringLiteral("/ok.png"), 400, 200));
            QVERIFY(dialog);
            QSignalSpy edited(dialog.get(), &CWQPhotoSettingDialog::photoEditted);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->croppedPixmap().isNull(), 60000);
            dialog->form()->btnPhotoSettingOk->click();
            QCOMPARE(edited.count(), 1);
            const QString saved = edited.first().first().toString();
            QCOMPARE(saved, res + QLatin1Char('/') + expected);
            QCOMPARE(QImage(saved).size(), QSize(150, 150));
            QVERIFY(!dialog->isVisible());
        }
    }

    void closesWithoutReporting_data()
    {
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("button");
        QTest::newRow("OK without a picture") << false << QStringLiteral("btnPhotoSettingOk");
        QTest::newRow("Cancel") << true << QStringLiteral("btnPhotoSettingCancel");
        QTest::newRow("title bar close") << true << QStringLiteral("btnClose");
    }
    void closesWithoutReporting()
    {
        QFETCH(bool, withPicture);
        QFETCH(QString, button);
        auto dialog = shownDialog(
            withPicture ? writePattern(m_pictures + QStringLiteral("/c.png"), 300, 300) : QString());
        QVERIFY(dialog);
        QSignalSpy edited(dialog.get(), &CWQPhotoSettingDialog::photoEditted);
        // The title bar button is reached through the dialog's member, the other two by object
        // name.
        QPushButton* pushed = button == QLatin1String("btnClose") ? dialog->m_btnClose
                                                                  : dialog->findChild<QPushButton*>(button);
        QVERIFY(pushed);
        pushed->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 60000);
        QCOMPARE(edited.count(), 0);
    }

    void unreadableFileChangesNothing()
    {
        auto dialog = shownDialog(QString());
        QVERIFY(dialog);
        QFile junk(m_pictures + QStringLiteral("/junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        QVERIFY(!dialog->loadPhoto(junk.fileName()));
        // A loaded picture enables the view, so a disabled view without a selection shows that the
        // failed load left no trace.
        QVERIFY(!dialog->form()->widgetPhoto->isEnabled());
        QCOMPARE(dialog->form()->widgetPhoto->state(), CWQPhotoViewWidget::NoSelection);
    }

    void failedSaveIsNotReported()
    {
        // The "res" folder replaced by a plain file: nothing can be written below it.
        const QString res = CWQSettingsGlobal::instance()->getResPath();
        auto dialog = shownDialog(writePattern(m_pictures + QStringLiteral("/f.png"), 400, 200));
        QVERIFY(dialog);
        // The crop must be ready before the folder goes: OK without a picture just closes the
        // dialog and would not reach the save.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->croppedPixmap().isNull(), 60000);
        QVERIFY(QDir(res).removeRecursively());
        QFile blocker(res);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy edited(dialog.get(), &CWQPhotoSettingDialog::photoEditted);
        dialog->form()->btnPhotoSettingOk->click();
        QCOMPARE(edited.count(), 0);
        // The dialog stays open after a failed save, unlike after a good one, so the crop is not
        // lost.
        QVERIFY(dialog->isVisible());
        // Frees the path again, but the folder itself is not recreated here; a test added below
        // that saves must not count on it.
        QVERIFY(blocker.remove());
    }
};

VK_TEST_MAIN(TestPhotoSetting)
#include "tst_photosetting.moc"
