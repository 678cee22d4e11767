/*
 * Fills a fixed-size table with a group's activities and opens an activity's page when its row is
 * clicked. The constructor builds the table, subscribes to the notify centre and then asks the
 * activity module for the list, so rows arrive later through onNotifyRefresh and not from the
 * query call. That slot turns each activity into cells with makeActivityRow. The first cell
 * carries a map with the type and the activity id, which both the badge delegate and the click
 * handler read back, so its keys must stay the same in all three places.
 */
#include "groups/CWQGroupNoticeDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQModuleReqActivity.h"
#include "records/CKLModelConvGroup.h"
#include "shell/widgets/CWQNoticeTypeWidget.h"
#include "store/CKLConvGroupDB.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {
const char* const kTableStyle
    = "QTableView {selection-background-color:#E6E9F1;selection-color:#476294;border: 1px "
      "solid #c7cbd2;color: #9EA7AF;}QHeaderView::section {background-color:white; "
      "color:#476294; border:0px; border-bottom: 1px solid #D3D3D3;}";
} // namespace

void CWQGroupNoticeItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Text columns go straight to Qt's own painting, past the direct base class, whose paint is
    // kept for the badge column.
    if (index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    CWQAbstractItemDelegate::paint(painter, option, index);
}

QWidget* CWQGroupNoticeItemDelegate::createItemWidget(const QModelIndex& index) const
{
    // Null means that the cell has no widget. The badge is made without a parent, so its lifetime
    // rests with whoever calls this.
    if (!index.isValid() || index.column() != 0)
        return nullptr;
    auto* badge = new CWQNoticeTypeWidget;
    // The type is stored as text by makeActivityRow and turned back into a number here: category 4
    // is kept as "4" and read as 4.
    badge->setType(index.data().toMap().value(QStringLiteral("type")).toInt());
    return badge;
}

CWQGroupNoticeDialog::CWQGroupNoticeDialog(const QString& groupDialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_groupDialogId(groupDialogId)
{
    setFixedSize(scaledPixels(572), scaledPixels(502));
    m_lblTitle->setText(tr("Group Activity"));
    m_lblTitle->setVisible(true);
    m_btnMin->hide();
    m_btnMax->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQGroupNoticeDialogBg"));
    auto* vlMain = setupGroupFrame(this);
    vlMain->setContentsMargins(0, 0, 0, scaledPixels(10));
    vlMain->setSpacing(0);
    auto* hlTableView = new QHBoxLayout;
    hlTableView->setContentsMargins(scaledPixels(20), scaledPixels(20), scaledPixels(20), scaledPixels(10));
    m_table = new QTableView(m_frameWidget);
    m_table->setObjectName(QStringLiteral("tVGroupNotice"));
    m_table->setMinimumSize(scaledPixels(532), scaledPixels(370));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(scaledPixels(40));
    m_table->verticalHeader()->setMinimumSectionSize(scaledPixels(40));
    QHeaderView* header = m_table->horizontalHeader();
    header->setFixedHeight(scaledPixels(40));
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    // The last section takes the width left over, so the width set for the time column further
    // down is only a starting value.
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    QFont headerFont = header->font();
    headerFont.setPointSizeF(10.5);
    header->setFont(headerFont);
    QFont tableFont = m_table->font();
    tableFont.setPointSizeF(12);
    m_table->setFont(tableFont);
    m_table->setStyleSheet(QString::fromLatin1(kTableStyle));
    hlTableView->addWidget(m_table);
    vlMain->addLayout(hlTableView);
    auto* line = new QFrame(m_frameWidget);
    line->setObjectName(QStringLiteral("hlineBottom"));
    line->setFrameShape(QFrame::HLine);
    vlMain->addWidget(line);
    auto* hlBottom = new QHBoxLayout;
    hlBottom->setContentsMargins(0, scaledPixels(10), scaledPixels(20), 0);
    hlBottom->addStretch(1);
    auto* close = new QPushButton(tr("Close"), m_frameWidget);
    close->setObjectName(QStringLiteral("btnGroupNoticeCancel"));
    close->setFixedSize(scaledPixels(80), scaledPixels(25));
    hlBottom->addWidget(close);
    vlMain->addLayout(hlBottom);

    // The table is the parent of both the model and the delegate because setModel and
    // setItemDelegate take no ownership; this way they are deleted with it.
    m_activityModel = new CWQColTableModel(m_table);
    // QT_TR_NOOP only marks the texts for translation; the tr call in the loop looks them up at
    // run time. The order matches the cells of makeActivityRow.
    const char* headers[]
        = { QT_TR_NOOP("type"), QT_TR_NOOP("Name"), QT_TR_NOOP("Promoter"), QT_TR_NOOP("Time") };
    for (int section = 0; section < 4; ++section)
        m_activityModel->setHeaderData(section, Qt::Horizontal, tr(headers[section]), Qt::EditRole);
    m_table->setModel(m_activityModel);
    m_table->setItemDelegate(new CWQGroupNoticeItemDelegate(m_table));
    // The type column takes what its widest badge needs from the name column.
    const int typeWidth = CWQNoticeTypeWidget::widestWidth();
    // Type and name share a fixed sum, so the later columns start at the same place whatever the
    // badge needs. At a scale of 1, a badge of 90 leaves 309 - 90 = 219 for the name. The widths
    // are set after setModel because a header without a model has no sections to resize.
    const int widths[]
        = { typeWidth, scaledPixels(236 + 73) - typeWidth, scaledPixels(121), scaledPixels(95) };
    for (int column = 0; column < 4; ++column)
        m_table->setColumnWidth(column, widths[column]);

    connect(m_table, &QTableView::clicked, this, &CWQGroupNoticeDialog::onChooseRowIndex);
    connect(close, &QPushButton::clicked, this, &CWQGroupNoticeDialog::onCloseDialog);
    // Connected before the query below, so that a reply cannot arrive unheard. With no activity
    // module nothing is asked and the table stays empty.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQGroupNoticeDialog::onNotifyRefresh);
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqActivity* module = services->activity())
        module->queryActitityNew(services->currentPlatId(), m_groupDialogId);
}

CWQGroupNoticeDialog::~CWQGroupNoticeDialog() = default;

QVariantList CWQGroupNoticeDialog::makeActivityRow(const QVariantMap& activity) const
{
    // The lookup hands over a member object that is deleted here when the row is done. A promoter
    // who is not found gives an empty name and the row is still shown.
    const std::unique_ptr<CKLModelConvGroupMember> promoter(
        CKLConvGroupDB::getMemberByUserUniId(CWQGroupServices::instance()->currentPlatId(),
            activity.value(QStringLiteral("creatorUniId")).toString(), m_groupDialogId));
    const int category = activity.value(QStringLiteral("category")).toInt();
    // Category 4 shows its title and the others their content. The time is read as milliseconds
    // since 1970 and shown in local time on a 24-hour clock, so a missing createTime counts as 0
    // and reads "01-01 00:00" in UTC.
    return { QVariantMap { { QStringLiteral("type"), QString::number(category) },
                 { QStringLiteral("activityID"),
                     QString::number(activity.value(QStringLiteral("id")).toULongLong()) } },
        activity.value(category == 4 ? QStringLiteral("title") : QStringLiteral("content")).toString(),
        promoter ? promoter->name : QString(),
        QDateTime::fromMSecsSinceEpoch(activity.value(QStringLiteral("createTime")).toLongLong())
            .toLocalTime()
            .toString(QStringLiteral("MM-dd hh:mm")) };
}

QString CWQGroupNoticeDialog::recordDomain() const
{
    // The "@" is kept in the result: for "g7@abc" the position is 2 and the answer is "@abc". For
    // "g7" the position is -1 and the current domain is used.
    const int at = m_groupDialogId.indexOf(QLatin1Char('@'));
    if (at >= 0)
        return m_groupDialogId.mid(at);
    // An id without a domain belongs to the current platform's domain.
    return QLatin1Char('@') + CWQGroupServices::instance()->currentRecordDomain();
}

void CWQGroupNoticeDialog::onChooseRowIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The click may land in any column, but only column 0 holds the type and id, so the row's
    // first cell is always the one read.
    const QVariantMap cell = m_activityModel->index(index.row(), 0).data().toMap();
    CWQGroupServices* services = CWQGroupServices::instance();
    services->openActivityPage(services->currentPlatId(), recordDomain(),
        cell.value(QStringLiteral("type")).toInt(), cell.value(QStringLiteral("activityID")).toLongLong());
}

void CWQGroupNoticeDialog::onCloseDialog()
{
    close();
}

void CWQGroupNoticeDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    // The signal is shared, so replies for other requests, platforms or groups are dropped here. A
    // failed or empty reply also leaves the rows already shown untouched.
    if (type != WQNR::NOTIFY_REFRESH_ACTIVITY_QUERYNEW
        || uPlatId != CWQGroupServices::instance()->currentPlatId() || statCode != 0 || retData.isEmpty()
        || retData.value(QStringLiteral("dialogId")).toString() != m_groupDialogId)
        return;
    const QVariantList activities = retData.value(QStringLiteral("result")).toList();
    // Each accepted reply replaces the whole list in the reply's order. A reply whose "result"
    // holds no entries therefore empties the table.
    m_activityModel->clear();
    for (int i = 0; i < activities.size(); ++i)
        m_activityModel->insertItems(i, makeActivityRow(activities.at(i).toMap()));
}
