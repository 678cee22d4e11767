// The notice packets: request bodies with the notice id and domain, reply fields, hostile bodies.
#include "PacketCases.h"
#include "protocol/packets/NoticePackets.h"
#include "protocol/packets/PacketFields.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Checks the notice packets without a network: what each one puts into its request body and what
// it takes from a reply. The requests_data, details_data and replies_data tables pair a new packet
// with the expected JSON, or with a reply and a check, and verifyRequest or verifyReply runs once
// for each row. The other tests build or parse packets directly, for cases that do not fit a
// table. Packets are handled through CWQPtclBase pointers, and each check casts back to the class
// that its row created. installDirectory has to run before the rows.
const quint16 kPlain = CWQPtclBase::MayEncrypt;
// The notice id 42 in the test platform's own domain.
const QString kNotice = QStringLiteral("42@") + kDomain;

// The cast is not checked at run time, so a callback must name the very class its row was created
// with.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// Creates the packet on the heap for handing to addRequest or addReply. The default notice id is
// 42 in the test domain, which is why the expected bodies carry "noticeId":42.
template <class Packet> Packet* aboutNotice(const QString& uniId = kNotice)
{
    auto* packet = new Packet;
    packet->noticeUniId = uniId;
    return packet;
}

// Makes a heap record with only the topic and the text set; callers append it to a join packet's
// list.
CWQModelNoticeTopicRecord* answer(qint64 topicId, const QString& content)
{
    auto* record = new CWQModelNoticeTopicRecord;
    record->topicId = topicId;
    record->content = content;
    return record;
}

// A notice detail as the server sends it, the user being a receiver.
const char* const kDetailReply = R"({"stateCode":0,"noticeDetail":{
    "noticeEntity":{"id":42,"title":"Outing","recordDomain":"test.domain"},
    "creatorMember":{"id":7,"userUniId":"c@test.domain","creator":true},
    "selfMember":{"id":8,"userUniId":"me@test.domain","roleCode":"NOTICE-RECEIVER","status":1}}})";

// The pointer checks come first because a failed QVERIFY returns from this function, which keeps
// the lines below from dereferencing null. It does not end the calling test function.
void verifyDetail(CWQModelNoticDetail* detail)
{
    QVERIFY(detail);
    QVERIFY(detail->noticeEntity && detail->creatorMember && detail->selfMember);
    // The JSON key is "id", while the field is noticeId.
    QCOMPARE(detail->noticeEntity->noticeId, 42LL);
    QCOMPARE(detail->noticeEntity->title, QStringLiteral("Outing"));
    QCOMPARE(detail->creatorMember->userUniId, QStringLiteral("c@test.domain"));
    QCOMPARE(detail->selfMember->userUniId, QStringLiteral("me@test.domain"));
    // The reply has this status only in selfMember; parsing has to copy it to the entity as well.
    QCOMPARE(detail->noticeEntity->selfMemberStatus, 1);
}

// The four packets whose successful reply carries a notice detail.
using DetailOf = std::function<CWQModelNoticDetail*(CWQPtclBase*)>;
// The four classes each have their own noticeDetail field, so a function is stored for reaching
// it. That lets details_data run the same rows over all of them.
struct DetailPacket {
    const char* name;
    // Called once for each row, so no two rows share a packet or see each other's parsed state.
    std::function<CWQPtclBase*()> make;
    DetailOf detail;
};

// The send packet is about a notice that has no id yet, so it is made without one; the other three
// name notice 42.
QList<DetailPacket> detailPackets()
{
    return {
        { "send", [] { return new CWQPtclSendNotice; },
            [](CWQPtclBase* p) { return as<CWQPtclSendNotice>(p)->noticeDetail; } },
        { "detail", [] { return aboutNotice<CWQPtclQueryNoticeDetail>(); },
            [](CWQPtclBase* p) { return as<CWQPtclQueryNoticeDetail>(p)->noticeDetail; } },
        { "manage", [] { return aboutNotice<CWQPtclManageNotice>(); },
            [](CWQPtclBase* p) { return as<CWQPtclManageNotice>(p)->noticeDetail; } },
        { "join", [] { return aboutNotice<CWQPtclJoinNotice>(); },
            [](CWQPtclBase* p) { return as<CWQPtclJoinNotice>(p)->noticeDetail; } },
    };
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, which Qt Test then calls once per
// row.
class TestNoticePackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests() { verifyRequest(); }
    void noticeDomainIsSent_data();
    void noticeDomainIsSent();
    void recordsGoOutAsTheirMaps();
    void sendNoticeWithoutEntityIsNotPacked();
    void details_data();
    void details() { verifyReply(); }
    void replies_data();
    void replies() { verifyReply(); }
    void hostileBodies();
};

// Each row gives a filled packet and the body expected from it. The expected bodies do not list
// recordDomain, although buildRequest adds it for notice packets; noticeDomainIsSent checks that
// key.
void TestNoticePackets::requests_data()
{
    requestColumns();

    auto* synch = new CWQPtclSynchNotice;
    synch->lastQueryTime = 1700000000123;
    addRequest("synch", synch, 3002102, kPlain, 1, R"({"appCode":"NOTICE","lastQueryTime":1700000000123})");
    // No body is given here. This packet has no entity, and recordsGoOutAsTheirMaps checks the
    // contents of a filled one.
    addRequest("send", new CWQPtclSendNotice, 3002101, kPlain, 1, nullptr);
    addRequest("detail", aboutNotice<CWQPtclQueryNoticeDetail>(), 3002103, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42})");
    // Without an at sign the whole text is read as the number.
    addRequest("detail, id without a domain", aboutNotice<CWQPtclQueryNoticeDetail>(QStringLiteral("123")),
        3002103, kPlain, 1, R"({"appCode":"NOTICE","noticeId":123})");

    // An unset direction goes out as "new". The zero batch size and message id are sent too, not
    // left out.
    addRequest("reply list, direction unset", aboutNotice<CWQPtclQueryNoticeReply>(), 3002104, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"batchSize":0,"lastMessageId":0,"queryDirection":"new"})");
    auto* replies = aboutNotice<CWQPtclQueryNoticeReply>();
    replies->batchSize = 20;
    replies->lastMessageId = 900;
    replies->queryDirection = QStringLiteral("old");
    addRequest("reply list", replies, 3002104, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"batchSize":20,"lastMessageId":900,"queryDirection":"old"})");

    // The four values differ, so two swapped fields would show in the body.
    auto* members = aboutNotice<CWQPtclQueryNoticeMember>();
    members->optionId = 5;
    members->operationType = 2;
    members->batchSize = 50;
    members->lastServerRecId = 77;
    addRequest("members", members, 3002105, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"batchSize":50,"lastServerRecId":77,"optionId":5,)"
        R"("operationType":2})");

    auto* topic = aboutNotice<CWQPtclQueryNoticeTopicRecord>();
    topic->topicId = 3;
    topic->batchSize = 10;
    topic->lastTopicRecordId = 400;
    addRequest("answers", topic, 3002107, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"topicId":3,"batchSize":10,"lastTopicRecordId":400})");

    auto* manage = aboutNotice<CWQPtclManageNotice>();
    manage->operationType = 4;
    addRequest(
        "manage", manage, 3002108, kPlain, 1, R"({"appCode":"NOTICE","noticeId":42,"operationType":4})");

    // An empty answer list is still sent, as []. The callee lists of the reminder behave
    // differently and are left out when empty.
    addRequest("join without answers", aboutNotice<CWQPtclJoinNotice>(), 3002109, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"noticeTopicRecordList":[]})");
    auto* join = aboutNotice<CWQPtclJoinNotice>();
    join->noticeTopicRecordList << answer(3, QStringLiteral("yes")) << answer(4, QStringLiteral("no"));
    // No body is given; recordsGoOutAsTheirMaps compares the same two answers with their map
    // forms.
    addRequest("join", join, 3002109, kPlain, 1, nullptr);

    auto* reply = aboutNotice<CWQPtclReplyNotice>();
    reply->content = QStringLiteral("I will come");
    addRequest(
        "reply", reply, 3002110, kPlain, 1, R"({"appCode":"NOTICE","noticeId":42,"content":"I will come"})");

    auto* mobiles = aboutNotice<CWQPtclQueryNoticeUnconfirmMemberMobile>();
    mobiles->batchSize = 100;
    mobiles->lastServerRecId = 12;
    addRequest("unconfirmed mobiles", mobiles, 3002112, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"batchSize":100,"lastServerRecId":12})");

    // The notice id goes out twice, as noticeId and as remindId. Both callee lists are empty here,
    // so neither key appears.
    auto* remind = aboutNotice<CWQPtclRemindCallRequest>();
    remind->type = 1;
    remind->content = QStringLiteral("please confirm");
    addRequest("remind, no callees", remind, 15117, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"remindId":42,"type":1,"content":"please confirm"})");
    // Type and content were not set, yet they are sent as 0 and an empty text. Only the callee
    // list that was filled gets its key.
    auto* byPhone = aboutNotice<CWQPtclRemindCallRequest>();
    byPhone->calleeList = QStringList { QStringLiteral("13800000001"), QStringLiteral("13800000002") };
    addRequest("remind by phone", byPhone, 15117, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"remindId":42,"type":0,"content":"",)"
        R"("calleeList":["13800000001","13800000002"]})");
    // User ids travel under a key of their own, apart from phone numbers.
    auto* byUser = aboutNotice<CWQPtclRemindCallRequest>();
    byUser->calleeUserUniIdList = QStringList { QStringLiteral("u1@d") };
    addRequest("remind users", byUser, 15117, kPlain, 1,
        R"({"appCode":"NOTICE","noticeId":42,"remindId":42,"type":0,"content":"",)"
        R"("calleeUserUniIdList":["u1@d"]})");
}

void TestNoticePackets::noticeDomainIsSent_data()
{
    QTest::addColumn<QString>("uniId");
    // The column type must match the type streamed into it and the one named in QFETCH, hence the
    // ULL literals below; a plain 77 would be an int.
    QTest::addColumn<qulonglong>("noticeId");
    QTest::addColumn<QString>("domain");

    QTest::newRow("id and domain") << QStringLiteral("77@other.domain") << 77ULL
                                   << QStringLiteral("other.domain");
    // A text that is not a number gives id 0, but its domain is still used.
    QTest::newRow("letters before the at sign") << QStringLiteral("abc@d1") << 0ULL << QStringLiteral("d1");
    // When the domain is missing or empty, the test platform's own domain is sent.
    QTest::newRow("no at sign") << QStringLiteral("123") << 123ULL << kDomain;
    QTest::newRow("empty domain") << QStringLiteral("9@") << 9ULL << kDomain;
    QTest::newRow("empty") << QString() << 0ULL << kDomain;
    // The split is at the first at sign: "5@a@b" gives id 5 and domain "a@b".
    QTest::newRow("second at sign stays in the domain")
        << QStringLiteral("5@a@b") << 5ULL << QStringLiteral("a@b");
}

// Every packet about one notice sends its id and takes its domain; the reminder repeats the id.
void TestNoticePackets::noticeDomainIsSent()
{
    QFETCH(QString, uniId);
    QFETCH(qulonglong, noticeId);
    QFETCH(QString, domain);

    // Three packets of different kinds stand in for the classes derived from
    // CWQPtclNoticeUniIdBase, where the shared id field is set.
    CWQPtclQueryNoticeDetail detail;
    CWQPtclJoinNotice join;
    CWQPtclRemindCallRequest remind;
    for (CWQPtclNoticeUniIdBase* packet :
        std::initializer_list<CWQPtclNoticeUniIdBase*> { &detail, &join, &remind }) {
        packet->noticeUniId = uniId;
        const QVariantMap body = packet->buildRequest();
        QCOMPARE(body.value(QStringLiteral("noticeId")), QVariant(quint64(noticeId)));
        QCOMPARE(body.value(QStringLiteral("recordDomain")).toString(), domain);
        QCOMPARE(body.value(QStringLiteral("appCode")).toString(), QStringLiteral("NOTICE"));
    }
    // remind still holds the uniId from the loop, so building its request a second time must give
    // the same id.
    QCOMPARE(remind.buildRequest().value(QStringLiteral("remindId")), QVariant(quint64(noticeId)));
}

// The notice to send and the answers go out as their map forms, in order.
void TestNoticePackets::recordsGoOutAsTheirMaps()
{
    CWQPtclSendNotice packet;
    packet.noticeEntity = new CWQModelNoticeEntity;
    packet.noticeEntity->title = QStringLiteral("Outing");
    packet.noticeEntity->content = QStringLiteral("Friday");
    packet.userUniIdList = QStringList { QStringLiteral("u1@d"), QStringLiteral("u2@d") };
    packet.invitedGroups = QVariantList { QVariantMap { { QStringLiteral("qunId"), 5 } } };

    // ownKeys gives the part of the body that belongs to this packet, so the key list below can be
    // compared exactly.
    const QJsonObject own = ownKeys(packet);
    // QJsonObject returns its keys sorted, so the expected names have to be in alphabetical order.
    QCOMPARE(own.keys(), (QStringList { "appCode", "invitedGroups", "noticeEntity", "userUniIdList" }));
    // Compared with the entity's own toMap(), so this shows that the packet passes the map on
    // unchanged; it says nothing about which keys the map has.
    QCOMPARE(own.value(QStringLiteral("noticeEntity")).toObject(),
        QJsonObject::fromVariantMap(packet.noticeEntity->toMap()));
    QCOMPARE(own.value(QStringLiteral("userUniIdList")).toArray(), QJsonArray({ "u1@d", "u2@d" }));
    QCOMPARE(
        own.value(QStringLiteral("invitedGroups")).toArray(), QJsonArray({ QJsonObject { { "qunId", 5 } } }));
    // The counterpart of sendNoticeWithoutEntityIsNotPacked: with an entity set, encoding gives
    // data.
    QVERIFY(!packet.encode().isEmpty());

    CWQPtclJoinNotice join;
    join.noticeUniId = kNotice;
    join.noticeTopicRecordList << answer(3, QStringLiteral("yes")) << answer(4, QStringLiteral("no"));
    const QJsonArray answers = ownKeys(join).value(QStringLiteral("noticeTopicRecordList")).toArray();
    QCOMPARE(answers.size(), 2);
    QCOMPARE(
        answers.at(0).toObject(), QJsonObject::fromVariantMap(join.noticeTopicRecordList.at(0)->toMap()));
    // The second answer is still the second one, so the order of the list is kept.
    QCOMPARE(answers.at(1).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("no"));
}

// A send request without its notice would publish an empty notice: it is reported instead.
void TestNoticePackets::sendNoticeWithoutEntityIsNotPacked()
{
    CWQPtclSendNotice packet;
    // encode() has to run first, because it is the call that sets the stateCode checked next. The
    // caller thus gets both an empty result and a reason.
    QVERIFY(packet.encode().isEmpty());
    QCOMPARE(packet.stateCode, int(PTCL_REQUEST_INCOMPLETE));
}

// Five replies for each of the four detail packets make 20 rows. A detail may exist only after a
// successful reply that holds an object under noticeDetail.
void TestNoticePackets::details_data()
{
    replyColumns();

    for (const DetailPacket& kind : detailPackets()) {
        // Copied so that the callbacks can capture it by value. They run after this function has
        // returned, when the list being looped over is gone.
        const DetailOf detail = kind.detail;
        const QByteArray name(kind.name);
        // The joined label is a temporary that lives until the end of this statement, so the
        // pointer is good only during the call.
        addReply((name + ", success").constData(), kind.make(), kDetailReply,
            [detail](CWQPtclBase* p) { verifyDetail(detail(p)); });
        // The body does hold a detail, but state code 9 means it must be ignored.
        addReply((name + ", failure leaves none").constData(), kind.make(),
            R"({"stateCode":9,"stateDesc":"no","noticeDetail":{"noticeEntity":{"id":42}}})",
            [detail](CWQPtclBase* p) {
                QVERIFY(!detail(p));
                QCOMPARE(p->stateCode, 9);
            });
        addReply((name + ", missing leaves none").constData(), kind.make(), R"({"stateCode":0})",
            [detail](CWQPtclBase* p) { QVERIFY(!detail(p)); });
        // An array under the key counts as missing, even with an object inside it.
        addReply((name + ", not an object leaves none").constData(), kind.make(),
            R"({"stateCode":0,"noticeDetail":[{"a":1}]})", [detail](CWQPtclBase* p) { QVERIFY(!detail(p)); });
        // An empty object differs from a missing one: the detail and its parts are created, with
        // the notice id at 0.
        addReply((name + ", empty object gives a blank detail").constData(), kind.make(),
            R"({"stateCode":0,"noticeDetail":{}})", [detail](CWQPtclBase* p) {
                QVERIFY(detail(p) && detail(p)->noticeEntity && detail(p)->selfMember);
                QCOMPARE(detail(p)->noticeEntity->noticeId, 0LL);
            });
    }
}

// Failed replies are not treated alike. The synch, reply list, members and answers packets read
// their lists whatever the state code is, while the reply and unconfirmed mobiles packets leave
// their fields as they were.
void TestNoticePackets::replies_data()
{
    replyColumns();

    addReply("synch", new CWQPtclSynchNotice,
        R"({"stateCode":0,"serverTime":1700000000999,"synchNoticeCmds":[
            {"action":1,"noticeDetail":{"noticeEntity":{"id":1,"title":"a"}}},
            {"action":3,"noticeDetail":{"noticeEntity":{"id":2}}}]})",
        [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSynchNotice>(p);
            QCOMPARE(s->serverTime, 1700000000999LL);
            QCOMPARE(s->synchNoticeCmds.size(), 2);
            QCOMPARE(s->synchNoticeCmds.at(0)->action, 1);
            // The JSON has no selfMember here, yet the object must exist, so callers can use it
            // without a null check.
            QVERIFY(s->synchNoticeCmds.at(0)->noticeDetail->selfMember);
            QCOMPARE(s->synchNoticeCmds.at(0)->noticeDetail->noticeEntity->title, QStringLiteral("a"));
            QCOMPARE(s->synchNoticeCmds.at(1)->noticeDetail->noticeEntity->noticeId, 2LL);
        });
    addReply("synch without commands", new CWQPtclSynchNotice, R"({"stateCode":0,"serverTime":5})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclSynchNotice>(p)->serverTime, 5LL);
            QVERIFY(as<CWQPtclSynchNotice>(p)->synchNoticeCmds.isEmpty());
        });
    // Of the three entries, 7 and "x" are not objects and are skipped, which leaves the command
    // with action 2. The missing serverTime stays 0.
    addReply("synch, read on failure, entries that are no objects skipped", new CWQPtclSynchNotice,
        R"({"stateCode":3,"synchNoticeCmds":[7,{"action":2},"x"]})", [](CWQPtclBase* p) {
            auto* s = as<CWQPtclSynchNotice>(p);
            QCOMPARE(s->serverTime, 0LL);
            QCOMPARE(s->synchNoticeCmds.size(), 1);
            QCOMPARE(s->synchNoticeCmds.at(0)->action, 2);
        });

    addReply("reply list, read on failure", aboutNotice<CWQPtclQueryNoticeReply>(),
        R"({"stateCode":4,"noticeReplyList":[{"id":1,"content":"ok"},{"id":2}]})", [](CWQPtclBase* p) {
            // The replies are kept as plain maps, not as model objects, so fields are looked up by
            // their JSON keys.
            const QVariantList list = as<CWQPtclQueryNoticeReply>(p)->noticeReplyList;
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.at(0).toMap().value(QStringLiteral("content")).toString(), QStringLiteral("ok"));
        });
    addReply("reply list missing", aboutNotice<CWQPtclQueryNoticeReply>(), R"({"stateCode":0})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclQueryNoticeReply>(p)->noticeReplyList.isEmpty()); });

    addReply("members take the notice's uniId", aboutNotice<CWQPtclQueryNoticeMember>(),
        R"({"stateCode":0,"lastServerRecId":88,"noticeMemberList":[
            {"id":1,"userUniId":"a@d","name":"A"},{"id":2,"userUniId":"b@d"}]})",
        [](CWQPtclBase* p) {
            auto* m = as<CWQPtclQueryNoticeMember>(p);
            // The reply's cursor has its own field here, and the request's lastServerRecId stays
            // at 0. A caller that wants the next page has to carry the value over itself.
            QCOMPARE(m->replyLastServerRecId, 88LL);
            QCOMPARE(m->lastServerRecId, 0LL);
            QCOMPARE(m->noticeMemberList.size(), 2);
            QCOMPARE(m->noticeMemberList.at(0)->name, QStringLiteral("A"));
            QCOMPARE(m->noticeMemberList.at(1)->id, 2LL);
            // The reply does not contain this id; each member gets it from the packet that asked.
            for (const CWQModelNoticeMember* member : m->noticeMemberList)
                QCOMPARE(member->noticeUniId, kNotice);
        });
    // The list is read in spite of state code 2, but the cursor arrives as text and is not
    // converted, so it stays 0.
    addReply("members, read on failure", aboutNotice<CWQPtclQueryNoticeMember>(),
        R"({"stateCode":2,"lastServerRecId":"88","noticeMemberList":[{"id":1}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryNoticeMember>(p)->replyLastServerRecId, 0LL);
            QCOMPARE(as<CWQPtclQueryNoticeMember>(p)->noticeMemberList.size(), 1);
        });

    addReply("answers", aboutNotice<CWQPtclQueryNoticeTopicRecord>(),
        R"({"stateCode":0,"noticeTopicRecordList":[
            {"id":9,"topicId":3,"content":"yes","noticeMember":{"userUniId":"a@d"}},{"id":10}]})",
        [](CWQPtclBase* p) {
            auto* t = as<CWQPtclQueryNoticeTopicRecord>(p);
            QCOMPARE(t->noticeTopicRecordList.size(), 2);
            QCOMPARE(t->noticeTopicRecordList.at(0)->content, QStringLiteral("yes"));
            QCOMPARE(t->noticeTopicRecordList.at(0)->noticeMember->userUniId, QStringLiteral("a@d"));
            // The second record came without a noticeMember and still gets an object for it.
            QVERIFY(t->noticeTopicRecordList.at(1)->noticeMember);
        });
    addReply("answers, read on failure", aboutNotice<CWQPtclQueryNoticeTopicRecord>(),
        R"({"stateCode":1,"noticeTopicRecordList":[{"id":9}]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryNoticeTopicRecord>(p)->noticeTopicRecordList.size(), 1);
        });

    addReply("reply", aboutNotice<CWQPtclReplyNotice>(),
        R"({"stateCode":0,"noticeReply":{"id":5,"content":"ok"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclReplyNotice>(p)->noticeReply.value(QStringLiteral("id")).toInt(), 5);
        });
    // After a failure the map stays empty although the body contains a reply.
    addReply("reply failed", aboutNotice<CWQPtclReplyNotice>(), R"({"stateCode":6,"noticeReply":{"id":5}})",
        [](CWQPtclBase* p) { QVERIFY(as<CWQPtclReplyNotice>(p)->noticeReply.isEmpty()); });

    // Starts the packet at a known cursor, so that the rows below can tell a kept value from one
    // that was reset to 0.
    const auto cursorAt = [](qint64 cursor) {
        auto* packet = aboutNotice<CWQPtclQueryNoticeUnconfirmMemberMobile>();
        packet->lastServerRecId = cursor;
        return packet;
    };
    // Here one field serves as both request and reply cursor: a successful reply moves it from 12
    // to 40, ready for the next request.
    addReply("unconfirmed mobiles", cursorAt(12),
        R"({"stateCode":0,"lastServerRecId":40,"failCount":2,"mobileList":["13800000001","13800000002"]})",
        [](CWQPtclBase* p) {
            auto* u = as<CWQPtclQueryNoticeUnconfirmMemberMobile>(p);
            QCOMPARE(u->lastServerRecId, 40LL);
            QCOMPARE(u->failCount, 2);
            QCOMPARE(u->mobileList, (QStringList { "13800000001", "13800000002" }));
        });
    // Keeping 12 after a failure means that the same page can be asked for again. The count and
    // the numbers from the failed body are ignored.
    addReply("unconfirmed mobiles failed keep the cursor", cursorAt(12),
        R"({"stateCode":7,"lastServerRecId":40,"failCount":2,"mobileList":["1"]})", [](CWQPtclBase* p) {
            auto* u = as<CWQPtclQueryNoticeUnconfirmMemberMobile>(p);
            QCOMPARE(u->lastServerRecId, 12LL);
            QCOMPARE(u->failCount, 0);
            QVERIFY(u->mobileList.isEmpty());
        });
    addReply("unconfirmed mobiles without a cursor keep it", cursorAt(12),
        R"({"stateCode":0,"mobileList":[]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryNoticeUnconfirmMemberMobile>(p)->lastServerRecId, 12LL);
        });
    // Numbers sent as text are not converted. The cursor keeps its old value of 12 and does not
    // fall to 0, which would start the list over.
    addReply("unconfirmed mobiles, cursor as text keeps it", cursorAt(12),
        R"({"stateCode":0,"lastServerRecId":"40","failCount":"2"})", [](CWQPtclBase* p) {
            QCOMPARE(as<CWQPtclQueryNoticeUnconfirmMemberMobile>(p)->lastServerRecId, 12LL);
            QCOMPARE(as<CWQPtclQueryNoticeUnconfirmMemberMobile>(p)->failCount, 0);
        });

    // The reply has a key named like the request field content, and it must not overwrite that
    // field.
    addReply("remind reads the base keys only", aboutNotice<CWQPtclRemindCallRequest>(),
        R"({"stateCode":3,"stateDesc":"busy","content":"changed"})", [](CWQPtclBase* p) {
            QCOMPARE(p->stateCode, 3);
            QCOMPARE(p->stateDesc, QStringLiteral("busy"));
            QCOMPARE(as<CWQPtclRemindCallRequest>(p)->content, QString());
        });
}

// Wrongly typed keys of every notice reply read as empty and never crash.
void TestNoticePackets::hostileBodies()
{
    // The union of the reply keys read by these packets. Each packet is given all of them,
    // including those it does not read itself; a new reply key should be added here.
    const QStringList keys { "stateCode", "serverTime", "synchNoticeCmds", "noticeDetail", "noticeReplyList",
        "lastServerRecId", "noticeMemberList", "noticeTopicRecordList", "noticeReply", "failCount",
        "mobileList" };
    CWQPtclSynchNotice synch;
    CWQPtclSendNotice send;
    CWQPtclQueryNoticeDetail detail;
    CWQPtclQueryNoticeReply replies;
    CWQPtclQueryNoticeMember members;
    CWQPtclQueryNoticeTopicRecord answers;
    CWQPtclManageNotice manage;
    CWQPtclJoinNotice join;
    CWQPtclReplyNotice reply;
    CWQPtclQueryNoticeUnconfirmMemberMobile mobiles;
    CWQPtclRemindCallRequest remind;
    // The packets live on the stack and are passed by reference, so they can still be inspected
    // after parsing.
    for (CWQPtclBase* packet : std::initializer_list<CWQPtclBase*> { &synch, &send, &detail, &replies,
             &members, &answers, &manage, &join, &reply, &mobiles, &remind })
        parseHostile(*packet, keys);
    // These three lists hold model records, and none may have been created from a wrongly typed
    // value. A crash in the loop would end the program before this point.
    QVERIFY(synch.synchNoticeCmds.isEmpty());
    QVERIFY(members.noticeMemberList.isEmpty());
    QVERIFY(answers.noticeTopicRecordList.isEmpty());
}

VK_TEST_MAIN(TestNoticePackets)
#include "tst_noticepackets.moc"
