// The directory modules end to end against the local server: organisation sync and its
// incremental refresh (also when a refresh is lost half-way), search by pinyin initials, cards,
// contacts, invitations between two clients, groups with the pushes the other member sees, and
// group activities.
#include "ModuleTestClient.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqActivity.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/GroupPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/OrgPackets.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "records/ContactRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <memory>

using namespace ModuleTestClient;

namespace {

// The numbers tell the two clients of this one process apart: sign-in, module calls, stores,
// settings and recorded notices all take them. The texts ending in @local.vokara name people to
// the server and inside the records, so both kinds turn up in one check.
const quint64 kWang = 8101; // 王伟, 13800138000
const quint64 kAnna = 8102; // Anna Becker, 13900139000
const QString kWangId = QStringLiteral("10001@local.vokara");
const QString kAnnaId = QStringLiteral("10002@local.vokara");
const QString kLiId = QStringLiteral("10003@local.vokara");

// Takes over raw records that the store hands to its caller, so a list may be passed here once
// only and its pointers must not be freed elsewhere. Used as a temporary, as in owned(...).size(),
// it frees the records at the end of that statement.
template <typename T> QList<std::shared_ptr<T>> owned(const QList<T*>& list)
{
    QList<std::shared_ptr<T>> result;
    for (T* item : list)
        result.append(std::shared_ptr<T>(item));
    return result;
}

// The contacts matching the key; the store hands each record over by address.
int contactCount(quint64 uPlatId, const QString& key)
{
    const QVariantList handles = CWQContactDB::getContacts(uPlatId, key);
    for (const QVariant& handle : handles)
        delete reinterpret_cast<CWQModelContact*>(quintptr(handle.toULongLong()));
    return handles.size();
}

// The ids are sorted because the checks compare whole lists: expected lists must be written in
// ascending order, 10001 before 10002 before 10003, whatever order the rows come in.
QStringList activeMembers(quint64 uPlatId, const QString& dialogId)
{
    QStringList users;
    for (const auto& member : owned(CKLConvGroupDB::getGroupMembers(uPlatId, dialogId)))
        users.append(member->userUniId);
    users.sort();
    return users;
}

} // namespace

// Each case runs between init and cleanup with its own server, notice recorder and local files,
// and begins by signing in. Only the link recorder lives through the whole run, so a case that
// counts its states must first note how many are there already.
class TestDirectory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        // Short limits let the cases with lost answers end in seconds. The resend limit of 3000 ms
        // is written out again in syncsOutliveTheResendBound, which waits for twice that long, so
        // the two have to be changed together.
        CWQPtclTimings timings;
        timings.checkIntervalMs = 100;
        timings.requestTimeoutMs = 1500;
        timings.resendLimitMs = 3000;
        CWQUniPlatManager::setConnectionTimings(timings);
    }
    // The server has to be running before a case signs in, since the cases take its port from the
    // fixture. The recorder is made before the sign-in too, so the notices of the first
    // synchronisation are among those it can be asked for.
    void init()
    {
        m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CWQServiceStartup::install();
        CWQProtocolLink::install(&m_link);
        m_notices = std::make_unique<NoticeRecorder>();
    }
    void cleanup()
    {
        // The order matters: the modules go first, while the recorder and the server they work
        // with still exist. The local files are deleted last, when their users are gone, so the
        // next case signs in without the rows and watermarks of this one.
        VkTest::destroyBuilder();
        m_notices.reset();
        m_server.reset();
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            data.remove(name);
    }

    // Sign-in fetches the directory in bulk with one notification, marks the changed
    // departments; a later change on the server is found from the watermark and refreshed.
    void organisationSyncThenIncremental()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT));
        CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(kWang);
        // Nothing changed since the data was made: the watermark moves, nothing is notified.
        QVERIFY(VkTest::waitUntil([&] { return settings->syncOrgTime() > 0; }));
        // The whole directory arrives under one DEFAULT notice. A STRUCT_MODIFY here would mean
        // that the first query from the watermark had taken the rows just fetched for changes.
        QCOMPARE(m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY), 0);
        QCOMPARE(m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT), 1);
        QCOMPARE(owned(CKLOrganizaionDB::GetOrgMembersByStructId(kWang, 2)).size(), 4); // 研发部 R&D
        QCOMPARE(owned(CKLOrganizaionDB::GetAllOrgStruct(kWang, 1)).size(), 4);
        // Kept to show further down that the renamed department moves the watermark strictly
        // forward.
        const qint64 firstMark = settings->syncOrgTime();
        // The configuration came too.
        QVERIFY(VkTest::waitUntil([] { return CWQBuilder::instance()->getEnableRemindCall(kWang) == 1; }));

        // Refreshing a department clears its mark.
        auto* org = CWQBuilder::instance()->module<CWQModuleReqOrg>();
        org->queryOrgDataByStructIdList(kWang, { 3 });
        const auto detail = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL);
        QVERIFY(detail);
        // The notice names the departments asked for and, apart from them, the sub-departments
        // that came along, so a view knows which parts of its tree to draw again.
        QCOMPARE(detail->map.value("listStructId").toList(), QVariantList { 3 });
        QVERIFY(detail->map.value("listChildStructId").toList().contains(quint64(4)));
        QVERIFY(!CKLOrganizaionDB::isDirty(kWang, 3));

        // The server renames a department: the next query from the watermark marks just it.
        m_notices->clear();
        // The rename carries a new tick of the server's message clock. The query below asks from
        // the watermark, so the change has to be later than firstMark to be found.
        QVERIFY(m_server->server()->directory().renameDepartment(
            4, QStringLiteral("客服中心 Service"), m_server->server()->messages().tick()));
        org->queryModifiedStruct(kWang);
        const auto changed = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY);
        QVERIFY(changed);
        QCOMPARE(changed->map.value("modifiedCount").toInt(), 2); // the department and its parent
        QVERIFY(CKLOrganizaionDB::isDirty(kWang, 4));
        QVERIFY(CKLOrganizaionDB::isDirty(kWang, 3));
        QVERIFY(settings->syncOrgTime() > firstMark);
        // Only department 3 is asked for, yet the new name of 4 is read just below: the answer for
        // a department brings the rows of its sub-departments as well.
        org->queryOrgDataByStructIdList(kWang, { 3 });
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL));
        // The store returns a record that belongs to the caller, or null when there is no such
        // row, hence the check before the name is read.
        std::unique_ptr<CKLModelOrgStruct> renamed(CKLOrganizaionDB::GetOrgStruct(kWang, 4));
        QVERIFY(renamed);
        QCOMPARE(renamed->name, QStringLiteral("客服中心 Service"));
        // The members of the department refreshed above are all still there.
        QCOMPARE(owned(CKLOrganizaionDB::GetOrgMembersByStructId(kWang, 3)).size(), 3);

        // Department rows for the views, on the local-query thread.
        org->getOrgStructList(kWang, QString(), false, QVariantMap { { "structId", 3 } });
        // The rows come in two lists, members and departments. Department 3 gives three member
        // rows and one department row, its sub-department 4.
        const auto rows = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT);
        QVERIFY(rows);
        const QVariantList memberRows = rows->map.value("Memberitem").toList();
        QCOMPARE(memberRows.size(), 3);
        // Only the last member row carries the flag, and it does so because a department row
        // follows it.
        QVERIFY(!memberRows.first().toMap().value("haveBottom").toBool());
        QVERIFY(memberRows.last().toMap().value("haveBottom").toBool()); // 3 has a sub-department
        QCOMPARE(rows->map.value("Orgitem").toList().size(), 1);
    }

    // A refresh or a changed-departments query whose answer never comes (the request fails
    // offline) writes nothing: marks, watermark and every row stay as they were.
    void lostAnswersChangeNothing()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(kWang);
        // A watermark above zero shows that the sign-in's own query for changes is finished. Going
        // on earlier would let its late answer move the mark that this case expects to stand
        // still.
        QVERIFY(VkTest::waitUntil([&] { return settings->syncOrgTime() > 0; }));
        const qint64 mark = settings->syncOrgTime();
        // The bulk fetch leaves department 1 marked, and only a refresh that is really answered
        // would clear the mark. That makes it a witness for the lost refresh below.
        QVERIFY(CKLOrganizaionDB::isDirty(kWang, 1));
        const int members = owned(CKLOrganizaionDB::GetOrgMembersByStructId(kWang, 1)).size();
        QVERIFY(members > 0);

        // The server must fall silent before the requests go out, and the rename has to be made as
        // well: without a real change to miss, an unmoved watermark would prove nothing.
        m_server->server()->setSilent(PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST, true);
        m_server->server()->setSilent(PTCL_QUERY_MODIFIED_STRUCT, true);
        QVERIFY(m_server->server()->directory().renameDepartment(
            2, QStringLiteral("研发中心"), m_server->server()->messages().tick()));
        auto* org = CWQBuilder::instance()->module<CWQModuleReqOrg>();
        org->queryOrgDataByStructIdList(kWang, { 1 });
        org->queryModifiedStruct(kWang);
        // Both requests fail offline.
        QVERIFY(VkTest::waitUntil(
            [&] {
                // The list of states also holds the answer from the sign-in, so the failure is
                // looked for anywhere in it. Both requests must have failed before the rows are
                // checked, or the checks would run while an answer is still awaited.
                return m_link.states(PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST).contains(-12)
                    && m_link.states(PTCL_QUERY_MODIFIED_STRUCT).contains(-12);
            },
            15000));
        m_server->server()->setSilent(PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST, false);
        m_server->server()->setSilent(PTCL_QUERY_MODIFIED_STRUCT, false);
        QCOMPARE(m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL), 0);
        QCOMPARE(m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY), 0);
        // The unmoved mark is what makes the loss harmless: the next query asks from the same
        // point and so meets the rename again. Had the mark moved without an answer, the change to
        // department 2 would be skipped for good.
        QCOMPARE(settings->syncOrgTime(), mark);
        QVERIFY(CKLOrganizaionDB::isDirty(kWang, 1));
        QCOMPARE(owned(CKLOrganizaionDB::GetOrgMembersByStructId(kWang, 1)).size(), members);
        QVERIFY(owned(CKLOrganizaionDB::GetAllOrgStruct(kWang, 1)).size() == 4);

        // Asked again, the lost change is found.
        org->queryModifiedStruct(kWang);
        // Only a notice that reports at least one changed department counts. The exact number is
        // left open here, since a rename can mark the parent along with the department.
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_MODIFY, 10000,
            [](const Notice& n) { return n.map.value("modifiedCount").toInt() >= 1; }));
        QVERIFY(CKLOrganizaionDB::isDirty(kWang, 2));
    }

    // The resendable sync requests (directory, groups, contacts, invitations) never fail for lack
    // of an answer: past the resend bound they are still written again, and a server that answers
    // at last completes every one of them.
    void syncsOutliveTheResendBound()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        // The sign-in runs these same synchronisations. Their notices are awaited first so that
        // their answers fall before the counts taken below and are not mistaken for answers to the
        // silenced requests.
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST));
        m_notices->clear();

        const QList<quint32> commands { PTCL_QUERY_ORG_DEFAULT_DATA, PTCL_SYNC_CONVGROUP, 2115, 2126 };
        QHash<quint32, int> received;
        // The connection ends with this object. It is declared after the counter the lambda writes
        // to, so it is destroyed first, also when a failed check leaves the function early, and
        // the lambda cannot touch a dead counter.
        QObject scope;
        connect(m_server->server(), &CWQLocalServer::requestReceived, &scope,
            [&received](quint32 command, quint16, const QVariantMap&) { ++received[command]; });
        QHash<quint32, int> answered;
        for (quint32 command : commands) {
            m_server->server()->setSilent(command, true);
            // The link recorder is shared by all cases, so only the growth beyond this number
            // belongs to the requests sent below.
            answered.insert(command, m_link.states(command).size());
        }
        // Taken before the first request, so the time waited is measured from a point no later
        // than any of them.
        const qint64 sent = QDateTime::currentMSecsSinceEpoch();
        CWQBuilder* builder = CWQBuilder::instance();
        builder->module<CWQModuleReqOrg>()->queryOrgDefaultData(kWang);
        builder->module<CWQModuleReqConvGroup>()->sync(kWang, CWQModuleReqBase::SyncGroups);
        builder->module<CWQModuleReqContact>()->sync(kWang, CWQModuleReqBase::SyncAll);
        QVERIFY(VkTest::waitUntil(
            [&] {
                // Twice the resend limit, 6000 ms, must have passed, and each command must have
                // reached the server at least twice: the first sending and one repeat. Time alone
                // would not show that the client is still trying.
                if (QDateTime::currentMSecsSinceEpoch() - sent <= 2 * 3000)
                    return false;
                for (quint32 command : commands) {
                    if (received.value(command) < 2)
                        return false;
                }
                return true;
            },
            30000));
        // No new state in all that time: the modules were told neither of an answer nor of a
        // failure. A request given up at the limit would have added a state here.
        for (quint32 command : commands)
            QCOMPARE(m_link.states(command).size(), answered.value(command));
        // Nothing is asked again from here on. The server merely answers once more, so what
        // completes below are the requests already waiting, at their next repeat.
        for (quint32 command : commands)
            m_server->server()->setSilent(command, false);
        // Answered at last: each reaches its module, successfully.
        QVERIFY(VkTest::waitUntil(
            [&] {
                for (quint32 command : commands) {
                    const QList<int> states = m_link.states(command);
                    // The count must have grown and the newest state must be 0, success. The last
                    // state alone could still be the one left by the sign-in.
                    if (states.size() <= answered.value(command) || states.last() != 0)
                        return false;
                }
                return true;
            },
            30000));
        disconnect(m_server->server(), &CWQLocalServer::requestReceived, this, nullptr);
    }

    // Over a slow link (8 000 B/s) a large organisation's reply takes many windows of the arrival
    // watch (shrunk here with the organisation): it keeps a slow link's pace, so it comes whole,
    // asked once, and the history written behind it follows.
    void largeOrganisationOverASlowLink()
    {
        // Replaces the server that init started. The size of the organisation is set between
        // making the fixture and starting it, so the running server already has the 1000 generated
        // members when the client signs in.
        m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
        m_server->config().generatedMembers = 1000;
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_server->server()->setWriteRate({ 8000, false });
        CWQPtclTimings timings = CWQUniPlatManager::connectionTimings();
        // The timings belong to the whole process, not to this case, so the earlier values are
        // kept and put back for the cases that follow.
        const CWQPtclTimings before = timings;
        // At 8000 B/s a window of 500 ms sees about 4000 bytes, so the reply of a large
        // organisation stretches over many windows. The shorter values are set before the sign-in,
        // which makes the connection they are meant for.
        timings.frameArrivalWindowMs = 500;
        timings.partialFrameMs = 1000;
        CWQUniPlatManager::setConnectionTimings(timings);
        QHash<quint32, int> asked;
        QObject scope;
        connect(m_server->server(), &CWQLocalServer::requestReceived, &scope,
            [&asked](quint32 command, quint16, const QVariantMap&) { ++asked[command]; });
        // The link records the cases before too.
        const int orgSeen = m_link.states(PTCL_QUERY_ORG_DEFAULT_DATA).size();
        const int historySeen = m_link.states(PTCL_SYNC_MESSAGES).size();
        // The results are held in two flags instead of being checked on the spot: a failed QVERIFY
        // returns at once and would leave the shrunken timings to the later cases. They are
        // restored first and checked afterwards.
        const bool signedIn = signIn(kWang, m_server->port(), "13800138000", "demo1234");
        const bool whole = signedIn && VkTest::waitUntil([&] {
            // Both must succeed: the organisation's reply and the message history queued behind
            // it. The earlier states are cut off with mid, since a success from an earlier case
            // would otherwise satisfy the wait at once.
            return m_link.states(PTCL_QUERY_ORG_DEFAULT_DATA).mid(orgSeen).contains(0)
                && m_link.states(PTCL_SYNC_MESSAGES).mid(historySeen).contains(0);
        });
        CWQUniPlatManager::setConnectionTimings(before);
        QVERIFY(whole);
        // One connection and one request show that the client waited through the slow reply.
        // Taking the link for dead and starting over would also bring the data in the end, but
        // with higher counts here.
        QCOMPARE(m_server->server()->acceptedConnections(), 1);
        QCOMPARE(asked.value(PTCL_QUERY_ORG_DEFAULT_DATA), 1);
        QCOMPARE(m_link.states(PTCL_QUERY_ORG_DEFAULT_DATA).mid(orgSeen), QList<int> { 0 });
    }

    // A search the server leaves unanswered ends all the same: its keyword, with the failure's
    // status and text and no list, so a view stops waiting.
    void unansweredSearchEndsWithItsStatus()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        m_server->server()->setSilent(PTCL_SEARCH_ORG_MEMBER, true);
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->searchOrgMember(kWang, QStringLiteral("zl"), 0);
        // The wait is far longer than elsewhere because the notice comes only once the request has
        // been given up, not when a server answers.
        const auto failed = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER, 60000);
        m_server->server()->setSilent(PTCL_SEARCH_ORG_MEMBER, false);
        QVERIFY(failed);
        QVERIFY(failed->statCode != 0);
        QVERIFY(!failed->statDesc.isEmpty());
        QCOMPARE(failed->map.value("keyword").toString(), QStringLiteral("zl"));
        // The key is absent altogether, which differs from an empty list: a view can tell a failed
        // search from one that found nobody.
        QVERIFY(!failed->map.contains("memberIdList"));
    }

    // Covers two ways to find a member. The search by initials also puts its finds into the local
    // store, and the query by number answers for an unknown number as well.
    void memberFoundByPinyinInitialsAndMobile()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        auto* org = CWQBuilder::instance()->module<CWQModuleReqOrg>();
        org->searchOrgMember(kWang, QStringLiteral("zl"), 1); // 张磊
        const auto found = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER);
        QVERIFY(found);
        QCOMPARE(found->map.value("keyword").toString(), QStringLiteral("zl"));
        QCOMPARE(found->map.value("type").toInt(), 1);
        QStringList names;
        for (const QVariant& m : found->map.value("memberIdList").toList())
            names << m.toMap().value("name").toString();
        QVERIFY2(names.contains(QStringLiteral("张磊")), qPrintable(names.join(',')));
        // Read back by user id to show that the search left the member in the local directory and
        // did not just list him in the notice.
        std::unique_ptr<CKLModelOrgMember> stored(
            org->fetchOrgMemberByUserUniId(kWang, "10004@local.vokara", false));
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("张磊"));

        // Both queries are under way together and give the same kind of notice. Each wait
        // therefore picks its own by the mobile number, in whichever order the answers arrive.
        org->queryOrgMemberByMobile(kWang, QStringLiteral("13700000006"));
        org->queryOrgMemberByMobile(kWang, QStringLiteral("13799999999"));
        const auto david = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER, 10000,
            [](const Notice& n) { return n.map.value("mobile") == "13700000006"; });
        QVERIFY(david);
        QCOMPARE(
            david->map.value("orgMember").toMap().value("name").toString(), QStringLiteral("David Carter"));
        const auto nobody = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER, 10000,
            [](const Notice& n) { return n.map.value("mobile") == "13799999999"; });
        QVERIFY(nobody);
        // A number nobody has still gets its notice, with the number asked, an empty dialogId and
        // no orgMember, so the asker is not left waiting.
        QCOMPARE(nobody->map.value("dialogId").toString(), QString());
        QVERIFY(!nobody->map.contains("orgMember"));
    }

    // The demo organisation: 总部 (1) holds all 20 members; Sales (3) holds 3 and its
    // Support (4) 3 more. A department named with one of its own holds its members once.
    void visibleMobilesCountEachMemberOnce_data()
    {
        // The column names and types must match the QFETCH lines of the test below, which runs
        // once for each row, with init and cleanup around every run.
        QTest::addColumn<QVariantList>("departments");
        QTest::addColumn<int>("count");
        // Department 3 counts its own 3 members and the 3 of department 4 inside it, 6 in all.
        // Adding 4 separately would count those again and give 9.
        QTest::newRow("a department with its nested one") << QVariantList { 3, 4 } << 6;
        // The same pair turned round: the nested department is met before the one that contains
        // it, and the result must not depend on that.
        QTest::newRow("the nested one first") << QVariantList { 4, 3 } << 6;
        // Department 1 already covers all 20. Adding the 6 below department 3 once more would give
        // 26.
        QTest::newRow("the top with one below") << QVariantList { 1, 3 } << 20;
        QTest::newRow("a leaf") << QVariantList { 4 } << 3;
        // Neither contains the other, so here the numbers do add up: 3 and 3.
        QTest::newRow("two apart") << QVariantList { 4, 7 } << 6;
    }
    void visibleMobilesCountEachMemberOnce()
    {
        QFETCH(QVariantList, departments);
        QFETCH(int, count);
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        QVariantList ids;
        // The departments are passed on as strings, although the table above writes them as
        // numbers.
        for (const QVariant& id : qAsConst(departments))
            ids << id.toString();
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->countVisibleOrgMemberMobiles(kWang, ids);
        const auto counted = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES);
        QVERIFY(counted);
        QCOMPARE(counted->statCode, 0);
        QCOMPARE(counted->map.value("count").toInt(), count);
    }

    // Follows a card from the server into the notice and the local store, first another member's
    // and then the own one after a change. The résumé part shows what is sent when one list or
    // both are left out.
    void cardFetchedAndOwnCardChanged()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        // The sign-in asked for the own card.
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, 10000,
            [](const Notice& n) { return n.map.value("userUniId") == kWangId; }));
        auto* org = CWQBuilder::instance()->module<CWQModuleReqOrg>();
        org->getTarnCardDetail(kWang, kAnnaId);
        // The own card has already given a notice of this kind, so the wait must look for Anna's
        // id. Without the filter it could be satisfied by the earlier one.
        const auto anna = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, 10000,
            [](const Notice& n) { return n.map.value("userUniId") == kAnnaId; });
        QVERIFY(anna);
        QCOMPARE(anna->statCode, 0);
        QCOMPARE(anna->map.value("orgCard").value<CWQModelCard>().name, QStringLiteral("Anna Becker"));
        QVERIFY(!anna->map.value("orgMembers").toList().isEmpty());
        std::unique_ptr<CWQModelCard> stored(CKLOrganizaionDB::getCard(kWang, kAnnaId));
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Anna Becker"));

        org->modifyCard(kWang, QStringLiteral("res-photo-1"), QStringLiteral("新的签名"));
        const auto changed = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD);
        QVERIFY(changed);
        QCOMPARE(changed->statCode, 0);
        QCOMPARE(changed->map.value("orgCard").value<CWQModelCard>().sign, QStringLiteral("新的签名"));
        // The stored card is read as well as the notice, because a change that showed only in the
        // notice would be gone at the next look into the store.
        std::unique_ptr<CWQModelCard> own(CKLOrganizaionDB::getCard(kWang, kWangId));
        QVERIFY(own);
        QCOMPARE(own->sign, QStringLiteral("新的签名"));
        QCOMPARE(own->photoResId, QStringLiteral("res-photo-1"));

        // Careers only: education goes as an empty list and is stored so.
        org->modifyCardResume(kWang, QVariantList { QVariantMap { { "company", "Vokara" } } }, QVariant());
        const auto resume = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION);
        QVERIFY(resume);
        QCOMPARE(resume->statCode, 0);
        // The notice carries both lists as compact JSON text, not as variant lists, so the
        // comparison is with the exact string.
        QCOMPARE(resume->map.value("EduList").toString(), QStringLiteral("[]"));
        QCOMPARE(resume->map.value("CareerList").toString(), QStringLiteral("[{\"company\":\"Vokara\"}]"));
        // Nothing to change: nothing sent, nothing notified.
        const int before = m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION);
        org->modifyCardResume(kWang, QVariant(), QVariant());
        // This query serves as a marker. That nothing was sent cannot be waited for, so another
        // request is made and its answer awaited. A résumé change wrongly sent just before has
        // then had its chance to raise the count.
        org->queryPayAccountList(kWang);
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_PAYACCOUNT_LIST));
        QCOMPARE(m_notices->count(kWang, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION), before);
    }

    // How many contacts match; the records the table hands out are the caller's to free.
    static int contactCount(quint64 uPlatId, const QString& key)
    {
        const QVariantList found = CWQContactDB::getContacts(uPlatId, key);
        // The list holds addresses as plain numbers, so its size can still be read after the
        // records are freed. The addresses must not be used again after that.
        for (const QVariant& address : found)
            delete reinterpret_cast<CWQModelContact*>(address.toULongLong());
        return found.size();
    }

    void contactListAndSearch()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST));
        // An empty key matches every contact, while a name narrows the list: 2 in all, 1 of them
        // Anna.
        QCOMPARE(contactCount(kWang, QString()), 2);
        QCOMPARE(contactCount(kWang, QStringLiteral("Anna")), 1);
        QVERIFY(CWQBuilder::instance()->getPlatSettings(kWang)->syncContactTime() > 0);

        auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
        contacts->addTopContact(kWang, QStringLiteral("10006@local.vokara"));
        const auto added = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ADD_TOP_CONTACT);
        QVERIFY(added);
        QCOMPARE(added->statCode, 0);
        // The contact id comes with the answer and is needed for the deletion. The deletion's own
        // notice then names the user as well, so a view can find the row by person.
        const quint64 id = added->map.value("contactId").toULongLong();
        QVERIFY(id != 0);
        QCOMPARE(contactCount(kWang, QStringLiteral("David")), 1);
        contacts->deleteContact(kWang, id);
        const auto deleted = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_DELETE_CONTACT);
        QVERIFY(deleted);
        QCOMPARE(deleted->map.value("contactUniId").toString(), QStringLiteral("10006@local.vokara"));
        QCOMPARE(contactCount(kWang, QStringLiteral("David")), 0);

        // A refused change still answers, with the id asked.
        contacts->modifyContact(kWang, 987654, 1, QStringLiteral("x"));
        const auto refused = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_MODIFY_CONTACT);
        QVERIFY(refused);
        QVERIFY(refused->statCode != 0);
        QCOMPARE(refused->map.value("contactId").toULongLong(), quint64(987654));
    }

    // Both accounts are signed in within one process, each with its own store, so each step can be
    // checked from the inviter's side and from the invitee's.
    void invitationSentByOneAcceptedByTheOther()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        QVERIFY(signIn(kAnna, m_server->port(), "13900139000", "demo5678"));
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST));
        QVERIFY(m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST));
        auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
        contacts->inviteContactByMobile(kWang, QStringLiteral("13900139000"), QStringLiteral("Anna"), "hi");
        const auto sent = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER);
        QVERIFY(sent);
        QCOMPARE(sent->statCode, 0);
        const quint64 id = sent->map.value("invitationId").toULongLong();
        QVERIFY(id != 0);
        // The invitation was addressed to a mobile number only. The answer supplies the user
        // behind it.
        QCOMPARE(sent->map.value("inviteeUserUniId").toString(), kAnnaId);
        QVERIFY(std::unique_ptr<CWQModelContactInvitation>(CWQContactDB::getInvitationById(kWang, id)));

        // The sign-in has already given a list notice to each client. Clearing them makes sure the
        // next wait takes the answer to the query below, and not the old list without the
        // invitation.
        m_notices->clear();
        contacts->queryContactInvitationList(kAnna);
        const auto list = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST);
        QVERIFY(list);
        // Despite its name, this value counts what is still unread: 1 for the new invitation, and
        // 0 further down once it has been marked as seen.
        QCOMPARE(list->map.value("uReadCount").toInt(), 1);
        QVERIFY(std::unique_ptr<CWQModelContactInvitation>(CWQContactDB::getInvitationById(kAnna, id)));

        // Seen: the watermark moves at once; the next list counts nothing.
        contacts->markInvitationsBeenRead(kAnna, CWQContactDB::getInvitationMaxModifyTime(kAnna));
        QVERIFY(m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_BEENREAD));
        m_notices->clear();
        contacts->queryContactInvitationList(kAnna);
        const auto again = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST);
        QVERIFY(again);
        QCOMPARE(again->map.value("uReadCount").toInt(), 0);

        contacts->acceptContactInvitation(kAnna, id);
        const auto accepted = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT);
        QVERIFY(accepted);
        QCOMPARE(accepted->statCode, 0);
        QCOMPARE(accepted->map.value("invitationId").toULongLong(), id);
        // Acceptance removes the row from Anna's store. Having been read did not: the invitation
        // could still be accepted afterwards.
        QVERIFY(!std::unique_ptr<CWQModelContactInvitation>(CWQContactDB::getInvitationById(kAnna, id)));
        // Accepting again is refused and keeps nothing else.
        contacts->acceptContactInvitation(kAnna, id);
        // The notice of the successful acceptance is of the same kind, so the wait asks for a
        // status other than 0.
        QVERIFY(m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT, 10000,
            [](const Notice& n) { return n.statCode != 0; }));

        // The inviter's list no longer holds it as pending, and both now have each other.
        m_notices->clear();
        contacts->queryContactInvitationList(kWang);
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST));
        QVERIFY(!std::unique_ptr<CWQModelContactInvitation>(CWQContactDB::getInvitationById(kWang, id)));
        QVERIFY(owned(CWQContactDB::getPendingInvitations(kWang)).isEmpty());
        contacts->queryContactList(kAnna);
        QVERIFY(m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST));
        QVERIFY(!CWQContactDB::isNotContact(kAnna, kWangId));
    }

    // A group made by one member, changed, and the pushes the other member's client applies.
    void groupPushesReachTheOtherMember()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        QVERIFY(signIn(kAnna, m_server->port(), "13900139000", "demo5678"));
        // The sign-in synchronisation brought the demo groups.
        const auto synced = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL);
        QVERIFY(synced);
        // Both demo groups are new to an empty store, so the first synchronisation reports them as
        // added.
        QCOMPARE(synced->map.value("addIdList").toStringList().size(), 2);
        QVERIFY(CWQBuilder::instance()->getPlatSettings(kAnna)->syncConverGroupTime() > 0);

        auto* groups = CWQBuilder::instance()->module<CWQModuleReqConvGroup>();
        groups->createConvgroupNew(kWang, QStringLiteral("测试群 Test"), 3, QString(), { kAnnaId }, {});
        const auto created = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE);
        QVERIFY(created);
        QCOMPARE(created->statCode, 0);
        const QString dialogId = created->map.value("dialogId").toString();
        QVERIFY(dialogId.startsWith("Qun-"));
        const auto pushed = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_CREATE);
        QVERIFY(pushed);
        QCOMPARE(pushed->map.value("dialogId").toString(), dialogId);
        // Only Anna was named when the group was made. Its creator is a member without being
        // listed.
        QCOMPARE(activeMembers(kAnna, dialogId), (QStringList { kWangId, kAnnaId }));

        groups->addMembersNew(kWang, dialogId, { kLiId }, {});
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER));
        // The actor's own answer and the push to the other member use the same kind of notice and
        // differ only in the client. Anna's is awaited before her store is read, because it is
        // filled by the push.
        QVERIFY(m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER));
        QCOMPARE(activeMembers(kAnna, dialogId), (QStringList { kWangId, kAnnaId, kLiId }));

        // A member made manager: the other client gets the role with the member push.
        groups->setQunManager(kWang, dialogId, { kLiId });
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_SETMANAGER));
        const auto roles = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY);
        QVERIFY(roles);
        QVERIFY(roles->map.value("userUniIds").toStringList().contains(kLiId));
        std::unique_ptr<CKLModelConvGroupMember> li(
            CKLConvGroupDB::getMemberByUserUniId(kAnna, kLiId, dialogId));
        QVERIFY(li);
        // The role is read from Anna's store, so it shows that her client wrote what the push told
        // it, not just that a notice was raised.
        QCOMPARE(li->roleCode, QStringLiteral("QUN-MANAGER"));

        // Removed: neither shown nor counted by either client, though the row stays.
        groups->removeMember(kWang, dialogId, { kLiId });
        const auto removed = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER);
        QVERIFY(removed);
        QCOMPARE(removed->map.value("userUniIds").toStringList(), QStringList { kLiId });
        const auto seen = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER);
        QVERIFY(seen);
        QCOMPARE(seen->map.value("dialogId").toString(), dialogId);
        // Both notices have been awaited above, so both stores must agree by now: the list and the
        // separate count each leave out the removed member and come to 2.
        for (quint64 client : { kWang, kAnna }) {
            QCOMPARE(activeMembers(client, dialogId), (QStringList { kWangId, kAnnaId }));
            QCOMPARE(CKLConvGroupDB::getGroupMemberCount(client, dialogId), 2);
        }

        // Anna removed: her client drops the whole group.
        groups->removeMember(kWang, dialogId, { kAnnaId });
        // The client of the removed member gets an exit notice rather than the one for a removed
        // member, because for her the group itself is gone.
        const auto gone = m_notices->wait(kAnna, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT);
        QVERIFY(gone);
        QCOMPARE(gone->map.value("userUniIds").toStringList(), QStringList { kAnnaId });
        QVERIFY(!std::unique_ptr<CKLModelConvGroup>(CKLConvGroupDB::getGroupInfoOnly(kAnna, dialogId)));

        // Dismissed by its creator: gone locally.
        groups->dismissConvGroup(kWang, dialogId);
        const auto dismissed = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS);
        QVERIFY(dismissed);
        QCOMPARE(dismissed->statCode, 0);
        // A null record means that the group's row has left the store. The temporary pointer frees
        // the record should there still be one.
        QVERIFY(!std::unique_ptr<CKLModelConvGroup>(CKLConvGroupDB::getGroupInfoOnly(kWang, dialogId)));
    }

    void groupMuteAndActivities()
    {
        QVERIFY(signIn(kWang, m_server->port(), "13800138000", "demo1234"));
        // The group and the own member row must be in the store before the mute is changed, since
        // the change is checked in that row afterwards.
        QVERIFY(m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL));
        const QString lunch = QStringLiteral("Qun-102@local.vokara");
        auto* groups = CWQBuilder::instance()->module<CWQModuleReqConvGroup>();
        groups->modifyMute(kWang, lunch, true);
        const auto muted = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_MODIFYDATA);
        QVERIFY(muted);
        QCOMPARE(muted->map.value("forbidSmsDown").toInt(), 1);
        // Muting is kept with the member, not with the group: it is the own member row that takes
        // the flag, so it says nothing about how others receive the group.
        std::unique_ptr<CKLModelConvGroupMember> self(
            CKLConvGroupDB::getMemberByUserUniId(kWang, kWangId, lunch));
        QVERIFY(self);
        QCOMPARE(self->forbidSmsDown, 1);
        groups->queryMute(kWang, lunch);
        const auto query = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_CONVGROUP_QUERYDATA);
        QVERIFY(query);
        // The query gives the flag as text, unlike the number in the notice of the change.
        QCOMPARE(query->map.value("mute").toString(), QStringLiteral("1"));
        QCOMPARE(query->map.value("dialogId").toString(), lunch);

        auto* activities = CWQBuilder::instance()->module<CWQModuleReqActivity>();
        activities->queryActitityNew(kWang, lunch);
        const auto list = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ACTIVITY_QUERYNEW);
        QVERIFY(list);
        QCOMPARE(list->map.value("dialogId").toString(), lunch);
        // The id is made up and taken from no list. The notice must come even so and hold an
        // activity entry, so a waiting view gets its answer.
        activities->queryActivity(kWang, 424242);
        const auto detail = m_notices->wait(kWang, WQNR::NOTIFY_REFRESH_ACTIVITY_QUERY_DETAIL);
        QVERIFY(detail);
        QVERIFY(detail->map.contains("activity"));
        // The activity module has no local store behind it, so these checks look at notices only
        // and not at rows.
        QVERIFY(!CWQBuilder::instance()->module<CWQModuleReqActivity>()->getDB());
    }

private:
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<NoticeRecorder> m_notices;
    // Handed to the protocol link by address in each init, so it has to outlive the single cases.
    // It is not emptied between them, which is why several cases count from a number noted
    // beforehand.
    RecordingLink m_link;
};

// The class with Q_OBJECT is declared in this source file itself, so the moc output has to be
// included at the end, after the class is complete.
VK_TEST_MAIN(TestDirectory)
#include "tst_directory.moc"
