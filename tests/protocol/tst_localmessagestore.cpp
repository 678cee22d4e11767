// The local server's message journal: what a restart replays, a line cut short by a crash,
// and a clock that never goes back behind a watermark it handed out.
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalMessageStore.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Works on CWQLocalMessageStore directly, with no server or client between. A store is opened on a
// temporary folder and filled, then a second one is opened on the same folder, so what the second
// one answers has to come from the journal on disk. open() comes before any other call on a store.
const QString kA = QStringLiteral("a@d");
const QString kB = QStringLiteral("b@d");

QVariantMap body(const QString& text, const QString& clientRecordId)
{
    return { { QStringLiteral("message"), text }, { QStringLiteral("clientRecordId"), clientRecordId } };
}

} // namespace

class TestLocalMessageStore : public QObject {
    Q_OBJECT
private slots:
    void replayKeepsMessagesDeletionsAndMarks()
    {
        QTemporaryDir folder;
        QString error;
        quint64 kept = 0;
        qint64 watermark = 0;
        {
            // The inner block destroys this store before the next one opens the folder, as a
            // restart would.
            CWQLocalMessageStore store;
            QVERIFY(store.open(folder.path(), &error));
            kept = store.add(kA, kB, false, { kA, kB }, body(QStringLiteral("one"), QStringLiteral("r1"))).id;
            const quint64 gone
                = store.add(kA, kB, false, { kA, kB }, body(QStringLiteral("two"), QStringLiteral("r2"))).id;
            QVERIFY(store.revoke(gone));
            store.markRead(kB, kA, kept);
            watermark = store.syncPage(kB, 0, 0, 0, 500).serverSynchTime;
        }
        CWQLocalMessageStore store;
        QVERIFY(store.open(folder.path(), &error));
        QVERIFY(store.sentBefore(kA, QStringLiteral("r1")));
        QCOMPARE(store.sentBefore(kA, QStringLiteral("r1"))->id, kept);
        // The client's record id counts per sender: r1 was sent by A, so asking for it under B
        // finds nothing.
        QVERIFY(!store.sentBefore(kB, QStringLiteral("r1")));
        QCOMPARE(store.history(kB, kA, 0, false, 10, QString()).size(), 1);
        // Nothing handed out after the restart is older than the watermark the client holds.
        QVERIFY(store.tick() > watermark);
        const CWQLocalMessageStore::Page page = store.syncPage(kB, 0, 0, 0, 500);
        // Two commands against one message in the history: the revoked message still takes its
        // place in the sync.
        QCOMPARE(page.commands.size(), 2);
        QCOMPARE(page.readMarks.size(), 1);
        QVERIFY(store.syncPage(kB, page.serverSynchTime, 0, 0, 500).commands.isEmpty());
    }

    void damagedLineIsSkipped()
    {
        QTemporaryDir folder;
        QString error;
        {
            CWQLocalMessageStore store;
            QVERIFY(store.open(folder.path(), &error));
            store.add(kA, kB, false, { kA, kB }, body(QStringLiteral("whole"), QStringLiteral("r1")));
        }
        QFile journal(folder.filePath(QStringLiteral("messages.jsonl")));
        QVERIFY(journal.open(QIODevice::Append));
        // Half a record with no newline at its end, as a crash in the middle of a write leaves it.
        journal.write("{\"e\":\"add\",\"id\":2,\"t\":1,\"sen");
        journal.close();
        CWQLocalMessageStore store;
        QVERIFY(store.open(folder.path(), &error));
        QCOMPARE(store.history(kA, kB, 0, false, 10, QString()).size(), 1);
        // The half record carried id 2 but was not taken over, so the next message gets 2.
        QCOMPARE(store.add(kA, kB, false, { kA, kB }, body(QStringLiteral("next"), QStringLiteral("r2"))).id,
            quint64(2));
        // What came after the damaged line survives the next restart too.
        CWQLocalMessageStore again;
        QVERIFY(again.open(folder.path(), &error));
        // Had the new record been joined to the half line, both would be unreadable and the size
        // would be 1. The store that wrote it is still open, so add() must not leave the write to
        // its destructor.
        QCOMPARE(again.history(kA, kB, 0, false, 10, QString()).size(), 2);
    }

    void unwritableFolderFails()
    {
        CWQLocalMessageStore store;
        QString error;
        // The kernel lets nobody create folders in /proc, not even root, so this fails whichever
        // user runs the test.
        QVERIFY(!store.open(QStringLiteral("/proc/vokara-no-such-folder"), &error));
        QVERIFY(!error.isEmpty());
    }
};

VK_TEST_MAIN(TestLocalMessageStore)
#include "tst_localmessagestore.moc"
