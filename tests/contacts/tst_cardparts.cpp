// The card's parts without a server: the career and education rows and their check, the
// photo strip's window, the text limits, the invitation row's conversation and title, and
// the add-contact dialog's number rule.
#include "support/VkTest.h"

#include "contacts/CWQAddNewContactDialog.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQEditCardResumeItemWidget.h"
#include "contacts/CWQNewContactItem.h"
#include "contacts/CWQOrgCardPhotoItemDelegate.h"
#include "contacts/CWQOrgCardResumeItemWidget.h"
#include "contacts/CWQOrgCardResumeSummaryWidget.h"
#include "contacts/CWQOrgCardResumeWidget.h"
#include "contacts/CWQSendInviteDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQLabel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using Row = CWQEditCardResumeItemWidget;

namespace {
// Local midnight on the first of the month, as decimal text of milliseconds. The expected values
// therefore follow the time zone of the machine, and match only if the code under test also
// reckons in local time.
QString ms(int year, int month)
{
    return QString::number(QDateTime(QDate(year, month, 1), QTime(0, 0)).toMSecsSinceEpoch());
}

// The dates go in without quotes and so must be numeric text. A null "to" leaves "leavedDate" out
// altogether, while "0" writes it as the number 0; the tests need both forms of an open end.
QString career(const QString& name, const QString& position, const QString& from, const QString& to)
{
    QString entry = QStringLiteral("{\"orgName\":\"%1\",\"position\":\"%2\",\"entriedDate\":%3")
                        .arg(name, position, from);
    if (!to.isNull())
        entry += QStringLiteral(",\"leavedDate\":%1").arg(to);
    return entry + QLatin1Char('}');
}

// Ids count from 1, so a count of 2 gives photo1 and photo2. The text is put in unescaped and must
// hold no quotes or backslashes.
QString summaryWithPhotos(int count, const QString& text = QString())
{
    QStringList photos;
    for (int i = 0; i < count; ++i)
        photos << QStringLiteral("{\"resourceId\":\"photo%1\"}").arg(i + 1);
    return QStringLiteral("{\"cardPhotosList\":[%1],\"summary\":\"%2\"}")
        .arg(photos.join(QLatin1Char(',')), text);
}

// The stored JSON calls the id "resourceId", but the widget's list hands it back as "resId". In
// view mode the list holds only the photos in the current window, which is what lets the tests
// follow its moves.
QStringList shownPhotos(const CWQOrgCardResumeSummaryWidget& body)
{
    QStringList ids;
    for (const QVariant& photo : body.getCardPhotoList())
        ids << photo.toMap().value(QStringLiteral("resId")).toString();
    return ids;
}

// The position in the result is the position in the layout, headings and add rows included. The
// cast gives null for a widget of another type, so this fits lists filled for editing.
QList<Row*> editRows(const CWQOrgCardResumeWidget& list)
{
    QList<Row*> rows;
    for (int i = 0; i < list.rowsLayout()->count(); ++i)
        rows << qobject_cast<Row*>(list.rowsLayout()->itemAt(i)->widget());
    return rows;
}
} // namespace

// A slot ending in _data fills the table that Qt Test feeds, one row at a time, to the slot of the
// same name. Widgets are made inside each test, so no card or list carries over from one to the
// next.
class TestCardParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { CWQSettingsGlobal::instance(); }

    void timeStamps_data()
    {
        // A month below 1 or left out falls back to January, but one above 12 is an error. A
        // missing year is decided first: with month 5 and no year the result is kNoDate, not
        // kInvalidDate.
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year and month") << "2015"
                                        << "3" << ms(2015, 3);
        QTest::newRow("year alone is January") << "2015"
                                               << "" << ms(2015, 1);
        QTest::newRow("month zero is January") << "2015"
                                               << "0" << ms(2015, 1);
        QTest::newRow("negative month is January") << "2015"
                                                   << "-4" << ms(2015, 1);
        QTest::newRow("no year") << ""
                                 << "5" << Row::kNoDate;
        QTest::newRow("month 13") << "2015"
                                  << "13" << Row::kInvalidDate;
        QTest::newRow("year not a number") << "20x5"
                                           << "3" << Row::kInvalidDate;
    }

    void timeStamps()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, expected);
        QCOMPARE(Row::getTimeStamp(year, month), expected);
    }

    void typedDatesReachTheList()
    {
        CWQOrgCardResumeWidget list;
        list.setResumeData(QString(), QString(), true);
        list.onAddItem(Row::AddCareer);
        // With no stored careers, row 0 is what stands above the entries, so the added entry lands
        // at index 1.
        Row* entry = editRows(list).at(1);
        QCOMPARE(entry->rowKind(), int(Row::Career));
        // Key clicks pass through the line edit's own key handling, validators and input limits
        // included, which setText would skip.
        QTest::keyClicks(entry->yearFromEdit(), QStringLiteral("2015"));
        QTest::keyClicks(entry->monthFromEdit(), QStringLiteral("3"));
        QTest::keyClicks(entry->nameEdit(), QStringLiteral("Vokara"));
        QTest::keyClicks(entry->positionEdit(), QStringLiteral("Engineer"));
        // Nothing is committed by hand between typing and reading: the row's edits must already
        // have reached the list's data.
        const QVariantMap data = list.itemData().at(1).toMap();
        QCOMPARE(data.value(QStringLiteral("timeFrom")).toString(), ms(2015, 3));
        QCOMPARE(data.value(QStringLiteral("timeTo")).toString(), QString());
        QCOMPARE(list.checkInput(), QStringLiteral("OK"));
        QVariantList careers, education;
        list.getResumeData(careers, education);
        QCOMPARE(careers.size(), 1);
        // An end date left blank is dropped from the result instead of being written as 0 or as
        // empty text. "order" numbers the entries from 0.
        QVERIFY(!careers.first().toMap().contains(QStringLiteral("leavedDate")));
        QCOMPARE(careers.first().toMap().value(QStringLiteral("order")).toInt(), 0);
    }

    // Each case: one stored career entry; the first fault the check reports.
    void checkInput_data()
    {
        QTest::addColumn<QString>("careerJson");
        QTest::addColumn<QString>("expected");
        // In spite of its name this lies 40 days ahead. That is longer than any month, so the date
        // stays in the future even if it is cut to the first of its month. The LL matters:
        // 86400000 * 40 is 3456000000, too large for a 32-bit int.
        const QString now = QString::number(QDateTime::currentMSecsSinceEpoch() + 86400000LL * 40);
        // The next two rows pin down that a stored 0 and a missing "leavedDate" both mean the job
        // still goes on; 0 must not be read as 1970, which would put the end before the start.
        QTest::newRow("until now, stored as 0") << "[" + career("A", "B", ms(2010, 1), "0") + "]"
                                                << "OK";
        QTest::newRow("until now, no end") << "[" + career("A", "B", ms(2010, 1), QString()) + "]"
                                           << "OK";
        QTest::newRow("start after end") << "[" + career("A", "B", ms(2012, 1), ms(2011, 1)) + "]"
                                         << "Entried date is later than leaved date!";
        QTest::newRow("start in the future") << "[" + career("A", "B", now, QString()) + "]"
                                             << "Entried Date later than today!";
        // This row and the one after the next boundary step lie a month apart: December 1899 is
        // refused and January 1900 is accepted, so the limit itself is allowed.
        QTest::newRow("before 1900") << "[" + career("A", "B", ms(1899, 12), QString()) + "]"
                                     << "Entried Date earlier than 1900!";
        QTest::newRow("at 1900") << "[" + career("A", "B", ms(1900, 1), QString()) + "]"
                                 << "OK";
        QTest::newRow("no position") << "[" + career("A", "", ms(2010, 1), QString()) + "]"
                                     << "Please fullfill the required info.";
        // Both entries are faulty in different ways: the first has no name, the second starts
        // after it ends. The expected message belongs to the first, so the check must report in
        // list order.
        QTest::newRow("first fault of the first entry") << "[" + career("", "B", ms(2010, 1), QString()) + ","
                + career("A", "B", ms(2012, 1), ms(2011, 1)) + "]"
                                                        << "Please fullfill the required info.";
    }

    void checkInput()
    {
        QFETCH(QString, careerJson);
        QFETCH(QString, expected);
        CWQOrgCardResumeWidget list;
        // setResumeData returns the height the list needs: 110 for an entry and 140 for the rest,
        // scaled and then cut to int. At scale 1 one career gives 250 and two give 360.
        QCOMPARE(list.setResumeData(careerJson, QStringLiteral("[]"), true),
            int((QJsonDocument::fromJson(careerJson.toUtf8()).array().size() * 110 + 140) * g_uiScale));
        QCOMPARE(list.checkInput(), expected);
    }

    void anInvalidTypedMonthIsRefused()
    {
        CWQOrgCardResumeWidget list;
        list.setResumeData("[" + career("A", "B", ms(2010, 1), QString()) + "]", QString(), true);
        Row* entry = editRows(list).at(1);
        // setText is not held back by a validator, so 14 gets into the box whatever typing would
        // allow. The check has to catch it by itself.
        entry->monthFromEdit()->setText(QStringLiteral("14"));
        QCOMPARE(list.checkInput(), QStringLiteral("Please enter a valid year and month!"));
        entry->monthFromEdit()->setText(QStringLiteral("12"));
        // The check reads the boxes afresh on each call, so an earlier refusal does not stick. 12
        // is the highest month allowed.
        QCOMPARE(list.checkInput(), QStringLiteral("OK"));
    }

    void editRowsStayAlignedWithTheirData()
    {
        CWQOrgCardResumeWidget list;
        const QString careers = "[" + career("First", "P1", ms(2001, 1), ms(2002, 1)) + ","
            + career("Second", "P2", ms(2003, 1), QString()) + "]";
        const QString schools
            = QStringLiteral("[{\"eduName\":\"School\",\"position\":\"C1\",\"entriedDate\":%1}]")
                  .arg(ms(1995, 9));
        // Two careers and one school make three entries, 3 * 110 + 140 = 470 at scale 1.
        QCOMPARE(list.setResumeData(careers, schools, true), int((3 * 110 + 140) * g_uiScale));
        QList<int> kinds;
        for (Row* row : editRows(list))
            kinds << row->rowKind();
        // The order from the top is a career heading (1), two careers (3), the add-career row (5),
        // an education heading (0), one school (2) and the add-education row (4). The extra
        // parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(kinds, (QList<int> { 1, 3, 3, 5, 0, 2, 4 }));
        // Removing the first career shifts the rows below it up by one; the two additions then go
        // in just above their own add rows. Seven rows become 7 - 1 + 2 = 8.
        list.onRemoveItem(Row::Career, editRows(list).at(1));
        list.onAddItem(Row::AddCareer);
        list.onAddItem(Row::AddEducation);
        // Index i of the data describes row i of the layout. If an insert or removal touched only
        // one of them, an edit would end up in the wrong entry.
        QCOMPARE(list.itemData().size(), list.rowsLayout()->count());
        // "Second" at index 1 shows that the data lost the same entry as the layout. The size
        // check alone would pass even if the wrong one had gone.
        QCOMPARE(
            list.itemData().at(1).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Second"));
        QCOMPARE(list.itemData().at(2).toMap().value(QStringLiteral("type")).toInt(), int(Row::Career));
        QCOMPARE(list.itemData().at(3).toMap().value(QStringLiteral("type")).toInt(), int(Row::AddCareer));
        QCOMPARE(list.itemData().at(6).toMap().value(QStringLiteral("type")).toInt(), int(Row::Education));
        QCOMPARE(list.itemData().at(7).toMap().value(QStringLiteral("type")).toInt(), int(Row::AddEducation));
    }

    void viewRows()
    {
        CWQOrgCardResumeWidget list;
        // With nothing to show, the view still takes a height of 60 before scaling. One career
        // takes 40 + 80, and the empty education part adds nothing.
        QCOMPARE(list.setResumeData(QString(), QStringLiteral("[]"), false), scaledPixels(60));
        const QString careers = "[" + career("Vokara", "Lead", ms(2010, 3), "0") + "]";
        QCOMPARE(list.setResumeData(careers, QString(), false), int((40 + 80) * g_uiScale));
        auto* row = qobject_cast<CWQOrgCardResumeItemWidget*>(list.rowsLayout()->itemAt(1)->widget());
        QVERIFY(row);
        QCOMPARE(row->nameText(), QStringLiteral("Vokara"));
        // The month is padded to two digits, and the stored end of 0 is shown as "Now".
        QCOMPARE(row->timeText(), QStringLiteral("2010.03 - Now"));
    }

    void photoWindowMovesOneStep()
    {
        CWQOrgCardResumeSummaryWidget body;
        CWQModelCard card;
        card.summary = summaryWithPhotos(7);
        body.setCardInfo(&card, false);
        // isHidden() is used because the widget is not on screen: isVisible() is false for a child
        // until its parents are shown, while isHidden() tells whether the child itself was hidden.
        QVERIFY(!body.prevButton()->isHidden());
        // Right after filling only "next" can move the window.
        QVERIFY(!body.prevButton()->isEnabled());
        QVERIFY(body.nextButton()->isEnabled());
        // The slot is called directly, so the disabled button does not block it. It must keep the
        // window in range itself, and photo1 stays first.
        body.on_btnPrevPhoto_clicked();
        QCOMPARE(shownPhotos(body).first(), QStringLiteral("photo1"));
        // Seven photos in a window of six leave just one step: photo1 drops out, photo7 comes in,
        // and "next" has nowhere further to go.
        body.on_btnNextPhoto_clicked();
        QCOMPARE(
            shownPhotos(body), (QStringList { "photo2", "photo3", "photo4", "photo5", "photo6", "photo7" }));
        QVERIFY(!body.nextButton()->isEnabled());
        QVERIFY(body.prevButton()->isEnabled());
        body.on_btnPrevPhoto_clicked();
        QCOMPARE(shownPhotos(body).first(), QStringLiteral("photo1"));
        QVERIFY(!body.prevButton()->isEnabled());
    }

    void photoStripRows_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("arrows");
        QTest::addColumn<int>("stripHeight");
        // In edit mode an add cell follows the photos until there are eight of them, so seven
        // photos and eight photos both fill eight cells. The strip then grows to two lines, 2 * 56
        // = 112, and shows no arrows even with more than six photos.
        QTest::newRow("view, six") << 6 << false << 6 << false << 56;
        QTest::newRow("view, none") << 0 << false << 0 << false << 56;
        QTest::newRow("edit, none: the add cell") << 0 << true << 1 << false << 56;
        QTest::newRow("edit, seven and the add cell") << 7 << true << 8 << false << 112;
        QTest::newRow("edit, eight: no add cell") << 8 << true << 8 << false << 112;
    }

    void photoStripRows()
    {
        QFETCH(int, photos);
        QFETCH(bool, edit);
        QFETCH(int, rows);
        QFETCH(bool, arrows);
        QFETCH(int, stripHeight);
        CWQOrgCardResumeSummaryWidget body;
        CWQModelCard card;
        // No photos means a card whose summary is empty text, not JSON with an empty photo list.
        card.summary = photos ? summaryWithPhotos(photos) : QString();
        body.setCardInfo(&card, edit);
        QCOMPARE(body.photoModel()->rowCount(), rows);
        QCOMPARE(!body.prevButton()->isHidden(), arrows);
        QCOMPARE(body.photoView()->height(), scaledPixels(stripHeight));
        // The photo list counts photos only: with none stored in edit mode the model has one row,
        // the add cell, yet this list is empty.
        QCOMPARE(body.getCardPhotoList().size(), photos);
        if (!edit && photos == 0)
            QCOMPARE(body.summaryLabel()->fullText(), QStringLiteral("No Summary"));
    }

    void signatureKeepsTheFirstCharacters()
    {
        CWQOrgCardResumeSummaryWidget body;
        CWQModelCard card;
        // 135 characters leave room for five more under the limit of 140. The ten inserted at
        // position 10 are therefore cut to "01234".
        card.sign = QString(135, QLatin1Char('s'));
        body.setCardInfo(&card, true);
        QTextEdit* sign = body.signEdit();
        QTextCursor cursor = sign->textCursor();
        cursor.setPosition(10);
        sign->setTextCursor(cursor);
        sign->insertPlainText(QStringLiteral("0123456789"));
        QCOMPARE(sign->toPlainText().size(), CWQOrgCardResumeSummaryWidget::kSignLimit);
        // The overflow is taken from the new text, not from the end of the old: after "01234" the
        // original "s" run goes on unbroken.
        QCOMPARE(sign->toPlainText().mid(10, 6), QStringLiteral("01234s"));
        // The caret ends right behind the part that was kept, 10 + 5 = 15, and does not jump to
        // the start or end of the text.
        QCOMPARE(sign->textCursor().position(), 15);
        // A stored signature over the limit is cut when it is put into the editor.
        card.sign = QString(150, QLatin1Char('x'));
        CWQOrgCardResumeSummaryWidget second;
        second.setCardInfo(&card, true);
        QCOMPARE(second.getSign(), QString(140, QLatin1Char('x')));
    }

    void conversationKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        // The stored text is JSON, so a comma, bracket or escaped quote inside a message must not
        // split it. This row holds two messages, not three.
        QTest::newRow("texts with commas, brackets and quotes")
            << "[\"hi, it is me\",\"see [this] \\\"now\\\"\"]"
            << QStringList { "hi, it is me", "see [this] \"now\"" };
        // Entries may also be objects; then only the "message" value counts and the sender is left
        // out.
        QTest::newRow("message objects")
            << "[{\"from\":\"a\",\"message\":\"a, b\"}]" << QStringList { "a, b" };
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("empty list") << "[]" << QStringList();
    }

    void conversationKeepsWhatWasTyped()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        QCOMPARE(CWQNewContactItem::conversationMessages(stored), messages);
        CWQModelContactInvitation invitation;
        // Direction 2 reads the inviter's name and the invitee's copy of the conversation. The
        // row's text must come from that copy, as the other one is left empty here.
        invitation.direction = 2;
        invitation.inviterName = QStringLiteral("Bob");
        invitation.conversationForInvitee = stored;
        CWQNewContactItem row;
        QVERIFY(row.setInvitation(&invitation));
        // The result tells whether the view was already up to date: false on the first call, even
        // for an empty conversation, and true once nothing has changed since.
        QVERIFY(!row.refreshConversation());
        QCOMPARE(row.textView()->toPlainText(), messages.join(QLatin1Char('\n')));
        QVERIFY(row.refreshConversation());
    }

    void invitationRowRendersAChangeOfTheSameLength()
    {
        CWQModelContactInvitation invitation;
        invitation.direction = 1;
        invitation.inviteeName = QStringLiteral("<b>Eve</b>Longname");
        invitation.conversationForInviter = QStringLiteral("[\"abc\"]");
        CWQNewContactItem row;
        row.setInvitation(&invitation);
        row.refreshConversation();
        // The record is changed after setInvitation and the row sees it, so the row reads through
        // the pointer it was given and the record has to outlive it. "xyz" is as long as "abc", so
        // comparing lengths would miss the change.
        invitation.conversationForInviter = QStringLiteral("[\"xyz\"]");
        QVERIFY(!row.refreshConversation());
        QCOMPARE(row.textView()->toPlainText(), QStringLiteral("xyz"));
        // The name is shown as text, cut to six characters, never as mark-up.
        QVERIFY(row.titleLabel()->text().contains(QStringLiteral("&lt;b&gt;Eve")));
        QVERIFY(!row.titleLabel()->text().contains(QStringLiteral("<b>")));
        // Direction 1 is the sender's side: the invitation can be sent again and is waiting for an
        // answer, but there is nothing to reply to.
        QVERIFY(!row.addAgainButton()->isHidden());
        QVERIFY(row.replyButton()->isHidden());
        QCOMPARE(row.verifyLabel()->text(), QStringLiteral("Wait for verify..."));
    }

    // Which contact details a member's "visibleFlag" hides; a hidden field reads "No authorization.".
    void memberDetails_data()
    {
        QTest::addColumn<int>("visibleFlag");
        QTest::addColumn<QStringList>("fields");
        const QString no = QStringLiteral("No authorization.");
        // The expected fields are mobile, telephone and e-mail, in that order. The member has no
        // telephone, so "-" marks an empty value, as distinct from one that is withheld.
        QTest::newRow("0 shows all") << 0 << QStringList { "13900139000", "-", "anna@local.vokara" };
        QTest::newRow("5 hides all") << 5 << QStringList { no, no, no };
        QTest::newRow("-1 hides all") << -1 << QStringList { no, no, no };
        QTest::newRow("1000 the mobile") << 1000 << QStringList { no, "-", "anna@local.vokara" };
        QTest::newRow("2000 the telephone") << 2000 << QStringList { "13900139000", no, "anna@local.vokara" };
        QTest::newRow("4000 nothing") << 4000 << QStringList { "13900139000", "-", "anna@local.vokara" };
        QTest::newRow("8000 the e-mail") << 8000 << QStringList { "13900139000", "-", no };
        // The thousands add up: 9000 is 1000 + 8000, and 11000 is 1000 + 2000 + 8000, which hides
        // all three fields.
        QTest::newRow("9000 mobile and e-mail") << 9000 << QStringList { no, "-", no };
        QTest::newRow("11000 all three") << 11000 << QStringList { no, no, no };
    }

    void memberDetails()
    {
        QFETCH(int, visibleFlag);
        QFETCH(QStringList, fields);
        CKLModelOrgMember member;
        member.userUniId = QStringLiteral("10002@local.vokara");
        member.name = QStringLiteral("Anna");
        member.company = QStringLiteral("Vokara Local");
        member.branchPath = QStringLiteral("Vokara Local-R&D");
        member.mobile = QStringLiteral("13900139000");
        member.email = QStringLiteral("anna@local.vokara");
        member.visibleFlag = visibleFlag;
        CWQContactDetailInfoViewEx card;
        card.setEmbeddedMode(false);
        // A flag that hides all the contact details still lets the card open; only the fields are
        // withheld.
        QVERIFY(card.showCard(&member, CWQContactDetailInfoViewEx::OrgMember));
        QCOMPARE((QStringList { card.mobileField()->toPlainText(), card.telephoneField()->toPlainText(),
                     card.emailField()->toPlainText() }),
            fields);
        // The department label leaves out the organisation name in front: "Vokara Local-R&D"
        // becomes "R&D".
        QCOMPARE(card.branchLabel()->text(), QStringLiteral("R&D"));
        // A name is text to select, never a link to follow.
        QCOMPARE(card.nameLabel()->textFormat(), Qt::PlainText);
        // Links by mouse and links by keyboard are separate flags, so both have to be off.
        QVERIFY(!(card.nameLabel()->textInteractionFlags() & Qt::LinksAccessibleByMouse));
        QVERIFY(!(card.nameLabel()->textInteractionFlags() & Qt::LinksAccessibleByKeyboard));
    }

    // A member's name, organisation, department and position from the server show on the card
    // in their display form: markup as typed, no invisible character reorders them.
    void memberTextsShowInTheirDisplayForm()
    {
        CKLModelOrgMember member;
        member.userUniId = QStringLiteral("10002@local.vokara");
        // U+202E turns the text after it right to left. It must be dropped while the tags stay as
        // typed letters.
        member.name = QString::fromUtf8("<b>Anna</b>\u202eann");
        member.company = QString::fromUtf8("Vokara\u200b Local");
        // The zero-width space is in both the company and the path, and the organisation part
        // still has to be taken off. The isolate marks around "&" go too, leaving "R&D".
        member.branchPath = QString::fromUtf8("Vokara\u200b Local-R\u2067&\u2069D");
        member.position = QString::fromUtf8("<i>Boss</i>\u200f");
        CWQContactDetailInfoViewEx card;
        card.setEmbeddedMode(false);
        QVERIFY(card.showCard(&member, CWQContactDetailInfoViewEx::OrgMember));
        QCOMPARE(card.nameLabel()->text(), QStringLiteral("<b>Anna</b>ann"));
        QCOMPARE(card.orgLabel()->text(), QStringLiteral("Vokara Local"));
        QCOMPARE(card.branchLabel()->text(), QStringLiteral("R&D"));
        QCOMPARE(card.positionLabel()->text(), QStringLiteral("<i>Boss</i>"));
        // Plain text format is what keeps the tags literal; with automatic detection a QLabel
        // could render "<b>" as bold.
        for (const QLabel* label :
            { card.nameLabel(), card.orgLabel(), card.branchLabel(), card.positionLabel() })
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void hiddenMembersNeedATrustedOpener()
    {
        CKLModelOrgMember member;
        member.userUniId = QStringLiteral("10003@local.vokara");
        member.name = QStringLiteral("Hidden");
        // This flag refuses the whole card, unlike the values that only hide single fields.
        member.visibleFlag = 2;
        CWQContactDetailInfoViewEx card;
        QVERIFY(!card.showCard(&member, CWQContactDetailInfoViewEx::OrgMember));
        QVERIFY(card.userUniId().isEmpty());
        // After someone shown, a refused member leaves nothing of them on the card.
        CKLModelOrgMember shown;
        shown.userUniId = QStringLiteral("10002@local.vokara");
        shown.name = QStringLiteral("Anna");
        shown.company = QStringLiteral("Vokara Local");
        shown.mobile = QStringLiteral("13900139000");
        shown.registered = 1;
        QVERIFY(card.showCard(&shown, CWQContactDetailInfoViewEx::OrgMember));
        // The add button has to be up for the first member, or finding it hidden after the refusal
        // would prove nothing.
        QVERIFY(!card.addButton()->isHidden());
        QVERIFY(!card.showCard(&member, CWQContactDetailInfoViewEx::OrgMember));
        QVERIFY(card.showsNobody());
        QVERIFY(card.userUniId().isEmpty());
        // The refusal takes the place of the name, and the mobile number falls back to "-", so
        // neither Anna's details nor the hidden member's name stay readable.
        QCOMPARE(card.nameLabel()->text(), QStringLiteral("No authorization."));
        QVERIFY(card.orgLabel()->text().isEmpty());
        QCOMPARE(card.mobileField()->toPlainText(), QStringLiteral("-"));
        QVERIFY(card.addButton()->isHidden());
        QVERIFY(card.sendButton()->isHidden());
        // A null member is answered with false, like a refused one.
        QVERIFY(!card.showCard(nullptr, CWQContactDetailInfoViewEx::OrgMember));
    }

    void mobileNumbers_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("accepted");
        // The rule is exactly 11 digits with a leading 1. The rows miss it by one digit either
        // way, by the first digit, and by having no text at all.
        QTest::newRow("11 digits") << "13900139000" << true;
        QTest::newRow("10 digits") << "1390013900" << false;
        QTest::newRow("12 digits") << "139001390001" << false;
        QTest::newRow("not starting with 1") << "23900139000" << false;
        QTest::newRow("empty") << "" << false;
    }

    void mobileNumbers()
    {
        QFETCH(QString, phone);
        QFETCH(bool, accepted);
        QCOMPARE(CWQAddNewContactDialog::isMobile(phone), accepted);
    }

    void phoneFieldTakesDigitsOnly()
    {
        CWQAddNewContactDialog dialog;
        QTest::keyClicks(dialog.phoneEdit(), QStringLiteral("+86 139-0013a9000"));
        // The plus sign, space, dash and letter are dropped as they are typed. That leaves 13
        // digits, 8613900139000, of which the first 11 fit.
        QCOMPARE(dialog.phoneEdit()->text(), QStringLiteral("86139001390"));
        QTest::keyClicks(dialog.nameEdit(), QString(60, QLatin1Char('n')));
        QCOMPARE(dialog.nameEdit()->text().size(), 50);
    }

    // The invitation-sent notice is its panel to its edges at every UI scale: no row or column
    // of the window's own grey shows around the picture.
    void invitationSentPanelFillsTheWindow_data()
    {
        QTest::addColumn<double>("scale");
        // 1.25 is the scale that can turn whole sizes into fractions, where rounding could leave a
        // gap at an edge.
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("2") << 2.0;
    }
    void invitationSentPanelFillsTheWindow()
    {
        QFETCH(double, scale);
        const double before = g_uiScale;
        g_uiScale = scale;
        CWQSendInviteDialog notice;
        // The scale is global, so it is put back before the first check: a failed check returns
        // from the test at once and would leave the wrong scale to later tests. The dialog must
        // therefore take its size while it is being constructed.
        g_uiScale = before;
        // grab() draws the widget into a pixmap without showing it on screen.
        const QImage shot = notice.grab().toImage();
        const QColor panel = shot.pixelColor(shot.width() / 2, shot.height() / 2 + 1);
        const int right = shot.width() - 1;
        const int bottom = shot.height() - 1;
        // The four corners and the middle of the top and bottom edges are compared with a point
        // near the centre. A strip of background along any side would take in at least two
        // corners.
        for (const QPoint& at : { QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                 QPoint(right / 2, bottom), QPoint(right / 2, 0) })
            QVERIFY2(qAbs(shot.pixelColor(at).lightness() - panel.lightness()) <= 4
                    && qAbs(shot.pixelColor(at).blue() - panel.blue()) <= 4,
                qPrintable(QStringLiteral("%1,%2 is %3, the panel %4")
                               .arg(at.x())
                               .arg(at.y())
                               .arg(shot.pixelColor(at).name(), panel.name())));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for the Q_OBJECT code to be built.
VK_TEST_MAIN(TestCardParts)
#include "tst_cardparts.moc"
