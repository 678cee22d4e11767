// The invitation reply under a real X drag (XTEST, on an X screen of the test's own): a forced
// sign-out while the user drags words out of the reply takes the dialog once the drag's loop
// has returned, not from inside it.
#include "../shell/XtestDrag.h"
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"

#include "contacts/CWQNewContactReplyDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQAsk.h"

#include "support/VkTest.h"

#include <QApplication>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

namespace {
XvfbServer* g_xvfb = nullptr;
}

class TestReplyDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the drag is real X input");
        CWQSettingsGlobal::instance()->load();
    }

    void aSignOutDuringADragInTheReply()
    {
        // Opened as a reply button opens it: application-wide, with no owner.
        auto* dialog = new CWQNewContactReplyDialog;
        QPointer<CWQNewContactReplyDialog> reply = dialog;
        CWQAsk::openDialog(dialog, nullptr, nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTextEdit* edit = dialog->messageEdit();
        edit->setPlainText(QStringLiteral("Glad to meet you"));
        edit->selectAll();
        QTextCursor at = edit->textCursor();
        at.setPosition(3);
        XtestMouse mouse(g_xvfb->display());
        bool wasShown = false;
        const bool ran = dragAndRun(
            mouse, dialog, [&] { return mouse.onScreen(edit->viewport(), edit->cursorRect(at).center()); },
            [&] {
                wasShown = reply && reply->isVisible();
                // What a sign-out the server forces closes first.
                CWQAsk::closeAll();
            },
            [&] { return reply.isNull(); });
        QVERIFY(ran);
        QVERIFY(wasShown);
        QTRY_VERIFY(reply.isNull());
    }
};

VK_XVFB_TEST_MAIN(TestReplyDrag, "1024x768x24", g_xvfb)

#include "tst_replydrag.moc"
