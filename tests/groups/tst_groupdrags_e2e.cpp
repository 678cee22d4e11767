// A group's tool dialog that goes while the user drags words in it, under real X input (XTEST,
// on an X screen of the test's own): the page retired as the conversation list retires it at
// the group's dismissal, or the settings closing themselves on the dismissal the server pushes,
// take the dialog only once the drag's loop has returned. The group windows as the program
// installs them, over the local server.
#include "../shell/XtestDrag.h"
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"
#include "GroupsE2eRig.h"

#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupManagementDialog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqConvGroup.h"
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

    void theSettingsGoWithThePageFromUnderADrag() { dragInTheIntroduction(false); }

    // The other user's settings of the group, open on the introduction while the owner
    // dismisses the group: the push closes them, a window deleted on close.
    void theSettingsCloseOnADismissalFromUnderADrag() { dragInTheIntroduction(true); }

private:
    void dragInTheIntroduction(bool dismissed)
    {
        if (dismissed) {
            m_services.platId = kPlatB;
            m_services.self = kUserB;
        }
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
                if (dismissed) {
                    // The owner, on the first platform, dismisses the group.
                    CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->dismissConvGroup(kPlatA, kGroup);
                    return;
                }
                // What the list does with a dismissed group's page.
                page->retire();
                CWQRetire::later(page);
            },
            [&] { return dialog.isNull() && (dismissed || page.isNull()); });
        QVERIFY(ran);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        if (dismissed)
            QVERIFY(page);
        delete page.data();
        QTRY_VERIFY(page.isNull());
    }
};

VK_XVFB_TEST_MAIN(TestGroupDrags, "1280x900x24", g_xvfb)

#include "tst_groupdrags_e2e.moc"
