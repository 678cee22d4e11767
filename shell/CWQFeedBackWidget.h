#pragma once

#include "shell/widgets/CWQMovedDialog.h"

class QLabel;
class QPushButton;
class QTextEdit;

// The feedback dialog: free text sent to the service through the system-settings module.
// Feedback that cannot go out (no signed-in platform, no connection) is not dropped silently:
// the user is told and the text stays; the server's answer, sent or refused, is shown when it
// comes back.
// Owner: itself (deleted on close); openFor() holds the one window by QPointer.
class CWQFeedBackWidget : public CWQMovedDialog {
    Q_OBJECT

public:
    explicit CWQFeedBackWidget(QWidget* parent);
    ~CWQFeedBackWidget() override;

    // The one feedback dialog of that main window: made delete-on-close on first request,
    // shown normal and raised on every request.
    static CWQFeedBackWidget* openFor(QWidget* mainWindow);

    QLabel* lblFeed = nullptr;
    QTextEdit* textEdit = nullptr;
    QPushButton* btnFeedBackSend = nullptr;
    QPushButton* btnFeedCancel = nullptr;

public slots:
    void on_textEdit_textChanged();
    void on_btnFeedBackSend_clicked();
    void on_btnFeedCancel_clicked();
};
