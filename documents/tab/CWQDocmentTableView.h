#pragma once

#include <QLabel>
#include <QList>
#include <QTableView>

class CWQAnimate;
class CWQDocmentModel;
class CWQDocumentDelgate;
class CWQModelResourceInfo;

// The left list of the documents tab: the root rows or the user's documents, painted by its
// delegate. It keeps the records of the uploads whose progress the tab follows.
class CWQDocmentTableView : public QTableView {
    Q_OBJECT

public:
    CWQDocmentTableView();
    ~CWQDocmentTableView() override;

    CWQDocmentModel* documentModel() const { return m_model; }
    QLabel* emptyLabel() { return &m_emptyLabel; }

    void reloadDocuments();
    void refreshView();
    // Reports the row now at the last pressed position, or the one before it, as clicked.
    void selectNearestRow();
    bool hasPendingUpload(const QString& resourceId) const;
    CWQModelResourceInfo* pendingUpload(const QString& resourceId) const;
    void removePendingUpload(const QString& resourceId);

    // Owned records of uploads awaiting progress notifications.
    QList<CWQModelResourceInfo*> pendingUploads;
    // Set while a removal runs: a row reported then is not opened in the picture viewer.
    bool removing = false;
    // Whether the rows were loaded from the store since the tab was made.
    bool loaded = false;
    CWQAnimate* loadingAnimation = nullptr;

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void onRemoveDoc();

private:
    void removeDoc(qint64 docId, const QString& resourceId);

    qint64 m_menuDocId = 0;
    int m_menuRow = -1;
    QString m_menuResourceId;
    QLabel m_emptyLabel;
    CWQDocumentDelgate* m_delegate = nullptr;
    CWQDocmentModel* m_model = nullptr;
};
