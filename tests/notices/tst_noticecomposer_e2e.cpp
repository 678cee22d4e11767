// The notice composer as the program installs it, against the local server with the two demo
// users signed in side by side: the create menu's notice entry opens the member picker, the
// picker hands the recipients to the composer, the composer sends a notice with a choice
// question, an essay question and an attachment, the other user receives and answers it, and
// the creator reads the members per option and the answers, and reminds the unconfirmed.
// Beside it the composer's checks, its close question, the question blocks and the
// attachment slot's states.
#include "NoticeComposerTestSupport.h"

#include "../modules/TwoUserRig.h"

#include "notices/CWQMicroUploaderWidget.h"
#include "notices/CWQNoticeChoiceWidget.h"
#include "notices/CWQNoticeEditorWidget.h"
#include "notices/CWQNoticeMember.h"
#include "notices/CWQNoticeOptionWidget.h"
#include "notices/CWQNoticeQuestionWidget.h"
#include "notices/CWQNoticeServices.h"
#include "notices/CWQNoticeTopicView.h"
#include "notices/CWQNoticesSubsystem.h"
#include "notices/NoticeQAShowWidget.h"
#include "notices/NoticeSureShowWidget.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQGroupsSubsystem.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "protocol/packets/NoticePackets.h"
#include "records/CWQModelResourceInfo.h"
#include "records/NoticeRecords.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQLabel.h"
#include "store/CWQNoticeDB.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>

#include <memory>

using NoticeTest::BoxAnswerer;

namespace {
// Both users share one process, so module calls and log lookups take a platform id to say which of
// them is meant: A creates the notices and B receives them.
const quint64 kPlatA = 7501;
const quint64 kPlatB = 7502;
// The user signed in under kPlatB, shown as Anna Becker in the picker, so a notice sent to this id
// can be answered through kPlatB's modules.
const QString kUserB = QStringLiteral("10002@local.vokara");
// Only kPlatA and kPlatB are signed in here, so this receiver gives no answer. The full run counts
// on that: one of its two receivers stays unconfirmed and can be listed and reminded.
const QString kUserC = QStringLiteral("10003@local.vokara");
// An upper bound in milliseconds. The QTRY macros stop polling as soon as their condition holds,
// so a passing run does not spend this time.
const int kWait = 60000;
// Members beyond the demo organisation who answer on their own devices: more than one page
// of the member list (24) and three pages of answers (10).
const int kAnswerers = 30;
// Used twice: addAnswerers() stores the credential derived from it and answerOnOwnDevice() signs
// in with it. If the two differ, the login fails and each answer returns -1.
const QString kAnswererPassword = QStringLiteral("answer1234");
} // namespace

// Drives the real widgets and modules against one local server that lives for the whole class. The
// server's data and the notification log m_log carry over from one test to the next, so a test
// finds its own result by a uuid it chose, by comparing a count taken before the action, or by
// reading the last entry. Qt runs the slots in the order they are declared, and the private
// helpers at the end stand in for the people: picking a receiver, writing a file, answering from
// another device.
class TestNoticeComposer : public QObject, public TwoUserRig {
    Q_OBJECT

public:
    TestNoticeComposer()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

private slots:
    // Sets up what the tests share. A QVERIFY that fails here makes Qt Test skip the test
    // functions, so none of them needs to check again that the server runs or that both users are
    // signed in.
    void initTestCase()
    {
        prepareClients(5000);
        // The program's own wiring of the picker and the notices.
        CWQGroupsSubsystem::install();
        // Both subsystems are installed before anybody signs in. Later tests reach the picker and
        // the composer only through the create menu's entry and the notice services, not by
        // building the picker themselves.
        CWQNoticesSubsystem::install();
        CWQStartup::initResources();
        // The path lies in Qt's resource system, so this comes after initResources(). The styles
        // are applied to the whole application before the first widget is made, and the
        // screenshots show them.
        QFile skin(QStringLiteral(":/lang/skin.qss"));
        QVERIFY(skin.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
        // The callback extends the server's data with the extra accounts and also fills
        // m_answerers, so that list is ready once this call has returned.
        QVERIFY2(startRig([this](CWQLocalServerData& data) { addAnswerers(data); }, Window::Later),
            qPrintable(m_server->error()));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder* builder = CWQBuilder::instance();
        // The picker and the composer are opened without a platform id while their results are
        // looked up under kPlatA, so A has to be the current account. Signing in B last would
        // otherwise leave that open.
        builder->switchLoginedServer(kPlatA);
        builder->setMainWinShowed(true);
        builder->module<CWQModuleReqOrg>()->queryOrgDefaultData(kPlatA);
        // The query answers through a notification, so the set-up waits for its entry in the log.
        // The first test then does not start with the organisation data still on its way.
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT).isEmpty(); }, kWait));
    }

    void cleanupTestCase()
    {
        // The picker is looked up rather than remembered, because tests close or delete it
        // themselves. When one is left, it goes before the rig that serves it is stopped.
        if (auto* picker = CWQGroupWindows::memberPicker())
            delete picker;
        stopRig();
    }

    // A file the module would not upload never leaves the slot waiting: the slot tells why
    // and stays empty, exactly 104857600 bytes included.
    void uploaderRefusesSizesOutsideTheRange_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("The file size should not be 0 byte.!");
        // 100 * 1024 * 1024 = 104857600, so this row fixes the limit as exclusive: the size itself
        // gets the same message as one byte more.
        QTest::newRow("exactly 100 MB")
            << qint64(104857600) << QStringLiteral("The file size should not beyond 100MB.!");
        QTest::newRow("above") << qint64(104857601)
                               << QStringLiteral("The file size should not beyond 100MB.!");
    }
    void uploaderRefusesSizesOutsideTheRange()
    {
        QFETCH(qint64, size);
        QFETCH(QString, message);
        // The rows share one file name; Truncate drops what the row before left. resize() then
        // gives the file its length without the test having to hold 100 MB in memory.
        QFile file(m_state->filePath(QStringLiteral("sized.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
        file.close();
        // Has to exist before startUpload(), since it collects the text of the message box that
        // the refusal brings up and answers it.
        BoxAnswerer boxes;
        CWQMicroUploaderWidget slot;
        QSignalSpy selected(&slot, &CWQMicroUploaderWidget::selected);
        slot.startUpload(file.fileName());
        QTRY_COMPARE(boxes.texts, QStringList { message });
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Empty));
        QVERIFY(!slot.resInfo());
        // selected() stays silent as well as resInfo() being null, so whoever listens to the slot
        // does not learn of a file that was refused.
        QVERIFY(selected.isEmpty());
    }

    // Upload, progress, a failure, a retry with its record and one without.
    void uploaderUploadsAndRetries()
    {
        CWQMicroUploaderWidget slot;
        slot.resize(380, 30);
        slot.startUpload(
            writeFile(QStringLiteral("a_rather_long_attachment_name_for_the_slot.txt"), "hello"));
        // Read straight after startUpload(), before the event loop runs again: the state and
        // resInfo() are already set when the call returns, and only the outcome arrives later.
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Uploading));
        QCOMPARE(slot.percentLabel()->text(), QStringLiteral("Connnecting..."));
        // Kept for the notifications made by hand below. The slot compares the id in a
        // notification with its own, so they must carry exactly this one.
        const QString resId = slot.resInfo()->resourceId;
        QTRY_COMPARE_WITH_TIMEOUT(slot.uploadState(), int(CWQMicroUploaderWidget::Uploaded), kWait);
        // The slot is only 380 pixels wide, so the name is compared through fullText() and not
        // through what the label has room to draw.
        QCOMPARE(slot.fileNameLabel()->fullText(),
            QStringLiteral("a_rather_long_attachment_name_for_the_slot.txt"));

        // Progress reads as a percentage, never above 100; a failure after the upload changes nothing.
        auto notify = [&](int code, quint64 curr, quint64 total) {
            // Calls the slot's handler directly instead of going through the notification centre,
            // so the effect can be checked on the next line. Code 0 with sizes reports progress;
            // another code, such as 7, reports a failure.
            slot.onNotifyResource(kPlatA, resId, code,
                { { QStringLiteral("currSize"), curr }, { QStringLiteral("totalSize"), total } });
        };
        // 250 of 1000 bytes gives 25 percent. The next call reports 1200 of 1000, which would be
        // 120 percent and is held at 100.
        notify(0, 250, 1000);
        QCOMPARE(slot.uploadPercent(), 25);
        notify(0, 1200, 1000);
        QCOMPARE(slot.uploadPercent(), 100);
        QCOMPARE(slot.percentLabel()->text(), QStringLiteral("Uploading...(100%)"));
        notify(7, 0, 0);
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Uploaded));
        // Another resource's failure is not this slot's.
        slot.onNotifyResource(kPlatA, QStringLiteral("other"), 7, {});
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Uploaded));
        // Created only now, so that its count of one belongs to the delete click alone and not to
        // anything the slot emitted earlier.
        QSignalSpy removed(&slot, &CWQMicroUploaderWidget::removed);
        slot.deleteButton()->click();
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Empty));
        QCOMPARE(removed.size(), 1);

        // A failed upload retried: the stored record goes up again under the same id.
        slot.startUpload(writeFile(QStringLiteral("second.txt"), "second"));
        const QString second = slot.resInfo()->resourceId;
        // The failure is delivered before the event loop has run since startUpload(), so it
        // reaches the slot while the real upload still counts as running. After a finished upload
        // the same code would change nothing.
        slot.onNotifyResource(kPlatA, second, 7, {});
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Failed));
        // A retry works from the stored record, which may be written after startUpload() has
        // returned. Clicking before it is there would run into the other case, the retry without a
        // record.
        QTRY_VERIFY_WITH_TIMEOUT(storedResource(second), kWait);
        slot.retryButton()->click();
        QCOMPARE(slot.resInfo()->resourceId, second);
        QTRY_COMPARE_WITH_TIMEOUT(slot.uploadState(), int(CWQMicroUploaderWidget::Uploaded), kWait);

        // A retry that finds no stored record shows the failure again instead of "Connnecting...".
        slot.deleteButton()->click();
        slot.startUpload(writeFile(QStringLiteral("third.txt"), "third"));
        const QString third = slot.resInfo()->resourceId;
        slot.onNotifyResource(kPlatA, third, 7, {});
        QTRY_VERIFY_WITH_TIMEOUT(storedResource(third), kWait);
        // The record is waited for before it is deleted. Deleting too early would find no row, and
        // the record could still turn up before the retry.
        CWQBuilder::instance()->executeSql(
            kPlatA, QStringLiteral("delete from resource where resourceId='%1'").arg(third));
        QVERIFY(!storedResource(third));
        slot.retryButton()->click();
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Failed));
        // isVisibleTo() is needed because the slot itself was never shown: isVisible() would be
        // false for every child, whatever state the slot is in.
        QVERIFY(slot.retryButton()->isVisibleTo(&slot));
        slot.cancelButton()->click();
        QCOMPARE(slot.uploadState(), int(CWQMicroUploaderWidget::Empty));
    }

    // Covers the question blocks on their own, without a composer: the number each carries, the
    // length limit on its text, and how the option rows, the vote limit, the combo box and the
    // height move together.
    void blocksNumberLimitAndKeepTheVoteLimitWithinTheOptions()
    {
        CWQNoticeQuestionWidget essay(3);
        QCOMPARE(essay.headerLabel()->text(), QStringLiteral("3.essayQuestion"));
        QSignalSpy asked(&essay, &CWQNoticeBlock::removeItem);
        // The block was built as number 3. The removal signal's second argument must be the number
        // it has now, 2, since that is how the receiver knows which block to take out.
        essay.setQuestionIndex(2);
        essay.deleteButton()->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(1).toInt(), 2);
        // Two spaces and 2500 letters: the text is trimmed first and then cut, which leaves 2000
        // letters. Cutting first would keep the two spaces and only 1998 letters.
        essay.lineEdit()->setText(QStringLiteral("  ") + QString(2500, QLatin1Char('q')));
        QCOMPARE(essay.getQuestionText(), QString(2000, QLatin1Char('q')));
        // 2002 characters, but 2000 once trimmed, which is within the limit. Such a text comes
        // back untouched with its outer spaces, so trimming decides the length and is applied only
        // when the text is too long.
        const QString kept = QStringLiteral(" ") + QString(2000, QLatin1Char('k')) + QStringLiteral(" ");
        essay.lineEdit()->setText(kept);
        QCOMPARE(essay.getQuestionText(), kept);

        CWQNoticeChoiceWidget choice(1);
        QCOMPARE(choice.headerLabel()->text(), QStringLiteral("1.ChoiceQuestion"));
        QCOMPARE(choice.getOptionCount(), 2);
        QCOMPARE(choice.getVoteLimit(), 1);
        // The height with the two options a new block starts with, the base for the sums below.
        const int height = choice.height();
        for (int i = 0; i < 3; ++i)
            choice.addOptionButton()->click();
        QCOMPARE(choice.getOptionCount(), 5);
        QCOMPARE(choice.comboBox()->count(), 5);
        // Entry i of the combo box stands for a limit of i + 1, so five options give the indexes 0
        // to 4 and the last one reads 5.
        QCOMPARE(choice.comboBox()->itemText(4), QStringLiteral("Max5 item"));
        // Each row adds (and its removal takes) 70 scaled pixels, truncated at every step.
        int expected = height;
        // Repeats the block's own arithmetic. With a scale of 1.25 a row is 87.5 pixels: from 200
        // the steps give 287, 374 and 461, while adding 262.5 at once would give 462 and fail the
        // comparison.
        for (int i = 0; i < 3; ++i)
            expected = static_cast<int>(expected + 70 * g_uiScale);
        QCOMPARE(choice.height(), expected);
        // Five options have the indexes 0 to 4, so 5 is the first one out of range. The accessors
        // answer with null and an empty string there instead of failing.
        QVERIFY(!choice.getOptionUploader(5));
        QCOMPARE(choice.getOptionText(5), QString());
        choice.optionEdit(3)->setText(QStringLiteral("four"));
        choice.optionEdit(4)->setText(QStringLiteral("five"));
        choice.multiButton()->click();
        QVERIFY(choice.comboBox()->isEnabled());
        // QComboBox emits activated() only when a user picks an entry, not when code sets the
        // index, so the slot is called directly. Index 4 means a limit of five.
        choice.on_comBoxMulti_activated(4);
        QCOMPARE(choice.getVoteLimit(), 5);
        // Deleting the third option: the later ones move up in order, and the limit of five
        // follows the options down to four, the entry shown with it.
        choice.optionRow(2)->deleteButton()->click();
        QCOMPARE(choice.getOptionCount(), 4);
        QCOMPARE(choice.getOptionText(2), QStringLiteral("four"));
        QCOMPARE(choice.getOptionText(3), QStringLiteral("five"));
        // Rows are addressed from zero while the index a row carries counts from one, so row 3
        // must now say 4; before the deletion it said 5.
        QCOMPARE(choice.optionRow(3)->getOptionIndex(), 4);
        QCOMPARE(choice.getVoteLimit(), 4);
        QCOMPARE(choice.comboBox()->currentText(), QStringLiteral("Max4 item"));
        // The removal truncates once more from the height reached, so the result need not equal an
        // earlier one. At a scale of 1.25 and a start of 200, 461 - 87.5 gives 373, although the
        // block with four options was 374 high on the way up.
        QCOMPARE(choice.height(), static_cast<int>(expected - 70 * g_uiScale));
        choice.singleButton()->click();
        QVERIFY(!choice.comboBox()->isEnabled());
    }

    // The send checks run in order and stop at the first failure, each with its own text;
    // nothing is sent and the composer can be used again.
    void composerChecksBeforeSending_data()
    {
        // The first column names the state the test function builds, the second the one text that
        // must appear. The rows follow the order of the checks: content, questions, then the
        // attachment.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no content") << "blank"
                                    << "Please fill the notice content";
        QTest::newRow("essay without text") << "essay"
                                            << "Please fill question 1 title";
        QTest::newRow("empty option") << "option"
                                      << "Please fill question 2 option2";
        QTest::newRow("attachment uploading") << "uploading"
                                              << "Please wait until all files are uploaded";
        QTest::newRow("attachment failed") << "failed"
                                           << "The notice file is not uploaded.";
    }
    // Builds a composer that passes the checks before the one named by the row, presses send, and
    // expects exactly one message and no request.
    void composerChecksBeforeSending()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        BoxAnswerer boxes;
        CWQNoticeEditorWidget editor;
        editor.show();
        // Spaces and a line break count as no content. The other rows need real content here, or
        // they would stop at this first check instead of reaching theirs.
        editor.contentEdit()->setPlainText(
            setup == QLatin1String("blank") ? QStringLiteral("  \n ") : QStringLiteral("Hello"));
        if (setup == QLatin1String("essay")) {
            editor.essayButton()->click();
            static_cast<CWQNoticeQuestionWidget*>(editor.questionBlock(1))
                ->lineEdit()
                ->setText(QStringLiteral("   "));
        }
        // Question 1 is filled completely so that the checks move on to question 2. There only the
        // first option gets a text, and the message names the second, counted from one.
        if (setup == QLatin1String("option")) {
            editor.essayButton()->click();
            static_cast<CWQNoticeQuestionWidget*>(editor.questionBlock(1))
                ->lineEdit()
                ->setText(QStringLiteral("Why?"));
            editor.choiceButton()->click();
            auto* choice = static_cast<CWQNoticeChoiceWidget*>(editor.questionBlock(2));
            choice->optionEdit(0)->setText(QStringLiteral("Yes"));
            // Sets the text through the Qt property, which needs no cast to QLineEdit.
            choice->questionEdit()->setProperty("text", QStringLiteral("Come?"));
        }
        if (setup == QLatin1String("uploading") || setup == QLatin1String("failed")) {
            // From here to the click on send the event loop does not run, so the upload cannot
            // finish in between and the slot is still uploading, or failed by the notification
            // below, when the checks look at it.
            editor.fileUploader()->startUpload(writeFile(QStringLiteral("slot.txt"), "slot"));
            if (setup == QLatin1String("failed"))
                editor.fileUploader()->onNotifyResource(
                    kPlatA, editor.fileUploader()->resInfo()->resourceId, 7, {});
        }
        // The log also holds the send results of earlier tests, so the check compares the number
        // before and after instead of expecting none.
        const int sent = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE).size();
        editor.sendButton()->click();
        QTRY_COMPARE(boxes.texts, QStringList { message });
        // The send bar is disabled during a send. Polling for it covers the moment between the
        // answer to the message box and the composer being usable again; an empty pendingRequest()
        // then shows that no request is waiting for a result.
        QTRY_VERIFY(editor.sendBar()->isEnabled());
        QVERIFY(editor.pendingRequest().isEmpty());
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE).size(), sent);
    }

    // Deleting the first of three questions renumbers the others, and the checks use the new
    // numbers; with no question left the answer mode is hidden again, its choice kept.
    void composerRenumbersAfterADeletion()
    {
        BoxAnswerer boxes;
        CWQNoticeEditorWidget editor;
        editor.show();
        editor.contentEdit()->setPlainText(QStringLiteral("Three questions"));
        editor.essayButton()->click();
        editor.choiceButton()->click();
        editor.essayButton()->click();
        QVERIFY(editor.anonymousButton()->isVisible());
        // Chooses the mode that is not the one a composer starts with, so the last check can tell
        // a kept choice from a fresh default.
        editor.anonymousButton()->click();
        // Essay, choice, essay becomes choice, essay. The former questions 2 and 3 must now answer
        // to the numbers 1 and 2, both in questionBlock() and in their headers.
        editor.questionBlock(1)->deleteButton()->click();
        QCOMPARE(editor.questionCount(), 2);
        QCOMPARE(editor.questionBlock(1)->headerLabel()->text(), QStringLiteral("1.ChoiceQuestion"));
        QCOMPARE(editor.questionBlock(2)->headerLabel()->text(), QStringLiteral("2.essayQuestion"));
        auto* choice = static_cast<CWQNoticeChoiceWidget*>(editor.questionBlock(1));
        static_cast<QLineEdit*>(choice->questionEdit())->setText(QStringLiteral("Which?"));
        choice->optionEdit(0)->setText(QStringLiteral("A"));
        choice->optionEdit(1)->setText(QStringLiteral("B"));
        // The choice question is complete, so the checks pass number 1 and stop at the essay
        // without a text. It was created as the third question and must be reported as question 2.
        editor.sendButton()->click();
        QTRY_COMPARE(boxes.texts, QStringList { QStringLiteral("Please fill question 2 title") });
        editor.questionBlock(2)->deleteButton()->click();
        editor.questionBlock(1)->deleteButton()->click();
        QCOMPARE(editor.questionCount(), 0);
        QVERIFY(!editor.anonymousButton()->isVisible());
        QVERIFY(editor.anonymousButton()->isChecked());
    }

    // The recount of the chosen departments counts only when it names them, in their order.
    void composerRecountsItsDepartments()
    {
        CWQNoticeEditorWidget editor;
        const QVariantMap sales { { QStringLiteral("groupId"), QStringLiteral("3") } };
        const QVariantMap support { { QStringLiteral("groupId"), QStringLiteral("4") } };
        // One person chosen directly, next to the two departments below. Only the departments are
        // recounted by the server; this person is added to their number.
        editor.setMemberList({ QVariantMap { { QStringLiteral("userUniId"), kUserB } } });
        editor.setStructList({ sales, support });
        editor.setChosenCount(1);
        QCOMPARE(editor.countLabel()->text(), QStringLiteral("Total chosen count:1"));
        // Posts the counting result by hand, always with 7 members. What differs from call to call
        // is the account and the list of department ids.
        auto recount = [](quint64 uPlatId, const QVariantList& ids) {
            CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId,
                WQNR::NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES, 0, QString(),
                { { QStringLiteral("count"), 7 }, { QStringLiteral("structIdList"), ids } });
        };
        recount(kPlatA, { QStringLiteral("4"), QStringLiteral("3") });
        recount(kPlatB, { QStringLiteral("3"), QStringLiteral("4") });
        recount(kPlatA, { QStringLiteral("3") });
        recount(kPlatA, { QStringLiteral("3"), QStringLiteral("4") });
        // 7 members of the departments plus the one person chosen directly make 8.
        QTRY_COMPARE_WITH_TIMEOUT(editor.chosenCount(), 8, kWait);
        QCOMPARE(editor.countLabel()->text(), QStringLiteral("Total chosen count: 8"));
    }

    // What the server refuses of a notice, whoever sends it: a vote limit above the options, an
    // attachment never uploaded; and a receiver may not have the unconfirmed called.
    void theServerRefusesWhatARealServerWould_data()
    {
        // Each row breaks a single rule. The question has two options, so limits of 3 and 0 lie
        // outside 1 to 2, while the attachment row keeps the valid limit 1 so that nothing else
        // can be the cause.
        QTest::addColumn<int>("voteLimit");
        QTest::addColumn<QString>("resId");
        QTest::addColumn<QString>("refusal");
        const QString limit = QStringLiteral("The vote limit must lie between 1 and the option count");
        QTest::newRow("limit above the options") << 3 << QString() << limit;
        QTest::newRow("limit 0") << 0 << QString() << limit;
        QTest::newRow("attachment never uploaded")
            << 1 << QStringLiteral("never-uploaded") << QStringLiteral("The attachment is not uploaded");
    }
    // Sends through the module and not through the composer, whose combo box keeps the vote limit
    // within the options; only so do such values reach the server's own checks.
    void theServerRefusesWhatARealServerWould()
    {
        QFETCH(int, voteLimit);
        QFETCH(QString, resId);
        QFETCH(QString, refusal);
        auto* notice = new CWQModelNoticeEntity;
        // The row's name serves as the uuid, which the send result carries back. That ties a
        // result in the shared log to its row.
        notice->uuid = QString::fromLatin1(QTest::currentDataTag());
        notice->content = QStringLiteral("Vote");
        notice->resId = resId;
        auto* topic = new CWQModelNoticeTopic;
        // Type 1 together with options makes this a choice question. The essay question in
        // answersPageInBatchesAndAnonymous() leaves the type at its default.
        topic->type = 1;
        topic->content = QStringLiteral("Which?");
        topic->voteLimit = voteLimit;
        for (const char* text : { "A", "B" }) {
            auto* option = new CWQModelNoticeOption;
            option->content = QLatin1String(text);
            topic->optionList.append(option);
        }
        notice->topicList.append(topic);
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(kPlatA, notice, { kUserB }, {});
        // The lambda runs anew at each poll and searches the whole log for this row's uuid. A
        // match must have the expected text and no noticeUniId, as a refused notice gets none; any
        // other result keeps the poll going until it times out.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE))
                    if (entry.map.value(QStringLiteral("uuid")).toString()
                        == QLatin1String(QTest::currentDataTag()))
                        return entry.desc == refusal && !entry.map.contains(QStringLiteral("noticeUniId"));
                return false;
            }(),
            kWait);
    }
    // Asks as user B for the two things the remind button needs, the phone numbers and the call
    // itself, and expects the server to refuse each of them separately.
    void onlyTheCreatorMayRemind()
    {
        // The demo data's notice names user B as a receiver; its creator is someone else.
        CWQModuleReqNotice* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
        module->queryNoticeUnconfirmMemberMobile(kPlatB, QStringLiteral("1@local.vokara"), 500, 0);
        module->remindCallRequset(kPlatB, QStringLiteral("1@local.vokara"), 1, QStringLiteral("Come"),
            { QStringLiteral("13700000003") }, true);
        // The two answers are waited for one by one, so their order does not matter. No earlier
        // test makes these requests as B, and so a log that is no longer empty means this test's
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE).isEmpty(), kWait);
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET).last().desc,
            QStringLiteral("Only the creator may remind"));
        const NotifyLog::Entry mobiles
            = m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE).last();
        QCOMPARE(mobiles.desc, QStringLiteral("Only the creator may remind"));
        // The refusal must not bring the numbers along: the text alone would not show that they
        // were held back.
        QVERIFY(mobiles.map.value(QStringLiteral("mobileList")).toList().isEmpty());
    }

    // 25 answers to an anonymous notice's essay question: batches of 10, 10 and 5, each named
    // "Anonymous", the more link gone after the last.
    void answersPageInBatchesAndAnonymous()
    {
        // 25 is not a multiple of the batch of 10, so the last batch is a short one and the end of
        // the list can be told from a full page.
        const QStringList answerers = m_answerers.mid(0, 25);
        auto* notice = new CWQModelNoticeEntity;
        notice->uuid = QStringLiteral("anonymous-survey");
        notice->content = QStringLiteral("Survey");
        // 0 makes the notice anonymous; a notice sent with real names carries 1, as the full run
        // checks.
        notice->realName = 0;
        auto* topic = new CWQModelNoticeTopic;
        topic->content = QStringLiteral("Ideas?");
        notice->topicList.append(topic);
        CWQModuleReqNotice* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
        module->sendNotice(kPlatA, notice, answerers, {});
        QString uniId;
        QVariantList topics;
        // The ids needed for answering are known only from the send result. The lambda stores them
        // in the variables outside as soon as the entry with this uuid is there.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE))
                    if (entry.map.value(QStringLiteral("uuid")).toString()
                        == QLatin1String("anonymous-survey")) {
                        uniId = entry.map.value(QStringLiteral("noticeUniId")).toString();
                        topics = entry.map.value(QStringLiteral("topicList")).toList();
                    }
                return !uniId.isEmpty();
            }(),
            kWait);
        const qint64 topicId = topics.value(0).toMap().value(QStringLiteral("id")).toLongLong();
        // The answers are given one after another, each by a different account on its own
        // connection. State code 0 means that the server took the answer.
        for (int i = 0; i < answerers.size(); ++i)
            QCOMPARE(answerOnOwnDevice(i, uniId, topicId, QStringLiteral("Idea %1").arg(i + 1)), 0);
        // A second submission of the same receiver is refused and counts nothing twice.
        QVERIFY(answerOnOwnDevice(0, uniId, topicId, QStringLiteral("Idea 1 again")) != 0);
        // The send result was made before anybody answered, so the notice is queried again to get
        // the question with its count of 25, which the answers page is given below.
        module->queryNoticeDetail(kPlatA, uniId);
        CWQModelNoticeEntity counted;
        CWQModelNoticeTopic question;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const NotifyLog::Entry& entry :
                    m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL))
                    if (entry.map.value(QStringLiteral("noticeUniId")).toString() == uniId) {
                        counted
                            = entry.map.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>();
                        question.fromMap(
                            entry.map.value(QStringLiteral("topicList")).toList().value(0).toMap());
                    }
                return question.joinCount == 25;
            }(),
            kWait);

        CWQNoticeTopicView answers;
        answers.resize(700, 500);
        answers.showTopic(counted, question);
        // Each round waits for the batch asked for before, then asks for the next: 10, 20, 25. The
        // link to more must still be there at 10 and 20. The third request goes beyond the end on
        // purpose.
        for (const int shown : { 10, 20, 25 }) {
            QTRY_COMPARE_WITH_TIMEOUT(answers.shownCount(), shown, kWait);
            QCOMPARE(answers.moreShown(), shown < 25);
            answers.onFetchHistoryMsg(0);
        }
        // The query after the last batch brings nothing and leaves the link hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!answers.loading(), kWait);
        QCOMPARE(answers.shownCount(), 25);
        QVERIFY(!answers.moreShown());
        const QString shown = answers.page()->bodyText();
        // The word stands once for each answer, so 25 also shows that no batch was added twice.
        // The refused second submission would be recognised by "again".
        QCOMPARE(shown.count(QStringLiteral("Anonymous")), 25);
        QVERIFY(!shown.contains(QStringLiteral("Anna Becker")));
        QVERIFY(shown.contains(QStringLiteral("Idea 25")));
        QVERIFY(!shown.contains(QStringLiteral("again")));
    }

    // More members than one page holds: the member page lists each of them once, page by page.
    void memberPagesListEachMemberOnce()
    {
        auto* notice = new CWQModelNoticeEntity;
        notice->uuid = QStringLiteral("many-receivers");
        notice->content = QStringLiteral("To everyone");
        CWQModuleReqNotice* module = CWQBuilder::instance()->module<CWQModuleReqNotice>();
        // Given out of order, as a picker hands them over.
        QStringList receivers = m_answerers;
        // Reversing and then moving the first entry to position 12 gives an order that neither
        // rises nor falls: of 30 receivers it runs 29 to 18, then 30, then 17 downwards. Paging
        // must not depend on the order in which receivers were given.
        std::reverse(receivers.begin(), receivers.end());
        receivers.move(0, 12);
        module->sendNotice(kPlatA, notice, receivers, {});
        CWQModelNoticeEntity sent;
        // Copies the notice out of the log entry, so it stays usable after the poll. Its
        // noticeUniId is empty until the entry has been found, which is what the lambda waits for.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE))
                    if (entry.map.value(QStringLiteral("uuid")).toString() == QLatin1String("many-receivers"))
                        sent = entry.map.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>();
                return !sent.noticeUniId.isEmpty();
            }(),
            kWait);
        QCOMPARE(sent.receiverMemberCount, kAnswerers);
        CWQNoticeMember members;
        members.resize(700, 500);
        members.show();
        members.showNoticeMembers(sent, CWQNoticeMember::FromDetail);
        QCOMPARE(members.totalCount(), kAnswerers);
        // With 30 receivers and pages of 24 the first page is full, and the request below brings
        // the remaining 6.
        QTRY_COMPARE_WITH_TIMEOUT(members.loadedCount(), CWQNoticeMember::kBatchSize, kWait);
        members.onFetchHistoryMsg(0);
        QTRY_COMPARE_WITH_TIMEOUT(members.loadedCount(), kAnswerers, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!members.queryPending(), kWait);
        QVERIFY(!members.moreShown());
        QStringList listed = members.page()->bodyText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& name : listed)
            name = name.trimmed();
        // SkipEmptyParts drops only lines that were empty from the start. Lines of spaces become
        // empty by trimming and are taken out here.
        listed.removeAll(QString());
        QStringList expected;
        // The expected names come from the server's own directory and not from the client's data,
        // which is what is being tested.
        for (const QString& receiver : qAsConst(m_answerers))
            expected << m_server->server()->directory().memberByUserUniId(receiver)->name;
        // Both lists are sorted and compared with repetitions kept. A member listed twice or left
        // out therefore fails, while two different members who share a name do not.
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
    }

    // Escape in a filled composer asks before the notice is lost; Cancel keeps it.
    void composerAsksBeforeClosing()
    {
        BoxAnswerer boxes;
        // The composer deletes itself when it closes, so it is made with new and watched through a
        // QPointer, which turns null once the object is gone.
        QPointer<CWQNoticeEditorWidget> editor = new CWQNoticeEditorWidget;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        editor->contentEdit()->setPlainText(QStringLiteral("Half written"));
        // 0 stands for Cancel and answers the first question only. At the second Escape the list
        // is used up and the question is accepted.
        boxes.answers = { 0 };
        QTest::keyClick(editor.data(), Qt::Key_Escape);
        QTRY_COMPARE(boxes.texts, QStringList { QStringLiteral("Are you sure to cancel creating notice?") });
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->contentEdit()->toPlainText(), QStringLiteral("Half written"));
        QTest::keyClick(editor.data(), Qt::Key_Escape);
        QTRY_COMPARE(boxes.texts.size(), 2);
        // Deletion on close is deferred to the event loop, so the pointer is polled rather than
        // checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(!editor, kWait);
    }

    // "Create notice" while a notice is being written takes it up again: the open composer comes
    // to the front, the picker behind a hidden one shows with its choices; closing that picker
    // lets the hidden composer go, and a composer that closes leaves the picker idle.
    void createNoticeTakesUpTheNoticeBeingWritten()
    {
        BoxAnswerer boxes;
        QPointer<CWQConvGroupCreateDialog> picker;
        QPointer<CWQNoticeEditorWidget> editor;
        // A failed check inside the helper only returns from the helper, not from this test. The
        // next line therefore tests the pointer again before it is used.
        composeForAnna(&picker, &editor);
        QVERIFY(editor && editor->isVisible());
        editor->titleEdit()->setText(QStringLiteral("Half written"));

        // The notice list's button takes the create menu's road.
        CWQNoticeServices::instance()->createNotice();
        // The composer must stay the very same object with its title, and the picker must remain
        // hidden behind it with its one choice. A second composer would show up as another
        // noticeComposer().
        QVERIFY(editor->isVisible());
        QVERIFY(!picker->isVisible());
        QCOMPARE(picker->noticeComposer(), editor.data());
        QCOMPARE(picker->chosenModel()->rowCount(), 1);
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("Half written"));

        // "prev" turns the two windows round: the composer is hidden but alive, and the picker is
        // in front. The create entry must accept that state as it is and not start a new choice.
        editor->prevButton()->click();
        CWQShellHooks::instance().runCreateEntry(1);
        QVERIFY(picker->isVisible());
        QVERIFY(!editor->isVisible());
        QCOMPARE(picker->mode(), int(CWQGroupWindows::PickNotice));
        QCOMPARE(picker->chosenModel()->rowCount(), 1);
        QVERIFY(picker->confirmButton()->isEnabled());
        QCOMPARE(picker->noticeComposer(), editor.data());

        // Closing the picker would lose the hidden composer's text, so a question comes up; 1
        // accepts it, and then both windows go.
        boxes.answers = { 1 };
        picker->onBtnCloseClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!picker && !editor, kWait);

        CWQShellHooks::instance().runCreateEntry(1);
        // The old picker is gone and its QPointer null, so the new one has to be fetched again
        // before it is used.
        picker = CWQGroupWindows::memberPicker();
        choose(picker, QStringLiteral("Anna Becker"), kUserB);
        QTRY_VERIFY_WITH_TIMEOUT(picker->confirmButton()->isEnabled(), kWait);
        picker->confirmButton()->click();
        editor = qobject_cast<CWQNoticeEditorWidget*>(picker->noticeComposer());
        QVERIFY(editor);
        // The opposite direction to the close above: here the composer goes first and the picker
        // survives, with no composer attached and in idle mode.
        editor->close();
        QTRY_VERIFY_WITH_TIMEOUT(!editor, kWait);
        QVERIFY(!picker->noticeComposer());
        QCOMPARE(picker->mode(), int(CWQGroupWindows::PickIdle));
        // The idle picker is removed by hand, so that the next test does not start with one left
        // over from this one.
        delete picker;
    }

    // The picker and the composer are windows of the account: when it leaves (a forced
    // sign-out among the rest) both go, and nothing is left on screen to send the notice.
    void theComposerGoesWithTheAccount()
    {
        QPointer<CWQConvGroupCreateDialog> picker;
        QPointer<CWQNoticeEditorWidget> editor;
        composeForAnna(&picker, &editor);
        QVERIFY(editor && editor->isVisible());
        CWQAccountWindows::retireAll();
        // Directly after the call the composer may still exist, because its deletion can be
        // deferred, but it must no longer be visible. The poll below then waits until both objects
        // are really gone.
        QVERIFY(!editor || !editor->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!picker && !editor, kWait);
    }

    // The whole road: create menu, picker, composer, the second user's answers, and what the
    // creator then reads and does on the member and answers pages.
    void aNoticeTravelsFromTheCreateMenuToTheAnswers()
    {
        BoxAnswerer boxes;
        CWQShellHooks::instance().runCreateEntry(1);
        CWQConvGroupCreateDialog* picker = CWQGroupWindows::memberPicker();
        QVERIFY(picker);
        QCOMPARE(picker->mode(), int(CWQGroupWindows::PickNotice));
        // Two receivers with different roles: the first answers further down, the second does not,
        // which later leaves one name for each list of the member page.
        choose(picker, QStringLiteral("Anna Becker"), kUserB);
        choose(picker, QStringLiteral("李娜"), kUserC);
        QTRY_VERIFY_WITH_TIMEOUT(picker->confirmButton()->isEnabled(), kWait);
        picker->confirmButton()->click();
        auto* editor = qobject_cast<CWQNoticeEditorWidget*>(picker->noticeComposer());
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(!picker->isVisible());
        QCOMPARE(editor->countLabel()->text(), QStringLiteral("Total chosen count:2"));

        // "prev" shows the same picker; confirming again keeps what was typed.
        editor->titleEdit()->setText(QStringLiteral("Team lunch 团队午餐"));
        editor->prevButton()->click();
        QVERIFY(picker->isVisible());
        QVERIFY(!editor->isVisible());
        picker->confirmButton()->click();
        // Confirming a second time must hand back the composer that was hidden, compared here by
        // its address, and not open a new one.
        QCOMPARE(picker->noticeComposer(), editor);
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("Team lunch 团队午餐"));

        editor->contentEdit()->setPlainText(QStringLiteral("Friday at noon.\nPlease answer both questions."));
        // Started before the questions are filled in, so the upload runs meanwhile. It is waited
        // for before the send button is pressed, since the checks refuse a notice whose attachment
        // is still uploading.
        editor->fileUploader()->startUpload(writeFile(QStringLiteral("menu.txt"), "noodles, rice"));
        editor->choiceButton()->click();
        auto* choice = static_cast<CWQNoticeChoiceWidget*>(editor->questionBlock(1));
        static_cast<QLineEdit*>(choice->questionEdit())->setText(QStringLiteral("Which dishes?"));
        choice->optionEdit(0)->setText(QStringLiteral("Noodles"));
        choice->optionEdit(1)->setText(QStringLiteral("Rice"));
        choice->addOptionButton()->click();
        choice->optionEdit(2)->setText(QStringLiteral("Soup"));
        choice->multiButton()->click();
        // Index 1 stands for a limit of two out of three options; the notice sent below must carry
        // that 2 as its voteLimit.
        choice->on_comBoxMulti_activated(1);
        editor->essayButton()->click();
        static_cast<CWQNoticeQuestionWidget*>(editor->questionBlock(2))
            ->lineEdit()
            ->setText(QStringLiteral("Anything else?"));
        QVERIFY(editor->realNameButton()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(
            editor->fileUploader()->uploadState(), int(CWQMicroUploaderWidget::Uploaded), kWait);
        NoticeTest::screenshot(editor, QStringLiteral("notice_composer"));

        // Another send result (another composer's) leaves this one open.
        QPointer<CWQNoticeEditorWidget> alive(editor);
        editor->sendButton()->click();
        // The bar is disabled as soon as the click returns, which keeps a second click from
        // sending the notice again while the first send is under way.
        QVERIFY(!editor->sendBar()->isEnabled());
        CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE, 0, QString(),
            { { QStringLiteral("uuid"), QStringLiteral("someone-else") } });
        // Gives a queued notification the chance to be delivered before the composer is checked.
        // Without it the check could pass only because nothing had arrived yet.
        QCoreApplication::processEvents();
        QVERIFY(alive);
        // The composer closes and deletes itself on the result that carries its own uuid. The
        // picker must then no longer refer to it.
        QTRY_VERIFY_WITH_TIMEOUT(!alive, kWait);
        QVERIFY(!picker->noticeComposer());
        QVERIFY(boxes.texts.isEmpty());
        // The result made by hand came before the composer closed on its own, so the last entry is
        // the real one.
        const NotifyLog::Entry sent = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_SEND_NOTICE).last();
        QCOMPARE(sent.code, 0);
        const QString uniId = sent.map.value(QStringLiteral("noticeUniId")).toString();
        const CWQModelNoticeEntity notice
            = sent.map.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>();
        QCOMPARE(notice.title, QStringLiteral("Team lunch 团队午餐"));
        QCOMPARE(notice.realName, 1);
        QVERIFY(!notice.resId.isEmpty());
        const QVariantList topics = sent.map.value(QStringLiteral("topicList")).toList();
        QCOMPARE(topics.size(), 2);
        const QVariantMap choiceTopic = topics.at(0).toMap();
        QCOMPARE(choiceTopic.value(QStringLiteral("voteLimit")).toInt(), 2);
        const QVariantList options = choiceTopic.value(QStringLiteral("optionList")).toList();
        QCOMPARE(options.size(), 3);
        // The answers refer to options and questions by the ids in the send result. The options
        // keep the order in which they were typed: 0 Noodles, 1 Rice, 2 Soup.
        const qint64 noodles = options.at(0).toMap().value(QStringLiteral("id")).toLongLong();
        const qint64 soup = options.at(2).toMap().value(QStringLiteral("id")).toLongLong();
        const qint64 essayId = topics.at(1).toMap().value(QStringLiteral("id")).toLongLong();

        // The second user receives it and answers both questions.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::unique_ptr<CWQModelNoticDetail>(CWQNoticeDB::getNoticeByUniId(kPlatB, uniId)), kWait);
        auto* choiceAnswer = new CWQModelNoticeTopicRecord;
        choiceAnswer->topicId = choiceTopic.value(QStringLiteral("id")).toLongLong();
        // Two options are exactly what the vote limit allows. Rice is left out so that one option
        // stays without any member.
        choiceAnswer->checkOptionIdList = { noodles, soup };
        auto* essayAnswer = new CWQModelNoticeTopicRecord;
        essayAnswer->topicId = essayId;
        // A line break and mark-up in one text: the answers page has to show both as they were
        // typed, which is checked at the end.
        essayAnswer->content = QStringLiteral("Vegetarian,\n<b>please</b>");
        const int joined = m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_JOIN_NOTICE).size();
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->joinNotice(
            kPlatB, uniId, { choiceAnswer, essayAnswer });
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_JOIN_NOTICE).size(), joined + 1, kWait);
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_JOIN_NOTICE).last().code, 0);

        // The creator sees the counts.
        const int details = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL).size();
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->queryNoticeDetail(kPlatA, uniId);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL).size(), details + 1, kWait);
        const NotifyLog::Entry detail = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL).last();
        const CWQModelNoticeEntity counted
            = detail.map.value(QStringLiteral("noticeEntity")).value<CWQModelNoticeEntity>();
        QCOMPARE(counted.receiverMemberCount, 2);
        // Answering the questions also confirms the notice, so one of the two receivers counts as
        // confirmed and the other is left for the reminder.
        QCOMPARE(counted.confirmCount, 1);
        const QVariantList countedTopics = detail.map.value(QStringLiteral("topicList")).toList();
        CWQModelNoticeTopic soupTopic;
        soupTopic.fromMap(countedTopics.at(0).toMap());
        CWQModelNoticeTopic essayTopic;
        essayTopic.fromMap(countedTopics.at(1).toMap());
        QCOMPARE(essayTopic.joinCount, 1);
        QCOMPARE(soupTopic.optionList[2]->joinCount, 1);
        QCOMPARE(soupTopic.optionList[1]->joinCount, 0);

        // The members who chose the soup, then those who have not confirmed, with the remind call.
        CWQNoticeMember members;
        members.resize(700, 500);
        members.show();
        members.showOptionMembers(counted, *soupTopic.optionList[2]);
        QCOMPARE(members.operationType(), int(CWQNoticeMember::ListOption));
        // One member chose the soup, and the page asks for a batch of just that size instead of a
        // full kBatchSize.
        QCOMPARE(members.batchSize(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(members.loadedCount(), 1, kWait);
        QVERIFY(!members.moreShown());
        QVERIFY(!members.remindBar()->isVisible());
        QCOMPARE(members.page()->bodyText().trimmed(), QStringLiteral("Anna Becker"));
        QVERIFY(members.page()->countText().startsWith(QStringLiteral("1")));
        // An option nobody chose asks nothing.
        members.showOptionMembers(counted, *soupTopic.optionList[1]);
        // The join count of this option is 0, so the page sends no query. It must still drop the
        // one member it showed for the option before, or that name would appear under the wrong
        // option.
        QVERIFY(!members.queryPending());
        QCOMPARE(members.loadedCount(), 0);

        // The remind bar depends on this switch of the account as well as on the list shown, so it
        // is set before the unconfirmed members are opened.
        CWQBuilder::instance()->setEnableRemindCall(kPlatA, 1);
        members.showNoticeMembers(counted, CWQNoticeMember::FromDetail);
        QCOMPARE(members.operationType(), int(CWQNoticeMember::ListNotConfirmed));
        // Two receivers less the one who confirmed. The page opens on the unconfirmed list by
        // itself.
        QCOMPARE(members.totalCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(members.loadedCount(), 1, kWait);
        QVERIFY(members.remindBar()->isVisible());
        QCOMPARE(members.page()->bodyText().trimmed(), QStringLiteral("李娜"));
        NoticeTest::screenshot(&members, QStringLiteral("notice_members"));
        // Asked first; Cancel sends nothing.
        boxes.answers = { 0 };
        members.remindButton()->click();
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY(members.remindButton()->isEnabled());
        members.remindButton()->click();
        // The cancelled click made one box. This click adds the question, accepted as no answer is
        // queued, and the result, so three in all.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 3, kWait);
        QCOMPARE(boxes.texts.last(), QStringLiteral("Remind Call Requset successfully"));
        QVERIFY(members.remindButton()->isEnabled());
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET).last().code, 0);
        // A server that never answers the numbers: the button comes back, saying the call failed.
        m_server->server()->setSilent(PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE, true);
        // Shortens the wait for an answer to 300 milliseconds. It stays in force for the next
        // click too, which also goes unanswered.
        members.setRemindReplyTimeout(300);
        members.remindButton()->click();
        QTRY_VERIFY(!members.remindButton()->isEnabled());
        // Again two boxes for one click, the question and the message that no answer came: 3 + 2 =
        // 5.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 5, kWait);
        QCOMPARE(boxes.texts.last(), QStringLiteral("Remind Call got no answer, please try again later."));
        QVERIFY(members.remindButton()->isEnabled());
        m_server->server()->setSilent(PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE, false);
        // The call's answer, should it come after the user was told none came, says nothing more.
        m_server->server()->setSilent(PTCL_REMIND_CALL_REQUEST, true);
        // A reminder takes two requests, first the numbers and then the call. The numbers are
        // answered again by now, so this click gets past the first step and waits in vain for the
        // second.
        members.remindButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 7, kWait);
        QCOMPARE(boxes.texts.last(), QStringLiteral("Remind Call got no answer, please try again later."));
        m_server->server()->setSilent(PTCL_REMIND_CALL_REQUEST, false);
        // The late answer, made by hand with the id of this notice. The user has already been told
        // that none came, so it must neither open another box nor disable the button.
        CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatA, WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET, 0,
            QString(), { { QStringLiteral("noticeUniId"), uniId } });
        QVERIFY(!boxes.unanswered());
        QVERIFY(members.remindButton()->isEnabled());
        QSignalSpy back(&members, &CWQNoticeMember::showNoticeDetailRequested);
        members.confirmedTab()->click();
        QCOMPARE(members.totalCount(), 1);
        // Reminding makes sense only for members who have not confirmed, so the bar disappears
        // with the change of tab although the account still allows the calls.
        QVERIFY(!members.remindBar()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(members.loadedCount(), 1, kWait);
        // Going back is only a request: the page hides itself and hands over the notice's id, and
        // showing the detail is left to the listener.
        members.on_btnBack_clicked();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().first().toString(), uniId);
        QVERIFY(!members.isShowing());

        // The answers to the essay question.
        CWQNoticeTopicView answers;
        answers.resize(700, 500);
        answers.showTopic(counted, essayTopic);
        QTRY_COMPARE_WITH_TIMEOUT(answers.shownCount(), 1, kWait);
        QVERIFY(!answers.loading());
        QVERIFY(!answers.moreShown());
        // The answer's mark-up is text on the page, its line break a break; named on a real-name notice.
        const QString shown = answers.page()->bodyText();
        QVERIFY2(shown.contains(QStringLiteral("Anna Becker")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Vegetarian,\n<b>please</b>")), qPrintable(shown));
        QCOMPARE(answers.page()->countText(), QStringLiteral("1person answer"));
        NoticeTest::screenshot(&answers, QStringLiteral("notice_answers"));
    }

private:
    // Accounts for members generated beyond the demo organisation.
    void addAnswerers(CWQLocalServerData& data)
    {
        // The server generates as many members as there are accounts added below. The two belong
        // together by their ids, so the numbers must stay equal.
        data.generatedMembers = kAnswerers;
        const QVariantList demo = data.organisation.value(QStringLiteral("members")).toList();
        // The generated members continue the numbering after the last demo member, which requires
        // that the demo list is not empty and ends with its highest id.
        const qint64 first = demo.last().toMap().value(QStringLiteral("id")).toLongLong() + 1;
        for (int i = 0; i < kAnswerers; ++i) {
            CWQLocalAccount account;
            // Three fixed digits and the member id padded with zeros to eight make a unique number
            // of eleven digits: id 12 gives 13900000012.
            account.mobile = QStringLiteral("139%1").arg(first + i, 8, 10, QLatin1Char('0'));
            account.storedPassword = account.initialPassword
                = CWQLocalCredential::storedPassword(kAnswererPassword);
            // Has to follow the server's rule for generated members, or the accounts would belong
            // to nobody in the directory. Id 12 becomes user 2000012, followed by the record
            // domain in userUniId.
            account.userId = quint64(2000000 + first + i);
            account.userUniId = QStringLiteral("%1@%2").arg(account.userId).arg(data.recordDomain);
            // Appended at the end and in order. answerOnOwnDevice() counts back from the end of
            // the list to find an account, so nothing may be added after these.
            data.accounts.append(account);
            m_answerers << account.userUniId;
        }
    }

    // The answerer signs in on a device of their own and answers the essay question; the
    // server's state code.
    int answerOnOwnDevice(int answerer, const QString& noticeUniId, qint64 topicId, const QString& text)
    {
        // A separate connection for each call, closed when the function returns, so the two users
        // of the rig stay signed in undisturbed.
        LocalTestClient device(m_server->port(), false);
        // The answerers are the last 30 accounts. With 40 accounts in all, answerer 0 is at index
        // 10 and answerer 29 at index 39, in the same order as m_answerers.
        const CWQLocalAccount& account
            = m_server->data().accounts.at(m_server->data().accounts.size() - kAnswerers + answerer);
        // -1 stands for a connection, login or request that failed, apart from the codes the
        // server itself gives.
        if (!device.connectToServer() || device.login(account.mobile, kAnswererPassword) != 0)
            return -1;
        CWQPtclJoinNotice join;
        join.noticeUniId = noticeUniId;
        auto* answer = new CWQModelNoticeTopicRecord;
        answer->topicId = topicId;
        answer->content = text;
        join.noticeTopicRecordList.append(answer);
        // The reply is read into the same packet object, so stateCode holds the server's verdict
        // once request() has succeeded.
        return device.request(join) ? join.stateCode : -1;
    }

    // Writes into the rig's state directory and returns the full path, or an empty string if the
    // file cannot be opened. An existing file of that name is overwritten, so rows may reuse a
    // name; the file is closed on return, before the upload reads it.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(m_state->filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(content);
        return file.fileName();
    }

    // A resource counts as stored if the module knows a path for it or the table has a row. The
    // negated check after the deletion therefore demands that both are gone.
    static bool storedResource(const QString& resId)
    {
        CWQModuleReqResource* module = CWQBuilder::instance()->module<CWQModuleReqResource>();
        return !module->getRealResPath(kPlatA, resId).isEmpty()
            || !CWQBuilder::instance()
                    ->querySql(kPlatA,
                        QStringLiteral("select resourceId from resource where resourceId='%1'").arg(resId))
                    .isEmpty();
    }

    // The create menu's notice entry, Anna chosen in its picker and confirmed: the picker and
    // the composer it opens.
    void composeForAnna(QPointer<CWQConvGroupCreateDialog>* picker, QPointer<CWQNoticeEditorWidget>* editor)
    {
        // The results go out through pointers because the QVERIFY macros contain a plain return
        // and need a void function. After a failure the pointers may still be null.
        CWQShellHooks::instance().runCreateEntry(1);
        *picker = CWQGroupWindows::memberPicker();
        QVERIFY(*picker);
        choose(*picker, QStringLiteral("Anna Becker"), kUserB);
        QTRY_VERIFY_WITH_TIMEOUT((*picker)->confirmButton()->isEnabled(), kWait);
        (*picker)->confirmButton()->click();
        *editor = qobject_cast<CWQNoticeEditorWidget*>((*picker)->noticeComposer());
    }

    // Finds a person by the picker's search and ticks the row.
    void choose(CWQConvGroupCreateDialog* picker, const QString& name, const QString& userUniId)
    {
        // Taken before the click, this is both the count to compare with and the row where the new
        // choice must appear.
        const int chosen = picker->chosenModel()->rowCount();
        // By the member's id too: a generated member may share the name.
        const quint64 memberId
            = quint64(m_server->server()->directory().memberByUserUniId(userUniId)->memberId);
        // The search result may arrive later, so the rows are gone through again at each poll
        // until one has both the name and the id. The row number is used at once, while the model
        // still shows this result.
        picker->onMemberSearch(name);
        int found = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int row = 0; row < picker->orgModel()->rowCount(); ++row) {
                    const QVariantMap map = picker->orgModel()->index(row, 0).data().toMap();
                    if (map.value(QStringLiteral("name")).toString() == name
                        && map.value(QStringLiteral("memberID")).toULongLong() == memberId)
                        found = row;
                }
                return found >= 0;
            }(),
            kWait);
        picker->on_tvOrganizationSelect_clicked(picker->orgModel()->index(found, 0));
        QTRY_COMPARE_WITH_TIMEOUT(picker->chosenModel()->rowCount(), chosen + 1, kWait);
        // New choices are added at the end, so the row at the old count is the one just made. Its
        // id shows that the click reached the right person and not a neighbour in the list.
        QCOMPARE(picker->chosenModel()
                     ->index(chosen, 0)
                     .data()
                     .toMap()
                     .value(QStringLiteral("userUniId"))
                     .toString(),
            userUniId);
    }

    // Filled by addAnswerers() while the server is being set up. The position in this list is also
    // the number that answerOnOwnDevice() expects, so tests take copies before they reorder it.
    QStringList m_answerers;
};

VK_TEST_MAIN(TestNoticeComposer)
#include "tst_noticecomposer_e2e.moc"
