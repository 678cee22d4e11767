#include "support/VkTest.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQStartup.h"

// Closing the start-up sign-in window ends the client: its close asks for the exit
// sequence, which deletes that very window.
class TestDeamonExit : public QObject {
    Q_OBJECT

private slots:
    void closingTheSignInWindowEndsTheClient()
    {
        qunsetenv("DISPLAY");
        CWQStartup::initResources();
        CWQSettingsGlobal::instance()->load();
        CWQServiceStartup::install();
        CWQDeamonWidget* deamon = CWQDeamonWidget::instance();
        QVERIFY(deamon->startUp());
        QPointer<CWQLogin> login = deamon->loginWindow();
        QPointer<CWQDeamonWidget> guard = deamon;
        QVERIFY(login->close());
        QVERIFY(VkTest::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        }));
        QVERIFY(login.isNull());
        QVERIFY(CWQBuilder::instance()->isQuitStatus());
        CWQStartup::shutDown();
        QVERIFY(!CWQBuilder::exists());
    }
};

VK_TEST_MAIN(TestDeamonExit)
#include "tst_deamonexit.moc"
