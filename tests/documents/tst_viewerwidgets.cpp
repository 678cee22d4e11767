// The QR-code widget and the round progress indicator: what they show and which clicks count.
#include "DocumentsTestSupport.h"

#include "documents/CWQQRCodeWidget.h"
#include "documents/CWQRoundProgressBar.h"

#include "support/VkTest.h"

#include <QLabel>

using namespace DocTest;

// Each case builds its widget on the stack, so the cases share only what initTestCase loads once
// before them.
class TestViewerWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadSettings(); }

    void qrCodeShowsCodesAndTakesLeftClicks()
    {
        CWQQRCodeWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(widget.size(), QSize(230, 230));
        // The picture shown before any code is set is the reference: an empty string must leave it
        // alone and a real one must replace it.
        const QImage placeholder = widget.codeLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!placeholder.isNull());
        QVERIFY(widget.logoLabel()->isHidden());
        widget.setQRCode(QString()); // nothing to encode: unchanged
        QCOMPARE(widget.codeLabel()->pixmap(Qt::ReturnByValue).toImage(), placeholder);
        QVERIFY(widget.logoLabel()->isHidden());
        widget.setQRCode(QStringLiteral("vokara-qr-token-1"));
        QVERIFY(widget.logoLabel()->isVisible());
        // The 34-pixel logo sits in the centre of the 230-pixel widget: (230 - 34) / 2 = 98 on
        // both axes.
        QCOMPARE(widget.logoLabel()->geometry(), QRect(98, 98, 34, 34));
        const QImage code = widget.codeLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(code != placeholder);
        // An empty string after a real one keeps the last code and its logo rather than going back
        // to the placeholder.
        widget.setQRCode(QString());
        QVERIFY(widget.logoLabel()->isVisible());
        QCOMPARE(widget.codeLabel()->pixmap(Qt::ReturnByValue).toImage(), code);
        shot(&widget, QStringLiteral("qrcode"));

        QSignalSpy clicked(&widget, &CWQQRCodeWidget::logoClicked);
        QTest::mouseClick(&widget, Qt::RightButton, {}, QPoint(10, 10));
        mouse(&widget, QEvent::MouseButtonPress, QPoint(10, 10));
        // The widget is 230 wide, so a release at x = 400 is outside it and ends the press without
        // a click.
        mouse(&widget, QEvent::MouseButtonRelease, QPoint(400, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(clicked.count(), 1);
    }

    void progressDrawsTheArcAndPercentage_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("rightHalfLit"); // a point on the ring at three o'clock
        QTest::addColumn<bool>("leftHalfLit"); // and at nine o'clock
        QTest::newRow("0") << 0 << false << false;
        // 37 percent of a turn is about 133 degrees. Clockwise from twelve o'clock that is past
        // three o'clock (90) but short of nine (270), hence lit on the right only.
        QTest::newRow("37") << 37 << true << false;
        QTest::newRow("100") << 100 << true << true;
    }
    void progressDrawsTheArcAndPercentage()
    {
        QFETCH(int, value);
        QFETCH(bool, rightHalfLit);
        QFETCH(bool, leftHalfLit);
        CWQRoundProgressBar bar;
        // The points sampled below are pixels of a 50 by 50 picture, so they hold for this size
        // only.
        bar.setFixedSize(50, 50);
        bar.setValue(value);
        QCOMPARE(bar.value(), double(value));
        const QImage image = bar.grab().toImage();
        auto lit = [&](int x, int y) { return image.pixelColor(x, y).lightness() > 200; };
        QCOMPARE(lit(40, 22), rightHalfLit);
        QCOMPARE(lit(5, 22), leftHalfLit);
        QVERIFY(image.pixelColor(22, 8).lightness() < image.pixelColor(48, 48).lightness()); // the dark disc
        shot(&bar, QStringLiteral("progress-%1").arg(value));
    }
};

VK_TEST_MAIN(TestViewerWidgets)
#include "tst_viewerwidgets.moc"
