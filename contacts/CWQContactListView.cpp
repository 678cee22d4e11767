/*
 * Shows the model's rows, decides which of them can become current and reports choices through
 * clicked(), which it emits by hand when a key, the menu or a deletion moves the selection.
 * reloadContacts() and refreshView() both end in showRows(), which restores the current cell,
 * sizes the rows and sets the placeholder. An invalid index in clicked() stands for no row.
 * Deletion runs from a right press through openContactMenu() and onRemoveContact() to a question
 * that looks the contact up again by id, because rows and record addresses do not survive a
 * reload.
 */
#include "contacts/CWQContactListView.h"

#include "contacts/CWQContactDeleteQuestion.h"
#include "contacts/CWQContactListDelegate.h"
#include "contacts/CWQContactListModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQContactDB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

quint64 currentPlat()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

// The rows before the contacts: New contact, manager (maybe), subscriptions, broadcasts.
constexpr int kFirstContactRow = 4;

} // namespace

CWQContactListView::CWQContactListView()
    : m_listDelegate(new CWQContactListDelegate(this))
    , m_listModel(new CWQContactListModel)
    , placeholderLayout(new QHBoxLayout)
{
    setItemDelegate(m_listDelegate);
    // Has to come before applySettings(), which hides and sizes columns that exist only once a
    // model is set.
    setModel(m_listModel);
    // The scale becomes the border width of a selected cell, so 1.5 gives 1.5px.
    setStyleSheet(
        QStringLiteral("QTableView{gridline-color:rgb(221,223,235);border-left:0px solid;"
                       "background-color:rgb(221,223,235);border-color:rgb(221,223,235);border-radius:0px;"
                       "color:black;outline:0px;}QTableView::item:selected{border:")
        + QString::number(g_uiScale, 'g', 6)
        + QStringLiteral("px;background-color:rgb(117,138,164);color:rgb(255,255,255);}"));
    applySettings();
    // The view filters its own events, so eventFilter() gets key presses before QTableView handles
    // them.
    installEventFilter(this);
    setLayout(placeholderLayout);
    placeholderLabel.setText(tr("no contacter"));
    placeholderLabel.setFixedHeight(scaledPixels(60));
    placeholderLabel.setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    placeholderLayout->addWidget(&placeholderLabel, 0, Qt::AlignCenter);
}

CWQContactListView::~CWQContactListView()
{
    // The view lets go of the delegate, and below of the model, before each is deleted, so it is
    // not left pointing at a dead object.
    setItemDelegate(nullptr);
    delete m_listDelegate;
    setModel(nullptr);
    delete m_listModel;
    // The label is a member that the layout made a child of the view. It is destroyed with the
    // members, before the base class deletes the remaining children, so it is only taken out of
    // the layout here.
    placeholderLayout->removeWidget(&placeholderLabel);
    delete placeholderLayout;
}

// Runs again after each rebuild, since resizeRowsToContents() reads the size hints once and new
// rows have to be measured anew.
void CWQContactListView::applySettings()
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(scaledPixels(250));
    setColumnHidden(0, true);
    setColumnWidth(0, 0);
    setColumnWidth(1, scaledPixels(250));
    setContentsMargins(0, 0, 0, 0);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Must precede resizeRowsToContents(): a larger minimum from the style could keep the 22-high
    // header rows taller than their hint.
    verticalHeader()->setMinimumSectionSize(0);
    setFrameShape(QFrame::NoFrame);
    resizeColumnsToContents();
    resizeRowsToContents();
    // Fitting the columns to their contents may have changed the widths, so the hidden column and
    // the fixed width are set once more.
    setColumnHidden(0, true);
    setColumnWidth(1, scaledPixels(250));
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CWQContactListView::reloadContacts()
{
    // The place follows the contact on it: one sorted in above moves it down a row.
    const QModelIndex current = currentIndex();
    const ContactRow* contact
        = isContactRow(current.row()) ? m_listModel->contactRow(current.row()) : nullptr;
    // Only the id is kept, because the reload deletes the record. A row that is no contact gives
    // 0.
    const quint64 contactId = contact ? contact->contact.id : 0;
    m_listModel->reloadContactList();
    // With the contact on row 5 and a new one sorted in above it, this gives 6. For id 0, a
    // vanished contact or a mode other than 0 it gives -1, and the old row number decides.
    const int moved = rowOfContact(contactId);
    showRows(moved >= 0 ? moved : current.row(), current.column());
}

// Keeps the place by row number alone and does not follow a contact that has moved, as
// reloadContacts() does.
void CWQContactListView::refreshView()
{
    const QModelIndex current = currentIndex();
    m_listModel->refreshList();
    showRows(current.row(), current.column());
}

void CWQContactListView::showRows(int currentRow, int currentColumn)
{
    // The rows come back whenever an answer arrives in the background; the user's place,
    // where the arrow keys move from, stays where it was.
    if (currentRow >= 0 && currentRow < m_listModel->rowCount())
        setCurrentIndex(m_listModel->index(currentRow, currentColumn));
    applySettings();
    const int rows = m_listModel->activeRowCount();
    placeholderLabel.setText(tr("no contacter"));
    // One contact brings its letter header along, so even with three category rows it makes five
    // rows; four or fewer mean there is no contact.
    placeholderLabel.setVisible(contactListMode == 0 && rows <= kFirstContactRow);
    // Row 0 of an account list is its title, so a single row means no accounts. The managers list
    // never shows the placeholder.
    if (contactListMode == 4) {
        placeholderLabel.setText(tr("no spoken"));
        placeholderLabel.setVisible(rows <= 1);
    } else if (contactListMode == 3) {
        placeholderLabel.setText(tr("no sub"));
        placeholderLabel.setVisible(rows <= 1);
    }
}

void CWQContactListView::removeContact(quint64 contactId)
{
    m_listModel->removeContact(contactId);
    refreshView();
}

// Answers from the managers of the last load, without asking the store.
bool CWQContactListView::isManager(const QString& userUniId) const
{
    return m_listModel->containsManager(userUniId);
}

// Moves the current cell without emitting clicked(), unlike selectNear(). A row out of range
// clears the selection.
void CWQContactListView::selectRow(int row)
{
    const QModelIndex index = m_listModel->index(row, 1);
    setCurrentIndex(index);
    if (!index.isValid())
        selectionModel()->clearSelection();
}

// The value is a record address whose type depends on the mode: ContactRow, ManagerRow or
// SpokespersonRow. It dangles once that list is loaded again; a row out of range gives an empty
// QVariant.
QVariant CWQContactListView::rowData(int row) const
{
    return m_listModel->data(m_listModel->index(row, 1), Qt::DisplayRole);
}

// Looks in the contacts list whatever the mode, so the mode has to be checked separately where it
// matters. A row out of range is no contact.
bool CWQContactListView::isContactRow(int row) const
{
    const ContactRow* contact = m_listModel->contactRow(row);
    return contact && contact->rowType == ContactRow::Contact;
}

bool CWQContactListView::hasContactRow() const
{
    for (int row = 0; row < m_listModel->activeRowCount(); ++row)
        if (isContactRow(row))
            return true;
    return false;
}

// Leaves contacts and New contact as the rows where the arrow keys may stop.
bool CWQContactListView::isSkippedRow(int row) const
{
    const ContactRow* contact = m_listModel->contactRow(row);
    return !contact || contact->rowType == ContactRow::LetterHeader
        || (contact->rowType == ContactRow::Category && contact->categoryKind != ContactRow::NewContact);
}

// setCurrentIndex() does not emit clicked(), so listeners are told by hand.
void CWQContactListView::makeCurrentAndReport(int row)
{
    const QModelIndex index = m_listModel->index(row, 1);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    emit clicked(index);
}

// With exact the row is taken as given, and one out of range clears the current cell and reports
// an invalid index. Without it, row is the place where a contact stood, and a contact at or next
// to it is taken. -1 asks for no row at all.
void CWQContactListView::selectNear(int row, bool exact)
{
    const int count = m_listModel->activeRowCount();
    if (row == -1) {
        setCurrentIndex(QModelIndex());
        emit clicked(QModelIndex());
        return;
    }
    // Only the category rows are left: four of them, or three without the managers' row (in
    // the cloud organisation, or for a manager).
    if (!hasContactRow()) {
        emit clicked(QModelIndex());
        return;
    }
    if (exact) {
        const QModelIndex index = m_listModel->index(row, 1);
        setCurrentIndex(index);
        emit clicked(index);
        return;
    }
    // A neighbour that is no contact is not clicked: a category row would switch the list.
    auto take = [&](int candidate) {
        if (isContactRow(candidate)) {
            makeCurrentAndReport(candidate);
        } else {
            setCurrentIndex(QModelIndex());
            emit clicked(QModelIndex());
        }
    };
    // The bottom contact went but its group lives on: with contacts on rows 5 and 6, deleting 6
    // leaves a count of 6, and row 5 is taken.
    if (row == count) {
        if (row - 1 >= 0)
            take(isContactRow(row - 1) ? row - 1 : row - 2);
    } else if (row < count) {
        // The rows below have moved up into the gap. If row 5 closed its group, the next letter
        // header now stands on 5 and its first contact on 6.
        take(isContactRow(row) ? row : row + 1);
    } else if (row - 1 < count) {
        take(isContactRow(row - 1) ? row - 1 : row - 2);
    } else {
        // The bottom contact took its header with it: deleting row 7 of eight rows leaves six, and
        // 7 - 2 = 5 is the new bottom contact.
        take(row - 2);
    }
}

void CWQContactListView::selectManagerNear(int row)
{
    const int count = m_listModel->activeRowCount();
    // Only the title row is left, so there is no manager to report.
    if (contactListMode == 1 && count == 1) {
        emit clicked(QModelIndex());
        return;
    }
    const QModelIndex index = m_listModel->index(row, 1);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    // A title or department header becomes current but is not reported.
    const ManagerRow* manager = m_listModel->managerRow(row);
    if (manager && manager->rowKind == ManagerRow::Manager)
        emit clicked(index);
}

// On the bottom row it stays put. When nothing selectable follows, it returns the row count, which
// is no valid row and which selectNear() reports as an invalid index.
int CWQContactListView::nextSelectableRow(int row) const
{
    const int count = m_listModel->activeRowCount();
    if (row == count - 1)
        return row;
    for (int r = row + 1; r < count; ++r)
        if (!isSkippedRow(r))
            return r;
    return count;
}

// Moves from the selected row, not the current one, and does nothing without a selection or
// outside the contacts list.
void CWQContactListView::handleKeyPress(QKeyEvent* event)
{
    if (contactListMode != 0 || !selectionModel() || selectionModel()->selectedIndexes().isEmpty())
        return;
    const int row = selectionModel()->selectedIndexes().first().row();
    if (event->key() == Qt::Key_Up) {
        int target = -1;
        if (row == 0) {
            target = 0;
        } else {
            for (int r = row - 1; r >= 0 && target < 0; --r) {
                const ContactRow* contact = m_listModel->contactRow(r);
                if (!contact || contact->rowType == ContactRow::LetterHeader)
                    continue;
                // Outside a search, Up from the first contact on row 5 passes rows 4 to 1 and
                // stops at New contact on row 0.
                if (!searchMode) {
                    if (!isSkippedRow(r))
                        target = r;
                } else {
                    // In a search Up stays among the contacts. From the first contact on row 5 the
                    // loop skips the header on 4 and meets the broadcasts row on 3, and 3 + 2 is
                    // row 5 again.
                    target = contact->rowType == ContactRow::Contact ? r : r + 2;
                }
            }
        }
        selectNear(target, true);
    } else if (event->key() == Qt::Key_Down) {
        selectNear(nextSelectableRow(row), true);
    }
}

void CWQContactListView::onRemoveContact()
{
    const quint64 contactId = pendingContactId;
    const int row = rowOfContact(contactId);
    // The contact may have gone between the right click and the menu choice; the selection then
    // settles near the current row and no question is asked.
    if (contactId == 0 || row < 0) {
        selectNear(currentIndex().row(), false);
        return;
    }
    const ContactRow* contact = m_listModel->contactRow(row);
    const QString name = contact->contact.name.isEmpty() ? contact->contact.mobile : contact->contact.name;
    // The list may be reloaded or the contact deleted while the question is open: the
    // answer finds the contact's row again by its id.
    CWQContactDeleteQuestion::ask(
        this, this, currentPlat(), contactId, name,
        [this, contactId] { return rowOfContact(contactId) >= 0; },
        [this] { selectNear(currentIndex().row(), false); });
}

int CWQContactListView::rowOfContact(quint64 contactId) const
{
    if (contactId == 0 || contactListMode != 0)
        return -1;
    // Row 4 is the earliest place for a contact: with three category rows the first header is on
    // row 3. The type is checked because a header carries a contact's id too.
    for (int row = kFirstContactRow; row < m_listModel->activeRowCount(); ++row) {
        const ContactRow* contact = m_listModel->contactRow(row);
        if (contact && contact->rowType == ContactRow::Contact && contact->contact.id == contactId)
            return row;
    }
    return -1;
}

bool CWQContactListView::openContactMenu(const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() < kFirstContactRow || !isContactRow(index.row()))
        return false;
    // The id is kept, not the row, since rows may shift before the menu entry is chosen. It is
    // read before clicked() runs its listeners, which may change the list.
    pendingContactId = m_listModel->contactRow(index.row())->contact.id;
    setCurrentIndex(index);
    emit clicked(index);
    auto* menu = new QMenu(this);
    QAction* remove = menu->addAction(tr("Delete contact"));
    connect(remove, &QAction::triggered, this, &CWQContactListView::onRemoveContact);
    CWQAsk::popup(menu, globalPos);
    return true;
}

void CWQContactListView::mousePressEvent(QMouseEvent* event)
{
    if (contactListMode == 0 && event->button() == Qt::RightButton) {
        // A right press on rows 0 to 3 ends here without reaching QTableView, so it does not
        // select a category row.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && index.row() < kFirstContactRow)
            return;
        openContactMenu(event->pos(), event->globalPos());
    }
    QTableView::mousePressEvent(event);
}

bool CWQContactListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event's position is relative to the view, whereas indexAt() expects viewport
        // coordinates.
        const QModelIndex index = indexAt(viewport()->mapFrom(this, mouse->pos()));
        // The menu opens on the press only: opening it on the release too ran it twice.
        if (contactListMode == 0 && mouse->button() != Qt::RightButton) {
            if (index.isValid())
                emit clicked(index);
        } else if (contactListMode != 0 && index.isValid()) {
            // The title row is reported but does not become current.
            if (index.row() != 0)
                setCurrentIndex(index);
            emit clicked(index);
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Key presses are consumed here, so QTableView's own navigation does not run. In modes
        // other than 0, where handleKeyPress() returns at once, the keys therefore move nothing.
        handleKeyPress(static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void CWQContactListView::markInvitationsRead()
{
    const quint64 uPlatId = currentPlat();
    const quint64 last = CWQBuilder::instance()->getInvitationLastReadedTime(uPlatId);
    const quint64 newest = CWQContactDB::getInvitationMaxModifyTime(uPlatId);
    // The request and the refresh go out only when something is newer than the last read time: 100
    // against 150 marks everything up to 150, while equal times do nothing.
    if (last < newest) {
        CWQBuilder::instance()->module<CWQModuleReqContact>()->markInvitationsBeenRead(uPlatId, newest);
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_BEENREAD, 0, QString(), QVariantMap());
    }
}
