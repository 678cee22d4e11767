// The organisation browser's pieces offscreen: the table layout of a department, the rows
// the delegate builds, the member cells' clicks and the breadcrumb.
#include "contacts/CWQContactListModel.h"
#include "contacts/CWQOrgNavWidget.h"
#include "contacts/CWQOrgRowWidgets.h"
#include "contacts/CWQOrgStructDelegate.h"
#include "contacts/CWQOrgStructModel.h"
#include "records/CWQVariantRef.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "support/VkTest.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace {

// Member i gets id 100 + i and name "Mi", so a test can tell from an id or a name which list
// position a cell shows. The flag haveBottom is true only at index withBottom. The default -1
// equals no index, so no member carries it.
QList<QVariant> members(int count, int withBottom = -1)
{
    QList<QVariant> list;
    for (int i = 0; i < count; ++i)
        list << QVariantMap { { "orgMemberID", quint64(100 + i) }, { "name", QStringLiteral("M%1").arg(i) },
            { "registered", 1 }, { "haveBottom", i == withBottom } };
    return list;
}

// Department ids start at 10, clear of the member ids from 100 on for the counts used here.
QList<QVariant> departments(int count)
{
    QList<QVariant> list;
    for (int i = 0; i < count; ++i)
        list << QVariantMap { { "structID", quint64(10 + i) }, { "name", QStringLiteral("D%1").arg(i) } };
    return list;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except departmentLayout_data(): through its
// _data suffix it supplies the rows that departmentLayout() is run with.
class TestOrgWidgets : public QObject {
    Q_OBJECT

private slots:
    void departmentLayout_data();
    void departmentLayout();
    void emptyListKeepsEntries();
    void rowWidgetsAreReused();
    void cellClicksAndSelection();
    void breadcrumb();
    void breadcrumbNamesAreText();
    void contactListLetterGroups();
};

void TestOrgWidgets::departmentLayout_data()
{
    QTest::addColumn<int>("memberCount");
    QTest::addColumn<int>("departmentCount");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("cellsPerRow"); // 0 for a department row
    QTest::addColumn<int>("lineUnderRow"); // -1 none
    // A member row holds up to four members and a department takes a row of its own, members
    // first. Five members give rows of 4 and 1. Eight members and two departments give 4, 4, 0, 0,
    // with the line under row 1, the row of the last member (index 7, 7 / 4 = 1).
    QTest::newRow("departments only") << 0 << 3 << 3 << QList<int> { 0, 0, 0 } << -1;
    QTest::newRow("members only") << 5 << 0 << 2 << QList<int> { 4, 1 } << -1;
    QTest::newRow("both") << 8 << 2 << 4 << QList<int> { 4, 4, 0, 0 } << 1;
}

void TestOrgWidgets::departmentLayout()
{
    QFETCH(int, memberCount);
    QFETCH(int, departmentCount);
    QFETCH(int, rows);
    QFETCH(QList<int>, cellsPerRow);
    QFETCH(int, lineUnderRow);
    QTableView view;
    auto* model = new CWQOrgStructModel(&view);
    CWQOrgStructDelegate delegate(&view);
    // Only a list with departments after it flags its last member, so the line is expected between
    // the two blocks and not under a list of members alone.
    model->setMembers(members(memberCount, departmentCount > 0 ? memberCount - 1 : -1));
    model->setDepartments(departments(departmentCount));
    QCOMPARE(model->rowCount(), rows);
    // A table model has no children, so a valid parent must report no rows. The display role stays
    // empty because the row widgets show the content.
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);
    QVERIFY(!model->index(0, 0).data(Qt::DisplayRole).isValid());
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        const bool memberRow = cellsPerRow.at(row) > 0;
        QCOMPARE(index.data(CWQOrgStructModel::IsMemberRowRole).toBool(), memberRow);
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), index).height(), memberRow ? 120 : 60);
        // The caller owns the widget that createItemWidget() returns. The unique_ptr deletes it at
        // the end of each pass, while the view is still alive.
        std::unique_ptr<QWidget> widget(delegate.createItemWidget(index));
        if (!memberRow) {
            auto* department = qobject_cast<CWQOrgOrgItemWidget*>(widget.get());
            QVERIFY(department);
            // A department row answers the member role with a valid 0, not with an invalid
            // QVariant.
            QCOMPARE(index.data(CWQOrgStructModel::MemberRole0), QVariant(0));
            continue;
        }
        auto* members = qobject_cast<CWQOrgMemberItemWidget*>(widget.get());
        QVERIFY(members);
        // The row widget is never shown here, so isVisible() would be false for every cell.
        // isHidden() tells whether the cell itself was hidden.
        for (int cell = 0; cell < 4; ++cell)
            QCOMPARE(!members->ui->orgMemberWidget[cell]->isHidden(), cell < cellsPerRow.at(row));
        QCOMPARE(!members->ui->hlineBottom->isHidden(), row == lineUnderRow);
        // 0 means that nothing is selected, the state of a freshly built row.
        QCOMPARE(members->selectedMemberId(), 0ull);
    }
}

void TestOrgWidgets::emptyListKeepsEntries()
{
    CWQOrgStructModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setMembers(members(5));
    // An empty list is ignored: the five members stay, in two rows, and no reset is signalled.
    // Emptying the model takes clear().
    model.setMembers({});
    QCOMPARE(model.rowCount(), 2);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.clear(); // already empty: no reset
    // One reset comes from setting the five members and one from the first clear().
    QCOMPARE(resets.count(), 2);
}

void TestOrgWidgets::rowWidgetsAreReused()
{
    QTableView view;
    // Scroll bar values are pixels in this mode, so the paging below can stop in the middle of a
    // row.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* model = new CWQOrgStructModel(&view);
    auto* delegate = new CWQOrgStructDelegate(&view);
    view.setModel(model);
    view.setItemDelegate(delegate);
    // Every row gets this height, the department's too, as the view does not ask the delegate's
    // size hint unless rows are resized to their contents.
    view.verticalHeader()->setDefaultSectionSize(120);
    view.horizontalHeader()->setDefaultSectionSize(250);
    view.resize(270, 500);
    // 397 members with photos (the last row holds one, with the line under it) and a department.
    QList<QVariant> entries = members(397, 396);
    for (int i = 0; i < entries.size(); ++i) {
        QVariantMap member = entries.at(i).toMap();
        member.insert(QStringLiteral("photoResId"), QStringLiteral("photo_%1").arg(i));
        entries[i] = member;
    }
    model->setMembers(entries);
    model->setDepartments(departments(1));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scrolls, renders the viewport so that the rows in sight get their widgets, then lets the
    // delegate take back those outside the visible range. rowAt() gives -1 below the last row, in
    // which case the last row of the model is the lower bound.
    auto showRows = [&](int value) {
        view.verticalScrollBar()->setValue(value);
        view.viewport()->grab();
        const int top = view.rowAt(0);
        const int bottom = view.rowAt(view.viewport()->height() - 1);
        delegate->releaseRowsOutside(top, bottom < 0 ? model->rowCount() - 1 : bottom, -1);
    };
    auto checkVisibleRows = [&] {
        const int top = view.rowAt(0);
        // When the rows end above the viewport's lower edge, rowAt() gives -1 and only the top row
        // is checked. That is enough for the single row left after the reset.
        const int bottom = std::max(view.rowAt(view.viewport()->height() - 1), top);
        for (int row = top; row <= bottom && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (!index.data(CWQOrgStructModel::IsMemberRowRole).toBool()) {
                QVERIFY(qobject_cast<CWQOrgOrgItemWidget*>(view.indexWidget(index)));
                continue;
            }
            auto* widget = qobject_cast<CWQOrgMemberItemWidget*>(view.indexWidget(index));
            QVERIFY2(widget, qPrintable(QStringLiteral("row %1 has no widget").arg(row)));
            // A reused widget must have been moved to its new index, or its clicks and content
            // would belong to the row it served before.
            QCOMPARE(widget->index, index);
            for (int cell = 0; cell < 4; ++cell) {
                // The four member roles are consecutive, one per cell. A cell without a member
                // yields something other than a map, as cells 1 to 3 of row 99 do, and must then
                // be hidden with id 0, even if the widget showed four members before.
                const QVariant entry = index.data(CWQOrgStructModel::MemberRole0 + cell);
                CWQOrgMemberCellWidget* shown = widget->ui->orgMemberWidget[cell];
                const bool member = entry.type() == QVariant::Map;
                QCOMPARE(!shown->isHidden(), member);
                QCOMPARE(shown->memberId(), member ? entry.toMap().value("orgMemberID").toULongLong() : 0ull);
                if (member) {
                    QCOMPARE(shown->ui->lblOrgMemberName->fullText(), entry.toMap().value("name").toString());
                    // Compares only whether there is a photo, which is what catches one left over
                    // from an earlier member.
                    QCOMPARE(shown->ui->btnOrgMemberImg->resId().isEmpty(),
                        entry.toMap().value("photoResId").toString().isEmpty());
                }
            }
            QCOMPARE(!widget->ui->hlineBottom->isHidden(), row == 99);
        }
    };
    showRows(0);
    checkVisibleRows();
    // QPointer turns null when the widget is deleted, so the later check can tell a kept widget
    // from a destroyed one.
    QPointer<QWidget> topRow = view.indexWidget(model->index(0, 0));
    QVERIFY(topRow);
    // Page by page to the end: far rows hand their widgets back, the rows shown get them.
    const int step = view.verticalScrollBar()->pageStep();
    // The bound lets the last step pass the maximum, and setValue() clamps it, so the end of the
    // list is always reached. With a maximum of 1000 and a step of 300 the values are 300, 600,
    // 900 and 1200, the last one shown at 1000.
    for (int value = step; value < view.verticalScrollBar()->maximum() + step; value += step) {
        showRows(value);
        checkVisibleRows();
        // The number of built rows has to follow the viewport and not the 101 rows of the model.
        QVERIFY(delegate->builtRowCount() <= 6);
    }
    QVERIFY(topRow); // kept, not deleted
    showRows(0);
    checkVisibleRows();
    // A reset hands every widget back, kept; members without photos show in them without the
    // photos of the members they showed before.
    QPointer<QWidget> before = view.indexWidget(model->index(0, 0));
    model->clear();
    model->setMembers(members(3));
    // Checked before the next rendering, which may take the widget into use again and show it.
    QVERIFY(before && before->isHidden());
    view.viewport()->grab();
    QVERIFY(view.indexWidget(model->index(0, 0)));
    checkVisibleRows();
    // Three members fill one row. Widgets that were handed back and are kept for reuse do not
    // count as built.
    QCOMPARE(delegate->builtRowCount(), 1);
}

void TestOrgWidgets::cellClicksAndSelection()
{
    CWQOrgMemberItemWidget row;
    row.setMember0(7, QString(), 0, QStringLiteral("Wang"), QStringLiteral("Engineer"));
    row.setMember1(8, QString(), -1, QStringLiteral("Li"), QStringLiteral("Manager"));
    CWQOrgMemberCellWidget* first = row.ui->orgMemberWidget[0];
    CWQOrgMemberCellWidget* second = row.ui->orgMemberWidget[1];
    // The third argument decides the mark: 0 sets it, while -1 on the second member leaves it off.
    QCOMPARE(int(first->ui->btnOrgMemberImg->m_statusMark), 1); // not registered
    QCOMPARE(int(second->ui->btnOrgMemberImg->m_statusMark), 0);
    QSignalSpy clicked(&row, &CWQOrgMemberItemWidget::clicked);
    QSignalSpy doubled(&row, &CWQOrgMemberItemWidget::doubleClicked);
    const QPoint inside = first->rect().center();
    QTest::mouseClick(first, Qt::RightButton, {}, inside);
    QTest::mouseClick(first, Qt::MiddleButton, {}, inside);
    QCOMPARE(clicked.count(), 0);
    // A press inside and a release outside is no click.
    QTest::mousePress(first, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(first, Qt::LeftButton, {}, inside);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(row.selectedMemberId(), 7ull);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    QCOMPARE(row.selectedMemberId(), 8ull);
    // Selecting the second member also puts the first cell back to its unselected colour, so one
    // cell at most is selected in a row.
    QCOMPARE(first->ui->lblOrgMemberPostion->styleSheet(), QStringLiteral("color:#9ea7af;"));
    QCOMPARE(second->ui->lblOrgMemberPostion->styleSheet(), QStringLiteral("color:#373a3d;"));
    QTest::mouseDClick(second, Qt::LeftButton, {}, second->rect().center());
    QCOMPARE(doubled.count(), 1);
    // A double click leaves the member selected and does not toggle it off.
    QCOMPARE(row.selectedMemberId(), 8ull);
    row.clearSelection();
    QCOMPARE(row.selectedMemberId(), 0ull);
}

void TestOrgWidgets::breadcrumb()
{
    CWQOrgNavWidget nav;
    nav.setLayoutDirection(Qt::RightToLeft);
    nav.resize(600, 58);
    QSignalSpy clicked(&nav, &CWQOrgNavWidget::deptClicked);
    CKLModelOrgStruct department;
    department.id = 9;
    department.name = QStringLiteral("Team");
    // The segments after the first pair up with the names in the path: 2 with B and 3 with C. The
    // department itself comes last, under its own id 9.
    department.code = QStringLiteral("a-2-3");
    department.path = QStringLiteral("B-C");
    nav.setDepartment(department);
    QStringList texts;
    // The layout holds the department first and the topmost ancestor last, so it is read
    // backwards. Items without a label are skipped, a label without text is an arrow, and the
    // object name of the others is the department id.
    for (int i = nav.layout()->count() - 1; i >= 0; --i)
        if (auto* label = qobject_cast<QLabel*>(nav.layout()->itemAt(i)->widget()))
            texts << (label->text().isEmpty() ? QStringLiteral(">")
                                              : label->text() + ":" + label->objectName());
    QCOMPARE(texts, (QStringList { "B:2", ">", "C:3", ">", "Team:9" }));
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    // The click goes to the bar itself, at the label's place in the bar's coordinates, so this
    // covers how the bar finds the department under a position.
    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.findChild<QLabel*>("2")->geometry().center());
    QTest::mouseClick(&nav, Qt::LeftButton, {}, QPoint(595, 5)); // the free space
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toULongLong(), 2ull);

    // A path shorter than the code shows the named ancestors only.
    department.path = QString();
    nav.setDepartment(department);
    // Neither 2 nor 3 has a name now, so both go, with their arrows. The labels of the previous
    // department must no longer be children when setDepartment() returns.
    QCOMPARE(nav.findChildren<QLabel*>().size(), 1); // the department alone
}

// Department names from the server show in their display form, as text: markup as typed,
// nothing invisible reorders them.
void TestOrgWidgets::breadcrumbNamesAreText()
{
    CWQOrgNavWidget nav;
    CKLModelOrgStruct department;
    department.id = 9;
    // U+202E would reverse the text after it, and the zero width space U+200B in the path below
    // would make two different names look alike. Both have to be gone from the labels, while the
    // markup stays readable.
    department.name = QString::fromUtf8("<img src=\"qrc:/images/ic_arrow.png\">\u202eTeam");
    department.code = QStringLiteral("a-2-9");
    department.path = QString::fromUtf8("R\u200bD");
    nav.setDepartment(department);
    QStringList texts;
    for (const QLabel* label : nav.findChildren<QLabel*>()) {
        if (label->objectName().isEmpty())
            continue; // an arrow
        QCOMPARE(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    // Sorting makes the comparison independent of the order of the child labels; "<" comes before
    // "R".
    texts.sort();
    QCOMPARE(texts, (QStringList { "<img src=\"qrc:/images/ic_arrow.png\">Team", "RD" }));
}

// Without a signed-in platform the list holds the category rows and the contacts handed in.
void TestOrgWidgets::contactListLetterGroups()
{
    std::vector<CWQModelContact> contacts(3);
    contacts[0].id = 1;
    contacts[0].name = QStringLiteral("Zero");
    contacts[0].namepy = QStringLiteral("0zero"); // shares the key "0" with category rows
    contacts[1].id = 2;
    contacts[1].name = QStringLiteral("Bo");
    contacts[1].namepy = QStringLiteral("bo");
    contacts[2].id = 3;
    contacts[2].name = QStringLiteral("Bai");
    contacts[2].namepy = QStringLiteral("bai");
    QVariantList handles;
    // Each handle wraps a heap copy of its own, so the model does not work on the local vector.
    for (const CWQModelContact& contact : contacts)
        handles << QVariant::fromValue(CWQVariantRef(new CWQModelContact(contact)));
    CWQContactListModel model;
    model.setContactList(handles);
    model.refreshList();
    // Writes the list as text, a contact by its name and any other row by its section key in
    // brackets.
    auto shape = [&] {
        QStringList rows;
        for (int r = 0; r < model.activeRowCount(); ++r) {
            const ContactRow* row = model.contactRow(r);
            rows << (row->rowType == ContactRow::Contact ? row->contact.name : "[" + row->sectionKey + "]");
        }
        return rows;
    };
    // The subscription row keeps its title whether the list came from the store or not.
    QCOMPARE(model.contactRow(1)->title, QStringLiteral("pSpokenData"));
    // The first three "[0]" are category rows and the fourth heads Zero's group. Bo stays ahead of
    // Bai as handed in, although "bai" sorts before "bo".
    QCOMPARE(shape(), (QStringList { "[0]", "[0]", "[0]", "[0]", "Zero", "[b]", "Bo", "Bai" }));
    QSignalSpy counts(&model, &CWQContactListModel::updateCount);
    model.removeContact(2);
    // Group b keeps its heading because Bai is still in it.
    QCOMPARE(shape(), (QStringList { "[0]", "[0]", "[0]", "[0]", "Zero", "[b]", "Bai" }));
    model.removeContact(1); // its empty letter group goes, the category rows stay
    // The heading to remove shares its key with the category rows, so a match by key alone would
    // take those too.
    QCOMPARE(shape(), (QStringList { "[0]", "[0]", "[0]", "[b]", "Bai" }));
    model.removeContact(99);
    // One signal for each contact that was really removed. The unknown id 99 changes nothing and
    // signals nothing.
    QCOMPARE(counts.count(), 2);
    QVERIFY(!model.containsManager(QString()));
}

VK_TEST_MAIN(TestOrgWidgets)
#include "tst_orgwidgets.moc"
