// The picker building blocks: search box, column model, contact model and the row widgets.
#include "contacts/CWQColTableModel.h"
#include "contacts/CWQSearchBox.h"
#include "contacts/CWQSelecterContactDelegate.h"
#include "contacts/CWQSelecterContactModel.h"
#include "contacts/CWQSelecterDelegates.h"
#include "contacts/CWQSelecterRowWidgets.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "support/VkTest.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// Counts how many records were deleted, to see who frees what.
struct CountedRecord : CWQModelRoot {
    // The counter is borrowed and the caller's int must outlive the record, since the destructor
    // writes through the pointer.
    explicit CountedRecord(int* deaths)
        : deaths(deaths)
    {
    }
    // Runs for a delete through a CWQModelRoot pointer too, so a deletion made by the model is
    // counted just like one made by the test.
    ~CountedRecord() override { ++*deaths; }
    int* deaths;
};

// Packs a pointer into a plain quint64 variant, the form in which contact() hands its records to
// the contact model. CWQColTableModel takes such a number for a value, so its tests use
// recordCell() instead.
QVariant address(const void* p)
{
    return QVariant::fromValue(quint64(reinterpret_cast<quintptr>(p)));
}

// Builds a heap record and returns only its address as a number; the test keeps no pointer to it.
// The pinyin decides the group a contact lands in, and registered is 1 unless a test needs the
// mark of an unregistered contact.
QVariant contact(const QString& name, const QString& pinyin, int registered = 1)
{
    auto* c = new CWQModelContact;
    c->name = name;
    c->namepy = pinyin;
    c->registered = registered;
    return address(c);
}

} // namespace

class TestPickerWidgets : public QObject {
    Q_OBJECT

private slots:
    void searchBoxEmitsByMode_data();
    void searchBoxEmitsByMode();
    void searchBoxClearButton_data();
    void searchBoxClearButton();
    void searchBoxResizes();

    void colModelListAndTable();
    void colModelSetDataOwnsReplacedRecord();
    void colModelTakesNoNumberForARecord_data();
    void colModelTakesNoNumberForARecord();
    void colModelRejectsOutOfRange();

    void contactModelGroupsByPinyin();
    void contactModelCheckState();
    void contactDelegatePaintsBandAndRows();

    void orgRowsByPosition_data();
    void orgRowsByPosition();
    void memberAndChosenRows();
};

void TestPickerWidgets::searchBoxEmitsByMode_data()
{
    // Each row gives a mode and the full list of texts expected from the search signal, in order.
    // Mode 0 emits per keystroke and Return adds nothing; mode 1 stays silent until Return and
    // then emits the whole text once.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    // Typing "x", "y" and then Return.
    QTest::newRow("while typing") << 0 << QStringList { "x", "xy" };
    QTest::newRow("on return") << 1 << QStringList { "xy" };
}

void TestPickerWidgets::searchBoxEmitsByMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    CWQSearchBox box;
    box.searchMode = mode;
    QSignalSpy spy(&box, &CWQSearchBox::search);
    QTest::keyClicks(box.edit(), QStringLiteral("xy"));
    // The box is never shown, so isVisible() would be false for its children whatever their state.
    // isHidden() tells whether the button itself was hidden, which is what typing must change.
    QVERIFY(!box.clearButton()->isHidden());
    QTest::keyClick(box.edit(), Qt::Key_Return);
    QStringList got;
    for (const QList<QVariant>& args : spy)
        got << args.at(0).toString();
    // Comparing the whole list also catches a repeated emission: in mode 0 a third "xy" on Return
    // would fail here.
    QCOMPARE(got, expected);
    QString text;
    QVERIFY(box.getSearchText(text));
    QCOMPARE(text, QStringLiteral("xy"));
}

void TestPickerWidgets::searchBoxClearButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("while typing") << 0;
    QTest::newRow("on return") << 1;
}

// Clearing has to reach the listener in both modes, or old results would stay beside an empty
// field. It emits one empty search and hides the button again.
void TestPickerWidgets::searchBoxClearButton()
{
    QFETCH(int, mode);
    CWQSearchBox box;
    box.searchMode = mode;
    // The text is set before the spy exists, so whatever setText() emits stays out of the counts
    // below.
    box.edit()->setText(QStringLiteral("abc"));
    QSignalSpy spy(&box, &CWQSearchBox::search);
    box.clearButton()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString());
    QVERIFY(box.clearButton()->isHidden());
    box.onClose(); // already empty: nothing
    QCOMPARE(spy.count(), 1);
    // Return on an empty field searches in mode 1 only.
    QTest::keyClick(box.edit(), Qt::Key_Return);
    // The click on the clear button gave one signal. Return on the empty field makes it 2 in mode
    // 1, while mode 0 stays at 1 because the text did not change.
    QCOMPARE(spy.count(), mode == 1 ? 2 : 1);
}

// setBoxSize() takes the new height first and the extra width second. The geometries are recorded
// beforehand, so the checks are shifts against the initial layout rather than fixed coordinates.
void TestPickerWidgets::searchBoxResizes()
{
    CWQSearchBox box;
    auto* background = box.findChild<QLabel*>(QStringLiteral("m_lbe_searchbox"));
    auto* icon = box.findChild<QLabel*>(QStringLiteral("m_lbe_search_ico"));
    const QRect bg0 = background->geometry(), edit0 = box.edit()->geometry(), icon0 = icon->geometry(),
                close0 = box.clearButton()->geometry();
    // Zeros leave the background as it was; a zero height is not applied as a height.
    box.setBoxSize(0, 0);
    QCOMPARE(background->geometry(), bg0);

    box.setBoxSize(40, 90);
    QCOMPARE(box.size(), QSize(340, 40));
    // Top and bottom both move by 5, so the background keeps its height and is recentred, while
    // only its right edge takes the extra 90. The edit field follows the same rule; the icon just
    // moves down.
    QCOMPARE(background->geometry(), bg0.adjusted(0, 5, 90, 5));
    QCOMPARE(box.edit()->geometry(), edit0.adjusted(0, 5, 90, 5));
    QCOMPARE(icon->geometry(), icon0.translated(0, 5));
    // The clear button keeps its size and follows the right edge. It moves down by 3 where the
    // others move by 5, a difference of 2.
    QCOMPARE(box.clearButton()->geometry(), close0.translated(90, 3));

    CWQSearchBox odd;
    const QRect oddClose = odd.clearButton()->geometry();
    // A second box is needed because the first has already been moved. At height 31 the button
    // goes up by 2: this fits one extra pixel halved to 0 in integers, less the same 2 as above.
    odd.setBoxSize(31, 0);
    QCOMPARE(odd.clearButton()->geometry(), oddClose.translated(0, -2));
}

// Without headers the model is a list with one column; each header added makes it a table one
// column wider. The same insertItems() serves both, with a row number and the values for that row.
void TestPickerWidgets::colModelListAndTable()
{
    CWQColTableModel list;
    QSignalSpy counts(&list, &CWQColTableModel::rowCountChanged);
    QCOMPARE(list.columnCount(), 1);
    QVERIFY(list.insertItems(0, { QStringLiteral("b") }));
    // Inserting at 0 again pushes "b" down, so "a" is read back first. Position 3 is refused below
    // because only 2 rows exist and a gap would result.
    QVERIFY(list.insertItems(0, { QStringLiteral("a") }));
    QVERIFY(!list.insertItems(3, { QStringLiteral("z") }));
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.index(0, 0).data().toString(), QStringLiteral("a"));
    QCOMPARE(list.index(1, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    CWQColTableModel table;
    QSignalSpy tableCounts(&table, &CWQColTableModel::rowCountChanged);
    // The headers come before the data because they set the width of a row: with three of them,
    // three values fill one row.
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("n"));
    table.setHeaderData(1, Qt::Horizontal, QStringLiteral("m"));
    table.setHeaderData(7, Qt::Horizontal, QStringLiteral("t")); // appended as the third
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.headerData(2, Qt::Horizontal).toString(), QStringLiteral("t"));
    QVERIFY(table.insertItems(0, { 1, 2, 3 }));
    QVERIFY(table.insertItems(1, { 4, 5, 6 }));
    QCOMPARE(table.rowCount(), 2);
    // Row 1, column 2 is the sixth value, 1 * 3 + 2 = 5 counted from 0, which is 6.
    QCOMPARE(table.index(1, 2).data().toInt(), 6);
    QCOMPARE(tableCounts.last().at(0).toInt(), 6); // items, not rows
    QVERIFY(table.removeRows(0, 1));
    QCOMPARE(table.index(0, 0).data().toInt(), 4);
    // One row is left after the first removal, so a request for two is refused as a whole instead
    // of removing what is there.
    QVERIFY(!table.removeRows(0, 2));
    table.clear();
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(tableCounts.last().at(0).toInt(), 0);
}

// Replacing a record cell through setData() deletes the record that was there, but clear() deletes
// nothing. Whoever empties the model must therefore free the records it still held.
void TestPickerWidgets::colModelSetDataOwnsReplacedRecord()
{
    int deaths = 0;
    CWQColTableModel model;
    auto* first = new CountedRecord(&deaths);
    model.insertItems(0, { CWQColTableModel::recordCell(first) });
    model.insertItems(1, { QVariantMap { { "name", "x" } } });
    // Only a record may be stored through setData(): a map is refused even over another map, and
    // so are a zero number and a null record over a live one.
    QVERIFY(!model.setData(model.index(1, 0), QVariantMap { { "name", "y" } }));
    QVERIFY(!model.setData(model.index(0, 0), QVariant::fromValue(quint64(0))));
    QVERIFY(!model.setData(model.index(0, 0), CWQColTableModel::recordCell(nullptr)));
    auto* second = new CountedRecord(&deaths);
    // The spy starts after the refused calls, so it counts the successful replacement alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(0, 0), CWQColTableModel::recordCell(second)));
    // Exactly one death: the first record went when the second took its place, and the second is
    // still alive.
    QCOMPARE(deaths, 1);
    QCOMPARE(changed.count(), 1);
    model.clear(); // the model does not own what it holds
    QCOMPARE(deaths, 1);
    // The second record survived clear(), so the test frees it. It does so after the last count,
    // as this delete raises deaths to 2.
    delete second;
}

// Numbers and digit strings are values, never records: nothing is deleted for them, and
// none is taken in place of a record.
void TestPickerWidgets::colModelTakesNoNumberForARecord_data()
{
    QTest::addColumn<QVariant>("cell");
    // The address of the test object is a real one, but not that of a CWQModelRoot. Code that
    // turned these digits, or the number below, into a record pointer would delete or return the
    // wrong object.
    QTest::newRow("digit string") << QVariant(QStringLiteral("%1").arg(quintptr(this)));
    QTest::newRow("number") << QVariant::fromValue(quint64(quintptr(this)));
}

// Checks both directions: a record may replace a number without anything being deleted, and a
// number may not replace a record.
void TestPickerWidgets::colModelTakesNoNumberForARecord()
{
    QFETCH(QVariant, cell);
    int deaths = 0;
    CWQColTableModel model;
    model.insertItems(0, { cell });
    auto* record = new CountedRecord(&deaths);
    QVERIFY(model.setData(model.index(0, 0), CWQColTableModel::recordCell(record)));
    QCOMPARE(deaths, 0);
    // recordOf() yields a CWQModelRoot pointer, hence the cast to the base before comparing.
    QCOMPARE(CWQColTableModel::recordOf(model.index(0, 0).data()), static_cast<CWQModelRoot*>(record));
    // The refusal must leave the cell untouched: the same record is still found in it and has not
    // been deleted.
    QVERIFY(!model.setData(model.index(0, 0), cell));
    QCOMPARE(CWQColTableModel::recordOf(model.index(0, 0).data()), static_cast<CWQModelRoot*>(record));
    QCOMPARE(deaths, 0);
    delete record;
}

// Bad ranges return false and change nothing. A count of 0 is refused as well, and so is a valid
// parent: the model is flat, so a cell has no rows beneath it.
void TestPickerWidgets::colModelRejectsOutOfRange()
{
    CWQColTableModel model;
    model.insertItems(0, { 1 });
    QVERIFY(!model.removeRows(-1, 1));
    QVERIFY(!model.removeRows(0, 0));
    QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    QVERIFY(!model.data(model.index(5, 0)).isValid());
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
}

// refresh() turns the flat contact list into display rows, one band per group followed by its
// contacts, and reports the row count through updateCount.
void TestPickerWidgets::contactModelGroupsByPinyin()
{
    QTableView view;
    auto* model = new CWQSelecterContactModel(&view);
    QSignalSpy count(model, &CWQSelecterContactModel::updateCount);
    model->refresh();
    // takeFirst() removes the emission it reads, so the next takeFirst() sees the one from the
    // later refresh.
    QCOMPARE(count.takeFirst().at(0).toInt(), 0);

    // The second list runs parallel to the first and holds the check states, so only Li starts
    // checked.
    model->setContactList(
        { contact("Li", "li"), contact("Lu", "lu"), contact("Chen", "chen"), contact("?", "") },
        { true, false, false, false });
    model->refresh();
    // Four contacts and three bands, for the empty key, c and l, make 7 rows.
    QCOMPARE(count.takeFirst().at(0).toInt(), 7);
    QStringList shape;
    for (int r = 0; r < model->rowCount(); ++r) {
        const SelecterContactItem* row = model->item(r);
        shape << (row->itemType == SelecterContactItem::GroupHeader ? "[" + row->groupKey + "]"
                                                                    : row->contact.name);
    }
    // An empty pinyin gives an empty key, which sorts first. Chen moves ahead of Li although it
    // was passed in third.
    QCOMPARE(shape, (QStringList { "[]", "?", "[c]", "Chen", "[l]", "Li", "Lu" }));
    // Li was first in the input and is now row 5, so the check state has travelled with the
    // contact and not stayed at its old position.
    QCOMPARE(model->index(5, 0).data(CWQSelecterContactModel::CheckRole).toInt(), int(Qt::Checked));
    // Bands are half as high as contacts.
    QCOMPARE(model->index(0, 1).data(Qt::SizeHintRole).toSize().height() * 2,
        model->index(1, 1).data(Qt::SizeHintRole).toSize().height());
}

// The check state belongs to the row: it is written through column 1 and read back through column
// 0. Row 0 is the band, so the only contact is row 1.
void TestPickerWidgets::contactModelCheckState()
{
    QTableView view;
    auto* model = new CWQSelecterContactModel(&view);
    model->setContactList({ contact("Li", "li") }, { false });
    model->refresh();
    const QModelIndex row = model->index(1, 1);
    // Qt::Checked has the value 2, yet that number is refused. The model wants a bool here and
    // answers with a Qt::CheckState under CheckRole.
    QVERIFY(!model->setData(row, 2, Qt::CheckStateRole));
    QVERIFY(!model->setData(row, true, Qt::EditRole));
    QVERIFY(model->setData(row, true, Qt::CheckStateRole));
    QCOMPARE(model->index(1, 0).data(CWQSelecterContactModel::CheckRole).toInt(), int(Qt::Checked));
    // Column 0 can't be selected, only column 1 can.
    QCOMPARE(model->flags(model->index(1, 0)), Qt::ItemIsEnabled);
    QCOMPARE(model->flags(row), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void TestPickerWidgets::contactDelegatePaintsBandAndRows()
{
    QTableView view;
    auto* model = new CWQSelecterContactModel(&view);
    view.setModel(model);
    view.setItemDelegate(new CWQSelecterContactDelegate(&view));
    view.verticalHeader()->hide();
    // Zhang is passed as not registered, which brings out the red band looked for at the end. Li
    // is registered and sorts before Zhang.
    model->setContactList({ contact("Zhang", "zhang", 0), contact("Li", "li") }, { false, true });
    model->refresh();
    view.resize(400, 300);
    view.show();
    // Without waiting for the window the view might not be laid out yet when heights and pixels
    // are read.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Heights come from the size hints, not from painting.
    QCOMPARE(view.rowHeight(0), 20);
    QCOMPARE(view.rowHeight(1), 40);
    const QImage shot = view.grab().toImage();
    shot.save(QDir::temp().filePath("tst_pickerwidgets-contacts.png"));
    // The unregistered red band is drawn on Zhang's head (row 3: band l, Li, band z, Zhang).
    const QRect zhang = view.visualRect(model->index(3, 1)).translated(view.viewport()->pos());
    bool red = false;
    // Scans one line of pixels, 30 below the top of the 40-high row, across its first 40 columns.
    // Any pixel of the exact colour is enough, so the test doesn't depend on where the head
    // begins.
    for (int x = zhang.left(); x < zhang.left() + 40 && !red; ++x)
        red = shot.pixelColor(x, zhang.top() + 30) == QColor(0xFF, 0x80, 0x80);
    QVERIFY(red);
}

void TestPickerWidgets::orgRowsByPosition_data()
{
    // Return needs row 0 and a parent, the check box needs a parent in any row, and the arrow
    // needs a row below the first. A parentID of 0 marks a root, which can be neither left upwards
    // nor checked.
    QTest::addColumn<int>("row");
    QTest::addColumn<qulonglong>("parentId");
    QTest::addColumn<bool>("returnShown");
    QTest::addColumn<bool>("checkShown");
    QTest::addColumn<bool>("arrowShown");
    QTest::newRow("current root") << 0 << 0ull << false << false << false;
    QTest::newRow("current department") << 0 << 7ull << true << true << false;
    QTest::newRow("sub-department") << 1 << 7ull << false << true << true;
    QTest::newRow("root in results") << 2 << 0ull << false << false << true;
}

void TestPickerWidgets::orgRowsByPosition()
{
    QFETCH(int, row);
    QFETCH(qulonglong, parentId);
    QFETCH(bool, returnShown);
    QFETCH(bool, checkShown);
    QFETCH(bool, arrowShown);
    QTableView view;
    CWQColTableModel model(&view);
    // All rows up to the tested one are filled with the same map, so only position and parentID
    // can make a difference. A memberID of 0 makes them department rows.
    for (int r = 0; r <= row; ++r)
        model.insertItems(r,
            { QVariantMap { { "name", "Dept" }, { "structID", 0ull }, { "parentID", parentId },
                { "memberID", 0 }, { "isChecked", true } } });
    CWQOrgMemberSelecterDelegate delegate(&view);
    QSignalSpy enter(&delegate, &CWQOrgMemberSelecterDelegate::selectCurrentStruct);
    QSignalSpy checked(&delegate, &CWQOrgMemberSelecterDelegate::checkedCurrentStruct);
    // The test owns the widget. It is declared after the view and the delegate and so is destroyed
    // before them.
    std::unique_ptr<QWidget> made(delegate.createItemWidget(model.index(row, 0)));
    auto* widget = qobject_cast<CWQSelecterOrgItemWidget*>(made.get());
    QVERIFY(widget);
    QCOMPARE(!widget->ui->btnSelecterReturn->isHidden(), returnShown);
    QCOMPARE(!widget->ui->chkSelecterMember->isHidden(), checkShown);
    QCOMPARE(!widget->ui->btnSelecterEnter->isHidden(), arrowShown);
    QVERIFY(widget->ui->chkSelecterMember->isChecked());
    // The slot is called directly because the button is hidden in most cases. It goes by the
    // parent alone: row 1 with parent 7 emits 7 although its button is hidden, while a root emits
    // nothing.
    widget->on_btnSelecterReturn_clicked();
    QCOMPARE(enter.count(), parentId ? 1 : 0);
    if (parentId)
        QCOMPARE(enter.at(0).at(0).toULongLong(), parentId);
    // click() works on a hidden button, so the signal is checked for roots too. It carries the
    // model index, from which the receiver finds the row.
    widget->ui->chkSelecterMember->click();
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked.at(0).at(0).toModelIndex().row(), row);
    QVERIFY(!delegate.createItemWidget(QModelIndex()));
}

void TestPickerWidgets::memberAndChosenRows()
{
    QTableView view;
    CWQColTableModel org(&view);
    // A memberID other than 0 makes the delegate build a member row. Keys left out count as unset:
    // Zhao has no haveBottom and gets no bottom line.
    org.insertItems(0,
        { QVariantMap {
            { "name", "Wang" }, { "memberID", 5ull }, { "registered", 0 }, { "haveBottom", true } } });
    org.insertItems(1, { QVariantMap { { "name", "Zhao" }, { "memberID", 6ull }, { "registered", 2 } } });
    CWQOrgMemberSelecterDelegate orgDelegate(&view);
    QSignalSpy memberChecked(&orgDelegate, &CWQOrgMemberSelecterDelegate::checkedCurrentMember);
    std::unique_ptr<QWidget> wang(orgDelegate.createItemWidget(org.index(0, 0)));
    std::unique_ptr<QWidget> zhao(orgDelegate.createItemWidget(org.index(1, 0)));
    auto* w = qobject_cast<CWQSelecterMemberItemWidget*>(wang.get());
    auto* z = qobject_cast<CWQSelecterMemberItemWidget*>(zhao.get());
    QVERIFY(w && z);
    QCOMPARE(int(w->ui->btnSelecterMemberHead->m_statusMark), 1);
    // registered 2 leaves a member row unmarked, while the same value marks a row in the chosen
    // list further down. The two delegates read the field differently.
    QCOMPARE(int(z->ui->btnSelecterMemberHead->m_statusMark), 0);
    QVERIFY(!w->ui->hlineBottom->isHidden());
    QVERIFY(z->ui->hlineBottom->isHidden());
    QCOMPARE(w->ui->lblSelecterMemberName->fullText(), QStringLiteral("Wang"));
    z->ui->chkSelecterMember->click();
    QCOMPARE(memberChecked.count(), 1);
    QCOMPARE(memberChecked.at(0).at(0).toModelIndex().row(), 1);

    CWQColTableModel chosen(&view);
    // Type 1 shows the department picture in place of the head, and a photoResId does not change
    // that. Type 0 shows the head.
    chosen.insertItems(0,
        { QVariantMap { { "name", "Sales" }, { "type", 1 }, { "structId", 9ull }, { "userUniId", 0 },
            { "photoResId", "ignored" } } });
    chosen.insertItems(1,
        { QVariantMap { { "name", "Qian" }, { "type", 0 }, { "structId", 4ull }, { "userUniId", "u4" },
            { "registered", 2 }, { "alreadyExisting", true } } });
    chosen.insertItems(
        2, { QVariantMap { { "name", "Nobody" }, { "type", 2 }, { "structId", 0 }, { "registered", 1 } } });
    CWQSelecterResultDelegate resultDelegate(&view);
    QSignalSpy removed(&resultDelegate, &CWQSelecterResultDelegate::removeSelecter);
    std::unique_ptr<QWidget> dept(resultDelegate.createItemWidget(chosen.index(0, 0)));
    std::unique_ptr<QWidget> existing(resultDelegate.createItemWidget(chosen.index(1, 0)));
    std::unique_ptr<QWidget> nobody(resultDelegate.createItemWidget(chosen.index(2, 0)));
    auto* d = qobject_cast<CWQSelecterResultItemWidget*>(dept.get());
    auto* e = qobject_cast<CWQSelecterResultItemWidget*>(existing.get());
    auto* n = qobject_cast<CWQSelecterResultItemWidget*>(nobody.get());
    QVERIFY(d->ui->btnSelecterMemberHead->isHidden());
    QVERIFY(!d->ui->lblSelecterOrgImg->isHidden());
    QVERIFY(e->ui->lblSelecterOrgImg->isHidden());
    // Here registered 2 gives the mark and registered 1 does not.
    QCOMPARE(int(e->ui->btnSelecterMemberHead->m_statusMark), 1);
    QCOMPARE(int(n->ui->btnSelecterMemberHead->m_statusMark), 0);
    // An entry that was already there before can't be taken out, so its cancel button is hidden.
    QVERIFY(e->ui->btnSelecterMemberCancel->isHidden());
    d->ui->btnSelecterMemberCancel->click();
    // This row has structId 0 and no userUniId, so there is nothing to name in the signal. The
    // count stays at 1, from the department above.
    n->ui->btnSelecterMemberCancel->click();
    QCOMPARE(removed.count(), 1);
    // The signal carries both ids, the second as text: the number 0 in the map arrives as "0".
    QCOMPARE(removed.at(0).at(0).toULongLong(), 9ull);
    QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("0"));
}

VK_TEST_MAIN(TestPickerWidgets)
#include "tst_pickerwidgets.moc"
