#pragma once

#include <QLabel>
#include <QTableView>

class QHBoxLayout;
class CWQContactListDelegate;
class CWQContactListModel;

// The list column of the contacts page: contacts with their category rows, managers or
// account lists (by contactListMode), a placeholder over an empty list, "Delete contact" on a
// right click, Up and Down between contacts. Rows are reported through clicked(), also when
// the view moves the selection itself.
class CWQContactListView : public QTableView {
    Q_OBJECT

public:
    CWQContactListView();
    ~CWQContactListView() override;

    void reloadContacts();
    void refreshView();
    void removeContact(quint64 contactId);
    bool isManager(const QString& userUniId) const;
    // The row of the contact `contactId` in the contacts list, -1 when it is not there.
    int rowOfContact(quint64 contactId) const;
    void selectRow(int row);
    void selectNear(int row, bool exact);
    void selectManagerNear(int row);
    QVariant rowData(int row) const;
    void handleKeyPress(QKeyEvent* event);
    static void markInvitationsRead();

    CWQContactListModel* listModel() const { return m_listModel; }
    CWQContactListDelegate* listDelegate() const { return m_listDelegate; }
    QLabel* placeholder() { return &placeholderLabel; }
    quint64 pendingContact() const { return pendingContactId; }

    bool searchMode = false;

public slots:
    void onRemoveContact();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // After the rows were rebuilt: the current cell back, the placeholder, the settings.
    void showRows(int currentRow, int currentColumn);
    void applySettings();
    // A right click on a contact (row 4 on): made current, reported, then the menu. False
    // when the click was on no contact row.
    bool openContactMenu(const QPoint& pos, const QPoint& globalPos);
    bool isContactRow(int row) const;
    bool hasContactRow() const;
    bool isSkippedRow(int row) const;
    int nextSelectableRow(int row) const;
    void makeCurrentAndReport(int row);

    CWQContactListDelegate* m_listDelegate;
    CWQContactListModel* m_listModel;
    quint64 pendingContactId = 0;
    QHBoxLayout* placeholderLayout;
    QLabel placeholderLabel;
};
