// The small widgets of the groups: the page header and its toggle, the member grid's cells
// and height, the conference rows' states, and the conference window's counters, which
// follow the rows whatever order or repetition the member events come in; what members
// wrote shown as text; the activity list's type badges.
#include "GroupsTestSupport.h"

#include "../store/StoreTestDb.h"

#include "chat/CWQGongHaoButton.h"
#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConManagerItemWidget.h"
#include "groups/CWQGridMemberItemDelegate.h"
#include "groups/CWQGroupChatTopInfo.h"
#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupManagementDialog.h"
#include "groups/CWQGroupMediaPager.h"
#include "groups/CWQGroupNoticeDialog.h"
#include "groups/CWQMemberGridWidget.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentFileWidget.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelAudioCon.h"
#include "records/CWQModelUserMessage.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQNoticeTypeWidget.h"
#include "shell/widgets/CWQTableModel.h"
#include "store/CKLConvGroupDB.h"
#include "support/LabelChecks.h"
#include "support/VkTest.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

using GroupsTest::ScriptedServices;

namespace {

// Exercises the group, conference and chat menu widgets directly and checks their texts, geometry
// and signals. Input comes as setter calls, simulated mouse events, or notifications sent through
// the shared CWQNotifyCenter, which the open dialogs and windows pick up. Scripted services are
// installed once before the first test and removed after the last, so the message boxes and
// answers they hold carry over from test to test and are reset where they matter. The two helpers
// here build a conference member with predictable fields and post a member event; the conference
// tests are built on them.
CWQModelAudioConMember* conMember(qint64 id, int status, int moderator, int muteStatus = 0)
{
    auto* member = new CWQModelAudioConMember;
    member->id = id;
    member->status = status;
    member->moderator = moderator;
    member->muteStatus = muteStatus;
    member->name = QStringLiteral("M%1").arg(id);
    member->userUniId = QStringLiteral("%1@local.vokara").arg(id);
    member->phoneNumber = QStringLiteral("1380000%1").arg(id, 4, 10, QLatin1Char('0'));
    return member;
}

// Sends one member event the way the conference window receives it. The phone number is left
// empty, so a row can be matched only by conId and memberId. Callers check the counters on the
// next line without waiting, which relies on the event being handled before this returns.
void memberEvent(qint64 conId, qint64 memberId, const QString& event)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(1, WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_MEMBER_EVENT, 0,
        QString(),
        { { QStringLiteral("conId"), conId }, { QStringLiteral("memberId"), memberId },
            { QStringLiteral("event"), event }, { QStringLiteral("phoneNumber"), QString() } });
}

} // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data is not a test itself: it fills the table
// from which the slot of the same name, without the suffix, is run once per row.
class TestGroupWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registration comes before any test posts a notification or opens a widget that listens
        // for one.
        CWQNotifyCenter::registerMetaTypes();
        CWQGroupServices::install(&m_services);
    }

    // The installed pointer refers to a member of this object, so it is withdrawn before the
    // object goes away.
    void cleanupTestCase() { CWQGroupServices::install(nullptr); }

    // A click needs both halves inside the header. The widget is 300 wide, so x = 500 is a release
    // outside it; that pair must emit nothing, and it must also clear the remembered press, or the
    // lone release that follows would count as the end of a click.
    void headerShowsCountAndTogglesOnlyOnAWholeClick()
    {
        CWQGroupChatTopInfo header;
        header.resize(300, 40);
        header.show();
        header.setGroupInfo(QStringLiteral("R&D"), 12);
        QCOMPARE(header.countLabel()->text(), QStringLiteral("(12person)"));
        QSignalSpy clicks(&header, &CWQGroupChatTopInfo::clicked);
        const QPoint inside(5, 5);
        const QPoint outside(500, 5);
        QTest::mousePress(&header, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(&header, Qt::LeftButton, {}, outside);
        QTest::mouseRelease(&header, Qt::LeftButton, {}, inside); // no press before it
        QCOMPARE(clicks.count(), 0);
        QTest::mousePress(&header, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(&header, Qt::LeftButton, {}, inside);
        QCOMPARE(clicks.count(), 1);
        // The signal carries the new state: the header starts unchecked, so the first click
        // reports true.
        QCOMPARE(clicks.at(0).at(0).toBool(), true);
        QVERIFY(header.toggleButton()->isChecked());
        // Resetting unchecks the header and its button together but emits nothing, so the count
        // below stays at 1. Code that resets the toggle from a clicked handler would otherwise be
        // called back.
        header.resetToggle();
        QVERIFY(!header.isChecked());
        QVERIFY(!header.toggleButton()->isChecked());
        QCOMPARE(clicks.count(), 1);
    }

    // The company is cut off only as a leading part of the path, together with the slash after it:
    // "Acme/Sales/East" with "Acme" gives "Sales/East". A path equal to the company leaves
    // nothing, and an empty or different company leaves the path whole.
    void gridCellTexts_data()
    {
        QTest::addColumn<QString>("branchPath");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("shown");
        QTest::newRow("company prefix") << "Acme/Sales/East"
                                        << "Acme"
                                        << "Sales/East";
        QTest::newRow("path is the company") << "Acme/Sales/East"
                                             << "Acme/Sales/East"
                                             << "";
        QTest::newRow("no company") << "Acme/Sales/East"
                                    << ""
                                    << "Acme/Sales/East";
        QTest::newRow("other company") << "Beta/Sales"
                                       << "Acme"
                                       << "Beta/Sales";
    }

    void gridCellTexts()
    {
        QFETCH(QString, branchPath);
        QFETCH(QString, company);
        QFETCH(QString, shown);
        QCOMPARE(CWQGridItemWidget::departmentOf(branchPath, company), shown);
    }

    // The mark is chosen from two numbers, and the first is looked at before the second: with 0
    // first the mark is 1 even though the second is 2. Only when the first is 1 does the second
    // decide, 2 giving mark 2 and 0 giving none.
    void gridCellMarks()
    {
        QCOMPARE(CWQGridItemWidget::statusMarkOf(0, 2), 1); // unregistered wins over invited
        QCOMPARE(CWQGridItemWidget::statusMarkOf(1, 2), 2);
        QCOMPARE(CWQGridItemWidget::statusMarkOf(1, 0), 0);
    }

    // Both entries carry the add mark and the same name, so the row number is the only thing that
    // can tell them apart. Row 0 must become the add cell and row 1 an ordinary member cell, which
    // keeps a member whose picture id happens to equal the mark from turning into a second add
    // button.
    void onlyTheFirstRowBecomesTheAddCell()
    {
        QListView view;
        auto* model = new CWQTableModel(&view);
        view.setModel(model);
        CWQGridMemberItemDelegate delegate(&view);
        for (int i = 0; i < 2; ++i) {
            auto* entry = new CKLModelConvGroupMember;
            entry->photoResId = QString::fromLatin1(kAddMemberMark);
            entry->name = QStringLiteral("x");
            // The model stores the entry as a bare integer, which keeps no type. The pointer is
            // converted to its CWQModelRoot base first, because a base's address may differ from
            // that of the whole object; the insertions in the other tests take the same form.
            model->insertItem(i, quint64(static_cast<CWQModelRoot*>(entry)));
        }
        // The cells are owned here and declared after the view and the delegate, so they are
        // destroyed before either of them.
        std::unique_ptr<QWidget> first(delegate.createItemWidget(model->index(0, 0)));
        std::unique_ptr<QWidget> second(delegate.createItemWidget(model->index(1, 0)));
        QVERIFY(qobject_cast<CWQGridItemAddWidget*>(first.get()));
        QVERIFY(qobject_cast<CWQGridItemWidget*>(second.get()));
        // The whole add cell adds, its words as much as its picture.
        QSignalSpy adds(&delegate, &CWQGridMemberItemDelegate::addMemberClicked);
        // No view lays this cell out, so it is given the delegate's own size. The simulated clicks
        // land on the middle of a child widget, which needs real geometry.
        first->resize(delegate.sizeHint(QStyleOptionViewItem(), model->index(0, 0)));
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        auto* words = first->findChild<QLabel*>();
        QVERIFY(words);
        QTest::mouseClick(words, Qt::LeftButton);
        QCOMPARE(adds.count(), 1);
        QTest::mouseClick(first->findChild<QPushButton*>(), Qt::LeftButton);
        QCOMPARE(adds.count(), 2);
        QSignalSpy hover(&delegate, &CWQGridMemberItemDelegate::setHoverRow);
        CWQGridItemWidget orphan; // no index
        orphan.onBtnHeadImgMouseLeave();
        QCOMPARE(hover.count(), 0); // not connected to this delegate
        // The first leave above went only to the delegate's spy. With a spy on the cell itself the
        // signal is seen to be sent, carrying -1 as the row because the cell has no index.
        QSignalSpy leave(&orphan, &CWQGridItemWidget::setHoverRow);
        orphan.onBtnHeadImgMouseLeave();
        QCOMPARE(leave.at(0).at(0).toInt(), -1);
    }

    // A member's name and department are shown as the member wrote them, mark-up and all.
    void gridCellShowsNamesAsText()
    {
        QListView view;
        auto* model = new CWQTableModel(&view);
        view.setModel(model);
        auto* entry = new CKLModelConvGroupMember;
        entry->name = VkTest::kMarkupName;
        // The company prefix is cut from the path, so what remains for the path label is exactly
        // the mark-up string, and both labels can be compared with the same value.
        entry->branchPath = QStringLiteral("Acme/") + VkTest::kMarkupName;
        entry->company = QStringLiteral("Acme");
        model->insertItem(0, quint64(static_cast<CWQModelRoot*>(entry)));
        CWQGridItemWidget cell;
        cell.setIndex(model->index(0, 0));
        cell.show();
        // Grabbing renders the cell, so layout and painting have happened before the labels are
        // examined.
        cell.grab();
        for (CWQLabel* label : { cell.nameLabel(), cell.pathLabel() }) {
            // Two separate checks: fullText() must still be the unaltered string, and the label
            // must also display it as plain characters. Escaping the name before setting it would
            // pass the second and fail the first.
            QCOMPARE(label->fullText(), VkTest::kMarkupName);
            QVERIFY(VkTest::showsLiterally(label));
        }
    }

    // The group's name, its creator and its introduction, as its members wrote them.
    void settingsShowTheGroupsTextsAsText()
    {
        StoreTestDb store(m_services.platId);
        QVERIFY(store.ok());
        // The dialog is given nothing but the dialog id, so the order matters: open the store,
        // make sure the table exists, save the group, and only then build the dialog that shows
        // it.
        CKLConvGroupDB().checkTable(m_services.platId);
        CKLModelConvGroup group;
        group.dialogId = QStringLiteral("Qun-5@local.vokara");
        group.name = VkTest::kMarkupName;
        group.creatorName = VkTest::kMarkupName;
        group.introduction = VkTest::kMarkupName;
        group.creatorUniId = QStringLiteral("20002@local.vokara");
        CKLConvGroupDB::addConvGroup(m_services.platId, &group);
        CWQGroupManagementDialog dialog(group.dialogId);
        dialog.show();
        dialog.grab();
        for (CWQLabel* label : { dialog.nameLabel(), dialog.creatorLabel(), dialog.introLabel() }) {
            QCOMPARE(label->fullText(), VkTest::kMarkupName);
            // The loop covers three labels, so the object name is added to tell which of them
            // failed.
            QVERIFY2(VkTest::showsLiterally(label), qPrintable(label->objectName()));
        }
    }

    // A group without a picture of its own shows the default head of its kind, not nothing.
    void settingsShowTheDefaultHeadOfTheKind_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("picture");
        QTest::newRow("group") << 0 << QStringLiteral(":/images/chat_group_setting.png");
        QTest::newRow("multi-send") << 1 << QStringLiteral(":/images/chat_qunfa_setting.png");
    }
    void settingsShowTheDefaultHeadOfTheKind()
    {
        // The group is saved with no picture id, and only its mode differs between the two data
        // rows: 0 expects the ordinary group head and 1 the multi-send one.
        QFETCH(int, mode);
        QFETCH(QString, picture);
        StoreTestDb store(m_services.platId);
        QVERIFY(store.ok());
        CKLConvGroupDB().checkTable(m_services.platId);
        CKLModelConvGroup group;
        group.dialogId = QStringLiteral("Qun-6@local.vokara");
        group.name = QStringLiteral("No picture");
        group.mode = mode;
        group.creatorUniId = QStringLiteral("20002@local.vokara");
        CKLConvGroupDB::addConvGroup(m_services.platId, &group);
        CWQGroupManagementDialog dialog(group.dialogId);
        dialog.show();
        QCOMPARE(dialog.headButton()->m_defaultPicture, picture);
        const QImage drawn(picture);
        // A picture that failed to load would be a null image with no pixels to compare, so this
        // is ruled out before the colours are read.
        QVERIFY(!drawn.isNull());
        // The head paints the picture's middle, not the dialog's ground.
        const QImage shown = dialog.headButton()->grab().toImage();
        // The middle is taken as half of each image's own size, so the comparison holds even when
        // the button paints the picture at another scale.
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        const QColor expected = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        const int off = qAbs(middle.red() - expected.red()) + qAbs(middle.green() - expected.green())
            + qAbs(middle.blue() - expected.blue());
        // The differences of the three colour channels are added up, which leaves some room for
        // scaling: 7 off in each channel gives 21 and passes, 8 off in each gives 24 and fails.
        QVERIFY2(off < 24, qPrintable(middle.name() + QLatin1Char(' ') + expected.name()));
    }

    // Each activity row carries the type badge of its category, location reports named so.
    void activitiesCarryTheirTypeBadge()
    {
        CWQGroupNoticeDialog dialog(QStringLiteral("Qun-5@local.vokara"));
        dialog.show();
        QVariantList activities;
        // The rows are expected in the order posted here, so 9 stands in row 4 and 7 in row 5.
        // Category 9 is the location report, and 7 stands for a category that has no badge text.
        for (int category : { 1, 2, 3, 4, 9, 7 })
            activities.append(QVariantMap { { QStringLiteral("id"), 100 + category },
                { QStringLiteral("category"), category },
                { QStringLiteral("content"), QStringLiteral("c") } });
        CWQNotifyCenter::instance()->wqNotifyRefresh(m_services.platId,
            WQNR::NOTIFY_REFRESH_ACTIVITY_QUERYNEW, 0, QString(),
            { { QStringLiteral("dialogId"), QStringLiteral("Qun-5@local.vokara") },
                { QStringLiteral("result"), activities } });
        // The rows may appear only after the event loop has run, so the count is polled. The 60000
        // ms are an upper limit; the test goes on as soon as all six rows are there.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.model()->rowCount(), 6, 60000);
        dialog.grab();
        const QStringList expected { QStringLiteral("Notice"), QStringLiteral("Activity"),
            QStringLiteral("Vote"), QStringLiteral("Survey"), QStringLiteral("Location report"), QString() };
        for (int row = 0; row < expected.size(); ++row) {
            // The cast gives null when the cell holds no widget or one of another type, so a
            // missing badge is reported with its row number instead of being dereferenced. Row 5
            // must have a badge widget too, only an empty one.
            auto* badge = qobject_cast<CWQNoticeTypeWidget*>(
                dialog.table()->indexWidget(dialog.model()->index(row, 0)));
            QVERIFY2(badge, qPrintable(QString::number(row)));
            QCOMPARE(badge->textLabel()->text(), expected.at(row));
            // Icon and text go together: the icon has a style sheet exactly when the badge has a
            // text, so an unknown category shows neither.
            QCOMPARE(badge->iconLabel()->styleSheet().isEmpty(), expected.at(row).isEmpty());
            // A longer text such as "Location report" must still fit in the first column.
            QVERIFY(badge->width() <= dialog.table()->columnWidth(0));
        }
        GroupsTest::screenshot(&dialog, QStringLiteral("group_activities"));
    }

    // The chosen file stays the highlighted one when newer files arrive above it.
    void chosenFileKeepsItsHighlightWhenNewerFilesArrive()
    {
        CWQGroupDocumentDialog dialog(QStringLiteral("Qun-5@local.vokara"));
        dialog.show();
        // Builds a page of file messages in the given order. The page owns them through
        // unique_ptr, and each resource id is derived from the name, "c" giving "res-c", so every
        // file has its own identity.
        const auto page = [](std::initializer_list<const char*> names) {
            CWQGroupMediaPager::Page files;
            for (const char* name : names) {
                auto message = std::make_unique<CWQModelUserMessage>();
                message->attachmentName = QString::fromLatin1(name);
                message->attachmentResId = QStringLiteral("res-") + QString::fromLatin1(name);
                files.push_back(std::move(message));
            }
            return files;
        };
        CWQGroupMediaPager::Page older = page({ "c", "d", "e" });
        dialog.pager()->showOlder(older);
        dialog.grab();
        // Collects the names of the highlighted cards by looking for the highlight colour in the
        // style sheet of the name label. A change of that colour in the card has to be repeated
        // here. The result is a list, so a second highlighted card shows up as a failure as well.
        const auto highlighted = [&dialog] {
            QStringList names;
            for (int row = 0; row < dialog.model()->rowCount(); ++row) {
                auto* card = qobject_cast<CWQDocumentFileWidget*>(
                    dialog.listView()->indexWidget(dialog.model()->index(row, 0)));
                if (card && card->nameLabel()->styleSheet().contains(QStringLiteral("#476294")))
                    names << card->nameLabel()->fullText();
            }
            return names;
        };
        // The rows are c, d, e at this point, so row 1 is "d".
        dialog.onChooseItemIndex(dialog.model()->index(1, 0));
        QCOMPARE(highlighted(), QStringList { QStringLiteral("d") });
        CWQGroupMediaPager::Page newer = page({ "a", "b" });
        // The newer page goes on top and the rows become a, b, c, d, e, moving "d" from row 1 to
        // row 3. A highlight remembered by row number would now sit on "b".
        dialog.pager()->showNewer(newer);
        dialog.grab();
        QCOMPARE(highlighted(), QStringList { QStringLiteral("d") });
        // A new choice must take the highlight away from "d", even though that card has moved
        // since it was chosen.
        dialog.onChooseItemIndex(dialog.model()->index(0, 0));
        QCOMPARE(highlighted(), QStringList { QStringLiteral("a") });
    }

    // A line is 70 high, and a width of 450 holds three cells: 6 members fill two lines (140), and
    // a seventh opens a third (210). When the width is less than one cell, or zero, a line still
    // counts as one cell, so 2 members at width 100 need two lines and the zero width never
    // becomes a divisor.
    void gridHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << 450 << 0 << 0;
        QTest::newRow("one line") << 450 << 1 << 70;
        QTest::newRow("two lines") << 450 << 6 << 140;
        QTest::newRow("three lines scroll") << 450 << 7 << 210;
        QTest::newRow("narrower than a cell") << 100 << 2 << 140;
        QTest::newRow("zero width") << 0 << 1 << 70;
    }

    void gridHeight()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        QFETCH(int, height);
        // Width and height are both passed through scaledPixels, so the table above holds at any
        // display scale; the number of members is not a length and stays as it is.
        QCOMPARE(CWQMemberGridWidget::gridHeightFor(scaledPixels(width), rows), scaledPixels(height));
    }

    // In these rows status 1 is absent, 2 being called, 3 in the conference and 4 a cancelled
    // call. The order of precedence shows in "hand raised": the member is muted as well, yet the
    // raised hand decides the text and the blinking. For the same status 3 a moderator gets
    // "Leave" and no call control, where another member gets "Remove" and a mute control.
    void conferenceRowStates_data()
    {
        QTest::addColumn<int>("moderator");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mute");
        QTest::addColumn<int>("hangs");
        QTest::addColumn<QString>("call"); // empty: hidden
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blinking");
        QTest::newRow("moderator in") << 1 << 3 << 0 << 0 << ""
                                      << "Leave"
                                      << "" << false;
        QTest::newRow("moderator called") << 1 << 2 << 0 << 0 << "Hang down"
                                          << ""
                                          << "In a call..." << false;
        QTest::newRow("hand raised") << 0 << 3 << 1 << 1 << "Remove"
                                     << "Cancel mute"
                                     << "hang up" << true;
        QTest::newRow("muted") << 0 << 3 << 1 << 0 << "Remove"
                               << "Cancel mute"
                               << "In mute" << false;
        QTest::newRow("speaking") << 0 << 3 << 0 << 0 << "Remove"
                                  << "Mute"
                                  << "" << false;
        QTest::newRow("absent") << 0 << 1 << 0 << 0 << "Call"
                                << ""
                                << "" << false;
        QTest::newRow("cancelled") << 0 << 4 << 0 << 0 << "Call"
                                   << ""
                                   << "Call failed..." << false;
    }

    void conferenceRowStates()
    {
        QFETCH(int, moderator);
        QFETCH(int, status);
        QFETCH(int, mute);
        QFETCH(int, hangs);
        QFETCH(QString, call);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, blinking);
        CWQConManagerItemWidget row;
        // The moderator flag is given only here, and setMemberStatus picks the controls by it, so
        // the base info has to be set first.
        row.setBaseInfo(QStringLiteral("Anna"), QString(), QString(), moderator);
        row.setMemberStatus(status, mute, hangs);
        // A child of a hidden window always reports isVisible() as false. Without show() the
        // checks for visible controls would fail, and those for hidden ones would pass without
        // proving anything.
        row.show();
        QCOMPARE(row.callControl()->isVisible(), !call.isEmpty());
        if (!call.isEmpty())
            QCOMPARE(row.callControl()->text(), call);
        QCOMPARE(row.memberControl()->isVisible(), !control.isEmpty());
        if (!control.isEmpty())
            QCOMPARE(row.memberControl()->text(), control);
        QCOMPARE(row.statusText()->isVisible(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(row.statusText()->text(), text);
        QCOMPARE(row.isBlinking(), blinking);
        QCOMPARE(row.markLabel()->text().isEmpty(), moderator != 1);
    }

    // Status 2 makes the call control a "Hang down" button. No member event is posted here, so the
    // new text can come only from the row itself, set on the click before any answer arrives. The
    // click must also reach the delegate's signal, once.
    void hangingUpACallSaysSoAtOnce()
    {
        QTableView view;
        auto* model = new CWQTableModel(&view);
        model->insertItem(0, quint64(static_cast<CWQModelRoot*>(conMember(7, 2, 0))));
        CWQConManagerItemDelegate delegate(&view);
        std::unique_ptr<QWidget> widget(delegate.createItemWidget(model->index(0, 0)));
        auto* row = qobject_cast<CWQConManagerItemWidget*>(widget.get());
        QSignalSpy clicks(&delegate, &CWQConManagerItemDelegate::clicked);
        row->callControl()->click();
        QCOMPARE(row->statusText()->text(), QStringLiteral("In a hang down..."));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 0);
    }

    // Hours appear only once there is one: 3599 seconds are 59 * 60 + 59 and still read as minutes
    // and seconds, and one second more switches to the three-part form.
    void elapsedTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("last minute form") << qint64(3599) << "59:59";
        QTest::newRow("hours") << qint64(3600) << "01:00:00";
    }

    void elapsedTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        QCOMPARE(CWQAudioConManagerWidget::elapsedText(seconds), shown);
    }

    void conferenceCountersFollowTheRows()
    {
        CWQModelAudioCon con;
        con.id = 55;
        // Members 1 and 4 are moderators in the conference, 2 and 5 ordinary members in it, 5
        // already muted, and 3 is absent. That makes four online, one person left to call and two
        // who can be muted, so both buttons checked below start enabled.
        con.conMemberList = { conMember(1, 3, 1), conMember(2, 3, 0), conMember(3, 1, 0), conMember(4, 3, 1),
            conMember(5, 3, 0, 1) };
        CWQAudioConManagerWidget window(QStringLiteral("Qun-101@local.vokara"));
        window.setAudioCon(&con, {}, false);
        // The moderators first, the later one on top; the others in their order.
        QCOMPARE(window.memberAt(0)->id, qint64(4));
        QCOMPARE(window.memberAt(1)->id, qint64(1));
        QCOMPARE(window.memberAt(2)->id, qint64(2));
        // Counted at once, not "0person online" until events come.
        QCOMPARE(window.onlineLabel()->text(), QStringLiteral("4person online"));
        QVERIFY(window.callAllButton()->isEnabled());
        QVERIFY(window.allSilentButton()->isEnabled());

        memberEvent(55, 3, QStringLiteral("MemberEnter"));
        memberEvent(55, 3, QStringLiteral("MemberEnter")); // repeated
        memberEvent(55, 99, QStringLiteral("MemberEnter")); // no such row
        memberEvent(56, 2, QStringLiteral("MemberLeave")); // another conference
        // Four were online and only the first of these events counts, which makes five. The
        // repeated entry, the unknown member and the other conference change nothing. With nobody
        // left to call, the call-all button is disabled.
        QCOMPARE(window.onlineCount(), 5);
        QVERIFY(!window.callAllButton()->isEnabled());
        memberEvent(55, 2, QStringLiteral("MemberMuted"));
        memberEvent(55, 3, QStringLiteral("MemberMuted"));
        // Member 5 was muted from the start, and 2 and 3 follow. These are the three ordinary
        // members online, so the button turns over to its cancelling state although the two
        // moderators are not muted.
        QCOMPARE(window.mutedCount(), 3);
        QVERIFY(window.allSilentButton()->isChecked());
        QCOMPARE(window.allSilentButton()->text(), QStringLiteral("Cancel all mute"));
        memberEvent(55, 2, QStringLiteral("MemberUnMuted"));
        memberEvent(55, 2, QStringLiteral("MemberUnMuted")); // late duplicate
        // One unmute takes 3 down to 2. The duplicate finds the row already unmuted and must not
        // lower the counter again.
        QCOMPARE(window.mutedCount(), 2);
        memberEvent(55, 3, QStringLiteral("MemberLeave"));
        memberEvent(55, 3, QStringLiteral("MemberKicked"));
        // Member 3 leaves while muted, so both counters drop by one: online from 5 to 4, muted
        // from 2 to 1. The kick that follows finds the member already gone and must not subtract a
        // second time.
        QCOMPARE(window.onlineCount(), 4);
        QCOMPARE(window.mutedCount(), 1);
        memberEvent(55, 5, QStringLiteral("MemberUnMuted"));
        QCOMPARE(window.mutedCount(), 0);
        QVERIFY(!window.allSilentButton()->isChecked());
        QCOMPARE(window.allSilentButton()->text(), QStringLiteral("all mute"));
    }

    // Past eight members the table scrolls: every row's buttons stay whole beside the scroll bar.
    void rowsFitBesideTheScrollBar()
    {
        CWQModelAudioCon con;
        con.id = 58;
        // Twelve members in the conference, the first a moderator, are more than the window shows
        // at once; the scroll bar checked below must be there, or the test would measure nothing.
        for (int id = 1; id <= 12; ++id)
            con.conMemberList << conMember(id, 3, id == 1 ? 1 : 0);
        CWQAudioConManagerWidget window(QStringLiteral("Qun-101@local.vokara"));
        window.setAudioCon(&con, {}, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = window.table();
        QVERIFY(table->verticalScrollBar()->isVisible());
        const QRect viewport = table->viewport()->rect();
        for (int row = 0; row < 8; ++row) {
            auto* item
                = qobject_cast<CWQConManagerItemWidget*>(table->indexWidget(table->model()->index(row, 0)));
            QVERIFY(item);
            for (QPushButton* button : { item->callControl(), item->memberControl() }) {
                // The question is whether the row itself hides the button, as it does with a
                // moderator's call control. isVisibleTo() answers that without regard to whether
                // the table or the window is shown.
                if (!button->isVisibleTo(item))
                    continue;
                // The button's last pixel column, in viewport coordinates: a button 80 wide that
                // starts at x = 200 ends at 279. The viewport does not include the scroll bar, so
                // an end beyond its right edge means the button is cut off.
                const int right = button->mapTo(table->viewport(), QPoint(button->width() - 1, 0)).x();
                QVERIFY2(right <= viewport.right(),
                    qPrintable(QStringLiteral("row %1: %2 ends at %3 of %4")
                                   .arg(row)
                                   .arg(button->objectName())
                                   .arg(right)
                                   .arg(viewport.right())));
            }
        }
        // The picture is there to be looked at; the outcome of the test does not depend on it.
        window.grab().save(QDir::currentPath() + QStringLiteral("/conference_twelve_members.png"));
    }

    // The only ordinary member is absent and the only one online is a moderator. Moderators are
    // not counted among those who can be muted, so the button has nobody to act on.
    void onlyModeratorsLeaveMuteAllDisabled()
    {
        CWQModelAudioCon con;
        con.id = 56;
        con.conMemberList = { conMember(1, 3, 1), conMember(2, 1, 0) };
        CWQAudioConManagerWidget window(QStringLiteral("Qun-101@local.vokara"));
        window.setAudioCon(&con, {}, false);
        QVERIFY(!window.allSilentButton()->isEnabled());
    }

    void theWindowCanAlwaysBeLeft()
    {
        CWQModelAudioCon con;
        con.id = 57;
        con.conMemberList = { conMember(1, 3, 1) };
        // WA_DeleteOnClose makes the window delete itself, so it must live on the heap. The
        // QPointer turns null when that happens, which is how the test sees that the window is
        // gone.
        auto* window = new CWQAudioConManagerWidget(QStringLiteral("Qun-101@local.vokara"));
        QPointer<CWQAudioConManagerWidget> alive(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setAudioCon(&con, {}, false);
        window->show();
        // The services are shared by the tests, so boxes recorded earlier are dropped before this
        // one counts its own. The single scripted answer, 0, declines the question, and the window
        // must stay.
        m_services.boxes.clear();
        m_services.answers = { 0 };
        window->closeButton()->click();
        QVERIFY(alive);
        QCOMPARE(m_services.boxes.size(), 1);
        QVERIFY(m_services.boxes.first().text.contains(QStringLiteral("everybody")));
        // Offline, the controls are disabled but the close button still works.
        CWQNotifyCenter::instance()->wqNotifyUserStatus(1, WQ::WQUserOffline, QString());
        QCOMPARE(window->onlineLabel()->text(), QStringLiteral("Already offline"));
        QVERIFY(!window->table()->isEnabled());
        QVERIFY(window->closeButton()->isEnabled());
        window->closeButton()->click();
        // Deletion on close is deferred to the event loop, so it is waited for rather than checked
        // at once.
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 60000);
    }

    // Ending a conference asks to dismiss its group only when the user made the two together
    // and the conference has a group at all.
    void endingAsksToDismissOnlyAnExistingGroup_data()
    {
        QTest::addColumn<QString>("windowGroup");
        QTest::addColumn<qint64>("qunId");
        QTest::addColumn<int>("createWay");
        QTest::addColumn<bool>("fromList"); // shown by setConferenceInfo, else setAudioCon
        QTest::addColumn<bool>("createdWithGroup");
        QTest::addColumn<bool>("asked");
        const QString group = QStringLiteral("Qun-101@local.vokara");
        QTest::newRow("made with its group") << group << qint64(101) << 0 << false << true << true;
        QTest::newRow("group's own conference") << group << qint64(101) << 0 << false << false << false;
        QTest::newRow("made with a group, listed") << QString() << qint64(101) << 1 << true << false << true;
        QTest::newRow("no group, from the picker") << QString() << qint64(0) << 0 << false << true << false;
        // The query names a conference without a group "Qun-0@domain".
        QTest::newRow("no group, queried")
            << QStringLiteral("Qun-0@local.vokara") << qint64(0) << 1 << false << false << false;
        QTest::newRow("no group, listed")
            << QStringLiteral("Qun-0@local.vokara") << qint64(0) << 1 << true << false << false;
    }

    void endingAsksToDismissOnlyAnExistingGroup()
    {
        QFETCH(QString, windowGroup);
        QFETCH(qint64, qunId);
        QFETCH(int, createWay);
        QFETCH(bool, fromList);
        QFETCH(bool, createdWithGroup);
        QFETCH(bool, asked);
        CWQModelAudioCon con;
        con.id = 58;
        con.qunId = qunId;
        con.createWay = createWay;
        con.recordDomain = QStringLiteral("local.vokara");
        con.conMemberList = { conMember(1, 3, 1) };
        auto* window = new CWQAudioConManagerWidget(windowGroup);
        QPointer<CWQAudioConManagerWidget> alive(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (fromList)
            window->setConferenceInfo(&con, {});
        else
            window->setAudioCon(&con, {}, createdWithGroup);
        window->show();
        m_services.boxes.clear();
        // Answers are used up in the order of the boxes: 1 agrees to end the conference, and 0
        // declines to dismiss the group, should that be asked.
        m_services.answers = { 1, 0 };
        window->endButton()->click();
        // Only the question about ending may have appeared so far. The one about the group has to
        // wait until the conference is reported destroyed.
        QCOMPARE(m_services.boxes.size(), 1);
        // The destroy event is posted only once no request is left unanswered, so the window has
        // finished its part of the ending when the event comes in.
        QTRY_COMPARE(m_services.unanswered, 0);
        CWQNotifyCenter::instance()->wqNotifyRefresh(1, WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT, 0,
            QString(),
            { { QStringLiteral("conId"), con.id },
                { QStringLiteral("event"), QStringLiteral("ConferenceDestroy") } });
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 60000);
        QStringList texts;
        for (const ScriptedServices::Box& box : qAsConst(m_services.boxes))
            texts << box.text;
        QCOMPARE(texts.contains(QStringLiteral("Whether to dismiss the meeting group")), asked);
        // The number of boxes is checked along with the text, so a further question of any other
        // kind fails the test too.
        QCOMPARE(texts.size(), asked ? 2 : 1);
    }

    void menuButtonReportsOnlyALeftPressAlone()
    {
        CWQGongHaoButton button;
        QSignalSpy clicks(&button, &CWQGongHaoButton::clicked);
        // The events are built by hand so that the set of held buttons can be chosen apart from
        // the button being pressed, as in a left press while the right one is still down. Each
        // press is followed by its release, so the button starts the next case with nothing
        // pending.
        const auto press = [&button](Qt::MouseButton which, Qt::MouseButtons held) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), which, held, Qt::NoModifier);
            QApplication::sendEvent(&button, &event);
            QMouseEvent release(
                QEvent::MouseButtonRelease, QPointF(5, 5), which, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&button, &release);
        };
        press(Qt::RightButton, Qt::RightButton);
        press(Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(clicks.count(), 0);
        press(Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        // Nothing was set on this button, so the signal carries two empty strings and a zero.
        QCOMPARE(clicks.at(0).at(0).toString(), QString());
        QCOMPARE(clicks.at(0).at(1).toString(), QString());
        QCOMPARE(clicks.at(0).at(2).toInt(), 0);
    }

private:
    // Shared by the tests and installed by address in initTestCase, so it has to live as long as
    // the test object.
    ScriptedServices m_services;
};

// The test class with its Q_OBJECT is declared in a .cpp file, so the generated moc code has to be
// included here, after the class is complete.
VK_TEST_MAIN(TestGroupWidgets)
#include "tst_groupwidgets.moc"
