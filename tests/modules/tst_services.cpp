// The smaller service modules end to end on the local server: audio conferences run by the
// server, the user's documents, favourites across two sessions, system messages, the
// document library and work bench, public-account menus and clicks, and the log upload.
#include "ServiceBench.h"

#include "core/CWQCommonFile.h"
#include "core/CWQJsonReader.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQLogUpload.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleReqSysMessage.h"
#include "modules/CWQPublicAccounts.h"
#include "modules/CWQUniPlatManager.h"
#include "modules/CWQWebService.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQModelResourceInfo.h"
#include "records/ConversationRecords.h"
#include "store/CKLSysMessageDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQCommonDB.h"
#include "store/CWQFavoriteDB.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalConferences.h"
#include "tools/localserver/CWQLocalMessageStore.h"
#include "tools/localserver/CWQLocalWebServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <memory>

namespace {

// Every test runs on a new ServiceBench, which holds the local server and collects the
// notifications the client side sends out. A test signs in one or two platforms, calls a module,
// waits for the notification that answers the call, and then checks its values and often the rows
// in that platform's database. What the server does by itself is set off through onServerThread().
// Collected notifications stay for the whole test, so the second answer of one type has to be
// waited for with a count of 2.
constexpr quint64 kA = ServiceBench::kFirst;
constexpr quint64 kB = ServiceBench::kSecond;
const QString kPasswordA = QStringLiteral("demo1234");
const QString kPasswordB = QStringLiteral("demo5678");

template <typename Module> Module* module()
{
    return CWQBuilder::instance()->module<Module>();
}

// Reads the client's database of the given platform, not the server's data; each row is a map from
// column name to value.
QList<QVariantMap> rows(quint64 uPlatId, const QString& sql)
{
    return CWQBuilder::instance()->querySql(uPlatId, sql);
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each; the helpers
// stand in the plain private section so that they are not run.
class TestServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CWQSettingsGlobal::instance()->load(); }
    void init()
    {
        m_bench = std::make_unique<ServiceBench>();
        // A failure here keeps the test itself from running and prints the bench's own reason.
        QVERIFY2(m_bench->start(), qPrintable(m_bench->error()));
    }
    void cleanup()
    {
        // One test installs an opener that captures its local variables by reference. It is taken
        // out here because a failed check returns from the test early, and the opener must not
        // outlive those variables.
        CWQPublicAccounts::setPageOpener({});
        m_bench.reset();
    }

    void conferenceRunByTheServer()
    {
        // Two accounts are needed, the creator on kA and the invited member on kB, because the
        // server's events have to reach both.
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        QVERIFY(m_bench->signIn(kB, ServiceBench::kSecondMobile, kPasswordB));
        auto* audio = module<CWQModuleReqAudio>();
        const QVariantList users { QVariantMap { { "userUniId", ServiceBench::kSecondUser },
            { "name", "Anna" }, { "phoneNumber", ServiceBench::kSecondMobile } } };
        audio->createAudioCon(kA, QStringLiteral("Weekly call"), QString(), users, {});
        const Notified created = m_bench->waitFor(WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON, kA);
        QCOMPARE(created.statCode, 0);
        // The call makes a group along with the conference: newGroup is 1 and the dialog id
        // carries the group prefix.
        QCOMPARE(created.map.value("newGroup").toInt(), 1);
        const QVariantMap con = created.map.value("audioCon").toMap();
        const qint64 conId = con.value("id").toLongLong();
        QVERIFY(conId > 0);
        QVERIFY(created.map.value("dialogId").toString().startsWith("Qun-"));
        QVERIFY(!created.map.value("qunMemberList").toList().isEmpty());
        // The group members travel as typed records inside the variants, while the conference
        // members below are plain maps.
        QVERIFY(created.map.value("qunMemberList").toList().at(0).canConvert<CKLModelConvGroupMember>());
        // The server gives the member an id of its own, which the join and leave events use. It is
        // looked up by user id and stays 0 when the member is not listed.
        qint64 memberB = 0;
        for (const QVariant& m : created.map.value("conMemberList").toList()) {
            if (m.toMap().value("userUniId").toString() == ServiceBench::kSecondUser)
                memberB = m.toMap().value("id").toLongLong();
        }
        QVERIFY(memberB > 0);

        // Members join and leave as the telephone side says; both clients hear of it.
        const auto memberEvent = WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_MEMBER_EVENT;
        m_bench->onServerThread(
            [&] { m_bench->server().server()->conferences().memberEvent(conId, memberB, "join"); });
        // Joining and leaving come with the same notification type, so the wait goes by the event
        // name inside the map.
        const Notified joined = waitEvent(memberEvent, kB, "MemberEnter");
        QCOMPARE(joined.map.value("conId").toLongLong(), conId);
        QCOMPARE(joined.map.value("memberId").toLongLong(), memberB);
        QCOMPARE(joined.map.value("phoneNumber").toString(), ServiceBench::kSecondMobile);
        // When the time runs out waitEvent() gives a default Notified, and these checks count on
        // its type being zero.
        QVERIFY(waitEvent(memberEvent, kA, "MemberEnter").type);
        m_bench->onServerThread(
            [&] { m_bench->server().server()->conferences().memberEvent(conId, memberB, "leave"); });
        QVERIFY(waitEvent(memberEvent, kB, "MemberLeave").type);

        // A control without an operation is never sent (it fails here): the conference goes on.
        audio->audioConControl(kA, conId, QString());
        const Notified refused = m_bench->waitFor(WQNR::NOTIFY_REFRESH_AUDIO_CON_CONTROL, kA);
        QVERIFY(refused.statCode != 0);
        // The refusal still names the conference, so a receiver can tell which control it belongs
        // to.
        QCOMPARE(refused.map.value("conId").toLongLong(), conId);
        audio->queryAudioConById(kA, conId, 1);
        const Notified queried = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID, kA);
        QCOMPARE(queried.statCode, 0);
        // The value 1 passed as the last argument of the query comes back unchanged under this
        // name.
        QCOMPARE(queried.map.value("nFirstLog").toInt(), 1);
        QCOMPARE(queried.map.value("audioCon").toMap().value("status").toInt(), 1);
        // Someone who did not create it sees only the echoed values.
        audio->queryAudioConById(kB, conId, 0);
        const Notified foreign = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID, kB);
        // A QVariantMap keeps its keys sorted, so the whole key list can be compared; an audioCon
        // entry would make it fail.
        QCOMPARE(foreign.map.keys(), (QStringList { "conId", "nFirstLog" }));

        // The server ends it; the module only reports.
        m_bench->onServerThread([&] { m_bench->server().server()->conferences().end(conId); });
        const Notified ended
            = waitEvent(WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT, kA, "ConferenceDestroy");
        QCOMPARE(ended.map.value("conId").toLongLong(), conId);
        QVERIFY(waitEvent(WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT, kB, "ConferenceDestroy").type);
        // A group not stored here starts no conference.
        audio->createAudioCon(kA, QStringLiteral("Qun-999@local.vokara"));
        // That nothing happened cannot be waited for. This query serves as a mark instead: once
        // its answer is there, the list of create notifications must still hold only the one from
        // the start of the test.
        audio->queryAudioConList(kA, 0);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_LIST, kA).statCode, 0);
        QCOMPARE(m_bench->notified(WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON, kA).size(), 1);
    }

    void documentsAndFavourites()
    {
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        // A second session of the same account.
        QVERIFY(m_bench->signIn(kB, ServiceBench::kFirstMobile, kPasswordA));
        auto* documents = module<CWQModuleReqDocument>();
        // Documents are the rows of type 6: msgId holds the server's document id, keyword the name
        // and content the whole document as JSON text.
        const QString rowsOfType6
            = QStringLiteral("select msgId, keyword, content from commonData where type = 6");
        // An upload shows at once, survives a list refresh, and is replaced by the server's row.
        const QVariantMap provisional = documents
                                            ->saveResInfoToDB(kA,
                                                QVariantMap { { "documentName", "../../outside.png" },
                                                    { "resourceId", "demo-pic-1" }, { "size", 2048 } })
                                            .toMap();
        // Only the byte count was passed in; the readable size is added while the row is saved.
        QCOMPARE(provisional.value("showSize").toString().isEmpty(), false);
        QCOMPARE(rows(kA, rowsOfType6).size(), 1);
        documents->queryPreDocument(kA);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_DOC_QUERY, kA).statCode, 0);
        // Still one row: the answer to the list query has not wiped the upload that the server
        // does not know yet.
        QCOMPARE(rows(kA, rowsOfType6).size(), 1);
        // The same resource id under another name. The server's row must take the place of the
        // provisional one, so the count stays 1 while id and name change.
        documents->createDocument(kA, QStringLiteral("demo-pic-1"), QStringLiteral("logo.png"),
            QStringLiteral("image/png"), QString());
        const Notified created = m_bench->waitFor(WQNR::NOTIFY_REFRESH_DOC_CREATE, kA);
        QCOMPARE(created.statCode, 0);
        const quint64 docId = created.map.value("docId").toULongLong();
        QVERIFY(docId > 0);
        const QList<QVariantMap> stored = rows(kA, rowsOfType6);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).value("msgId").toULongLong(), docId);
        QCOMPARE(stored.at(0).value("keyword").toString(), QStringLiteral("logo.png"));
        // The server's size text reads as the client writes sizes: "137.14KB", never "140429 B".
        qint64 bytes = 0;
        // The file belongs to the server's thread, so its size is fetched there. The value is read
        // right below, which relies on the call returning only after the lambda has run.
        m_bench->onServerThread([&] {
            bytes = m_bench->server()
                        .server()
                        ->resources()
                        .files()
                        .content(QStringLiteral("demo-pic-1"))
                        .size();
        });
        QVERIFY(bytes > 0);
        const QVariantMap document
            = QJsonDocument::fromJson(stored.at(0).value("content").toString().toUtf8()).toVariant().toMap();
        // The expected text comes from the client's own formatter and the real byte count, so the
        // check holds when the sample file changes.
        QCOMPARE(document.value("showSize").toString(), CWQCommon::formatFileSize(quint64(bytes)));
        // A name from outside is a row, never a file of ours.
        QVERIFY(!QFile::exists(CWQSettingsGlobal::instance()->getAppPath() + "/../../outside.png"));
        documents->deleteMyDocument(kA, docId);
        // The answer to a deletion names the document "documentId", while the answer to a creation
        // names it "docId".
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_DOC_DELETE, kA).map.value("documentId").toULongLong(),
            docId);
        QVERIFY(rows(kA, rowsOfType6).isEmpty());

        // A favourite added in one session reaches the other with its list, then goes.
        quint64 sourceId = 0;
        // Takes the lowest message id from 1 to 99 that the first user takes part in. The loop
        // stops as soon as sourceId is set, and 0 afterwards means that there was none.
        m_bench->onServerThread([&] {
            const CWQLocalMessageStore& store = m_bench->server().server()->messages();
            for (quint64 id = 1; id < 100 && !sourceId; ++id) {
                const CWQLocalMessageStore::Message* m = store.message(id);
                if (m && m->participants.contains(ServiceBench::kFirstUser))
                    sourceId = id;
            }
        });
        QVERIFY(sourceId > 0);
        auto* favorites = module<CWQModuleReqFavorite>();
        favorites->createFavorite(kA, sourceId, 0, QStringLiteral("dialog-one"));
        // The second request names a message that the server is expected to refuse. Each answer
        // carries back the dialog it was asked from, which is how the two are told apart.
        favorites->createFavorite(kA, 999999, 0, QStringLiteral("dialog-two"));
        // Waits for both answers; after the first alone, at(1) below would be out of range.
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_FAV_CREATE, kA, 2).type);
        const QList<Notified> adds = m_bench->notified(WQNR::NOTIFY_REFRESH_FAV_CREATE, kA);
        QCOMPARE(adds.at(0).map.value("dialogId").toString(), QStringLiteral("dialog-one"));
        QCOMPARE(adds.at(0).statCode, 0);
        QCOMPARE(adds.at(1).map.value("dialogId").toString(), QStringLiteral("dialog-two"));
        QVERIFY(adds.at(1).statCode != 0);
        // The favourite was added through kA, so kB has it in its own database only after asking
        // for the list.
        favorites->queryFavorite(kB);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_FAV_RESP_QUERY, kB).statCode, 0);
        const QList<QVariantMap> kept = rows(kB, QStringLiteral("select favId from favorite"));
        QCOMPARE(kept.size(), 1);
        const quint64 favId = kept.at(0).value("favId").toULongLong();
        // Removed by the session that did not add it, with the id from that session's own row.
        favorites->removeFavorite(kB, favId);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_FAV_REMOVE, kB).statCode, 0);
        QVERIFY(rows(kB, QStringLiteral("select favId from favorite")).isEmpty());
        // The first session's list empties with the next query.
        favorites->queryFavorite(kA);
        QVERIFY(m_bench->waitFor(WQNR::NOTIFY_REFRESH_FAV_RESP_QUERY, kA).type);
        QVERIFY(rows(kA, QStringLiteral("select favId from favorite")).isEmpty());
    }

    // The upload path hands over its resource record, which names the file "fileName": the
    // stored row carries the name the document lists read, and the created document has it.
    void aProvisionalRowFromAnUploadKeepsItsName()
    {
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        CWQModelResourceInfo upload;
        upload.resourceId = QStringLiteral("demo-pic-1");
        // The name mixes Chinese and Latin characters and a space, so a step that loses the
        // encoding on the way to the row, to the server or back shows up in the comparisons.
        upload.fileName = QStringLiteral("季度 report.pdf");
        upload.mimeType = QStringLiteral("application/pdf");
        upload.size = 4096;
        auto* documents = module<CWQModuleReqDocument>();
        const QVariantMap stored = documents->saveResInfoToDB(kA, QVariant(upload.toMap())).toMap();
        QCOMPARE(stored.value("documentName").toString(), upload.fileName);
        // The name is added under the key the lists read, and the upload's own key stays beside
        // it.
        QCOMPARE(stored.value("fileName").toString(), upload.fileName);
        // A provisional row has msgId 0, as the server has not given it an id yet.
        const QList<QVariantMap> provisional
            = rows(kA, QStringLiteral("select content from commonData where type = 6 and msgId = 0"));
        QCOMPARE(provisional.size(), 1);
        QVariantMap content;
        QVERIFY(CWQJsonReader::parseObject(provisional.at(0).value("content").toString().toUtf8(), &content));
        QCOMPARE(content.value("documentName").toString(), upload.fileName);
        // What a reload sends again for it: the server's document is named.
        documents->createDocument(kA, upload.resourceId, content.value("documentName").toString(),
            content.value("mimeType").toString(), QString());
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_DOC_CREATE, kA).statCode, 0);
        const QList<QVariantMap> created
            = rows(kA, QStringLiteral("select msgId, keyword from commonData where type = 6"));
        QCOMPARE(created.size(), 1);
        // One row with an id above 0 means that the server's document replaced the provisional row
        // and was not added next to it.
        QVERIFY(created.at(0).value("msgId").toULongLong() > 0);
        QCOMPARE(created.at(0).value("keyword").toString(), upload.fileName);
    }

    void systemMessageReceived()
    {
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        QVariantMap added;
        // The server sends this without being asked; its copy of the message is kept to compare
        // the ids.
        m_bench->onServerThread(
            [&] { added = m_bench->server().server()->addSystemMessage("Maintenance tonight"); });
        const QString query = QStringLiteral("select id, message, beenRead from systemMessage order by id");
        // The sign-in may bring system messages of its own before this one.
        QVERIFY(VkTest::waitUntil([&] {
            // Sorted by id, the newest message is the last row, whatever the sign-in stored before
            // it.
            const QList<QVariantMap> stored = rows(kA, query);
            return !stored.isEmpty() && stored.last().value("message").toString() == "Maintenance tonight";
        }));
        const QList<QVariantMap> stored = rows(kA, query);
        QCOMPARE(stored.last().value("id").toLongLong(), added.value("id").toLongLong());
        // The whole map is compared: the notification names only the dialog, and the text has to
        // be read from the database.
        const Notified received = m_bench->notified(WQNR::NOTIFY_SYSMESSAGE_RECV, kA).last();
        QCOMPARE(received.map, (QVariantMap { { "dialogId", QStringLiteral("DIALOGID_TARVIK") } }));
        module<CWQModuleReqSysMessage>()->queryPreSystemMessage(kA);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_SYSMESSAGE_QUERY_PRE, kA).statCode, 0);
        // The query may bring further messages but must not lose stored ones, hence at least as
        // many rows as before.
        QVERIFY(rows(kA, QStringLiteral("select id from systemMessage")).size() >= stored.size());
    }

    void documentLibraryAndWorkBench()
    {
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        auto* library = module<CWQModuleReqLibBase>();
        // Without a key only the key is asked for.
        library->queryLibbaseFolder(kA, 0);
        const Notified key = m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY, kA);
        QCOMPARE(key.statCode, 0);
        // The folder request was held back and not queued, so no folder answer may be there by the
        // time the key has come.
        QVERIFY(m_bench->notified(WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET).isEmpty());
        const QVariantMap response = key.map.value("response").toMap();
        // The test does the receiver's part here: key and application id are taken from the answer
        // and given to the builder before any other library request is made.
        CWQBuilder::instance()->setLibbaseSKey(kA, response.value("skey").toString());
        CWQBuilder::instance()->setLibbaseAppId(kA, response.value("appId").toString());

        library->queryLibbaseFolderCount(kA);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_COUNT, kA).statCode, 0);
        // The library counts as enabled after the folder count has been answered.
        QVERIFY(CWQBuilder::instance()->getLibbaseEnabled(kA));
        library->queryLibbaseFiles(kA, QStringLiteral("1"));
        const Notified listed = m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET, kA);
        QCOMPARE(listed.statCode, 0);
        const int before = cells(listed).size();
        QVERIFY(before > 0);

        // Only the description of the file is sent. The content is named by its resource id, and
        // nothing is read from disk here.
        library->uploadFile(kA, QStringLiteral("1"), QStringLiteral("Quarterly report.pdf"),
            QStringLiteral("res-quarterly"), QStringLiteral("Finance"), QStringLiteral("application/pdf"),
            QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), 4096);
        const Notified uploaded = m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_UPLOAD, kA);
        QCOMPARE(uploaded.statCode, 0);
        const QString fileId = cells(uploaded).at(0).toMap().value("id").toString();
        // Searched in lower case although the name starts with a capital, so the match must ignore
        // case.
        library->search(kA, QStringLiteral("1"), QStringLiteral("quarterly"));
        const Notified found = m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_SEARCH, kA);
        QCOMPARE(cells(found).size(), 1);
        QCOMPARE(cells(found).at(0).toMap().value("id").toString(), fileId);
        library->removeFile(kA, fileId);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE, kA).statCode, 0);
        // The same file is removed a second time to get a failure from the server; the answer then
        // carries the path of the request that failed.
        library->removeFile(kA, fileId);
        const Notified again = m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE, kA, 2);
        QCOMPARE(again.statCode, -1);
        QCOMPARE(again.map.value("url").toString(), QStringLiteral("/dms/api/vkclient/deleteFile.do"));
        library->search(kA, QStringLiteral("1"), QStringLiteral("quarterly"), 2);
        // The count of 2 skips the first search, whose answer still lists the file.
        QVERIFY(cells(m_bench->waitFor(WQNR::NOTIFY_REFRESH_LIBBASE_FILE_SEARCH, kA, 2)).isEmpty());

        // The work bench list, signed with the session.
        library->getWorkBenckAppList(kA);
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_WORKBENCK_APPLIST_GET, kA).statCode, 0);
        // Two names that differ by one letter: getWorkBenckAppList() asks the server and answers
        // by notification, while getWorkBenchAppList() returns the list at once, so it is read
        // only after the answer.
        QCOMPARE(library->getWorkBenchAppList(kA).size(), 3);
    }

    void publicAccountMenuAndClick()
    {
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        QStringList opened;
        bool openedOnTheAppThread = true;
        // The opener stands in for a browser and only notes the address. The flag is joined with
        // its old value, so a single call on another thread keeps it false.
        CWQPublicAccounts::setPageOpener([&](const QString& url) {
            openedOnTheAppThread
                = openedOnTheAppThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            opened << url;
        });
        const QString account = QStringLiteral("pa-news@local.vokara");
        CWQPublicAccounts::querySpokespersonByUserUniIds(
            kA, { account, QStringLiteral("pa-gone@local.vokara") });
        const Notified found = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_SPOKESPERSON_BYUSERUNIIDS, kA);
        // Two accounts were asked for. The one the server knows is listed as modified, the one it
        // does not know as removed, so that the client can drop it.
        QCOMPARE(found.map.value("dialogModify").toStringList(), QStringList { account });
        QCOMPARE(found.map.value("dialogRemove").toStringList(), QStringList { "pa-gone@local.vokara" });
        // Accounts travel as values, so a second receiver (or a second page) frees nothing.
        const QVariantList people = found.map.value("spokenPerson").toList();
        QCOMPARE(people.size(), 1);
        QCOMPARE(people.at(0).toMap().value("userUniId").toString(), account);
        // Only the known account gets a row.
        QCOMPARE(rows(kA, QStringLiteral("select userUniId from spokesperson")).size(), 1);

        CWQPublicAccounts::queryGongHaoAccountUI(kA, account);
        const Notified menu = m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI, kA);
        QCOMPARE(menu.statCode, 0);
        // The description carries the account the menu was asked for, which lets a receiver match
        // the answer to its page.
        QCOMPARE(menu.statDesc, account);
        const QVariantList buttons = menu.map.value("menu").toMap().value("button").toList();
        QCOMPARE(buttons.size(), 2);
        const QString key = buttons.at(0).toMap().value("key").toString();
        QCOMPARE(key, QStringLiteral("NEWS_LATEST"));
        CWQPublicAccounts::queryGongHaoAccountUI(kA, QStringLiteral("nobody@local.vokara"));
        // The count of 2 passes over the good answer above and takes the one for the unknown
        // account.
        QCOMPARE(m_bench->waitFor(WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI, kA, 2).statCode, -1);

        // The key of the menu button is sent, not an address; the server answers with the kind of
        // action, and for "view" a page is opened.
        CWQPublicAccounts::sendGongHaoAccountClickEvent(kA, account, ServiceBench::kFirstMobile, key);
        const Notified clicked = m_bench->waitFor(WQNR::NOTIFY_REFRESH_SEND_PUBLIC_ACCOUNT_EVENT, kA);
        QCOMPARE(clicked.statCode, 0);
        QCOMPARE(clicked.statDesc, QStringLiteral("view"));
        // The page may open after the notification has arrived, so this goes on handling events
        // until the opener has been called or the time is up.
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(openedOnTheAppThread);
        const QString web = m_bench->server().server()->webBaseUrl();
        // The phone number is added to the address, which is allowed here because the page is on
        // the platform's own web server.
        QCOMPARE(opened.at(0), web + "/pa/news.html?fromu=" + ServiceBench::kFirstMobile);
    }

    // The session, signature and phone stay on the platform's own web servers.
    void ownWebServersOnly_data()
    {
        // Column names and types have to match the QFETCH lines of the test. Each row is a run of
        // its own with a new bench.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("own");
        // The port of the server is not known yet when the rows are made, so this address is left
        // open and put together in the test.
        QTest::newRow("own") << QString() << true;
        QTest::newRow("own, other path") << QStringLiteral("/x/y?z=1") << true;
        QTest::newRow("foreign host") << QStringLiteral("http://evil.example/pa") << false;
        // The host alone is not enough; the port has to match as well.
        QTest::newRow("own host, other port") << QStringLiteral("http://127.0.0.1:1/pa") << false;
        // What stands before the @ is user info, so the host of this address is evil.example and
        // not 127.0.0.1.
        QTest::newRow("user info trick") << QStringLiteral("http://127.0.0.1@evil.example/pa") << false;
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << false;
        // It has neither scheme nor host and is passed on as it stands, so it cannot match a web
        // server.
        QTest::newRow("relative") << QStringLiteral("/pa/news.html") << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
    }
    void ownWebServersOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, own);
        QVERIFY(m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA));
        const QString web = m_bench->server().server()->webBaseUrl();
        // The row "own" gets a fixed page, and a path expected to be own gets the server in front:
        // "/x/y?z=1" becomes web + "/x/y?z=1". The row "relative" also starts with a slash, but
        // its expected value is false, so it stays as it is.
        const QString url = QTest::currentDataTag() == QLatin1String("own") ? web + "/pa/news.html"
            : address.startsWith('/') && own                                ? web + address
                                                                            : address;
        QCOMPARE(CWQWebService::isOwnWebAddress(kA, url), own);
        const QString target = CWQPublicAccounts::clickTarget(kA, url, ServiceBench::kFirstMobile);
        // The phone number appears in the target exactly when the address is the platform's own.
        QCOMPARE(target.contains(ServiceBench::kFirstMobile), own);
        // A platform that was never signed in has no web server of its own, so even the addresses
        // accepted above are refused for it.
        QVERIFY(!CWQWebService::isOwnWebAddress(4242, url));
    }

    void logUploadReachesTheAccountsService()
    {
        CWQUniPlatManager* platform = m_bench->signIn(kA, ServiceBench::kFirstMobile, kPasswordA);
        QVERIFY(platform);
        QTemporaryDir dir;
        const QString log = dir.filePath("vokara.log.bak");
        const QString ptcl = dir.filePath("ptcl.log.bak");
        const QString dump = dir.filePath("vokara.dmp");
        // A dump that happens to hold the session id and key loses them on the way.
        const QByteArray key = CWQBuilder::instance()->getSessionKey(kA);
        const QString sessionId = CWQBuilder::instance()->getSessionId(kA);
        writeFile(log, "Debug: started (main.cpp:1)\n");
        writeFile(ptcl, "sessionId: " + sessionId.toUtf8() + "\n");
        // The key is written both as raw bytes and as base64 text, because each form has to be
        // replaced. The bytes around it show later that the rest of the dump is kept.
        writeFile(dump, "\x01\x02" + key + "\x03 key " + key.toBase64());
        const QDateTime before = QDateTime::currentDateTime();
        // The first path does not exist; a missing file must not stop the others from being sent.
        CWQBuilder::instance()->uploadLogFiles({ dir.filePath("missing.bak"), log, ptcl, dump });

        // Read without any wait, so uploadLogFiles() has to return only after the server has taken
        // the request.
        const QList<CWQLocalWebServices::Upload> uploads
            = m_bench->server().server()->webServices()->uploads();
        QCOMPARE(uploads.size(), 1);
        const CWQLocalWebServices::Upload& upload = uploads.at(0);
        QCOMPARE(upload.query.value("access_token").toString(), CWQLocalWebServices::uploadToken());
        QCOMPARE(upload.query.value("osName").toString(), QStringLiteral("Windows"));
        QCOMPARE(upload.query.value("type").toString(), QStringLiteral("10"));
        QVERIFY(upload.query.contains("clientNativeId"));
        // The upload is identified by a client id, and the session must not appear in the address.
        QVERIFY(!upload.query.contains("sessionId"));
        // The first equals sign ends the parameter name and the others belong to the boundary. The
        // body repeats this boundary after two dashes, and a receiver can split the parts only if
        // both agree.
        QCOMPARE(upload.contentType, QByteArray("multipart/form-data; boundary=========7d4a6d158c9"));

        const QByteArray body = upload.body;
        const QByteArray head
            = "--========7d4a6d158c9\r\nContent-Disposition: form-data;name=\"file\";filename=\"Windows_";
        QVERIFY(body.startsWith(head));
        // The file name goes on with the time of the upload, 14 digits: four for the year and two
        // each for month, day, hour, minute and second.
        const QByteArray stamp = body.mid(head.size(), 14);
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(stamp), "yyyyMMddhhmmss");
        // A minute of play allows for a slow run while still showing that the stamp is the current
        // local time.
        QVERIFY(when.isValid() && qAbs(when.secsTo(before)) < 60);
        const int content = body.indexOf("Content-Type: application/octet-stream\r\n\r\n");
        QVERIFY(content > 0);
        QVERIFY(body.endsWith("\r\n--========7d4a6d158c9--\r\n"));
        // The line breaks are part of the separator, so plus signs inside the base64 text are not
        // taken for one.
        const QByteArray separator = "\r\n" + QByteArray(56, '+') + "\r\n";
        // 42 is the length of the header line searched for above: 38 characters of text and the
        // two line ends. What follows is the content of the part.
        QByteArray parts = body.mid(content + 42);
        // The closing boundary was checked above, so exactly that text is cut off and the last
        // piece ends with its file.
        parts.chop(QByteArray("\r\n--========7d4a6d158c9--\r\n").size());
        // The missing first file brings nothing; each later one comes after its separator.
        const QList<QByteArray> pieces = splitOn(parts, separator);
        QCOMPARE(pieces.size(), 4);
        QVERIFY(pieces.at(0).isEmpty());
        // Each file is encoded by itself, so each piece has to be decoded by itself too.
        QCOMPARE(QByteArray::fromBase64(pieces.at(1)), QByteArray("Debug: started (main.cpp:1)\n"));
        const QByteArray ptclSent = QByteArray::fromBase64(pieces.at(2));
        const QByteArray dumpSent = QByteArray::fromBase64(pieces.at(3));
        // Searched in the decoded text, as the id would not be recognised inside the base64 form.
        QVERIFY(!ptclSent.contains(sessionId.toUtf8()));
        QVERIFY(ptclSent.contains("<redacted>"));
        QVERIFY(!dumpSent.contains(key));
        QVERIFY(!dumpSent.contains(key.toBase64()));
        // The replacement is made in place: the bytes before and after the key are unchanged, even
        // in a binary file.
        QVERIFY(dumpSent.startsWith("\x01\x02<redacted>\x03"));

        // A single file has no separator.
        const QByteArray single = CWQLogUpload::buildBody({ log }, {}, before);
        QVERIFY(!single.contains(separator));
        // No files, or no current platform: nothing is sent.
        CWQBuilder::instance()->uploadLogFiles({});
        // The count is still that of the first upload, so the empty list made no request at all.
        QCOMPARE(m_bench->server().server()->webServices()->uploads().size(), 1);
    }

private:
    // The first notification of that type whose "event" is the one named.
    Notified waitEvent(WQNR::NOTIFY_TYPE type, quint64 uPlatId, const QString& event) const
    {
        // Returned as it is when the time runs out, so callers have to check a field of it.
        Notified found;
        // Each try goes through the whole list from the start. Waiting twice for the same event
        // name would give the first one again, so a test uses each name once per type and
        // platform.
        VkTest::waitUntil([&] {
            for (const Notified& n : m_bench->notified(type, uPlatId)) {
                if (n.map.value("event").toString() == event) {
                    found = n;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Library answers wrap their rows in a list of blocks; only the first block is read, and an
    // answer without any gives an empty list.
    static QVariantList cells(const Notified& n)
    {
        const QVariantList content = n.map.value("content").toList();
        return content.isEmpty() ? QVariantList() : content.at(0).toMap().value("cells").toList();
    }
    // QVERIFY returns without a value, so the helper has to be void. A failure marks the test as
    // failed but leaves only this helper.
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // QByteArray::split() takes a single character, hence this one for longer separators. With "+"
    // between them, "a+b" gives "a" and "b", and "+b" gives an empty piece and "b": always one
    // piece more than there are separators. The separator must not be empty, or the search would
    // never move on.
    static QList<QByteArray> splitOn(const QByteArray& data, const QByteArray& separator)
    {
        QList<QByteArray> pieces;
        int from = 0;
        for (int at = data.indexOf(separator); at >= 0; at = data.indexOf(separator, from)) {
            pieces << data.mid(from, at - from);
            from = at + separator.size();
        }
        // The rest after the last separator; without any separator this is the whole input.
        pieces << data.mid(from);
        return pieces;
    }

    // Replaced for each test, so neither server data nor collected notifications pass from one
    // test to the next.
    std::unique_ptr<ServiceBench> m_bench;
};

VK_TEST_MAIN(TestServices)
#include "tst_services.moc"
