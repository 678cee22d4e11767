// The local server's directory side at the packet level: the organisation (demo and
// generated at size), search, groups with the pushes to the other members, contacts and
// invitations, and cards.
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ActivityPackets.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/ContactPackets.h"
#include "protocol/packets/GroupPackets.h"
#include "protocol/packets/OrgPackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

// Signs demo users in to a LocalServerFixture and exchanges typed packets with it: a test fills a
// packet, request() sends it and fills in the answer, and waitPush() collects what the server
// sends to the other users unasked. A true request() means that an answer came; whether the server
// agreed is in the packet's stateCode, so refusals are checked there. Each test starts a server of
// its own, so changes made by one are not seen by another. The expected counts and names rest on
// the demo data: 20 members, 7 departments and group 101.
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");
const QString kUserC = QStringLiteral("10003@local.vokara");

// Wang signed in to the fixture, started with an organisation generated on top of the demo one.
std::unique_ptr<LocalTestClient> overGeneratedOrganisation(
    LocalServerFixture& fixture, int members, int departments)
{
    // The sizes must be in the configuration before start(), as the fixture starts its server from
    // it.
    fixture.config().generatedMembers = members;
    fixture.config().generatedDepartments = departments;
    // A failed start gives a null client too, so the caller's one check of the pointer covers both
    // steps.
    return fixture.start() ? LocalTestClient::demoUser(fixture.port(), 0) : nullptr;
}

} // namespace

class TestLocalServerDirectory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LocalServerFixture::prepareClientSettings();
        // Done once, before any test sends a join packet with its list of option ids.
        CKLPtclJoinActivity::registerOptionIdsType();
    }

    // 50 000 members in 2 000 departments five levels deep reach the client in one reply it can take.
    void generatedOrganisationAtSize()
    {
        LocalServerFixture fixture;
        auto a = overGeneratedOrganisation(fixture, 50000, 2000);
        QVERIFY(a);
        CKLPtclQueryOrgDefaultData all;
        QElapsedTimer timer;
        timer.start();
        // The large reply gets up to a minute to arrive and be parsed.
        QVERIFY(a->request(all, 60000));
        qInfo() << "default data of 50 000 members in" << timer.elapsed() << "ms";
        QCOMPARE(all.stateCode, 0);
        // Written record by record, the reply still holds its entity and its record domain.
        QCOMPARE(all.orgEntities.size(), 1);
        QCOMPARE(all.recordDomain, QStringLiteral("local.vokara"));
        QCOMPARE(all.orgMembers.size(), 50000 + 20);
        // The list holds departments and people alike: 2007 departments and one node for each of
        // the 50020 members, 52027 in all.
        QCOMPARE(all.orgStructs.size(), 2000 + 7 + 50000 + 20);
        int deepest = 0;
        int chinese = 0;
        for (const CKLModelOrgStruct* node : all.orgStructs)
            deepest = qMax(deepest, int(node->level));
        // The CJK ideographs begin at U+4E00, so this counts the names that start with a Chinese
        // character. The bounds below demand a mixture: well over a third of the names, but not
        // all of them.
        for (const CKLModelOrgMember* member : all.orgMembers)
            chinese += member->name.at(0).unicode() > 0x4e00 ? 1 : 0;
        QVERIFY2(deepest >= 4, qPrintable(QString::number(deepest)));
        QVERIFY(chinese > 20000 && chinese < 45000);

        // One department's content, then its whole subtree.
        CKLPtclQueryOrgDataByStructIdList one;
        // Without isCascade the answer holds the direct children of department 8, each with 8 as
        // its parent. With isCascade set to 1 the levels below come as well, so the second answer
        // has to be larger.
        one.structIdList = { QVariant(qint64(8)) };
        QVERIFY(a->request(one));
        QCOMPARE(one.stateCode, 0);
        QVERIFY(!one.orgMembers.isEmpty());
        for (const CKLModelOrgStruct* node : one.orgStructs)
            QCOMPARE(node->parentId, qint64(8));
        CKLPtclQueryOrgDataByStructIdList subtree;
        subtree.structIdList = { QVariant(qint64(8)) };
        subtree.isCascade = 1;
        QVERIFY(a->request(subtree));
        QVERIFY(subtree.orgStructs.size() > one.orgStructs.size());
    }

    // Generated departments hang under the organisation's root, whose tree the browser and
    // the pickers walk: one root, and every department reaches it.
    void generatedDepartmentsHangUnderTheRoot()
    {
        LocalServerFixture fixture;
        auto a = overGeneratedOrganisation(fixture, 60, 20);
        QVERIFY(a);
        CKLPtclQueryOrgDefaultData all;
        QVERIFY(a->request(all));
        QCOMPARE(all.stateCode, 0);
        QHash<qint64, qint64> parentOf;
        QList<qint64> roots;
        for (const CKLModelOrgStruct* node : all.orgStructs) {
            // Type 0 marks a department; the nodes of members are left out of the walk.
            if (node->type != 0)
                continue;
            parentOf.insert(node->id, node->parentId);
            if (node->parentId == 0)
                roots.append(node->id);
        }
        // Keyed by id, so two departments with the same id would fall together and leave fewer
        // than 27.
        QCOMPARE(parentOf.size(), 20 + 7);
        QCOMPARE(roots, QList<qint64> { 1 });
        for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
            qint64 at = it.key();
            // Climbs from parent to parent until it meets the root. An unknown parent gives -1,
            // which stays -1 from then on, and the limit on the steps ends a walk that runs in a
            // circle: with 27 departments no honest path is longer than 26 steps.
            for (int steps = 0; at != 1 && steps < parentOf.size(); ++steps)
                at = parentOf.value(at, -1);
            QVERIFY2(at == 1, qPrintable(QString::number(it.key())));
        }
    }

    // The changed departments since a watermark: none, then the renamed one and its parent.
    void organisationChangesIncrementally()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        CKLPtclQueryModifiedStruct first;
        QVERIFY(a->request(first));
        QVERIFY(first.orgStructIdList.isEmpty());
        CKLPtclQueryModifiedStruct unchanged;
        // The server's time in one answer is the watermark of the next question, so no moment
        // between two questions is left out.
        unchanged.lastQueryTime = first.serverTime;
        QVERIFY(a->request(unchanged));
        QVERIFY(unchanged.orgStructIdList.isEmpty());
        // The change is made on the server object itself, which lives in the test's process. Its
        // time comes from tick(), the clock behind the watermarks, so that it counts as later than
        // the one the client holds.
        QVERIFY(fixture.server()->directory().renameDepartment(
            7, QStringLiteral("设计中心"), fixture.server()->messages().tick()));
        CKLPtclQueryModifiedStruct changed;
        changed.lastQueryTime = unchanged.serverTime;
        QVERIFY(a->request(changed));
        // Department 7 and its parent 2. The parent matters because a client refreshes by asking
        // for a department's content, and it is the content of 2 that carries the new name of 7,
        // as the query below shows.
        QCOMPARE(changed.orgStructIdList.size(), 2);
        QVERIFY(changed.orgStructIdList.contains(7));
        QVERIFY(changed.orgStructIdList.contains(2));
        CKLPtclQueryOrgDataByStructIdList refresh;
        refresh.structIdList = { QVariant(qint64(2)) };
        QVERIFY(a->request(refresh));
        bool renamed = false;
        for (const CKLModelOrgStruct* node : refresh.orgStructs)
            renamed |= node->id == 7 && node->name == QStringLiteral("设计中心");
        QVERIFY(renamed);
    }

    void memberLookupAndSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");
        // QtTest turns a plain literal in a row into a QString by reading it as UTF-8, so the
        // Chinese rows depend on this file staying UTF-8.
        QTest::newRow("pinyin initials") << "WW"
                                         << "王伟";
        QTest::newRow("whole pinyin") << "zhanglei"
                                      << "张磊";
        QTest::newRow("Chinese") << "秀英"
                                 << "孙秀英";
        QTest::newRow("Latin initials") << "AB"
                                        << "Anna Becker";
        QTest::newRow("Latin part") << "becker"
                                    << "Anna Becker";
        QTest::newRow("mobile") << "13700000019"
                                << "Olivia Martin";
    }
    void memberLookupAndSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, expected);
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        CWQPtclSearchOrgMember search;
        search.keyword = keyword;
        QVERIFY(a->request(search));
        QCOMPARE(search.stateCode, 0);
        QStringList names;
        for (const CKLModelOrgMember* member : search.orgMembers)
            names << member->name;
        // A keyword may match more people than the one expected, so the name has to be among the
        // results, not alone there.
        QVERIFY2(names.contains(expected), qPrintable(names.join(QLatin1Char(','))));
        // Each member found comes with a node that gives the place in the tree, so both lists are
        // of equal length.
        QCOMPARE(search.orgStructs.size(), search.orgMembers.size());
    }

    void memberByMobileAndUserId()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        CKLPtclQueryOrgMemberByMobile byMobile;
        byMobile.mobile = QStringLiteral("13900139000");
        QVERIFY(a->request(byMobile));
        QVERIFY(byMobile.orgMember);
        QCOMPARE(byMobile.orgMember->userUniId, kUserB);
        CKLPtclQueryOrgMemberByMobile nobody;
        nobody.mobile = QStringLiteral("10000000000");
        QVERIFY(a->request(nobody));
        // An unknown number is no error: the state is 0 and the member is simply missing, so a
        // caller has to test the pointer as well.
        QCOMPARE(nobody.stateCode, 0);
        QVERIFY(!nobody.orgMember);
        CKLPtclQueryOrgMemberByUserId byId;
        byId.userId = 10003;
        QVERIFY(a->request(byId));
        QVERIFY(byId.orgMember && byId.orgStruct);
        QCOMPARE(byId.orgMember->name, QStringLiteral("李娜"));
        // The node that comes along is the member's own place in the tree, here directly under the
        // root, department 1.
        QCOMPARE(byId.orgStruct->parentId, qint64(1));
    }

    // A group made by A: B hears of the creation, of members added and removed, of A's change
    // and of the dismissal; B's next sync drops a group B left.
    void groupChangesArePushedToTheOthers()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CKLPtclConvGroupCreate create;
        create.name = QStringLiteral("新项目 New project");
        create.userUniIdList = QStringList { kUserB };
        QVERIFY(a->request(create));
        QCOMPARE(create.stateCode, 0);
        const quint64 qunId = quint64(create.group.id);
        QVERIFY(qunId > 0);
        // Only B was named in the request; the creator is a member without being listed.
        QCOMPARE(create.group.members.size(), 2);
        LocalTestClient::Frame push;
        // A push arrives as a plain map. Running it through the notify packet's parseResponse()
        // tests the same parsing that a client relies on.
        QVERIFY(b->waitPush(PTCL_CONVGROUP_NOTIFY_CREATE, &push));
        CKLPtclConvGroupNotifyCreate created;
        created.parseResponse(push.body);
        QCOMPARE(quint64(created.group.id), qunId);
        QCOMPARE(created.group.name, create.name);

        CKLPtclConvGroupAddMember add;
        add.qunId = qunId;
        add.userUniIdList = QStringList { kUserC };
        QVERIFY(a->request(add));
        QCOMPARE(add.stateCode, 0);
        // The answer lists the members just added, not the whole group, which has three by now.
        QCOMPARE(add.members.size(), 1);
        QVERIFY(b->waitPush(PTCL_CONVGROUP_NOTIFY_ADD_MEMBER, &push));
        CKLPtclConvGroupNotifyAddMember added;
        added.parseResponse(push.body);
        QCOMPARE(added.qunId, qunId);
        QCOMPARE(added.members.first()->userUniId, kUserC);
        QCOMPARE(added.recordDomain, QStringLiteral("local.vokara"));

        // B is no manager and may not remove anyone; A may.
        CKLPtclConvGroupRemoveMember refused;
        refused.qunId = qunId;
        refused.userUniIdList = QStringList { kUserC };
        // The request itself succeeds, since the server does answer; the refusal is in the state
        // code. C is still a member afterwards, so A's removal below has someone to remove.
        QVERIFY(b->request(refused));
        QVERIFY(refused.stateCode != 0);
        CKLPtclConvGroupRemoveMember remove;
        remove.qunId = qunId;
        remove.userUniIdList = QStringList { kUserC };
        QVERIFY(a->request(remove));
        QCOMPARE(remove.stateCode, 0);
        QVERIFY(b->waitPush(PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER, &push));
        CKLPtclConvGroupNotifyRemoveMember removed;
        removed.parseResponse(push.body);
        QCOMPARE(removed.removedUserUniIds, QStringList { kUserC });
        QCOMPARE(removed.sourceUserUniId, kUserA);

        CKLPtclConvGroupUpdate update;
        update.group.id = qint64(qunId);
        update.group.name = QStringLiteral("Renamed");
        QVERIFY(a->request(update));
        QCOMPARE(update.stateCode, 0);
        QVERIFY(b->waitPush(PTCL_CONVGROUP_NOTIFY_UPDATE, &push));
        CKLPtclConvGroupNotifyUpdate updated;
        updated.parseResponse(push.body);
        QCOMPARE(updated.group.name, QStringLiteral("Renamed"));

        CKLPtclQueryQunMembers members;
        members.qunId = qunId;
        QVERIFY(b->request(members));
        // A and B: C was added and taken out again.
        QCOMPARE(members.members.size(), 2);

        CKLPtclSyncConvGroup before;
        // Asked before B leaves, for its watermark: the sync after leaving starts from there and
        // so holds nothing but that one change.
        QVERIFY(b->request(before));
        CKLPtclConvGroupExit leave;
        leave.qunId = qunId;
        QVERIFY(b->request(leave));
        QCOMPARE(leave.stateCode, 0);
        QVERIFY(a->waitPush(PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT, &push));
        CKLPtclSyncConvGroup after;
        after.lastSynchTime = before.serverSynchTime;
        QVERIFY(b->request(after));
        QCOMPARE(after.syncCmds.size(), 1);
        // Action 1 tells the client to drop the record, named by the group's id.
        QCOMPARE(after.syncCmds.first()->action, 1u);
        QCOMPARE(quint64(after.syncCmds.first()->serverRecId), qunId);

        CKLPtclConvGroupDismiss dismiss;
        dismiss.qunId = qunId;
        QVERIFY(a->request(dismiss));
        QCOMPARE(dismiss.stateCode, 0);
        // Waiting for something that must not come takes the full time, so the limit is a short
        // 200 ms.
        QVERIFY(!b->waitPush(PTCL_CONVGROUP_NOTIFY_DISMISS, &push, 200)); // B left already
    }

    // A invites C's account holder B by uni id; B sees it, accepts it, and both become contacts.
    void invitationAcceptedBySecondClient()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CWQPtclQueryContactList bContacts;
        QVERIFY(b->request(bContacts));
        // The demo data gives B one contact, who is A.
        QCOMPARE(bContacts.contactList.size(), 1);
        // A contact names the department, as the colleague's own card does.
        CWQModelContact colleague;
        // The packet leaves its contacts as plain maps, so each has to be read into a model before
        // its fields can be compared.
        colleague.fromMap(bContacts.contactList.first().toMap());
        QCOMPARE(colleague.userUniId, kUserA);
        QCOMPARE(colleague.branchPath, QStringLiteral("研发部 R&D"));

        CWQPtclInviteContactByUserUniId invite;
        invite.userUniId = kUserB;
        invite.name = QStringLiteral("Anna Becker");
        invite.message = QStringLiteral("我是王伟");
        QVERIFY(a->request(invite));
        QCOMPARE(invite.stateCode, 0);
        QCOMPARE(invite.invitation.inviteeUserUniId, kUserB);
        LocalTestClient::Frame push;
        QVERIFY(b->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push));
        // The push carries no data, just what to fetch again: 8 stands for the invitations and 1,
        // awaited further down, for the contacts.
        QCOMPARE(push.body.value(QStringLiteral("synchType")).toInt(), 8);

        CWQPtclQueryContactInvitationList list;
        QVERIFY(b->request(list));
        QCOMPARE(list.invitationList.size(), 1);
        // Points into list, which therefore has to stay unchanged for as long as received is used.
        const CWQModelContactInvitation* received = &list.invitationList.first();
        // The direction is told from the reader's side: for B, the invited one, it is 2.
        QCOMPARE(received->direction, 2u);
        QCOMPARE(received->inviterUserUniId, kUserA);
        QVERIFY(received->conversation.contains(QStringLiteral("我是王伟")));

        CWQPtclAcceptContactInvitation byInviter;
        byInviter.invitationId = received->id;
        // Both sides know the invitation by the same id, but the inviter cannot accept it in the
        // other's place. The refused attempt must leave it open, as B accepts it next.
        QVERIFY(a->request(byInviter));
        QVERIFY(byInviter.stateCode != 0);
        CWQPtclAcceptContactInvitation accept;
        accept.invitationId = received->id;
        QVERIFY(b->request(accept));
        QCOMPARE(accept.stateCode, 0);
        QVERIFY(a->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push));
        QCOMPARE(push.body.value(QStringLiteral("synchType")).toInt(), 1);

        CWQPtclSearchContacts search;
        search.keyword = QStringLiteral("Anna");
        QVERIFY(a->request(search));
        QCOMPARE(search.contactList.size(), 1);
        CWQPtclDeleteContact remove;
        // Contacts are deleted by the id of the contact record, which the search supplies, not by
        // the person's uni id.
        remove.contactId = qint64(search.contactList.first().id);
        QVERIFY(a->request(remove));
        QCOMPARE(remove.stateCode, 0);
        CWQPtclQueryContactList aContacts;
        QVERIFY(a->request(aContacts));
        QCOMPARE(aContacts.contactList.size(), 1); // 李娜 stays
    }

    // A group's vote: listed for members, joined with known options only, ended by its creator.
    void activityJoinedAndEnded()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CKLPtclActivityQueryNew list;
        // Group 101 comes with the demo data and holds one vote; both A and B are members.
        list.qunId = 101;
        QVERIFY(b->request(list));
        QCOMPARE(list.stateCode, 0);
        QCOMPARE(list.activitys.toList().size(), 1);
        const quint64 id = list.activitys.toList().first().toMap().value(QStringLiteral("id")).toULongLong();

        CKLPtclJoinActivity wrong;
        wrong.activityId = id;
        // The vote has no option 9. The refusal must not count as B's vote, or the valid attempt
        // after it would fail.
        wrong.optionIds = { 9 };
        QVERIFY(b->request(wrong));
        QVERIFY(wrong.stateCode != 0);
        CKLPtclJoinActivity join;
        join.activityId = id;
        join.optionIds = { 2 };
        QVERIFY(b->request(join));
        QCOMPARE(join.stateCode, 0);
        QVERIFY(join.activity);
        QCOMPARE(join.activity->id, qint64(id));

        CKLPtclEndActivity byMember;
        byMember.activityId = id;
        // B is a member and has voted, yet did not create the vote, so it stays open for A to end.
        QVERIFY(b->request(byMember));
        QVERIFY(byMember.stateCode != 0);
        CKLPtclEndActivity byCreator;
        byCreator.activityId = id;
        QVERIFY(a->request(byCreator));
        QCOMPARE(byCreator.stateCode, 0);
        // Status 1 means ended.
        QCOMPARE(byCreator.activity->status, qint64(1));
        CKLPtclJoinActivity late;
        late.activityId = id;
        late.optionIds = { 1 };
        // A has not voted before, so the refusal is due to the vote being over and not to a second
        // vote.
        QVERIFY(a->request(late));
        QVERIFY(late.stateCode != 0);
    }

    void cardFetchedAndChanged()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CWQPtclModifyCard modify;
        modify.card.sign = QStringLiteral("今天很忙 Busy today");
        modify.card.userUniId = kUserB; // not the client's to choose
        QVERIFY(a->request(modify));
        QCOMPARE(modify.stateCode, 0);
        CWQPtclGetTarnCardDetail seenByB;
        seenByB.userUniId = kUserA;
        QVERIFY(b->request(seenByB));
        QVERIFY(seenByB.cardDetail);
        QCOMPARE(seenByB.cardDetail->userCard.sign, QStringLiteral("今天很忙 Busy today"));
        // The id sent along with the change was ignored: the card still belongs to A, whose
        // session made the change.
        QCOMPARE(seenByB.cardDetail->userCard.userUniId, kUserA);
        QCOMPARE(seenByB.cardDetail->orgMemberList.size(), 1);
        CWQPtclGetTarnCardDetail own;
        own.userUniId = kUserB;
        QVERIFY(b->request(own));
        // The other half of the check: nothing was written to the card of B, whose id was in the
        // request.
        QVERIFY(own.cardDetail->userCard.sign.isEmpty());
    }

    // After B's head change, what A is told of B carries B's head now: the conversation's
    // details (with A's pinning of it), and the invitation between them, of which A hears.
    void answersCarryTheHeadAPersonHasNow()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CWQPtclInviteContactByUserUniId invite;
        invite.userUniId = kUserA;
        invite.name = QStringLiteral("王伟");
        QVERIFY(b->request(invite));
        QCOMPARE(invite.stateCode, 0);
        LocalTestClient::Frame push;
        // The push for the invitation has to be taken here; left waiting, it would be counted
        // among those that follow the head change below.
        QVERIFY(a->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push));
        CWQPtclAddTopDialog pin;
        pin.dialogId = kUserB;
        QVERIFY(a->request(pin));
        QCOMPARE(pin.stateCode, 0);

        CWQPtclModifyCard head;
        head.card.photoResId = QStringLiteral("head-of-anna");
        QVERIFY(b->request(head));
        QCOMPARE(head.stateCode, 0);
        // Told to sync the contacts and the invitations, in either order.
        QList<int> told;
        // Ends after two pushes, or earlier when a wait runs out, in which case the comparison
        // shows which one was missing.
        while (told.size() < 2 && a->waitPush(PTCL_NOTIFY_BATCH_SYNCH, &push))
            told.append(push.body.value(QStringLiteral("synchType")).toInt());
        std::sort(told.begin(), told.end());
        // The extra brackets keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(told, (QList<int> { 1, 8 }));

        CWQPtclQueryUserDialog details;
        // One person and one group. The answer is expected in the order of the question, since the
        // entries are read by position below.
        details.listDialogId = QStringList { kUserB, QStringLiteral("Qun-101@local.vokara") };
        QVERIFY(a->request(details));
        QCOMPARE(details.stateCode, 0);
        QCOMPARE(details.userDialogList.size(), 2);
        const CWQUserDialog& person = details.userDialogList.at(0);
        QCOMPARE(person.photoResId, QStringLiteral("head-of-anna"));
        QCOMPARE(person.dialogType, 2);
        QCOMPARE(person.topFlag, 1);
        QVERIFY(person.topTime > 0);
        QCOMPARE(person.absentFields, quint8(0));
        const CWQUserDialog& group = details.userDialogList.at(1);
        QCOMPARE(group.topFlag, 0);
        // The group was not pinned, and the answer says so with a topFlag of 0 instead of leaving
        // the field out: nothing is marked as absent.
        QCOMPARE(group.absentFields, quint8(0));

        CWQPtclQueryContactInvitationList invitations;
        QVERIFY(a->request(invitations));
        QCOMPARE(invitations.invitationList.size(), 1);
        // The invitation is older than the head picture, so a copy taken when it was made would
        // not pass.
        QCOMPARE(invitations.invitationList.first().inviterPhotoResId, QStringLiteral("head-of-anna"));
    }

    // Told on its control input, the program refuses card changes and keeps the card; told
    // again, it takes them.
    void aRefusedCardChangeKeepsTheCard()
    {
        QProcess process;
        const quint16 port = LocalServerFixture::startProcess(process);
        QVERIFY(port);
        auto a = LocalTestClient::demoUser(port, 0);
        QVERIFY(a);
        QString log;
        // Sends one control line and waits until the program has confirmed it. The output is
        // gathered in log across calls, so done is the number of confirmations so far: 1 after the
        // first line, 2 after the second. Looking for the text alone would let the second call
        // return at once on the first confirmation.
        const auto refuse = [&](const QString& line, int done) {
            process.write(line.toUtf8() + '\n');
            return VkTest::waitUntil([&] {
                log += QString::fromUtf8(process.readAll());
                return log.count(QStringLiteral("control refuse done")) == done;
            });
        };
        // Sends a new sign; gives the sign the server holds afterwards.
        const auto changeSign = [&](const QString& sign, int* state) {
            CWQPtclModifyCard modify;
            modify.card.sign = sign;
            CWQPtclGetTarnCardDetail own;
            own.userUniId = kUserA;
            // A failed exchange gives a text that matches none of the expected signs, so the
            // comparison fails and shows the reason. The state is left as it was.
            if (!a->request(modify) || !a->request(own) || !own.cardDetail)
                return QStringLiteral("no answer");
            *state = modify.stateCode;
            return own.cardDetail->userCard.sign;
        };
        int state = -1;
        // The line names a command and the state code to refuse it with: card changes are answered
        // with 7 from here on, until a code of 0 lets them through again.
        QVERIFY(refuse(QStringLiteral("refuse 2110 7"), 1));
        // changeSign asks for the card after the refused change, so this looks at what the server
        // holds and not just at what it replied.
        QCOMPARE(changeSign(QStringLiteral("never kept"), &state), QString());
        QCOMPARE(state, 7);
        QVERIFY(refuse(QStringLiteral("refuse 2110 0"), 2));
        QCOMPARE(changeSign(QStringLiteral("kept"), &state), QStringLiteral("kept"));
        QCOMPARE(state, 0);
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
    }

    // A changed card and head picture outlast a restart: the card others fetch, the own card
    // and the member records of the user's groups still carry them.
    void cardChangesKeptAcrossARestart()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        LocalServerFixture fixture;
        // Set before the start, so that the first server already writes its changes there.
        fixture.config().stateFolder = state.path();
        QVERIFY(fixture.start());
        auto a = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(a);
        CWQPtclModifyCard modify;
        modify.card.sign = QStringLiteral("今天很忙 Busy today");
        modify.card.photoResId = QStringLiteral("head-a");
        QVERIFY(a->request(modify));
        QCOMPARE(modify.stateCode, 0);
        // The client goes before its server does; the same pointer then takes the new one.
        a.reset();

        // Builds a new server on the same configuration and so on the same state folder. The port
        // is asked for again below, as it need not be the old one.
        QVERIFY(fixture.recreate());
        a = LocalTestClient::demoUser(fixture.port(), 0);
        auto b = LocalTestClient::demoUser(fixture.port(), 1);
        QVERIFY(a && b);
        CWQPtclGetTarnCardDetail seenByB;
        seenByB.userUniId = kUserA;
        QVERIFY(b->request(seenByB));
        QVERIFY(seenByB.cardDetail);
        QCOMPARE(seenByB.cardDetail->userCard.sign, QStringLiteral("今天很忙 Busy today"));
        QCOMPARE(seenByB.cardDetail->userCard.photoResId, QStringLiteral("head-a"));
        CWQPtclGetTarnCardDetail own;
        own.userUniId = kUserA;
        QVERIFY(a->request(own));
        QCOMPARE(own.cardDetail->userCard.photoResId, QStringLiteral("head-a"));
        CKLPtclQueryQunMembers members;
        members.qunId = 101;
        QVERIFY(b->request(members));
        QString photo;
        // Group members have records of their own with a picture in them, so the head must come
        // back there too and not just on the card. If A were not in the list, photo would stay
        // empty and the comparison would fail.
        for (const CKLModelConvGroupMember* member : members.members)
            photo = member->userUniId == kUserA ? member->photoResId : photo;
        QCOMPARE(photo, QStringLiteral("head-a"));
    }
};

VK_TEST_MAIN(TestLocalServerDirectory)
#include "tst_localserverdirectory.moc"
