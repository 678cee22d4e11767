// The program's own installation of the viewers: each hook the shell calls holds the real window.
#include "DocumentsTestSupport.h"

#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQPictureShowDialog.h"
#include "shell/CWQShellHooks.h"

#include "support/VkTest.h"

class TestDocumentsInstall : public QObject {
    Q_OBJECT

private slots:
    void installsTheViewers()
    {
        DocTest::loadSettings();
        CWQDocumentsSubsystem::install();
        CWQShellHooks& hooks = CWQShellHooks::instance();
        QVERIFY(hooks.createPictureShowDialog);
        std::unique_ptr<QWidget> viewer(hooks.createPictureShowDialog());
        QVERIFY(qobject_cast<CWQPictureShowDialog*>(viewer.get()));
        QVERIFY(!viewer->parent());
    }
};

VK_TEST_MAIN(TestDocumentsInstall)
#include "tst_documentsinstall.moc"
