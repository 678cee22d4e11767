#include "support/VkTest.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "platform/desktop/InstanceLock.h"
#include "shell/CMyServer.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQStartup.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>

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
        QVERIFY(CMyServer::isRunning(CWQDeamonWidget::kInstanceServerName));

        // A start in the middle of the exit: the moment the lock is free, the exiting
        // client no longer serves the hand-over socket, so the new owner can.
        std::atomic<int> served { -1 };
        QThreadPool::globalInstance()->start([&served] {
            InstanceLock next;
            QElapsedTimer waited;
            waited.start();
            while (!next.tryLock(CWQDeamonWidget::kInstanceMutexName)) {
                if (waited.hasExpired(60000))
                    return;
                QThread::msleep(2);
            }
            served = CMyServer::isRunning(CWQDeamonWidget::kInstanceServerName) ? 1 : 0;
        });
        QVERIFY(login->close());
        QVERIFY(VkTest::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        }));
        QVERIFY(login.isNull());
        QCOMPARE(served.load(), 0);
        QVERIFY(CWQBuilder::instance()->isQuitStatus());
        CWQStartup::shutDown();
        QVERIFY(!CWQBuilder::exists());
    }
};

VK_TEST_MAIN(TestDeamonExit)
#include "tst_deamonexit.moc"
