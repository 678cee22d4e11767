/*
 * Keeps two sets of rows, the root entries and the documents, and shows the one that
 * CWQDocListState::docListMode selects. Document rows are parsed from JSON texts in the local
 * table, and loading also settles the upload state of those that have no id yet. While an upload
 * runs, its row is found by resourceId and updated in place. Views hear of changes only through
 * refreshModel, which some methods call themselves and others leave to the caller.
 */
#include "documents/tab/CWQDocmentModel.h"

#include "core/CWQJsonReader.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQMyDocuments.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelResourceInfo.h"
#include "store/CWQCommonDB.h"
#include "store/CWQResourceDB.h"

#include <QDateTime>

#include <memory>

namespace {
const int kDocumentRows = CWQModuleReqDocument::kDocumentRowType;
} // namespace

CWQDocmentModel::CWQDocmentModel(QObject* parent)
    : CWQDocRowModel(parent)
{
}

// Owns the records of both sets; m_byKind only points into m_rootItems and must not be deleted as
// well.
CWQDocmentModel::~CWQDocmentModel()
{
    qDeleteAll(m_rootItems);
    clearDocuments();
}

// The count follows a process-wide mode, so a change of docListMode must be followed by
// refreshModel or the views keep the old count. Any mode other than these two shows no rows.
int CWQDocmentModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (CWQDocListState::docListMode == CWQDocListState::RootRows)
        return m_rootItems.size();
    if (CWQDocListState::docListMode == CWQDocListState::MyDocuments)
        return m_documents.size();
    return 0;
}

QVariant CWQDocmentModel::data(const QModelIndex& index, int role) const
{
    const int mode = CWQDocListState::docListMode;
    // The row is checked against the current mode's count, so an index left from the other mode is
    // refused: row 5 of the documents yields nothing once two root rows are shown.
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return QVariant();
    if (mode != CWQDocListState::RootRows && mode != CWQDocListState::MyDocuments)
        return QVariant();
    // The record type depends on the mode, and recordOf casts without checking, so a reader must
    // ask for CWQDocRootItem in RootRows and CWQDocItem in MyDocuments.
    return rowData(mode == CWQDocListState::RootRows ? static_cast<const void*>(m_rootItems.at(index.row()))
                                                     : static_cast<const void*>(m_documents.at(index.row())),
        role);
}

// The caller takes ownership. A new kind would need its own branch here: as written it would get
// the favourites title with the document icon.
CWQDocRootItem* CWQDocmentModel::makeRoot(int kind) const
{
    auto* item = new CWQDocRootItem;
    item->kind = kind;
    const bool favorites = kind == CWQDocRootItem::Favorites;
    if (kind == CWQDocRootItem::MyDocument)
        item->title = tr("My Document");
    else if (kind == CWQDocRootItem::Department)
        item->title = tr("My Department");
    else
        item->title = tr("Favorite message");
    const QString icon = favorites ? QStringLiteral(":/images/icon-savemessage-%1.png")
                                   : QStringLiteral(":/images/icon-mydocument-%1.png");
    item->normalIcon = CWQUtil::getPixmap(icon.arg(QStringLiteral("normal")), true, 0, 0, false);
    item->hoverIcon = CWQUtil::getPixmap(icon.arg(QStringLiteral("hover")), true, 0, 0, false);
    return item;
}

void CWQDocmentModel::initRootItems()
{
    qDeleteAll(m_rootItems);
    m_rootItems.clear();
    // These pointers have just been freed, and addDepartmentItem takes a non-null entry to mean
    // that the row exists. The department row is therefore gone after this call and has to be
    // added again.
    for (CWQDocRootItem*& byKind : m_byKind)
        byKind = nullptr;
    for (int kind : { int(CWQDocRootItem::MyDocument), int(CWQDocRootItem::Favorites) }) {
        m_byKind[kind] = makeRoot(kind);
        m_rootItems.append(m_byKind[kind]);
    }
    refreshModel();
}

void CWQDocmentModel::addDepartmentItem()
{
    if (!m_byKind[CWQDocRootItem::Department]) {
        m_byKind[CWQDocRootItem::Department] = makeRoot(CWQDocRootItem::Department);
        // Goes second, between My Document and the favourites; in an empty list qMin gives 0, so
        // the insert stays in range. A repeated call adds no second row.
        m_rootItems.insert(qMin(1, m_rootItems.size()), m_byKind[CWQDocRootItem::Department]);
    }
    refreshModel();
}

// Addresses that data() handed out for these records die here, so loading and searching both end
// with refreshModel.
void CWQDocmentModel::clearDocuments()
{
    qDeleteAll(m_documents);
    m_documents.clear();
}

// Overwrites all the fields below, and a key missing from the map gives 0 or an empty string.
// uploadState and progress are left to the caller. The map is returned so that loadDocuments can
// look for keys that have no field.
QVariantMap CWQDocmentModel::fill(CWQDocItem* item, const QString& json)
{
    QVariantMap map;
    CWQJsonReader::parseObject(json.toUtf8(), &map);
    item->createTime = qint64(map.value(QStringLiteral("createTime")).toULongLong());
    item->creatorLoginName = map.value(QStringLiteral("creatorLoginName")).toString();
    item->id = qint64(map.value(QStringLiteral("id")).toULongLong());
    item->mimeType = map.value(QStringLiteral("mimeType")).toString();
    item->modifyTime = qint64(map.value(QStringLiteral("modifyTime")).toULongLong());
    item->resourceId = map.value(QStringLiteral("resourceId")).toString();
    item->showSize = map.value(QStringLiteral("showSize")).toString();
    item->documentName = map.value(QStringLiteral("documentName")).toString();
    return map;
}

// Rebuilds the rows from the table; without a table the list ends up empty. Rows with an id are
// added as they are. For an id of 0 the order of the cases counts: a running transfer comes first,
// then a recorded refusal, then a stored file, and whatever remains has failed.
void CWQDocmentModel::loadDocuments()
{
    clearDocuments();
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    QStringList texts;
    if (CWQCommonDB* table = CWQDocumentsTabModules::documentTable()) {
        table->getUnloadedMsg(uPlatId, kDocumentRows, texts);
        table->getAllMsg(uPlatId, kDocumentRows, texts);
    }
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    for (const QString& text : qAsConst(texts)) {
        auto* item = new CWQDocItem;
        const QVariantMap map = fill(item, text);
        if (item->id == 0) {
            // Owned here and freed at the end of the block unless it is released into m_pending
            // below.
            std::unique_ptr<CWQModelResourceInfo> stored(
                CWQResourceDB::getResource(uPlatId, item->resourceId));
            if (resources && resources->isTransfering(uPlatId, item->resourceId)) {
                // Loading again during a transfer must not list the same resource twice in
                // m_pending.
                const bool known = m_pending
                    && std::any_of(m_pending->cbegin(), m_pending->cend(),
                        [&](const CWQModelResourceInfo* r) { return r->resourceId == item->resourceId; });
                if (!known && stored && m_pending)
                    m_pending->append(stored.release());
                item->uploadState = CWQDocItem::Pending;
            } else if (map.contains(CWQModuleReqDocument::kCreationRefused)) {
                // The server refused the document: only the user's retry asks again.
                item->uploadState = CWQDocItem::Failed;
            } else if (stored && !stored->filePath.isEmpty()) {
                // Uploaded, but the creation was never answered: ask once more.
                item->uploadState = CWQDocItem::Pending;
                CWQMyDocuments::instance()->createDocument(
                    uPlatId, item->resourceId, item->documentName, item->mimeType);
            } else {
                item->uploadState = CWQDocItem::Failed;
            }
        }
        m_documents.append(item);
    }
    refreshModel();
}

// Replaces the document rows with the matches. Unlike loadDocuments it looks at no transfer and
// requests no creation: the id alone decides between Failed and Normal.
void CWQDocmentModel::searchDocuments(const QString& text)
{
    QStringList texts;
    QString key = text;
    if (CWQCommonDB* table = CWQDocumentsTabModules::documentTable())
        table->getSearchResult(CWQDocumentsTabModules::platId(), kDocumentRows, texts, key);
    clearDocuments();
    for (const QString& json : qAsConst(texts)) {
        auto* item = new CWQDocItem;
        fill(item, json);
        item->uploadState = item->id == 0 ? CWQDocItem::Failed : CWQDocItem::Normal;
        m_documents.append(item);
    }
    refreshModel();
}

void CWQDocmentModel::addUploadingDocument(
    const QString& resourceId, const QString& fileName, const QString& mimeType, const QString& showSize)
{
    // Without a resourceId the later progress and result calls could not find the row. An empty
    // mimeType is accepted.
    if (resourceId.isEmpty() || fileName.isEmpty() || showSize.isEmpty())
        return;
    auto* item = new CWQDocItem;
    item->resourceId = resourceId;
    item->documentName = fileName;
    item->mimeType = mimeType;
    item->showSize = showSize;
    item->uploadState = CWQDocItem::Pending;
    item->createTime = item->modifyTime = QDateTime::currentMSecsSinceEpoch();
    // Placed first, so find meets this row before an older one with the same resourceId. No signal
    // is sent, so the views learn of it at the next refreshModel.
    m_documents.insert(0, item);
}

CWQDocItem* CWQDocmentModel::find(const QString& resourceId) const
{
    // Rows whose JSON had no resourceId hold an empty one, and an empty key would match the first
    // of them.
    if (resourceId.isEmpty())
        return nullptr;
    for (CWQDocItem* item : m_documents) {
        if (item->resourceId == resourceId)
            return item;
    }
    return nullptr;
}

// A resource that is not listed is ignored, as a search or reload may have removed its row. Only
// the number changes; no view is notified.
void CWQDocmentModel::setUploadProgress(const QString& resourceId, int value)
{
    if (CWQDocItem* item = find(resourceId))
        item->progress = value;
}

void CWQDocmentModel::setUploadFailed(const QString& resourceId)
{
    CWQDocItem* item = find(resourceId);
    if (!item)
        return;
    item->uploadState = CWQDocItem::Failed;
    item->progress = 0;
    refreshModel();
}

// The stored text for docId must be in the table before this call, since the row takes its id from
// there. fill does not touch the upload state or progress, so both are set afterwards; progress
// ends at -1 here but at 0 after a failure. The caller refreshes the views.
void CWQDocmentModel::setDocumentCreated(const QString& resourceId, qint64 docId)
{
    CWQDocItem* item = find(resourceId);
    if (!item)
        return;
    updateDocument(item, docId);
    item->uploadState = CWQDocItem::Normal;
    item->progress = -1;
}

// The stored text replaces resourceId too, so later lookups by find use the stored value.
void CWQDocmentModel::updateDocument(CWQDocItem* item, qint64 docId)
{
    QString text;
    if (CWQCommonDB* table = CWQDocumentsTabModules::documentTable())
        table->getMsg(CWQDocumentsTabModules::platId(), qulonglong(docId), text, kDocumentRows);
    if (!text.isEmpty()) // else nothing stored under that id: the row keeps what it shows
        fill(item, text);
}
