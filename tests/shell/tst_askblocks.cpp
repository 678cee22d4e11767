// Real X input (through XTEST) on an X screen of the test's own. A question that returns at
// once still blocks the window it belongs to, as the nested loop it replaced did: a click on a
// button behind the open question does nothing, and the same click works once it is answered.
// A frameless window's title strip hands a drag to the window manager, never a mere click. The
// shared file dialog runs none of Qt's loops that its owner's going could free it under: its
// views start no drag, its places list opens no menu. A window retired while a drag runs from a
// child of it (a text box, a selectable label, an icon view start one by default) goes only once
// the drag's loop has returned.
#include "MoveResizeWatch.h"
#include "XtestDrag.h"
#include "XtestMouse.h"
#include "XvfbServer.h"
#include "support/VkTest.h"

#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQRetire.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

XvfbServer* g_xvfb = nullptr;
MoveResizeWatch* g_windowManager = nullptr;

QPoint centreOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("kept") == 4;
}

// The file dialog's list as it shows, once it lists `name` (its row in *item).
QAbstractItemView* listShowing(QFileDialog* dialog, const QString& name, QModelIndex* item)
{
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!view->isVisible() || !model || view->objectName() == QLatin1String("sidebar")
            || model->rowCount(view->rootIndex()) == 0)
            continue;
        const QModelIndexList found
            = model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        if (!found.isEmpty()) {
            *item = found.first();
            return view;
        }
    }
    return nullptr;
}

// Runs `reached` once, at the first event of `type` that `watched` gets (for mouse moves, the
// second motion with the button held past the drag distance, where a view starts a drag).
class EventWatch : public QObject {
public:
    EventWatch(QWidget* watched, QEvent::Type type, std::function<void()> reached)
        : m_type(type)
        , m_reached(std::move(reached))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_from = static_cast<QMouseEvent*>(event)->globalPos();
        if (event->type() == m_type)
            ++m_seen;
        if (!m_reached || event->type() != m_type)
            return false;
        if (m_type == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            // A view starts its drag at the second motion past the distance.
            if (!(move->buttons() & Qt::LeftButton)
                || (move->globalPos() - m_from).manhattanLength() <= QApplication::startDragDistance()
                || ++m_pastDistance < 2)
                return false;
        }
        std::function<void()> reached = std::move(m_reached);
        m_reached = nullptr;
        reached();
        return false;
    }

public:
    // The events of the type received so far.
    int seen() const { return m_seen; }

private:
    QEvent::Type m_type;
    std::function<void()> m_reached;
    QPoint m_from;
    int m_seen = 0;
    int m_pastDistance = 0;
};

struct MoveWatch : EventWatch {
    MoveWatch(QWidget* watched, std::function<void()> reached)
        : EventWatch(watched, QEvent::MouseMove, std::move(reached))
    {
    }
};

struct ContextMenuWatch : EventWatch {
    ContextMenuWatch(QWidget* watched, std::function<void()> reached)
        : EventWatch(watched, QEvent::ContextMenu, std::move(reached))
    {
    }
};

// Counts the left-button releases that reach a window.
class ReleaseCounter : public QObject {
public:
    ReleaseCounter(QWidget* window, int* count)
        : m_count(count)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++*m_count;
        return false;
    }

private:
    int* m_count;
};

// A text box showing `words`, all selected, and where a press on its viewport starts a drag.
template <class Edit> std::function<QPoint()> selectedText(Edit* text, const QString& words, QWidget** child)
{
    text->setGeometry(10, 10, 360, 120);
    text->setPlainText(words);
    text->selectAll();
    *child = text->viewport();
    return [text] {
        QTextCursor at = text->textCursor();
        at.setPosition(3);
        return text->cursorRect(at).center();
    };
}

// Gives `window` one child that starts a drag by Qt's default, its words selected; *child is
// the widget the press goes to, and `from` tells where on it a press starts the drag, once shown.
std::function<QPoint()> dragSource(QDialog* window, const QString& kind, QWidget** child)
{
    const QString words = QStringLiteral("drag these words away");
    if (kind == QLatin1String("text box"))
        return selectedText(new QTextEdit(window), words, child);
    if (kind == QLatin1String("plain text box"))
        return selectedText(new QPlainTextEdit(window), words, child);
    if (kind == QLatin1String("selectable label")) {
        auto* label = new QLabel(words, window);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setGeometry(10, 10, 360, 40);
        label->setSelection(0, words.size());
        *child = label;
        return [] { return QPoint(12, 20); };
    }
    auto* model = new QStandardItemModel(window);
    for (const QString& name : { QStringLiteral("one"), QStringLiteral("two") })
        model->appendRow(new QStandardItem(name));
    auto* icons = new QListView(window);
    icons->setViewMode(QListView::IconMode);
    icons->setModel(model);
    icons->setGeometry(10, 10, 360, 200);
    *child = icons->viewport();
    return [icons, model] { return icons->visualRect(model->index(0, 0)).center(); };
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

    // A click whose release comes with a small motion (a jittery mouse, a touchpad) moves
    // nothing: the window manager is asked only past the drag distance. A move it was asked
    // for and did not take (the button came up before it grabbed the pointer) is called off.
    void jitterOfAClickMovesNothing()
    {
        XtestMouse mouse(g_xvfb->display());
        CWQMovedDialog dialog;
        dialog.setGeometry(100, 100, 300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int released = 0;
        ReleaseCounter counter(&dialog, &released);
        const QPoint strip = mouse.onScreen(&dialog, QPoint(dialog.width() / 2 + 40, 14));
        const int before = g_windowManager->requests();
        mouse.moveTo(strip);
        mouse.press();
        mouse.moveTo(strip + QPoint(1, 0));
        mouse.moveTo(strip + QPoint(QApplication::startDragDistance() - 1, 0));
        mouse.release();
        QTRY_COMPARE(released, 1);
        QCOMPARE(g_windowManager->requests(), before);

        // Past the distance the window manager is asked; this one takes nothing, so the
        // release still reaches the window, which calls the move off.
        const QPoint from = strip - QPoint(80, 0);
        mouse.moveTo(from);
        mouse.press();
        mouse.moveTo(from + QPoint(QApplication::startDragDistance() + 5, 3));
        QTRY_COMPARE(g_windowManager->requests(), before + 1);
        QCOMPARE(g_windowManager->lastAction(), MoveResizeWatch::kMove);
        mouse.release();
        QTRY_COMPARE(released, 2);
        QTRY_COMPARE(g_windowManager->requests(), before + 2);
        QCOMPARE(g_windowManager->lastAction(), MoveResizeWatch::kCancel);
    }

    // A drag in the file dialog's list while its owner goes (a notification retiring the page)
    // starts no drag: the owner and the dialog go at once, with no loop of Qt's under them.
    void fileDialogListStartsNoDrag()
    {
        XtestMouse mouse(g_xvfb->display());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("kept.txt"))));
        QPointer<QWidget> owner = new QWidget;
        owner->setGeometry(20, 20, 700, 500);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        QPointer<QFileDialog> dialog
            = CWQAsk::openFile(owner, QString(), dir.path(), QString(), owner, [](const QString&) {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QAbstractItemView* list = nullptr;
        QModelIndex item;
        QVERIFY(VkTest::waitUntil(
            [&] { return (list = listShowing(dialog, QStringLiteral("kept.txt"), &item)); }));
        const QPoint at = mouse.onScreen(list->viewport(), list->visualRect(item).center());
        QObject context;
        bool dragged = false;
        // Past the drag distance the page goes from the loop that runs then, as a notification
        // would; the button comes up after that.
        MoveWatch watch(list->viewport(), [&] {
            QTimer::singleShot(0, &context, [&] {
                dragged = dialog && dialog->findChild<QDrag*>();
                owner->deleteLater();
                QTimer::singleShot(0, &context, [&mouse] { mouse.release(); });
            });
        });
        mouse.moveTo(at);
        mouse.press();
        // One motion at a time, as a hand makes them: a view starts its drag at the second.
        for (int step = 1; step <= 4 && owner; ++step) {
            const int seen = watch.seen();
            mouse.moveTo(at + QPoint(12 * step, 6 * step));
            QTRY_VERIFY(watch.seen() > seen || !owner);
        }
        QTRY_VERIFY(owner.isNull());
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(!dragged);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The user drags words or an icon out of a window when it is retired (a page that leaves, a
    // dialog of an account that signs out): the drag is cancelled and the window goes once its
    // loop has returned. Freed inside it, Qt returns into the freed child.
    void aWindowRetiredUnderADragGoesAfterIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("signOut");
        for (const char* kind : { "text box", "plain text box", "selectable label", "icon view" })
            QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow("text box of a dialog at sign-out") << QStringLiteral("text box") << true;
    }

    void aWindowRetiredUnderADragGoesAfterIt()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signOut);
        XtestMouse mouse(g_xvfb->display());
        auto* dialog = new CWQMovedDialog(nullptr);
        dialog->resize(420, 260);
        QWidget* child = nullptr;
        const std::function<QPoint()> from = dragSource(dialog, kind, &child);
        QPointer<QWidget> window = dialog;
        if (signOut)
            CWQAsk::openDialog(dialog, nullptr, nullptr);
        else
            dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        bool draggedWhenRetired = false;
        const bool ran = dragAndRun(
            mouse, dialog, [&] { return mouse.onScreen(child, from()); },
            [&] {
                draggedWhenRetired = window && window->findChild<QDrag*>();
                if (signOut)
                    CWQAsk::closeAll();
                else
                    CWQRetire::later(window);
            },
            [&] { return window.isNull(); });
        QVERIFY(ran);
        QVERIFY(draggedWhenRetired);
        QTRY_VERIFY(window.isNull());
    }

    // A right click on the dialog's places list opens no menu (Qt's own is a parentless one
    // under QMenu::exec, which nothing could close when the dialog goes).
    void fileDialogPlacesOpenNoMenu()
    {
        XtestMouse mouse(g_xvfb->display());
        QPointer<QWidget> owner = new QWidget;
        owner->setGeometry(20, 20, 700, 500);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        QPointer<QFileDialog> dialog
            = CWQAsk::openFile(owner, QString(), QDir::tempPath(), QString(), owner, [](const QString&) {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        QVERIFY(places);
        QVERIFY(VkTest::waitUntil([places] { return places->model()->rowCount() > 0; }));
        const QPoint at
            = mouse.onScreen(places->viewport(), places->visualRect(places->model()->index(0, 0)).center());
        QObject context;
        bool menuShown = false;
        ContextMenuWatch watch(places->viewport(), [&] {
            QTimer::singleShot(0, &context, [&] {
                menuShown = QApplication::activePopupWidget();
                owner->deleteLater();
                QTimer::singleShot(0, &context, [] {
                    if (QWidget* menu = QApplication::activePopupWidget())
                        menu->close();
                });
            });
        });
        mouse.moveTo(at);
        mouse.press(3);
        mouse.release(3);
        QTRY_VERIFY(owner.isNull());
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(!menuShown);
        QVERIFY(!QApplication::activePopupWidget());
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
    VkTest::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAskBlocks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_askblocks.moc"
