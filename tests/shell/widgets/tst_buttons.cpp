// The push buttons: double clicks, the capture button's menu, picture drawing, and
// where a resource button's picture comes from.
#include "FakeServices.h"
#include "WidgetShots.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQButtonCapture.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQMenuNoShadow.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace {

// One flat colour lets a test sample a single pixel and know which picture was drawn. The default
// of 60x60 matches the button size used in most of the pixel checks.
QPixmap face(QColor colour, QSize size = QSize(60, 60))
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Draws the widget off screen, whether or not it is shown. Only DrawChildren is passed, without
// DrawWindowBackground, so pixels the widget does not paint itself stay at alpha 0.
QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the alpha and colour checks would
    // read garbage.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Delivers the event synchronously, so signals and state can be checked on the next line. The
// position is fixed at (5, 5). `buttons` is the state after the event: the held button for a
// press, NoButton for a release. `accepted`, when given, receives the flag the handler left on the
// event.
void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
    bool* accepted = nullptr)
{
    QMouseEvent event(
        type, QPointF(5, 5), widget->mapToGlobal(QPoint(5, 5)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    if (accepted)
        *accepted = event.isAccepted();
}

// Sends the enter or leave event straight to the widget, so hover tests do not depend on where the
// real cursor is.
void hover(QWidget* widget, bool in)
{
    QEvent event(in ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Builds the payload of a notification that carries the picture itself. localPathFromANotification
// uses the key "localPath" instead, which carries only a file name.
QVariantMap pictureMap(const QPixmap& pixmap)
{
    return { { QStringLiteral("lpixmap"), pixmap } };
}

} // namespace

// The fakes and the global settings live across all the test methods, so a test that counts
// something must clear the record or take a baseline first, and one that toggles a setting should
// put it back.
class TestButtons : public QObject {
    Q_OBJECT

    FakeServices m_services;
    // Keeps the list of requested resource ids, which failingPictureIsNotAskedForAtEveryPaint
    // counts.
    FakeDirectory m_directory;
    // Removed with its contents when the test object is destroyed, so files written by one test
    // stay readable for background loads until the end of the run.
    QTemporaryDir m_files;

    // The image format follows from the suffix of `name`. The tests use .png, which is lossless,
    // so the decoded pixels can be compared with the exact colour.
    QString writePicture(const QString& name, QColor colour)
    {
        const QString path = m_files.filePath(name);
        face(colour).save(path);
        return path;
    }

private slots:
    // Qt Test runs this once before the first test. The fakes are installed by pointer to members,
    // which outlive cleanupTestCase, where they are removed again.
    void initTestCase()
    {
        WidgetShots::applyStyle();
        installFakes(&m_services, &m_directory);
    }

    void cleanupTestCase() { removeFakes(); }

    void baseReportsLeftDoubleClicks()
    {
        CWQButtonBase button;
        QSignalSpy doubled(&button, &CWQButtonBase::leftDoubleClicked);
        // The right button goes first, so that a count of 0 shows the filter at work before the
        // left button raises it to 1.
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton);
        QCOMPARE(doubled.size(), 0);
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(doubled.size(), 1);
    }

    void roundCloseButton()
    {
        CWQButtonRoundClose close;
        QCOMPARE(close.objectName(), QStringLiteral("CWQButtonRoundClose"));
        // Nothing here sets a size or a name: both must come from the constructor.
        QCOMPARE(close.size(), QSize(12, 12));
        QSignalSpy entered(&close, &CWQButtonRoundClose::mouseEnter);
        QSignalSpy left(&close, &CWQButtonRoundClose::mouseLeave);
        hover(&close, true);
        hover(&close, false);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(left.size(), 1);
    }

    void passiveImageLetsClicksThrough()
    {
        CWQButtonImage button;
        QSignalSpy pressed(&button, &QPushButton::pressed);
        QSignalSpy doubled(&button, &CWQButtonImage::doubleClicked);
        // Starts as true, so a false afterwards can only have come from the event. Qt passes an
        // ignored mouse event on to the parent widget, which is what lets a click through a
        // passive button.
        bool accepted = true;
        button.setOption(CWQButtonImage::OptPassive, true);
        sendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, &accepted);
        QVERIFY(!accepted);
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(pressed.size() + doubled.size(), 0);

        // The same button is used again, to show that the option can be switched back and leaves
        // nothing disabled.
        button.setOption(CWQButtonImage::OptPassive, false);
        sendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(pressed.size(), 1);
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton);
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(doubled.size(), 2);
        // The signal's argument tells the buttons apart: true for the right one, sent first, and
        // false for the left.
        QCOMPARE(doubled.at(0).first().toBool(), true);
        QCOMPARE(doubled.at(1).first().toBool(), false);
    }

    void imageWithoutPictureDrawsNothing()
    {
        CWQButtonImage button;
        button.resize(40, 40);
        button.setImage(QPixmap()); // ignored
        QVERIFY(button.m_pixmap.isNull());
        // The loop below samples every fifth pixel in both directions, 8 x 8 = 64 points of the
        // 40x40 image, and each must still be fully transparent.
        const QImage image = render(&button);
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void defaultPictureShowsUntilThePictureComes()
    {
        CWQButtonImage button;
        button.resize(60, 60);
        button.m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
        button.setOption(CWQButtonImage::OptDirectDefault, true);
        // Rendering has a side effect that is needed here: the default picture is loaded during
        // the paint and, with OptDirectDefault, ends up in m_pixmap. Without this call the next
        // check would find a null pixmap.
        render(&button);
        QVERIFY(!button.m_pixmap.isNull());
        button.setImage(face(Qt::blue));
        QCOMPARE(render(&button).pixelColor(30, 30), QColor(Qt::blue));
    }

    // Mode 3 shows without hover, modes 1 and 2 need either hover or the "always" option, and mode
    // 0 shows nothing even when hovered.
    void overlayShowsWhenItShould_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("shown");
        QTest::newRow("edit head without hover") << 3 << false << false << true;
        QTest::newRow("replace without hover") << 1 << false << false << false;
        QTest::newRow("preview without hover") << 2 << false << false << false;
        QTest::newRow("replace hovered") << 1 << false << true << true;
        QTest::newRow("preview always") << 2 << true << false << true;
        QTest::newRow("none hovered") << 0 << false << true << false;
    }

    void overlayShowsWhenItShould()
    {
        QFETCH(int, mode);
        QFETCH(bool, always);
        QFETCH(bool, hovered);
        QFETCH(bool, shown);
        CWQButtonImage button;
        button.resize(60, 60);
        // The column is an int because QFETCH needs the exact column type; the field itself is a
        // quint8.
        button.m_overlayMode = quint8(mode);
        button.setOption(CWQButtonImage::OptOverlayAlways, always);
        button.setImage(face(Qt::white));
        if (hovered)
            hover(&button, true);
        // A pixel near the bottom-left corner lies in every overlay.
        const QColor corner = render(&button).pixelColor(2, 57);
        // Works in both directions: without an overlay the corner must be exactly the picture's
        // white, and with one it must differ. The check after it also wants it clearly darker, red
        // below 160 instead of 255.
        QCOMPARE(corner != QColor(Qt::white), shown);
        if (shown)
            QVERIFY(corner.red() < 160);
    }

    // In a button 60 high the lower third starts at y = 40. The sample at y = 50 must be tinted,
    // while the one at y = 20 must still be pure white.
    void statusBandSitsOnTheLowerThird()
    {
        CWQButtonImage button;
        button.resize(60, 60);
        button.m_radius = 4;
        button.m_statusMark = 1;
        button.setImage(face(Qt::white));
        const QImage image = render(&button);
        const QColor band = image.pixelColor(4, 50);
        QVERIFY(band.red() > 240 && band.green() < 180); // red band over white
        QCOMPARE(image.pixelColor(30, 20), QColor(Qt::white));
    }

    // The 80x40 picture already has the button's height, so it is not scaled and 40 columns must
    // go, 20 on each side. That leaves source columns 20 to 59, the green part: button x = 1 shows
    // column 21 and x = 38 shows column 58. A crop from the left edge would give red at x = 1, and
    // one from the right edge red at x = 38.
    void fillModeCentresTheCrop()
    {
        CWQButtonImage button;
        button.resize(40, 40);
        button.m_scaleMode = CWQButtonImage::ScaleFill;
        QPixmap wide(80, 40);
        wide.fill(Qt::red);
        {
            // The inner scope ends the painter before the pixmap is handed to setImage; a pixmap
            // should not be copied while a painter is still active on it.
            QPainter painter(&wide);
            painter.fillRect(20, 0, 40, 40, Qt::green);
        }
        button.setImage(wide);
        const QImage image = render(&button);
        QCOMPARE(image.pixelColor(1, 20), QColor(Qt::green));
        QCOMPARE(image.pixelColor(38, 20), QColor(Qt::green));
    }

    // Lays out the variants side by side and saves them as pictures to look at. The assertions in
    // this body cover only that the window appears and that the first picture is saved.
    void galleryLooksRight()
    {
        QWidget gallery;
        gallery.setStyleSheet(QStringLiteral("background:#f3f3f3;"));
        auto* grid = new QGridLayout(&gallery);
        // `setup` runs after the common defaults, so a variant can override any of them. Adding
        // the button to the grid makes it a child of the gallery, which deletes it.
        auto add = [grid](int column, int size, std::function<void(CWQButtonImage*)> setup) {
            auto* button = new CWQButtonImage;
            button->setFixedSize(size, size);
            button->m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
            button->setOption(CWQButtonImage::OptDirectDefault, true);
            setup(button);
            grid->addWidget(button, 0, column);
        };
        add(0, 60, [](CWQButtonImage*) {});
        add(1, 60, [](CWQButtonImage* b) { b->m_radius = 30; });
        add(2, 60, [](CWQButtonImage* b) {
            b->m_radius = 6;
            b->setOption(CWQButtonImage::OptFramed, true);
            b->m_statusMark = 1;
        });
        add(3, 40, [](CWQButtonImage* b) {
            b->m_radius = 4;
            b->m_statusMark = 2;
        });
        add(4, 60, [](CWQButtonImage* b) { b->m_overlayMode = CWQButtonImage::OverlayEditHead; });
        add(5, 60, [](CWQButtonImage* b) {
            b->m_overlayMode = CWQButtonImage::OverlayPreview;
            b->setOption(CWQButtonImage::OptOverlayAlways, true);
        });
        add(6, 60, [](CWQButtonImage* b) {
            b->m_overlayMode = CWQButtonImage::OverlayReplace;
            b->setOption(CWQButtonImage::OptOverlayAlways, true);
            b->m_radius = 8;
        });
        auto* capture = new CWQButtonCapture;
        capture->setFixedSize(36, 18);
        grid->addWidget(capture, 0, 7);
        auto* close = new CWQButtonRoundClose;
        grid->addWidget(close, 0, 8);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        QVERIFY(WidgetShots::save(&gallery, QStringLiteral("buttons_gallery")));
        // Brings the window to the layout's preferred size before the grab, so the second picture
        // has no stretched cells. Doubling it then makes small details easier to see.
        gallery.resize(gallery.sizeHint());
        const QPixmap shot = gallery.grab();
        shot.scaled(shot.size() * 2)
            .save(QDir::current().absoluteFilePath(QStringLiteral("screens/buttons_gallery@2x.png")));
    }

    void captureTooltipNamesTheHotKey()
    {
        // The shortcut must be set before the button is built, because the constructor makes the
        // tooltip from it. The later change shows that updateToolTip only returns the new text and
        // does not apply it.
        CWQSettingsGlobal::instance()->setInterceptScreenShortcut(QStringLiteral("Ctrl+Alt+S"));
        CWQButtonCapture button;
        QCOMPARE(button.toolTip(), QStringLiteral("Screen capture(Ctrl+Alt+S)"));
        CWQSettingsGlobal::instance()->setInterceptScreenShortcut(QStringLiteral("Ctrl+Shift+Q"));
        QCOMPARE(button.updateToolTip(), QStringLiteral("Screen capture(Ctrl+Shift+Q)"));
        QCOMPARE(button.toolTip(), QStringLiteral("Screen capture(Ctrl+Alt+S)")); // the caller sets it
    }

    // The button is 36 wide: x = 5 is the plain part and x = 28 lies on the arrow. Arrow presses
    // open the menu and do not emit pressed, so the spy still reads 1 after three rounds.
    void captureArrowOpensOneMenu()
    {
        CWQButtonCapture button;
        button.resize(36, 18);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy pressed(&button, &QPushButton::pressed);

        // Left of the arrow: a plain press.
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 9));
        QCOMPARE(pressed.size(), 1);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 9));

        // Changed after the button was built, so the menu text checked below cannot be a copy
        // taken in the constructor.
        CWQSettingsGlobal::instance()->setInterceptScreenShortcut(QStringLiteral("Ctrl+Alt+A"));
        // The setting is global and may hold either value, so the test works relative to it; the
        // second trigger further down restores it.
        const bool hideBefore = CWQSettingsGlobal::instance()->isHideWhenCapture();
        for (int round = 0; round < 3; ++round) {
            // The press returns with the menu open; the button stays down until it hides.
            QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(28, 9));
            // menu() may be null before the first opening, so the pointer is tested before it is
            // used.
            QTRY_VERIFY(button.menu() && button.menu()->isVisible());
            QVERIFY(button.isDown());
            button.menu()->hide();
            QVERIFY(!button.isDown());
        }
        QCOMPARE(pressed.size(), 1);
        // One menu for the button's life, however often it opens.
        QCOMPARE(button.findChildren<QMenu*>().size(), 1);
        const QList<QAction*> actions = button.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Screen capture(Ctrl+Alt+A)"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Hide current window when capture"));
        QCOMPARE(actions.at(2)->isChecked(), hideBefore);

        // Triggering the action must flip the stored setting and the check mark together.
        actions.at(2)->trigger();
        QCOMPARE(CWQSettingsGlobal::instance()->isHideWhenCapture(), !hideBefore);
        QCOMPARE(actions.at(2)->isChecked(), !hideBefore);
        actions.at(2)->trigger();
        QCOMPARE(CWQSettingsGlobal::instance()->isHideWhenCapture(), hideBefore);

        // The counter belongs to the shared fake, so only the difference made by this trigger is
        // compared.
        const int captures = m_services.captures;
        actions.at(0)->trigger();
        QCOMPARE(m_services.captures, captures + 1);
    }

    void transientMenuIsFreedAfterClosing()
    {
        QWidget owner;
        // The menu deletes itself, so it is held in a QPointer, which turns null at that moment; a
        // raw pointer would dangle. `owner` is still alive during the wait, so the deletion must
        // come from closing and not from the parent's destructor.
        QPointer<CWQMenuNoShadow> menu = CWQMenuNoShadow::createTransient(&owner);
        QVERIFY(menu->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(menu->windowFlags() & Qt::NoDropShadowWindowHint);
        // Translucent only where a compositor blends it, which no offscreen platform has.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QVERIFY(!menu->testAttribute(Qt::WA_TranslucentBackground));
        menu->addAction(QStringLiteral("Delete"));
        menu->popup(QPoint(10, 10));
        QVERIFY(VkTest::waitUntil([&] { return menu->isVisible(); }));
        menu->hide();
        QVERIFY(VkTest::waitUntil([&] {
            // Deferred deletes are normally handled only when control returns to the right event
            // loop level, which may not happen inside a test method, so they are sent explicitly
            // at each poll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return menu.isNull();
        }));
    }

    void setResIdStripsTheSuffixOnce()
    {
        CWQButtonResImage button;
        // An empty id is refused, which the false result reports.
        QVERIFY(!button.setResId(QString(), QStringLiteral("_96")));
        // The old size suffix is replaced, not extended: "res42_96" loses "_96" and gains "_200",
        // giving "res42_200". The result is true because the id changed.
        QVERIFY(button.setResId(QStringLiteral("res42_96"), QStringLiteral("_200")));
        QCOMPARE(button.resId(), QStringLiteral("res42_200"));
        button.setImage(face(Qt::red));
        // Resolves to "res42_200" again, so nothing changes: the result is false and the picture
        // already set must survive.
        QVERIFY(!button.setResId(QStringLiteral("res42_96"), QStringLiteral("_200")));
        QVERIFY(!button.m_pixmap.isNull()); // kept

        CWQButtonResImage url;
        // With OptUrl the suffix is appended and nothing is stripped, since an underscore may be
        // part of the address. Cutting "a_b.png" at its underscore would destroy the file name.
        url.setOption(CWQButtonImage::OptUrl, true);
        QVERIFY(url.setResId(QStringLiteral("http://host/a_b.png"), QStringLiteral("_96")));
        QCOMPARE(url.resId(), QStringLiteral("http://host/a_b.png_96"));
    }

    // Exactly one thing differs from the good row in each of the others: platform, id or status.
    // Status 0 means success; 5 stands for any failure. The picture is sent in every row, so a
    // refusal cannot be due to a missing payload.
    void onlyItsOwnNotificationCounts_data()
    {
        QTest::addColumn<quint64>("plat");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("taken");
        QTest::newRow("own") << FakeDirectory::kPlat << "pic_96" << 0 << true;
        QTest::newRow("other platform") << quint64(8) << "pic_96" << 0 << false;
        QTest::newRow("other id") << FakeDirectory::kPlat << "other_96" << 0 << false;
        QTest::newRow("failed") << FakeDirectory::kPlat << "pic_96" << 5 << false;
    }

    void onlyItsOwnNotificationCounts()
    {
        QFETCH(quint64, plat);
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(bool, taken);
        CWQButtonResImage button;
        // "pic" has no suffix to strip, so the button waits for "pic_96", the id used in the rows.
        button.setResId(QStringLiteral("pic"), QStringLiteral("_96"));
        CWQNotifyCenter::instance()->wqNotifyResource(plat, id, status, pictureMap(face(Qt::green)));
        QCOMPARE(!button.m_pixmap.isNull(), taken);
        // OptLoaded must go together with the picture; a rejected notification may set neither.
        QCOMPARE(button.hasOption(CWQButtonImage::OptLoaded), taken);
        if (!taken)
            return;
        // Settled: later notifications are not listened to.
        CWQNotifyCenter::instance()->wqNotifyResource(plat, id, 0, pictureMap(face(Qt::red)));
        // The second notification matches in platform, id and status but carries red. Green
        // remaining shows that the button stopped listening after the first success.
        QCOMPARE(button.m_pixmap.toImage().pixelColor(1, 1), QColor(Qt::green));
    }

    void localPathFromANotification()
    {
        const QString path = writePicture(QStringLiteral("arrived.png"), Qt::magenta);
        CWQButtonResImage button;
        button.resize(60, 60);
        button.setResId(QStringLiteral("doc"), QStringLiteral("_96"));
        CWQNotifyCenter::instance()->wqNotifyResource(
            FakeDirectory::kPlat, QStringLiteral("doc_96"), 0, { { QStringLiteral("localPath"), path } });
        // Loaded here means that the source is known, not that the pixels are: the flag and the
        // path are set at once, while the decode is still to come. The wait below renders at every
        // poll until the colour appears.
        QVERIFY(button.hasOption(CWQButtonImage::OptLoaded));
        QCOMPARE(button.localPath(), path);
        // Decoded off the window thread: the default shows until it is ready.
        QVERIFY(VkTest::waitUntil(
            [&] { return render(&button).pixelColor(30, 30) == QColor(Qt::magenta); }, 10000));
    }

    void sizedLocalPictureLoadsBehindTheAnimation()
    {
        const QString path = writePicture(QStringLiteral("sized.png"), Qt::cyan);
        CWQButtonResImage button;
        button.resize(60, 60);
        button.setOption(CWQButtonImage::OptSized, true);
        button.setOption(CWQButtonImage::OptCache, false);
        button.setLocalImage(path);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The load runs in the background, so the result is awaited. Once the picture is in, the
        // animation must be gone.
        QVERIFY(VkTest::waitUntil([&] { return !button.m_pixmap.isNull(); }, 10000));
        QVERIFY(!button.loadingAnimation());
        QCOMPARE(button.m_pixmap.size(), QSize(60, 60));

        // A new source while a load runs: the old answer will not end the animation.
        button.setLocalImage(writePicture(QStringLiteral("sized-next.png"), Qt::yellow));
        // repaint() paints at once, unlike update(), and it is the paint that starts the load and
        // its animation. That is why the next line can check without waiting.
        button.repaint();
        QVERIFY(button.loadingAnimation());
        // Changing the source must drop the animation right here, because an answer for the former
        // source no longer counts.
        button.setResId(QStringLiteral("other"), QStringLiteral("_96"));
        QVERIFY(!button.loadingAnimation());
    }

    void failingPictureIsNotAskedForAtEveryPaint()
    {
        CWQButtonResImage button;
        button.resize(40, 40);
        // The button must be visible, since repaint() does nothing on a hidden widget and no
        // request would ever be made.
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setResId(QStringLiteral("lost"), QStringLiteral("_96"));
        // Uses repaint() because several update() calls would be merged into one paint, and the
        // test needs five separate ones.
        auto paintOften = [&button] {
            for (int i = 0; i < 5; ++i)
                button.repaint();
        };
        // The loader runs its tasks in order: once a later marker was asked for, every
        // request the button made before it has been seen.
        int marker = 0;
        // Each call uses a fresh name, marker1, marker2 and so on. A repeated name would already
        // be in the list, and the wait would end before the button's own requests had been seen.
        auto requestsSoFar = [this, &marker] {
            const QString name = QStringLiteral("marker%1").arg(++marker);
            CWQUtil::getResPixmap(
                FakeDirectory::kPlat, name, nullptr, false, false, QString(), false, true, false);
            VkTest::waitUntil([&] { return m_directory.requests().contains(name); }, 10000);
            return m_directory.requests().count(QStringLiteral("lost_96"));
        };

        paintOften();
        QCOMPARE(requestsSoFar(), 1);
        paintOften();
        QCOMPARE(requestsSoFar(), 1); // still open
        // Any status other than 0 is a failure; no payload is needed.
        CWQNotifyCenter::instance()->wqNotifyResource(FakeDirectory::kPlat, QStringLiteral("lost_96"), -1);
        paintOften();
        QCOMPARE(requestsSoFar(), 1); // failed: rests before the next try
        QVERIFY(button.m_pixmap.isNull());

        // A new id starts afresh.
        button.setResId(QStringLiteral("found"), QStringLiteral("_96"));
        paintOften();
        button.setResId(QStringLiteral("lost"), QStringLiteral("_96"));
        paintOften();
        // One request from the first round plus one after coming back to "lost". The requests for
        // "found" are recorded under "found_96" and do not count here.
        QCOMPARE(requestsSoFar(), 2);
    }

    void unreadableLocalFileIsNotLoadedAgain()
    {
        const QString broken = m_files.filePath(QStringLiteral("broken.png"));
        {
            // The inner scope closes the file, so its content is flushed to disk before the button
            // tries to read it.
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        CWQButtonResImage button;
        button.resize(40, 40);
        button.setOption(CWQButtonImage::OptSized, true);
        button.setOption(CWQButtonImage::OptCache, false);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setLocalImage(broken);
        button.repaint();
        // Shows that a paint which starts a load creates the animation at once. The final loop
        // relies on this: no animation right after a repaint means no load was started.
        QVERIFY(button.loadingAnimation());
        QVERIFY(VkTest::waitUntil([&] { return !button.loadingAnimation(); }, 10000));
        // Remembered as unreadable: a paint starts no decode, so no animation either.
        for (int i = 0; i < 5; ++i) {
            button.repaint();
            QVERIFY(!button.loadingAnimation());
        }
    }

    void failingWebPictureIsDownloadedOnce()
    {
        // The record is shared with the other tests, so it is emptied to let the counts below be
        // absolute.
        m_services.httpRequests.clear();
        CWQButtonResImage button;
        button.resize(40, 40);
        button.setOption(CWQButtonImage::OptUrl, true);
        // With an empty suffix the id stays equal to the address, which is the id the failure
        // notification must carry to be matched.
        button.setResId(QStringLiteral("http://127.0.0.1:1/none.png"), QString());
        for (int i = 0; i < 5; ++i)
            render(&button);
        QCOMPARE(m_services.httpRequests.size(), 1);
        CWQNotifyCenter::instance()->wqNotifyResource(
            FakeDirectory::kPlat, QStringLiteral("http://127.0.0.1:1/none.png"), 404);
        for (int i = 0; i < 5; ++i)
            render(&button);
        // Still 1: the five paints after the failure must not start another download.
        QCOMPARE(m_services.httpRequests.size(), 1);
    }

    void clearImageForgetsEverything()
    {
        CWQButtonResImage button;
        button.setOption(CWQButtonImage::OptUrl, true);
        button.setResId(QStringLiteral("http://host/x.png"), QString());
        button.setImage(face(Qt::red));
        // Clearing goes beyond the picture: the id is emptied and both OptUrl and OptLoaded are
        // reset, so the button can be reused for an ordinary resource id.
        button.clearImage();
        QVERIFY(button.resId().isEmpty());
        QVERIFY(button.m_pixmap.isNull());
        QVERIFY(!button.hasOption(CWQButtonImage::OptUrl));
        QVERIFY(!button.hasOption(CWQButtonImage::OptLoaded));
        // No longer listening.
        CWQNotifyCenter::instance()->wqNotifyResource(
            FakeDirectory::kPlat, QString(), 0, pictureMap(face(Qt::red)));
        // The notification has an empty id, just like the cleared button, and status 0, so
        // comparing ids would not keep the red picture out. It stays out because the button has
        // stopped listening.
        QVERIFY(button.m_pixmap.isNull());
    }

    void doubleClickLogsTheId()
    {
        CWQButtonResImage button;
        button.setResId(QStringLiteral("pic"), QStringLiteral("_96"));
        // Must come before the double click. Qt Test fails the test if the expected message does
        // not arrive, so this line is the assertion. The inner quotes are those qDebug puts around
        // a QString.
        QTest::ignoreMessage(QtDebugMsg, "resId: \"pic_96\"");
        sendMouse(&button, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its .moc file is included by hand, and after the
// class, because it needs the full definition.
VK_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
