#pragma once

#include <functional>

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

class CKLModelOrgMember;
class CWQColTableModel;
class CWQLabel;
class CWQModelContact;
class CWQSearchBox;
class CWQSelecterContactModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// The one dialog in which the user chooses people: the members of a new group, further
// members of a group, a new group to forward a message to, notice recipients, the members
// of a new or of a running audio conference. The organisation tree or the personal
// contacts on the left, the chosen people and departments on the right, the count line
// and the confirming button below.
// Owner: itself (deleted on close); CWQGroupWindows holds the one picker by QPointer.
class CWQConvGroupCreateDialog : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQConvGroupCreateDialog(const QStringList& existingIds, const QString& dialogId,
        const QVariantMap& extraData, QWidget* parent = nullptr);
    ~CWQConvGroupCreateDialog() override;

    void init(
        int mode, const QStringList& existingIds, const QString& dialogId, const QVariantMap& extraData);
    void enableControls();
    void loadContactPage(const QString& keyword);
    void showOrgStruct(quint64 structId, bool checked);
    void addSelecterOrgMember(const CKLModelOrgMember& member, bool alreadyExisting);
    void addSelecterContact(const CWQModelContact& contact, bool alreadyExisting);
    void updateSelectedCount();
    void updateCountLabel(int chosen);
    // The automatic name of a group made of those chosen rows: at most 30 characters.
    static QString automaticName(const QVariantList& rows, const QString& separator);

    int mode() const { return m_mode; }
    int capacity() const { return m_capacity; }
    int existingCount = 0;
    int chosenPersonCount() const { return m_chosenPersonCount; }
    int chosenStructMemberCount() const { return m_chosenStructMemberCount; }
    bool isWaiting() const { return m_waitingFor != 0; }
    // The notice composer this picker opened; null once it is gone.
    QWidget* noticeComposer() const { return m_noticeComposer; }
    // Lets go of the composer: it stays open, and its closing no longer concerns this picker.
    void forgetNoticeComposer();

    CWQColTableModel* orgModel() const { return m_orgModel; }
    CWQColTableModel* chosenModel() const { return m_chosenModel; }
    CWQSelecterContactModel* contactModel() const { return m_contactModel; }
    QTableView* orgView() const { return tvOrganizationSelect; }
    QTableView* contactView() const { return tvContactSelect; }
    QPushButton* confirmButton() const { return btnCreateGroup; }
    QPushButton* orgPageButton() const { return btnCreateOrgMember; }
    QPushButton* contactPageButton() const { return btnCreateOrgContact; }
    QLineEdit* nameEdit() const { return leCreateGroupName; }
    CWQLabel* groupNameLabel() const { return lblCreateGroupName; }
    QLabel* countLabel() const { return lblGroupCreateChooseCount; }
    QLabel* orgNoResult() const { return lblOrgNoResult; }
    CWQSearchBox* searchBox() const { return SearchBarCreateDialog; }
    QVariantMap structState(quint64 structId) const;

public slots:
    void onBtnCloseClicked() override;
    void on_btnCreateOrgMember_clicked(bool checked);
    void on_btnCreateOrgContact_clicked(bool checked);
    void on_btnCreateGroup_clicked();
    void onReturnFrontStruct(qulonglong structID);
    void onCheckedCurrentStruct(QModelIndex index);
    void onCheckedCurrentMember(QModelIndex index);
    void onRemoveSelecter(qulonglong structId, QString userUniId);
    void on_tvOrganizationSelect_clicked(QModelIndex index);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_tvContactSelect_clicked(QModelIndex index);
    void onSelectedMemberCountChanged(int rows);
    void onMemberSearch(QString text);
    void closeNoticeEditorDialog();

private:
    // An answer of a box, run only while the picker still serves the set-up that asked.
    std::function<void()> inThisRound(std::function<void()> answer);
    // Shows the text in a box; `closed` runs when it is closed, in this round.
    void tell(const QString& text, std::function<void()> closed = {}, const QString& title = QString());
    // Asks with OK and Cancel; the answers run in this round.
    void ask(const QString& title, const QString& text, std::function<void()> confirmed,
        std::function<void()> cancelled);
    // Set-up and pages.
    void buildForm();
    void initModeUi();
    void loadOrgPage();
    void prefillExisting();
    void showOrgPage();
    void showContactPage();
    void setupSearchBox(bool orgPage);
    void lockControls();
    // A composer hidden behind this picker would stay out of sight for good: it goes.
    void deleteHiddenNoticeComposer();

    // Browsing and check states.
    QVariantMap stateOf(quint64 structId) const;
    void storeState(quint64 structId, bool visually, bool really);
    void replaceOrgRow(int row, const QVariantMap& map);
    void setStructChecked(bool checked, bool isMember, quint64 structId);
    void addSelecterStruct(quint64 structId);
    void removeSelecterStruct(quint64 structId);
    void removeSelecterDescendants(quint64 structId);
    quint64 findSelecterAncestor(quint64 structId) const;
    void setChildrenChecked(quint64 parentId, quint64 keptOutId);
    void toggleCurrentStruct(bool forceUncheck);
    void removeChosenRow(int row);

    // Confirmation and replies.
    QVariantList chosenRows() const;
    QVariantMap departmentEntry(const QVariantMap& row) const;
    void confirmCreateGroup();
    void createGroup();
    void waitFor(int replyCode);
    void endWait();
    void showSearchResults(const QVariantList& members);
    void applyCard(const QVariantMap& retData);

    QLabel* lblOrgNoResult;
    QLabel* lblContactNoResult;
    QPushButton* btnCreateOrgMember;
    QPushButton* btnCreateOrgContact;
    QStackedWidget* groupCreateStackedWidget;
    QWidget* OrganizationSelectWidget;
    QWidget* ContactSelectWidget;
    QTableView* tvOrganizationSelect;
    QTableView* tvContactSelect;
    CWQSearchBox* SearchBarCreateDialog;
    QLabel* lblCreateGroupNameStr;
    CWQLabel* lblCreateGroupName;
    QLineEdit* leCreateGroupName;
    QLabel* lblSelectedMemberStr;
    QTableView* tvSelectedMember;
    QLabel* lblGroupCreateChooseCount;
    QPushButton* btnCreateGroup;

    QString m_orgSearchText;
    QString m_contactSearchText;
    int m_mode = 1;
    QStringList m_existingIds;
    QString m_payAccount;
    QString m_dialogId;
    QVariantMap m_extraData;
    bool m_orgPageShown = true;
    bool m_contactsLoaded = false;
    quint64 m_currentStructId = 0;
    int m_capacity = -1;
    QVariantMap m_structStates;
    QVariantMap m_contactStates;
    QVariantList m_countedStructIds;
    bool m_structCountKnown = true;
    int m_chosenPersonCount = 0;
    int m_chosenStructMemberCount = 0;
    // The reply that ends the request this picker sent (0: none outstanding).
    int m_waitingFor = 0;
    // Counts the set-ups, so that a box's answer is dropped after another one.
    quint64 m_round = 0;
    bool m_noAuthorityShown = false;
    QSet<QString> m_cardRequests;
    QPointer<QWidget> m_noticeComposer;
    CWQColTableModel* m_orgModel;
    CWQSelecterContactModel* m_contactModel;
    CWQColTableModel* m_chosenModel;
};
