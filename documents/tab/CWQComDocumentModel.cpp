/*
 * Keeps two lists of heap records, the folders and the files of one folder, and exposes the one
 * that CWQDocListState::libraryLevel names. A library answer goes through cellsOf() and then into
 * appendFolders(), which adds, or setFiles(), which replaces. The model owns the records and hands
 * out their addresses as row data, so an address is good only until its list is cleared.
 */
#include "documents/tab/CWQComDocumentModel.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/tab/CWQDocListState.h"

namespace {
bool atFolders()
{
    return CWQDocListState::libraryLevel == CWQDocListState::Folders;
}
} // namespace

CWQComDocumentModel::CWQComDocumentModel(QObject* parent)
    : CWQDocRowModel(parent)
{
}

CWQComDocumentModel::~CWQComDocumentModel()
{
    qDeleteAll(m_folders);
    clearFiles();
}

int CWQComDocumentModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return atFolders() ? m_folders.size() : m_files.size();
}

QVariant CWQComDocumentModel::data(const QModelIndex& index, int role) const
{
    // An index may outlive a level change: row 7 of the folders is out of range once a folder with
    // 3 files, 4 rows in all, is shown.
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return QVariant();
    return rowData(atFolders() ? static_cast<const void*>(m_folders.at(index.row()))
                               : static_cast<const void*>(m_files.at(index.row())),
        role);
}

QVariantList CWQComDocumentModel::cellsOf(const QVariantMap& answer)
{
    const QVariantList content = answer.value(QStringLiteral("content")).toList();
    if (content.isEmpty())
        return QVariantList();
    return content.first().toMap().value(QStringLiteral("cells")).toList();
}

void CWQComDocumentModel::appendFolders(const QVariantList& cells)
{
    // Nothing is cleared or compared: 20 folders after 20 others give 40, and a repeated id is
    // listed twice.
    for (const QVariant& cell : cells) {
        const QVariantMap map = cell.toMap();
        auto* folder = new CWQLibFolderItem;
        folder->id = map.value(QStringLiteral("id")).toULongLong();
        folder->title = map.value(QStringLiteral("title")).toString();
        folder->subTitle = map.value(QStringLiteral("subTitle")).toString();
        folder->cellType = map.value(QStringLiteral("cellType")).toString();
        folder->icon = map.value(QStringLiteral("icon")).toString();
        m_folders.append(folder);
    }
    refreshModel();
}

void CWQComDocumentModel::setFiles(const QVariantList& cells, const CWQLibFolderItem* folder)
{
    // Only the files go, so a folder taken from m_folders is still readable below.
    clearFiles();
    auto* back = new CWQLibFileItem;
    back->fileType = QStringLiteral("goback");
    // Without a folder the back row still stands, with id 0 and no title, so the first cell is row
    // 1 either way.
    if (folder) {
        back->id = qint64(folder->id);
        back->title = folder->title;
    }
    m_files.append(back);
    for (const QVariant& cell : cells) {
        const QVariantMap map = cell.toMap();
        auto* file = new CWQLibFileItem;
        file->id = map.value(QStringLiteral("id")).toLongLong();
        file->fileType = map.value(QStringLiteral("fileType")).toString();
        file->fileSize = map.value(QStringLiteral("fileSize")).toString();
        file->cellType = map.value(QStringLiteral("cellType")).toString();
        file->icon = map.value(QStringLiteral("icon")).toString();
        file->status = map.value(QStringLiteral("status")).toString();
        file->subTitle = map.value(QStringLiteral("subTitle")).toString();
        file->title = map.value(QStringLiteral("title")).toString();
        file->value = map.value(QStringLiteral("value")).toString();
        m_files.append(file);
    }
    refreshModel();
}

void CWQComDocumentModel::clearFiles()
{
    qDeleteAll(m_files);
    m_files.clear();
}

void CWQComDocumentModel::clearCurrentLevel()
{
    // The other level's list stays, so clearing the files leaves the folders in place for the way
    // back.
    if (atFolders()) {
        qDeleteAll(m_folders);
        m_folders.clear();
    } else {
        clearFiles();
    }
    refreshModel();
}
