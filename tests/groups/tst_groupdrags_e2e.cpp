// A group page that goes while the user drags words in one of its tool dialogs, under real X
// input (XTEST, on an X screen of the test's own): the page retired as the conversation list
// retires it at the group's dismissal takes the dialog along only once the drag's loop has
// returned. The group windows as the program installs them, over the local server.
#include "../shell/XtestDrag.h"
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"
#include "GroupsE2eRig.h"

#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupManagementDialog.h"
#include "shell/widgets/CWQRetire.h"

#include <QPointer>
#include <QTextEdit>

using namespace GroupsTest;

namespace {
XvfbServer* g_xvfb = nullptr;
}

class TestGroupDrags : public QObject, public GroupsE2eRig {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the drag is real X input");
        setUpCase();
    }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void theSettingsGoWithThePageFromUnderADrag()
    {
        CWQModelChatItem row = groupRow(kGroup);
        QPointer<CWQGroupChat> page = new CWQGroupChat(&row);
        page->resize(900, 500);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        page->on_btnGroupInfoSettings_clicked();
        auto* settings = qobject_cast<CWQGroupManagementDialog*>(page->toolDialog(CWQGroupChat::Management));
        QVERIFY(settings);
        QPointer<QWidget> dialog = settings;
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        settings->onBtnEditGroupInfo();
        QTextEdit* intro = settings->introEdit();
        intro->setPlainText(QStringLiteral("Words about the group"));
        intro->selectAll();
        QTRY_VERIFY(intro->isVisible() && intro->viewport()->width() > 0);
        QTextCursor at = intro->textCursor();
        at.setPosition(3);
        XtestMouse mouse(g_xvfb->display());
        const bool ran = dragAndRun(
            mouse, settings,
            [&] { return mouse.onScreen(intro->viewport(), intro->cursorRect(at).center()); },
            [&] {
                // What the list does with a dismissed group's page.
                page->retire();
                CWQRetire::later(page);
            },
            [&] { return page.isNull() && dialog.isNull(); });
        QVERIFY(ran);
        QTRY_VERIFY(page.isNull());
        QTRY_VERIFY(dialog.isNull());
    }
};

VK_XVFB_TEST_MAIN(TestGroupDrags, "1280x900x24", g_xvfb)

#include "tst_groupdrags_e2e.moc"
