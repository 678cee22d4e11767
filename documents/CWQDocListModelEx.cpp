/*
 * Turns the store's JSON entries into table rows, each owning one record and an upload state.
 * loadDocuments reads pending entries and then confirmed ones, and rowFromEntry works out the
 * state from the record's id, the running transfers and the uploaded resources. The view, delegate
 * and dialog read the rows through documentAt, uploadStateAt and isChoosable, where Created is the
 * state that permits a choice.
 */
#include "documents/CWQDocListModelEx.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQMyDocuments.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>

CWQDocListModelEx::CWQDocListModelEx(QObject* parent)
    : QAbstractTableModel(parent)
{
}

CWQDocListModelEx::~CWQDocListModelEx() = default;

CWQDocListModelEx::Row CWQDocListModelEx::rowFromEntry(quint64 uPlatId, const QString& entry)
{
    Row row;
    row.document = std::make_unique<CKLModelDocument>();
    // A text that does not parse gives an empty record, which counts as an unfinished upload.
    row.document->fromMap(QJsonDocument::fromJson(entry.toUtf8()).object().toVariantMap());
    CKLModelDocument& document = *row.document;
    // A nonzero id means the server has created the document, and the row keeps its default state,
    // Created.
    if (document.id != 0)
        return row;
    // A running transfer is tested first, so that creation is requested only for a resource that
    // is no longer on its way.
    if (CWQDocumentResources::instance()->isTransfering(uPlatId, document.resourceId)) {
        row.uploadState = UploadPending;
    } else if (CWQMyDocuments::instance()->resourceUploaded(uPlatId, document.resourceId)) {
        // The file reached the server but no document came of it: ask for it again.
        row.uploadState = UploadPending;
        CWQMyDocuments::instance()->createDocument(
            uPlatId, document.resourceId, document.documentName, document.mimeType);
    } else {
        row.uploadState = UploadFailed;
    }
    return row;
}

void CWQDocListModelEx::loadDocuments(bool skipPending)
{
    const quint64 uPlatId = CWQDocumentResources::instance()->currentPlatId();
    CWQMyDocuments* store = CWQMyDocuments::instance();
    std::vector<Row> rows;
    for (const QString& entry : store->pendingEntries(uPlatId)) {
        // The row is built even if it is then dropped, because rowFromEntry may send the creation
        // request for an uploaded file.
        Row row = rowFromEntry(uPlatId, entry);
        if (!skipPending)
            rows.push_back(std::move(row));
    }
    for (const QString& entry : store->confirmedEntries(uPlatId))
        rows.push_back(rowFromEntry(uPlatId, entry));
    // The new rows are gathered before the reset starts. The assignment destroys the old records,
    // so pointers from documentAt must not be kept across a load.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // An empty load emits no count, whereas refreshModel reports 0 as well.
    if (!m_rows.empty())
        emit updateCount(rowCount());
}

void CWQDocListModelEx::refreshModel()
{
    // Makes attached views drop their selection and read the rows again. The records themselves
    // stay, so pointers from documentAt remain valid.
    beginResetModel();
    endResetModel();
    emit updateCount(rowCount());
}

CKLModelDocument* CWQDocListModelEx::documentAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].document.get() : nullptr;
}

int CWQDocListModelEx::uploadStateAt(int row) const
{
    // A row off the list reports UploadFailed, so it can never pass for Created.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].uploadState : UploadFailed;
}

bool CWQDocListModelEx::isChoosable(const QModelIndex& index) const
{
    // The model comparison keeps an index of another model from selecting the record that happens
    // to have the same row number here.
    return index.isValid() && index.model() == this && index.column() == 0 && documentAt(index.row())
        && uploadStateAt(index.row()) == Created;
}

int CWQDocListModelEx::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: a table model must answer 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CWQDocListModelEx::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant CWQDocListModelEx::data(const QModelIndex& index, int role) const
{
    const CKLModelDocument* document = index.column() == 0 ? documentAt(index.row()) : nullptr;
    if (!document)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return document->documentName;
    case Qt::SizeHintRole:
        // The delegate's inherited sizeHint returns this value, so it sets the row height when the
        // view fits rows to their contents.
        return QSize(scaledPixels(250), scaledPixels(60));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant CWQDocListModelEx::headerData(int section, Qt::Orientation, int role) const
{
    return role == Qt::DisplayRole ? QVariant(QString::number(section)) : QVariant();
}

Qt::ItemFlags CWQDocListModelEx::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // An upload that is not a document yet is shown but cannot be chosen.
    return isChoosable(index) ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::ItemIsEnabled;
}
