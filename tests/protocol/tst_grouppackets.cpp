// The group packets: request bodies, option bits, reply and push fields, push acknowledgements.
#include "PacketCases.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/packets/GroupPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Runs data-driven Qt tests over the group packets, in both directions. Each _data slot fills a
// table whose rows hold a freshly built packet, and the slot of the same name takes one row at a
// time, mostly handing it to the shared helpers in PacketCases. Request rows state the JSON a
// filled packet must produce; reply and push rows give a JSON body and a lambda that inspects the
// fields read from it. The acknowledgement test goes both ways, decoding a pushed frame and
// encoding the same packet again. Rows share no packet, so what one case reads cannot leak into
// the next.
const quint16 kPlain = CWQPtclBase::MayEncrypt;
// Used by the two sync rows alone; the other request rows, and the pushes in pushAcknowledgement,
// expect kPlain. The three extra bits are or-ed onto MayEncrypt, so a sync packet that loses one
// of them fails its row.
const quint16 kSync = CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout | CWQPtclBase::NoQueueExpiry
    | CWQPtclBase::DropOnReconnect;

// The cast is unchecked: Packet must be the class the row constructed. A wrong type argument is
// undefined behaviour rather than a null pointer or a failed comparison, so change both together
// when copying a row.
template <class Packet> Packet* as(CWQPtclBase* packet)
{
    return static_cast<Packet*>(packet);
}

// "group:uniId" per member, in order.
QStringList members(const CKLConvGroupMemberList& list)
{
    // Flattening to strings lets one QCOMPARE cover count, order, group id and user id. A member
    // of group 44 with user 2@d gives "44:2@d", and one without a user id gives "42:" with nothing
    // after the colon. Elements are dereferenced without a null check.
    QStringList out;
    for (const CKLModelConvGroupMember* m : list)
        out.append(QStringLiteral("%1:%2").arg(m->qunId).arg(m->userUniId));
    return out;
}

// A frame as the server pushes it: action 1, the header, the body block with its length.
QByteArray pushFrame(quint32 type, quint16 seq, const QByteArray& body)
{
    PackageHeader h;
    h.msgAction = 1;
    h.seq = seq;
    h.ptclType = type;
    // The four bytes must exist before qToBigEndian writes through data(), since it stores the
    // value in place and does not grow the array. The prefix holds the size of the body alone,
    // without these four bytes.
    QByteArray block(4, '\0');
    qToBigEndian(quint32(body.size()), block.data());
    block += body;
    // Counts the whole block, prefix included: the body {} is 2 bytes, so the prefix says 2, the
    // block is 6 bytes and pkgLen is 34. It has to be set before appendHeader puts the header into
    // the frame.
    h.pkgLen = quint32(28 + block.size());
    QByteArray frame;
    CWQFrameCodec::appendHeader(frame, h);
    return frame + block;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order,
// calling a _data slot before the test it is named after. A new test therefore needs its
// declaration here, and its table must be spelled as the test name plus _data.
class TestGroupPackets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, their _data tables included, so the
    // directory is in place before the first packet of a table is built.
    void initTestCase() { installDirectory(); }
    void hostileBodies_data();
    void hostileBodies();
    void requests_data();
    void requests() { verifyRequest(); }
    void updateCarriesItsStateAndTheWholeGroup();
    void replies_data();
    void replies() { verifyReply(); }
    void pushes_data();
    // Pushes go through the same check as replies, because in both cases a packet reads its fields
    // from an incoming JSON body. They have their own table because several of them treat
    // stateCode differently from the matching reply.
    void pushes() { verifyReply(); }
    void pushAcknowledgement_data();
    void pushAcknowledgement();
};

void TestGroupPackets::requests_data()
{
    // Columns have to be defined before the first row is added, so this call stays ahead of the
    // addRequest calls.
    requestColumns();

    // Shows which fields are left out when unset. The name, sign, smsContent, accountType,
    // payAccount and vipCapacity keys are absent, while vipFlag and creatorRole are written as 0
    // and both lists as []. The name put into group must not appear either: the body takes the
    // packet's own name field, as the next row shows.
    auto* createMinimal = new CKLPtclConvGroupCreate;
    createMinimal->mode = 2;
    createMinimal->group.name = QStringLiteral("never sent");
    addRequest("create, module fields empty", createMinimal, 9101, kPlain, 1,
        R"({"vipFlag":0,"mode":2,"creatorRole":0,"userUniIdList":[],"invitedGroups":[]})");
    auto* createFull = new CKLPtclConvGroupCreate;
    createFull->name = QStringLiteral("Team");
    createFull->sign = QStringLiteral("s");
    createFull->smsContent = QStringLiteral("sms");
    createFull->accountType = 3;
    createFull->payAccount = QStringLiteral("pay");
    createFull->vipFlag = 1;
    createFull->mode = 1;
    createFull->creatorRole = 4;
    createFull->vipCapacity = 500;
    createFull->userUniIdList = QStringList { QStringLiteral("1@d"), QStringLiteral("2@d") };
    createFull->invitedGroups = QVariantList { QVariantMap { { QStringLiteral("qunId"), 7 } } };
    addRequest("create, every field", createFull, 9101, kPlain, 1,
        R"({"name":"Team","sign":"s","smsContent":"sms","accountType":3,"payAccount":"pay","vipFlag":1,
                   "mode":1,"creatorRole":4,"vipCapacity":500,"userUniIdList":["1@d","2@d"],
                   "invitedGroups":[{"qunId":7}]})");

    // The id is 2^52 + 1, so a 32-bit step anywhere on the way would cut it down to 1, while a
    // JSON double still holds it exactly. groupDialogId is filled in to show that it stays out of
    // the body, and the untouched invitedGroups is still written as [].
    auto* add = new CKLPtclConvGroupAddMember;
    add->qunId = 4503599627370497ULL;
    add->groupDialogId = QStringLiteral("Qun-4503599627370497@d");
    add->userUniIdList = QStringList { QStringLiteral("9@d") };
    addRequest("add member", add, 9102, kPlain, 1,
        R"({"qunId":4503599627370497,"userUniIdList":["9@d"],"invitedGroups":[]})");
    auto* exit = new CKLPtclConvGroupExit;
    exit->qunId = 42;
    exit->groupDialogId = QStringLiteral("Qun-42@d");
    addRequest("exit", exit, 9103, kPlain, 1, R"({"qunId":42})");
    auto* remove = new CKLPtclConvGroupRemoveMember;
    remove->qunId = 42;
    remove->userUniIdList = QStringList { QStringLiteral("3@d") };
    addRequest("remove member", remove, 9104, kPlain, 1, R"({"qunId":42,"userUniIdList":["3@d"]})");
    // No body text is given for this row; updateCarriesItsStateAndTheWholeGroup checks the update
    // body key by key, since it embeds a complete group map.
    addRequest("update", new CKLPtclConvGroupUpdate, 9105, kPlain, 1, nullptr);
    auto* dismiss = new CKLPtclConvGroupDismiss;
    dismiss->qunId = 42;
    addRequest("dismiss", dismiss, 9106, kPlain, 1, R"({"qunId":42})");

    auto* queryItems = new CKLPtclQueryDataItem;
    queryItems->qunId = 42;
    queryItems->dataItemNames = QStringList { QStringLiteral("mute") };
    addRequest("query data item", queryItems, 9107, kPlain, 1, R"({"qunId":42,"dataItemNames":["mute"]})");
    auto* updateItems = new CKLPtclUpdateDataItem;
    updateItems->qunId = 42;
    CKLModelDataItem mute;
    mute.itemName = QStringLiteral("mute");
    mute.itemValue = QStringLiteral("1");
    updateItems->dataItems.append(mute);
    // Set to a non-zero value and yet missing from the expected body: dataType stays with the
    // packet and is not sent.
    updateItems->dataType = 1;
    addRequest("update data item", updateItems, 9109, kPlain, 1,
        R"({"qunId":42,"dataItemList":[{"itemName":"mute","itemValue":"1"}]})");
    // An empty list must still be written as [], not dropped along with its key.
    auto* updateNone = new CKLPtclUpdateDataItem;
    updateNone->qunId = 42;
    addRequest("update data item, none", updateNone, 9109, kPlain, 1, R"({"qunId":42,"dataItemList":[]})");

    auto* managers = new CKLPtclConvGroupSetManager;
    managers->qunId = 42;
    managers->userUniIdList = QStringList { QStringLiteral("5@d"), QStringLiteral("6@d") };
    addRequest("set manager", managers, 9110, kPlain, 1, R"({"qunId":42,"userUniIdList":["5@d","6@d"]})");
    auto* queryMembers = new CKLPtclQueryQunMembers;
    queryMembers->qunId = 42;
    queryMembers->userUniIdList = QStringList { QStringLiteral("5@d") };
    addRequest("query members sends only the group", queryMembers, 9112, kPlain, 1, R"({"qunId":42})");
    auto* answer = new CKLPtclReplyInvitationRequest;
    answer->qunId = 42;
    answer->reply = 1;
    addRequest("reply invitation", answer, 9122, kPlain, 1, R"({"qunId":42,"reply":1})");
    auto* apply = new CKLPtclApplyQunOwner;
    apply->qunId = 42;
    addRequest("apply owner", apply, 9129, kPlain, 1, R"({"qunId":42})");
    // 1700000000123 is far above the 32-bit limit of 4294967295, so the time must stay 64-bit up
    // to the JSON. The row after it shows that a time of 0 is written out rather than omitted.
    auto* sync = new CKLPtclSyncConvGroup;
    sync->lastSynchTime = 1700000000123;
    addRequest("sync", sync, 4106, kSync, 1, R"({"lastSynchTime":1700000000123})");
    addRequest("sync from scratch", new CKLPtclSyncConvGroup, 4106, kSync, 1, R"({"lastSynchTime":0})");
}

void TestGroupPackets::updateCarriesItsStateAndTheWholeGroup()
{
    CKLPtclConvGroupUpdate packet;
    packet.group.fromMap({ { QStringLiteral("id"), 42 }, { QStringLiteral("name"), QStringLiteral("New") },
        { QStringLiteral("mode"), 1 } });
    // Each take removes the key it returns, so the isEmpty check at the end proves that ownKeys
    // gave stateCode, stateDesc and qun and no fourth key.
    QJsonObject own = ownKeys(packet);
    // The test sets neither state field, so 0 and "success" are what a new update packet sends by
    // itself.
    QCOMPARE(own.take(QStringLiteral("stateCode")), QJsonValue(0));
    QCOMPARE(own.take(QStringLiteral("stateDesc")), QJsonValue(QStringLiteral("success")));
    const QJsonObject qun = own.take(QStringLiteral("qun")).toObject();
    // Comparing with toMap keeps this check valid when the group model gains fields. The name
    // check that follows guards against both sides agreeing merely because fromMap took nothing
    // in.
    QCOMPARE(qun, QJsonObject::fromVariantMap(packet.group.toMap()));
    QCOMPARE(qun.value(QStringLiteral("name")).toString(), QStringLiteral("New"));
    QVERIFY(own.isEmpty());
}

void TestGroupPackets::replies_data()
{
    replyColumns();

    addReply("create", new CKLPtclConvGroupCreate, R"({"stateCode":0,"qun":{"id":42,"name":"Team"}})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclConvGroupCreate>(p)->group.id, 42LL);
            QCOMPARE(as<CKLPtclConvGroupCreate>(p)->group.name, QStringLiteral("Team"));
        });
    // The body is that of the successful row apart from stateCode 3, so the id staying 0 is due to
    // the code alone: a failed create does not read qun.
    addReply("create failed leaves the group empty", new CKLPtclConvGroupCreate,
        R"({"stateCode":3,"qun":{"id":42,"name":"Team"}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclConvGroupCreate>(p)->group.id, 0LL); });
    addReply("create, qun not an object", new CKLPtclConvGroupCreate, R"({"qun":"42"})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclConvGroupCreate>(p)->group.id, 0LL); });

    // The add-member requests below named group 42.
    const auto addTo42 = [] {
        // Builds a new packet per call, because parsing changes it and a shared one would carry
        // one row's result into another. The request id 42 differs from the 43 used in the
        // replies, so a check can tell which side supplied the group id.
        auto* p = new CKLPtclConvGroupAddMember;
        p->qunId = 42;
        return p;
    };
    // The reply's 43 replaces the request's 42 first, and members are filled in afterwards. Member
    // 1@d has no id and takes 43, while 2@d keeps its own 44.
    addReply("add member, reply names the group", addTo42(),
        R"({"stateCode":0,"qunId":43,"qunMembers":[{"userUniId":"1@d","name":"A"},
                 {"userUniId":"2@d","qunId":44}]})",
        [](CWQPtclBase* p) {
            auto* a = as<CKLPtclConvGroupAddMember>(p);
            QCOMPARE(a->qunId, 43ULL);
            QCOMPARE(members(a->members), (QStringList { "43:1@d", "44:2@d" }));
            QCOMPARE(a->members.at(0)->name, QStringLiteral("A"));
        });
    // Three ways for a member to lack a usable id: 0, the string "43" and no key at all. Each
    // falls back to the packet's id, still 42 because the reply has none at the top level. The
    // body also has no stateCode, and its members are read all the same, so a missing code counts
    // as success.
    addReply("add member, no group id anywhere keeps the request's", addTo42(),
        R"({"qunMembers":[{"userUniId":"1@d","qunId":0},{"userUniId":"2@d","qunId":"43"},
                 {"userUniId":"3@d"}]})",
        [](CWQPtclBase* p) {
            auto* a = as<CKLPtclConvGroupAddMember>(p);
            QCOMPARE(a->qunId, 42ULL);
            QCOMPARE(members(a->members), (QStringList { "42:1@d", "42:2@d", "42:3@d" }));
        });
    // Bad elements are kept as blank members rather than skipped: "text" and an object without a
    // user id give two entries, both "42:". The top-level "43" is a string, so it does not replace
    // 42.
    addReply("add member, odd elements", addTo42(), R"({"qunId":"43","qunMembers":["text",{"name":5}]})",
        [](CWQPtclBase* p) {
            auto* a = as<CKLPtclConvGroupAddMember>(p);
            QCOMPARE(a->qunId, 42ULL);
            QCOMPARE(members(a->members), (QStringList { "42:", "42:" }));
        });
    // On a non-zero code neither the group id nor the members are taken; the packet keeps the 42
    // it was sent with.
    addReply("add member failed", addTo42(), R"({"stateCode":1,"qunId":43,"qunMembers":[{}]})",
        [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclConvGroupAddMember>(p)->qunId, 42ULL);
            QVERIFY(as<CKLPtclConvGroupAddMember>(p)->members.isEmpty());
        });
    addReply("add member, members not a list", addTo42(), R"({"qunMembers":{"userUniId":"1@d"}})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclConvGroupAddMember>(p)->members.isEmpty()); });

    // This reply does not name the group, so the member's 42 can come only from the id set on the
    // request packet.
    auto* queryMembers = new CKLPtclQueryQunMembers;
    queryMembers->qunId = 42;
    addReply("query members", queryMembers, R"({"stateCode":0,"qunMembers":[{"userUniId":"1@d"}]})",
        [](CWQPtclBase* p) {
            QCOMPARE(members(as<CKLPtclQueryQunMembers>(p)->members), QStringList { "42:1@d" });
        });
    // The code is negative here: any handling that treats only positive codes as failures would
    // let the member through.
    addReply("query members failed", new CKLPtclQueryQunMembers,
        R"({"stateCode":-12,"qunMembers":[{"userUniId":"1@d"}]})",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclQueryQunMembers>(p)->members.isEmpty()); });

    // Unlike the member lists, data items are read even with stateCode 5. The stray "x" becomes a
    // blank second item, so positions in the result still match positions in the reply. The
    // comparison with QString() holds for a null or an empty name, as Qt treats the two as equal.
    addReply("data items, read on failure", new CKLPtclQueryDataItem,
        R"({"stateCode":5,"dataItemList":[{"itemName":"mute","itemValue":"1"},"x"]})", [](CWQPtclBase* p) {
            auto* q = as<CKLPtclQueryDataItem>(p);
            QCOMPARE(q->dataItems.size(), 2);
            QCOMPARE(q->dataItems.at(0).itemName, QStringLiteral("mute"));
            QCOMPARE(q->dataItems.at(0).itemValue, QStringLiteral("1"));
            QCOMPARE(q->dataItems.at(1).itemName, QString());
        });
    addReply("data items missing", new CKLPtclQueryDataItem, "{}",
        [](CWQPtclBase* p) { QVERIFY(as<CKLPtclQueryDataItem>(p)->dataItems.isEmpty()); });

    // The name is set in advance so that a group left alone can be told from one that was reset.
    // Without it, the row with no qun would pass even if parsing cleared the group.
    const auto heldOwner = [] {
        auto* p = new CKLPtclApplyQunOwner;
        p->group.name = QStringLiteral("held");
        return p;
    };
    // Code 9 does not stop qun from being read, in contrast to a failed create, which leaves its
    // group empty.
    addReply("apply owner reads qun whatever the code", heldOwner(),
        R"({"stateCode":9,"qun":{"id":42,"name":"Team"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclApplyQunOwner>(p)->group.id, 42LL);
            QCOMPARE(as<CKLPtclApplyQunOwner>(p)->group.name, QStringLiteral("Team"));
        });
    addReply("apply owner without qun keeps the group", heldOwner(), R"({"stateCode":0})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclApplyQunOwner>(p)->group.name, QStringLiteral("held")); });

    // The second command has no qun, but it must still own a group object, with id 0, so that code
    // walking the commands can follow the pointer. The QVERIFY stands before the id check because
    // it returns from the lambda on failure, before a null pointer would be followed.
    addReply("sync", new CKLPtclSyncConvGroup,
        R"({"serverSynchTime":1700000000999,"synchQunCmds":[{"action":1,"qun":{"id":42,"name":"A"}},
                 {"action":3}]})",
        [](CWQPtclBase* p) {
            auto* s = as<CKLPtclSyncConvGroup>(p);
            QCOMPARE(s->serverSynchTime, 1700000000999LL);
            QCOMPARE(s->syncCmds.size(), 2);
            QCOMPARE(s->syncCmds.at(0)->action, 1u);
            QCOMPARE(s->syncCmds.at(0)->qun->name, QStringLiteral("A"));
            QCOMPARE(s->syncCmds.at(1)->action, 3u);
            QVERIFY(s->syncCmds.at(1)->qun);
            QCOMPARE(s->syncCmds.at(1)->qun->id, 0LL);
        });
    // The server time is taken even with stateCode 2, so it cannot be used as a sign that the sync
    // succeeded.
    addReply("sync failed still takes the time", new CKLPtclSyncConvGroup,
        R"({"stateCode":2,"serverSynchTime":55,"synchQunCmds":[]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclSyncConvGroup>(p)->serverSynchTime, 55LL);
            QVERIFY(as<CKLPtclSyncConvGroup>(p)->syncCmds.isEmpty());
        });
    // The string "55" leaves the time at 0 instead of being converted, and a lone object in place
    // of the command array is not treated as a list of one.
    addReply("sync, wrong types", new CKLPtclSyncConvGroup,
        R"({"serverSynchTime":"55","synchQunCmds":{"action":1}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclSyncConvGroup>(p)->serverSynchTime, 0LL);
            QVERIFY(as<CKLPtclSyncConvGroup>(p)->syncCmds.isEmpty());
        });
}

void TestGroupPackets::pushes_data()
{
    replyColumns();

    // The pushed create reads qun despite stateCode 4, while the reply to a create request ignores
    // it on failure.
    addReply("create, whatever the code", new CKLPtclConvGroupNotifyCreate,
        R"({"stateCode":4,"qun":{"id":42,"name":"T"}})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclConvGroupNotifyCreate>(p)->group.name, QStringLiteral("T"));
        });
    // Both members end up in group 42, one having no id and the other 0. The body holds no
    // dialogId, so "Qun-42" has to be built from the group id after that fallback; built earlier,
    // it would lack the 42.
    addReply("add member", new CKLPtclConvGroupNotifyAddMember,
        R"({"qunId":42,"inviterLoginName":"boss","qunMembers":[{"userUniId":"1@d"},{"userUniId":"2@d","qunId":0}]})",
        [](CWQPtclBase* p) {
            auto* a = as<CKLPtclConvGroupNotifyAddMember>(p);
            QCOMPARE(a->qunId, 42ULL);
            QCOMPARE(a->inviterLoginName, QStringLiteral("boss"));
            QCOMPARE(members(a->members), (QStringList { "42:1@d", "42:2@d" }));
            QCOMPARE(a->members.at(0)->dialogId, QStringLiteral("Qun-42"));
        });
    addReply("member exit", new CKLPtclConvGroupNotifyMemberExit,
        R"({"qunId":42,"userUniIds":["1@d","2@d"]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclConvGroupNotifyMemberExit>(p)->qunId, 42ULL);
            QCOMPARE(as<CKLPtclConvGroupNotifyMemberExit>(p)->userUniIds, (QStringList { "1@d", "2@d" }));
        });
    addReply("remove member", new CKLPtclConvGroupNotifyRemoveMember,
        R"({"qunId":42,"sourceUserUniId":"9@d","removedUserUniIds":["1@d"]})", [](CWQPtclBase* p) {
            auto* r = as<CKLPtclConvGroupNotifyRemoveMember>(p);
            QCOMPARE(r->qunId, 42ULL);
            QCOMPARE(r->sourceUserUniId, QStringLiteral("9@d"));
            QCOMPARE(r->removedUserUniIds, QStringList { "1@d" });
        });
    // A value of the wrong type yields the field's empty value, not a conversion: [42] gives 0
    // instead of 42, and the bare string "1@d" gives an empty list instead of a list of one.
    addReply("remove member, wrong types", new CKLPtclConvGroupNotifyRemoveMember,
        R"({"qunId":[42],"sourceUserUniId":{"a":1},"removedUserUniIds":"1@d"})", [](CWQPtclBase* p) {
            auto* r = as<CKLPtclConvGroupNotifyRemoveMember>(p);
            QCOMPARE(r->qunId, 0ULL);
            QCOMPARE(r->sourceUserUniId, QString());
            QVERIFY(r->removedUserUniIds.isEmpty());
        });
    addReply("update", new CKLPtclConvGroupNotifyUpdate, R"({"qun":{"id":42,"name":"T"}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclConvGroupNotifyUpdate>(p)->group.id, 42LL); });
    // Here the code does matter: with 7 the group is not read, although the pushed create reads it
    // whatever the code. The two must not be merged into one parsing rule.
    addReply("update failed leaves the group empty", new CKLPtclConvGroupNotifyUpdate,
        R"({"stateCode":7,"qun":{"id":42,"name":"T"}})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclConvGroupNotifyUpdate>(p)->group.id, 0LL); });
    addReply("dismiss", new CKLPtclConvGroupNotifyDismiss, R"({"qunId":42})",
        [](CWQPtclBase* p) { QCOMPARE(as<CKLPtclConvGroupNotifyDismiss>(p)->qunId, 42ULL); });
    // The single member follows the same rule as the lists: having no id of its own, it takes the
    // 42 of the push.
    addReply("modify member without its own group id", new CKLPtclConvGroupNotifyModifyMember,
        R"({"qunId":42,"qunMember":{"userUniId":"1@d","title":"Lead"}})", [](CWQPtclBase* p) {
            auto* m = as<CKLPtclConvGroupNotifyModifyMember>(p);
            QCOMPARE(m->qunId, 42ULL);
            QCOMPARE(m->member.qunId, 42ULL);
            QCOMPARE(m->member.userUniId, QStringLiteral("1@d"));
            QCOMPARE(m->member.title, QStringLiteral("Lead"));
        });
    // Even when qunMember is an array, the member still receives the group id; only its own fields
    // stay empty.
    addReply("modify member, member not an object", new CKLPtclConvGroupNotifyModifyMember,
        R"({"qunId":42,"qunMember":[1]})", [](CWQPtclBase* p) {
            QCOMPARE(as<CKLPtclConvGroupNotifyModifyMember>(p)->member.qunId, 42ULL);
            QCOMPARE(as<CKLPtclConvGroupNotifyModifyMember>(p)->member.userUniId, QString());
        });
    addReply("modify members", new CKLPtclConvGroupNotifyModifyMembers,
        R"({"qunId":42,"qunMembers":[{"userUniId":"1@d"},{"userUniId":"2@d","qunId":42}]})",
        [](CWQPtclBase* p) {
            QCOMPARE(members(as<CKLPtclConvGroupNotifyModifyMembers>(p)->members),
                (QStringList { "42:1@d", "42:2@d" }));
        });
}

void TestGroupPackets::pushAcknowledgement_data()
{
    QTest::addColumn<PacketPtr>("packet");
    QTest::addColumn<QByteArray>("push");
    QTest::addColumn<QString>("ack");

    const QList<CWQPtclBase*> all { new CKLPtclConvGroupNotifyCreate, new CKLPtclConvGroupNotifyAddMember,
        new CKLPtclConvGroupNotifyMemberExit, new CKLPtclConvGroupNotifyRemoveMember,
        new CKLPtclConvGroupNotifyUpdate, new CKLPtclConvGroupNotifyDismiss,
        new CKLPtclConvGroupNotifyModifyMember, new CKLPtclConvGroupNotifyModifyMembers };
    // Each row is named after the packet's command number, which tells the failing type. The
    // pushed body also has a qunId that the expected acknowledgement lacks, so only the two state
    // fields may be echoed.
    for (CWQPtclBase* packet : all)
        QTest::newRow(QByteArray::number(packet->header.ptclType).constData())
            << PacketPtr(packet) << QByteArray(R"({"stateCode":7,"stateDesc":"denied","qunId":42})")
            << QStringLiteral(R"({"stateCode":7,"stateDesc":"denied"})");
    // With no state in the push, the acknowledgement carries 0 and an empty text, not the
    // "success" that an outgoing group update sends.
    QTest::newRow("no state carried") << PacketPtr(new CKLPtclConvGroupNotifyUpdate) << QByteArray("{}")
                                      << QStringLiteral(R"({"stateCode":0,"stateDesc":""})");
}

// A push decoded from the server's frame goes back with its own sequence number, action 2 and
// the state it carried.
void TestGroupPackets::pushAcknowledgement()
{
    QFETCH(PacketPtr, packet);
    QFETCH(QByteArray, push);
    QFETCH(QString, ack);

    // Saved before decode, which takes header values from the frame, so the last check compares
    // against the number the packet was constructed with.
    const quint32 command = packet->header.ptclType;
    // Checked on the untouched packet: a push class starts out with the action of an
    // acknowledgement, before any frame has been read.
    QCOMPARE(int(packet->header.msgAction), 2);
    QCOMPARE(packet->ptclFlags, kPlain);
    packet->decode(pushFrame(command, 4321, push), nullptr);
    // The frame carried action 1, so the action is set back to 2 before the packet is encoded as
    // an acknowledgement. The sequence number is left as decoded, which is how 4321 gets into the
    // answer.
    packet->header.msgAction = 2;
    QCOMPARE(ownKeys(*packet), object(ack.toUtf8().constData()));
    // Reads the header back from the encoded bytes rather than from the packet object, so the
    // checks below cover what is actually written out.
    const PackageHeader written = CWQPtclBase::parseHeader(packet->encode());
    QCOMPARE(written.seq, quint16(4321));
    QCOMPARE(int(written.msgAction), 2);
    QCOMPARE(written.ptclType, command);
}

// Every packet of the family, under replies whose keys all hold the wrong kind of value.
void TestGroupPackets::hostileBodies_data()
{
    QTest::addColumn<PacketPtr>("packet");
    // One row per class, listed by hand: thirteen request packets, then eight pushes. A new packet
    // class is not picked up by itself and needs a row here.
    QTest::newRow("CKLPtclConvGroupCreate") << PacketPtr(new CKLPtclConvGroupCreate);
    QTest::newRow("CKLPtclConvGroupAddMember") << PacketPtr(new CKLPtclConvGroupAddMember);
    QTest::newRow("CKLPtclConvGroupExit") << PacketPtr(new CKLPtclConvGroupExit);
    QTest::newRow("CKLPtclConvGroupRemoveMember") << PacketPtr(new CKLPtclConvGroupRemoveMember);
    QTest::newRow("CKLPtclConvGroupUpdate") << PacketPtr(new CKLPtclConvGroupUpdate);
    QTest::newRow("CKLPtclConvGroupDismiss") << PacketPtr(new CKLPtclConvGroupDismiss);
    QTest::newRow("CKLPtclQueryDataItem") << PacketPtr(new CKLPtclQueryDataItem);
    QTest::newRow("CKLPtclUpdateDataItem") << PacketPtr(new CKLPtclUpdateDataItem);
    QTest::newRow("CKLPtclConvGroupSetManager") << PacketPtr(new CKLPtclConvGroupSetManager);
    QTest::newRow("CKLPtclQueryQunMembers") << PacketPtr(new CKLPtclQueryQunMembers);
    QTest::newRow("CKLPtclReplyInvitationRequest") << PacketPtr(new CKLPtclReplyInvitationRequest);
    QTest::newRow("CKLPtclApplyQunOwner") << PacketPtr(new CKLPtclApplyQunOwner);
    QTest::newRow("CKLPtclSyncConvGroup") << PacketPtr(new CKLPtclSyncConvGroup);
    QTest::newRow("CKLPtclConvGroupNotifyCreate") << PacketPtr(new CKLPtclConvGroupNotifyCreate);
    QTest::newRow("CKLPtclConvGroupNotifyAddMember") << PacketPtr(new CKLPtclConvGroupNotifyAddMember);
    QTest::newRow("CKLPtclConvGroupNotifyMemberExit") << PacketPtr(new CKLPtclConvGroupNotifyMemberExit);
    QTest::newRow("CKLPtclConvGroupNotifyRemoveMember") << PacketPtr(new CKLPtclConvGroupNotifyRemoveMember);
    QTest::newRow("CKLPtclConvGroupNotifyUpdate") << PacketPtr(new CKLPtclConvGroupNotifyUpdate);
    QTest::newRow("CKLPtclConvGroupNotifyDismiss") << PacketPtr(new CKLPtclConvGroupNotifyDismiss);
    QTest::newRow("CKLPtclConvGroupNotifyModifyMember") << PacketPtr(new CKLPtclConvGroupNotifyModifyMember);
    QTest::newRow("CKLPtclConvGroupNotifyModifyMembers")
        << PacketPtr(new CKLPtclConvGroupNotifyModifyMembers);
}

void TestGroupPackets::hostileBodies()
{
    QFETCH(PacketPtr, packet);
    // The same key list goes to each packet, whether or not it reads all of them. A key missing
    // from the list is not tried with a wrong value, so a packet that starts reading a new key
    // needs it added here.
    parseHostile(*packet,
        { "stateCode", "stateDesc", "orgId", "recordDomain", "qun", "qunId", "qunMembers", "qunMember",
            "dataItemList", "serverSynchTime", "synchQunCmds", "inviterLoginName", "userUniIds",
            "removedUserUniIds", "sourceUserUniId" });
}

// Q_OBJECT is used in a .cpp file, so the moc output is included below, where the class definition
// it depends on is already visible.
VK_TEST_MAIN(TestGroupPackets)
#include "tst_grouppackets.moc"
