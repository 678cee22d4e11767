#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// Confirms a sent invitation for three seconds, with a link to the invitations list.
// Owner: itself (deleted on close) when the contacts subsystem opens it, which holds it by QPointer.
class CWQSendInviteDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCloseAfterMs = 3000;

    CWQSendInviteDialog();
    ~CWQSendInviteDialog() override;

    QPushButton* linkButton() const { return m_btn_contactview; }
    QLabel* textLabel() const { return m_lbe_text; }

public slots:
    void onStartTimer();
    void onGotoNewContactView();

private:
    QLabel* m_lbe_bg = nullptr;
    QLabel* m_lbe_text = nullptr;
    QLabel* m_lbe_labelhere = nullptr;
    QPushButton* m_btn_contactview = nullptr;
    QLabel* m_le_underline = nullptr;
    QTimer* m_closeTimer = nullptr;
};
