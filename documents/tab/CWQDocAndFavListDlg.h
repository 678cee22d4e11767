#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QAction;
class CWQDocViewPdfFormWidget;
class CWQDocumentTableWidget;
class MsgShowWidget;
struct CWQDocItem;
struct CWQDocRootItem;
struct CWQLibFileItem;
struct CWQLibFolderItem;

// The main window's Document page: on the left the navigation bar, one list (the root rows,
// the user's documents, or the department library) and a search box; on the right a
// placeholder, the document viewer or the favourite messages.
class CWQDocAndFavListDlg : public CWQWidget {
    Q_OBJECT

public:
    CWQDocAndFavListDlg();
    ~CWQDocAndFavListDlg() override;

    CWQDocumentTableWidget* documentWidget() const { return m_documentWidget; }
    CWQDocViewPdfFormWidget* docViewer() const { return m_docViewer; }
    MsgShowWidget* favoriteView() const { return m_favoriteView; }
    QLabel* emptyFavoriteLabel() const { return m_emptyFavoriteLabel; }
    QLabel* placeholderLabel() { return &m_placeholderLabel; }

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData);
    void onDepartmentClicked(const QModelIndex& index);
    void onItemClicked(const QModelIndex& index);
    void onSearch(const QString& searchText);
    void onBack();
    void onUpdate();
    void onQueryFiles();
    void on_messageView_signalContextMenuForMsgId(const QString& msgId);
    void onMsg_MenuTriggered(QAction* action);
    void slotClickedFromWebkit(const QUrl& str1);
    void slotCheckDisplayRes(const QString& resId, qulonglong msgId);
    void slotWebkitInitFinished(bool bOk);
    // Offers "My Department" once the library is known to be enabled.
    void resetDocumentList();

private:
    enum GridMoment { Constructed, MyDocumentOpened, DepartmentOpened, FolderOpened, FolderLeft };
    void setGrid(GridMoment moment);
    void openRootItem(const CWQDocRootItem* item);
    void openDocument(const CWQDocItem* item);
    void openLibraryFile(const CWQLibFileItem* file);
    // A viewer for a file, added to the right area: the PDF view, or the offer to download
    // and open it with the desktop's program.
    void showViewer(const QString& resId, const QString& size, const QString& name, bool pdf);
    void showPicture(const QString& resId);
    void closeViewer();
    void handleUpload(const QString& resID, int statCode, const QVariantMap& retData);
    void handleLibrary(WQNR::NOTIFY_TYPE type, const QVariantMap& retData);
    // A creation refused or lost: the row shows its retry and the reason is told.
    void creationFailed(const QString& resId, const QString& reason);
    void showLibraryFailure(WQNR::NOTIFY_TYPE type, const QString& reason);
    void askForLibraryLevel();
    void upload(const QString& chosen);

    // Favourites.
    void handleFavorites(WQNR::NOTIFY_TYPE type, const QVariantMap& retData);
    void handleFavoriteResource(const QString& resID, int statCode, const QVariantMap& retData);
    void showFavoritesView(bool show);
    void loadFavoritesPage();
    void showEmptyFavoritesPage();
    void removeFavoritesView();
    void removeEmptyFavoritesPage();
    void renderFavorites(const QVariantList& messages);
    void documentLink(
        const QString& op, const QString& favIdText, const QString& direction, const QString& resId);
    void showFavoriteCard(quint64 favId);
    // The user's target for a favourite's file, from the save dialog; empty when cancelled.
    void askSaveTarget(const QString& attachmentName, std::function<void(const QString&)> chosen);
    void startDownload(const QVariantMap& request, const QVariantMap& options, const QString& attachmentName);
    // Saves the plain form of a stored favourite's file to target; a failure is told.
    void saveStoredAs(quint64 uPlatId, const QString& resId, const QString& target);

    QLabel m_placeholderLabel;
    const CWQDocItem* m_currentDocument = nullptr;
    const CWQDocRootItem* m_currentRootItem = nullptr;
    CWQDocViewPdfFormWidget* m_docViewer = nullptr;
    QHBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout m_leftLayout;
    QGridLayout m_leftGrid;
    QHBoxLayout m_rightLayout;
    MsgShowWidget* m_favoriteView = nullptr;
    QLabel* m_emptyFavoriteLabel = nullptr;
    QMap<QString, QVariantMap> m_pendingFavResources;
    QVariantMap m_libraryResponse;
    QString m_appId;
    quint64 m_folderCount = 0;
    QString m_skey;
    QString m_state;
    // Whether the first folder page was asked for since the department view exists: a key
    // answered again at the folder level asks for nothing more, so no folder is listed twice.
    bool m_foldersAsked = false;
    const CWQLibFolderItem* m_currentFolder = nullptr;
    const CWQLibFileItem* m_currentLibFile = nullptr;
    CWQDocumentTableWidget* m_documentWidget = nullptr;
};
