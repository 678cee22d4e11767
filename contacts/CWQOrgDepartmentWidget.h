#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QModelIndex>
#include <QVariantMap>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class QVBoxLayout;
class CWQAnimate;
class CWQOrgNavWidget;
class CWQOrgStructDelegate;
class CWQOrgStructModel;

namespace Ui {
// The browser's form: the breadcrumb bar with its arrows over the department table.
class CWQOrgDepartmentWidget {
public:
    void setupUi(QWidget* page);

    QVBoxLayout* vlMain = nullptr;
    QWidget* OrgListStructInfo = nullptr;
    QWidget* orgBtnLeftWidget = nullptr;
    QPushButton* btnOrgMoveLeft = nullptr;
    QScrollArea* orgNavscrollArea = nullptr;
    CWQOrgNavWidget* orgNavWidget = nullptr;
    QWidget* orgBtnRightWidget = nullptr;
    QPushButton* btnOrgMoveRight = nullptr;
    QTableView* tvOrgDepartment = nullptr;
};
} // namespace Ui

// The organisation page of the contacts tab: one department of the current platform at a
// time under its breadcrumb, members four to a row, then the sub-departments; also the
// results of the member search. Departments are read when opened; the first one on the
// local-query thread.
class CWQOrgDepartmentWidget : public CWQWidget {
    Q_OBJECT

public:
    CWQOrgDepartmentWidget();
    ~CWQOrgDepartmentWidget() override;

    // 0 stands for the department of the signed-in user.
    void initOrgStructList(quint64 structId);
    void search(const QString& text);

    QModelIndex lastMemberIndex;

    quint64 currentStructId() const { return curStructId; }
    QTableView* table() const { return ui->tvOrgDepartment; }
    CWQOrgStructModel* model() const { return m_model; }
    CWQOrgNavWidget* navWidget() const { return ui->orgNavWidget; }
    QLabel* noResultLabel() const { return lblSearchNoResult; }
    // The first load's spinner while it waits, else null.
    QWidget* loadingIndicator() const;
    QPushButton* leftButton() const { return ui->btnOrgMoveLeft; }
    QPushButton* rightButton() const { return ui->btnOrgMoveRight; }
    QScrollArea* navArea() const { return ui->orgNavscrollArea; }

signals:
    void orgTableClicked(bool isMember, qulonglong memberId);
    void orgNavClicked();

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    virtual void onSelectionChanged();
    void onDeptClicked(qulonglong structId);
    virtual void onScrollBarRangeChanged(int min, int max);
    void on_btnOrgMoveLeft_clicked();
    void on_btnOrgMoveRight_clicked();
    void onMemberItemClicked(QModelIndex index);
    void onMemberItemDoubleClicked(QModelIndex index);
    void on_tvOrgDepartment_clicked(QModelIndex index);

private:
    void openIndex(const QModelIndex& index);
    void emitTableSignal();
    void showSearchResult(const QVariantList& members);
    // A refused search says so in the no-result label, with the server's text where it has one.
    void showSearchFailure(int statCode, const QString& statDesc);
    void placeNoResult(bool emptyDepartment);
    void sizeRows();
    // Hands back the row widgets more than a page away from the visible rows.
    void releaseFarRows();
    void showLoading();
    void stopLoading();
    void clearPreviousHighlight(const QModelIndex& index);
    int navStep() const;
    int navLimit() const;

    Ui::CWQOrgDepartmentWidget* ui;
    CWQOrgStructModel* m_model;
    CWQOrgStructDelegate* m_delegate;
    QLabel* lblSearchNoResult;
    CWQAnimate* loadingAnimation = nullptr;
    quint64 curStructId = 0;
    bool isMemberRow = false;
    int selectedRow = -1;
    quint64 selectedMemberId = 0;
    int navScrollMax = 0;
    int navScrollMode = -1;
    QString searchText;
    bool initialLoadRequested = false;
};
