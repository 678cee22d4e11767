// The group activity packets: optional request keys, the activity read on success only, the option
// list type for queued calls.
#include "PacketCases.h"
#include "protocol/packets/ActivityPackets.h"
#include "support/VkTest.h"

#include <QSequentialIterable>

using namespace PacketCases;

namespace {

// Each row of requests_data() passes this one value as the expected flags, so a packet that needs
// other flags should get its own value in its row rather than a change here.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// The cast is unchecked: the type named by the caller must be the one the row's packet was created
// with, or the read that follows is undefined behaviour.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

template <class Packet> Packet* withActivity(quint64 id)
{
    auto* packet = new Packet;
    packet->activityId = id;
    return packet;
}

// The activity record of the three packets that read one.
using ActivityOf = std::function<CKLModelActivityInfo*(CWQPtclBase*)>;
// Pairs a way to create a packet with a way to reach its record. The base class has to be cast to
// the concrete one to get at the field, so make and activity of one entry must name the same
// packet class.
struct ActivityPacket {
    const char* name;
    // A factory rather than an instance, because each kind is used in four reply rows and each row
    // needs a fresh packet that holds no activity yet.
    std::function<CWQPtclBase*()> make;
    ActivityOf activity;
};

// An entry added here gets all four reply rows of activityReplies_data() with no further code.
QList<ActivityPacket> activityPackets()
{
    return {
        { "join", [] { return new CKLPtclJoinActivity; },
            [](CWQPtclBase* p) { return as<CKLPtclJoinActivity>(p)->activity; } },
        { "end", [] { return new CKLPtclEndActivity; },
            [](CWQPtclBase* p) { return as<CKLPtclEndActivity>(p)->activity; } },
        { "query", [] { return new CKLPtclQueryActivity; },
            [](CWQPtclBase* p) { return as<CKLPtclQueryActivity>(p)->activity; } },
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the table its _data twin filled. The request and reply tables share their columns and their
// verify functions, so most slots here only supply rows: a packet, the JSON, and for replies a
// check on the parsed packet. The last two tests call the packets and the meta-type system
// directly.
class TestActivityPackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests() { verifyRequest(); }
    void activityReplies_data();
    void activityReplies() { verifyReply(); }
    void joinReadsIntoItsRecord();
    void newActivities_data();
    void newActivities() { verifyReply(); }
    void optionIdsTravelQueued();
    void hostileBodies();
};

void TestActivityPackets::requests_data()
{
    requestColumns();

    // With no options set the optionIds key is left out of the body, not sent as an empty list.
    addRequest("join without options", withActivity<CKLPtclJoinActivity>(12), 10102, kPlain, 1,
        R"({"activityId":12})");
    auto* join = withActivity<CKLPtclJoinActivity>(12);
    // The ids are unsorted, so a packet that sorted them while building the body would not match
    // [3,1,2].
    join->optionIds = { 3, 1, 2 };
    addRequest("join", join, 10102, kPlain, 1, R"({"activityId":12,"optionIds":[3,1,2]})");
    addRequest("end", withActivity<CKLPtclEndActivity>(13), 10103, kPlain, 1, R"({"activityId":13})");
    addRequest("query", withActivity<CKLPtclQueryActivity>(14), 10104, kPlain, 1, R"({"activityId":14})");

    // lastSynchTime goes out even when it is 0, whereas qunId, category and count appear only once
    // they are set.
    addRequest("new, nothing set", new CKLPtclActivityQueryNew, 10105, kPlain, 1, R"({"lastSynchTime":0})");
    auto* forGroup = new CKLPtclActivityQueryNew;
    forGroup->qunId = 900;
    forGroup->groupDialogId = QStringLiteral("Qun-900@test.domain"); // never sent
    addRequest("new, for a group", forGroup, 10105, kPlain, 1, R"({"lastSynchTime":0,"qunId":900})");
    auto* all = new CKLPtclActivityQueryNew;
    // This value does not fit in 32 bits, so a narrowing conversion on the way to JSON would show
    // up in the comparison.
    all->lastSynchTime = 1700000000000;
    all->qunId = 900;
    all->category = 2;
    all->count = 25;
    addRequest("new, every key", all, 10105, kPlain, 1,
        R"({"lastSynchTime":1700000000000,"qunId":900,"category":2,"count":25})");
}

void TestActivityPackets::activityReplies_data()
{
    replyColumns();

    for (const ActivityPacket& kind : activityPackets()) {
        // The checks run after this function has returned, when the list behind kind is gone. Each
        // lambda therefore captures its own copy of the accessor instead of a reference.
        const ActivityOf activity = kind.activity;
        const QByteArray name(kind.name);
        addReply((name + ", success").constData(), kind.make(),
            R"({"stateCode":0,"activity":{"id":12,"title":"Lunch?","status":1}})",
            [activity](CWQPtclBase* p) {
                // QVERIFY returns from the lambda on failure, which keeps the two lines below from
                // dereferencing a null record.
                QVERIFY(activity(p));
                QCOMPARE(activity(p)->id, 12LL);
                QCOMPARE(activity(p)->title, QStringLiteral("Lunch?"));
            });
        // The reply does carry a usable activity, so only the non-zero stateCode can be the reason
        // that none is read.
        addReply((name + ", failure leaves none").constData(), kind.make(),
            R"({"stateCode":5,"activity":{"id":12}})", [activity](CWQPtclBase* p) { QVERIFY(!activity(p)); });
        addReply((name + ", missing leaves none").constData(), kind.make(), R"({"stateCode":0})",
            [activity](CWQPtclBase* p) { QVERIFY(!activity(p)); });
        // The array wraps a valid activity object. It must not be unwrapped: a value of the wrong
        // kind counts as no activity.
        addReply((name + ", not an object leaves none").constData(), kind.make(),
            R"({"stateCode":0,"activity":[{"id":12}]})",
            [activity](CWQPtclBase* p) { QVERIFY(!activity(p)); });
    }
}

// A record the packet already holds is filled in place, not replaced.
void TestActivityPackets::joinReadsIntoItsRecord()
{
    CKLPtclJoinActivity join;
    auto* held = new CKLModelActivityInfo;
    join.activity = held;
    join.parseResponse(json(R"({"stateCode":0,"activity":{"id":12,"title":"Lunch?"}})"));
    // Compares addresses, not contents, and comes before held is read: if the packet had swapped
    // its record, held might no longer point to a live object.
    QCOMPARE(join.activity, held);
    QCOMPARE(held->title, QStringLiteral("Lunch?"));
}

void TestActivityPackets::newActivities_data()
{
    replyColumns();

    // Builds a check for a given list size. The type is tested first because toList() on an
    // invalid variant also gives an empty list, so a size of 0 alone would not show that the
    // packet really stored a list.
    const auto count = [](int expected) {
        return PacketCheck([expected](CWQPtclBase* p) {
            const QVariant activitys = as<CKLPtclActivityQueryNew>(p)->activitys;
            QCOMPARE(activitys.type(), QVariant::List);
            QCOMPARE(activitys.toList().size(), expected);
        });
    };
    addReply("new activities", new CKLPtclActivityQueryNew,
        R"({"stateCode":0,"activitys":[{"id":1,"title":"a"},{"id":2}]})", [](CWQPtclBase* p) {
            const QVariantList list = as<CKLPtclActivityQueryNew>(p)->activitys.toList();
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.at(0).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("a"));
        });
    // Of the three entries 1, {"id":2} and "x" only the object survives, which gives the size 1.
    addReply("entries that are no objects skipped", new CKLPtclActivityQueryNew,
        R"({"stateCode":0,"activitys":[1,{"id":2},"x"]})", count(1));
    addReply("missing gives an empty list", new CKLPtclActivityQueryNew, R"({"stateCode":0})", count(0));
    // After a failure the variant stays invalid. That differs from the row above, where a
    // successful reply without the key stores a valid empty list.
    addReply("failure leaves it empty", new CKLPtclActivityQueryNew,
        R"({"stateCode":2,"activitys":[{"id":1}]})",
        [](CWQPtclBase* p) { QVERIFY(!as<CKLPtclActivityQueryNew>(p)->activitys.isValid()); });
}

// The join slot's option list crosses threads by name, as a list Qt can iterate.
void TestActivityPackets::optionIdsTravelQueued()
{
    CKLPtclJoinActivity::registerOptionIdsType();
    // The second call shows that registering again does no harm.
    CKLPtclJoinActivity::registerOptionIdsType();
    // A queued call looks up its argument types by name, and quint64 is Qt's typedef for
    // qulonglong. This lookup has to come before qMetaTypeId() and QVariant::fromValue(), because
    // both register the type on demand and would hide a missing registration.
    const int id = QMetaType::type("QList<qulonglong>");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(id, qMetaTypeId<QList<quint64>>());

    const QVariant value = QVariant::fromValue(QList<quint64> { 5, 6 });
    QVERIFY(value.canConvert<QVariantList>());
    QList<quint64> read;
    for (const QVariant& item : value.value<QSequentialIterable>())
        read << item.toULongLong();
    QCOMPARE(read, (QList<quint64> { 5, 6 }));
}

void TestActivityPackets::hostileBodies()
{
    const QStringList keys { "stateCode", "activity", "activitys" };
    CKLPtclJoinActivity join;
    CKLPtclEndActivity end;
    CKLPtclQueryActivity query;
    CKLPtclActivityQueryNew fresh;
    // The list type is spelled out because four different pointer types in braces have no common
    // type to deduce.
    for (CWQPtclBase* packet : std::initializer_list<CWQPtclBase*> { &join, &end, &query, &fresh })
        parseHostile(*packet, keys);
    // toList() is empty for an invalid variant as well as for an empty list, so either state
    // passes here.
    QVERIFY(fresh.activitys.toList().isEmpty());
}

VK_TEST_MAIN(TestActivityPackets)
#include "tst_activitypackets.moc"
