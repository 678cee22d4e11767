// Real X input (through XTEST) on an X screen of the test's own. A question that returns at
// once still blocks the window it belongs to, as the nested loop it replaced did: a click on a
// button behind the open question does nothing, and the same click works once it is answered.
// A frameless window's title strip hands a drag to the window manager, never a mere click.
#include "MoveResizeWatch.h"
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/VkTest.h"

#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

XvfbServer* g_xvfb = nullptr;
MoveResizeWatch* g_windowManager = nullptr;

QPoint centreOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class TestAskBlocks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available");
    }

    void questionBlocksItsWindow_data()
    {
        QTest::addColumn<bool>("owned");
        QTest::newRow("the window's question") << true;
        QTest::newRow("an application-wide question") << false;
    }

    void questionBlocksItsWindow()
    {
        QFETCH(bool, owned);
        XtestMouse mouse(g_xvfb->display());
        QWidget window;
        window.setGeometry(20, 20, 600, 420);
        auto* behind = new QPushButton(QStringLiteral("Behind"), &window);
        behind->setGeometry(10, 10, 120, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(behind, &QPushButton::clicked);
        // The click works while nothing is asked.
        mouse.click(centreOf(behind));
        QTRY_COMPARE(clicked.size(), 1);

        int cancelled = 0;
        QPointer<CWQMessageBoxDialog> box = CWQAsk::question(
            owned ? &window : nullptr, QStringLiteral("确定要删除该联系人吗？"), &window, [] {},
            [&cancelled] { ++cancelled; });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(!box->geometry().contains(centreOf(behind)));
        mouse.click(centreOf(behind));
        // The user then answers; the click behind came first, so it has been handled by now.
        mouse.click(centreOf(box->findChild<QPushButton*>(QStringLiteral("btnCancelBase"))));
        QTRY_COMPARE(cancelled, 1);
        QCOMPARE(clicked.size(), 1);
        QTRY_VERIFY(box.isNull());

        mouse.click(centreOf(behind));
        QTRY_COMPARE(clicked.size(), 2);
    }

    // A click on the title strip shorter than a drag (a touchpad tap) leaves the window where
    // it is: the window manager, which would then move it with the pointer until the next
    // click, is asked only once the pointer moves with the button held.
    void titleStripMovesOnlyWhenDragged()
    {
        XtestMouse mouse(g_xvfb->display());
        CWQMovedDialog dialog;
        dialog.setGeometry(100, 100, 300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint strip = mouse.onScreen(&dialog, QPoint(dialog.width() / 2, 12));
        const int before = g_windowManager->requests();
        mouse.click(strip);
        mouse.moveTo(strip + QPoint(40, 30));
        QVERIFY(dialog.isVisible());
        QCOMPARE(g_windowManager->requests(), before);

        // Elsewhere on the strip, so that the press makes no double click with the click.
        const QPoint from = strip - QPoint(60, 0);
        mouse.moveTo(from);
        mouse.press();
        mouse.moveTo(from + QPoint(20, 10));
        QTRY_COMPARE(g_windowManager->requests(), before + 1);
        mouse.release();
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    XvfbServer xvfb;
    std::unique_ptr<MoveResizeWatch> windowManager;
    if (xvfb.start(QStringLiteral("1024x768x24"))) {
        g_xvfb = &xvfb;
        windowManager = std::make_unique<MoveResizeWatch>(xvfb.display());
        g_windowManager = windowManager.get();
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAskBlocks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_askblocks.moc"
