// The settings window and its account, general and about pages, the newest-version answer and
// the feedback dialog: what they show, what they store, and what survives a restart.
#include "SettingsTestSupport.h"
#include "support/NotifySpy.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "platform/XdgAutostart.h"
#include "records/CWQModelCard.h"
#include "shell/CWQAboutDialog.h"
#include "shell/CWQAccountSettingsDlg.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/CWQHotkeyMessageDlg.h"
#include "shell/CWQNormalSettingsDlg.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQSysSettingsDialog.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQLine.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTranslator>

// The shell library's compiled-in catalogues, declared where they are initialised.
static void initTranslations()
{
    // The macro declares a function that lives outside any namespace, so this wrapper has to stand
    // before the unnamed one; inside it the declaration would mean a different function.
    Q_INIT_RESOURCE(translations);
}

namespace {

// Picks the recorded notices of one type. The type is the second argument of the signal, after the
// platform id, hence index 1; the order of arrival is kept.
QList<QList<QVariant>> notices(const QList<QList<QVariant>>& spy, WQNR::NOTIFY_TYPE type)
{
    QList<QList<QVariant>> found;
    for (const QList<QVariant>& args : spy) {
        if (args.at(1).value<WQNR::NOTIFY_TYPE>() == type)
            found.append(args);
    }
    return found;
}

// Sends a notice through the notify centre as the rest of the client would receive it. Events are
// processed before returning, so a receiver connected through the queue has also handled it when
// the caller checks.
void post(WQNR::NOTIFY_TYPE type, int statCode, const QVariantMap& map, qulonglong uPlatId = 0)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, type, statCode, QString(), map);
    QCoreApplication::processEvents();
}

} // namespace

// The pages are driven by real clicks, by notices sent through post() and in places by calling
// their slots directly, and then read through their own widgets. The settings object is shared by
// all tests, so what one stores is there for the next unless it is put back.
class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The notice types must be known to the meta-type system before a spy can record them or a
        // queued connection can carry them.
        CWQNotifyCenter::registerMetaTypes();
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->load();
        g_uiScale = 1.0; // sizes compared as designed
        // Fixed numbers, so that the about page's text can be compared literally: "3.9.7" and
        // 503908 become "Vokara3.9.7 (503908)".
        settings->setMajorVersion(QStringLiteral("3.9.7"));
        settings->setMinVersion(503908);
        WidgetShots::applyStyle();
    }

    void windowBuildsEachPageOnceAndKeepsItsMargins()
    {
        CWQSysSettingsDialog* window = CWQSysSettingsDialog::showShared();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(570, 440));
        // Closing destroys the window, which is what the later check for a fresh window rests on.
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->m_frameWidget->objectName(), QStringLiteral("CWQSysSettingsDialogBg"));
        QCOMPARE(window->m_lblTitle->text(), QStringLiteral("Settings"));
        QVERIFY(window->m_btnMax->isHidden() && window->m_btnMin->isHidden());
        QVERIFY(window->btnAccountSetting->isChecked());
        // Pages are built on first use: a new window has the account page alone, the other three
        // pointers being null.
        QVERIFY(window->accountPage && !window->normalPage && !window->hotkeyPage && !window->aboutPage);
        QCOMPARE(window->stackedWidget->currentWidget(), window->accountPage);
        QCOMPARE(window->stackedWidget->contentsMargins().left(), 0);
        WidgetShots::save(window, QStringLiteral("settings_account"));

        // The page is a function and not a pointer because it is still null when the list is made;
        // it has to be read after the click that builds it.
        struct Entry {
            CWQButtonText* button;
            std::function<QWidget*()> page;
            int number;
            int margin;
            const char* shot;
        };
        // The account entry comes last to show the way back: the margin returns from 60 to 0, and
        // the page built with the window is used again. Its picture was already taken above, so it
        // names none.
        const QList<Entry> entries {
            { window->btnNormalSetting, [window] { return window->normalPage; }, 1, 60, "settings_normal" },
            { window->btnHotkeySetting, [window] { return window->hotkeyPage; }, 2, 60, "settings_hotkey" },
            { window->btnAboutVokara, [window] { return window->aboutPage; }, 3, 60, "settings_about" },
            { window->btnAccountSetting, [window] { return window->accountPage; }, 0, 0, nullptr },
        };
        for (const Entry& entry : entries) {
            QTest::mouseClick(entry.button, Qt::LeftButton);
            QWidget* page = entry.page();
            QVERIFY(page);
            QCOMPARE(window->stackedWidget->currentWidget(), page);
            QCOMPARE(window->stackedWidget->contentsMargins().left(), entry.margin);
            QCOMPARE(window->line->tabIndex(), entry.number);
            QVERIFY(entry.button->isChecked());
            // Choosing it again makes no second page.
            QTest::mouseClick(entry.button, Qt::LeftButton);
            // The pointer is the one from the first click, so the second click neither rebuilt nor
            // replaced the page.
            QCOMPARE(entry.page(), page);
            if (entry.shot)
                WidgetShots::save(window, QLatin1String(entry.shot));
        }
        // Eight clicks over four entries leave four pages in the stack.
        QCOMPARE(window->stackedWidget->count(), 4);

        // Asked for again while open: the same window, its page kept.
        QTest::mouseClick(window->btnAboutVokara, Qt::LeftButton);
        QCOMPARE(CWQSysSettingsDialog::showShared(), window);
        QCOMPARE(window->stackedWidget->currentWidget(), window->aboutPage);

        // Closed and opened again: a fresh window on the account page.
        QPointer<CWQSysSettingsDialog> closed = window;
        window->close();
        // The deletion follows the close with a delay, so the guarded pointer is waited on until
        // it turns null. Asking for the shared window earlier could meet the old one.
        QVERIFY(SettingsTest::deleted(closed));
        CWQSysSettingsDialog* fresh = CWQSysSettingsDialog::showShared();
        QVERIFY(fresh->accountPage && !fresh->aboutPage);
        fresh->close();
        // Waits until the shared pointer is cleared, so no settings window is left over for the
        // tests that follow.
        QVERIFY(SettingsTest::deletedAll([] { return CWQSysSettingsDialog::shared() == nullptr; }));
    }

    void normalPageStoresAtOnceAndShowsItAfterARestart()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        // Looks up the autostart entry under the client's name, apart from the page, so the checks
        // see what the check box really did to the session and not just its own state.
        const XdgAutostart autostart(QStringLiteral("vokara"));
        {
            // The block ends this page before the settings are read again, so the second page can
            // take its state only from what was stored.
            CWQNormalSettingsDlg page;
            page.resize(480, 360);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // First run: hide to the tray, no start with the session.
            QVERIFY(page.minimizedRadioBtn->isChecked() && !page.exitRadioBtn->isChecked());
            QVERIFY(!page.autoRunChkBox->isChecked());
            QVERIFY(page.lineEdit->isReadOnly());
            QCOMPARE(page.lineEdit->text(), settings->getDocPath());
            // Where the desktop keeps downloads, not the hidden data folder.
            QCOMPARE(page.lineEdit->text(),
                QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                    + QStringLiteral("/DIRedarode"));
            // The field takes the row's room, so the path shows whole where the page has it; a
            // longer one shows from its start, the whole path in the tool tip.
            QCOMPARE(page.lineEdit->geometry().right(),
                page.width() - page.layout()->contentsMargins().right() - 1);
            QVERIFY2(page.lineEdit->fontMetrics().horizontalAdvance(page.lineEdit->text())
                    <= page.lineEdit->width() - 8,
                qPrintable(QStringLiteral("the field is %1 wide").arg(page.lineEdit->width())));
            // A line edit scrolls to keep its cursor in view, and setting a text leaves the cursor
            // at the end. Only with the cursor at 0 does a path too long for the field show its
            // beginning.
            QCOMPARE(page.lineEdit->cursorPosition(), 0);
            QCOMPARE(page.lineEdit->toolTip(), page.lineEdit->text());
            // The description and the three controls stand under the path field.
            for (QWidget* widget :
                { static_cast<QWidget*>(page.lblDefaultDocPath), static_cast<QWidget*>(page.autoRunChkBox),
                    static_cast<QWidget*>(page.minimizedRadioBtn), static_cast<QWidget*>(page.exitRadioBtn) })
                QCOMPARE(widget->x(), page.lineEdit->x());
            WidgetShots::save(&page, QStringLiteral("normal_page"));

            QTest::mouseClick(page.exitRadioBtn, Qt::LeftButton);
            QTest::mouseClick(page.autoRunChkBox, Qt::LeftButton);
            // There is no button to confirm with: the click alone must have created the entry.
            QVERIFY(autostart.isEnabled());
        }
        // Reads the choice by its key through a separate settings object, which pins down the name
        // and the file it is stored under, not only what the shared object remembers.
        const QSettings file(settings->getAppPath() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("Normal/communicateExitWhenClose")).toBool(), true);

        // A restart reads the files again; the next page shows what was chosen.
        settings->load();
        // Set again after each load, so that sizes stay as designed whatever the load leaves in
        // the scale.
        g_uiScale = 1.0;
        {
            CWQNormalSettingsDlg page;
            QVERIFY(page.exitRadioBtn->isChecked() && !page.minimizedRadioBtn->isChecked());
            QVERIFY(page.autoRunChkBox->isChecked());
            page.show();
            // These two clicks test the way back and also restore the first-run state, which later
            // tests and the check at the end count on.
            QTest::mouseClick(page.minimizedRadioBtn, Qt::LeftButton);
            QTest::mouseClick(page.autoRunChkBox, Qt::LeftButton);
            QVERIFY(!autostart.isEnabled());
        }
        settings->load();
        g_uiScale = 1.0;
        QVERIFY(!settings->isExitWhenClose());
    }

    void accountPageFollowsTheOwnCardOfTheCurrentPlatform()
    {
        // Only used to tell platforms apart: a notice with this id is the page's own, and one with
        // this id plus 1 belongs to another.
        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        CWQAccountSettingsDlg page;
        CWQModelCard own;
        own.name = QStringLiteral("王伟");
        page.initMyCard(&own);
        // A null card is ignored: the name set just before stays.
        page.initMyCard(nullptr);
        QCOMPARE(page.lblName->text(), QStringLiteral("王伟"));
        QCOMPARE(page.btnMyImage->localPath(), QStringLiteral(":/images/mycard_icon_head.png"));

        CWQModelCard card;
        card.name = QStringLiteral("Anna Becker");
        const QVariantMap withCard { { QStringLiteral("orgCard"), QVariant::fromValue(card) } };
        // Each of the three notices is wrong in one point only: another platform, a failed status
        // (5 instead of 0), another user's id. The name is checked once after all of them, so
        // accepting any one would show.
        post(WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 0, withCard, current + 1);
        post(WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 5, withCard, current);
        QVariantMap otherUser = withCard;
        otherUser.insert(QStringLiteral("userUniId"), QStringLiteral("someone-else"));
        post(WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, 0, otherUser, current);
        QCOMPARE(page.lblName->text(), QStringLiteral("王伟"));
        // An empty photo id changes the name and keeps the picture.
        post(WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 0, withCard, current);
        // The same card with the right platform and status 0 is taken, which shows that the
        // notices before it were refused for their one wrong point and not for their content.
        QCOMPARE(page.lblName->text(), QStringLiteral("Anna Becker"));
        QCOMPARE(page.btnMyImage->localPath(), QStringLiteral(":/images/mycard_icon_head.png"));

        QStringList opened;
        CWQShellHooks::instance().showPersonalCard = [&opened](const QString& id) { opened << id; };
        QTest::mouseClick(page.btnViewTarnCard, Qt::LeftButton);
        CWQShellHooks::instance().showPersonalCard = nullptr;
        QCOMPARE(opened, QStringList { CWQBuilder::instance()->getCurrentUserUniId() });

        // Logout asks nothing and tells the controller to end the client.
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        QTest::mouseClick(page.btnLogout, Qt::LeftButton);
        // Exactly one notice: the click reports the wish to leave and does not repeat it.
        QCOMPARE(notices(spy, WQNR::NOTIFY_REFRESH_MENU_EXIT).size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aboutPageShowsTheVersionAndTheAnswers()
    {
        CWQAboutDialog page;
        QCOMPARE(page.ver->text(), QStringLiteral("Vokara3.9.7 (503908)"));
        QVERIFY(page.web->text().contains(QStringLiteral("href=\"RELOGIN_ACTION\"")));
        page.resize(482, 357);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        WidgetShots::save(&page, QStringLiteral("about_page"));

        const quint64 current = CWQBuilder::instance()->getCurrentUPlatId();
        // The tag ties an answer to the page that asked. With it and needupdate 0, the page
        // reports that the client is up to date.
        const QVariantMap newest { { QStringLiteral("reqTag"), CWQAboutDialog::kUpdateTag },
            { QStringLiteral("needupdate"), 0 } };
        // Another tag or platform is not this page's.
        post(WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0,
            { { QStringLiteral("reqTag"), QStringLiteral("reqTagTimer") },
                { QStringLiteral("needupdate"), 0 } },
            current);
        post(WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0, newest, current + 1);
        // Checked after both foreign answers, since either one could have opened the dialog.
        QVERIFY(!page.newestVersionDlg);
        post(WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0, newest, current);
        QPointer<CWQNewestVersionDlg> first = page.newestVersionDlg;
        QVERIFY(first && first->isVisible());
        // An answer without needupdate counts as no update as well, and the dialog already open is
        // kept instead of a second one being made.
        post(WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0,
            { { QStringLiteral("reqTag"), CWQAboutDialog::kUpdateTag } }, current);
        QCOMPARE(page.newestVersionDlg, first.data());
        QVERIFY(QTest::qWaitForWindowExposed(first));
        WidgetShots::save(first, QStringLiteral("newest_version"));

        // Starts as a copy of the earlier answer, so the tag is still the page's own; the insert
        // below replaces the 0 of needupdate by 1.
        QVariantMap offer = newest;
        offer.insert(QStringLiteral("needupdate"), 1);
        offer.insert(QStringLiteral("versionMajor"), QStringLiteral("9.9.0"));
        // The description is the server's text: mark-up in it shows as written.
        const QString desc
            = QStringLiteral("A newer Vokara.\n<img src=\"x\" width=\"331\" height=\"304\"><b>b</b>");
        offer.insert(QStringLiteral("desc"), desc);
        offer.insert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/update/vokara-setup.run"));
        post(WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE, 0, offer, current);
        CWQUpdateInfoDlg* update = page.updateInfoDlg;
        QVERIFY(update && update->isVisible());
        QCOMPARE(update->updateInfoWidget->lblVerNew->text(), QStringLiteral("New version found 9.9.0"));
        // Read as HTML, the description would lose its tags and the plain text would differ from
        // what was sent.
        QCOMPARE(update->updateInfoWidget->txtUpdateInfo->toPlainText(), desc);
        // The address is only compared and never fetched, as the test presses nothing but cancel.
        QCOMPARE(update->updateInfoWidget->url, offer.value(QStringLiteral("url")).toString());
        QVERIFY(QTest::qWaitForWindowExposed(update));
        WidgetShots::save(update, QStringLiteral("update_notice"));

        // Closing one dialog makes the page forget both.
        QTest::mouseClick(update->updateInfoWidget->btnUpdateInfoCancel, Qt::LeftButton);
        QVERIFY(SettingsTest::deletedAll([&] { return !page.updateInfoDlg && !page.newestVersionDlg; }));
        // The page has let go of its pointer, yet the newest-version dialog itself is still alive,
        // so the test has to close it.
        QVERIFY(first);
        first->close();
        QVERIFY(SettingsTest::deleted(first));
    }

    // The notice the main window shows on its own, outside the update dialog, still wears
    // the update road's look: its banner and its border.
    void updateNoticeOutsideItsDialogKeepsItsLook()
    {
        // A plain widget as parent, so that no style can come down from the update dialog; the
        // panel has to bring its own.
        QWidget host;
        host.resize(400, 420);
        auto* panel = new CWQUpdateInfoWidget(&host);
        panel->versionMajor = QStringLiteral("9.9.0");
        // The version is a plain field; this call is what carries it into the panel's texts.
        panel->updateInfoText();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The colours are read from the drawn picture, since a style rule that does not match
        // leaves no other trace. The points are taken from the picture's own size: the middle near
        // the top for the banner, the leftmost column at half height for the border.
        const QImage shot = panel->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, 5).name(), QStringLiteral("#5873b3")); // the banner
        QCOMPARE(shot.pixelColor(0, shot.height() / 2).name(), QStringLiteral("#cbd0d3")); // the border
    }

    void chineseInterfaceShowsTheTranslatedTexts()
    {
        // Must come before the load below, which reads the catalogue from the compiled-in
        // resources and fails if they are not registered.
        initTranslations();
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/lang/vokara_cn.qm")));
        // Installed before any widget is made, because the texts are looked up while the widgets
        // are being built.
        QCoreApplication::installTranslator(&translator);
        CWQAboutDialog about;
        CWQSysSettingsDialog window;
        // The pages are built on first use, so each is opened now, while the translator is in
        // place; built after its removal they would be in English. The account page is chosen
        // last, as the first picture shows it.
        window.on_btnNormalSetting_clicked();
        window.on_btnAboutVokara_clicked();
        window.on_btnAccountSetting_clicked();
        // The window manager names the feedback window by its title.
        CWQFeedBackWidget feedback(nullptr);
        QCOMPARE(feedback.windowTitle(), QStringLiteral("意见反馈"));
        // Texts already set in the widgets stay as they are, so the checks below still find the
        // Chinese ones, and the tests that follow get their English texts.
        QCoreApplication::removeTranslator(&translator);
        // No blank between the product name and the version.
        QCOMPARE(about.ver->text(), QStringLiteral("沃卡3.9.7 (503908)"));
        QCOMPARE(about.btnUpdate->text(), QStringLiteral("检查更新"));
        QCOMPARE(window.btnHotkeySetting->text(), QStringLiteral("快捷按键"));
        QCOMPARE(window.m_lblTitle->text(), QStringLiteral("设置"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WidgetShots::save(&window, QStringLiteral("settings_account_cn"));
        // Goes back to a page built earlier, so it appears in Chinese although the translator is
        // gone.
        window.on_btnNormalSetting_clicked();
        WidgetShots::save(&window, QStringLiteral("settings_normal_cn"));
        window.on_btnAboutVokara_clicked();
        WidgetShots::save(&window, QStringLiteral("settings_about_cn"));
    }

    void feedbackSendsOnlyTrimmedTextAndSaysWhenItCannot()
    {
        QWidget mainWindow;
        CWQFeedBackWidget* dialog = CWQFeedBackWidget::openFor(&mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->size(), QSize(380, 200));
        QCOMPARE(dialog->m_frameWidget->objectName(), QStringLiteral("CWQFeedBackWidgetBg"));
        QVERIFY(dialog->m_lblTitle->isHidden());
        QVERIFY(!dialog->btnFeedBackSend->isEnabled());
        // Blanks, a line break and a tab leave nothing once trimmed, so the button has to stay off
        // just as for an empty field.
        dialog->textEdit->setPlainText(QStringLiteral("  \n \t "));
        QVERIFY(!dialog->btnFeedBackSend->isEnabled());
        // Blank at both ends but with real text between, broken over two lines: enough to turn the
        // button on.
        dialog->textEdit->setPlainText(QStringLiteral("  the tray icon\nblinks  \n"));
        QVERIFY(dialog->btnFeedBackSend->isEnabled());
        WidgetShots::save(dialog, QStringLiteral("feedback"));
        // Asked for again: the same dialog, the text kept.
        QCOMPARE(CWQFeedBackWidget::openFor(&mainWindow), dialog);
        QVERIFY(dialog->textEdit->toPlainText().contains(QStringLiteral("tray")));

        // No signed-in platform: the user is told, and the dialog keeps the text.
        QTest::mouseClick(dialog->btnFeedBackSend, Qt::LeftButton);
        // The box is closed and its text read in one step. Only the telling part is compared, so
        // the rest of the sentence may change.
        QVERIFY(SettingsTest::closeNextBox().contains(QStringLiteral("cannot be sent")));
        // A failed sending must not close the dialog, or what the user wrote would be lost.
        QVERIFY(dialog->isVisible());
        QPointer<CWQFeedBackWidget> open = dialog;
        // Cancel ends the dialog for good and not merely hides it; the guarded pointer turns null
        // once it is deleted.
        QTest::mouseClick(dialog->btnFeedCancel, Qt::LeftButton);
        QVERIFY(SettingsTest::deleted(open));
    }
};

VK_TEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
