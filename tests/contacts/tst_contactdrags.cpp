// Contacts windows that go while the user drags words out of them, under real X input (XTEST, on
// an X screen of its own) and signed in to the local server: the personal card when the account
// leaves and at the exit, and an invitation's row when its acceptance resets the invitations
// list. Each goes once the drag's loop has returned, never from inside it.
#include "../shell/XtestDrag.h"
#include "../shell/XtestMouse.h"
#include "../shell/XvfbServer.h"
#include "ContactsTestRig.h"

#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactsSubsystem.h"
#include "contacts/CWQNewContactItem.h"
#include "contacts/CWQNewContactTableviewEx.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQServiceStartup.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAccountWindows.h"

#include "support/VkTest.h"

#include <QPointer>
#include <QTextEdit>
#include <QtTest>

namespace {
XvfbServer* g_xvfb = nullptr;
const quint64 kWang = 8201;
const quint64 kAnna = 8202;
const int kWait = 60000;

// A drag of the selected words from the third character of a text box.
std::function<QPoint()> insideTheWords(XtestMouse& mouse, QTextEdit* edit)
{
    edit->selectAll();
    return [&mouse, edit] {
        QTextCursor at = edit->textCursor();
        at.setPosition(3);
        return mouse.onScreen(edit->viewport(), edit->cursorRect(at).center());
    };
}

// The card on screen with an address in its e-mail field.
void showTheAddress(QWidget* card, QTextEdit* email)
{
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card));
    email->show();
    email->setPlainText(QStringLiteral("wang.wei@local.vokara"));
    QTRY_VERIFY(email->isVisible() && email->viewport()->width() > 0);
}
}

class TestContactDrags : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the drag is real X input");
    }

    // A sign-out (forced or not), a switch and the exit (SIGTERM's road too) retire the
    // account's windows: the card goes from under a drag in its e-mail field.
    void theCardGoesWithTheAccountFromUnderADrag()
    {
        ContactsTestRig rig;
        QString error;
        QVERIFY2(rig.start(&error), qPrintable(error));
        QVERIFY(rig.signIn(kWang, 1));
        CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
        QPointer<QWidget> card = dialog;
        QTextEdit* email = dialog->cardView()->emailField();
        showTheAddress(dialog, email);
        XtestMouse mouse(g_xvfb->display());
        QPointer<QWidget> next;
        bool handedOut = true;
        const bool ran = dragAndRun(
            mouse, dialog, insideTheWords(mouse, email),
            [&] {
                CWQAccountWindows::retireAll();
                // The card waiting to go is not handed out again.
                handedOut = CWQPersonalInfoDialog::exists();
                next = CWQPersonalInfoDialog::instance();
            },
            [&] { return card.isNull(); });
        QVERIFY(ran);
        QTRY_VERIFY(card.isNull());
        QVERIFY(!handedOut);
        QVERIFY(next && next != card);
        delete next.data();
        QVERIFY(!CWQPersonalInfoDialog::exists());
    }

    // Anna's invitation from Wang is accepted while she drags words out of its row: the
    // acceptance removes the row, which resets the list's model and releases its widget.
    void anInvitationRowGoesOnItsAcceptanceFromUnderADrag()
    {
        ContactsTestRig rig;
        QString error;
        QVERIFY2(rig.start(&error), qPrintable(error));
        QVERIFY(rig.signIn(kWang, 1));
        QVERIFY(rig.signIn(kAnna, 2));
        auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
        contacts->inviteContactByUserUniId(kWang, QStringLiteral("Anna Becker"), QString(),
            QStringLiteral("10002@local.vokara"), QStringLiteral("Glad to work with you"));
        const quint64 invitation = ContactsTestRig::waitForInvitation(kAnna);
        QVERIFY(invitation != 0);
        CWQNewContactTableviewEx list;
        list.resize(560, 480);
        list.reloadInvitations();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QPointer<CWQNewContactItem> row;
        QTRY_VERIFY((row = qobject_cast<CWQNewContactItem*>(list.indexWidget(list.model()->index(0, 0))))
            && row->textView()->isVisible() && !row->textView()->toPlainText().isEmpty());
        XtestMouse mouse(g_xvfb->display());
        const bool ran = dragAndRun(
            mouse, row, insideTheWords(mouse, row->textView()),
            [&] { contacts->acceptContactInvitation(kAnna, invitation); }, [&] { return row.isNull(); });
        QVERIFY(ran);
        QTRY_VERIFY_WITH_TIMEOUT(row.isNull(), kWait);
        QCOMPARE(list.model()->rowCount(), 0);
    }

    // Last, as it ends the controller: the exit, which SIGTERM and the session's end take,
    // while words are dragged out of the card's e-mail field. The drag ends, and the card goes
    // once its loop has returned.
    void theExitTakesTheCardFromUnderADrag()
    {
        CWQSettingsGlobal::instance()->load();
        CWQServiceStartup::install();
        CWQContactsSubsystem::install();
        CWQDeamonWidget* deamon = CWQDeamonWidget::instance();
        QVERIFY(deamon->startUp());
        QPointer<CWQDeamonWidget> controller = deamon;
        CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
        QPointer<QWidget> card = dialog;
        QTextEdit* email = dialog->cardView()->emailField();
        showTheAddress(dialog, email);
        XtestMouse mouse(g_xvfb->display());
        const bool ran = dragAndRun(
            mouse, dialog, insideTheWords(mouse, email), [&] { deamon->onMenuExit(); },
            [&] { return card.isNull() || !card->isVisible(); });
        QVERIFY(ran);
        QTRY_VERIFY(card.isNull() && controller.isNull());
        CWQStartup::shutDown();
    }
};

VK_XVFB_TEST_MAIN(TestContactDrags, "1024x768x24", g_xvfb)

#include "tst_contactdrags.moc"
