// The list model that owns its records, the click-only views, the row-widget delegate
// and the unread badges.
#include "WidgetShots.h"
#include "support/VkTest.h"

#include "records/CWQModelBase.h"
#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQListWidget.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQTableView.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>

namespace {

// A record that counts the living copies, so leaks and double deletes show.
struct Row : CWQModelRoot {
    static int alive;
    QString name;
    explicit Row(const QString& text)
        : name(text)
    {
        ++alive;
    }
    ~Row() override { --alive; }
};
int Row::alive = 0;

QVariant entry(const QString& name)
{
    return QVariant::fromValue<qulonglong>(reinterpret_cast<quint64>(new Row(name)));
}

QString nameAt(const CWQTableModel& model, int row)
{
    return reinterpret_cast<Row*>(model.getItem(row))->name;
}

// Shows each row as a label; counts how often it is asked.
class LabelDelegate : public CWQAbstractItemDelegate {
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    mutable int created = 0;
    bool giveWidget = true;
    QWidget* createItemWidget(const QModelIndex& index) const override
    {
        ++created;
        if (!giveWidget)
            return nullptr;
        auto* label = new QLabel(CWQTableModel::recordOf<Row>(index)->name);
        label->setObjectName(QStringLiteral("rowLabel"));
        return label;
    }
};

struct ListFixture {
    CWQTableModel model;
    CWQTableView view;
    LabelDelegate* delegate;
    explicit ListFixture(int rows)
        : delegate(new LabelDelegate(&view))
    {
        for (int i = 0; i < rows; ++i)
            model.insertItem(i, entry(QStringLiteral("row %1").arg(i)).toULongLong());
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.horizontalHeader()->setStretchLastSection(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(200, 200);
        view.show();
    }
    QPoint centreOf(int row) { return view.visualRect(model.index(row, 0)).center(); }
};

} // namespace

class TestTableModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetShots::applyStyle(); }
    void cleanup() { QCOMPARE(Row::alive, 0); }

    void readsRowsAndOutOfRange()
    {
        CWQTableModel model;
        QVERIFY(model.insertItems(0, { entry("a"), entry("b") }));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.getItem(-1), quint64(0));
        QCOMPARE(model.getItem(2), quint64(0));
        QCOMPARE(nameAt(model, 1), QStringLiteral("b"));
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toULongLong(), model.getItem(0));
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toULongLong(), model.getItem(0));
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), 0x81);
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(2, 0)).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
        QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(model.flags(QModelIndex()) & Qt::ItemIsSelectable);
    }

    void insertsAtThePosition()
    {
        CWQTableModel model;
        QVERIFY(model.insertItems(0, { entry("old 1"), entry("old 2") }));
        QVERIFY(model.insertItems(0, { entry("new 1"), entry("new 2") }));
        QVERIFY(model.insertItems(4, {}));
        QVERIFY(model.insertItem(4, entry("last").toULongLong()));
        QStringList names;
        for (int i = 0; i < model.rowCount(); ++i)
            names << nameAt(model, i);
        QCOMPARE(names, QStringList({ "new 1", "new 2", "old 1", "old 2", "last" }));
        QVERIFY(!model.insertItem(6, 1));
        QVERIFY(!model.insertItems(6, { QVariant::fromValue<qulonglong>(1) }));
        QVERIFY(!model.insertItem(-1, 1));
    }

    void removesAndDeletesOnlyValidRanges()
    {
        CWQTableModel model;
        model.insertItems(0, { entry("a"), entry("b"), entry("c") });
        QVERIFY(!model.removeRows(2, 2));
        QVERIFY(!model.removeRows(-1, 1));
        QVERIFY(!model.removeRows(0, 0));
        QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
        QCOMPARE(Row::alive, 3);
        QVERIFY(model.removeRows(1, 1));
        QCOMPARE(Row::alive, 2);
        QCOMPARE(nameAt(model, 1), QStringLiteral("c"));
        QVERIFY(model.removeRows(0, model.rowCount()));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(Row::alive, 0);
    }

    void setDataReplacesTheRecord()
    {
        CWQTableModel model;
        model.insertItems(0, { entry("a") });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.setData(model.index(0, 0), QVariant::fromValue<qulonglong>(0)));
        const QVariant spare = entry("x");
        QVERIFY(!model.setData(model.index(0, 0), spare, Qt::DisplayRole));
        QVERIFY(!model.setData(QModelIndex(), spare));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(Row::alive, 2);
        QVERIFY(model.setData(model.index(0, 0), spare)); // "a" goes, "x" is the model's
        QCOMPARE(Row::alive, 1);
        QCOMPARE(nameAt(model, 0), QStringLiteral("x"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 0));
    }

    void destructionDeletesEveryRecord()
    {
        {
            CWQTableModel model;
            model.insertItems(0, { entry("a"), entry("b") });
            QCOMPARE(Row::alive, 2);
        }
        QCOMPARE(Row::alive, 0);
    }

    void updateItemRedrawsTheRow()
    {
        CWQTableModel model;
        model.insertItems(0, { entry("a"), entry("b") });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.updateItem(1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
        QVERIFY(changed.first().at(2).value<QVector<int>>().isEmpty());
    }

    void clickNeedsPressAndReleaseOnOneRow()
    {
        ListFixture list(3);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        QTest::mousePress(list.view.viewport(), Qt::LeftButton, Qt::NoModifier, list.centreOf(0));
        QTest::mouseRelease(list.view.viewport(), Qt::LeftButton, Qt::NoModifier, list.centreOf(1));
        QCOMPARE(clicked.size(), 0);
        QTest::mousePress(list.view.viewport(), Qt::LeftButton, Qt::NoModifier, list.centreOf(2));
        QTest::mouseRelease(list.view.viewport(), Qt::LeftButton, Qt::NoModifier, list.centreOf(2));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toModelIndex().row(), 2);
        // The view never selects by itself.
        QVERIFY(list.view.selectionModel()->selectedIndexes().isEmpty());
    }

    void arrowsReportTheNeighbour()
    {
        ListFixture list(3);
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        auto press = [&list](int key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&list.view, &event);
            return event.isAccepted();
        };
        list.view.selectRow(0);
        QVERIFY(press(Qt::Key_Up));
        QCOMPARE(clicked.size(), 0);
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.takeFirst().first().toModelIndex().row(), 1);
        list.view.selectRow(2);
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(clicked.size(), 0);
        QVERIFY(press(Qt::Key_Up));
        QCOMPARE(clicked.takeFirst().first().toModelIndex().row(), 1);
        // The owner moves the selection, not the view.
        QCOMPARE(list.view.selectionModel()->selectedRows().first().row(), 2);
    }

    void listWidgetClicksOnly()
    {
        CWQListWidget list;
        list.addItems({ "one", "two" });
        list.resize(120, 100);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy clicked(&list, &QAbstractItemView::clicked);
        const QPoint first = list.visualItemRect(list.item(0)).center();
        const QPoint second = list.visualItemRect(list.item(1)).center();
        QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, first);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(clicked.size(), 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(list.selectedItems().isEmpty());
    }

    void delegateBuildsOneWidgetPerRow()
    {
        ListFixture list(3);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QVERIFY(VkTest::waitUntil([&list] { return list.view.indexWidget(list.model.index(2, 0)); }));
        const int created = list.delegate->created;
        QCOMPARE(created, 3);
        list.view.selectRow(1);
        list.view.viewport()->repaint();
        list.view.clearSelection();
        list.view.viewport()->repaint();
        QCOMPARE(list.delegate->created, created);
        auto* label = qobject_cast<QLabel*>(list.view.indexWidget(list.model.index(0, 0)));
        QCOMPARE(label->text(), QStringLiteral("row 0"));

        // New rows at the top are shown first.
        list.model.insertItems(0, { entry("new first") });
        QVERIFY(VkTest::waitUntil([&list] { return list.view.indexWidget(list.model.index(0, 0)); }));
        QCOMPARE(qobject_cast<QLabel*>(list.view.indexWidget(list.model.index(0, 0)))->text(),
            QStringLiteral("new first"));
        list.view.selectRow(1);
        QVERIFY(WidgetShots::save(&list.view, QStringLiteral("tableview_rows")));
    }

    void delegatePaintsOnlyTheHighlight()
    {
        ListFixture list(2);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 20);
        option.palette.setBrush(QPalette::Highlight, QColor(10, 200, 30));
        QImage image(40, 20, QImage::Format_ARGB32);

        auto paint = [&](bool selected, int row) {
            image.fill(Qt::white);
            option.state = selected ? QStyle::State_Selected : QStyle::State_None;
            QPainter painter(&image);
            list.delegate->paint(&painter, option, list.model.index(row, 0));
        };
        list.delegate->giveWidget = false;
        list.delegate->created = 0;
        paint(true, 0);
        QCOMPARE(image.pixelColor(5, 5), QColor(10, 200, 30));
        paint(false, 0);
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white)); // no text, no fill
        QCOMPARE(list.delegate->created, 2); // asked again at every painting without a widget

        list.delegate->giveWidget = true;
        paint(true, 1);
        const int created = list.delegate->created;
        paint(true, 1);
        QCOMPARE(image.pixelColor(5, 5), QColor(10, 200, 30));
        QCOMPARE(list.delegate->created, created);
    }

    void badgeShowsTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("first message") << 1 << true << "1";
        QTest::newRow("99") << 99 << true << "99";
        QTest::newRow("100") << 100 << true << "...";
        QTest::newRow("0") << 0 << false << "";
        QTest::newRow("negative") << -3 << false << "";
    }

    void badgeShowsTheCount()
    {
        QFETCH(int, count);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QWidget holder;
        auto* badge = new CWQUnReadLabel(&holder);
        holder.show();
        badge->hide();
        if (count < 0)
            QTest::ignoreMessage(QtDebugMsg, "unread count error: -3");
        // The very first call counts: a conversation's first unread message shows.
        badge->setUnreadCount(count);
        QCOMPARE(badge->isVisible(), shown);
        if (shown) {
            QCOMPARE(badge->text(), text);
            // Not clipped by the disc.
            QVERIFY(badge->fontMetrics().horizontalAdvance(text) <= badge->width() - 4);
        }
        QCOMPARE(badge->size(), QSize(18, 18));
    }

    void sameCountTwiceDoesNothing()
    {
        QWidget holder;
        auto* badge = new CWQUnReadLabel(&holder);
        holder.show();
        badge->setUnreadCount(5);
        badge->hide();
        badge->setUnreadCount(5);
        QVERIFY(!badge->isVisible());
        badge->setUnreadCount(6);
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("6"));
        badge->setUnreadCount(0);
        QVERIFY(!badge->isVisible());
    }

    void badgesLookRight()
    {
        QWidget strip;
        strip.setStyleSheet(QStringLiteral("background: white;"));
        auto* layout = new QHBoxLayout(&strip);
        auto* dot = new CWQUnReadDotLabel;
        QCOMPARE(dot->size(), QSize(8, 8));
        layout->addWidget(dot);
        for (int count : { 1, 8, 42, 99, 100 }) {
            auto* badge = new CWQUnReadLabel;
            badge->setUnreadCount(count);
            layout->addWidget(badge);
        }
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QImage shot = strip.grab().toImage();
        QVERIFY(WidgetShots::save(&strip, QStringLiteral("unread_badges")));
        // The badge's red disc is drawn whole; its centre carries the white figure or red.
        const QRect first = layout->itemAt(1)->widget()->geometry();
        QCOMPARE(shot.pixelColor(first.left() + 3, first.center().y()), QColor(0xff, 0x5d, 0x5c));
        QCOMPARE(shot.pixelColor(dot->geometry().center()), QColor(0xff, 0x5d, 0x5c));
    }
};

VK_TEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
