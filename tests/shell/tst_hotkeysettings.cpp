// The hot-key page and its capture dialog: the texts key presses give, what is stored and
// registered, what is refused (no modifier, "None") with the old key kept, and the send key.
#include "SettingsTestSupport.h"
#include "support/NotifySpy.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "platform/desktop/QxtGlobalShortcut.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQHotkeyMessageDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Picks the capture-key announcements out of the recorded notifyRefresh calls: argument 1 is the
// notification type, argument 3 the text. The order of sending is kept and repeats stay in, so the
// size of the list also tells how often the key was announced.
QStringList screenCaptureTexts(const QList<QList<QVariant>>& spy)
{
    QStringList texts;
    for (const QList<QVariant>& args : spy) {
        if (args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_SCREENCAPTURE)
            texts << args.at(3).toString();
    }
    return texts;
}

// Each comparison adds 0 or 1, so the sum is the number of send-key notifications.
int enterNotices(const QList<QList<QVariant>>& spy)
{
    int count = 0;
    for (const QList<QVariant>& args : spy)
        count += args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_ENTER_ITEM;
    return count;
}

} // namespace

class TestHotkeySettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No X display for the hot keys, whatever the machine has.
        qunsetenv("DISPLAY");
        CWQNotifyCenter::registerMetaTypes();
        CWQSettingsGlobal::instance()->load();
        // Set after load(), here and after the reload further down, so that the pages are built at
        // scale 1.0 whatever load() leaves in it.
        g_uiScale = 1.0;
        WidgetShots::applyStyle();
        m_controller = CWQDeamonWidget::instance();
    }

    void keyTexts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl shift a")
            << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+A";
        QTest::newRow("ctrl alt f5") << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::AltModifier)
                                     << "Ctrl+Alt+F5";
        // The key code is that of the shifted character, but the text names the unshifted key:
        // Key_Exclam with Shift becomes "Shift+1", not "Shift+!".
        QTest::newRow("shift !") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "Shift+1";
        QTest::newRow("a alone") << int(Qt::Key_A) << 0 << "A";
        // A modifier pressed by itself has no key to go with it and gives "None", without a
        // "Ctrl+" in front.
        QTest::newRow("lone ctrl") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "None";
        QTest::newRow("ctrl space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << "None";
        // Without Shift the exclamation mark gives an empty text, unlike a lone letter, which
        // gives its own name.
        QTest::newRow("! alone") << int(Qt::Key_Exclam) << 0 << "";
        QTest::newRow("alt page down") << int(Qt::Key_PageDown) << int(Qt::AltModifier) << "Alt+PageDown";
        QTest::newRow("ctrl braces") << int(Qt::Key_BraceLeft) << int(Qt::ControlModifier) << "Ctrl+[";
        // Meta leaves no trace in the text; only the Ctrl pressed with it is named.
        QTest::newRow("meta ignored")
            << int(Qt::Key_B) << int(Qt::MetaModifier | Qt::ControlModifier) << "Ctrl+B";
    }
    void keyTexts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        // The data columns carry plain ints, so the modifiers are turned back into Qt's flags
        // before the call.
        QCOMPARE(CWQSetHotkeyDlg::keyText(key, Qt::KeyboardModifiers(modifiers)), text);
    }

    void usableHotkeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("usable");
        QTest::newRow("ctrl shift a") << "Ctrl+Shift+A" << true;
        QTest::newRow("shift 1") << "Shift+1" << true;
        QTest::newRow("alt f4") << "Alt+F4" << true;
        QTest::newRow("key alone") << "A" << false;
        QTest::newRow("f5 alone") << "F5" << false;
        QTest::newRow("none") << "None" << false;
        // A modifier is not enough: the part after it must be a real key, and "None" is not one.
        QTest::newRow("ctrl none") << "Ctrl+None" << false;
        QTest::newRow("empty") << "" << false;
        // Only Ctrl, Alt and Shift appear as modifiers in the accepted rows; a text that begins
        // with "Win" is refused although it has two parts.
        QTest::newRow("not a modifier") << "Win+A" << false;
    }
    void usableHotkeys()
    {
        QFETCH(QString, text);
        QFETCH(bool, usable);
        QCOMPARE(CWQSetHotkeyDlg::isUsableHotkey(text), usable);
    }

    // Follows one key from the button through the dialog to the four places it must reach: the
    // settings, the button's text, the controller's shortcut and a single notification. The second
    // key goes the same way but is not announced.
    void capturedKeyIsStoredRegisteredAndAnnounced()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        CWQHotkeyMessageDlg page;
        page.show();
        QCOMPARE(page.btnInterceptScreen->text(), settings->getInterceptScreenShortcut());
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);

        QTest::mouseClick(page.btnOpenVokara, Qt::LeftButton);
        CWQSetHotkeyDlg* dialog = page._setHotkeyDlg;
        QVERIFY(dialog && dialog->isVisible());
        // The index tells which key the dialog edits: 2 is the one that opens the main window, 1
        // the screen capture.
        QCOMPARE(dialog->_index, 2);
        QCOMPARE(dialog->lnlEditHotkey->text(), settings->getOpenVokaraShortcut());
        // The other button turns the same dialog to the capture key.
        QTest::mouseClick(page.btnInterceptScreen, Qt::LeftButton);
        // The dialog is reused, not replaced, so its index and its text must both change to those
        // of the other key.
        QCOMPARE(page._setHotkeyDlg, dialog);
        QCOMPARE(dialog->_index, 1);
        QCOMPARE(dialog->lnlEditHotkey->text(), settings->getInterceptScreenShortcut());

        QTest::keyClick(dialog, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(dialog->lnlEditHotkey->text(), QStringLiteral("Ctrl+Alt+F5"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        WidgetShots::save(dialog, QStringLiteral("hotkey_capture"));
        // Accepting the key destroys the dialog, after which the plain pointer dangles; the
        // guarded pointer becomes null and can still be checked.
        QPointer<CWQSetHotkeyDlg> open = dialog;
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QVERIFY(SettingsTest::deleted(open));
        QVERIFY(!page._setHotkeyDlg);
        QCOMPARE(settings->getInterceptScreenShortcut(), QStringLiteral("Ctrl+Alt+F5"));
        QCOMPARE(page.btnInterceptScreen->text(), QStringLiteral("Ctrl+Alt+F5"));
        // The controller keeps the new sequence even though registering it fails, as the check of
        // isRegistered() below shows.
        QCOMPARE(m_controller->screenShortcut()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F5")));
        QCOMPARE(screenCaptureTexts(spy), QStringList { QStringLiteral("Ctrl+Alt+F5") });
        // Without a display no key can be held: the page says so beside that key only.
        QVERIFY(!m_controller->screenShortcut()->isRegistered());
        QVERIFY(page.lblInterceptScreenFailed->isVisible());
        QVERIFY(!page.lblOpenVokaraFailed->isVisible());
        WidgetShots::save(&page, QStringLiteral("hotkey_not_registered"));

        // The show-main-window key sends no notification.
        QTest::mouseClick(page.btnOpenVokara, Qt::LeftButton);
        QTest::keyClick(page._setHotkeyDlg, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(page._setHotkeyDlg->btnOk, Qt::LeftButton);
        QCOMPARE(settings->getOpenVokaraShortcut(), QStringLiteral("Ctrl+Shift+O"));
        // Still 1, the entry from the capture key above, because the same spy has been recording
        // all along.
        QCOMPARE(screenCaptureTexts(spy).size(), 1);

        // A restart reads the keys back.
        settings->load();
        g_uiScale = 1.0;
        // A second page takes its button texts from the reloaded settings, so it shows what was
        // really stored and not what the first page remembers.
        CWQHotkeyMessageDlg again;
        QCOMPARE(again.btnInterceptScreen->text(), QStringLiteral("Ctrl+Alt+F5"));
        QCOMPARE(again.btnOpenVokara->text(), QStringLiteral("Ctrl+Shift+O"));
    }

    void keyWithoutModifierOrNoneIsRefusedAndTheOldKeyKept()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->setInterceptScreenShortcut(QStringLiteral("Ctrl+Shift+A"));
        // Storing the key and handing it to the controller are separate steps. The controller may
        // still hold the key of an earlier test, and the comparison at the end needs both to start
        // from Ctrl+Shift+A.
        m_controller->setScreenShotcut();
        CWQHotkeyMessageDlg page;
        page.show();
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        QTest::mouseClick(page.btnInterceptScreen, Qt::LeftButton);
        CWQSetHotkeyDlg* dialog = page._setHotkeyDlg;
        // Read before the first refusal, since the refusal replaces this text with its reason.
        const QString prompt = dialog->lblInterputHotKey->text();
        // One press for each kind of refusal: A alone gives "A", which lacks a modifier, and Ctrl
        // alone gives "None".
        for (const auto& press : { std::make_pair(int(Qt::Key_A), Qt::KeyboardModifiers()),
                 std::make_pair(int(Qt::Key_Control), Qt::KeyboardModifiers(Qt::ControlModifier)) }) {
            QTest::keyClick(dialog, Qt::Key(press.first), press.second);
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
            // Refused: the dialog stays open and says why.
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->lblInterputHotKey->text() != prompt);
        }
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        WidgetShots::save(dialog, QStringLiteral("hotkey_refused"));
        // Escape closes it, keeping the old key.
        QPointer<CWQSetHotkeyDlg> open = dialog;
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(SettingsTest::deleted(open));
        // The page refuses the same texts however they come.
        page.onMsgBoxBtnClicked(1, 1024, QStringLiteral("F5"));
        page.onMsgBoxBtnClicked(1, 1024, QStringLiteral("None"));
        page.onMsgBoxBtnClicked(1, 1024, QString());
        page.onMsgBoxBtnClicked(1, 0, QStringLiteral("Ctrl+F5"));
        QCOMPARE(settings->getInterceptScreenShortcut(), QStringLiteral("Ctrl+Shift+A"));
        QCOMPARE(page.btnInterceptScreen->text(), QStringLiteral("Ctrl+Shift+A"));
        QCOMPARE(m_controller->screenShortcut()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
        // The spy was made after the old key was set up, so an entry here could only come from one
        // of the refused attempts.
        QVERIFY(screenCaptureTexts(spy).isEmpty());
    }

    // Starts from Enter as the send key so that restoring the defaults has something to change
    // back.
    void sendKeyAndRestoringTheDefaults()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        CWQHotkeyMessageDlg page;
        page.show();
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        page.on_comboBoxIsEnter_activated(0);
        QVERIFY(settings->isEnterSend());
        QCOMPARE(enterNotices(spy), 1);
        QTest::mouseClick(page.btnRestoreDefault, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!settings->isEnterSend());
        QCOMPARE(page.comboBoxIsEnter->currentText(), QStringLiteral("Ctrl+Enter"));
        QCOMPARE(page.btnInterceptScreen->text(), QStringLiteral("Ctrl+Shift+A"));
        QCOMPARE(page.btnOpenVokara->text(), QStringLiteral("Ctrl+Shift+W"));
        QCOMPARE(settings->getOpenVokaraShortcut(), QStringLiteral("Ctrl+Shift+W"));
        // Restoring announces the capture key once, even if it already was Ctrl+Shift+A; the main
        // window's key is restored without a notification.
        QCOMPARE(screenCaptureTexts(spy), QStringList { QStringLiteral("Ctrl+Shift+A") });
        // One notice came from choosing Enter and the second from restoring Ctrl+Enter.
        QCOMPARE(enterNotices(spy), 2);
    }

    // The dialog must not outlive its page, which it reports to. The guarded pointer is taken
    // before the delete because the page's own member is gone afterwards.
    void deletingThePageClosesItsDialog()
    {
        auto* page = new CWQHotkeyMessageDlg;
        QTest::mouseClick(page->btnOpenVokara, Qt::LeftButton);
        QPointer<CWQSetHotkeyDlg> dialog = page->_setHotkeyDlg;
        QVERIFY(dialog);
        delete page;
        QVERIFY(SettingsTest::deleted(dialog));
    }

private:
    // Borrowed from CWQDeamonWidget::instance() in initTestCase() and not deleted here.
    CWQDeamonWidget* m_controller = nullptr;
};

VK_TEST_MAIN(TestHotkeySettings)
#include "tst_hotkeysettings.moc"
