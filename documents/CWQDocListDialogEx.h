#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QModelIndex>
#include <QVariantMap>

class CKLModelDocument;
class CWQDocListModelEx;
class CWQDocListTableviewEx;

// "My Document": the modal picker of one of the user's cloud documents to send into the
// current conversation. Once it is accepted the caller reads selectedDocument(), which
// stays valid until the picker is destroyed. The stored list shows at once; the server's
// list is asked for, and until it (or its failure) has come nothing can be chosen. Only a
// document the server has created can be chosen, never an unfinished or failed upload.
// Owner: the chat pane that opens it, until it is answered.
class CWQDocListDialogEx : public CWQMovedDialog {
    Q_OBJECT
public:
    explicit CWQDocListDialogEx(QWidget* parent = nullptr);
    ~CWQDocListDialogEx() override;

    CKLModelDocument* selectedDocument() const { return m_selectedDocument; }
    CWQDocListTableviewEx* tableView() const { return m_tableView; }
    CWQDocListModelEx* model() const { return m_model; }

public slots:
    void onBtnOKClicked() override;
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap retData);
    void onClicked(const QModelIndex& index);

private:
    void updateOkButton();

    CWQDocListTableviewEx* m_tableView;
    CWQDocListModelEx* m_model;
    CKLModelDocument* m_selectedDocument = nullptr;
    bool m_listAnswered = false;
};
