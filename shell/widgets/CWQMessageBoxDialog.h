#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class QLabel;
namespace Ui {
class CWQMessageBoxDialog;
}

// The client's one message box: an always-on-top frame with a title, a centred,
// word-wrapped message and OK, optionally Cancel. Window code shows it through CWQAsk,
// which opens it without a nested loop: OK accepts it; Cancel, the close button and
// Escape reject it.
//
// The message is plain text, so a text from the server is shown as it reads and
// never interpreted as mark-up; only setRichMessage, for snippets the client builds
// itself (a link to open), shows rich text.
// Owner: the widget it was made for (CWQAsk::makeBox), or the asker it goes with.
class CWQMessageBoxDialog : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQMessageBoxDialog();
    ~CWQMessageBoxDialog() override;

    void setMessage(const QString& text);
    void setRichMessage(const QString& html);
    void setTitle(const QString& title);
    // Shows Cancel beside OK (a confirmation).
    void setCancelVisible(bool visible);
    void setOkText(const QString& text);
    // A link in a rich message opens in the system browser and closes the box.
    void setOpenLinks(bool open) { m_openLinks = open; }
    // Whether "Don't prompt" was ticked when OK was pressed.
    bool dontPromptChecked() const { return m_dontPrompt; }

    QLabel* messageLabel() const;

public slots:
    void onBtnOKClicked() override;
    void onBtnCancelClicked() override;
    void on_lblMessageContent_linkActivated(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::CWQMessageBoxDialog* m_ui;
    bool m_dontPrompt = false;
    bool m_openLinks = false;
};
