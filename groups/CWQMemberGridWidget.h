#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

#include <memory>

class CKLModelConvGroup;
class CKLModelConvGroupMember;
class CWQGridMemberItemDelegate;
class CWQModelMicroCard;
class QListView;

// The grid's rows: member records that the model owns, read afresh at each reload.
class CWQMemberGridModel : public CWQTableModel {
    Q_OBJECT
public:
    using CWQTableModel::CWQTableModel;
    CKLModelConvGroupMember* member(int row) const;
};

// The panel of a group's members shown over the group page: a wrapping grid, the creator
// first, with an "Add Member" cell before them when the user may add members. It reloads
// itself when the members of its group change.
class CWQMemberGridWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQMemberGridWidget(QWidget* parent, const QString& dialogId);
    ~CWQMemberGridWidget() override;

    void reloadMembers();
    // The height for the kept width and the current rows.
    int gridHeight() const;
    static int gridHeightFor(int width, int rows);

    QListView* listView() const { return m_list; }
    CWQMemberGridModel* model() const { return m_model; }

signals:
    // true: open the member picker; false: the popup closes for another reason.
    void addMemberClicked(bool open);
    // The receiver owns the card.
    void getHoverRow(QString userUniId, QPoint at, CWQModelMicroCard* card);

public slots:
    void onBtnAddMemberClicked();
    void onBtnMemberHeadDoubleClicked(int row);
    void onMemberHeadClicked(int row);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool detailsHidden() const;
    void closePopup();

    QString m_dialogId;
    int m_width = 0;
    QListView* m_list;
    CWQMemberGridModel* m_model;
    CWQGridMemberItemDelegate* m_delegate;
    std::unique_ptr<CKLModelConvGroup> m_group; // its member list is handed to the model
};

// A member's head picture in the member dialog's table.
class CWQMemberHeadWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQMemberHeadWidget();
    void setHead(const QString& photoResId, int registered, int status);
    class CWQButtonResImage* headButton() const { return m_head; }

private:
    class CWQButtonResImage* m_head;
};

// A member's role badge: creator, manager or me.
class CWQMemberRoleWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQMemberRoleWidget();
    void setRole(int sequence);
    class QLabel* label() const { return m_label; }

private:
    class QLabel* m_label;
};
