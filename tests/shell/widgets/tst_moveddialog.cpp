// The frame of the client's dialogs: buttons, keys, dragging, size states, forms, shadow.
#include "WidgetShots.h"
#include "support/VkTest.h"

#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQShadow.h"
#include "shell/widgets/CWQStackBaseWidget.h"
#include "shell/widgets/CWQWidget.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

namespace {

// Counts what the frame's buttons and closing do.
class ProbeDialog : public CWQMovedDialog {
public:
    // Chooses whether the OK slot passes the click on to the frame, which closes the dialog, or
    // swallows it as a subclass with its own handling would.
    bool overrideOk = false;
    int okCount = 0;
    int closeEvents = 0;

    using CWQMovedDialogBase::resizeEdgesAt;

    void onBtnOKClicked() override
    {
        ++okCount;
        if (!overrideOk)
            CWQMovedDialog::onBtnOKClicked();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Counts close events before passing them on. hide() sends none, which is how the tests
        // tell closing from hiding.
        ++closeEvents;
        CWQMovedDialog::closeEvent(event);
    }
};

// A form like those made in the designer: its main layout is installed on the dialog.
struct FakeForm {
    QVBoxLayout* vlMain = nullptr;
    QLabel* lblBody = nullptr;
    // setupFrameForm() is handed this object and calls setupUi() on it, so it has the shape of a
    // generated form.
    void setupUi(QDialog* dialog)
    {
        // The frame widget takes its name from this one with "Bg" added, which is what style rules
        // refer to.
        dialog->setObjectName(QStringLiteral("FakeForm"));
        // Giving the dialog as parent installs the layout on the dialog itself, so the frame has
        // to take it off again before using it.
        vlMain = new QVBoxLayout(dialog);
        lblBody = new QLabel(QStringLiteral("Body of the form"), dialog);
        vlMain->addWidget(lblBody);
    }
};

// Global because a Qt message handler is a plain function that carries no data of its own. The
// test clears it before use.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Other message types are dropped while this handler is installed.
    if (type == QtWarningMsg)
        g_warnings << text;
}

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    // Sent straight to the widget, so neither the focus nor the window system decides who gets the
    // key. Only the press is sent, without a release.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

} // namespace

class TestMovedDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetShots::applyStyle(); }

    void frameIsBuiltAsTheDialogsExpect()
    {
        ProbeDialog dialog;
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(int(dialog.windowFlags() & Qt::WindowType_Mask), int(Qt::Dialog));
        // Translucent only where a compositor blends it, which no offscreen platform has.
        QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), CWQWidgetStyle::isComposited());
        QVERIFY(dialog.testAttribute(Qt::WA_AlwaysShowToolTips));
        QCOMPARE(dialog.m_lblTitle->objectName(), QStringLiteral("lblTitle"));
        QCOMPARE(dialog.m_lblTitle->parentWidget(), static_cast<QWidget*>(dialog.m_frameWidget));
        QCOMPARE(dialog.m_titleButtons->parentWidget(), static_cast<QWidget*>(dialog.m_lblTitle));
        QCOMPARE(dialog.m_btnMin->toolTip(), QStringLiteral("Minimize"));
        QCOMPARE(dialog.m_btnMax->toolTip(), QStringLiteral("Maximize"));
        QCOMPARE(dialog.m_btnClose->toolTip(), QStringLiteral("Close"));
        QCOMPARE(dialog.m_btnClose->size(), QSize(13, 13));
        // The bar and its buttons are null until initButtonBar() has run, so code that touches
        // them has to call it first.
        QVERIFY(!dialog.m_buttonBar && !dialog.m_btnOK && !dialog.m_btnCancel && !dialog.m_chkNoPrompt);
        QCOMPARE(dialog.m_frameWidget->contentsMargins(), QMargins(1, 1, 1, 1));
        QVERIFY(dialog.m_escapeCloses);

        // Hiding the title hides its buttons with it.
        dialog.show();
        dialog.m_lblTitle->hide();
        QVERIFY(!dialog.m_titleButtons->isVisible());
    }

    void titleButtonsFollowTheWidth()
    {
        ProbeDialog dialog;
        dialog.resize(400, 300);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The buttons are 100 wide and stay 10 from the right edge: 400 - 100 - 10 = 290, and 500
        // - 110 = 390 after the resize.
        QCOMPARE(dialog.m_titleButtons->geometry(), QRect(290, 0, 100, 30));
        dialog.resize(500, 300);
        QCOMPARE(dialog.m_titleButtons->x(), 390);
    }

    void buttonsCloseAPlainFrame_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("close") << "btnClose";
        QTest::newRow("ok") << "btnOKBase";
        QTest::newRow("cancel") << "btnCancelBase";
    }

    void buttonsCloseAPlainFrame()
    {
        QFETCH(QString, button);
        ProbeDialog dialog;
        // OK and Cancel exist only after this call; without it findChild() would return null for
        // those two rows.
        dialog.initButtonBar();
        dialog.show();
        dialog.findChild<QPushButton*>(button)->click();
        QVERIFY(!dialog.isVisible());
        // Exactly one close event: the button really closes the dialog instead of hiding it, and
        // does so once.
        QCOMPARE(dialog.closeEvents, 1);
    }

    void anOverriddenSlotDecides()
    {
        ProbeDialog dialog;
        dialog.overrideOk = true;
        dialog.initButtonBar();
        dialog.show();
        // The click reaches the virtual slot, and the frame does nothing of its own besides, so a
        // subclass can keep the dialog open, for instance after a failed check.
        dialog.m_btnOK->click();
        QCOMPARE(dialog.okCount, 1);
        QVERIFY(dialog.isVisible());
    }

    void buttonBarIsBuiltOnce()
    {
        ProbeDialog dialog;
        // Shown first, because the bar can only count as visible later if its window is.
        dialog.show();
        dialog.initButtonBar();
        QWidget* bar = dialog.m_buttonBar;
        QCOMPARE(dialog.m_btnOK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.m_btnCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.m_chkNoPrompt->text(), QStringLiteral("Don't prompt"));
        QVERIFY(dialog.m_chkNoPrompt->isHidden());
        QCOMPARE(dialog.m_btnOK->size(), QSize(80, 25));
        bar->hide();
        // A second call brings the hidden bar back instead of building another, so a subclass may
        // call this more than once.
        dialog.initButtonBar();
        QCOMPARE(dialog.m_buttonBar, bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(dialog.findChildren<QPushButton*>(QStringLiteral("btnOKBase")).size(), 1);
        // Without a layout on the frame widget the subclass places the bar itself.
        QVERIFY(!dialog.m_frameWidget->layout());
    }

    void escapeClosesOrHides()
    {
        ProbeDialog dialog;
        dialog.show();
        // Escape with a modifier is not the close key.
        sendKey(&dialog, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(dialog.isVisible());
        sendKey(&dialog, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.closeEvents, 1);

        // With this off, Escape still takes the dialog away but sends no close event, so code in
        // closeEvent() does not run.
        dialog.m_escapeCloses = false;
        dialog.show();
        sendKey(&dialog, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.closeEvents, 1); // hidden, not closed
    }

    // A dialog without a parent (a question, the close confirmation, settings) opens over
    // the window the user works in, not at the screen centre.
    void opensOverTheActiveWindow()
    {
        QWidget owner;
        owner.setGeometry(40, 60, 500, 400);
        owner.show();
        owner.activateWindow();
        // The dialog looks for the active window when it is shown, so the owner has to be active
        // before that.
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        ProbeDialog dialog;
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        // Two pixels of tolerance, since centring with whole numbers can be off by a rounding step
        // in each direction.
        QVERIFY2(offset.manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // The dialog has no parent widget, yet its native window is tied to the owner's, so a
        // window manager can keep it in front of it.
        QCOMPARE(dialog.windowHandle()->transientParent(), owner.windowHandle());
    }

    void returnNeverPressesOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void returnNeverPressesOk()
    {
        QFETCH(int, key);
        ProbeDialog dialog;
        dialog.initButtonBar();
        // QDialog presses the default button on Return, so this sets up the very case that the
        // frame has to prevent.
        dialog.m_btnOK->setDefault(true);
        dialog.show();
        // Built here and not through sendKey(), because the test reads from the event afterwards
        // that nobody accepted it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
        QVERIFY(!press.isAccepted());
        QCOMPARE(dialog.okCount, 0);
        QVERIFY(dialog.isVisible());
    }

    void doubleClickMaximisesOnlyWithTheButton()
    {
        ProbeDialog dialog;
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseDClick(dialog.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(dialog.isMaximized());
        // The button's status is 2 while maximised and 0 otherwise, and has to change together
        // with the tooltip.
        QCOMPARE(dialog.m_btnMax->property("status").toInt(), 2);
        QCOMPARE(dialog.m_btnMax->toolTip(), QStringLiteral("Restore"));
        QTest::mouseDClick(dialog.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(!dialog.isMaximized());
        QCOMPARE(dialog.m_btnMax->property("status").toInt(), 0);
        QCOMPARE(dialog.m_btnMax->toolTip(), QStringLiteral("Maximize"));

        // The button's visibility is the switch: a dialog that hides it can't be maximised through
        // its title either.
        dialog.m_btnMax->hide();
        QTest::mouseDClick(dialog.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(!dialog.isMaximized());

        // A window without a title (a card) hides the button with the label.
        dialog.m_btnMax->show();
        // The button itself was shown again above, so it is now invisible only through its parent;
        // that has to count as well.
        dialog.m_lblTitle->hide();
        QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(!dialog.isMaximized());
    }

    void minimisedMaximisedWindowComesBackMaximised()
    {
        ProbeDialog dialog;
        dialog.show();
        dialog.m_btnMax->click();
        QVERIFY(dialog.isMaximized());
        dialog.m_btnMin->click();
        QVERIFY(dialog.isMinimized());
        // Does what a window manager does when it brings back a window that was maximised before
        // it was minimised: one flag goes and the other is set in the same step.
        dialog.setWindowState((dialog.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        QVERIFY(dialog.isMaximized());
        QCOMPARE(dialog.m_btnMax->property("status").toInt(), 2);
    }

    void dragMovesTheWindow()
    {
        ProbeDialog dialog;
        dialog.resize(300, 200);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QTest::mousePress(dialog.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
        // A move during a drag carries no button of its own, only the held one in the buttons
        // state. From (40, 10) to (70, 30) is the (30, 20) checked below.
        QMouseEvent move(QEvent::MouseMove, QPoint(70, 30), dialog.m_lblTitle->mapToGlobal(QPoint(70, 30)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.m_lblTitle, &move);
        QCOMPARE(dialog.pos(), start + QPoint(30, 20));
        QTest::mouseRelease(dialog.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    }

    // A press that a child lets through (a label of the body, a blank spot) leaves the window
    // where it is; the title strip moves it.
    void onlyTheTitleStripMovesTheWindow()
    {
        ProbeDialog dialog;
        FakeForm form;
        dialog.setupFrameForm(&form);
        dialog.resize(300, 200);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Presses, moves by (30, 20) and releases on the given widget. The global position is
        // taken before the move is sent, since the window may move under the point.
        const auto drag = [](QWidget* on, QPoint from) {
            QTest::mousePress(on, Qt::LeftButton, Qt::NoModifier, from);
            const QPoint to = from + QPoint(30, 20);
            QMouseEvent move(
                QEvent::MouseMove, to, on->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(on, &move);
            QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, to);
        };
        const QPoint start = dialog.pos();
        // Makes sure the body label lies below the title, so the first drag does not start in the
        // strip.
        QVERIFY(form.lblBody->geometry().top() >= dialog.m_lblTitle->geometry().bottom());
        drag(form.lblBody, QPoint(10, 5));
        QCOMPARE(dialog.pos(), start);
        // A blank spot of the dialog itself, far enough from the edges not to start a resize
        // either.
        drag(&dialog, QPoint(150, 150));
        QCOMPARE(dialog.pos(), start);
        drag(dialog.m_lblTitle, QPoint(40, 10));
        QCOMPARE(dialog.pos(), start + QPoint(30, 20));
    }

    // Where a compositor blends it, a translucent frame paints its body itself, so a body
    // that no style rule paints shows the window's colour rather than what lies behind.
    void translucentFramePaintsItsBody()
    {
        ProbeDialog dialog;
        // Set by hand, since the frame does so only where a compositor is present. The dialog is
        // grabbed without being shown, because showing it would take the attribute away again on a
        // display without one.
        dialog.setAttribute(Qt::WA_TranslucentBackground);
        // Style rules find the frame widget by its name, so a name without a rule leaves the body
        // unpainted by the style.
        dialog.m_frameWidget->setObjectName(QStringLiteral("NoRuleForThisBg"));
        dialog.resize(200, 120);
        const QImage shot = dialog.grab().toImage();
        // The point lies below the title strip, so it tests the body. Full alpha means that
        // nothing behind the window shines through.
        QCOMPARE(qAlpha(shot.pixel(100, 80)), 255);
        QCOMPARE(QColor(shot.pixel(100, 80)), dialog.palette().window().color());
    }

    // Where nothing blends it, a window that asked to be translucent is shown opaque, with
    // the system's background, for frame-based dialogs and for those that ask late.
    void translucencyOnlyWhereComposited()
    {
        if (CWQWidgetStyle::isComposited())
            QSKIP("a compositor blends this display");
        ProbeDialog dialog;
        // Set after construction, as a dialog that asks late would do; the decision therefore has
        // to be made when the window is shown.
        dialog.setAttribute(Qt::WA_TranslucentBackground);
        dialog.resize(200, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
        // Qt sets this attribute along with the translucent one but does not clear it with it, so
        // both have to be taken back for the background to be painted.
        QVERIFY(!dialog.testAttribute(Qt::WA_NoSystemBackground));
        QVERIFY(!dialog.windowHandle()->format().hasAlpha());
    }

    void dragRestoresAMaximisedWindowFirst()
    {
        ProbeDialog dialog;
        dialog.resize(300, 200);
        dialog.show();
        dialog.showMaximized();
        QVERIFY(dialog.isMaximized());
        // Pressed on the dialog itself, but at a height that belongs to the title strip, so it
        // counts as a drag of the title.
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
        QMouseEvent move(QEvent::MouseMove, QPoint(60, 10), dialog.mapToGlobal(QPoint(60, 10)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &move);
        QVERIFY(!dialog.isMaximized());
    }

    void edgesResizeOnlyResizableWindows()
    {
        ProbeDialog dialog;
        dialog.resize(300, 200);
        // The dialog is not shown in this test, so the maximise button must count as available
        // while its window is still hidden. One pixel from the left is an edge, and (298, 198) in
        // 300 by 200 lies on two edges and gives the corner.
        QCOMPARE(dialog.resizeEdgesAt(QPoint(1, 100)), Qt::Edges(Qt::LeftEdge));
        QCOMPARE(dialog.resizeEdgesAt(QPoint(298, 198)), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
        QCOMPARE(dialog.resizeEdgesAt(QPoint(150, 100)), Qt::Edges());
        // No maximise button means the window is not resizable, so its edges are ordinary ground.
        dialog.m_btnMax->hide();
        QCOMPARE(dialog.resizeEdgesAt(QPoint(1, 100)), Qt::Edges());
        dialog.m_btnMax->show();
        // With equal minimum and maximum sizes the edges do nothing, even with the button there.
        dialog.setFixedSize(300, 200);
        QCOMPARE(dialog.resizeEdgesAt(QPoint(1, 100)), Qt::Edges());
    }

    void edgeDragResizesByHandWithoutAWindowManager()
    {
        ProbeDialog dialog;
        dialog.setMinimumSize(200, 150);
        dialog.setGeometry(100, 100, 300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Takes the start in dialog coordinates and the distance to drag, so each call below reads
        // as a change to the geometry.
        auto drag = [&dialog](QPoint from, QPoint by) {
            QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, from);
            QMouseEvent move(QEvent::MouseMove, from + by, dialog.mapToGlobal(from + by), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &move);
            QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, from + by);
        };
        drag(QPoint(298, 198), QPoint(40, 30));
        QCOMPARE(dialog.geometry(), QRect(100, 100, 340, 230));
        // Dragging the left edge keeps the right one at 440: x goes from 100 to 80 and the width
        // from 340 to 360.
        drag(QPoint(1, 100), QPoint(-20, 0));
        QCOMPARE(dialog.geometry(), QRect(80, 100, 360, 230));
        // The width stops at the minimum of 200 and the right edge still stays at 440, so x ends
        // at 240 and the window is not pushed along.
        drag(QPoint(1, 100), QPoint(500, 0)); // not below the minimum
        QCOMPARE(dialog.geometry(), QRect(240, 100, 200, 230));
    }

    void formLayoutMovesOntoTheFrame()
    {
        g_warnings.clear();
        // Qt warns when a widget that already has a layout is given another, so collecting
        // warnings shows whether the form's layout was moved over properly.
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        ProbeDialog dialog;
        dialog.initButtonBar();
        FakeForm form;
        QBoxLayout* main = dialog.setupFrameForm(&form);
        // Put back before the first check, so that a failure is reported through the usual
        // handler.
        qInstallMessageHandler(previous);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        QCOMPARE(main, static_cast<QBoxLayout*>(form.vlMain));
        QCOMPARE(dialog.m_frameWidget->layout(), static_cast<QLayout*>(form.vlMain));
        QCOMPARE(form.vlMain->itemAt(0)->widget(), static_cast<QWidget*>(dialog.m_lblTitle));
        // initButtonBar() ran before the form was set up, and the existing bar still has to end up
        // last in the form's layout.
        QCOMPARE(form.vlMain->itemAt(form.vlMain->count() - 1)->widget(), dialog.m_buttonBar);
        QCOMPARE(dialog.layout()->count(), 1);
        // The dialog gets a new layout that holds just the frame widget, while the form's own
        // layout now lies on that frame.
        QCOMPARE(dialog.layout()->itemAt(0)->widget(), static_cast<QWidget*>(dialog.m_frameWidget));

        QCOMPARE(dialog.m_frameWidget->objectName(), QStringLiteral("FakeFormBg"));
        dialog.m_lblTitle->setText(QStringLiteral("A form dialog"));
        dialog.m_frameWidget->setObjectName(
            QStringLiteral("CWQMessageBoxDialogBg")); // styled for the picture
        dialog.m_chkNoPrompt->show();
        dialog.resize(360, 180);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(WidgetShots::save(&dialog, QStringLiteral("moveddialog_form")));
    }

    void stackPageIsNoConversation()
    {
        CWQStackBaseWidget page;
        QCOMPARE(page.getDialogType(), -2);
    }

    void shadowGrowsAndPaints()
    {
        CWQShadow shadow;
        QCOMPARE(shadow.distance(), 4.0);
        QCOMPARE(shadow.blurRadius(), 10.0);
        QCOMPARE(shadow.color(), QColor(0, 0, 0, 80));
        // Grows by distance plus blur on each side: 4 + 10 = 14, so 10 becomes 10 + 28 = 38.
        // Anything painted outside this rectangle may be cut off.
        QCOMPARE(shadow.boundingRectFor(QRectF(0, 0, 10, 10)), QRectF(-14, -14, 38, 38));

        // Draws a white square from 30 to 90 on a transparent image, so any alpha outside it comes
        // from the effect. The scene owns the item, and the item owns the effect.
        auto render = [](qreal distance, qreal radius) {
            QGraphicsScene scene(0, 0, 120, 120);
            auto* item = scene.addRect(30, 30, 60, 60, Qt::NoPen, QBrush(Qt::white));
            auto* effect = new CWQShadow;
            effect->setDistance(distance);
            effect->setBlurRadius(radius);
            item->setGraphicsEffect(effect);
            QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            scene.render(&painter);
            return image;
        };
        const QImage shadowed = render(4, 10);
        QCOMPARE(shadowed.pixelColor(60, 60), QColor(Qt::white));
        // x = 93 is three pixels to the right of the square, within the reach of the shadow.
        QVERIFY(qAlpha(shadowed.pixel(93, 60)) > 0); // the shadow beside the source
        shadowed.save(QDir::current().absoluteFilePath(QStringLiteral("screens/shadow.png")));

        // With neither distance nor blur the source is painted as it is, and the same point beside
        // it stays fully transparent.
        const QImage plain = render(0, 0);
        QCOMPARE(plain.pixelColor(60, 60), QColor(Qt::white));
        QCOMPARE(qAlpha(plain.pixel(93, 60)), 0);
    }
};

VK_TEST_MAIN(TestMovedDialog)
#include "tst_moveddialog.moc"
