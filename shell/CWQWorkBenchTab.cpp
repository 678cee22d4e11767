/*
 * Shows the applications in a list on the left and the chosen one's page on the right. The rows
 * are built once from a fixed run of dialog types; parseAppList() then only fills in dialog ids,
 * at the start and after each matching refresh notice. selectAppRow() is the switch between the
 * empty page, the reused application page and the notice page borrowed from the conversation list.
 * The model's items are record pointers stored as numbers, and _currentRow and _lastRow carry the
 * choice over a hide and show.
 */
#include "shell/CWQWorkBenchTab.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqLibBase.h"
#include "shell/CWQModelWorkBench.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQWorkBenchPages.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQTableView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// Must match the run of types that initAppList() walks: from -12 to -3 makes 10. A type beyond the
// table would get neither text nor icon.
constexpr int kAppCount = 10;

// text is the untranslated key, passed through tr() where it is used; icon is a resource path.
struct AppEntry {
    const char* text;
    const char* icon;
};

// Indexed by dialog type + 12, from -12 (check-in) up to -3 (notice).
const AppEntry kApps[kAppCount] = {
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "CheckIn"), ":/images/work_qd.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "RoomReserve"), ":/images/work_hysyd.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "CarSchedule"), ":/images/work_cldd.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "LeaveMgr"), ":/images/work_qjgl.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "MobileBusiness"), ":/images/work_ydhw.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "VkStatistic"), ":/images/work_vktj.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "Huddlet"), ":/images/work_hdl.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "ConferenceCall"), ":/images/work_dhhy.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "PMTReport"), ":/images/work_pm.png" },
    { QT_TRANSLATE_NOOP("CWQWorkBenchItemDelegate", "Notice"), ":/images/chat_tongzhi.png" },
};

int appIndex(int dialogType)
{
    // Check-in, -12, gives 0 and the notice, -3, gives 9; a type of -2 would give 10, past the
    // table, and so becomes -1. Callers test for a negative index before they touch kApps.
    const int index = dialogType - WQ::WQDILAOG_TYPE_MINUSMAX;
    return index >= 0 && index < kAppCount ? index : -1;
}

} // namespace

CWQWorkBenchItemDelegate::CWQWorkBenchItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

CWQWorkBenchItemDelegate::~CWQWorkBenchItemDelegate() = default;

QString CWQWorkBenchItemDelegate::listText(int dialogType)
{
    const int index = appIndex(dialogType);
    return index < 0 ? QString() : tr(kApps[index].text);
}

QString CWQWorkBenchItemDelegate::iconPath(int dialogType)
{
    const int index = appIndex(dialogType);
    return index < 0 ? QString() : QString::fromLatin1(kApps[index].icon);
}

void CWQWorkBenchItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The list texts are translated once, on the first paint, and kept.
    static const QStringList texts = [] {
        QStringList list;
        for (const AppEntry& entry : kApps)
            list << tr(entry.text);
        return list;
    }();
    // An index without a record is left to the standard drawing.
    auto* record = CWQTableModel::recordOf<CWQModelWorkBench>(index);
    if (!record) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // The icon is loaded on the row's first paint and kept in the record, so painting changes the
    // record although the method is const. The application page later shows the same pixmap.
    const int appRow = appIndex(record->dialogType);
    if (record->pixmap.isNull() && appRow >= 0)
        record->pixmap = CWQUtil::getPixmap(QString::fromLatin1(kApps[appRow].icon), true, 0, 0, false);
    // The numbers below are for a scale of 1: the icon spans 10 to 50, the text starts at 60 and
    // ends 10 before the right edge, hence the 70 taken off the width. At 1.5 the icon spans 15 to
    // 75 and the text starts at 90.
    const double s = g_uiScale;
    const QRect rect = option.rect;
    painter->drawPixmap(
        int(rect.x() + 10 * s), int(rect.y() + 10 * s), int(40 * s), int(40 * s), record->pixmap);
    QFont font;
    font.setPointSizeF(11.25);
    painter->setFont(font);
    painter->setPen(QColor(selected ? QStringLiteral("#ffffff") : QStringLiteral("#333333")));
    painter->drawText(
        QRect(int(rect.x() + 60 * s), int(rect.y() + 10 * s), int(rect.width() - 70 * s), int(40 * s)),
        Qt::AlignLeft | Qt::AlignVCenter, appRow >= 0 ? texts.at(appRow) : QString());
}

// One map of dialog ids to dialog types for the whole process, built on the first call. This tab
// is not its only writer, which is why it records its own additions in m_ownDialogIds.
QHash<QString, int>& CWQWorkBenchTab::dialogMap()
{
    static QHash<QString, int> map;
    return map;
}

CWQWorkBenchTab::CWQWorkBenchTab()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQWorkBenchTab"));
    CWQSettingsStyle::apply(this);
    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    horizontalLayout->addWidget(splitter);
    listWorkBench = new CWQTableView(splitter);
    listWorkBench->setObjectName(QStringLiteral("listWorkBench"));
    listWorkBench->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Equal minimum and maximum pin the list's width, so the splitter gives all further room to
    // the pages.
    listWorkBench->setMinimumWidth(scaledPixels(250));
    listWorkBench->setMaximumWidth(scaledPixels(250));
    listWorkBench->setFocusPolicy(Qt::NoFocus);
    listWorkBench->setFrameShape(QFrame::NoFrame);
    listWorkBench->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWorkBench->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWorkBench->setSelectionMode(QAbstractItemView::SingleSelection);
    listWorkBench->setSelectionBehavior(QAbstractItemView::SelectRows);
    listWorkBench->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listWorkBench->setShowGrid(false);
    listWorkBench->horizontalHeader()->setVisible(false);
    listWorkBench->horizontalHeader()->setStretchLastSection(true);
    listWorkBench->verticalHeader()->setVisible(false);
    listWorkBench->verticalHeader()->setMinimumSectionSize(scaledPixels(60));
    // The height is the delegate's 40 pixel icon with 10 above and below it; change the two
    // together.
    listWorkBench->verticalHeader()->setDefaultSectionSize(scaledPixels(60));
    stackedWidget = new QStackedWidget(splitter);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    model = new CWQTableModel(listWorkBench);
    listWorkBench->setModel(model);
    listWorkBench->setItemDelegate(new CWQWorkBenchItemDelegate(listWorkBench));
    // Connects the list's clicked signal to on_listWorkBench_clicked() by object name, so the list
    // must already exist under exactly that name.
    QMetaObject::connectSlotsByName(this);

    initAppList();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQWorkBenchTab::onNotifyRefresh);
}

CWQWorkBenchTab::~CWQWorkBenchTab()
{
    // Only the ids this tab put there go: the conversation list keeps its own entries.
    for (const QString& dialogId : qAsConst(m_ownDialogIds))
        dialogMap().remove(dialogId);
    // The notice page belongs to the conversation list; it must not go with this stack.
    for (int i = stackedWidget->count() - 1; i >= 0; --i) {
        // Counting down keeps the remaining indexes valid while pages are taken out.
        QWidget* page = stackedWidget->widget(i);
        if (page != _noSelectWidget && page != _needDevWidget) {
            // removeWidget() leaves the page a child of the stack; unless the parent is cleared as
            // well, the page would be deleted along with it.
            stackedWidget->removeWidget(page);
            page->setParent(nullptr);
        }
    }
}

void CWQWorkBenchTab::initAppList()
{
    QList<QVariant> rows;
    // Walks from -3 down to -12, so the notice is row 0 and check-in row 9.
    for (int type = WQ::WQDILAOG_TYPE_NOTICE; type >= WQ::WQDILAOG_TYPE_MINUSMAX; --type) {
        auto* record = new CWQModelWorkBench;
        record->dialogType = type;
        if (type == WQ::WQDILAOG_TYPE_NOTICE)
            record->dialogId = QStringLiteral("DIALOGID_NOTICE");
        // The model holds plain values, so the pointer goes in as a number; whoever reads it must
        // cast it back to this same type.
        rows.append(QVariant::fromValue(reinterpret_cast<qulonglong>(record)));
    }
    model->insertItems(0, rows);
    // Comes before the selection, so that a page is chosen with the ids already in the records.
    parseAppList();
    // A negative _currentRow makes this call build and show the empty page.
    selectAppRow(_currentRow);
}

void CWQWorkBenchTab::parseAppList()
{
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 uPlatId = builder->getCurrentUPlatId();
    auto* library = builder->module<CWQModuleReqLibBase>();
    // Without the manager or the library the rows keep the ids they have.
    if (!builder->getUniPlatManager(uPlatId) || !library)
        return;
    for (const QVariant& item : library->getWorkBenchAppList(uPlatId)) {
        const QVariantMap entry = item.toMap();
        const QString code = entry.value(QStringLiteral("code")).toString();
        const QString group = entry.value(QStringLiteral("appGroupCode")).toString();
        const QString dialogId = entry.value(QStringLiteral("dialogId")).toString();
        // An entry matches by its own code or by that of its group.
        auto is
            = [&](const char* name) { return code == QLatin1String(name) || group == QLatin1String(name); };
        CWQModelWorkBench* record = nullptr;
        if (is("hysyd")) {
            // findAppItem() sets record whenever it returns a row, so the pointer is used only
            // after a hit.
            if (findAppItem(WQ::WQDILAOG_TYPE_ROOMRESERVE, record) >= 0)
                record->dialogId = dialogId;
        } else if (is("leave_management")) {
            if (findAppItem(WQ::WQDILAOG_TYPE_LEAVEMGR, record) >= 0)
                record->dialogId = dialogId;
            // Only an id that was not in the map yet counts as this tab's own, and the destructor
            // removes just those. The test has to precede the insert, after which it would find
            // every id present.
            if (!dialogMap().contains(dialogId))
                m_ownDialogIds.insert(dialogId);
            dialogMap().insert(dialogId, WQ::WQDILAOG_TYPE_LEAVEMGR);
        } else if (is("pemtoware")) {
            // The id is a fixed text instead of the entry's dialogId; setAppCode() asks only
            // whether it is empty when it decides on the start button.
            if (findAppItem(WQ::WQDILAOG_TYPE_PMTREPORT, record) >= 0)
                record->dialogId = QStringLiteral("pemtoware");
        }
    }
}

// Returns the first row of that type and its record; without a match it returns -1 and sets record
// to null, so a pointer from an earlier search does not linger.
int CWQWorkBenchTab::findAppItem(int dialogType, CWQModelWorkBench*& record) const
{
    for (int row = 0; row < model->rowCount(); ++row) {
        auto* candidate = reinterpret_cast<CWQModelWorkBench*>(model->getItem(row));
        if (candidate && candidate->dialogType == dialogType) {
            record = candidate;
            return row;
        }
    }
    record = nullptr;
    return -1;
}

// Makes row the current choice and shows its page. The result is false only if the row was current
// already; a row outside the list means no choice, shows the empty page and returns true.
bool CWQWorkBenchTab::selectAppRow(int row)
{
    if (row < 0 || row >= model->rowCount()) {
        listWorkBench->clearSelection();
        if (!_noSelectWidget) {
            _noSelectWidget = new CWQWorkNoSelect;
            stackedWidget->addWidget(_noSelectWidget);
        }
        stackedWidget->setCurrentWidget(_noSelectWidget);
        _currentRow = -1;
        return true;
    }
    if (row == _currentRow)
        return false;
    _currentRow = row;
    listWorkBench->selectRow(row);
    auto* record = reinterpret_cast<CWQModelWorkBench*>(model->getItem(row));
    if (record->dialogType == WQ::WQDILAOG_TYPE_NOTICE && !record->dialogId.isEmpty())
        showNoticePage(record);
    else
        showNeedDevPage(record);
    // The empty page lives only while nothing is chosen. Its pointer is reset because the branch
    // above builds a new page only when it finds null.
    if (_noSelectWidget) {
        stackedWidget->removeWidget(_noSelectWidget);
        delete _noSelectWidget;
        _noSelectWidget = nullptr;
    }
    return true;
}

void CWQWorkBenchTab::showNeedDevPage(CWQModelWorkBench* record)
{
    if (!_needDevWidget) {
        _needDevWidget = new CWQWorkNeedDev;
        stackedWidget->addWidget(_needDevWidget);
    }
    // Filled before it is brought to the front, so the previous application's content does not
    // appear first.
    _needDevWidget->setAppCode(record);
    stackedWidget->setCurrentWidget(_needDevWidget);
}

void CWQWorkBenchTab::showNoticePage(CWQModelWorkBench* record)
{
    const CWQShellHooks& hooks = CWQShellHooks::instance();
    // The hook may be unset and may return no page; in both cases this method leaves the stack
    // alone.
    QWidget* page = hooks.openChatByDialogId
        ? hooks.openChatByDialogId(record->dialogId, WQ::WQDILAOG_TYPE_NOTICE, QString(), QString())
        : nullptr;
    if (!page)
        return;
    // Only the page moves: the conversation list keeps its row and its entries untouched.
    auto* owner = qobject_cast<QStackedWidget*>(page->parentWidget());
    // A page in another stack is taken out there and added here, and addWidget() returns the index
    // to switch to. A page without a stack is just added, and one already in this stack only comes
    // to the front.
    if (owner && owner != stackedWidget) {
        owner->removeWidget(page);
        stackedWidget->setCurrentIndex(stackedWidget->addWidget(page));
    } else {
        if (!owner)
            stackedWidget->addWidget(page);
        stackedWidget->setCurrentWidget(page);
    }
}

void CWQWorkBenchTab::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap&)
{
    if (statCode != 0)
        return;
    // parseAppList() reads the list of the current uPlatId, so a notice for another one is of no
    // use here.
    if (uPlatId == CWQBuilder::instance()->getCurrentUPlatId() && type == WQNR::NOTIFY_WORKBENCK_APPLIST_GET)
        parseAppList();
}

void CWQWorkBenchTab::on_listWorkBench_clicked(const QModelIndex& index)
{
    selectAppRow(index.row());
}

// Carries the choice over a hide and show. Both events are consumed here, so showEvent() and
// hideEvent() are not called for this widget, and work for them belongs in this method.
bool CWQWorkBenchTab::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Had row 2 been chosen, the hide left _lastRow at 2 and _currentRow at -1, so row 2 is
        // selected anew. With no choice both are -1 and the empty page stays.
        if (_lastRow != _currentRow)
            selectAppRow(_lastRow);
        return true;
    }
    if (event->type() == QEvent::Hide) {
        _lastRow = _currentRow;
        // Makes selectAppRow() run in full on the next show instead of returning early, which also
        // brings the notice page back if another stack has taken it meanwhile.
        _currentRow = -1;
        return true;
    }
    return QWidget::event(event);
}
