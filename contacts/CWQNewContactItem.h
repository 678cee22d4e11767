#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQButtonResImage;
class CWQModelContactInvitation;
class CWQShadow;
class QLabel;
class QPushButton;
class QTextEdit;

// One pending invitation of the invitations list: the other party, the conversation so
// far and the actions of its direction (send again; or accept and reply).
class CWQNewContactItem : public CWQWidget {
    Q_OBJECT
public:
    CWQNewContactItem();
    ~CWQNewContactItem() override;

    // False, with nothing changed, for a null record. The record stays the model's.
    bool setInvitation(CWQModelContactInvitation* invitation);
    // True when the conversation is unchanged; false after rendering it again.
    bool refreshConversation();

    // The messages of a stored conversation text (a JSON list), as the people typed them.
    static QStringList conversationMessages(const QString& conversation);

    QLabel* titleLabel() const { return m_lbe_title; }
    QLabel* verifyLabel() const { return m_lbe_verify; }
    QTextEdit* textView() const { return m_text_view; }
    QPushButton* replyButton() const { return m_btn_reply; }
    QPushButton* acceptButton() const { return m_btn_aceept; }
    QPushButton* addAgainButton() const { return m_btn_addcontacter; }
    CWQButtonResImage* headButton() const { return m_head_btn; }

public slots:
    void onAddContacts();
    void onReply();
    void onAceept();

private:
    bool isSent() const;

    CWQModelContactInvitation* m_invitation = nullptr;
    QString m_conversationText;
    bool m_rendered = false;
    QPushButton* m_btn_bk = nullptr;
    QPushButton* m_btn_reply = nullptr;
    CWQButtonResImage* m_head_btn = nullptr;
    QTextEdit* m_text_view = nullptr;
    QLabel* m_lbe_verify = nullptr;
    QLabel* m_lbe_title = nullptr;
    QPushButton* m_btn_addcontacter = nullptr;
    QPushButton* m_btn_aceept = nullptr;
    QPushButton* m_btn_line = nullptr;
    CWQShadow* m_backShadow = nullptr;
    CWQShadow* m_lineShadow = nullptr;
};
