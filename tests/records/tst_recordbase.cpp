/*
 * Exercises the two bases shared by records: the rule for reading and writing the domain, and the
 * reference count behind CWQVariantRef. CountedRecord raises an outside counter when it is
 * destroyed, so the tests can tell a live record from a deleted one without touching freed memory.
 * Handles are copied, moved, assigned, stored in variants and used from several threads, and the
 * record has to be deleted exactly when its last handle goes.
 */
#include "records/CWQModelBase.h"
#include "records/CWQRecordMetaTypes.h"
#include "records/CWQVariantRef.h"
#include "support/VkTest.h"

#include <QThread>
#include <atomic>

namespace {
// Counts its own destructions, so the tests see when a handle really deletes it.
class CountedRecord : public CWQModelBase, public CWQModelRef {
public:
    explicit CountedRecord(std::atomic<int>* deaths)
        : m_deaths(deaths)
    {
    }
    ~CountedRecord() override { ++*m_deaths; }

private:
    // Kept outside the record because it is read after the record is gone, so it must outlive the
    // record. Copies of a record share it.
    std::atomic<int>* m_deaths;
};
}

class TestRecordBase : public QObject {
    Q_OBJECT
private slots:
    // Only non-empty text replaces the domain. A missing key and an empty string both leave the
    // old value.
    void domainRule_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("after");
        QTest::newRow("missing key keeps") << "d0" << QVariantMap() << "d0";
        QTest::newRow("empty keeps") << "d0" << QVariantMap { { "recordDomain", QString() } } << "d0";
        QTest::newRow("text sets") << "d0" << QVariantMap { { "recordDomain", "d1" } } << "d1";
        QTest::newRow("fresh record") << QString() << QVariantMap { { "recordDomain", "d1" } } << "d1";
    }
    void domainRule()
    {
        QFETCH(QString, before);
        QFETCH(QVariantMap, map);
        CWQModelBase record;
        record.recordDomain = before;
        record.fromMap(map);
        QFETCH(QString, after);
        QCOMPARE(record.recordDomain, after);
    }

    void emptyDomainWritesNothing()
    {
        CWQModelBase record;
        QVERIFY(record.toMap().isEmpty());
        record.recordDomain = "d";
        QCOMPARE(record.toMap(), (QVariantMap { { "recordDomain", "d" } }));
    }

    void handleSharesAndDeletesOnce()
    {
        std::atomic<int> deaths { 0 };
        auto* record = new CountedRecord(&deaths);
        {
            CWQVariantRef first(record);
            // A record is created with a count of 1, and the first handle takes over that count
            // instead of adding to it. A raw pointer may therefore be wrapped only once; further
            // handles have to be copied from an existing one.
            QCOMPARE(record->refCountValue(), 1);
            CWQVariantRef second(first);
            QCOMPARE(record->refCountValue(), 2);
            {
                // The move passes the count held by the first handle to this one, which releases
                // it at the end of the block. The record lives on through the second handle.
                CWQVariantRef dropped(std::move(first));
            }
            QCOMPARE(deaths.load(), 0);
            QCOMPARE(second.as<CountedRecord>(), record);
        }
        QCOMPARE(deaths.load(), 1);
    }

    void handleInsideVariantsAndLists()
    {
        std::atomic<int> deaths { 0 };
        auto* record = new CountedRecord(&deaths);
        QVariantList list;
        {
            CWQVariantRef handle(record);
            list << QVariant::fromValue(handle);
            // One count belongs to the local handle and one to the handle stored in the variant.
            // value() then returns a third one.
            QCOMPARE(record->refCountValue(), 2);
            const CWQVariantRef taken = list.first().value<CWQVariantRef>();
            QCOMPARE(record->refCountValue(), 3);
        }
        QCOMPARE(record->refCountValue(), 1);
        // A variant copy may share the stored handle; it must keep the record alive on its own.
        QVariant copy = list.first();
        list.clear();
        QCOMPARE(deaths.load(), 0);
        list << copy;
        // Now the list holds the only handle, so clearing it below deletes the record.
        copy = QVariant();
        QCOMPARE(list.first().value<CWQVariantRef>().as<CountedRecord>(), record);
        list.clear();
        QCOMPARE(deaths.load(), 1);
    }

    void handleAssignmentReleasesOld()
    {
        std::atomic<int> deaths { 0 };
        CWQVariantRef a(new CountedRecord(&deaths));
        CWQVariantRef b(new CountedRecord(&deaths));
        // The record that a held loses its last handle and is deleted; the other one is now held
        // twice.
        a = b;
        QCOMPARE(deaths.load(), 1);
        // Self-assignment must not release the record, even for a moment, if this were its last
        // handle.
        a = a;
        QCOMPARE(deaths.load(), 1);
        a = CWQVariantRef();
        b = CWQVariantRef();
        QCOMPARE(deaths.load(), 2);
        QVERIFY(CWQVariantRef().isNull());
    }

    void copiedRecordHasItsOwnCount()
    {
        std::atomic<int> deaths { 0 };
        // Lives on the stack, so it must not be given to a handle, whose last release would delete
        // it.
        CountedRecord original(&deaths);
        {
            CountedRecord copy(original);
            QCOMPARE(copy.refCountValue(), 1);
        }
        QCOMPARE(original.refCountValue(), 1);
    }

    void handlesAcrossThreads()
    {
        std::atomic<int> deaths { 0 };
        CWQVariantRef root(new CountedRecord(&deaths));
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            // Capturing root by value gives each thread object a handle of its own. The threads
            // then raise and lower one shared count at the same time, which would drift if the
            // updates were not atomic.
            threads << QThread::create([root] {
                for (int i = 0; i < 10000; ++i) {
                    CWQVariantRef copy(root);
                    QVariant v = QVariant::fromValue(copy);
                }
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        // This holds only after the thread objects are deleted, because the captured handles go
        // with them.
        QCOMPARE(root.get() ? static_cast<CountedRecord*>(root.get())->refCountValue() : 0, 1);
        root = CWQVariantRef();
        QCOMPARE(deaths.load(), 1);
    }

    void metaTypesRegistered()
    {
        CWQRecordMetaTypes::registerAll();
        for (const char* name : { "CWQVariantRef" })
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    }
};

VK_TEST_MAIN(TestRecordBase)
#include "tst_recordbase.moc"
