#pragma once

#include "chat/CWQBaseChat.h"

class QPushButton;

// The page of a one-to-one conversation: the peer's head picture and name over the pane.
// Owner: the conversation list (a CWQBaseChat).
class CWQPersonalChat : public CWQBaseChat {
    Q_OBJECT
public:
    explicit CWQPersonalChat(CWQModelChatItem* record);

    void enterChat(bool restoreDraft) override;

public slots:
    void on_personalPhoto_clicked();
    void on_btnAddPerson_clicked();

private:
    QPushButton* btnAddPerson = nullptr;
};
