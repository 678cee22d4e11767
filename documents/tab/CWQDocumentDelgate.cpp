/*
 * Draws the root rows and document rows and handles a release on the "retry" text of a failed
 * upload. Painting and hit testing both take their area from retryArea, so the text drawn and the
 * spot that reacts stay together. What a row shows comes from the record behind its index, read as
 * the type that the current list mode implies. A retry ends in one of four ways: a new pending
 * upload, a creation request for a file already stored, a refusal by size, or a notice that
 * nothing can be sent.
 */
#include "documents/tab/CWQDocumentDelgate.h"

#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQMyDocuments.h"
#include "documents/tab/CWQDocListLook.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocmentTableView.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "documents/tab/CWQUploadRule.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQCommonDB.h"
#include "store/CWQResourceDB.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

using namespace CWQDocListLook;

CWQDocumentDelgate::CWQDocumentDelgate(CWQDocmentTableView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

CWQDocumentDelgate::~CWQDocumentDelgate() = default;

QRect CWQDocumentDelgate::retryArea(const QRect& row)
{
    // At 70 px as designed, or just after "update failed" where the translation is wider.
    QFont font;
    // The same point size that paint uses for "update failed", so the measured width follows the
    // drawn one.
    font.setPointSizeF(10.5);
    // For an unscaled row starting at 0 and a text 80 px wide, 10 + 80 + 12 = 102 beats 70, so the
    // area starts at 102; a text of 40 px gives 62 and the designed 70 stays.
    const int left = qMax(at(row.left(), 70),
        at(row.left(), 10) + QFontMetrics(font).horizontalAdvance(tr("update failed")) + sc(12));
    return QRect(QPoint(left, at(row.top(), 35)), QPoint(left + sc(110), row.bottom()));
}

void CWQDocumentDelgate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int mode = CWQDocListState::docListMode;
    // In any other list mode nothing is drawn, not even by the base class.
    if (mode != CWQDocListState::RootRows && mode != CWQDocListState::MyDocuments)
        return;
    // The display value of a row is its record's address. A zero would be a null record, so such
    // cells, and those of other columns, go to the base class before anything is dereferenced.
    if (index.column() != 0 || !index.data(Qt::DisplayRole).toULongLong()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const int L = r.left(), T = r.top(), W = r.width(), H = r.height();
    const bool selected = option.state & QStyle::State_Selected;
    // Each way out below this point needs its own restore, including the early return for root
    // rows.
    painter->save();
    if (mode == CWQDocListState::RootRows) {
        const auto* root = CWQDocRowModel::recordOf<CWQDocRootItem>(index);
        painter->fillRect(r, QColor(selected ? "#758aa4" : "#dddfeb"));
        const QPixmap& icon = selected ? root->hoverIcon : root->normalIcon;
        if (!icon.isNull())
            painter->drawPixmap(QRect(at(L, 10), at(T, 20), sc(20), sc(20)), icon);
        drawText(
            painter, QRect(at(L, 40), at(T, 20), W, H), root->title, 11.25, selected ? Qt::white : Qt::black);
        painter->restore();
        return;
    }
    // The list mode alone decides which type the address is read as, so the mode and the rows the
    // model offers have to agree.
    const auto* item = CWQDocRowModel::recordOf<CWQDocItem>(index);
    if (selected)
        painter->fillRect(r, kSelected);
    const QColor main = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor secondary = selected ? QColor(Qt::white) : kSecondary;
    drawName(painter, QRect(at(L, 10), at(T, 10), W, int(H / (2 * g_uiScale))), item->documentName, 11.25,
        main, sc(240));
    // Progress is tested first, so a failed row shows its retry text only when its progress is not
    // above 0. The value -1 of a created document falls through to the size and date.
    if (item->progress > 0) {
        drawText(painter, QRect(at(L, 200), at(T, 30), W, int(H - 15 * g_uiScale)),
            QString::number(item->progress) + QLatin1Char('%'), 11.25, main);
        // The bar grows by 2.3 px per percent before scaling: 40 percent gives 92 px and 100
        // percent gives 230 px.
        painter->fillRect(
            QRect(at(L, 10), at(T, 55), int(2.3 * g_uiScale * item->progress), sc(3)), QColor(21, 11, 211));
    } else if (item->uploadState == CWQDocItem::Failed) {
        drawText(painter, QRect(at(L, 10), at(T, 35), W, int(H - 2 * g_uiScale)), tr("update failed"), 10.5,
            kSecondary, sc(240));
        const QRect retry = retryArea(r);
        drawText(painter, QRect(retry.left(), retry.top(), retry.width(), H), tr("retry"), 10.5,
            QColor(11, 26, 208));
    } else {
        drawText(painter, QRect(at(L, 10), at(T, 35), W, int(H - 2 * g_uiScale)), item->showSize, 10.5,
            secondary, sc(240));
        drawText(painter, QRect(at(L, 180), at(T, 35), W, H),
            CWQCommon::formatDateTime(item->createTime, QStringLiteral("yy-MM-dd")), 10.5, secondary);
    }
    painter->restore();
}

bool CWQDocumentDelgate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const bool release
        = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    // In the other modes the address does not belong to a document record, so it is not read and
    // the item stays null.
    const CWQDocItem* item = CWQDocListState::docListMode == CWQDocListState::MyDocuments
        ? CWQDocRowModel::recordOf<CWQDocItem>(index)
        : nullptr;
    // The event type is tested first, because the cast to a mouse event is valid only for the two
    // types accepted above.
    if (release && item && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && item->uploadState == CWQDocItem::Failed) {
        // The view reported the click on the press already.
        if (retryArea(option.rect).contains(static_cast<QMouseEvent*>(event)->pos()))
            retry(index);
    }
    // The event goes on to the model whether or not a retry ran, and the model's answer becomes
    // the result.
    return model->setData(index, true, Qt::EditRole);
}

void CWQDocumentDelgate::retry(const QModelIndex& index)
{
    const auto* item = CWQDocRowModel::recordOf<CWQDocItem>(index);
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    const QString resourceId = item->resourceId;
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    // A record returned here belongs to this method: it either joins the view's pending list,
    // which frees it later, or is deleted after a refusal. Null stands for a missing module as
    // well as for an upload that was not started again, and the resource store then decides
    // between the two cases below.
    CWQModelResourceInfo* record
        = resources ? resources->retryPostResource(uPlatId, resourceId, true) : nullptr;
    if (!record) {
        // Only the existence of the stored resource matters; the smart pointer frees it on both
        // ways out.
        std::unique_ptr<CWQModelResourceInfo> stored(CWQResourceDB::getResource(uPlatId, resourceId));
        if (!stored) {
            // Nothing to upload again: the row stays failed and says so, instead of waiting.
            CWQAsk::inform(m_view, tr("The file can not be uploaded again."));
            return;
        }
        // The server has the file already; only the document is missing.
        CWQMyDocuments::instance()->createDocument(uPlatId, resourceId, item->documentName, item->mimeType);
        m_view->viewport()->update();
        return;
    }
    // An empty text means the size is accepted, and only then is the record followed for progress.
    const QString refusal = CWQUploadRule::refusal(record->size);
    if (refusal.isEmpty()) {
        m_view->pendingUploads.append(record);
        return;
    }
    delete record;
    // Without its stored row, the refused upload is not found again by the next load of the
    // documents.
    if (CWQCommonDB* table = CWQDocumentsTabModules::documentTable())
        table->removeMsgByKeyword(uPlatId, CWQModuleReqDocument::kDocumentRowType, resourceId);
    CWQAsk::inform(m_view, refusal);
}
