// The owning list of child records: no operation loses or shares a record.
#include "records/CWQOwnedRecordList.h"
#include "support/VkTest.h"

#include <type_traits>

namespace {
// Counts its live instances in a static shared by the tests, which compare it with the number of
// records that ought to exist at each point.
struct Counted {
    static int alive;
    explicit Counted(int v = 0)
        : value(v)
    {
        ++alive;
    }
    // Without this constructor a copy would not raise the count but would still lower it when
    // destroyed.
    Counted(const Counted& other)
        : value(other.value)
    {
        ++alive;
    }
    ~Counted() { --alive; }
    int value;
};
int Counted::alive = 0;

using List = CWQOwnedRecordList<Counted>;

// append takes over each new record, so the returned list is their only owner.
List listOf(std::initializer_list<int> values)
{
    List list;
    for (int v : values)
        list.append(new Counted(v));
    return list;
}

QList<int> valuesOf(const List& list)
{
    QList<int> values;
    for (const Counted* record : list)
        values << record->value;
    return values;
}

// What leaked or aliased through the public QList base cannot be written any more.
static_assert(!std::is_convertible<List&, QList<Counted*>&>::value, "no plain list view to modify");
static_assert(!std::is_assignable<List&, QList<Counted*>>::value, "no assignment from a plain list");
// Looks at the type of a dereferenced iterator: if a pointer could be assigned to it, the record
// in that slot would be lost without being freed.
static_assert(!std::is_assignable<decltype(*std::declval<List&>().begin()), Counted*>::value,
    "slots cannot be overwritten through an iterator");
} // namespace

class TestOwnedRecordList : public QObject {
    Q_OBJECT
private slots:
    void init() { QCOMPARE(Counted::alive, 0); }
    // Runs after the local lists of a test are gone, so a leaked record shows here as a count
    // above zero.
    void cleanup() { QCOMPARE(Counted::alive, 0); }

    void eachRemovalFreesItsRecord()
    {
        List list = listOf({ 1, 2, 3, 4 });
        QCOMPARE(Counted::alive, 4);
        list.removeAt(1);
        QCOMPARE(Counted::alive, 3);
        QCOMPARE(valuesOf(list), (QList<int> { 1, 3, 4 }));
        {
            // takeAt hands the record to the caller. The count stays at 3 until the unique_ptr
            // leaves this block, and then drops to 2.
            std::unique_ptr<Counted> taken = list.takeAt(0);
            QCOMPARE(taken->value, 1);
            QCOMPARE(Counted::alive, 3);
        }
        QCOMPARE(Counted::alive, 2);
        list.clear();
        QCOMPARE(Counted::alive, 0);
        QVERIFY(list.isEmpty());
        list.append(new Counted(5));
        list.clearRecords();
        QCOMPARE(Counted::alive, 0);
    }

    void copiesAreDeepAndAssignmentFreesTheOld()
    {
        List a = listOf({ 1, 2 });
        a.append(nullptr);
        List b(a);
        QCOMPARE(b.size(), 2); // null entries are not copied
        QCOMPARE(valuesOf(b), (QList<int> { 1, 2 }));
        QVERIFY(b.at(0) != a.at(0));
        // Two records in each list; the null entry in the first adds none.
        QCOMPARE(Counted::alive, 4);

        List c = listOf({ 7, 8, 9 });
        c = b;
        // The three old records of the target are freed and two are copied, so three lists of two
        // make 6.
        QCOMPARE(Counted::alive, 6);
        QCOMPARE(valuesOf(c), (QList<int> { 1, 2 }));
        List& same = c;
        // Self-assignment must not free the records before they are copied.
        c = same;
        QCOMPARE(Counted::alive, 6);
    }

    void movesHandOverWithoutCopies()
    {
        List a = listOf({ 1, 2 });
        List b(std::move(a));
        // A copy would have made this 4; the move only passes the pointers on.
        QCOMPARE(Counted::alive, 2);
        QCOMPARE(valuesOf(b), (QList<int> { 1, 2 }));
        List c = listOf({ 3 });
        c = std::move(b);
        QCOMPARE(valuesOf(c), (QList<int> { 1, 2 }));
        List empty;
        empty.swap(c);
        QCOMPARE(empty.size(), 2);
    }

    void appendedPlainListIsOwned()
    {
        List list;
        // The list takes over both pointers from the plain list, so nothing else may delete them.
        list.append(QList<Counted*> { new Counted(1), new Counted(2) });
        list.insert(0, new Counted(0));
        list.prepend(new Counted(-1));
        list << new Counted(3);
        QCOMPARE(valuesOf(list), (QList<int> { -1, 0, 1, 2, 3 }));
        QCOMPARE(list.records().size(), 5);
        QCOMPARE(list.first()->value, -1);
        QCOMPARE(list.last()->value, 3);
        list[2]->value = 10; // records stay writable, their slots do not
        QCOMPARE(list.at(2)->value, 10);
    }
};

VK_TEST_MAIN(TestOwnedRecordList)
#include "tst_ownedrecordlist.moc"
