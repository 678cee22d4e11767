/*
 * Checks the process-wide platform directory: getters asked through instance() answer from the
 * object last installed, and installing null brings back a default that knows no platform. The
 * fake overrides just the current id and the domain lookup, so the current domain has to be put
 * together from those two.
 */
#include "core/CWQPlatformDirectory.h"
#include "support/VkTest.h"

namespace {
class FakeDirectory : public CWQPlatformDirectory
{
public:
    quint64 getCurrentPlatId() const override { return 7; }
    QString getRecordDomain(quint64 uPlatId) const override
    {
        return uPlatId == 7 ? QStringLiteral("demo.vk") : QString();
    }
};
}

class TestPlatformDirectory : public QObject
{
    Q_OBJECT
private slots:
    void defaultKnowsNoPlatform()
    {
        CWQPlatformDirectory::install(nullptr);
        QVERIFY(CWQPlatformDirectory::instance()->getCurrentRecordDomain().isEmpty());
        QVERIFY(CWQPlatformDirectory::instance()->getSessionKey(1).isEmpty());
        QVERIFY(!CWQPlatformDirectory::instance()->isQuitStatus());
    }

    void installedDirectoryAnswers()
    {
        FakeDirectory fake;
        CWQPlatformDirectory::install(&fake);
        QCOMPARE(CWQPlatformDirectory::instance()->getCurrentRecordDomain(), QStringLiteral("demo.vk"));
        QVERIFY(CWQPlatformDirectory::instance()->getRecordDomain(8).isEmpty());
        // The fake lives on this stack frame, so it is uninstalled before the test returns.
        CWQPlatformDirectory::install(nullptr);
        QVERIFY(CWQPlatformDirectory::instance()->getCurrentRecordDomain().isEmpty());
    }
};

VK_TEST_MAIN(TestPlatformDirectory)
#include "tst_platformdirectory.moc"
