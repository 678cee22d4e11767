/*
 * Shows either the root rows or the user's documents, by the process-wide list mode, and turns
 * mouse presses into clicks, a delete menu and removals. A right press copies the document's ids
 * out of its record, because the confirmed removal runs later, when the rows may have been
 * rebuilt. The list of pending uploads is shared with the model by address and also filled by the
 * delegate and the tab widget. Its records are owned here and freed on removal or with the view.
 */
#include "documents/tab/CWQDocmentTableView.h"

#include "documents/tab/CWQDocListLook.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocumentDelgate.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQCommonDB.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>

CWQDocmentTableView::CWQDocmentTableView()
{
    m_model = new CWQDocmentModel(this);
    // The model gets the list's address, not a copy, so uploads that a load finds still running
    // land in the same list that pendingUpload searches.
    m_model->setPendingUploads(&pendingUploads);
    m_delegate = new CWQDocumentDelgate(this);
    m_model->initRootItems();
    setModel(m_model);
    setItemDelegate(m_delegate);
    CWQDocListLook::apply(this, false);
    auto* layout = new QHBoxLayout(this);
    m_emptyLabel.setText(tr("no doc file"));
    m_emptyLabel.setAlignment(Qt::AlignCenter);
    m_emptyLabel.hide();
    // The layout makes the label a child of the view although it is a member by value. Members are
    // destroyed before the base class deletes the children, so the label has left the child list
    // by then and is not deleted twice.
    layout->addWidget(&m_emptyLabel);
    loadingAnimation = new CWQAnimate;
    layout->addWidget(loadingAnimation, 0, Qt::AlignCenter);
    loadingAnimation->hide();
}

CWQDocmentTableView::~CWQDocmentTableView()
{
    // The layout made the animation a child too; deleting it here takes it off the child list
    // before the base class frees what is left.
    delete loadingAnimation;
    qDeleteAll(pendingUploads);
}

void CWQDocmentTableView::refreshView()
{
    m_model->refreshModel();
    CWQDocListLook::applySettings(this, false);
    // Root rows never count as empty, so the label appears only in the documents mode.
    const bool empty
        = CWQDocListState::docListMode == CWQDocListState::MyDocuments && m_model->documents().isEmpty();
    m_emptyLabel.setVisible(empty);
}

void CWQDocmentTableView::reloadDocuments()
{
    loaded = true;
    // Loading comes before the refresh, which decides from the rebuilt list whether the empty
    // label shows.
    m_model->loadDocuments();
    refreshView();
}

void CWQDocmentTableView::mousePressEvent(QMouseEvent* event)
{
    // The base class never sees a press: the view reports clicks itself, on the press.
    const QModelIndex index = indexAt(event->pos());
    const int mode = CWQDocListState::docListMode;
    if (mode == CWQDocListState::MyDocuments && event->button() == Qt::RightButton) {
        // The record is read from the documents list itself, not through the index, so the row is
        // also checked against that list's size.
        if (!index.isValid() || index.row() >= m_model->documents().size())
            return;
        const CWQDocItem* item = m_model->documents().at(index.row());
        m_menuRow = index.row();
        m_menuDocId = item->id;
        m_menuResourceId = item->resourceId;
        auto* menu = new QMenu; // not the view's child: the view may go while the menu is up
        connect(menu->addAction(tr("delete new Doc")), &QAction::triggered, this,
            &CWQDocmentTableView::onRemoveDoc);
        CWQAsk::popup(menu, event->globalPos());
    } else if (mode == CWQDocListState::MyDocuments && event->button() == Qt::LeftButton) {
        if (!index.isValid())
            return;
        m_menuRow = index.row();
        // Directly connected slots run before the current index moves and still see the previous
        // row as current; the branch below does it the other way round.
        emit clicked(index);
        setCurrentIndex(index);
    } else if (event->button() == Qt::LeftButton) {
        if (!index.isValid())
            return;
        setCurrentIndex(index);
        emit clicked(index);
    }
}

void CWQDocmentTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // Having seen no press, the base class would not offer the release to the delegate, whose
    // "retry" of a failed upload answers it.
    const QModelIndex index = indexAt(event->pos());
    if (CWQDocListState::docListMode == CWQDocListState::MyDocuments && index.isValid()) {
        QStyleOptionViewItem option = viewOptions();
        // The delegate's hit test for "retry" is worked out from this rectangle, so it has to be
        // the pressed row's and not the one viewOptions supplies.
        option.rect = visualRect(index);
        m_delegate->editorEvent(event, model(), option, index);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void CWQDocmentTableView::onRemoveDoc()
{
    // A one-item menu is easily hit by mistake: the removal is confirmed first.
    const qint64 docId = m_menuDocId;
    // Both ids are copied into the lambda, since another right press could change the members
    // before the question is answered.
    const QString resourceId = m_menuResourceId;
    CWQAsk::question(nullptr, tr("Delete this document?"), this,
        [this, docId, resourceId] { removeDoc(docId, resourceId); });
}

void CWQDocmentTableView::removeDoc(qint64 docId, const QString& resourceId)
{
    removing = true;
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    // A positive id means the server holds the document, so the module is asked to delete it.
    // Otherwise the row is only an upload: its transfer is cancelled and its pending record and
    // stored row are removed. The stored row has to go before the reload, or loadDocuments would
    // bring it back.
    if (docId > 0) {
        if (auto* documents = CWQDocumentsTabModules::documents())
            documents->deleteMyDocument(uPlatId, quint64(docId));
    } else {
        if (auto* resources = CWQDocumentsTabModules::resources())
            resources->cancelTransfer(uPlatId, resourceId);
        removePendingUpload(resourceId);
        if (CWQCommonDB* table = CWQDocumentsTabModules::documentTable())
            table->removeMsgByKeyword(uPlatId, CWQModuleReqDocument::kDocumentRowType, resourceId);
        reloadDocuments();
        selectNearestRow();
    }
    removing = false;
}

void CWQDocmentTableView::selectNearestRow()
{
    // After a removal the following row has moved up into the pressed position. If row 3 of 0 to 3
    // was removed, index 3 is invalid and row 2 is taken; if the only row was removed, 0 and -1
    // both fail and nothing is reported.
    for (int row : { m_menuRow, m_menuRow - 1 }) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.isValid() && row >= 0) {
            emit clicked(index);
            setCurrentIndex(index);
            return;
        }
    }
}

bool CWQDocmentTableView::hasPendingUpload(const QString& resourceId) const
{
    return pendingUpload(resourceId) != nullptr;
}

CWQModelResourceInfo* CWQDocmentTableView::pendingUpload(const QString& resourceId) const
{
    // The first match is returned and null means none. The record stays owned by the list, so the
    // pointer is good only until removePendingUpload or the destructor frees it.
    for (CWQModelResourceInfo* record : pendingUploads) {
        if (record->resourceId == resourceId)
            return record;
    }
    return nullptr;
}

void CWQDocmentTableView::removePendingUpload(const QString& resourceId)
{
    if (CWQModelResourceInfo* record = pendingUpload(resourceId)) {
        pendingUploads.removeOne(record);
        delete record;
    }
}
