// The eliding label, the settings line, the combo box that lets go of the focus, the
// loading animation and the activity type badge.
#include "WidgetShots.h"
#include "support/LabelChecks.h"
#include "support/VkTest.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQComboBox.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQLine.h"
#include "shell/widgets/CWQNoticeTypeWidget.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Wider than the 60, 120 and 150 pixel labels it is used with, so the shortening always has
// something to cut, and made of many words so it can also wrap.
const QString kLong = QStringLiteral(
    "Quarterly planning meeting moved to Thursday afternoon in the large room on the third floor");
// One character, not three dots, so endsWith() compares a single QChar.
const QChar kEllipsis(0x2026);

// Paints the label as the screen would: a pass that applies a shortened text asks
// for one more paint.
void paint(QWidget* widget)
{
    // grab() delivers the paint event synchronously, so a test can check the label straight after
    // setText() or resize() without turning the event loop.
    widget->grab();
    widget->grab();
}

// The label has no layout around it, so the width a test passes is exactly the width the text is
// cut to. The window owns the label as its child, which is why nothing deletes it.
struct LabelFixture {
    QWidget window;
    CWQLabel* label;
    explicit LabelFixture(int width)
    {
        label = new CWQLabel(&window);
        label->setGeometry(0, 0, width, label->fontMetrics().lineSpacing() + 4);
        window.resize(600, 200);
        window.show();
    }
    // Call this before setText() and paint(). The line limit and the maximum height both bound the
    // text, and the tighter of the two decides how many lines remain.
    void makeMultiLine(int limit, int height)
    {
        label->m_elideMode = Qt::ElideRight;
        label->m_wrapMode = 3;
        label->setWordWrap(true);
        label->m_lineLimit = limit;
        label->m_limitSet = true;
        label->setMaximumHeight(height);
        // A maximum height only caps the label and does not grow it, so it is also resized to that
        // height.
        label->resize(label->width(), height);
    }
};

} // namespace

// Each slot builds its own widgets, so nothing set on one label reaches the next test. Slots
// ending in _data supply the rows for the slot of the same name.
class TestLabels : public QObject {
    Q_OBJECT

private slots:
    // Done once before the other slots, so everything they measure and photograph has the same
    // style.
    void initTestCase() { WidgetShots::applyStyle(); }

    void noElideModeKeepsTheText()
    {
        LabelFixture fixture(60);
        QCOMPARE(fixture.label->m_elideMode, int(Qt::ElideNone));
        QCOMPARE(fixture.label->contextMenuPolicy(), Qt::NoContextMenu);
        fixture.label->setText(kLong);
        paint(fixture.label);
        // A resize is what makes the eliding modes fit the text again; with ElideNone even half
        // the width must leave the text alone.
        fixture.label->resize(30, 20);
        paint(fixture.label);
        QCOMPARE(fixture.label->text(), kLong);
        QVERIFY(!fixture.label->isElided());
    }

    void oneLineElidesAndComesBackWhenWidened()
    {
        LabelFixture fixture(120);
        fixture.label->m_elideMode = Qt::ElideRight;
        fixture.label->setText(kLong);
        QCOMPARE(fixture.label->text(), kLong); // unshortened until painted
        paint(fixture.label);
        QVERIFY(fixture.label->isElided());
        QVERIFY(fixture.label->text().endsWith(kEllipsis));
        // The measured text includes the ellipsis, so its width has to be reserved when the cut is
        // chosen.
        QVERIFY(fixture.label->fontMetrics().horizontalAdvance(fixture.label->text()) <= 120);
        // text() returns what is shown while fullText() keeps what was set, which is what makes
        // the way back possible.
        QCOMPARE(fixture.label->fullText(), kLong);
        QVERIFY(WidgetShots::save(fixture.label, QStringLiteral("label_elided")));

        // The whole text plus ten pixels of slack, so rounding in the font metrics does not decide
        // the result. The window is widened first so that it still contains the label.
        const int fits = fixture.label->fontMetrics().horizontalAdvance(kLong) + 10;
        fixture.window.resize(fits + 10, 200);
        fixture.label->resize(fits, fixture.label->height());
        paint(fixture.label);
        QCOMPARE(fixture.label->text(), kLong);
        QVERIFY(!fixture.label->isElided());
    }

    // A label in a layout that is painted once at a narrower width (a row shown before its
    // layout ran) asks the layout for the whole text's room, so it ends up unshortened.
    void shortenedTextDoesNotShrinkTheLabelsRoom()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* label = new CWQLabel(&window);
        label->m_elideMode = Qt::ElideRight;
        layout->addWidget(label);
        // The stretch takes the spare width, so the label gets what it asks for. Without it the
        // label would be given the room anyway and the test would prove nothing.
        layout->addStretch(1);
        window.resize(700, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label->setText(QStringLiteral("Vokara 本地公司 Local Co."));
        // The layout reacts to the new text through a posted event, so until the event loop runs
        // this narrow width stands and the paint below has to shorten the text.
        label->resize(60, label->height()); // where a paint finds it before the layout runs
        paint(label);
        QVERIFY(label->isElided());
        // QTRY_VERIFY runs the event loop, which lets the layout do its work. The label gets this
        // wide because it asks for room for the full text; a size hint taken from the shortened
        // text would keep it narrow.
        QTRY_VERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->fullText()));
        paint(label);
        QTRY_COMPARE(label->text(), label->fullText());
        QVERIFY(!label->isElided());
    }

    void twoLinesShowTheFirstWholeAndCutTheSecond()
    {
        LabelFixture fixture(150);
        const int spacing = fixture.label->fontMetrics().lineSpacing();
        // Five lines of height for two lines of text, so the line limit is what cuts here, not the
        // height.
        fixture.makeMultiLine(2, spacing * 5);
        fixture.label->setText(kLong);
        paint(fixture.label);
        QVERIFY(fixture.label->isElided());
        QCOMPARE(fixture.label->lineCount(), 2);

        // Works out the expected first line independently, with the same font and the same 150
        // pixels, so the label's own wrapping is compared with Qt's.
        QTextLayout layout(kLong, fixture.label->font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(150);
        layout.endLayout();
        const QString firstLine = kLong.left(first.textLength());
        const QString shown = fixture.label->text();
        QVERIFY2(shown.startsWith(firstLine), qPrintable(shown));
        QVERIFY(shown.endsWith(kEllipsis));
        // Whatever follows the first line is the second one. It is measured alone, since the 150
        // pixels hold for each line and not for the whole text.
        const QString second = shown.mid(firstLine.size());
        QVERIFY(fixture.label->fontMetrics().horizontalAdvance(second) <= 150);
        QVERIFY(WidgetShots::save(&fixture.window, QStringLiteral("label_twolines")));
    }

    void maximumHeightOfOneLineShowsOneLine()
    {
        LabelFixture fixture(150);
        const int spacing = fixture.label->fontMetrics().lineSpacing();
        // One and a half lines of height under a limit of three: with a spacing of 16 pixels that
        // is 24, which holds one whole line, so the height wins over the limit.
        fixture.makeMultiLine(3, spacing + spacing / 2);
        fixture.label->setText(kLong);
        paint(fixture.label);
        QCOMPARE(fixture.label->lineCount(), 1);
        QVERIFY(fixture.label->fontMetrics().horizontalAdvance(fixture.label->text()) <= 150);
        QVERIFY(fixture.label->text().endsWith(kEllipsis));
    }

    void sameTextTwiceStartsNoPass()
    {
        LabelFixture fixture(120);
        fixture.label->m_elideMode = Qt::ElideRight;
        fixture.label->setText(kLong);
        paint(fixture.label);
        const QString shortened = fixture.label->text();
        // The repeat has to be recognised against the full text, because text() already holds the
        // shortened form and would look like a change.
        fixture.label->setText(kLong);
        QCOMPARE(fixture.label->text(), shortened); // not reset to the full text
        fixture.label->setText(QStringLiteral("Short"));
        QCOMPARE(fixture.label->text(), QStringLiteral("Short"));
        paint(fixture.label);
        QCOMPARE(fixture.label->text(), QStringLiteral("Short"));
        QVERIFY(!fixture.label->isElided());
    }

    void newTextOnlyIgnoresResizes()
    {
        LabelFixture fixture(120);
        fixture.label->m_elideMode = Qt::ElideRight;
        fixture.label->m_newTextOnly = true;
        fixture.label->setText(kLong);
        paint(fixture.label);
        QVERIFY(fixture.label->isElided());
        const QString shortened = fixture.label->text();
        // Enough room for the whole text. Without m_newTextOnly this would bring it back, as in
        // oneLineElidesAndComesBackWhenWidened().
        fixture.label->resize(
            fixture.label->fontMetrics().horizontalAdvance(kLong) + 10, fixture.label->height());
        paint(fixture.label);
        QCOMPARE(fixture.label->text(), shortened);
    }

    void lineMarksTheChosenEntry()
    {
        CWQLine line;
        line.resize(4, 300);
        // Invoked by name through the meta-object, so the method must keep this name and its int
        // argument; a rename would fail at run time, not when compiling.
        QMetaObject::invokeMethod(&line, "setTabIndex", Q_ARG(int, 2));
        QCOMPARE(line.tabIndex(), 2);
        QFont font;
        font.setPointSize(9);
        const int h = QFontMetrics(font).height();
        // Entries are one 9 point line high with 20 pixels between them. With a height of 15,
        // entry 2 starts at (15 + 20) * 2 = 70 and its mark covers rows 70 to 84; rows 69 and 85
        // are grey again.
        const int top = (h + 20) * 2;
        const QImage image = line.grab().toImage();
        QCOMPARE(image.pixelColor(1, top + 1), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(1, top + h - 1), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(1, top - 1), QColor(0xe3, 0xe3, 0xe3));
        QCOMPARE(image.pixelColor(1, top + h), QColor(0xe3, 0xe3, 0xe3));
    }

    void comboLetsGoOfTheFocus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new CWQComboBox;
        combo->addItems({ "Chinese", "English" });
        layout->addWidget(combo);
        window.show();
        QApplication::setActiveWindow(&window);
        // A widget has the focus only in the active window. Without this wait and the one below,
        // the last check could pass although the combo never had the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
        QVERIFY(VkTest::waitUntil([combo] { return combo->hasFocus(); }));
        combo->showPopup();
        combo->hidePopup();
        QVERIFY(!combo->hasFocus());
    }

    void animationRunsWhileShown()
    {
        QWidget window;
        auto* animate = new CWQAnimate(&window);
        QCOMPARE(animate->size(), QSize(32, 32));
        QVERIFY(animate->movie()->isValid());
        QVERIFY(animate->movie()->frameCount() > 1);
        QCOMPARE(animate->movie()->cacheMode(), QMovie::CacheAll);
        window.show();
        QCOMPARE(animate->movie()->state(), QMovie::Running);
        // Showing and hiding drive the movie directly, so its state can be compared at once,
        // without waiting.
        animate->hide();
        QCOMPARE(animate->movie()->state(), QMovie::NotRunning);
        animate->show();
        QCOMPARE(animate->movie()->state(), QMovie::Running);
        QVERIFY(WidgetShots::save(animate, QStringLiteral("loading")));
    }

    // What others wrote is shown as it stands, also once it has been shortened.
    void markupIsShownAsText_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("room to spare") << 500;
        QTest::newRow("shortened") << 60;
    }
    void markupIsShownAsText()
    {
        QFETCH(int, width);
        LabelFixture f(width);
        f.label->m_elideMode = Qt::ElideRight;
        f.label->setText(VkTest::kMarkupName);
        paint(f.label);
        QVERIFY(VkTest::showsLiterally(f.label));
        QCOMPARE(f.label->fullText(), VkTest::kMarkupName);
        QVERIFY(f.label->text().startsWith(QStringLiteral("<b")));
        // The expectation is measured rather than fixed per row, so it holds whatever font the
        // test machine has.
        QCOMPARE(f.label->isElided(), width < f.label->fontMetrics().horizontalAdvance(VkTest::kMarkupName));
    }

    void typeBadgeNamesTheKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("notice") << 1 << "Notice"
                                << ":/images/icon_notice.png";
        QTest::newRow("activity") << 2 << "Activity"
                                  << ":/images/icon_activity.png";
        QTest::newRow("vote") << 3 << "Vote"
                              << ":/images/icon_vote.png";
        QTest::newRow("survey") << 4 << "Survey"
                                << ":/images/icon_investigation.png";
        QTest::newRow("location report") << 9 << "Location report"
                                         << ":/images/location_report.png";
        // Types without a name must give an empty text and no icon.
        QTest::newRow("unknown") << 5 << ""
                                 << "";
        QTest::newRow("none") << 0 << ""
                              << "";
    }
    void typeBadgeNamesTheKind()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        CWQNoticeTypeWidget badge;
        // Starts from another kind, so text or icon left over from it would show up in the rows
        // that expect both to be empty.
        badge.setType(2);
        badge.setType(type);
        QCOMPARE(badge.textLabel()->text(), text);
        // contains() is true for an empty string, so for the unnamed types the next line does the
        // real check.
        QCOMPARE(badge.iconLabel()->styleSheet().contains(icon), true);
        QCOMPARE(badge.iconLabel()->styleSheet().isEmpty(), icon.isEmpty());
        if (!icon.isEmpty())
            QVERIFY(QFile::exists(icon));
        // 73 by 40, or wider where the name needs it: the name is never cut off.
        QCOMPARE(badge.height(), scaledPixels(40));
        QVERIFY(badge.width() >= scaledPixels(73));
        QVERIFY(badge.width() <= CWQNoticeTypeWidget::widestWidth());
        badge.show();
        QVERIFY(badge.textLabel()->width() >= badge.textLabel()->sizeHint().width());
        // right() is x + width - 1, so a value below the badge's width means the text ends inside
        // it.
        QVERIFY(badge.textLabel()->geometry().right() < badge.width());
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it.
VK_TEST_MAIN(TestLabels)
#include "tst_labels.moc"
