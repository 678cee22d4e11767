// The session ends while the main window asks something, as a user meets it: signed in on the
// local server, the close question, the create menu or a file dialog is open when the server
// signs the user out or the tray's Exit is chosen, and the user then answers what is on
// screen. What was open closes with its window, the windows of the old session go once
// control is back in the event loop, and no answer reaches them. Under the sanitizers any use
// of what went fails the test.
#include "SignedInPlatform.h"
#include "support/VkTest.h"
#include "support/WhenUp.h"
#include "widgets/WidgetShots.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQCloseConfirmDlg.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

enum Asked { CloseQuestion, CreateMenu, FileDialog };

const QString kReason = QStringLiteral("Signed in on another computer");

template <class Window> Window* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

QWidget* askedWindow(Asked asked)
{
    switch (asked) {
    case CloseQuestion:
        return qobject_cast<CWQCloseConfirmDlg*>(QApplication::activeModalWidget());
    case CreateMenu:
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    case FileDialog:
        return shownWindow<QFileDialog>();
    }
    return nullptr;
}

template <class T> bool deleted(const QPointer<T>& object)
{
    return VkTest::waitUntil([&object] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

} // namespace

class TestEndWhileAsking : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_server;
    QTemporaryDir m_files;

    // As the sign-in window's success does: the controller shows the main window.
    CWQMainTabWindow* signIn()
    {
        CWQServiceStartup::install();
        CWQShellWidgetServices::install();
        CWQUniPlatManager* platform = SignedInPlatform::start(*m_server);
        if (!platform)
            return nullptr;
        CWQDeamonWidget* deamon = CWQDeamonWidget::instance();
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            platform->uPlatId(), WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        return deamon->mainWindow();
    }

    void open(Asked asked, CWQMainTabWindow* window, QStringList* chosen)
    {
        switch (asked) {
        case CloseQuestion:
            CWQSettingsGlobal::instance()->setAlertWhenClose(true);
            window->onBtnCloseClicked();
            break;
        case CreateMenu:
            window->on_tabbtnCreateGroup_clicked();
            break;
        case FileDialog:
            CWQDeamonWidget::instance()->getOpenFilePath(
                window, 0, window, [chosen](const QString& path) { chosen->append(path); });
            break;
        }
    }

    // The user's answer to what is still on screen, if anything is.
    void answer(Asked asked, QWidget* shown)
    {
        if (!shown || !shown->isVisible())
            return;
        switch (asked) {
        case CloseQuestion:
            static_cast<CWQCloseConfirmDlg*>(shown)->onBtnCancelClicked();
            break;
        case CreateMenu:
            static_cast<QMenu*>(shown)->actions().constFirst()->trigger();
            break;
        case FileDialog: {
            auto* dialog = static_cast<QFileDialog*>(shown);
            dialog->selectFile(m_files.filePath(QStringLiteral("chosen.txt")));
            QMetaObject::invokeMethod(dialog, "accept");
            break;
        }
        }
    }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        CWQStartup::initResources();
        LocalServerFixture::prepareClientSettings();
        g_uiScale = 1.0;
        WidgetShots::applyStyle();
        qApp->setQuitOnLastWindowClosed(false);
        QFile file(m_files.filePath(QStringLiteral("chosen.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_server = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_server->start() && m_server->startWeb(), qPrintable(m_server->error()));
    }

    void cleanupTestCase()
    {
        CWQStartup::shutDown();
        m_server.reset();
    }

    void endWhileAsking_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("trayExit");
        QTest::newRow("close question, forced sign-out") << int(CloseQuestion) << false;
        QTest::newRow("create menu, forced sign-out") << int(CreateMenu) << false;
        QTest::newRow("file dialog, forced sign-out") << int(FileDialog) << false;
        QTest::newRow("close question, tray exit") << int(CloseQuestion) << true;
        QTest::newRow("create menu, tray exit") << int(CreateMenu) << true;
        QTest::newRow("file dialog, tray exit") << int(FileDialog) << true;
    }

    void endWhileAsking()
    {
        QFETCH(int, asked);
        QFETCH(bool, trayExit);
        QPointer<CWQMainTabWindow> window = signIn();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPointer<CWQDeamonWidget> deamon = CWQDeamonWidget::instance();
        int entries = 0;
        CWQShellHooks::instance().runCreateEntry = [&entries](int) { ++entries; };
        QStringList chosen;

        QPointer<QWidget> shown;
        // Whether what was asked was still on screen once the session had ended.
        bool stillOpen = true;
        // The forced sign-out's reason, read and closed by the user.
        WhenUp readReason(
            []() -> QWidget* {
                auto* box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
                return box && box->messageLabel()->text() == kReason ? box : nullptr;
            },
            [&](QWidget* box) {
                stillOpen = shown && shown->isVisible();
                static_cast<CWQMessageBoxDialog*>(box)->onBtnOKClicked();
            });
        bool answered = false;
        WhenUp end([asked] { return askedWindow(Asked(asked)); },
            [&](QWidget* window) {
                shown = window;
                if (trayExit) {
                    deamon->onMenuExit();
                    stillOpen = shown && shown->isVisible();
                } else {
                    m_server->server()->forceLogout(SignedInPlatform::kMobile, kReason);
                }
                VkTest::waitUntil([&] { return trayExit || readReason.done(); });
                answer(Asked(asked), shown);
                answered = true;
            });
        open(Asked(asked), window, &chosen);
        QVERIFY(VkTest::waitUntil([&answered] { return answered; }));

        // What was open went with the session, and its answer reached nothing of it.
        QVERIFY(!stillOpen);
        QVERIFY(deleted(window));
        QCOMPARE(entries, 0);
        QVERIFY(chosen.isEmpty());
        CWQShellHooks::instance().runCreateEntry = nullptr;
        if (trayExit) {
            QVERIFY(deleted(deamon));
        } else {
            QVERIFY(VkTest::waitUntil(
                [&deamon] { return deamon->loginWindow() && deamon->loginWindow()->isVisible(); }));
            QVERIFY(!deamon->mainWindow());
        }
    }

    // Each case starts from a client that has not run yet.
    void cleanup() { CWQStartup::shutDown(); }
};

VK_TEST_MAIN(TestEndWhileAsking)
#include "tst_endwhileasking.moc"
