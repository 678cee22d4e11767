#pragma once

#include "shell/widgets/CWQStackBaseWidget.h"

class CWQModelChatItem;
class CWQButtonResImage;
class CWQLabel;
class QHBoxLayout;

// The base of every chat page of the conversation list: the list drives a page only
// through these four operations. A page with messages holds one chat pane bound to its
// conversation row; the page adds its top bar.
class CWQBaseChat : public CWQStackBaseWidget {
    Q_OBJECT
public:
    explicit CWQBaseChat(QWidget* parent = nullptr);

    int getDialogType() override;
    // The conversation row the page shows; not owned (the list's model owns it). Null without a pane.
    virtual CWQModelChatItem* getChatItem();
    // With restoreDraft the conversation's draft comes back into the input, else the input takes the focus.
    virtual void enterChat(bool restoreDraft);
    // True when leaving changed what the row shows (its draft), so that the caller refreshes it.
    virtual bool leaveChat(quint64 uPlatId, bool quit);
    // A finished screen capture joins the pane's pending pictures.
    void addCapturedPicture(const QString& path);

    QWidget* chatPane() const { return pane; }

protected:
    // Builds the top bar (photo and name) of the pages with a pane and the pane below it;
    // the caller adds its own widgets to the returned bar layout.
    QHBoxLayout* buildPaneForm(
        const QString& objectName, CWQModelChatItem* record, const QString& defaultPicture);
    // Shows the record's name and head picture in the top bar.
    void showHeader(const QString& name, bool restoreDraft);

    QWidget* pane = nullptr;
    CWQModelChatItem* paneRecord = nullptr;
    CWQButtonResImage* personalPhoto = nullptr;
    CWQLabel* personalName = nullptr;
};

// The page shown when no conversation is open.
class CWQNoChat : public CWQBaseChat {
    Q_OBJECT
public:
    CWQNoChat();
};
