// The region capture over a supplied desktop picture: selecting, moving and resizing the
// region, completing it (file, clipboard, notice), a failed save, and the ways out.
#include "DocumentsTestSupport.h"

#include "core/CWQNotifyCenter.h"
#include "core/WQNR.h"
#include "documents/CWQScreenCaptureWidget.h"
#include "shell/widgets/CWQWidget.h"

#include "support/NotifySpy.h"
#include "support/SaveOverAFile.h"
#include "support/VkTest.h"
#include "support/WhenUp.h"

#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

using namespace DocTest;

// Drives a CWQScreenCaptureWidget with synthetic mouse and key events and checks its state, its
// painted window, and the files, clipboard and notices it leaves behind. Qt Test runs
// initTestCase() first, which builds the one picture all the tests capture from; each test then
// starts a capture widget of its own. The private helpers turn a drag into press, move and
// release, answer the save dialog, and look for the failure box in a grab of the window. The
// capture folder and the clipboard outlive a single test, so a test that depends on them sets them
// up itself.
class TestScreenCapture : public QObject {
    Q_OBJECT

    QPixmap m_desktop;

    void press(CWQScreenCaptureWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(&w, QEvent::MouseButtonPress, at, button, button);
    }
    // No button is left in the held-buttons argument, because Qt reports the state after the
    // release.
    void release(CWQScreenCaptureWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(&w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // A move has no button of its own; the left button is passed as held, which is what makes it a
    // drag.
    void moveTo(CWQScreenCaptureWidget& w, QPoint at)
    {
        mouse(&w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        // Paints at once instead of waiting for the event loop, so the drawing during a drag is
        // exercised too.
        w.repaint();
    }
    // Answers the save dialog, once it is up, with a file name, as a user would type it.
    static bool answerSaveDialog(const QString& path)
    {
        // The dialog opens while events are processed, so this waits until the active modal widget
        // is a QFileDialog; any other widget or none gives null from the cast and keeps it
        // waiting.
        if (!VkTest::waitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }))
            return false;
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is invoked by name. The result tells only
        // that the slot was found and called, not that the picture was saved.
        return QMetaObject::invokeMethod(dialog, "accept");
    }
    // The failure box is painted: its colour fills a good part of the window.
    static bool failureShown(CWQScreenCaptureWidget& w)
    {
        const QImage image = w.grab().toImage();
        int filled = 0;
        // Every second pixel in both directions is sampled, a quarter of them all, so more than
        // 200 hits stand for roughly 800 pixels of exactly that colour.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                filled += QColor(image.pixel(x, y)) == CWQScreenCaptureWidget::failureColor();
        return filled > 200;
    }
    // What the drag does depends on where it begins: with no selection it draws one, inside a
    // selection it moves it, and on a handle it resizes it.
    void select(CWQScreenCaptureWidget& w, QPoint from, QPoint to)
    {
        press(w, from);
        moveTo(w, to);
        release(w, to);
    }

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        // The tests call pattern(800, 600) again to compare pixels, so it must give the same
        // picture for the same size.
        m_desktop = QPixmap::fromImage(pattern(800, 600));
    }

    void selectsMovesAndResizes()
    {
        CWQScreenCaptureWidget capture;
        capture.startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        QVERIFY(capture.isVisible());
        QCOMPARE(capture.geometry(), QRect(0, 0, 800, 600));
        QCOMPARE(capture.state(), CWQScreenCaptureWidget::NoSelection);
        shot(&capture, QStringLiteral("capture-help"));
        // A click alone selects one pixel.
        select(capture, QPoint(50, 50), QPoint(50, 50));
        QCOMPARE(capture.selectionRect(), QRect(50, 50, 1, 1));
        QVERIFY(capture.toolbar()->isVisible());
        // Without this the next drag would begin with a selection already in place instead of
        // drawing a new one.
        capture.cancelSelectedRect();
        QCOMPARE(capture.state(), CWQScreenCaptureWidget::NoSelection);
        QVERIFY(!capture.toolbar()->isVisible());

        // Dragged from bottom right to top left, the rectangle must still come out normalized.
        // Both corners belong to it, so 100 to 300 by 100 to 200 is 201 by 101 pixels.
        select(capture, QPoint(300, 200), QPoint(100, 100));
        QCOMPARE(capture.selectionRect(), QRect(QPoint(100, 100), QPoint(300, 200)));
        QCOMPARE(capture.selectionPixmap().size(), QSize(201, 101));
        QCOMPARE(
            capture.selectionPixmap().toImage().pixelColor(0, 0), pattern(800, 600).pixelColor(100, 100));
        QCOMPARE(capture.toolbar()->geometry().right(), 300 - 1);
        QVERIFY(capture.toolbar()->geometry().top() > 200);
        shot(&capture, QStringLiteral("capture-selected"));
        // A move past the desktop's edge stops there.
        select(capture, QPoint(200, 150), QPoint(-500, -500));
        capture.repaint();
        // The press at (200, 150) was inside the selection, so the drag moved it. By the pointer
        // alone its corner would land at (-600, -550); it is held at (0, 0) and keeps its size.
        QCOMPARE(capture.selectionRect().topLeft(), QPoint(0, 0));
        QCOMPARE(capture.selectionRect().size(), QSize(201, 101));
        select(capture, QPoint(100, 50), QPoint(2000, 2000));
        capture.repaint();
        // The corner is held at the desktop's width and height, which puts the 201 by 101
        // selection at (600, 500).
        QCOMPARE(capture.selectionRect().bottomRight(), QPoint(800, 600));
        // The top handle dragged below the bottom turns the rectangle over.
        const QRect before = capture.selectionRect();
        // The press has to land on the middle of the top edge, here (700, 500), to catch the
        // handle.
        const QPoint topHandle((before.left() + before.right()) / 2, before.top());
        select(capture, topHandle, QPoint(topHandle.x(), before.bottom() + 40));
        capture.repaint();
        // The pointer ends at y 640, 40 below the old bottom of 600; that old bottom becomes the
        // new top, and the height is the 40 dragged past it.
        QCOMPARE(capture.selectionRect().top(), before.bottom());
        QCOMPARE(capture.selectionRect().height(), 40);
        QCOMPARE(capture.state(), CWQScreenCaptureWidget::Resized);
        // Near the bottom of the screen the toolbar goes above the selection.
        QVERIFY(capture.toolbar()->geometry().bottom() < capture.selectionRect().top());
    }

    void completeWritesCopiesAndAnnounces()
    {
        QWidget mainWindow;
        mainWindow.showMaximized();
        mainWindow.showMinimized();
        CWQScreenCaptureWidget capture;
        QSignalSpy finished(&capture, &CWQScreenCaptureWidget::captureFinished);
        NotifySpy notices(&CWQNotifyCenter::notifyRefresh);
        // Hands over the minimized window with the state it should have after the capture; the
        // last two checks look for it.
        capture.startCaptureOn(m_desktop, &mainWindow, int(Qt::WindowMaximized));
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        // Both ends count, so 10 to 109 by 20 to 69 gives the 100 by 50 picture expected in the
        // file and on the clipboard.
        select(capture, QPoint(10, 20), QPoint(109, 69));
        mouse(&capture, QEvent::MouseButtonDblClick, QPoint(50, 50));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!capture.isVisible());
        const QString path = capture.lastCapturedPath();
        QVERIFY(
            path.startsWith(CWQSettingsGlobal::instance()->getScreencapturePath() + QStringLiteral("/sc_")));
        QCOMPARE(QImage(path).size(), QSize(100, 50));
        QCOMPARE(QImage(path).pixelColor(0, 0), pattern(800, 600).pixelColor(10, 20));
        // The file is there as soon as the double click returns, but the notice may come later, so
        // it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 60000);
        QCOMPARE(notices.last().at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_SCREEN_CAPTURED);
        QCOMPARE(notices.last().at(4).toMap().value(QStringLiteral("capturedFilePath")).toString(), path);
        QCOMPARE(QApplication::clipboard()->pixmap().size(), QSize(100, 50));
        QVERIFY(mainWindow.windowState() & Qt::WindowMaximized);
        QVERIFY(mainWindow.isVisible());
    }

    // A picture that cannot be written is announced to no one; the capture says so over the
    // selection and stays open for another try.
    void failedCompleteSaysSoAndStaysOpen()
    {
        const QString folder = CWQSettingsGlobal::instance()->getScreencapturePath();
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file now has the folder's name, so the folder cannot be made again until it is
        // removed.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CWQScreenCaptureWidget capture;
        NotifySpy notices(&CWQNotifyCenter::notifyRefresh);
        // The clipboard may still hold a picture from an earlier test, which would spoil the check
        // that nothing was copied.
        QApplication::clipboard()->clear();
        capture.startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        select(capture, QPoint(10, 20), QPoint(309, 219));
        capture.completeCapture();
        // Gives a notice that was queued by mistake the chance to arrive before the count is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(capture.isVisible());
        QVERIFY(capture.lastCapturedPath().isEmpty());
        QCOMPARE(notices.count(), 0);
        QVERIFY(QApplication::clipboard()->pixmap().isNull());
        QVERIFY(capture.failureText().contains(folder));
        QVERIFY(failureShown(capture));
        shot(&capture, QStringLiteral("capture-complete-failed"));
        // Once the folder can be made, the same selection completes.
        QVERIFY(blocker.remove());
        capture.completeCapture();
        QVERIFY(!capture.isVisible());
        QVERIFY(QFile::exists(capture.lastCapturedPath()));
    }

    // Save into a folder where no file may be created: the capture stays, says where it could
    // not write, and a second save elsewhere ends it. (Not a folder whose write bit is off:
    // root, which may run the tests, writes there all the same.)
    void failedSaveSaysSoAndStaysOpen()
    {
        CWQScreenCaptureWidget capture;
        QSignalSpy finished(&capture, &CWQScreenCaptureWidget::captureFinished);
        capture.startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        select(capture, QPoint(100, 100), QPoint(399, 299));
        const QString refused = QStringLiteral("/proc/vk_capture.png");
        capture.savePixmap();
        // savePixmap() has returned with the dialog still open, so it can be answered from here.
        QVERIFY(answerSaveDialog(refused));
        QVERIFY(capture.isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(capture.toolbar()->isVisible());
        QCOMPARE(capture.failureText(), QStringLiteral("The picture could not be saved to\n") + refused);
        QVERIFY(failureShown(capture));
        shot(&capture, QStringLiteral("capture-save-failed"));

        const QString target = VkTest::homePath() + QStringLiteral("/saved capture.png");
        capture.savePixmap();
        QVERIFY(answerSaveDialog(target));
        // Checked without waiting: accepting the dialog writes the file and ends the capture
        // before the call returns.
        QVERIFY(!capture.isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(QImage(target).size(), QSize(300, 200));
        QVERIFY(capture.failureText().isEmpty() || !capture.isVisible());
    }

    // Saved over a file that exists: while the question whether to replace it is up the
    // capture goes, as a sign-out retires it; the question goes with it and the file stays.
    void captureGoesWhileAskedToReplace()
    {
        const QString target = VkTest::homePath() + QStringLiteral("/kept capture.png");
        {
            // The inner scope closes the file, so its four bytes are on disk before the capture
            // meets it.
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
        }
        // Made on the heap because the test deletes it with deleteLater(); the QPointer turns null
        // when that happens.
        QPointer<CWQScreenCaptureWidget> capture = new CWQScreenCaptureWidget;
        capture->startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(capture));
        select(*capture, QPoint(100, 100), QPoint(299, 199));
        bool went = false;
        // Both watchers are set before savePixmap(), so it does not matter whether that call
        // returns before the dialogs are dealt with.
        WhenUp question(SaveOverAFile::question, [&](QWidget* box) {
            const QPointer<QWidget> up(box);
            capture->close();
            capture->deleteLater();
            went = VkTest::waitUntil([&] {
                // deleteLater() normally waits until control is back in the event loop it was
                // called from, and this callback is still running inside that loop, so the
                // deletion is carried out by hand.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return capture.isNull() && up.isNull();
            });
            // A question that outlived the capture is answered, so that the test fails on went
            // instead of hanging.
            if (up)
                SaveOverAFile::confirm(up);
        });
        WhenUp answer(
            SaveOverAFile::fileDialog, [&](QWidget* dialog) { SaveOverAFile::choose(dialog, target); });
        capture->savePixmap();
        QVERIFY(VkTest::waitUntil([&] { return question.done(); }));
        QVERIFY(went);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    void waysOut()
    {
        CWQScreenCaptureWidget capture;
        QSignalSpy finished(&capture, &CWQScreenCaptureWidget::captureFinished);
        capture.startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        capture.completeCapture(); // nothing selected: stays open
        QVERIFY(capture.isVisible());
        select(capture, QPoint(10, 10), QPoint(60, 60));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&capture, &enter);
        QVERIFY(capture.isVisible());
        press(capture, QPoint(5, 5), Qt::RightButton);
        release(capture, QPoint(5, 5), Qt::RightButton);
        QCOMPARE(capture.state(), CWQScreenCaptureWidget::NoSelection);
        QVERIFY(capture.isVisible());
        // With the selection already dropped by the first right click, a right release alone
        // closes the capture. The finished signal comes for a capture given up as well.
        release(capture, QPoint(5, 5), Qt::RightButton);
        QVERIFY(!capture.isVisible());
        QCOMPARE(finished.count(), 1);
        // The same widget can be started again after it has closed. Escape then ends it at once
        // even with a selection, where a right click only dropped the selection.
        capture.startCaptureOn(m_desktop, nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        select(capture, QPoint(10, 10), QPoint(60, 60));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&capture, &escape);
        QVERIFY(!capture.isVisible());
        QCOMPARE(finished.count(), 2);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc file has to be included after it.
VK_TEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
