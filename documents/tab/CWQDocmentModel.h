#pragma once

#include "records/CKLModelDocument.h"

#include "documents/tab/CWQDocRowModel.h"

#include <QList>
#include <QPixmap>

class CWQModelResourceInfo;

// A navigation row of the root screen: 0 My Document, 1 Favorite message, 2 My Department.
struct CWQDocRootItem {
    enum Kind { MyDocument = 0, Favorites = 1, Department = 2 };
    QString title;
    QPixmap normalIcon;
    QPixmap hoverIcon;
    int kind = MyDocument;
};

// One of the user's documents with the state of its upload.
struct CWQDocItem : CKLModelDocument {
    enum UploadState { Normal = 0, Failed = 1, Pending = 2 };
    int uploadState = Normal;
    // Upload percent; above 0 the row shows progress, -1 once the server created the document.
    int progress = 0;
};

// The rows of the documents list: the root rows, or the user's documents from the store
// (unfinished uploads first, then the newest document first), by the process's list mode.
// A row's data is the address of its record, valid until that list is next rebuilt.
class CWQDocmentModel : public CWQDocRowModel {
    Q_OBJECT

public:
    explicit CWQDocmentModel(QObject* parent = nullptr);
    ~CWQDocmentModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void initRootItems();
    // Adds "My Department" once, between the other two.
    void addDepartmentItem();
    // Every stored document; a stored upload whose transfer still runs joins the pending list.
    void loadDocuments();
    void searchDocuments(const QString& text);
    // A new upload's row, pending until the server has created its document.
    void addUploadingDocument(
        const QString& resourceId, const QString& fileName, const QString& mimeType, const QString& showSize);
    void setUploadProgress(const QString& resourceId, int value);
    void setUploadFailed(const QString& resourceId);
    // The server created the document: the row takes the stored document and can be opened.
    void setDocumentCreated(const QString& resourceId, qint64 docId);

    const QList<CWQDocItem*>& documents() const { return m_documents; }
    const QList<CWQDocRootItem*>& rootItems() const { return m_rootItems; }

    // The view's uploads awaiting progress, which loadDocuments completes; not owned.
    void setPendingUploads(QList<CWQModelResourceInfo*>* pending) { m_pending = pending; }

private:
    CWQDocItem* find(const QString& resourceId) const;
    void updateDocument(CWQDocItem* item, qint64 docId);
    void clearDocuments();
    // Also returns the stored map, for what the record does not hold.
    static QVariantMap fill(CWQDocItem* item, const QString& json);
    CWQDocRootItem* makeRoot(int kind) const;

    QList<CWQDocRootItem*> m_rootItems;
    CWQDocRootItem* m_byKind[3] = { nullptr, nullptr, nullptr };
    QList<CWQDocItem*> m_documents;
    QList<CWQModelResourceInfo*>* m_pending = nullptr;
};
