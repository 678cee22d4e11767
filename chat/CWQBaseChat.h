#pragma once

#include "shell/widgets/CWQStackBaseWidget.h"

#include <memory>

class CWQModelChatItem;
class CWQButtonResImage;
class CWQLabel;
class QHBoxLayout;

// The base of every chat page of the conversation list: the list drives a page only
// through these four operations. A page with messages holds one chat pane bound to its
// conversation row; the page adds its top bar. Owner: the conversation list that made it
// (it may lend the page to the contacts tab, which gives it back); others hold a QPointer.
class CWQBaseChat : public CWQStackBaseWidget {
    Q_OBJECT
public:
    explicit CWQBaseChat(QWidget* parent = nullptr);
    ~CWQBaseChat() override;

    int getDialogType() override;
    // The conversation row the page shows; not owned (the list's model owns it). Null without a pane.
    virtual CWQModelChatItem* getChatItem();
    // With restoreDraft the conversation's draft comes back into the input, else the input takes the focus.
    virtual void enterChat(bool restoreDraft);
    // True when leaving changed what the row shows (its draft), so that the caller refreshes it.
    // With markRead the conversation is marked read as it is left.
    virtual bool leaveChat(quint64 uPlatId, bool quit, bool markRead);
    // A finished screen capture joins the pane's pending pictures.
    void addCapturedPicture(const QString& path);
    // The list drops the page's row now and the page a moment later (CWQRetire): until then
    // the page keeps a copy of the row of its own and no longer answers for the list's row.
    void retire();
    bool isRetired() const { return bool(m_ownRecord); }

    QWidget* chatPane() const { return pane; }

protected:
    // Points the page at its own copy of the row (retire); a page that keeps the row
    // elsewhere than paneRecord overrides it.
    virtual void adoptRecord(CWQModelChatItem* record);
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

private:
    std::unique_ptr<CWQModelChatItem> m_ownRecord;
};

// The page shown when no conversation is open.
// Owner: the conversation list.
class CWQNoChat : public CWQBaseChat {
    Q_OBJECT
public:
    CWQNoChat();
};
