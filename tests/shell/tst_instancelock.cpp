/*
 * Checks a named lock, kept as a file in the user's runtime folder, that a single holder can have
 * at a time. Two lock objects in one process already exclude each other, and a separate process
 * shows that the lock ends with its holder. A refusal because of another holder is told apart from
 * a file that cannot be opened.
 */
#include "support/VkTest.h"

#include "platform/desktop/InstanceLock.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime()
    {
        InstanceLock first;
        QVERIFY(first.tryLock(QStringLiteral("VK_TEST_LOCK")));
        QVERIFY(InstanceLock::isHeldElsewhere(QStringLiteral("VK_TEST_LOCK")));
        InstanceLock second;
        QVERIFY(!second.tryLock(QStringLiteral("VK_TEST_LOCK")));
        QVERIFY(second.heldElsewhere());
        // Another name is another lock.
        InstanceLock other;
        QVERIFY(other.tryLock(QStringLiteral("VK_TEST_OTHER")));
        first.release();
        QVERIFY(!InstanceLock::isHeldElsewhere(QStringLiteral("VK_TEST_LOCK")));
        // The object that was refused earlier can try again once the holder has released the name.
        QVERIFY(second.tryLock(QStringLiteral("VK_TEST_LOCK")));
    }

    void lockFileLivesInTheUsersRuntimeFolder()
    {
        const QString path = InstanceLock::lockPath(QStringLiteral("VOKARA_MUTEX_V4"));
        QCOMPARE(QFileInfo(path).absolutePath(),
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("VOKARA_MUTEX_V4.lock"));
    }

    void releasedWhenTheHolderDies()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("the flock program is not installed");
        const QString name = QStringLiteral("VK_TEST_CHILD");
        QProcess holder;
        // -o: the lock stays with flock itself, not with the command it runs.
        holder.start(flock,
            { QStringLiteral("-x"), QStringLiteral("-o"), InstanceLock::lockPath(name),
                QStringLiteral("sleep"), QStringLiteral("60") });
        QVERIFY(holder.waitForStarted());
        // A started process has not necessarily taken the lock yet, so its effect is waited for.
        QVERIFY(VkTest::waitUntil([&] { return InstanceLock::isHeldElsewhere(name); }));
        // Killed, flock gets no chance to unlock; the system drops the lock as its descriptor
        // closes.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(VkTest::waitUntil([&] { return !InstanceLock::isHeldElsewhere(name); }, 10000));
        InstanceLock lock;
        QVERIFY(lock.tryLock(name));
    }

    void unopenableLockFileIsAnErrorNotAHolder()
    {
        InstanceLock lock;
        // The folder in the name does not exist, so opening fails before locking is tried.
        QVERIFY(!lock.tryLock(QStringLiteral("no-such-folder/name")));
        QVERIFY(!lock.heldElsewhere());
        QVERIFY(!lock.errorString().isEmpty());
    }
};

VK_TEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
