/*
 * Turns clicks in the left lists, and answers from the notify center, into what the left grid and
 * the right area show. What a click or an answer means depends on docListMode and libraryLevel in
 * CWQDocListState, so a handler that changes one of them does so before it refreshes a view.
 * Requests go out through the CWQDocumentsTabModules accessors and are answered later:
 * onNotifyResource takes the news of uploads and favourite files, while onNotifyRefresh deals with
 * failures first and then passes successes to the document list, handleLibrary or handleFavorites.
 * One document viewer at most is open at a time, held in m_docViewer.
 */
#include "documents/tab/CWQDocAndFavListDlg.h"

#include "chat/MsgShowWidget.h"
#include "contacts/CWQSearchBox.h"
#include "core/CWQCommonFile.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQMyDocuments.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/pdf/CWQDocViewPdfFormWidget.h"
#include "documents/tab/CWQComDocumentModel.h"
#include "documents/tab/CWQComDocumentTableview.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocNavView.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocmentTableView.h"
#include "documents/tab/CWQDocumentTableWidget.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "documents/tab/CWQUploadRule.h"
#include "documents/tab/DocumentsTabLog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQAsk.h"

#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The click handlers read a record from the index right after this check, so an index that is
// invalid, has no model or lies outside column 0 is refused here.
bool usable(const QModelIndex& index)
{
    return index.isValid() && index.row() >= 0 && index.column() == 0 && index.model();
}

// The match is exact, on a bare lower-case extension: "png" matches, ".png" does not. It serves
// library files, which carry a file type; openDocument goes by the MIME type instead.
bool isPicture(const QString& fileType)
{
    static const QStringList kinds { QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"),
        QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff") };
    return kinds.contains(fileType);
}

} // namespace

// The left column is a grid of three rows: navigation bar, list, search box. The right area starts
// with the placeholder alone; the department view, the document viewer and the favourites view are
// created when first needed.
CWQDocAndFavListDlg::CWQDocAndFavListDlg()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQDocAndFavListDlg"));
    resize(scaledPixels(16), scaledPixels(16));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("CWQDocAndFavListDlgBg"));
    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_documentWidget = new CWQDocumentTableWidget;
    // The same 250 that setGrid gives the column as its minimum, so the document list keeps one
    // width while the right area takes the rest.
    m_documentWidget->documentView->setMaximumWidth(scaledPixels(250));
    setGrid(Constructed);
    m_leftGrid.addWidget(m_documentWidget->navView, 0, 0);
    m_leftGrid.addWidget(m_documentWidget->documentView, 1, 0);
    m_leftGrid.addWidget(m_documentWidget->searchBox, 2, 0);
    // Search applies to the user's documents only: openRootItem shows the box when they open and
    // onBack hides it again.
    m_documentWidget->searchBox->hide();
    connect(m_documentWidget->searchBox, &CWQSearchBox::search, this, &CWQDocAndFavListDlg::onSearch);
    for (QBoxLayout* layout : { &m_leftLayout, &m_rightLayout }) {
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_leftGrid.setSpacing(0);
    m_leftGrid.setContentsMargins(0, 0, 0, 0);
    m_leftLayout.addLayout(&m_leftGrid);
    m_mainLayout->addLayout(&m_leftLayout);
    m_placeholderLabel.setAlignment(Qt::AlignCenter);
    m_placeholderLabel.setPixmap(CWQUtil::getPixmap(
        QStringLiteral(":/images/non-favorites.png"), true, scaledPixels(112), scaledPixels(142), false));
    m_rightLayout.addWidget(&m_placeholderLabel);
    m_mainLayout->addLayout(&m_rightLayout);

    // Both signals carry a uPlatId, and the slots drop those that differ from the page's own.
    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyResource, this, &CWQDocAndFavListDlg::onNotifyResource);
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CWQDocAndFavListDlg::onNotifyRefresh);
    connect(m_documentWidget->documentView, &QTableView::clicked, this, &CWQDocAndFavListDlg::onItemClicked);
    connect(m_documentWidget->navView, &CWQDocNavView::onBack, this, &CWQDocAndFavListDlg::onBack);
    connect(m_documentWidget->navView, &CWQDocNavView::onUpdate, this, &CWQDocAndFavListDlg::onUpdate);
    // A library already known to be enabled gets its row at once; otherwise the row waits for a
    // later call of resetDocumentList.
    if (CWQBuilder::instance()->getLibbaseEnabled(CWQDocumentsTabModules::platId()))
        resetDocumentList();
}

// The placeholder and the left and right layouts are members, not heap objects: they are destroyed
// before the QWidget base deletes its remaining children, and each leaves its parent as it goes,
// so none is freed twice. m_mainLayout is a child of the page and is left to the base.
CWQDocAndFavListDlg::~CWQDocAndFavListDlg()
{
    // The container's parts live in this page's layouts; they go first, as the container says.
    delete m_documentWidget;
    m_documentWidget = nullptr;
    delete m_favoriteView;
    delete m_emptyFavoriteLabel;
    delete m_docViewer;
}

// Rows 0 and 2 hold room for the navigation bar and the search box through minimum heights; row 1
// has the list. The grid keeps these heights until they are overwritten, so every change of what
// the left side shows has to pass its own moment.
void CWQDocAndFavListDlg::setGrid(GridMoment moment)
{
    switch (moment) {
    case Constructed:
    case FolderOpened:
        m_leftGrid.setRowMinimumHeight(0, 0);
        m_leftGrid.setRowMinimumHeight(2, 0);
        break;
    case MyDocumentOpened:
        m_leftGrid.setRowMinimumHeight(0, scaledPixels(60));
        m_leftGrid.setRowMinimumHeight(2, scaledPixels(30));
        break;
    // Returns early and leaves row 2 and the column width as they were. The department opens from
    // the root rows, where Constructed has already set row 2 to 0 and the column to 250.
    case DepartmentOpened:
        m_leftGrid.setRowMinimumHeight(0, scaledPixels(60));
        return;
    // The counterpart of FolderOpened: the navigation bar comes back and needs its 60 again, while
    // row 2 stays at 0 because the library has no search box.
    case FolderLeft:
        m_leftGrid.setRowMinimumHeight(0, scaledPixels(60));
        m_leftGrid.setRowMinimumHeight(2, 0);
        break;
    }
    m_leftGrid.setColumnMinimumWidth(0, scaledPixels(250));
}

void CWQDocAndFavListDlg::resetDocumentList()
{
    if (!m_documentWidget || !m_documentWidget->documentView)
        return;
    if (CWQDocmentModel* model = m_documentWidget->documentView->documentModel()) {
        model->addDepartmentItem();
        m_documentWidget->documentView->refreshView();
    }
}

// One view shows both the root rows and the user's documents, so docListMode alone tells which
// record type lies behind the index. The mode must agree with the rows shown, or the record would
// be read as the wrong type.
void CWQDocAndFavListDlg::onItemClicked(const QModelIndex& index)
{
    if (!usable(index))
        return;
    if (CWQDocListState::docListMode == CWQDocListState::RootRows)
        openRootItem(CWQDocRowModel::recordOf<CWQDocRootItem>(index));
    else if (CWQDocListState::docListMode == CWQDocListState::MyDocuments)
        openDocument(CWQDocRowModel::recordOf<CWQDocItem>(index));
}

// Only My Document changes docListMode. Favorites and Department leave it at RootRows, so
// onQueryFiles does nothing while either of them is open.
void CWQDocAndFavListDlg::openRootItem(const CWQDocRootItem* item)
{
    if (!item)
        return;
    m_currentRootItem = item;
    CWQDocNavView* nav = m_documentWidget->navView;
    CWQDocmentTableView* documents = m_documentWidget->documentView;
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    switch (item->kind) {
    case CWQDocRootItem::MyDocument:
        nav->setTitle(tr("My Document"));
        nav->form->m_btn_update->show();
        m_documentWidget->searchBox->onClose();
        setGrid(MyDocumentOpened);
        m_documentWidget->searchBox->show();
        // From here on a click in this list is read as a document; onBack sets the mode back to
        // RootRows.
        CWQDocListState::docListMode = CWQDocListState::MyDocuments;
        if (auto* module = CWQDocumentsTabModules::documents())
            module->queryPreDocument(uPlatId);
        // A list that has its rows already is not read again on each visit; the DOC_QUERY branch
        // of onNotifyRefresh reloads it when an answer comes.
        if (!documents->loaded)
            documents->reloadDocuments();
        documents->refreshView();
        showFavoritesView(false);
        m_placeholderLabel.show();
        break;
    case CWQDocRootItem::Favorites:
        // The first click builds the view, and the query then goes out from slotWebkitInitFinished
        // once the page is ready. With a view in place, a click only asks for the favourites
        // again.
        if (!m_favoriteView) {
            showFavoritesView(true);
        } else if (auto* module = CWQDocumentsTabModules::favorites()) {
            module->queryFavorite(uPlatId);
        }
        break;
    case CWQDocRootItem::Department: {
        CWQComDocumentTableview* department = m_documentWidget->departmentView;
        if (!department) {
            m_documentWidget->createDepartmentView();
            department = m_documentWidget->departmentView;
            // A new view lists no folders yet, so the key's answer must be free to ask for them.
            m_foldersAsked = false;
            setGrid(DepartmentOpened);
            // Shares cell (1, 0) with the document list. One of the two is hidden at a time: the
            // documents at the end of this branch, the department in onBack.
            m_leftGrid.addWidget(department, 1, 0);
            connect(department, &QTableView::clicked, this, &CWQDocAndFavListDlg::onDepartmentClicked);
            // Only the key is requested here. Its answer reaches askForLibraryLevel, which then
            // asks for the folders.
            if (auto* library = CWQDocumentsTabModules::library())
                library->queryLibbaseSKey(uPlatId);
        } else {
            // Still in row 1 from the first visit, with the rows it kept.
            setGrid(DepartmentOpened);
            department->show();
            // A library that gave no folders is asked again when the user comes back.
            const bool folders = CWQDocListState::libraryLevel == CWQDocListState::Folders;
            CWQModuleReqLibBase* library = CWQDocumentsTabModules::library();
            if (folders && department->hasFailed() && department->libraryModel()->folders().isEmpty()
                && library) {
                // Cleared before the key is requested: with the flag still set, askForLibraryLevel
                // would return on the answer and the loading display would wait for folders nobody
                // asked for.
                m_foldersAsked = false;
                department->showLoading();
                library->queryLibbaseSKey(uPlatId);
            }
        }
        nav->setTitle(tr("My Department"));
        nav->form->m_btn_update->hide();
        showFavoritesView(false);
        documents->hide();
        break;
    }
    default:
        break;
    }
}

// Sorts by MIME type: a picture goes to the shared picture dialog, anything else gets a viewer in
// the right area. A row whose upload is still running or has failed becomes the current document
// but opens nothing, and a null item only clears the current one.
void CWQDocAndFavListDlg::openDocument(const CWQDocItem* item)
{
    if (m_emptyFavoriteLabel)
        m_emptyFavoriteLabel->hide();
    m_currentDocument = item;
    if (!item || item->uploadState != CWQDocItem::Normal)
        return;
    const bool picture = CWQCommon::isImageMime(item->mimeType);
    if (m_docViewer) {
        // A second click on the document already shown keeps its viewer instead of building a new
        // one. The id compared is the property that showViewer set.
        if (m_docViewer->property("resId").toString() == item->resourceId && !picture) {
            m_placeholderLabel.hide();
            return;
        }
        closeViewer();
    }
    if (picture) {
        // Removing and adding again moves the placeholder to the end of the right layout, behind
        // whatever was added since.
        m_rightLayout.removeWidget(&m_placeholderLabel);
        m_rightLayout.addWidget(&m_placeholderLabel);
        // The DOC_DELETE branch sets removing while it reloads the list and selects the nearest
        // row. If that row is a picture, its dialog must not pop up, since the user clicked
        // nothing.
        if (!m_documentWidget->documentView->removing)
            showPicture(item->resourceId);
        return;
    }
    showViewer(item->resourceId, item->showSize, item->documentName,
        item->mimeType == QLatin1String("application/pdf"));
}

// m_docViewer is overwritten without being freed, so an earlier viewer has to be closed first;
// openDocument and onDepartmentClicked both do so through closeViewer.
void CWQDocAndFavListDlg::showViewer(const QString& resId, const QString& size, const QString& name, bool pdf)
{
    m_docViewer = new CWQDocViewPdfFormWidget;
    m_docViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The viewer keeps the resource to itself; the page remembers what it showed it.
    m_docViewer->setProperty("resId", resId);
    m_docViewer->setResId(resId);
    m_docViewer->setFileSize(size);
    m_docViewer->setFileName(name);
    m_docViewer->refreshDownloadButtons();
    m_docViewer->showPdf(pdf);
    if (!pdf)
        m_docViewer->showCannotOpenPage();
    m_placeholderLabel.hide();
    m_rightLayout.addWidget(m_docViewer);
}

// The dialog is shared through CWQDeamonWidget. The cast gives null when there is none or it is of
// another class, and then nothing is shown. The id list holds just the clicked picture.
void CWQDocAndFavListDlg::showPicture(const QString& resId)
{
    if (auto* viewer
        = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog())) {
        viewer->setResIDList(resId, { resId });
        viewer->showNormal();
    }
}

// Deletes the viewer at once, not through the event loop, so it must not be called from a signal
// the viewer itself is emitting. Without a viewer it returns early and leaves the placeholder as
// it is.
void CWQDocAndFavListDlg::closeViewer()
{
    if (!m_docViewer)
        return;
    m_rightLayout.removeWidget(m_docViewer);
    delete m_docViewer;
    m_docViewer = nullptr;
    m_placeholderLabel.show();
}

// The open viewer is closed on every call, even for an index refused just below. After that
// libraryLevel decides whether the row is read as a folder or as a file.
void CWQDocAndFavListDlg::onDepartmentClicked(const QModelIndex& index)
{
    closeViewer();
    CWQComDocumentTableview* department = m_documentWidget->departmentView;
    if (!usable(index) || !department)
        return;
    if (CWQDocListState::libraryLevel == CWQDocListState::Folders) {
        const auto* folder = CWQDocRowModel::recordOf<CWQLibFolderItem>(index);
        // A borrowed pointer that is read again when the files or a new key arrive, so the record
        // has to live as long as the folder is open. It is stored before the check, so a row
        // without a folder clears it.
        m_currentFolder = folder;
        if (!folder || folder->id == 0)
            return;
        setGrid(FolderOpened);
        // With the bar hidden, the "goback" row is the way out of a folder; openLibraryFile then
        // shows the bar again.
        m_documentWidget->navView->hide();
        // Set before the request goes out: handleLibrary takes files only at this level, and a key
        // answered in between asks for whatever the level says.
        CWQDocListState::libraryLevel = CWQDocListState::FolderFiles;
        department->showLoading();
        department->libraryModel()->clearCurrentLevel();
        if (auto* library = CWQDocumentsTabModules::library())
            library->queryLibbaseFiles(CWQDocumentsTabModules::platId(), QString::number(folder->id), 0);
        department->refreshView();
        return;
    }
    const auto* file = CWQDocRowModel::recordOf<CWQLibFileItem>(index);
    m_currentLibFile = file;
    if (file)
        openLibraryFile(file);
}

// The caller has already closed the viewer and checked the file and the department view for null.
// A row of type "goback" is no file but the way to the folders, so it is handled before the types
// are compared.
void CWQDocAndFavListDlg::openLibraryFile(const CWQLibFileItem* file)
{
    if (file->fileType == QLatin1String("goback")) {
        setGrid(FolderLeft);
        m_documentWidget->navView->show();
        // No request goes out on the way back; the view is only refreshed at the folder level.
        CWQDocListState::libraryLevel = CWQDocListState::Folders;
        m_documentWidget->departmentView->refreshView();
        return;
    }
    if (isPicture(file->fileType)) {
        m_rightLayout.removeWidget(&m_placeholderLabel);
        m_rightLayout.addWidget(&m_placeholderLabel);
        showPicture(file->value);
        return;
    }
    showViewer(file->value, file->fileSize, file->title, file->fileType == QLatin1String("pdf"));
}

// The department view is hidden, not deleted, so the next visit finds its rows and openRootItem
// need not build it again.
void CWQDocAndFavListDlg::onBack()
{
    if (m_documentWidget) {
        setGrid(Constructed);
        CWQDocListState::docListMode = CWQDocListState::RootRows;
        m_documentWidget->documentView->refreshView();
        m_documentWidget->documentView->show();
        if (m_documentWidget->departmentView)
            m_documentWidget->departmentView->hide();
        m_documentWidget->searchBox->hide();
    }
    if (m_docViewer) {
        closeViewer();
        m_rightLayout.removeWidget(&m_placeholderLabel);
        m_rightLayout.addWidget(&m_placeholderLabel);
    }
}

// Only an open document list is renewed. At the root rows nothing is lost by returning, because
// opening My Document sends the same query.
void CWQDocAndFavListDlg::onQueryFiles()
{
    if (CWQDocListState::docListMode != CWQDocListState::MyDocuments)
        return;
    if (auto* module = CWQDocumentsTabModules::documents())
        module->queryPreDocument(CWQDocumentsTabModules::platId());
    m_documentWidget->searchBox->onClose();
}

// Empty text means the search has ended: the model loads the whole list again, and loaded is set
// so that openRootItem does not read it once more.
void CWQDocAndFavListDlg::onSearch(const QString& searchText)
{
    CWQDocmentTableView* view = m_documentWidget->documentView;
    if (searchText.isEmpty()) {
        view->loaded = true;
        view->documentModel()->loadDocuments();
    } else {
        view->documentModel()->searchDocuments(searchText);
    }
    view->refreshView();
}

// Starts an upload; the list is not refreshed here. The chosen path arrives in the callback, and
// upload ignores an empty one.
void CWQDocAndFavListDlg::onUpdate()
{
    CWQDeamonWidget::instance()->getOpenFilePath(
        this, 0, this, [this](const QString& chosen) { upload(chosen.trimmed()); });
}

void CWQDocAndFavListDlg::upload(const QString& answer)
{
    if (answer.isEmpty())
        return;
    const QUrl url(answer);
    const QString path = url.isLocalFile() ? url.toLocalFile() : answer;
    // An empty refusal means the size is accepted; any other text is the reason shown to the user,
    // and nothing has been started by then.
    const QString refusal = CWQUploadRule::refusal(CWQCommon::getFileSize(path));
    if (!refusal.isEmpty()) {
        CWQAsk::inform(this, refusal);
        return;
    }
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    CWQModuleReqDocument* documents = CWQDocumentsTabModules::documents();
    // Freed here when the upload does not start, otherwise handed to addUploadingDocument.
    // postResource fills it in, and a resourceId still empty afterwards is the sign of failure.
    auto* upload = new CWQModelResourceInfo;
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    if (resources)
        resources->postResource(uPlatId, path, QString(), true, *upload);
    if (!documents || upload->resourceId.isEmpty()) {
        // The module could not read the file: nothing was started, so nothing is waited for.
        delete upload;
        CWQAsk::inform(this, tr("The file can not be uploaded."));
        return;
    }
    const QVariantMap stored = documents->saveResInfoToDB(uPlatId, QVariant(upload->toMap())).toMap();
    m_documentWidget->addUploadingDocument(upload, stored.value(QStringLiteral("showSize")).toString());
}

// Uploads and favourite downloads share this signal. An id with a pending upload belongs to the
// document list; any other goes to the favourites, which drop ids they did not ask for.
void CWQDocAndFavListDlg::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData)
{
    if (uPlatId != CWQDocumentsTabModules::platId() || resID.isEmpty() || retData.isEmpty())
        return;
    if (m_documentWidget->documentView->hasPendingUpload(resID))
        handleUpload(resID, statCode, retData);
    else
        handleFavoriteResource(resID, statCode, retData);
}

// Three kinds of news arrive here: a nonzero statCode is a failure, both sizes at 0 mean the
// transfer is done, and anything else is progress.
void CWQDocAndFavListDlg::handleUpload(const QString& resID, int statCode, const QVariantMap& retData)
{
    CWQDocmentTableView* view = m_documentWidget->documentView;
    CWQDocmentModel* model = view->documentModel();
    if (statCode != 0) {
        model->setUploadFailed(resID);
        view->refreshView();
        view->viewport()->update();
        return;
    }
    quint64 currSize = retData.value(QStringLiteral("currSize")).toULongLong();
    const quint64 totalSize = retData.value(QStringLiteral("totalSize")).toULongLong();
    if (currSize == 0 && totalSize == 0) {
        // The file is on the server; the row stays pending until the document's creation is answered.
        if (CWQModelResourceInfo* upload = view->pendingUpload(resID)) {
            CWQMyDocuments::instance()->createDocument(
                CWQDocumentsTabModules::platId(), resID, upload->fileName, upload->mimeType);
        }
        view->viewport()->update();
        // Comes after createDocument because the name and type used there are read from the
        // pending entry removed here.
        view->removePendingUpload(resID);
    }
    // Progress never passes 100: 300 of 200 is cut to 200, and 50 of 200 gives 50 * 100 / 200 =
    // 25. A total of 0 would divide by zero, so it returns first; the finished case above leaves
    // by the same return.
    currSize = qMin(currSize, totalSize);
    if (totalSize == 0)
        return;
    model->setUploadProgress(resID, int(currSize * 100 / totalSize));
    view->viewport()->update();
}

// The order of the checks matters. Three types have failure messages of their own, every other
// failure is then passed to showLibraryFailure, and so the switch and the handlers after it see
// only successes.
void CWQDocAndFavListDlg::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQDocumentsTabModules::platId())
        return;
    // Needs its own branch: showLibraryFailure ignores this type, so a refused removal would
    // otherwise pass without a word.
    if (type == WQNR::NOTIFY_REFRESH_LIBBASE_FILE_REMOVE && statCode != 0) {
        CWQAsk::inform(this, statDesc);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_DOC_CREATE && statCode != 0) {
        creationFailed(retData.value(QStringLiteral("resId")).toString(), statDesc);
        return;
    }
    if (type == WQNR::NOTIFY_REFRESH_FAV_REMOVE && statCode != 0) {
        CWQAsk::inform(this,
            statDesc.isEmpty() ? tr("The favorite could not be removed.")
                               : tr("The favorite could not be removed: %1").arg(statDesc));
        return;
    }
    // showLibraryFailure drops what is not a key, folder or file answer, so a failed document
    // query, for one, leaves the list as it was.
    if (statCode != 0) {
        if (type == WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET)
            m_foldersAsked = false; // the next key may ask again
        showLibraryFailure(type, statDesc);
        return;
    }
    CWQDocmentTableView* view = m_documentWidget->documentView;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_DOC_QUERY:
        view->loadingAnimation->show();
        // retData is not read here: the answer is only the signal to load the rows again from the
        // model's own source.
        view->loaded = true;
        view->documentModel()->loadDocuments();
        view->refreshView();
        view->loadingAnimation->hide();
        return;
    case WQNR::NOTIFY_REFRESH_DOC_CREATE: {
        // Pairs the resource id, by which an uploaded row is known, with the document id it has
        // now received.
        view->documentModel()->setDocumentCreated(retData.value(QStringLiteral("resId")).toString(),
            qint64(retData.value(QStringLiteral("docId")).toULongLong()));
        view->viewport()->update();
        return;
    }
    case WQNR::NOTIFY_REFRESH_DOC_DELETE:
        view->removing = true;
        view->reloadDocuments();
        m_documentWidget->searchBox->onClose();
        // With rows left, the nearest one is selected. With none, the viewer may still show the
        // deleted document, so the right area goes back to the placeholder.
        if (!view->documentModel()->documents().isEmpty()) {
            view->selectNearestRow();
        } else {
            closeViewer();
            showFavoritesView(false);
            m_placeholderLabel.show();
        }
        view->removing = false;
        return;
    default:
        break;
    }
    // A range test on the enum: it relies on the library types lying side by side in WQNR from
    // GETSKEY to ENABLED. One placed outside that range would end up in handleFavorites.
    if (type >= WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY && type <= WQNR::NOTIFY_REFRESH_LIBBASE_ENABLED) {
        handleLibrary(type, retData);
        return;
    }
    handleFavorites(type, retData);
}

void CWQDocAndFavListDlg::creationFailed(const QString& resId, const QString& reason)
{
    CWQDocmentTableView* view = m_documentWidget->documentView;
    // Only a row this list shows is told; its retry asks again.
    const bool shown
        = std::any_of(view->documentModel()->documents().cbegin(), view->documentModel()->documents().cend(),
            [&](const CWQDocItem* item) { return item->resourceId == resId; });
    if (!shown)
        return;
    view->documentModel()->setUploadFailed(resId);
    view->refreshView();
    view->viewport()->update();
    CWQAsk::inform(this,
        reason.isEmpty() ? tr("The document could not be created.")
                         : tr("The document could not be created: %1").arg(reason));
}

// The fields are overwritten by every library answer before its type is looked at, and one that is
// missing becomes empty or 0. m_skey therefore holds the key only until the next answer; the copy
// meant to last is given to CWQBuilder.
void CWQDocAndFavListDlg::handleLibrary(WQNR::NOTIFY_TYPE type, const QVariantMap& retData)
{
    m_libraryResponse = retData.value(QStringLiteral("response")).toMap();
    m_appId = m_libraryResponse.value(QStringLiteral("appId")).toString();
    m_folderCount = m_libraryResponse.value(QStringLiteral("folderCount")).toULongLong();
    m_skey = m_libraryResponse.value(QStringLiteral("skey")).toString();
    m_state = m_libraryResponse.value(QStringLiteral("state")).toString();
    CWQComDocumentTableview* department = m_documentWidget->departmentView;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY: {
        const quint64 uPlatId = CWQDocumentsTabModules::platId();
        // Stored before askForLibraryLevel repeats the request, because a request made without a
        // key is dropped.
        CWQBuilder::instance()->setLibbaseSKey(uPlatId, m_skey);
        CWQBuilder::instance()->setLibbaseAppId(uPlatId, m_appId);
        askForLibraryLevel();
        break;
    }
    case WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET:
        // Files that arrive after the user went back to the folders are ignored.
        if (department && CWQDocListState::libraryLevel == CWQDocListState::FolderFiles) {
            department->refreshView();
            department->showFiles(retData, m_currentFolder);
            department->refreshView();
        }
        break;
    case WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET:
        if (department)
            department->showFolders(retData);
        break;
    default:
        break;
    }
}

// Shows a failure only when it concerns the level on screen. A failed key belongs to no level: it
// stops whichever list was being waited for, so it is shown at both.
void CWQDocAndFavListDlg::showLibraryFailure(WQNR::NOTIFY_TYPE type, const QString& reason)
{
    CWQComDocumentTableview* department = m_documentWidget->departmentView;
    if (!department)
        return;
    const bool files = CWQDocListState::libraryLevel == CWQDocListState::FolderFiles;
    const bool folderAnswer = type == WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_GET;
    const bool fileAnswer = type == WQNR::NOTIFY_REFRESH_LIBBASE_FILE_GET;
    if (type != WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY && !folderAnswer && !fileAnswer)
        return;
    if ((folderAnswer && files) || (fileAnswer && !files))
        return; // an answer for the level the user has left
    // The opened folder keeps its back row, the way out of a folder that did not open.
    if (files && m_currentFolder)
        department->showFiles(QVariantMap(), m_currentFolder);
    department->showFailure(reason);
}

void CWQDocAndFavListDlg::askForLibraryLevel()
{
    // The library drops a request made without a key after asking for one; the key's
    // answer re-issues the request of the level shown, once.
    CWQComDocumentTableview* department = m_documentWidget->departmentView;
    CWQModuleReqLibBase* library = CWQDocumentsTabModules::library();
    if (!department || !library)
        return;
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    if (m_skey.isEmpty()) {
        // Nothing more comes for this request: the wait ends as a failure, asked again on return.
        qCWarning(lcDocumentsTab) << "the library answered without a key";
        showLibraryFailure(WQNR::NOTIFY_REFRESH_LIBBASE_GETSKEY, QString());
        return;
    }
    if (CWQDocListState::libraryLevel == CWQDocListState::Folders) {
        if (m_foldersAsked)
            return;
        m_foldersAsked = true;
        library->queryLibbaseFolder(uPlatId, 0);
    } else if (m_currentFolder) {
        // No flag guards this request as m_foldersAsked does for the folders: each key answered
        // while a folder is open asks for its files again.
        department->showLoading();
        library->queryLibbaseFiles(uPlatId, QString::number(m_currentFolder->id), 0);
    }
}
