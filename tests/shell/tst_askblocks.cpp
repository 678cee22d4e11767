// A question that returns at once still blocks the window it belongs to, as the nested loop it
// replaced did: on an X screen of the test's own, a real click (through XTEST) on a button
// behind the open question does nothing, and the same click works once it is answered.
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/VkTest.h"

#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

XvfbServer* g_xvfb = nullptr;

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
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    XvfbServer xvfb;
    if (xvfb.start(QStringLiteral("1024x768x24"))) {
        g_xvfb = &xvfb;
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
