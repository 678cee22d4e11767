// The chat pane clicked as a user clicks it: real X mouse events on an X server of the test's
// own, at the control's place on the screen.
#include "../shell/XtestDrag.h"
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"
#include "ChatListTestSupport.h"
#include "PaneTestSupport.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatlistTab.h"

#include "core/CWQNotifyCenter.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQPicturePicker.h"

#include "support/VkTest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace ChatTest;

namespace {
// Null means there is no server. initTestCase() then skips, which keeps the test functions from
// running, so they use the pointer unchecked.
XvfbServer* g_xvfb = nullptr;

// Searches the top-level windows anew on each call, which lets QTRY_VERIFY wait for a dialog to
// appear and to go. A closed dialog that still exists does not count.
QFileDialog* openFileDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(window))
            if (dialog->isVisible())
                return dialog;
    return nullptr;
}
} // namespace

class TestChatClicks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the clicks are real X input");
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        CWQDocumentsSubsystem::install();
    }

    // Each picture chosen in the file dialog, by a double click on its name, goes to the strip
    // over the input; the first click on Send then sends them.
    void firstSendAfterPickingPictures_data()
    {
        QTest::addColumn<int>("pictures");
        // The second row goes round the picking loop twice, so it also covers the strip's own
        // button.
        QTest::newRow("one") << 1;
        QTest::newRow("the second by the strip's add button") << 2;
    }
    void firstSendAfterPickingPictures()
    {
        QFETCH(int, pictures);
        QTemporaryDir dir;
        for (int i = 0; i < pictures; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            // Reds of 0 and 60 make the two pictures differ in content as well as in name.
            image.fill(QColor(60 * i, 120, 200));
            QVERIFY(image.save(dir.filePath(QStringLiteral("hill%1.png").arg(i))));
        }
        PaneFixture fx;
        // The clicks need a real dialog. With this false the fake would answer from its empty
        // chosenFiles, and no dialog would open.
        fx.services.realBoxes = true;
        CWQChatDetailView* pane = fx.pane.get();
        QVERIFY(QTest::qWaitForWindowExposed(pane));
        XtestMouse mouse(g_xvfb->display());

        // The pane's button opens the first dialog; the end of each round replaces it with the
        // strip's add button.
        QWidget* opener = pane->findChild<QWidget*>(QStringLiteral("btnPicture"));
        for (int i = 0; i < pictures; ++i) {
            mouse.click(opener);
            QTRY_VERIFY(openFileDialog());
            choose(mouse, openFileDialog(), dir.filePath(QStringLiteral("hill%1.png").arg(i)));
            // choose() returns once the double click is sent, and the dialog closes later in the
            // event loop. Without this wait the next round could take the old dialog for its own.
            QTRY_VERIFY(!openFileDialog());
            QTRY_COMPARE(pane->getPendingAttachments().size(), i + 1);
            CWQPicturePicker* strip = CWQChatDetailView::picturePicker();
            QVERIFY(strip && strip->isVisible());
            opener = strip->addButton();
        }
        QVERIFY(pane->sendButton()->isEnabled());
        // A single click has to be enough. One stored record is expected for one picture and for
        // two alike.
        mouse.click(pane->sendButton());
        QTRY_COMPARE(fx.services.stored.size(), 1);
        QVERIFY(pane->getPendingAttachments().isEmpty());
    }

    // The user drags words out of a group's input while the group is dismissed: the list
    // retires the page, whose text box runs the drag's loop; the page goes once it has returned.
    void theGroupGoesFromUnderADragInItsInput()
    {
        ChatListTest::FakeServices rows;
        const QString group = QStringLiteral("Qun-7");
        rows.rows.insert(group, ChatListTest::row(group, QStringLiteral("Team"), 100, 0));
        CWQChatListServices::install(&rows);
        // Declared after rows and before tab, so the end of the test destroys the tab first, then
        // uninstalls the services, then frees rows. The tab is never left without its services,
        // even when a check fails early.
        auto restore = qScopeGuard([] { CWQChatListServices::install(nullptr); });
        CWQChatlistTab tab;
        tab.resize(900, 640);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTRY_COMPARE(tab.model()->rowCount(), 1);
        QVERIFY(tab.openChatRow(0, false));
        // The page is deleted during the test. The QPointer turns null then, and the plain pane
        // and input pointers below must not be used after that.
        QPointer<CWQBaseChat> page = tab.currentChatPage();
        QVERIFY(page);
        auto* pane = qobject_cast<CWQChatDetailView*>(page->chatPane());
        QVERIFY(pane);
        QTextEdit* input = pane->inputBox();
        input->setPlainText(QStringLiteral("words to drag away"));
        input->selectAll();
        QTRY_VERIFY(input->isVisible() && input->viewport()->width() > 0);
        QTextCursor at = input->textCursor();
        // textCursor() returns a copy, so moving it leaves the input's selection whole. Position 3
        // falls inside the selected words, and a press there starts a drag, where a press outside
        // a selection would begin a new one.
        at.setPosition(3);
        XtestMouse mouse(g_xvfb->display());
        const bool ran = dragAndRun(
            mouse, page, [&] { return mouse.onScreen(input->viewport(), input->cursorRect(at).center()); },
            [&] {
                // Sent under the platform id that the fake reports as current and naming the
                // list's only row, so the row count has to fall to 0 below.
                CWQNotifyCenter::instance()->wqNotifyRefresh(ChatListTest::kPlat,
                    WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS, 0, QString(),
                    { { QStringLiteral("dialogId"), group } });
            },
            [&] { return page.isNull(); });
        QVERIFY(ran);
        // Waited for, since the page may need further turns of the event loop to be deleted after
        // the drag has returned.
        QTRY_VERIFY(page.isNull());
        QCOMPARE(tab.model()->rowCount(), 0);
    }

private:
    // Double-clicks the file's name in an open dialog. A failed check returns from this helper
    // alone, so the calling test goes on to its next line.
    static void choose(XtestMouse& mouse, QFileDialog* dialog, const QString& path)
    {
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->setDirectory(QFileInfo(path).absolutePath());
        QAbstractItemView* list = nullptr;
        // A Qt file dialog holds a list view and a tree view for its two display modes and shows
        // one of them. The names keep out its other item views, such as the side bar.
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            if (view->isVisible()
                && (view->objectName() == QLatin1String("listView")
                    || view->objectName() == QLatin1String("treeView")))
                list = view;
        QVERIFY(list);
        // The folder is listed by a thread of the dialog's.
        QModelIndex item;
        // A file can be in the model before the view has laid it out, so both the index and its
        // rectangle have to be valid before there is a place to click. match() asks for one exact
        // hit on the file name, and value(0) gives an invalid index when there is none.
        QTRY_VERIFY((item = list->model()
                                ->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                    QFileInfo(path).fileName(), 1, Qt::MatchExactly)
                                .value(0))
                        .isValid()
            && list->visualRect(item).isValid());
        // The 2 asks for a double click, which chooses the file without the dialog's own button.
        mouse.click(mouse.onScreen(list->viewport(), list->visualRect(item).center()), 2);
    }
};

// The screen has to hold the largest window used here, the 900 by 640 tab.
VK_XVFB_TEST_MAIN(TestChatClicks, "1280x900x24", g_xvfb)

#include "tst_chatclicks.moc"
