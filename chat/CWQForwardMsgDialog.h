#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class CWQButtonResImage;
class CWQLabel;
class CWQTableModel;

namespace Ui {
// The dialog's form: the conversation table above the search box.
class CWQForwardMsgDialog {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* vlMain = nullptr;
    QTableView* tvForwardChat = nullptr;
    QLineEdit* widgetForwardSearch = nullptr;
};
} // namespace Ui

// One row: a conversation's photo and name, or the "Create new chat" entry.
class CWQForwardItemWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQForwardItemWidget(QWidget* parent = nullptr);
    ~CWQForwardItemWidget() override;
    void setItem(const QString& dialogId, int dialogType, const QString& name, const QString& headerResId);

private:
    CWQButtonResImage* m_head;
    CWQLabel* m_name;
    QLabel* m_createNew;
};

class CWQForwardItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT

public:
    using CWQAbstractItemDelegate::CWQAbstractItemDelegate;
    ~CWQForwardItemDelegate() override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;
};

// Chooses where a chat message, a favourite or a notice is forwarded: the user's group and
// personal conversations with a search, and "Create new chat". It sends nothing itself; a
// confirmed choice is posted as NOTIFY_FORWARD_MSG for the pane and the conversation list.
// Owner: whoever opens it; the chat pane opens it as its child, deleted on close.
class CWQForwardMsgDialog : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQForwardMsgDialog(const QString& srcDialogId, qulonglong msgId, int sourceType,
        const QString& noticeUniId, QWidget* parent = nullptr);
    ~CWQForwardMsgDialog() override;

    void requestChatItems(const QString& key);
    void fillChatItems(const QVariantMap& retData);
    QTableView* table() const { return m_form.tvForwardChat; }
    QLabel* noResultLabel() const { return m_noResult; }

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_tvForwardChat_clicked(const QModelIndex& index);
    void onChatItemSearch(const QString& text);

private:
    QVariantMap payload(const QString& dialogId, int dialogType) const;

    Ui::CWQForwardMsgDialog m_form;
    qulonglong msgId;
    int sourceType;
    QString srcDialogId;
    QString noticeUniId;
    CWQTableModel* m_model;
    QLabel* m_noResult;
};
