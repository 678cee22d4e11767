#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQButtonResImage;
class CWQLabel;
class CWQTableModel;
class QPushButton;
class QTableView;
class QTimer;

// One member of a group the user is invited into: head, name, role and position.
class CWQConfirmItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQConfirmItemWidget();
    void setMemberData(const QString& name, const QString& photoResId, int registered, int status,
        int sequence, const QString& position);
    CWQButtonResImage* headButton() const { return btnConfirmHeadImg; }
    CWQLabel* nameLabel() const { return lblConfirmMemberName; }
    CWQLabel* roleLabel() const { return lblConfirmRole; }
    CWQLabel* positionLabel() const { return lblConfirmPosInfo; }

private:
    CWQButtonResImage* btnConfirmHeadImg;
    CWQLabel* lblConfirmMemberName;
    CWQLabel* lblConfirmRole;
    CWQLabel* lblConfirmPosInfo;
};

class CWQConfirmItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// The answer to an invitation into a group: the group's name and members as stored, and
// Accept or Ignore. The dialog waits for the server's answer, for as long as a request can
// take to fail, and shows a refusal or the missing answer.
// Owner: itself (deleted on close); the groups subsystem holds the open one by QPointer.
class CWQAddGroupConfirmDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQAddGroupConfirmDialog(const QString& dialogId, const QString& groupName, QWidget* parent = nullptr);
    ~CWQAddGroupConfirmDialog() override;

    // The position shown for a branch path: its last part.
    static QString positionOf(const QString& branchPath);

    CWQTableModel* memberModel() const { return m_model; }
    QTableView* table() const { return tvConfirmGroupMember; }
    QPushButton* acceptButton() const { return btnConfirmAccept; }
    QPushButton* rejectButton() const { return btnConfirmReject; }
    CWQLabel* groupNameLabel() const { return lblConfirmGroupName; }

public slots:
    void on_btnConfirmAccept_clicked();
    void on_btnConfirmReject_clicked();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    void loadGroupMembers();
    void reply(int code);
    void answerFailed(const QString& statDesc);

    QString m_dialogId;
    QString m_groupName;
    CWQLabel* lblConfirmGroupName;
    QTableView* tvConfirmGroupMember;
    QPushButton* btnConfirmAccept;
    QPushButton* btnConfirmReject;
    CWQTableModel* m_model;
    int m_pendingReply = -1;
    // The platform the answer went to: the user may switch platforms while it travels.
    quint64 m_pendingPlatId = 0;
    QTimer* m_answerWait;
};
