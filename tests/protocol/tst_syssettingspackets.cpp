// The update check and feedback packets: the client description, the fixed edition, the package read
// on success only.
#include "PacketCases.h"
#include "protocol/packets/SysSettingsPackets.h"
#include "support/VkTest.h"

using namespace PacketCases;

namespace {

// Expected ptclFlags of the request rows. requests() compares the whole flag word, so a packet
// that sets any further flag fails too.
const quint16 kPlain = CWQPtclBase::MayEncrypt;

// The cast is unchecked, so pass only packets created as CKLPtclQueryUpdatePackage. The reply
// checks receive a base pointer, and each one that calls this is paired with such a packet in its
// addReply row.
CKLPtclQueryUpdatePackage* update(CWQPtclBase* packet)
{
    return static_cast<CKLPtclQueryUpdatePackage*>(packet);
}

} // namespace

class TestSysSettingsPackets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installDirectory(); }
    void requests_data();
    void requests();
    void replies_data();
    void replies() { verifyReply(); }
    void hostileBodies();
};

void TestSysSettingsPackets::requests_data()
{
    requestColumns();

    auto* check = new CKLPtclQueryUpdatePackage;
    check->loginName = QStringLiteral("13800000000");
    check->reqTag = QStringLiteral("about-dialog"); // kept for the module, never sent
    addRequest("update check", check, 7102, kPlain, 1, R"({"loginName":"13800000000","edition":0})");
    // Version 9 with minor 42 must leave the edition key at 0. loginName is not set here and is
    // still written, as an empty string.
    auto* otherClient = new CKLPtclQueryUpdatePackage;
    otherClient->clientInfo.versionMajor = QStringLiteral("9");
    otherClient->clientInfo.versionMin = 42;
    addRequest("update check, edition whatever the client", otherClient, 7102, kPlain, 1,
        R"({"loginName":"","edition":0})");
    auto* feedback = new CKLPtclSubmitFeedback;
    feedback->loginName = QStringLiteral("13800000000");
    feedback->userUniId = QStringLiteral("u1@test.domain");
    feedback->content = QStringLiteral("Works well");
    addRequest("feedback", feedback, 7103, kPlain, 1,
        R"({"loginName":"13800000000","userUniId":"u1@test.domain","content":"Works well"})");
}

// Both requests carry this installation's description; the table compares the other keys.
void TestSysSettingsPackets::requests()
{
    QFETCH(PacketPtr, packet);
    QFETCH(quint32, command);
    QFETCH(quint16, flags);
    QFETCH(QString, body);
    // A mismatch here ends the test, so the command that picks the cast below agrees with the
    // packet's own header.
    QCOMPARE(packet->header.ptclType, command);
    QCOMPARE(packet->ptclFlags, flags);
    QCOMPARE(int(packet->header.msgAction), 1);
    // Every command other than PTCL_SUBMIT_FEEDBACK is cast to the update packet, so a row for a
    // third packet type needs its own branch here.
    const CWQClientInfo& info = command == PTCL_SUBMIT_FEEDBACK
        ? static_cast<CKLPtclSubmitFeedback*>(packet.data())->clientInfo
        : update(packet.data())->clientInfo;
    // take() removes clientInfo while returning it, so the last comparison covers exactly the keys
    // of the row's body, and an extra or missing key fails.
    QJsonObject own = ownKeys(*packet);
    QCOMPARE(own.take(QStringLiteral("clientInfo")).toObject(), QJsonObject::fromVariantMap(info.toMap()));
    QCOMPARE(own, QJsonDocument::fromJson(body.toUtf8()).object());
}

void TestSysSettingsPackets::replies_data()
{
    replyColumns();

    addReply("update offered", new CKLPtclQueryUpdatePackage,
        R"({"stateCode":0,"needUpdate":1,"updatePackageInfo":{"updateType":2,"versionMajor":"5",)"
        R"("packageUrl":"http://127.0.0.1/p.exe","packageDesc":"fixes"}})",
        [](CWQPtclBase* p) {
            QCOMPARE(update(p)->needUpdate, 1);
            // QVERIFY leaves the lambda when the pointer is null, before the lines below
            // dereference it.
            QVERIFY(update(p)->updatePackageInfo);
            QCOMPARE(update(p)->updatePackageInfo->updateType, 2u);
            QCOMPARE(update(p)->updatePackageInfo->packageUrl, QStringLiteral("http://127.0.0.1/p.exe"));
        });
    addReply("no update, no package", new CKLPtclQueryUpdatePackage, R"({"stateCode":0,"needUpdate":0})",
        [](CWQPtclBase* p) {
            QCOMPARE(update(p)->needUpdate, 0);
            QVERIFY(!update(p)->updatePackageInfo);
        });
    // The body offers needUpdate 1 and a package, but stateCode 8 keeps both from being read, so
    // the fields stay at 0 and null.
    addReply("failure leaves both", new CKLPtclQueryUpdatePackage,
        R"({"stateCode":8,"needUpdate":1,"updatePackageInfo":{"updateType":2}})", [](CWQPtclBase* p) {
            QCOMPARE(update(p)->needUpdate, 0);
            QVERIFY(!update(p)->updatePackageInfo);
        });
    // Values are not converted between JSON types: the text "1" gives 0 rather than 1, and a
    // string in place of the package object leaves the pointer null.
    addReply("wrong types read as none", new CKLPtclQueryUpdatePackage,
        R"({"stateCode":0,"needUpdate":"1","updatePackageInfo":"x"})", [](CWQPtclBase* p) {
            QCOMPARE(update(p)->needUpdate, 0);
            QVERIFY(!update(p)->updatePackageInfo);
        });
    addReply("feedback reads the base keys", new CKLPtclSubmitFeedback,
        R"({"stateCode":0,"stateDesc":"thanks"})",
        [](CWQPtclBase* p) { QCOMPARE(p->stateDesc, QStringLiteral("thanks")); });
}

void TestSysSettingsPackets::hostileBodies()
{
    // Both packets live on the stack and are reused for whatever bodies parseHostile builds.
    // Feedback gets the update keys as well as stateCode, although its own reply row reads just
    // the base keys.
    CKLPtclQueryUpdatePackage check;
    CKLPtclSubmitFeedback feedback;
    const QStringList keys { "stateCode", "needUpdate", "updatePackageInfo" };
    parseHostile(check, keys);
    parseHostile(feedback, keys);
}

VK_TEST_MAIN(TestSysSettingsPackets)
#include "tst_syssettingspackets.moc"
