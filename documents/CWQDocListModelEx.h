#pragma once

#include "records/CKLModelDocument.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// The picker's list of the user's cloud documents, read from the store: uploads the server
// has not made documents yet first (when asked for), then the documents, newest first.
// Only a document the server has created can be chosen.
class CWQDocListModelEx : public QAbstractTableModel {
    Q_OBJECT
public:
    enum UploadState {
        Created = 0,
        UploadFailed = 1,
        // An upload under way, or a creation the server has not answered.
        UploadPending = 2,
    };

    explicit CWQDocListModelEx(QObject* parent = nullptr);
    ~CWQDocListModelEx() override;

    // Replaces every row from the store. Unfinished uploads are looked at either way: one
    // that reached the server is registered as a document (once while that is unanswered).
    void loadDocuments(bool skipPending);
    void refreshModel();

    // The record of a row, owned by the model and valid until the next load; null off the list.
    CKLModelDocument* documentAt(int row) const;
    int uploadStateAt(int row) const;
    bool isChoosable(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void updateCount(int count);

private:
    struct Row {
        std::unique_ptr<CKLModelDocument> document;
        int uploadState = Created;
    };
    static Row rowFromEntry(quint64 uPlatId, const QString& entry);

    std::vector<Row> m_rows;
};
