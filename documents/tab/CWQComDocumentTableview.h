#pragma once

#include <QLabel>
#include <QTableView>
#include <QVariantMap>

class CWQAnimate;
class CWQComDocmentDelegate;
class CWQComDocumentModel;
struct CWQLibFolderItem;

// The department library list: the library's folders, or one folder's files under a back
// row. A right click on a file offers its deletion from the library, once confirmed.
class CWQComDocumentTableview : public QTableView {
    Q_OBJECT

public:
    CWQComDocumentTableview();
    ~CWQComDocumentTableview() override;

    CWQComDocumentModel* libraryModel() const { return m_model; }
    CWQAnimate* loadingAnimation() const { return m_loadingAnimation; }
    QLabel* failureLabel() { return &m_failureLabel; }
    // The last request of the library failed, and nothing has been asked since.
    bool hasFailed() const { return m_failed; }

    void showLoading();
    // Ends the waiting: the library did not answer; reason is its own text, when it gave one.
    void showFailure(const QString& reason);
    void showFolders(const QVariantMap& answer);
    void showFiles(const QVariantMap& answer, const CWQLibFolderItem* folder);
    void refreshView();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void onRemoveContact();

private:
    void stopLoading();

    CWQComDocmentDelegate* m_delegate = nullptr;
    CWQComDocumentModel* m_model = nullptr;
    CWQAnimate* m_loadingAnimation = nullptr;
    QLabel m_failureLabel;
    bool m_failed = false;
    qint64 m_menuFileId = 0;
};
