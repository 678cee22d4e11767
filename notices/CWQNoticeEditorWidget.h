#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QVariantList>

class CWQMicroUploaderWidget;
class CWQModelNoticeTopic;
class CWQNoticeBlock;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;

// The second step of a new notice, after the member picker: title, content, one attachment,
// choice and essay questions, real-name or anonymous answers; "send" checks the input in a
// fixed order and hands the notice to the notice module, and the dialog closes on the reply
// to its own request.
// Owner: itself (deleted on close); the member picker holds it by QPointer.
class CWQNoticeEditorWidget : public CWQMovedDialog {
    Q_OBJECT
public:
    CWQNoticeEditorWidget();
    ~CWQNoticeEditorWidget() override;

    void setMemberList(const QVariantList& list);
    void setStructList(const QVariantList& list);
    void setChosenCount(int count);
    int chosenCount() const { return m_chosenCount; }
    int questionCount() const { return m_questionCount; }
    // The block of question number n (1-based), or null.
    CWQNoticeBlock* questionBlock(int n) const;
    // The request id of the send in flight; empty when none is out.
    QString pendingRequest() const { return m_pendingUuid; }

    QLineEdit* titleEdit() const { return m_titleEdit; }
    QTextEdit* contentEdit() const { return m_contentEdit; }
    CWQMicroUploaderWidget* fileUploader() const { return widgetFileUploader; }
    QPushButton* sendButton() const { return btnNoticeSend; }
    QPushButton* prevButton() const { return btnNoticePrev; }
    QPushButton* choiceButton() const { return btnXuanZeTi; }
    QPushButton* essayButton() const { return btnWenDaTi; }
    QRadioButton* realNameButton() const { return radioRealName; }
    QRadioButton* anonymousButton() const { return radioAnonymous; }
    QLabel* countLabel() const { return lblNoticeNum; }
    QWidget* sendBar() const { return widgetNoticeSend; }

public slots:
    void onBtnCloseClicked() override;
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_btnXuanZeTi_clicked();
    void on_btnWenDaTi_clicked();
    void on_btnNoticePrev_clicked();
    void on_btnNoticeSend_clicked();
    void onRemoveItem(int type, int indexQuestion, QWidget* child);
    void textAreaChanged();
    void onTextChanged(const QString& txt);
    void onRangeChanged(int min, int max);
    void setWidgetEnabled(bool enable);
    void asyncChangeScrollBarValue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape asks as the close button does: a filled notice is never lost on one key.
    void putAway() override;

private:
    void buildForm();
    void addBlock(CWQNoticeBlock* block);
    // The questions of the blocks, or the message of the first check that fails.
    QString collectTopics();
    void failCheck(const QString& message);

    QWidget* widgetRealNameOrAnonymous;
    QWidget* widgetAddQuestion;
    QWidget* widgetNoticeSend;
    QScrollArea* scrollArea;
    QWidget* tvNoticeEditor;
    QRadioButton* radioRealName;
    QRadioButton* radioAnonymous;
    CWQMicroUploaderWidget* widgetFileUploader;
    QLabel* lblUrlDescription;
    QPushButton* btnXuanZeTi;
    QPushButton* btnWenDaTi;
    QLabel* lblNoticeNum;
    QPushButton* btnNoticePrev;
    QPushButton* btnNoticeSend;

    QVBoxLayout* questionLayout;
    QLineEdit* m_titleEdit;
    QTextEdit* m_contentEdit;
    QVariantList m_memberList;
    QVariantList m_structList;
    QList<CWQModelNoticeTopic*> m_topicList;
    int m_chosenCount = -1;
    int m_questionCount = 0;
    bool m_scrollToEnd = false;
    int m_cursorLine = 0;
    QString m_pendingUuid;
};
