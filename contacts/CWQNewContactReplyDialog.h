#pragma once

#include <QDialog>

class CWQShadow;
class QLabel;
class QPushButton;
class QTextEdit;

// The frameless modal dialog in which the user answers a received contact invitation.
// Owner: itself (deleted on close); the invitation row that opens it holds the open one by QPointer.
class CWQNewContactReplyDialog : public QDialog {
    Q_OBJECT
public:
    CWQNewContactReplyDialog();
    ~CWQNewContactReplyDialog() override;

    quint64 invitationId = 0;

    QTextEdit* messageEdit() const { return m_edit_msg; }
    QPushButton* sureButton() const { return m_btn_sure; }
    QPushButton* cancelButton() const { return m_btn_cancel; }
    QPushButton* closeButton() const { return m_btn_close; }

public slots:
    void onSure();
    void onCancel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_dragOffset;
    QPushButton* m_lbe_bg = nullptr;
    QPushButton* m_btn_cancel = nullptr;
    QTextEdit* m_edit_msg = nullptr;
    QPushButton* m_btn_sure = nullptr;
    QPushButton* m_btn_close = nullptr;
    QLabel* m_lae_title = nullptr;
    CWQShadow* m_shadow = nullptr;
};
