/*
 * Lists contact invitations in a one-column table with a live widget on each row. The model keeps
 * heap records as integer pointers and hands them out through data(); the delegate turns that
 * value back into a record and creates the row widget when the row is painted. The view loads the
 * model, attaches it once, and from then on follows notifications for the current platform, which
 * reload, remove or re-read records. The records belong to the model, so a pointer taken from an
 * index is good until the next reload or removal.
 */
#include "contacts/CWQNewContactTableviewEx.h"

#include "contacts/CWQNewContactItem.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQRetire.h"
#include "store/CWQContactDB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace {
// Asked afresh on each call, so a change of platform takes effect at the next query with no copy
// to update here.
quint64 platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}
} // namespace

CWQNewContactItemModelEx::CWQNewContactItemModelEx() = default;

CWQNewContactItemModelEx::~CWQNewContactItemModelEx()
{
    clearRows();
}

// Reverses the packing done by data(). An invalid index gives an invalid variant, which converts
// to 0 and so to a null pointer; callers have to test for that.
CWQModelContactInvitation* CWQNewContactItemModelEx::recordOf(const QVariant& value)
{
    return reinterpret_cast<CWQModelContactInvitation*>(quintptr(value.toULongLong()));
}

void CWQNewContactItemModelEx::clearRows()
{
    // The list holds plain integers, so dropping an entry frees nothing by itself.
    for (quintptr row : qAsConst(m_rows))
        delete reinterpret_cast<CWQModelContactInvitation*>(row);
    m_rows.clear();
}

void CWQNewContactItemModelEx::loadInvitations()
{
    // The reset brackets the exchange of records: the view lets go of its indexes and row widgets,
    // and the next paint makes widgets for the new records.
    beginResetModel();
    clearRows();
    for (CWQModelContactInvitation* invitation : CWQContactDB::getPendingInvitations(platId()))
        m_rows.append(reinterpret_cast<quintptr>(invitation));
    endResetModel();
}

// Linear search by id; -1 means not listed, which holds() relies on.
int CWQNewContactItemModelEx::rowOf(quint64 invitationId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (reinterpret_cast<CWQModelContactInvitation*>(m_rows.at(i))->id == invitationId)
            return i;
    return -1;
}

// Overwrites the contents of the existing record, so the address that data() exposes and the row
// widget was given stays valid. No model signal is sent, so the caller has to repaint, as
// onNotifyRefresh() does through refreshView().
void CWQNewContactItemModelEx::refreshInvitation(quint64 invitationId)
{
    const int row = rowOf(invitationId);
    if (row < 0)
        return;
    std::unique_ptr<CWQModelContactInvitation> fresh(CWQContactDB::getInvitationById(platId(), invitationId));
    // An invitation the database does not return keeps its row and its present contents.
    if (!fresh)
        return;
    *reinterpret_cast<CWQModelContactInvitation*>(m_rows.at(row)) = *fresh;
}

void CWQNewContactItemModelEx::removeInvitation(quint64 invitationId)
{
    QMutexLocker lock(&m_mutex);
    const int row = rowOf(invitationId);
    // An unknown id leaves before the reset, so the row widgets are not rebuilt for nothing.
    if (row < 0)
        return;
    // This is a full reset, not a row removal: the view releases the widgets of the remaining rows
    // too, and paint() builds them again.
    beginResetModel();
    delete reinterpret_cast<CWQModelContactInvitation*>(m_rows.takeAt(row));
    endResetModel();
}

int CWQNewContactItemModelEx::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() && parent.column() != 0 ? 0 : m_rows.size();
}

int CWQNewContactItemModelEx::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CWQNewContactItemModelEx::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return {};
    // The value is the address of the record, not text to draw; read it through recordOf().
    if (role == Qt::DisplayRole || role == Qt::DecorationRole || role == Qt::EditRole)
        return QVariant::fromValue(qulonglong(m_rows.at(index.row())));
    // The default sizeHint() of the delegate reads this role, so resizeRowsToContents() gets its
    // row height from here.
    if (role == Qt::SizeHintRole)
        return QSize(scaledPixels(520), scaledPixels(210));
    return {};
}

QVariant CWQNewContactItemModelEx::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return QString::number(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CWQNewContactItemModelEx::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

CWQNewContactItemDelegateEx::CWQNewContactItemDelegateEx(QAbstractItemView* view)
    : m_view(view)
{
}

void CWQNewContactItemDelegateEx::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CWQModelContactInvitation* record = CWQNewContactItemModelEx::recordOf(index.data(Qt::DisplayRole));
    if (!record || index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The widget is looked up on the view at each paint and made just once per row; the record is
    // handed over at that moment, while the conversation is refreshed on later paints too.
    auto* row = qobject_cast<CWQNewContactItem*>(m_view->indexWidget(index));
    if (!row) {
        row = new CWQNewContactItem;
        m_view->setIndexWidget(index, row);
        row->setInvitation(record);
    }
    row->refreshConversation();
}

void CWQNewContactItemDelegateEx::destroyEditor(QWidget* editor, const QModelIndex&) const
{
    CWQRetire::later(editor);
}

CWQNewContactTableviewEx::CWQNewContactTableviewEx()
{
    // Neither object gets a parent and the view does not take ownership of them, so the destructor
    // deletes both.
    m_model = new CWQNewContactItemModelEx;
    m_delegate = new CWQNewContactItemDelegateEx(this);
    // Its menu is its own (a right press), popped up without a loop.
    setContextMenuPolicy(Qt::NoContextMenu);
    setStyleSheet(
        QStringLiteral("QTableView{gridline-color:rgb(255,255,255);border:0px solid;background-color:rgb("
                       "255,255,255);padding-left:")
        + QString::number(10) + "px;padding-top:" + QString::number(10) + "px;}"
        + "QTableView::item{border-width:0px;padding-left:" + QString::number(-22) + "px;}");
    m_layout = new QHBoxLayout;
    setLayout(m_layout);
    m_emptyLabel.setText(tr("no new contact"));
    m_layout->addWidget(&m_emptyLabel, 0, Qt::AlignCenter);
    m_emptyLabel.hide();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQNewContactTableviewEx::onNotifyRefresh);
}

CWQNewContactTableviewEx::~CWQNewContactTableviewEx()
{
    // Detaching the model first makes the view release its row widgets while the delegate, whose
    // destroyEditor() receives them, still exists.
    setModel(nullptr);
    m_layout->removeWidget(&m_emptyLabel);
    // The label is a member and not a heap object, so it must not stay among the children that the
    // parent would delete.
    m_emptyLabel.setParent(nullptr);
    delete m_delegate;
    delete m_model;
}

void CWQNewContactTableviewEx::reloadInvitations()
{
    if (!m_model || !m_delegate)
        return;
    m_model->loadInvitations();
    // The model is attached after its first load; the flag also opens onNotifyRefresh(), which
    // ignores notifications until then.
    if (!m_attached) {
        setModel(m_model);
        setItemDelegate(m_delegate);
        m_attached = true;
    }
    refreshView();
}

void CWQNewContactTableviewEx::refreshView()
{
    resizeRowsToContents();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MouseTracking);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFixedWidth(scaledPixels(520));
    m_emptyLabel.setVisible(m_model->rowCount() == 0);
    viewport()->update();
}

void CWQNewContactTableviewEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->pos());
        CWQModelContactInvitation* record = CWQNewContactItemModelEx::recordOf(index.data(Qt::DisplayRole));
        if (index.isValid() && record) {
            // The id is kept instead of the record pointer, because a reload while the menu is
            // open deletes the record.
            m_pendingDeleteId = record->id;
            auto* menu = new QMenu(this);
            QAction* remove = menu->addAction(tr("delete new contact"));
            connect(remove, &QAction::triggered, this, &CWQNewContactTableviewEx::onRemoveContact);
            CWQAsk::popup(menu, event->globalPos());
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

void CWQNewContactTableviewEx::onRemoveContact()
{
    // Zero means that no row has been picked yet. The local copy fixes the choice, so a later
    // right press on another row cannot change what the open question is about.
    const quint64 invitationId = m_pendingDeleteId;
    if (invitationId == 0)
        return;
    // A deleted invitation cannot be brought back: the user confirms first. The list may be
    // reloaded meanwhile; an invitation no longer listed is left alone.
    const quint64 uPlatId = platId();
    // The platform id was taken before the question, so the request goes to the platform the user
    // was asked on. The model is not touched here; a delete notification takes the row out.
    CWQAsk::question(this, tr("Delete this invitation?"), this, [this, uPlatId, invitationId] {
        if (m_model->holds(invitationId))
            CWQBuilder::instance()->module<CWQModuleReqContact>()->deleteContactInvitation(
                uPlatId, invitationId);
    });
}

void CWQNewContactTableviewEx::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap retData)
{
    // Skips other platforms, failed requests and anything that arrives before the first load.
    if (uPlatId != platId() || statCode != 0 || !m_attached)
        return;
    const quint64 id = retData.value(QStringLiteral("invitationId")).toULongLong();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST:
        reloadInvitations();
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_DELETE:
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT:
        m_model->removeInvitation(id);
        refreshView();
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_MESSAGE:
        m_model->refreshInvitation(id);
        refreshView();
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_REPLY:
        reloadInvitations();
        break;
    default:
        break;
    }
}
